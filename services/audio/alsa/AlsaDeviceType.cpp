/*
 * Puts the program's own devices behind JUCE's ALSA list. A scan runs JUCE's scan, pairs the
 * listed names with ALSA PCM ids and filters out names whose server does not answer; later lookups
 * translate by name between JUCE's indices and the filtered lists. Making a device starts with
 * JUCE's, which is then wrapped with the PCM ids found for its names. A scan has to come first, as
 * the names, ids and shown lists are empty until then.
 */
#include "services/audio/alsa/AlsaDeviceType.h"

#include "services/audio/alsa/AlsaDevice.h"
#include "platform/AudioServerSockets.h"

#include <alsa/asoundlib.h>

#include <utility>

namespace services
{
namespace
{
/** The plug-in type ALSA's configuration gives the PCM `id` ("hw", "plug", "pipewire"...), read without opening it;
    empty where the configuration has no such PCM. */
juce::String pcmType (const juce::String& id)
{
    // The reference keeps ALSA's shared configuration tree alive while it is searched, and is
    // dropped once the search is over.
    snd_config_t* top = nullptr;
    if (snd_config_update_ref (&top) < 0)
        return {};
    juce::String type;
    snd_config_t* definition = nullptr;
    // Hands back an expanded copy that the caller owns, hence the delete; `text` points into that
    // copy, so it is turned into a String before.
    if (snd_config_search_definition (top, "pcm", id.toRawUTF8(), &definition) >= 0)
    {
        snd_config_t* typeNode = nullptr;
        const char* text = nullptr;
        if (snd_config_search (definition, "type", &typeNode) >= 0 && snd_config_get_string (typeNode, &text) >= 0)
            type = juce::String::fromUTF8 (text);
        snd_config_delete (definition);
    }
    snd_config_unref (top);
    return type;
}
} // namespace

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
    // Asked once, so that both directions are filtered by the same answer.
    const bool pipeWireAnswers = platform::pipeWireAnswers();
    for (const bool input : { true, false })
    {
        auto& shown = input ? inputsShown : outputsShown;
        shown.clear();
        for (const auto& name : juces->getDeviceNames (input))
            if (! withoutItsServer (name, input, pipeWireAnswers))
                shown.add (name);
    }
}

juce::String AlsaDeviceType::idOf (const juce::String& name, bool input) const
{
    // Names and ids share an index. An unknown name gives -1, for which StringArray returns an
    // empty string, so the id is then empty.
    return input ? pcms.inputIds[pcms.inputNames.indexOf (name)] : pcms.outputIds[pcms.outputNames.indexOf (name)];
}

bool AlsaDeviceType::withoutItsServer (const juce::String& name, bool input, bool pipeWireAnswers) const
{
    return ! pipeWireAnswers && name.isNotEmpty() && pcms.pipeWireIds.contains (idOf (name, input));
}

int AlsaDeviceType::shownIndexOf (const juce::String& name, bool input) const
{
    return name.isEmpty() ? -1 : getDeviceNames (input).indexOf (name);
}

int AlsaDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    // JUCE's index counts its unfiltered list, so it is translated through the name. A default
    // that is hidden gives -1, raised to 0: the first shown device.
    return juce::jmax (0, shownIndexOf (juces->getDeviceNames (forInput)[juces->getDefaultDeviceIndex (forInput)], forInput));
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
    // ALSA allocates the text, or returns null for a hint it lacks; null reads as empty and is
    // harmless to free.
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
            // An absent IOID means both directions: `direction` is then empty and passes both
            // tests. A dmix PCM still counts as an output alone, and a dsnoop as an input alone.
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
    // Moves the id and its name together to keep their indices paired; an absent id gives -1,
    // which moves nothing.
    const auto toFront = [] (juce::StringArray& ids, juce::StringArray& names, const char* id) {
        const int at = ids.indexOf (id);
        ids.move (at, 0);
        names.move (at, 0);
    };
    // Moved last, "default" ends at index 0 and "pulse" at 1.
    for (const char* first : { "pulse", "default" })
    {
        toFront (found.inputIds, found.inputNames, first);
        toFront (found.outputIds, found.outputNames, first);
    }
    // Numbers the first of equal names too: two "USB" become "USB (1)" and "USB (2)". Done after
    // the moves, so the numbers follow the final order.
    found.inputNames.appendNumbersToDuplicates (false, true);
    found.outputNames.appendNumbersToDuplicates (false, true);
    for (const auto* ids : { &found.outputIds, &found.inputIds })
        for (const auto& id : *ids)
            if (! found.pipeWireIds.contains (id) && pcmType (id) == "pipewire")
                found.pipeWireIds.add (id);
    return found;
}

int AlsaDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    // JUCE's type knows the devices it made itself, so the wrapper is taken off before it is
    // asked.
    if (auto* own = dynamic_cast<AlsaDevice*> (device))
        device = &own->wrapped();
    const int index = juces->getIndexOfDevice (device, asInput);
    return index < 0 ? -1 : shownIndexOf (juces->getDeviceNames (asInput)[index], asInput);
}

juce::AudioIODevice* AlsaDeviceType::createDevice (const juce::String& outputDeviceName,
                                                   const juce::String& inputDeviceName)
{
    const bool pipeWireAnswers = platform::pipeWireAnswers();
    if (withoutItsServer (inputDeviceName, true, pipeWireAnswers) || withoutItsServer (outputDeviceName, false, pipeWireAnswers))
        return nullptr;
    std::unique_ptr<juce::AudioIODevice> device (juces->createDevice (outputDeviceName, inputDeviceName));
    if (device == nullptr)
        return nullptr;
    // One interface for both sides that answers for only one was made while its sound server was coming up (its
    // capture or playback not yet there): made so, it would play for good without the guitar. It is not made, and
    // is looked for again.
    if (inputDeviceName == outputDeviceName
        && (device->getInputChannelNames().isEmpty() || device->getOutputChannelNames().isEmpty()))
        return nullptr;
    return new AlsaDevice (std::move (device), typeName, idOf (inputDeviceName, true), idOf (outputDeviceName, false));
}

void AlsaDeviceType::replaceJucesType (juce::AudioDeviceManager& manager)
{
    jassert (manager.getCurrentAudioDevice() == nullptr);
    // Made before anything is removed, so that a null result leaves the manager with the types it
    // had.
    std::unique_ptr<juce::AudioIODeviceType> juces (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
    if (juces == nullptr)
        return;
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == typeName && dynamic_cast<AlsaDeviceType*> (type) == nullptr)
        {
            // Removal changes the array being iterated, so the loop must end right after it.
            manager.removeAudioDeviceType (type);
            break;
        }
    auto own = std::make_unique<AlsaDeviceType> (std::move (juces));
    own->scanForDevices();
    manager.addAudioDeviceType (std::move (own));
}
} // namespace services
