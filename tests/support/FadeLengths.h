#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace testsupport
{
/** How long the fade out and the fade in that follow the sample `from` of a recording take, in samples, read from
    the gain at which the output plays the input (or the input inverted) wherever the input is loud enough to tell
    it, a quarter of its peak or more: the samples from 90 to 10 per cent of the gain and back, over 0.8, as a
    straight fade takes them. A fade not found counts 0. */
struct FadeLengths
{
    double out = 0.0, in = 0.0;

    FadeLengths (const std::vector<float>& input, const std::vector<float>& output, std::size_t from)
    {
        float peak = 0.0f;
        for (const float x : input)
            peak = std::max (peak, std::abs (x));
        std::vector<std::size_t> heard;
        std::vector<float> gains;
        for (std::size_t i = from; i < input.size() && i < output.size(); ++i)
            if (std::abs (input[i]) >= 0.25f * peak)
            {
                heard.push_back (i);
                gains.push_back (std::abs (output[i] / input[i]));
            }
        const auto first = [&] (std::size_t start, bool below, float level) {
            for (std::size_t k = start; k < gains.size(); ++k)
                if (below ? gains[k] < level : gains[k] > level)
                    return k;
            return gains.size();
        };
        const auto length = [&] (std::size_t a, std::size_t b) {
            return a < gains.size() && b < gains.size() ? (double) (heard[b] - heard[a]) / 0.8 : 0.0;
        };
        const auto falling = first (0, true, 0.9f), silent = first (falling, true, 0.1f);
        const auto rising = first (silent, false, 0.1f), whole = first (rising, false, 0.9f);
        out = length (falling, silent);
        in = length (rising, whole);
    }
};
} // namespace testsupport
