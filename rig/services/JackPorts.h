#pragma once

#include <juce_core/juce_core.h>

#include <jack/jack.h>

namespace services::jackPorts
{
/** Full names of the ports `client` sees, of the kind `flags` names, in the server's order. */
juce::StringArray portNames (jack_client_t* client, unsigned long flags);

/** The client part of a port's full name ("system" of "system:capture_1"). */
juce::String clientOf (const juce::String& portName);

/** The ports of the client `owner` among `names`, by their full names. */
juce::StringArray portsOf (const juce::StringArray& names, const juce::String& owner);

/** The port part of each full name ("capture_1" of "system:capture_1"). */
juce::StringArray shortNames (const juce::StringArray& fullNames);
} // namespace services::jackPorts
