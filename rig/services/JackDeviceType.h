#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace services
{
/**
    The program's own JACK device type, named "JACK" as JUCE's is, so that saved setups and confirmed
    interfaces keep their names. It differs from JUCE's where a player meets it:

    - A device whose server goes away stays harmless. JUCE's forgets its JACK client at the server's shutdown
      and can then neither take its callbacks back nor close the client, so the JACK library goes on calling a
      device that may be gone, and the library's shared state of the dead server outlives it. Here the device
      keeps its client, asks the library nothing more once the server is gone, and closes the client before the
      library opens any other (the library deletes a dead server's clients at that opening, after which closing
      one would crash) or when it is let go: the library ends the client's threads there, so no callback comes
      after. It closes the client only once the library has finished its own shutdown of it (closing it in the
      middle can leave the library locked for ever); until then no other client is opened and the scan lists
      nothing. It reads as closed from the server's shutdown on; the session notices on its timer.
    - The program keeps one client on a running server until it lets the type go: a scan lists through it, and a
      new device takes the client an old one gave back (JackClient.h). JUCE's opens and closes a client at every
      scan, and a close that meets another program's client coming or going can lock the JACK library for ever.
    - The active inputs and outputs are those it was opened with, whatever a patchbay connects: the rig hears
      the chosen input only, and a connection made elsewhere changes nothing the program reports.
    - Reopening a device (another input chosen, the same setup applied again) keeps its client active and every
      connection of its ports, those the player made to a recorder or another program included: only the
      program's own connections of the channels that changed are made or taken away. A new client (a new
      device, or the server back after a restart) makes the program's connections only.
    - Its audio thread never waits: a buffer that meets a callback being swapped is played as silence.

    Message thread, except where a member says otherwise.
*/
class JackDeviceType : public juce::AudioIODeviceType
{
public:
    /** Devices of this type register as the JACK client `clientName`. */
    explicit JackDeviceType (juce::String clientName);
    ~JackDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    /** Puts the program's JACK type in the place of JUCE's in `manager`, whose device must not be open. */
    static void replaceJucesType (juce::AudioDeviceManager& manager, const juce::String& clientName);

private:
    const juce::String clientName;
    juce::StringArray inputNames, outputNames;

    JUCE_DECLARE_NON_COPYABLE (JackDeviceType)
};
} // namespace services
