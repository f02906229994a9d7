// The ALSA stream's thread converts each cycle's frames both ways through InterleavedFrames: in no format it opens
// may that touch the heap, whose locks a real-time thread must never wait on.
#include "services/audio/alsa/AlsaSampleFormat.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST (InterleavedFramesAllocation, ConvertsACycleBothWaysInEachFormatWithoutTheHeap)
{
    constexpr int channels = 2, frames = 256;
    for (const auto& format : services::AlsaSampleFormat::offered())
    {
        SCOPED_TRACE (snd_pcm_format_name (format.alsa));
        services::InterleavedFrames interleaved (format, channels, frames);
        juce::AudioBuffer<float> samples (channels, frames);
        // Past full scale in part, so that the playback's hold to full scale is walked too.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                samples.setSample (c, i, 1.5f * std::sin (0.05f * (float) (i + c)));
        std::size_t heapCalls = 0;
        {
            testing_support::ScopedAllocationCounter counter;
            interleaved.fromChannels (samples, frames);
            interleaved.toChannels (samples, frames);
            heapCalls = counter.count();
        }
        EXPECT_EQ (heapCalls, 0u);
    }
}
} // namespace
