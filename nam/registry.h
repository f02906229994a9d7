#pragma once

#include "nam/model.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace nam
{
/** One parsed architecture configuration; `create` consumes the weights and returns the model or throws. */
class ModelConfig
{
public:
    virtual ~ModelConfig() = default;
    /** Builds the model from the weights in file order and the expected rate (-1 when not given). */
    virtual std::unique_ptr<DSP> create (std::vector<float> weights, double sample_rate) = 0;
};

/** Reads one architecture's "config" object; the rate is the file's expected rate. */
using ConfigParser = std::function<std::unique_ptr<ModelConfig> (const nlohmann::json& config, double sample_rate)>;

/** Architecture name -> config parser; filled at static initialisation, read-only afterwards. */
class ConfigParserRegistry
{
public:
    static ConfigParserRegistry& instance();

    void registerParser (const std::string& name, ConfigParser parser);
    std::unique_ptr<ModelConfig> parse (const std::string& name, const nlohmann::json& config,
                                        double sample_rate) const;

private:
    ConfigParserRegistry() = default;
    std::unordered_map<std::string, ConfigParser> parsers;
};

/** A namespace-scope static of this type registers one architecture's parser at start-up. */
struct ConfigParserHelper
{
    ConfigParserHelper (const std::string& name, ConfigParser parser);
};
} // namespace nam
