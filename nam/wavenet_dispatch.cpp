/*
 * Picks the parser for a WaveNet config and registers that choice during static initialisation.
 * The tests run from most to least specific: a slimmable layer array wins over the A2 shape, and
 * the plain parser takes what is left.
 */
#include "nam/wavenet_dispatch.h"

#include "nam/a2_fast.h"
#include "nam/slimmable_wavenet.h"
#include "nam/wavenet_config.h"

#include <stdexcept>
#include <string>

namespace nam::wavenet
{
std::unique_ptr<ModelConfig> create_config (const nlohmann::json& config, double expected_sample_rate)
{
    if (config.contains ("layers") && config.at ("layers").is_array())
    {
        for (const auto& entry : config.at ("layers"))
        {
            if (! entry.is_object() || ! entry.contains ("slimmable") || ! entry.at ("slimmable").is_object())
                continue;
            const std::string method = entry.at ("slimmable").value ("method", std::string());
            // The first entry with a non-empty method decides for the whole config; entries
            // without one are passed over.
            if (method == SLIMMABLE_METHOD)
                return slimmable_wavenet::create_config (config, expected_sample_rate);
            if (! method.empty())
                throw std::runtime_error ("SlimmableWavenet: unsupported slimmable method '" + method + "'");
        }
    }
    int channels = 0;
    if (a2_fast::is_a2_shape (config, &channels))
        return a2_fast::create_a2_fast_config (config, expected_sample_rate);
    return std::make_unique<WaveNetConfig> (parse_config_json (config, expected_sample_rate));
}

static ConfigParserHelper _register_WaveNet ("WaveNet", create_config);
} // namespace nam::wavenet
