#include "services/audio/session/DeviceFigures.h"

#include "services/audio/ServedDevice.h"

#include <algorithm>
#include <utility>

namespace services
{
DeviceFigures::DeviceFigures (std::function<juce::AudioIODevice*()> running, const AudioSessionRoad& audioRoad)
    : runningDevice (std::move (running)), road (audioRoad)
{
}

double DeviceFigures::latencyMs() const
{
    auto* device = runningDevice();
    if (device == nullptr)
        return 0.0;

    // The devices' figures hold their buffering (ALSA's periods; a JACK device adds the cycle's buffer to its
    // ports' latency, which leave it out): adding the buffer here would count it twice.
    const double sr = std::max (device->getCurrentSampleRate(), 1.0);
    const int samples = device->getInputLatencyInSamples() + device->getOutputLatencyInSamples()
                      + road.rigLatencySamples();
    return samples * 1000.0 / sr;
}

void DeviceFigures::sampleIfDue (std::uint32_t at)
{
    if (dropouts.isSampleDue (at))
        sample (at);
}

void DeviceFigures::sample (std::uint32_t at)
{
    auto* device = runningDevice();
    dropouts.record (at, device != nullptr ? device->getXRunCount() : -1);
    // Only a served device can tell a hole the graph made on its own; an ALSA stream's underruns are its own lateness.
    graphDropouts.record (at, device == nullptr ? -1 : ServedDevice::of (device).graphHoleCount());
}

void DeviceFigures::restart()
{
    dropouts.clear();
    graphDropouts.clear();
}
} // namespace services
