#pragma once

#include "services/audio/jack/JackClient.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace services::jackPorts
{
/** One audio port of the server as the program offers it: its full name and the interface it belongs to. */
struct Port
{
    juce::String name;      // "system:capture_1"
    juce::String interface; // see interfaceOf
};

/** The server's audio ports that read from an interface (its captures: outputs of the server's graph) and that
    feed one (its playbacks), in the server's order, as `client` sees them, without its own. A sink's monitor ports,
    which carry what is played to it (the program's own output, the desktop's sound), are never an interface's
    capture: they are outputs that are not physical on a client whose inputs are. */
struct InterfacePorts
{
    std::vector<Port> captures, playbacks;
};
InterfacePorts interfacePorts (const JackClient& client);

/** The interface a port belongs to: the card name its first alias carries when the port's client is that name
    as the server made it unique ("Card-34" for "Card", as PipeWire names a card's source beside its sink), so that
    a card's sink and source are one interface under a name that survives the server's restart; otherwise the
    port's client ("system"). */
juce::String interfaceOf (const juce::String& portName, const juce::StringArray& aliases);

/** The client part of a port's full name ("system" of "system:capture_1"). */
juce::String clientOf (const juce::String& portName);

/** The full names of the ports of `interface` among `ports`. */
juce::StringArray portsOf (const std::vector<Port>& ports, const juce::String& interface);

/** The port part of each full name ("capture_1" of "system:capture_1"). */
juce::StringArray shortNames (const juce::StringArray& fullNames);
} // namespace services::jackPorts
