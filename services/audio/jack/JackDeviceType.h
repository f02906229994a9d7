#pragma once

#include "services/audio/ServerDeviceType.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace services
{
/**
    The program's JACK device type, named "JACK" as JUCE's is, so that saved setups and confirmed interfaces keep
    their names; the program is built without JUCE's (whose scan opens and closes a client of its own at every
    start). It differs from JUCE's where a player meets it:

    - Its interfaces are cards, not clients: a port belongs to the card its alias names (PipeWire lists a card's
      sink and source as two clients, "Card" and "Card-34", whose ports carry the alias "Card:..."), so a card's
      playbacks and captures are one interface under a name that survives a restart of the server. A sink's
      monitor ports, which carry what is played to it, are never offered as an input (JackPorts.h).
    - The server's rate and buffer size are the device's: a change of either starts the callback again at the new
      figures (the rig is prepared again as for a return; silent meanwhile), and opening it at another buffer
      size asks the server for that size.
    - A device whose server goes away stays harmless, under jackd's library and PipeWire's alike: it reads as
      closed from the moment its client knows the server gone (either shutdown callback, or cycles that stopped
      coming), the session notices on its timer and looks for the interface again, and the client is closed once
      the library has finished with it (JackClient.h), before any other is opened.
    - A card unplugged while its server runs leaves its device open, in a state of its own
      (JackDevice::isInterfaceGone), learnt as the server tells of the card's ports going and told to the session
      at once as the device's error.
    - The program keeps one client, "Tarvolen", on a running server until it lets the type go: a scan, and a
      device made only for its figures, read through it; an opened device borrows it (JackClientKeeper.h). JUCE's opens
      and closes a client at every scan, and a close that meets another program's client coming or going can lock
      the JACK library for ever.
    - The active inputs and outputs are those it was opened with, whatever a patchbay connects: the rig hears
      the chosen input only, and a connection made elsewhere changes nothing the program reports.
    - Reopening a device, or another interface chosen, keeps the client active with every connection of its
      ports, those the player made to a recorder or another program included: only the program's own connections
      that changed are made or taken away. A new client (the server back after a restart) makes the program's
      connections only.
    - Its audio thread never waits: a buffer that meets a callback being swapped is played as silence.

    Message thread, except where a member says otherwise.
*/
class JackDeviceType : public ServerDeviceType
{
public:
    /** Devices of this type register as the JACK client `clientName`. */
    explicit JackDeviceType (juce::String clientName);
    ~JackDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    /** The first interface with both captures and playbacks (a card), else the first. */
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;
    bool reachedServer() const override { return reached; }
    /** The last scan reached a server, or one answers on its socket through a library the program can load. */
    bool serverReachable() const override;

    /** Adds the program's JACK type to `manager`, whose device must not be open. */
    static void addTo (juce::AudioDeviceManager& manager, const juce::String& clientName);

private:
    const juce::String clientName;
    juce::StringArray inputNames, outputNames;
    bool reached = false;

    JUCE_DECLARE_NON_COPYABLE (JackDeviceType)
};
} // namespace services
