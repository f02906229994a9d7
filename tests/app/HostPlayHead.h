#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testing_support
{
/** A host's play head at a fixed position: 140 beats a minute, quarter note 8, playing; or, with `reports`
    cleared, a host that gives no position at all. */
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! reports)
            return {};
        PositionInfo position;
        position.setBpm (140.0);
        position.setPpqPosition (8.0);
        position.setIsPlaying (true);
        return position;
    }
    bool reports = true;
};
} // namespace testing_support
