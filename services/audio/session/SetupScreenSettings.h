#pragma once

#include "services/audio/session/AudioSessionRoad.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace services
{
/**
    The setup screen's own settings, kept in the application settings file: whether a lost interface's sound rings
    out or is cut, whether the output is summed to mono (which the audio road is told of at once, and at the start),
    and the player's answers to the screen's checklist. Each setter tells `changed` once it has written. The
    confirmed interface and its figures are the audio session's, not these.

    Message thread, but for `getLetRing`, which the session also reads on a device's thread as it starts (the
    settings file guards its values with a lock of its own).
*/
class SetupScreenSettings
{
public:
    /** Reads the mono choice into `road`; `settings` and `road` outlive it. */
    SetupScreenSettings (juce::PropertiesFile& settings, AudioSessionRoad& road, std::function<void()> changed);

    /** Whether the output rings out on loss ("signalLoss" is "ring") rather than being cut at once. */
    bool getLetRing() const;
    /** Writes "signalLoss" as "ring" or "cut". */
    void setLetRing (bool letRing);
    /** Whether the output is summed to mono ("monoOutput"). */
    bool getMono() const;
    /** Writes "monoOutput" and has the road sum to mono or not. */
    void setMono (bool mono);
    /** A checklist answer ("pa." + item, e.g. "line", "directMonitor"). */
    bool getConfirmed (const juce::String& item) const;
    /** Writes a checklist answer. */
    void setConfirmed (const juce::String& item, bool value);

private:
    juce::PropertiesFile& settings;
    AudioSessionRoad& road;
    std::function<void()> changed; // the session's notification of its views

    JUCE_DECLARE_NON_COPYABLE (SetupScreenSettings)
};
} // namespace services
