/*
 * Sorts the server's flat list of ports into interfaces with captures and playbacks.
 * interfacePorts lists the port names by flag, looks each port up again, leaves out the client's
 * own and the monitors, and labels the rest with the name interfaceOf works out from client and
 * alias. portsOf and shortNames then work on such results without asking the server.
 */
#include "services/audio/jack/JackPorts.h"

#include <memory>
#include <vector>

namespace services::jackPorts
{
namespace
{
juce::StringArray portNames (const JackClient& client, unsigned long flags)
{
    const auto& jack = client.library();
    const auto release = [&jack] (const char** list) { jack.jack_free (list); };
    juce::StringArray names;
    // The list ends with a null entry and is null itself when nothing matches; the names are
    // copied before the library's own jack_free lets it go.
    if (std::unique_ptr<const char*, decltype (release)> ports { jack.jack_get_ports (client.handle(), nullptr, JACK_DEFAULT_AUDIO_TYPE, flags), release })
        for (auto** port = ports.get(); *port != nullptr; ++port)
            names.add (juce::CharPointer_UTF8 (*port));
    return names;
}

juce::StringArray aliasesOf (const JackLibrary& jack, jack_port_t* port)
{
    juce::StringArray aliases;
    const int size = jack.jack_port_name_size();
    std::vector<char> first ((size_t) size, 0), second ((size_t) size, 0);
    char* both[] = { first.data(), second.data() };
    const int count = jack.jack_port_get_aliases (port, both);
    // A failed call gives a negative count, so the loop is skipped and no alias is reported.
    for (int i = 0; i < count && i < 2; ++i)
        aliases.add (juce::CharPointer_UTF8 (both[i]));
    return aliases;
}

bool isMadeUniqueFrom (const juce::String& client, const juce::String& name)
{
    if (client == name)
        return true;
    const auto suffix = client.fromFirstOccurrenceOf (name + "-", false, false);
    // "Card-34" comes from "Card"; "Card-" and "Card-Pro" do not.
    return client.startsWith (name + "-") && suffix.isNotEmpty() && suffix.containsOnly ("0123456789");
}
} // namespace

juce::String clientOf (const juce::String& portName)
{
    return portName.upToFirstOccurrenceOf (":", false, false);
}

juce::String interfaceOf (const juce::String& portName, const juce::StringArray& aliases)
{
    const auto client = clientOf (portName);
    // An alias such as "alsa_pcm:hw:0" on "system:capture_1" names an unrelated client, so the
    // port stays with "system".
    if (! aliases.isEmpty())
        if (const auto card = clientOf (aliases[0]); card.isNotEmpty() && isMadeUniqueFrom (client, card))
            return card;
    return client;
}

InterfacePorts interfacePorts (const JackClient& client)
{
    const auto& jack = client.library();
    const juce::String ownClient (juce::CharPointer_UTF8 (jack.jack_get_client_name (client.handle())));
    InterfacePorts found;
    // The clients with physical inputs (sinks, cards): an output of theirs that is not physical is a monitor.
    juce::StringArray sinks;
    // Gathered before collect runs, which needs the full list to tell monitors.
    for (const auto& name : portNames (client, JackPortIsInput | JackPortIsPhysical))
        sinks.addIfNotAlreadyThere (clientOf (name));

    const auto collect = [&] (unsigned long flags, std::vector<Port>& into) {
        for (const auto& name : portNames (client, flags))
        {
            const auto owner = clientOf (name);
            auto* port = jack.jack_port_by_name (client.handle(), name.toRawUTF8());
            // A port can go between the listing and this lookup, which then gives null.
            if (owner == ownClient || port == nullptr)
                continue;
            const bool physical = (jack.jack_port_flags (port) & JackPortIsPhysical) != 0;
            if ((flags & JackPortIsOutput) != 0 && ! physical && sinks.contains (owner))
                continue;
            into.push_back ({ name, interfaceOf (name, aliasesOf (jack, port)) });
        }
    };
    collect (JackPortIsOutput, found.captures);
    collect (JackPortIsInput, found.playbacks);
    return found;
}

juce::StringArray portsOf (const std::vector<Port>& ports, const juce::String& interface)
{
    juce::StringArray owned;
    for (const auto& port : ports)
        if (port.interface == interface)
            owned.add (port.name);
    return owned;
}

juce::StringArray shortNames (const juce::StringArray& fullNames)
{
    juce::StringArray names;
    // A name without a colon becomes an empty entry, so each result keeps its input's position.
    for (const auto& name : fullNames)
        names.add (name.fromFirstOccurrenceOf (":", false, false));
    return names;
}
} // namespace services::jackPorts
