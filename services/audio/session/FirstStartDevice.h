#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace services
{
/** The device a first start opens, by name, for JUCE's device manager to look up among its types: the JACK
    server's default device when a JACK server (jackd's, or PipeWire's) can be reached, since ALSA's
    "default" on a desktop is a sound server's route that resamples and sums; empty, for JUCE's own choice, when
    none can, or when `savedSetup` holds a setup from an earlier start. Message thread. */
juce::String firstStartDevice (juce::AudioDeviceManager& manager, const juce::XmlElement* savedSetup);

/** The setup a start opens, for JUCE's device manager: the interface confirmed last (its type, devices, rate, buffer
    size, guitar input and output pair, from the application settings `settings`) over the holder's saved setup
    `savedSetup` (which keeps its MIDI inputs), since the holder saves whatever device it had at quit, a choice the
    player never played included; the saved setup as it is when nothing was confirmed; nullptr when there is neither.
    A start that cannot open it opens nothing in its place: the session looks for it. */
std::unique_ptr<juce::XmlElement> startSetup (const juce::XmlElement* savedSetup, const juce::PropertiesFile& settings);

/** Opens on `manager` the device a start opens, with `inputs` and `outputs` channels: `setup` (startSetup's) at its
    own rate, or, on a first start (no setup), firstStartDevice's at 48 kHz when it offers that rate: the captures'
    own, played without conversion, and a sound server's usual graph rate (JUCE alone would take the lowest rate from
    44.1 kHz up); and, unless it is a JACK server's, with 128-sample buffers when it offers them. A first start while a
    JACK server can be reached that lists no interface yet opens nothing, with the JACK type current, and so does one where
    such a server came up while the start opened another type's device. Message thread. */
void openStartDevice (juce::AudioDeviceManager& manager, int inputs, int outputs, const juce::XmlElement* setup);

/** Closes the device `manager` has just opened by its own choice when it is not a JACK server's and a JACK server can
    be reached by now: a sound server coming up during the opening serves ALSA's "default" as soon as it answers, and
    its JACK side, which the player's card reaches a moment later, is the route to wait for. True when it closed it.
    Message thread. */
bool letRouteGoForAJackServer (juce::AudioDeviceManager& manager);
} // namespace services
