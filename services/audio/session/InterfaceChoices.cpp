#include "services/audio/session/InterfaceChoices.h"

#include "services/audio/alsa/AlsaDeviceType.h"
#include "services/audio/session/DeviceSignature.h"
#include "services/audio/session/DeviceTypes.h"
#include "services/audio/jack/JackDevice.h"

#include <algorithm>

namespace services
{
InterfaceChoices::InterfaceChoices (juce::AudioDeviceManager& manager, const ConfirmedInterface& confirmedInterface,
                                    SessionSteps steps)
    : deviceManager (manager), confirmed (confirmedInterface), session (std::move (steps))
{
}

bool InterfaceChoices::rebuild()
{
    const auto before = choices;
    choices.clear();
    auto* type = currentDeviceType (deviceManager);
    if (type == nullptr)
        return choices != before;

    // A JACK server that can be reached is offered beside another current type (ALSA's route, chosen once), first:
    // the way back to it is a choice like any other. ALSA's route is offered after a JACK server's interfaces, so
    // that a player whose server plays badly can take the sound server's ALSA layer from the screen.
    if (auto* jack = deviceTypeNamed (deviceManager, JackDevice::typeName); jack != nullptr && jack != type)
        addChoicesOf (*jack, JackDevice::typeName);
    addChoicesOf (*type, {});
    if (auto* alsa = deviceTypeNamed (deviceManager, AlsaDeviceType::typeName);
        alsa != nullptr && alsa != type && type->getTypeName() == JackDevice::typeName)
        addChoicesOf (*alsa, AlsaDeviceType::typeName);
    return choices != before;
}

void InterfaceChoices::addChoicesOf (juce::AudioIODeviceType& type, const juce::String& otherType)
{
    const auto outs = type.getDeviceNames (false);
    const auto ins = type.getDeviceNames (true);
    const auto first = choices.size();
    if (! type.hasSeparateInputsAndOutputs())
    {
        for (const auto& name : outs)
            choices.push_back ({ name, name, true, otherType });
        return;
    }

    const int def = std::max (type.getDefaultDeviceIndex (true), 0);
    const auto defaultInput = juce::isPositiveAndBelow (def, ins.size()) ? ins[def] : juce::String();
    for (const auto& name : outs)
    {
        if (ins.contains (name))
            choices.push_back ({ name, name, true, otherType });
        else
            choices.push_back ({ name, defaultInput, false, otherType });
    }
    std::stable_partition (choices.begin() + (std::ptrdiff_t) first, choices.end(),
                           [] (const Choice& c) { return c.sameDevice; });
}

int InterfaceChoices::current() const
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    for (size_t i = 0; i < choices.size(); ++i)
    {
        const auto& c = choices[i];
        if (c.otherType.isEmpty() && c.outputName == setup.outputDeviceName
            && (c.inputName == setup.inputDeviceName || ! c.sameDevice))
            return (int) i;
    }
    return -1;
}

int InterfaceChoices::selectedOutputPair() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return -1;
    const int first = device->getActiveOutputChannels().findNextSetBit (0);
    return first < 0 ? -1 : first / 2;
}

juce::StringArray InterfaceChoices::inputNames() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr ? device->getInputChannelNames() : juce::StringArray();
}

int InterfaceChoices::outputChannelCount() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr ? device->getOutputChannelNames().size() : 0;
}

void InterfaceChoices::choose (int index, const std::function<int (const juce::StringArray&)>& guitarInputOf)
{
    if (! juce::isPositiveAndBelow (index, (int) choices.size()))
        return;
    // The input the player chose stays the guitar's through every change and back: an interface without it takes
    // another for the time being, and the next interface that has it gets it again.
    auto* playing = session.runningDevice();
    if (playing != nullptr && guitarInputName.isEmpty())
        guitarInputName = playing->getInputChannelNames()[playing->getActiveInputChannels().findNextSetBit (0)];
    const auto guitarName = guitarInputName;
    // The rate that played goes on where the new interface offers it: a sound server's routes (its JACK side, its
    // ALSA layer) all run at the graph's rate, and a route opened at another is converted by the server, which
    // leaves holes; JUCE would otherwise open a type chosen afresh at the first rate it lists.
    const double rateThatPlayed = playing != nullptr ? playing->getCurrentSampleRate() : 0.0;

    const auto chosen = choices[(size_t) index];
    // JUCE opens the type's default interface as it switches; the choice follows at once.
    if (chosen.otherType.isNotEmpty())
        session.switchType (chosen.otherType);
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.outputDeviceName = chosen.outputName;
    setup.inputDeviceName = chosen.inputName;
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    const int confirmedSize = confirmed.bufferSize();
    if (confirmedSize > 0)
        setup.bufferSize = confirmedSize;
    if (rateThatPlayed > 0.0)
        setup.sampleRate = rateThatPlayed;
    session.applyChoice (setup);

    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;
    setup = deviceManager.getAudioDeviceSetup();
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
    const auto inputs = device->getInputChannelNames();
    const int kept = guitarName.isNotEmpty() ? inputs.indexOf (guitarName) : -1;
    setup.inputChannels.clear();
    if (const int guitar = kept >= 0 ? kept : guitarInputOf (inputs); guitar >= 0)
        setup.inputChannels.setBit (guitar);
    setup.outputChannels.clear();
    setup.outputChannels.setRange (0, juce::jmin (2, device->getOutputChannelNames().size()), true);
    session.applyChoice (setup);
    if (guitarName.isNotEmpty() && kept < 0)
        session.tell (SetupNotice::inputNotOnInterface);
    else if (auto* opened = deviceManager.getCurrentAudioDevice();
             opened != nullptr && opened->getAvailableBufferSizes().contains (confirmedSize)
             && opened->getCurrentBufferSizeSamples() != confirmedSize)
        session.tell (SetupNotice::bufferRefused);
}

void InterfaceChoices::chooseInput (int channel)
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr || ! juce::isPositiveAndBelow (channel, device->getInputChannelNames().size())
        || device->getActiveInputChannels() == channelRange (channel, 1))
        return;
    guitarInputName = device->getInputChannelNames()[channel];
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.useDefaultInputChannels = false;
    setup.inputChannels = channelRange (channel, 1);
    session.applyChoice (setup);
}

void InterfaceChoices::chooseOutputPair (int pair)
{
    const int channels = outputChannelCount();
    if (! juce::isPositiveAndBelow (2 * pair, channels) || pair == selectedOutputPair())
        return;
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.useDefaultOutputChannels = false;
    setup.outputChannels = channelRange (2 * pair, channels >= 2 * pair + 2 ? 2 : 1);
    session.applyChoice (setup);
}

bool InterfaceChoices::keepOneInput()
{
    // The rig hears one guitar input: a device that opens with more (the holder's defaults at a first start)
    // would have the processor take them as a stereo pair and mix the second into the guitar at half its
    // level. The first one stays, as the setup screen shows it. Only a device just opened is narrowed: more
    // inputs opened later on the player's word (the holder's own dialog, a JACK patchbay connecting a second
    // port) stay. No mute of its own: at a first start the output is still cut.
    auto* device = deviceManager.getCurrentAudioDevice();
    if (isDeviceGone (device))
        return false;
    const auto active = device->getActiveInputChannels();
    if (active.countNumberOfSetBits() <= 1)
        return false;
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.useDefaultInputChannels = false;
    setup.inputChannels = channelRange (active.findNextSetBit (0), 1);
    session.reopenQuietly (setup);
    return true;
}
} // namespace services
