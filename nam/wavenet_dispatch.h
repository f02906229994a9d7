#pragma once

#include "nam/registry.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace nam::wavenet
{
/** The registered "WaveNet" parser: chooses the slimmable, the A2 fast or the plain WaveNet. */
std::unique_ptr<ModelConfig> create_config (const nlohmann::json& config, double expected_sample_rate);
} // namespace nam::wavenet
