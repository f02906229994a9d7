#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace services
{
/**
    What a device played through a sound server's graph tells beyond JUCE's device: that its interface left a server
    that still runs, and the holes the graph made on its own. A device without it (an ALSA card, JUCE's own devices)
    answers as the defaults say: an open device of its own interface, whose every hole is its own lateness. Any
    thread.
*/
class ServedDevice
{
public:
    virtual ~ServedDevice() = default;

    /** Open, and its interface is no longer in the server's graph: it plays to nothing until it is let go. */
    virtual bool isInterfaceGone() const { return false; }
    /** Of the device's dropouts, those the graph made while the program kept time. */
    virtual int graphHoleCount() const noexcept { return 0; }

    /** What `device` tells as a served device: its own answers, or the defaults' for a device without them. */
    static const ServedDevice& of (juce::AudioIODevice* device);
};
} // namespace services
