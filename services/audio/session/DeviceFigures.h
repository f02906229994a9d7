#pragma once

#include "services/audio/session/AudioSessionRoad.h"
#include "services/audio/session/DropoutHistory.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>
#include <functional>

namespace services
{
/**
    The figures of the running device that the setup screen and the header judge: its latency with the rig's own,
    and the dropouts it counted in the last minute, sampled once a second (DropoutHistory). The session says which
    device runs, samples at its tick and starts the count afresh for another device. Message thread.
*/
class DeviceFigures
{
public:
    /** `runningDevice` gives the device whose figures count (nullptr while none runs); `road` the rig's latency. */
    DeviceFigures (std::function<juce::AudioIODevice*()> runningDevice, const AudioSessionRoad& road);

    /** What the running device reports for its input and output plus the rig's own latency, in milliseconds;
        0 while none runs. */
    double latencyMs() const;
    /** Dropouts the running device counted in the last minute; -1 while it has no figure (no device runs, or it
        does not count them). */
    int dropoutsInLastMinute() const { return dropouts.inLastMinute(); }
    /** Of those, the ones the device can tell the graph made while the program kept time (a JACK server's driver
        late for everyone); 0 where it cannot tell, -1 as above. */
    int graphDropoutsInLastMinute() const { return graphDropouts.inLastMinute(); }

    /** Samples the running device's counts at `at` when a second has passed since the last sample. */
    void sampleIfDue (std::uint32_t at);
    /** Samples them at `at` whenever the last sample was taken. */
    void sample (std::uint32_t at);
    /** Forgets the samples: another device, or the same one opened again, counts its dropouts afresh. */
    void restart();

private:
    std::function<juce::AudioIODevice*()> runningDevice;
    const AudioSessionRoad& road;
    DropoutHistory dropouts;      // of the running device since it started
    DropoutHistory graphDropouts; // of those, the graph's own
};
} // namespace services
