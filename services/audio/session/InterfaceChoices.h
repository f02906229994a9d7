#pragma once

#include "services/audio/session/ConfirmedInterface.h"
#include "services/audio/session/SetupNotice.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

namespace services
{
/**
    The interfaces the setup screen offers ("Usar") and the player's choices among them: an interface, its guitar
    input, the one input the rig hears, and the output pair it plays to. It decides what to open and opens it on the
    device manager through the steps of the session that owns it (SessionSteps), under the session's mutes and with
    its confirmation rules. Message thread.
*/
class InterfaceChoices
{
public:
    /** One selectable interface of the current device type. */
    struct Choice
    {
        juce::String outputName;  // an output device name
        juce::String inputName;   // the input device offered with it, possibly empty
        bool sameDevice = false;  // the output has an input device of its own name, or the type does not separate them
        juce::String otherType;   // the device type it belongs to when that is not the current one (a JACK server
                                  // beside ALSA); empty for the current type's

        bool operator== (const Choice&) const = default;
    };

    /** What opening a choice takes of the session that guards the device: its openings, under its mutes and with its
        confirmation rules, its word to the setup screen and its running device. All set. */
    struct SessionSteps
    {
        using Setup = juce::AudioDeviceManager::AudioDeviceSetup;

        /** Opens a setup as the player's choice, under a 150 ms mute (AudioSession::apply). */
        std::function<void (const Setup&)> applyChoice;
        /** Makes the named type the current device type, as a step of the player's choice that is not itself a
            change to evaluate. */
        std::function<void (const juce::String&)> switchType;
        /** Reopens a setup unmuted, as no choice of the player's. */
        std::function<void (const Setup&)> reopenQuietly;
        /** Tells the setup screen of a step. */
        std::function<void (SetupNotice)> tell;
        /** The device whose figures the screens may show (AudioSession::runningDevice). */
        std::function<juce::AudioIODevice*()> runningDevice;
    };

    /** Choices of `manager`'s types, opened through `steps`; a choice opens at `confirmed`'s buffer size. */
    InterfaceChoices (juce::AudioDeviceManager& manager, const ConfirmedInterface& confirmed, SessionSteps steps);

    /** Rebuilds the choices from the current (else first) device type, paired choices first; a JACK server's
        interfaces come before them when the current type is another. True when they changed. */
    bool rebuild();
    /** The selectable interfaces as last rebuilt. */
    const std::vector<Choice>& list() const { return choices; }
    /** Index in the choices of the current setup, -1 when none matches. */
    int current() const;
    /** First active output channel of the current device divided by 2; -1 without a device or active output. */
    int selectedOutputPair() const;
    /** The current device's input channel names and its count of outputs, which the input and output choices are
        made among; none without a device. */
    juce::StringArray inputNames() const;
    int outputChannelCount() const;

    /** Opens the choice `index` as the player's (under a 150 ms mute) at the confirmed buffer size, with its first
        two outputs and one input: the input of the name the player last chose (through `chooseInput`, else the one
        playing at the first change) where the new interface has one, else `guitarInputOf` of its inputs' names (and
        tells the screen so when there was one). Connections others made to ports that stay are kept. */
    void choose (int index, const std::function<int (const juce::StringArray&)>& guitarInputOf);
    /** Makes `channel` the device's only active input (under a 150 ms temporary mute) as a choice (applyChoice) and
        remembers it by name as the guitar's; nothing when it already is the only one or the device has no such input. */
    void chooseInput (int channel);
    /** Makes the output pair `pair` (outputs 2 * pair and the next, or the last one alone) the device's only active
        outputs (under a 150 ms temporary mute) as a choice (applyChoice); nothing without a device, for a pair it
        lacks or the pair already active. */
    void chooseOutputPair (int pair);
    /** Narrows a device just opened with more than one active input to its first; true when it reopened it. */
    bool keepOneInput();

private:
    /** Appends `type`'s interfaces to the choices, paired ones first, marked with `otherType`. */
    void addChoicesOf (juce::AudioIODeviceType& type, const juce::String& otherType);

    juce::AudioDeviceManager& deviceManager;
    const ConfirmedInterface& confirmed;
    const SessionSteps session;
    std::vector<Choice> choices;  // rebuilt by rebuild
    juce::String guitarInputName; // the input the player chose last, by name; empty until known

    JUCE_DECLARE_NON_COPYABLE (InterfaceChoices)
};
} // namespace services
