#pragma once

// The feedback network's tables as the reverb is defined, written out here rather than read from the network: a
// wrong entry in the code then moves its output and not the expectation with it.
namespace skyfdn_figures
{
/** The sixteen lines' lengths at size 1, ms. */
constexpr double lineMs[16] = { 29.7, 33.1, 37.9, 41.3, 43.7, 47.9, 53.3, 59.1, 61.7, 67.3, 71.9, 73.1, 79.7, 83.9, 89.3, 97.1 };
/** The twelve early-reflection taps at size 1, ms, and their gains; even taps go left, odd right. */
constexpr double earlyMs[12] = { 7.1, 9.8, 13.3, 17.9, 21.4, 26.6, 31.0, 37.5, 43.9, 52.2, 61.7, 73.3 };
constexpr float earlyGain[12] = { 0.85f, 0.8f, 0.7f, 0.66f, 0.58f, 0.5f, 0.45f, 0.38f, 0.33f, 0.27f, 0.22f, 0.17f };
/** Each line's sign for the mid and for the side of the input. */
constexpr float midSign[16] = { 1, -1, -1, 1, 1, -1, 1, 1, -1, -1, 1, -1, 1, -1, 1, -1 };
constexpr float sideSign[16] = { 1, 1, -1, -1, -1, -1, 1, 1, 1, -1, 1, 1, -1, 1, 1, 1 };
} // namespace skyfdn_figures
