/*
 * Turns incoming MIDI messages into actions through a list of bindings, and keeps that list as a
 * JSON array in the settings. Loading parses the stored text, match compares a message with every
 * binding in list order, and the editing methods change the list in memory only, so save must
 * follow for a change to last. Newly learned bindings go to the end, and a list over maxBindings
 * loses entries from the front, because readBindings refuses a longer array whole.
 */
#include "services/settings/MidiMap.h"

#include "rig/bounded/BoundedText.h"
#include "services/files/DamagedFiles.h"
#include "services/settings/SettingKeys.h"

namespace services
{
// Notes outside 0 to 127 give an empty string. Note 60 has 60 % 12 = 0 and 60 / 12 - 2 = 3, so it
// is C3; note 0 is C-2 and note 127 is G8.
juce::String midiNoteName (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    if (note < 0 || note > 127)
        return {};
    return juce::String (names[note % 12]) + juce::String (note / 12 - 2);
}

// An empty text is a valid empty map, while nullopt means text that cannot be read; load needs the
// difference to decide whether to keep the text aside.
std::optional<std::vector<MidiBinding>> MidiMap::readBindings (const juce::String& storedJson)
{
    std::vector<MidiBinding> result;
    if (storedJson.isEmpty())
        return result;
    // A binding takes some 70 characters: a longer text cannot be a map of at most maxBindings.
    if (storedJson.length() > maxBindings * 256)
        return std::nullopt;
    const auto parsed = rig::bounded::parseJson (storedJson);
    const auto* elements = parsed.getArray();
    if (elements == nullptr || elements->size() > maxBindings)
        return std::nullopt;

    // A missing key reads as 0, so a binding stored without a channel listens on every channel.
    const auto integer = [] (const juce::var& element, const char* key) {
        const auto& value = element[key];
        return value.isVoid() ? 0 : (int) value;
    };
    for (const auto& element : *elements)
    {
        MidiBinding binding;
        binding.action = integer (element, "action");
        binding.index = integer (element, "index");
        binding.kind = integer (element, "kind");
        binding.channel = integer (element, "channel");
        binding.number = integer (element, "number");
        binding.latch = element["latch"].isVoid() ? false : (bool) element["latch"];
        result.push_back (binding);
    }
    return result;
}

std::vector<MidiBinding> MidiMap::parseBindings (const juce::String& storedJson)
{
    return readBindings (storedJson).value_or (std::vector<MidiBinding>());
}

MidiMap MidiMap::load (juce::PropertiesFile& settings)
{
    MidiMap map;
    map.pcSelectsPreset = settings.getBoolValue (settingKeys::midiPcSelectsPreset, true);
    const auto stored = settings.getValue (settingKeys::midiMap);
    // Unreadable text leaves the map empty, and is taken out of the settings only once a copy has
    // been kept.
    if (auto read = readBindings (stored))
        map.bindings = std::move (*read);
    else if (keepDamagedText (settings.getFile().getSiblingFile ("midiMap.json"), stored) != juce::File())
        settings.removeValue (settingKeys::midiMap);
    return map;
}

std::vector<MidiMap::Hit> MidiMap::match (const juce::MidiMessage& message) const
{
    std::vector<Hit> hits;
    // System messages have no channel and answer only to bindings listening on every channel.
    const int channel = message.getChannel();
    for (const auto& b : bindings)
    {
        if (b.channel != 0 && b.channel != channel)
            continue;
        const auto action = (MidiAction) b.action;
        if (b.kind == controlChangeKind)
        {
            if (! message.isController() || message.getControllerNumber() != b.number)
                continue;
            const int c = message.getControllerValue();
            // Controller value 0 still counts as a value for expression, scene-by-value and
            // latched bindings. Otherwise it is a release: a footswitch gets a release hit, other
            // actions get nothing. Value 127 gives 1.0 and 64 about 0.5.
            if (b.action == expressionAction || b.action == sceneByValueAction || c > 0 || b.latch)
                hits.push_back ({ action, b.index, (float) c / 127.0f, b.latch, false });
            else if (b.action == footswitchAction)
                hits.push_back ({ footswitchAction, b.index, 0.0f, false, true });
        }
        else if (b.kind == noteKind)
        {
            // A note-on with velocity 0 is a release in MIDI: isNoteOn() rejects it and isNoteOff
            // (true) accepts it.
            if (message.isNoteOn() && message.getNoteNumber() == b.number)
                hits.push_back ({ action, b.index, 1.0f, false, false });
            else if (message.isNoteOff (true) && message.getNoteNumber() == b.number && b.action == footswitchAction)
                hits.push_back ({ footswitchAction, b.index, 0.0f, false, true });
        }
        else if (b.kind == programChangeKind)
        {
            if (message.isProgramChange() && message.getProgramChangeNumber() == b.number)
                hits.push_back ({ action, b.index, 1.0f, false, false });
        }
    }
    return hits;
}

void MidiMap::setBindings (std::vector<MidiBinding> newBindings)
{
    bindings = std::move (newBindings);
    if (bindings.size() > (size_t) maxBindings)
        bindings.erase (bindings.begin(), bindings.end() - maxBindings);
}

void MidiMap::forget (int action, int index)
{
    std::erase_if (bindings, [action, index] (const MidiBinding& b) { return b.action == action && b.index == index; });
}

void MidiMap::setLatch (int action, int index, bool latch)
{
    for (auto& binding : bindings)
        if (binding.action == action && binding.index == index)
            binding.latch = latch;
}

void MidiMap::learn (const MidiBinding& binding)
{
    // The channel is not compared: learning controller 20 on channel 2 also removes a binding of
    // controller 20 on channel 1.
    std::erase_if (bindings, [&binding] (const MidiBinding& b) {
        return (b.action == binding.action && b.index == binding.index)
            || (b.kind == binding.kind && b.number == binding.number);
    });
    // The oldest binding gives way, so a full map still learns and reads back at the next start.
    if (bindings.size() >= (size_t) maxBindings)
        bindings.erase (bindings.begin(), bindings.end() - (maxBindings - 1));
    bindings.push_back (binding);
}

bool MidiMap::save (juce::PropertiesFile& settings) const
{
    juce::Array<juce::var> stored;
    for (const auto& b : bindings)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("action", b.action);
        object->setProperty ("index", b.index);
        object->setProperty ("kind", b.kind);
        object->setProperty ("channel", b.channel);
        object->setProperty ("number", b.number);
        object->setProperty ("latch", b.latch);
        stored.add (juce::var (object));
    }
    settings.setValue (settingKeys::midiMap, juce::JSON::toString (juce::var (stored), true));
    settings.setValue (settingKeys::midiPcSelectsPreset, pcSelectsPreset);
    // True as well when nothing is left to write; false when writing the file failed.
    return settings.saveIfNeeded();
}
} // namespace services
