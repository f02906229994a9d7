#pragma once

#include "nam/registry.h"

#include <nlohmann/json.hpp>

#include <array>
#include <memory>

namespace nam::wavenet::a2_fast
{
/** The 23 layers of the A2 shape: three stacks of seven kernel-6 layers with two kernel-15 layers before the third. */
inline constexpr std::array<int, 23> kKernelSizes { 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 15, 15,
                                                    6, 6, 6, 6, 6, 6, 6 };
inline constexpr std::array<int, 23> kDilations { 1, 3, 7, 17, 41, 101, 239, 1, 3, 7, 17, 41, 101, 239, 1, 13,
                                                  1, 3, 7, 17, 41, 101, 239 };

/** True when a WaveNet "config" is the A2 shape; then writes its channel count (3 or 8) to channels_out. */
bool is_a2_shape (const nlohmann::json& config, int* channels_out);

/** The configuration of the dedicated A2 model; throws when config is not the A2 shape. */
std::unique_ptr<ModelConfig> create_a2_fast_config (const nlohmann::json& config, double sample_rate);
} // namespace nam::wavenet::a2_fast
