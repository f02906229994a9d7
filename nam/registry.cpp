/*
 * Maps architecture names to the functions that parse their configs: helper objects register
 * parsers during static initialisation, and parse later looks one up and calls it.
 */
#include "nam/registry.h"

#include <stdexcept>

namespace nam
{
ConfigParserRegistry& ConfigParserRegistry::instance()
{
    // Built on first use, so a registering static in another source file finds it whatever the
    // initialisation order.
    static ConfigParserRegistry registry;
    return registry;
}

void ConfigParserRegistry::registerParser (const std::string& name, ConfigParser parser)
{
    if (parsers.count (name) != 0)
        throw std::runtime_error ("Config parser already registered for: " + name);
    parsers.emplace (name, std::move (parser));
}

std::unique_ptr<ModelConfig> ConfigParserRegistry::parse (const std::string& name, const nlohmann::json& config,
                                                          double sample_rate) const
{
    const auto found = parsers.find (name);
    if (found == parsers.end())
        throw std::runtime_error ("No config parser registered for architecture: " + name);
    return found->second (config, sample_rate);
}

ConfigParserHelper::ConfigParserHelper (const std::string& name, ConfigParser parser)
{
    ConfigParserRegistry::instance().registerParser (name, std::move (parser));
}
} // namespace nam
