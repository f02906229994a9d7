#include "services/audio/session/FirstStartDevice.h"

#include "services/audio/session/DeviceSignature.h"
#include "services/audio/session/DeviceTypes.h"
#include "services/audio/jack/JackDevice.h"
#include "services/audio/ServerDeviceType.h"
#include "services/settings/SettingKeys.h"

namespace services
{
juce::String firstStartDevice (juce::AudioDeviceManager& manager, const juce::XmlElement* savedSetup)
{
    if (savedSetup != nullptr)
        return {};
    auto* jack = deviceTypeNamed (manager, JackDevice::typeName);
    if (jack == nullptr)
        return {};
    jack->scanForDevices();
    const auto name = defaultInterface (*jack, false);
    // The manager matches the name as a wildcard pattern.
    return name.containsAnyOf ("*?") ? juce::String() : name;
}

std::unique_ptr<juce::XmlElement> startSetup (const juce::XmlElement* savedSetup, const juce::PropertiesFile& settings)
{
    namespace keys = settingKeys;
    auto setup = savedSetup != nullptr ? std::make_unique<juce::XmlElement> (*savedSetup) : nullptr;
    const auto confirmed = settings.getValue (keys::audioConfirmed);
    if (confirmed.isEmpty())
        return setup;
    if (setup == nullptr)
        setup = std::make_unique<juce::XmlElement> ("DEVICESETUP");

    juce::BigInteger inputs, outputs;
    inputs.setBit (settings.getIntValue (keys::audioInputChannel, 0));
    outputs.setRange (2 * settings.getIntValue (keys::audioOutputPair, 0), 2, true);
    setup->removeAttribute ("audioDeviceName");
    setup->setAttribute ("deviceType", DeviceSignature::saved (confirmed).typeName());
    setup->setAttribute ("audioOutputDeviceName", settings.getValue (keys::audioOut));
    setup->setAttribute ("audioInputDeviceName", settings.getValue (keys::audioIn));
    setup->setAttribute ("audioDeviceRate", settings.getDoubleValue (keys::audioRate, keys::defaultAudioRate));
    setup->setAttribute ("audioDeviceBufferSize", settings.getIntValue (keys::audioBuffer, keys::defaultAudioBuffer));
    setup->setAttribute ("audioDeviceInChans", inputs.toString (2));
    setup->setAttribute ("audioDeviceOutChans", outputs.toString (2));
    return setup;
}

void openStartDevice (juce::AudioDeviceManager& manager, int inputs, int outputs, const juce::XmlElement* setup)
{
    const auto preferred = firstStartDevice (manager, setup);
    auto* jack = ServerDeviceType::of (deviceTypeNamed (manager, JackDevice::typeName));
    if (setup == nullptr && preferred.isEmpty() && jack != nullptr && jack->serverReachable())
    {
        // A JACK server that lists no interface yet is one coming up (PipeWire's card reaches its JACK side with its
        // session manager, seconds later on a loaded machine): ALSA's "default", which JUCE would take, is that same
        // server's resampling route. Nothing opens; the first look (FirstInterfaceLook) waits for the card.
        juce::XmlElement onJack ("DEVICESETUP");
        onJack.setAttribute ("deviceType", JackDevice::typeName);
        manager.initialise (inputs, outputs, &onJack, false, {}, nullptr);
        return;
    }
    manager.initialise (inputs, outputs, setup, setup == nullptr, preferred, nullptr);
    auto* device = manager.getCurrentAudioDevice();
    if (setup != nullptr || device == nullptr || letRouteGoForAJackServer (manager))
        return;
    // Asked of the open device, so that the interface and channels JUCE chose for the first start stay.
    auto chosen = manager.getAudioDeviceSetup();
    if (device->getAvailableSampleRates().contains (settingKeys::defaultAudioRate))
        chosen.sampleRate = settingKeys::defaultAudioRate;
    // A JACK server's buffer size is the server's own setting, which the player set there; an ALSA device's default
    // (512 on a sound server's route) is none the setup screen offers.
    if (device->getTypeName() != JackDevice::typeName && device->getAvailableBufferSizes().contains (settingKeys::defaultAudioBuffer))
        chosen.bufferSize = settingKeys::defaultAudioBuffer;
    if (chosen.sampleRate != device->getCurrentSampleRate() || chosen.bufferSize != device->getCurrentBufferSizeSamples())
        manager.setAudioDeviceSetup (chosen, true);
}

bool letRouteGoForAJackServer (juce::AudioDeviceManager& manager)
{
    auto* device = manager.getCurrentAudioDevice();
    auto* jack = ServerDeviceType::of (deviceTypeNamed (manager, JackDevice::typeName));
    if (device == nullptr || device->getTypeName() == JackDevice::typeName || jack == nullptr || ! jack->serverReachable())
        return false;
    manager.closeAudioDevice();
    return true;
}
} // namespace services
