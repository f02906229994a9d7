#include "nam/model_file_reader.h"

#include "nam/limits.h"
#include "nam/stop_question.h"
#include "nam/validation_error.h"

#include <cstdint>
#include <cstring>

namespace nam
{
namespace
{
using json = nlohmann::json;

bool is_model_key (const std::string& key)
{
    return key == "version" || key == "architecture" || key == "sample_rate" || key == "config";
}

bool is_calibration_key (const std::string& key)
{
    return key == "loudness" || key == "input_level_dbu" || key == "output_level_dbu";
}

/** A value of `type` holding nothing: where only a value's type decides what reading it does, its size need
    not be kept. */
json empty_of_type (json::value_t type)
{
    switch (type)
    {
        case json::value_t::object: return json::object();
        case json::value_t::array:  return json::array();
        case json::value_t::string: return json::string_t();
        default:                    return json (type);
    }
}

/** Strings are kept empty where only their type matters. */
json compact (json value)
{
    return value.is_string() ? json (json::string_t()) : std::move (value);
}

/**
    The SAX handler behind `read_model_file`. Each open object or array has a frame that says what its contents
    become: the top level's members are sorted by name, the model's settings are built as JSON values (counted
    against their limit), weights become floats, metadata keeps the calibration numbers, and the rest is dropped.
*/
class ModelFileSax
{
public:
    ModelFileSax (ModelFileContent& contentToFill, const StopQuestion& stopQuestion, const std::string& filePath)
        : content (contentToFill), stop (stopQuestion), path (filePath)
    {
    }

    bool null() { return counted() && place (json (nullptr)); }
    bool boolean (bool value) { return counted() && place (json (value)); }
    bool number_integer (json::number_integer_t value) { return number (static_cast<float> (value), value); }
    bool number_unsigned (json::number_unsigned_t value) { return number (static_cast<float> (value), value); }
    bool number_float (json::number_float_t value, const json::string_t&) { return number (static_cast<float> (value), value); }
    bool string (json::string_t& value)
    {
        // Copied only where it is kept at its length; the reader's own buffer keeps its room for the next string.
        return counted() && place (keeps_scalars() ? json (value) : json (json::string_t()));
    }
    bool binary (json::binary_t&) { return true; } // never in JSON text

    bool start_object (std::size_t) { return open (json::value_t::object); }
    bool start_array (std::size_t) { return open (json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key (json::string_t& name)
    {
        counted();
        // Only the frames that sort their members by name read it; a dropped object's keys cost nothing.
        const Role role = frames.back().role;
        if (role == Role::top || role == Role::kept || role == Role::metadata)
            pendingKey.assign (name);
        return true;
    }

    template <class Exception>
    bool parse_error (std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

private:
    enum class Role
    {
        top,      ///< the file's top-level object
        kept,     ///< built as JSON values: the settings, the version, the architecture
        weights,  ///< an array of weights, turned into floats
        metadata, ///< a metadata object: only the calibration numbers are kept
        dropped   ///< read as JSON and forgotten
    };

    struct Frame
    {
        Role role;
        json* value = nullptr;
        bool topWeights = false;
    };

    template <typename Number>
    bool number (float weight, Number value)
    {
        counted();
        if (! frames.empty() && frames.back().role == Role::weights)
        {
            append (frames.back(), weight);
            return true;
        }
        return place (json (value));
    }

    /** Whether a string arriving now may be kept at its length. */
    bool keeps_scalars() const
    {
        if (frames.empty())
            return true;
        const auto& parent = frames.back();
        if (parent.role == Role::kept)
            return ! parent.value->is_object() || (pendingKey != "weights" && pendingKey != "metadata");
        return parent.role == Role::top && is_model_key (pendingKey);
    }

    bool place (json value)
    {
        if (frames.empty())
        {
            content.root = std::move (value);
            return true;
        }
        auto& parent = frames.back();
        switch (parent.role)
        {
            case Role::dropped:
                break;
            case Role::weights:
                wrong_weight (parent, value.type());
                break;
            case Role::metadata:
                if (is_calibration_key (pendingKey))
                    store (compact (std::move (value)));
                break;
            case Role::top:
                if (pendingKey == "weights")
                {
                    forget_top_weights();
                    content.root["weights"] = compact (std::move (value));
                }
                else if (pendingKey == "metadata")
                    content.root.erase ("metadata");
                else if (is_model_key (pendingKey))
                    store (std::move (value));
                break;
            case Role::kept:
                if (parent.value->is_object() && pendingKey == "weights")
                    store (compact (std::move (value)));
                else if (parent.value->is_object() && pendingKey == "metadata")
                    parent.value->erase ("metadata");
                else
                    store (std::move (value));
                break;
        }
        return true;
    }

    bool open (json::value_t type)
    {
        // No model nests deeper; copying or destroying a value nested many thousands of levels deep would
        // overflow the stack.
        if (++depth > limits::MAX_JSON_DEPTH)
            throw NamFileValidationError ("Could not parse .nam file [" + path + "]: JSON nested deeper than "
                                          + std::to_string (limits::MAX_JSON_DEPTH) + " levels.");
        counted();
        frames.push_back (frame_for (type));
        return true;
    }

    bool close()
    {
        --depth;
        frames.pop_back();
        return true;
    }

    /** What the object or array now opening becomes, stored where its parent keeps it. */
    Frame frame_for (json::value_t type)
    {
        const bool isObject = type == json::value_t::object;
        if (frames.empty())
        {
            content.root = empty_of_type (type);
            return { isObject ? Role::top : Role::dropped, &content.root };
        }
        auto& parent = frames.back();
        switch (parent.role)
        {
            case Role::dropped:
                return { Role::dropped };
            case Role::weights:
                wrong_weight (parent, type);
                return { Role::dropped };
            case Role::metadata:
                if (is_calibration_key (pendingKey))
                    store (empty_of_type (type));
                return { Role::dropped };
            case Role::top:
                if (pendingKey == "weights")
                {
                    forget_top_weights();
                    auto& weights = content.root["weights"];
                    if (isObject)
                    {
                        weights = json::object();
                        return { Role::dropped };
                    }
                    weights = json::binary ({});
                    return { Role::weights, &weights, true };
                }
                if (pendingKey == "metadata")
                    return metadata_frame (content.root, isObject);
                if (is_model_key (pendingKey))
                    return { Role::kept, store (empty_of_type (type)) };
                return { Role::dropped };
            case Role::kept:
                if (parent.value->is_object() && pendingKey == "weights")
                {
                    if (isObject)
                    {
                        store (json::object());
                        return { Role::dropped };
                    }
                    return { Role::weights, store (json::binary ({})) };
                }
                if (parent.value->is_object() && pendingKey == "metadata")
                    return metadata_frame (*parent.value, isObject);
                return { Role::kept, store (empty_of_type (type)) };
        }
        return { Role::dropped };
    }

    /** A metadata object is kept cut down; any other metadata reads as none, as it always did. */
    Frame metadata_frame (json& model, bool isObject)
    {
        if (! isObject)
        {
            model.erase ("metadata");
            return { Role::dropped };
        }
        auto& metadata = model["metadata"];
        metadata = json::object();
        return { Role::metadata, &metadata };
    }

    /** Puts a value into the open object (under the last key) or array; counts it against the settings' limit. */
    json* store (json value)
    {
        if (++keptValues > limits::MAX_CONFIG_VALUES)
            throw NamFileValidationError ("Invalid .nam file [" + path + "]: the model's settings hold more than "
                                          + std::to_string (limits::MAX_CONFIG_VALUES) + " values.");
        auto& parent = *frames.back().value;
        if (parent.is_array())
        {
            parent.push_back (std::move (value));
            return &parent.back();
        }
        auto& slot = parent[pendingKey];
        slot = std::move (value);
        return &slot;
    }

    void append (Frame& weights, float weight)
    {
        if (weights.topWeights)
        {
            if (static_cast<std::int64_t> (content.weights.size()) == limits::MAX_WORK_PER_FRAME)
                refuse_if_every_weight_is_work();
            content.weights.push_back (weight);
            return;
        }
        auto& bytes = weights.value->get_binary();
        std::uint8_t raw[sizeof (float)];
        std::memcpy (raw, &weight, sizeof (float));
        bytes.insert (bytes.end(), raw, raw + sizeof (float));
    }

    /** A network that uses each of its weights once a frame, and whose architecture came before its weights, is
        refused at the first weight past the work limit: its model would be, once the rest of a file of up to
        64 MB had been read. An impulse response (Linear) runs its taps by FFT convolution and is read whole. */
    void refuse_if_every_weight_is_work() const
    {
        const auto architecture = content.root.find ("architecture");
        if (architecture == content.root.end() || ! architecture->is_string())
            return;
        const auto& name = architecture->get_ref<const json::string_t&>();
        if (name == "LSTM" || name == "WaveNet" || name == "ConvNet")
            limits::check_at_most (limits::MAX_WORK_PER_FRAME + 1, limits::MAX_WORK_PER_FRAME,
                                   "Invalid .nam file [" + path + "]: " + name + ": weights used every frame");
    }

    /** Weights holding something other than a number: kept as an array of one value of that type, which fails
        to read as weights with the library's own type error, as the whole array did. */
    void wrong_weight (Frame& weights, json::value_t type)
    {
        if (weights.topWeights)
            forget_top_weights();
        *weights.value = json::array ({ empty_of_type (type) });
        weights.role = Role::dropped;
    }

    void forget_top_weights()
    {
        content.weights = {};
    }

    bool counted()
    {
        constexpr unsigned valuesBetweenQuestions = 4096;
        if (++values % valuesBetweenQuestions == 0)
            stop.throwIfStopRequested();
        return true;
    }

    ModelFileContent& content;
    const StopQuestion& stop;
    const std::string& path;
    std::vector<Frame> frames;
    std::string pendingKey;
    int depth = 0;
    unsigned values = 0;
    std::int64_t keptValues = 0;
};
} // namespace

ModelFileContent read_model_file (std::istream& stream, const StopQuestion& stop,
                                  const std::string& path)
{
    ModelFileContent content;
    ModelFileSax sax (content, stop, path);
    // Not strict, like stream extraction: whatever follows the first complete value is left unread.
    json::sax_parse (stream, &sax, json::input_format_t::json, false);
    return content;
}

std::vector<float> floats_of_binary (const nlohmann::json::binary_t& bytes)
{
    std::vector<float> floats (bytes.size() / sizeof (float));
    if (! floats.empty())
        std::memcpy (floats.data(), bytes.data(), floats.size() * sizeof (float));
    return floats;
}
} // namespace nam
