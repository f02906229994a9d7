#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace services
{
/** The device a first start opens, by name, for JUCE's device manager to look up among its types: the JACK
    server's default device when a JACK server (jackd's, or PipeWire's under pw-jack) can be reached, since ALSA's
    "default" on a desktop is a sound server's route that resamples and sums; empty, for JUCE's own choice, when
    none can, or when `savedSetup` holds a setup from an earlier start. Message thread. */
juce::String firstStartDevice (juce::AudioDeviceManager& manager, const juce::XmlElement* savedSetup);
} // namespace services
