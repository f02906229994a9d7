/*
 * Lists a JACK server's ports and takes their full names apart. portNames asks the server; the
 * other functions work on plain strings and split them at the first colon.
 */
#include "rig/services/JackPorts.h"

#include <memory>

namespace services::jackPorts
{
namespace
{
struct PortListFree
{
    // jack_get_ports hands over an array that the caller must free with jack_free.
    void operator() (const char** ports) const noexcept { jack_free (ports); }
};
using PortList = std::unique_ptr<const char*, PortListFree>;
} // namespace

juce::StringArray portNames (jack_client_t* client, unsigned long flags)
{
    juce::StringArray names;
    // A null array means that no port matched and gives an empty list.
    if (PortList ports { jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags) })
        for (auto** port = ports.get(); *port != nullptr; ++port)
            names.add (juce::CharPointer_UTF8 (*port));
    return names;
}

juce::String clientOf (const juce::String& portName)
{
    return portName.upToFirstOccurrenceOf (":", false, false);
}

juce::StringArray portsOf (const juce::StringArray& names, const juce::String& owner)
{
    juce::StringArray owned;
    for (const auto& name : names)
        if (clientOf (name) == owner)
            owned.add (name);
    return owned;
}

juce::StringArray shortNames (const juce::StringArray& fullNames)
{
    juce::StringArray names;
    // Later colons stay: "a:b:c" gives "b:c", and a name without a colon gives an empty string.
    for (const auto& name : fullNames)
        names.add (name.fromFirstOccurrenceOf (":", false, false));
    return names;
}
} // namespace services::jackPorts
