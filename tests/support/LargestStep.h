#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace testsupport
{
/** The largest step between neighbouring samples of a recording, and the sample it lands on: a click is a step
    no steady tone makes. */
struct LargestStep
{
    float size = 0.0f;
    std::size_t at = 0;

    explicit LargestStep (const std::vector<float>& samples)
    {
        for (std::size_t i = 1; i < samples.size(); ++i)
            if (const float step = std::abs (samples[i] - samples[i - 1]); step > size)
            {
                size = step;
                at = i;
            }
    }
};

/** The longest run of exact zeros in a recording: a tone that goes exactly silent for longer than the sample a
    fade ends on has a hole in it. */
inline std::size_t longestZeroRun (const std::vector<float>& samples)
{
    std::size_t longest = 0, run = 0;
    for (const float x : samples)
    {
        run = x == 0.0f ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    return longest;
}
} // namespace testsupport
