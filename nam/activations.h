#pragma once

#include <Eigen/Dense>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace nam::activations
{
/** f applied to every whole vector of a run of values and to the rest padded to one, with unaligned loads:
    an Eigen expression over a map instead runs the values before the first aligned address and after the
    last whole vector one at a time through a scalar call, most of the work on a small LSTM's vectors. */
template <typename PacketFunction>
inline void apply_packets (float* data, long count, PacketFunction f)
{
    namespace ei = Eigen::internal;
    using Packet = ei::packet_traits<float>::type;
    constexpr long lanes = ei::packet_traits<float>::size;
    long i = 0;
    for (; i + lanes <= count; i += lanes)
        ei::pstoreu (data + i, f (ei::ploadu<Packet> (data + i)));
    if (i == count)
        return;
    float rest[lanes] = {};
    std::copy (data + i, data + count, rest);
    ei::pstoreu (rest, f (ei::ploadu<Packet> (rest)));
    std::copy (rest, rest + (count - i), data + i);
}

/** tanh over a run of values, vectorised: within 1e-6 of tanhf. */
inline void tanh_in_place (float* data, long count)
{
    apply_packets (data, count, [] (const auto& x) { return Eigen::internal::ptanh (x); });
}

/** The logistic function over a run of values, vectorised as 0.5 + 0.5 tanh (x / 2): within 1e-6 of
    1 / (1 + exp (-x)), with no scalar exp in the loop. */
inline void sigmoid_in_place (float* data, long count)
{
    apply_packets (data, count, [] (const auto& x) {
        namespace ei = Eigen::internal;
        using Packet = std::decay_t<decltype (x)>;
        const Packet half = ei::pset1<Packet> (0.5f);
        return ei::pmadd (half, ei::ptanh (ei::pmul (half, x)), half);
    });
}

enum class ActivationType : int
{
    Tanh = 0,
    Hardtanh = 1,
    Fasttanh = 2,
    ReLU = 3,
    LeakyReLU = 4,
    PReLU = 5,
    Sigmoid = 6,
    SiLU = 7,
    Hardswish = 8,
    LeakyHardtanh = 9,
    Softsign = 10
};

/** An activation as a model file describes it: its type and the parameters that type takes. */
struct ActivationConfig
{
    ActivationType type = ActivationType::Tanh;
    std::optional<float> negative_slope;
    std::optional<std::vector<float>> negative_slopes;
    std::optional<float> min_val;
    std::optional<float> max_val;
    std::optional<float> min_slope;
    std::optional<float> max_slope;

    /** The type with every parameter absent. */
    static ActivationConfig simple (ActivationType type);
    /** Reads a name ("Tanh") or an object ({"type": "PReLU", "negative_slopes": [...]}). */
    static ActivationConfig from_json (const nlohmann::json& j);
};

/**
    An element-wise function applied in place. The matrix and block forms treat their elements as one
    contiguous run, so callers pass whole columns only.
*/
class Activation
{
public:
    virtual ~Activation() = default;

    virtual void apply (Eigen::MatrixXf& matrix) { apply (matrix.data(), (long) (matrix.rows() * matrix.cols())); }
    virtual void apply (Eigen::Block<Eigen::MatrixXf> block) { apply (block.data(), (long) (block.rows() * block.cols())); }
    virtual void apply (Eigen::Block<Eigen::MatrixXf, -1, -1, true> block)
    {
        apply (block.data(), (long) (block.rows() * block.cols()));
    }
    virtual void apply (float* data, long count) = 0;

    static std::shared_ptr<Activation> get_activation (const ActivationConfig& config);

    static std::unordered_map<std::string, std::shared_ptr<Activation>> _activations;
};

class ActivationTanh : public Activation
{
public:
    using Activation::apply;
    void apply (float* data, long count) override;
};

class ActivationHardTanh : public Activation
{
public:
    using Activation::apply;
    void apply (float* data, long count) override;
};

class ActivationFastTanh : public Activation
{
public:
    using Activation::apply;
    void apply (float* data, long count) override;
};

class ActivationReLU : public Activation
{
public:
    using Activation::apply;
    void apply (float* data, long count) override;
};

class ActivationLeakyReLU : public Activation
{
public:
    explicit ActivationLeakyReLU (float slope) : negative_slope (slope) {}
    using Activation::apply;
    void apply (float* data, long count) override;

private:
    float negative_slope;
};

/**
    Leaky ReLU with one slope per channel. Every form picks the slope by the element's channel (row), so the
    result never depends on where a block starts; a bare run of values is taken as one frame of channels.
*/
class ActivationPReLU : public Activation
{
public:
    explicit ActivationPReLU (std::vector<float> slopes);
    void apply (Eigen::MatrixXf& matrix) override;
    void apply (Eigen::Block<Eigen::MatrixXf> block) override;
    void apply (Eigen::Block<Eigen::MatrixXf, -1, -1, true> block) override;
    void apply (float* data, long count) override;

private:
    void applyColumns (float* data, long rows, long cols, long columnStride) const;

    std::vector<float> negative_slopes;
};

class ActivationSigmoid : public Activation
{
public:
    using Activation::apply;
    void apply (float* data, long count) override;
};

class ActivationSwish : public Activation
{
public:
    using Activation::apply;
    void apply (float* data, long count) override;
};

class ActivationHardSwish : public Activation
{
public:
    using Activation::apply;
    void apply (float* data, long count) override;
};

class ActivationLeakyHardTanh : public Activation
{
public:
    ActivationLeakyHardTanh (float minVal, float maxVal, float minSlope, float maxSlope)
        : min_val (minVal), max_val (maxVal), min_slope (minSlope), max_slope (maxSlope)
    {
    }
    using Activation::apply;
    void apply (float* data, long count) override;

private:
    float min_val, max_val, min_slope, max_slope;
};

class ActivationSoftsign : public Activation
{
public:
    using Activation::apply;
    void apply (float* data, long count) override;
};
} // namespace nam::activations
