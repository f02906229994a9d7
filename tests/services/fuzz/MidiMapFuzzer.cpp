// Feeds arbitrary text to the reading of a stored MIDI map, then matches messages against what it read,
// learns one binding and writes the map back as it is stored.

#include "services/settings/MidiMap.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    // Settings hold valid UTF-8 only: JUCE's property file decodes the file before the map sees it.
    if (! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return 0;
    const auto read = services::MidiMap::readBindings (juce::String::fromUTF8 (text, (int) size));
    if (! read)
        return 0;

    services::MidiMap map;
    map.setBindings (*read);
    for (const auto& message : { juce::MidiMessage::controllerEvent (1, 20, 0), juce::MidiMessage::controllerEvent (16, 64, 127),
                                 juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100), juce::MidiMessage::noteOff (3, 60),
                                 juce::MidiMessage::programChange (1, 4), juce::MidiMessage::midiClock() })
        map.match (message);
    map.learn ({ services::footswitchAction, 0, services::controlChangeKind, 0, 20, false });

    juce::PropertiesFile::Options options;
    options.doNotSave = true;
    juce::PropertiesFile settings (juce::File(), options);
    map.save (settings);
    const auto back = services::MidiMap::readBindings (settings.getValue ("midiMap"));
    if (! back || back->size() != map.getBindings().size())
        __builtin_trap(); // what the program writes, it must read again
    return 0;
}
