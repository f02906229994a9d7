#include "services/audio/alsa/AlsaDeviceType.h"

#include "services/audio/alsa/AlsaDevice.h"

#include <alsa/asoundlib.h>

#include <utility>

namespace services
{
AlsaDeviceType::AlsaDeviceType (std::unique_ptr<juce::AudioIODeviceType> jucesType)
    : juce::AudioIODeviceType (typeName), juces (std::move (jucesType))
{
}

void AlsaDeviceType::scanForDevices()
{
    juces->scanForDevices();
    // JUCE's list is made at its first scan and kept.
    if (! std::exchange (listed, true))
        pcms = listPcms();
}

AlsaDeviceType::PcmNames AlsaDeviceType::listPcms()
{
    PcmNames found;
    const auto add = [&found] (const juce::String& name, const juce::String& id, bool input, bool output) {
        if (input)
        {
            found.inputNames.add (name);
            found.inputIds.add (id);
        }
        if (output)
        {
            found.outputNames.add (name);
            found.outputIds.add (id);
        }
    };
    const auto hint = [] (const void* of, const char* what) {
        char* text = snd_device_name_get_hint (of, what);
        const auto value = juce::String::fromUTF8 (text);
        ::free (text);
        return value;
    };
    void** hints = nullptr;
    if (snd_device_name_hint (-1, "pcm", &hints) == 0)
    {
        for (auto** h = hints; *h != nullptr; ++h)
        {
            const auto id = hint (*h, "NAME");
            if (id.isEmpty() || id.startsWith ("default:") || id.startsWith ("sysdefault:") || id.startsWith ("plughw:")
                || id == "null")
                continue;
            auto name = hint (*h, "DESC").replace ("\n", "; ");
            if (name.isEmpty())
                name = id;
            const auto direction = hint (*h, "IOID");
            add (name, id, direction != "Output" && ! id.startsWith ("dmix"), direction != "Input" && ! id.startsWith ("dsnoop"));
        }
        snd_device_name_free_hint (hints);
    }
    // Listed by JUCE under its own names when the hints leave them out (and it can open them).
    if (! found.outputIds.contains ("default"))
    {
        add ("Default ALSA Input", "default", true, false);
        add ("Default ALSA Output", "default", false, true);
    }
    if (! found.outputIds.contains ("pulse"))
    {
        add ("Pulseaudio input", "pulse", true, false);
        add ("Pulseaudio output", "pulse", false, true);
    }
    const auto toFront = [] (juce::StringArray& ids, juce::StringArray& names, const char* id) {
        const int at = ids.indexOf (id);
        ids.move (at, 0);
        names.move (at, 0);
    };
    for (const char* first : { "pulse", "default" })
    {
        toFront (found.inputIds, found.inputNames, first);
        toFront (found.outputIds, found.outputNames, first);
    }
    found.inputNames.appendNumbersToDuplicates (false, true);
    found.outputNames.appendNumbersToDuplicates (false, true);
    return found;
}

int AlsaDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* own = dynamic_cast<AlsaDevice*> (device))
        device = &own->wrapped();
    return juces->getIndexOfDevice (device, asInput);
}

juce::AudioIODevice* AlsaDeviceType::createDevice (const juce::String& outputDeviceName,
                                                   const juce::String& inputDeviceName)
{
    std::unique_ptr<juce::AudioIODevice> device (juces->createDevice (outputDeviceName, inputDeviceName));
    if (device == nullptr)
        return nullptr;
    // One interface for both sides that answers for only one was made while its sound server was coming up (its
    // capture or playback not yet there): made so, it would play for good without the guitar. It is not made, and
    // is looked for again.
    if (inputDeviceName == outputDeviceName
        && (device->getInputChannelNames().isEmpty() || device->getOutputChannelNames().isEmpty()))
        return nullptr;
    const auto idOf = [] (const juce::StringArray& names, const juce::StringArray& ids, const juce::String& name) {
        return ids[names.indexOf (name)];
    };
    return new AlsaDevice (std::move (device), typeName, idOf (pcms.inputNames, pcms.inputIds, inputDeviceName),
                           idOf (pcms.outputNames, pcms.outputIds, outputDeviceName));
}

void AlsaDeviceType::replaceJucesType (juce::AudioDeviceManager& manager)
{
    jassert (manager.getCurrentAudioDevice() == nullptr);
    std::unique_ptr<juce::AudioIODeviceType> juces (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
    if (juces == nullptr)
        return;
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == typeName && dynamic_cast<AlsaDeviceType*> (type) == nullptr)
        {
            manager.removeAudioDeviceType (type);
            break;
        }
    auto own = std::make_unique<AlsaDeviceType> (std::move (juces));
    own->scanForDevices();
    manager.addAudioDeviceType (std::move (own));
}
} // namespace services
