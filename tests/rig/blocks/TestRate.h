#pragma once

namespace blocktest
{
/** The rate the block tests run at, wherever the rate itself is not what they test. */
constexpr double rate = 48000.0;
} // namespace blocktest
