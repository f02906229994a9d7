/*
 * Supplies the activation functions that networks apply in place to their buffers, and turns JSON
 * descriptions into activation objects. from_json reads a name or an object into an
 * ActivationConfig, and get_activation then returns either one of the shared objects defined here
 * or a new one carrying its own parameters. The shared objects are reached by name through the
 * _activations map. Each apply overwrites the data it is given; PReLU also depends on an element's
 * row, so it has overloads that keep the matrix layout.
 */
#include "nam/activations.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nam::activations
{
namespace
{
using ArrayMap = Eigen::Map<Eigen::ArrayXf>;

// These stand ahead of _activations because its initialiser takes their addresses, and objects in
// one source file are constructed in order of definition. One object serves every user of that
// name, so a change to it would reach them all.
ActivationTanh _TANH;
ActivationHardTanh _HARD_TANH;
ActivationFastTanh _FAST_TANH;
ActivationReLU _RELU;
ActivationLeakyReLU _LEAKY_RELU (0.01f);
ActivationSigmoid _SIGMOID;
ActivationSwish _SWISH;
ActivationHardSwish _HARD_SWISH;
ActivationLeakyHardTanh _LEAKY_HARD_TANH (-1.0f, 1.0f, 0.01f, 0.01f);
ActivationPReLU _PRELU ({ 0.01f });
ActivationSoftsign _SOFTSIGN;

// The shared objects have static storage; the map hands them out without ever freeing them.
std::shared_ptr<Activation> unowned (Activation& activation)
{
    return std::shared_ptr<Activation> (&activation, [] (Activation*) {});
}

// Built on first use, so it is ready even if a name is looked up while other static objects are
// still being constructed. Two spellings, LeakyHardtanh and LeakyHardTanh, lead to the same type.
const std::unordered_map<std::string, ActivationType>& nameTable()
{
    static const std::unordered_map<std::string, ActivationType> table {
        { "Tanh", ActivationType::Tanh },
        { "Hardtanh", ActivationType::Hardtanh },
        { "Fasttanh", ActivationType::Fasttanh },
        { "ReLU", ActivationType::ReLU },
        { "LeakyReLU", ActivationType::LeakyReLU },
        { "PReLU", ActivationType::PReLU },
        { "Sigmoid", ActivationType::Sigmoid },
        { "SiLU", ActivationType::SiLU },
        { "Hardswish", ActivationType::Hardswish },
        { "LeakyHardtanh", ActivationType::LeakyHardtanh },
        { "LeakyHardTanh", ActivationType::LeakyHardtanh },
        { "Softsign", ActivationType::Softsign },
    };
    return table;
}

// Matching is exact, case included; an unknown name throws rather than falling back to a default.
ActivationType typeFromName (const std::string& name)
{
    const auto& table = nameTable();
    const auto found = table.find (name);
    if (found == table.end())
        throw std::runtime_error ("Unknown activation type: " + name);
    return found->second;
}
} // namespace

// get_activation fetches entries with at(), so removing or renaming a key it uses turns that
// lookup into an exception.
std::unordered_map<std::string, std::shared_ptr<Activation>> Activation::_activations {
    { "Tanh", unowned (_TANH) },
    { "Hardtanh", unowned (_HARD_TANH) },
    { "Fasttanh", unowned (_FAST_TANH) },
    { "ReLU", unowned (_RELU) },
    { "LeakyReLU", unowned (_LEAKY_RELU) },
    { "Sigmoid", unowned (_SIGMOID) },
    { "SiLU", unowned (_SWISH) },
    { "Hardswish", unowned (_HARD_SWISH) },
    { "LeakyHardtanh", unowned (_LEAKY_HARD_TANH) },
    { "PReLU", unowned (_PRELU) },
    { "Softsign", unowned (_SOFTSIGN) },
};

// Leaves the parameters unset, which makes get_activation use its defaults.
ActivationConfig ActivationConfig::simple (ActivationType type)
{
    ActivationConfig config;
    config.type = type;
    return config;
}

// A plain string sets only the type. An object must have "type", and its parameters are read only
// for the three types handled below; other types ignore extra keys.
ActivationConfig ActivationConfig::from_json (const nlohmann::json& j)
{
    ActivationConfig config;
    if (j.is_string())
    {
        config.type = typeFromName (j.get<std::string>());
        return config;
    }
    if (! j.is_object())
        throw std::runtime_error ("Invalid activation config: expected string or object");

    config.type = typeFromName (j.at ("type").get<std::string>());
    switch (config.type)
    {
        case ActivationType::LeakyReLU:
            // The default is stored explicitly, so an object without a slope still gets a new
            // activation from get_activation, while the plain string "LeakyReLU" gets the shared
            // one.
            config.negative_slope = j.value ("negative_slope", 0.01f);
            break;
        case ActivationType::LeakyHardtanh:
            config.min_val = j.value ("min_val", -1.0f);
            config.max_val = j.value ("max_val", 1.0f);
            config.min_slope = j.value ("min_slope", 0.01f);
            config.max_slope = j.value ("max_slope", 0.01f);
            break;
        case ActivationType::PReLU:
            // A single slope wins when both keys are present, and the list is then not read. With
            // neither, get_activation falls back to 0.01.
            if (j.contains ("negative_slope"))
                config.negative_slope = j.at ("negative_slope").get<float>();
            else if (j.contains ("negative_slopes"))
                config.negative_slopes = j.at ("negative_slopes").get<std::vector<float>>();
            break;
        default:
            break;
    }
    return config;
}

// Types without parameters share one object. PReLU and LeakyHardtanh are created anew on each
// call, and LeakyReLU only when a slope is set.
std::shared_ptr<Activation> Activation::get_activation (const ActivationConfig& config)
{
    switch (config.type)
    {
        case ActivationType::Tanh: return _activations.at ("Tanh");
        case ActivationType::Hardtanh: return _activations.at ("Hardtanh");
        case ActivationType::Fasttanh: return _activations.at ("Fasttanh");
        case ActivationType::ReLU: return _activations.at ("ReLU");
        case ActivationType::Sigmoid: return _activations.at ("Sigmoid");
        case ActivationType::SiLU: return _activations.at ("SiLU");
        case ActivationType::Hardswish: return _activations.at ("Hardswish");
        case ActivationType::Softsign: return _activations.at ("Softsign");
        case ActivationType::LeakyReLU:
            if (config.negative_slope)
                return std::make_shared<ActivationLeakyReLU> (*config.negative_slope);
            return _activations.at ("LeakyReLU");
        case ActivationType::PReLU:
            if (config.negative_slopes)
                return std::make_shared<ActivationPReLU> (*config.negative_slopes);
            return std::make_shared<ActivationPReLU> (std::vector<float> { config.negative_slope.value_or (0.01f) });
        case ActivationType::LeakyHardtanh:
            return std::make_shared<ActivationLeakyHardTanh> (config.min_val.value_or (-1.0f),
                                                              config.max_val.value_or (1.0f),
                                                              config.min_slope.value_or (0.01f),
                                                              config.max_slope.value_or (0.01f));
    }
    return {};
}

void ActivationTanh::apply (float* data, long count)
{
    // Eigen's vectorised tanh stays within a couple of ulps of tanhf at a fraction of its cost; tanh is
    // the activation of nearly every capture, so this is one of the engine's hottest loops.
    tanh_in_place (data, count);
}

void ActivationHardTanh::apply (float* data, long count)
{
    for (long i = 0; i < count; ++i)
        data[i] = std::min (1.0f, std::max (-1.0f, data[i]));
}

// A rational approximation that needs no exponential. The sign comes from the leading x, and the
// denominator is at least 2.445, so it cannot reach zero. For x = 1 it gives about 0.7618 against
// 0.7616 for tanh; for large inputs it passes 1 slightly, about 1.007 at x = 100.
void ActivationFastTanh::apply (float* data, long count)
{
    for (long i = 0; i < count; ++i)
    {
        const float x = data[i];
        const float a = std::fabs (x);
        const float x2 = x * x;
        data[i] = x * ((0.82122666f * a + 0.89322984f) * x2 + (2.4555075f * a + 2.4555075f))
                  / (std::fabs (0.8146427f * x * a + x) * (x2 + 2.4450665f) + 2.4450665f);
    }
}

void ActivationReLU::apply (float* data, long count)
{
    for (long i = 0; i < count; ++i)
        data[i] = data[i] > 0.0f ? data[i] : 0.0f;
}

void ActivationLeakyReLU::apply (float* data, long count)
{
    for (long i = 0; i < count; ++i)
        data[i] = (data[i] > 0.0f ? 1.0f : negative_slope) * data[i];
}

ActivationPReLU::ActivationPReLU (std::vector<float> slopes) : negative_slopes (std::move (slopes))
{
    // applyColumns takes the row modulo the slope count, so an empty list would mean division by
    // zero.
    if (negative_slopes.empty())
        throw std::runtime_error ("PReLU: negative_slopes must not be empty");
}

// Slopes repeat down the rows of each column: with slopes 0.1 and 0.2, rows 0 and 2 use 0.1 and
// row 1 uses 0.2. A single slope serves all rows.
void ActivationPReLU::applyColumns (float* data, long rows, long cols, long columnStride) const
{
    const long slopeCount = (long) negative_slopes.size();
    for (long c = 0; c < cols; ++c)
    {
        float* column = data + c * columnStride;
        for (long r = 0; r < rows; ++r)
            if (column[r] <= 0.0f)
                column[r] *= negative_slopes[(size_t) (r % slopeCount)];
    }
}

void ActivationPReLU::apply (Eigen::MatrixXf& matrix)
{
    applyColumns (matrix.data(), matrix.rows(), matrix.cols(), matrix.rows());
}

void ActivationPReLU::apply (Eigen::Block<Eigen::MatrixXf> block)
{
    // A block's columns lie as far apart as those of its parent matrix, so the stride must come
    // from outerStride, not from the block's own rows.
    applyColumns (block.data(), block.rows(), block.cols(), block.outerStride());
}

void ActivationPReLU::apply (Eigen::Block<Eigen::MatrixXf, -1, -1, true> block)
{
    applyColumns (block.data(), block.rows(), block.cols(), block.outerStride());
}

// Treats the data as one column, so element i uses slope i modulo the count. For a flattened
// matrix this matches the other overloads only if its rows are a multiple of the slope count.
void ActivationPReLU::apply (float* data, long count)
{
    applyColumns (data, count, 1, count);
}

void ActivationSigmoid::apply (float* data, long count)
{
    sigmoid_in_place (data, count);
}

void ActivationSwish::apply (float* data, long count)
{
    ArrayMap values (data, count);
    // Uses the identity sigmoid(x) = 0.5 + 0.5 tanh(x / 2), which lets Eigen's tanh do the work.
    // For x = 2 this is 2 * 0.8808, about 1.762.
    values = values * (0.5f + 0.5f * (0.5f * values).tanh());
}

void ActivationHardSwish::apply (float* data, long count)
{
    for (long i = 0; i < count; ++i)
    {
        const float x = data[i];
        // The factor is 1/6. Inputs of -3 or less give zero, inputs of 3 or more come back
        // practically unchanged, and 1 gives 4 * 1 / 6, about 0.667.
        data[i] = std::clamp (x + 3.0f, 0.0f, 6.0f) * x * 0.16666667f;
    }
}

void ActivationLeakyHardTanh::apply (float* data, long count)
{
    for (long i = 0; i < count; ++i)
    {
        const float x = data[i];
        // Each outer line starts at its limit, so the curve has no jump there: with limit 1 and
        // slope 0.01, an input of 3 gives 1.02. Values between the limits are left as they are.
        if (x < min_val)
            data[i] = (x - min_val) * min_slope + min_val;
        else if (x > max_val)
            data[i] = (x - max_val) * max_slope + max_val;
    }
}

void ActivationSoftsign::apply (float* data, long count)
{
    // The denominator is at least 1, so zero needs no special case; 3 gives 0.75 and -3 gives
    // -0.75.
    for (long i = 0; i < count; ++i)
        data[i] = data[i] / (std::fabs (data[i]) + 1.0f);
}
} // namespace nam::activations
