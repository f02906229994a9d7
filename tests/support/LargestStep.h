#pragma once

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
} // namespace testsupport
