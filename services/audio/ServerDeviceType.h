#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace services
{
/**
    A device type whose interfaces a sound server lists (the program's JACK type): whether the server answers tells
    a server away or coming up from an interface unplugged. Message thread.
*/
class ServerDeviceType : public juce::AudioIODeviceType
{
public:
    /** Whether the last scan reached a server (one with no interface listed included). */
    virtual bool reachedServer() const = 0;
    /** Whether a server can be reached: the last scan reached one, or one answers (a loaded machine may keep a
        client from opening for a while after the server runs). */
    virtual bool serverReachable() const = 0;

    /** `type` as a server's type; nullptr for a type without a server (ALSA's) and for none. */
    static ServerDeviceType* of (juce::AudioIODeviceType* type) { return dynamic_cast<ServerDeviceType*> (type); }

protected:
    explicit ServerDeviceType (const juce::String& typeName) : juce::AudioIODeviceType (typeName) {}
};
} // namespace services
