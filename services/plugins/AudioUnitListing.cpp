/*
 * Turns component records from a supplied source into entries and, on request, into JUCE plug-in
 * descriptions. The listing asks the source once for each of two component types, and each record
 * either becomes an entry or is dropped. An entry carries the identifier text built from the three
 * codes, and the description derives its numeric id from that text. Nothing here opens a plug-in,
 * and no state is kept between calls.
 */
#include "services/plugins/AudioUnitListing.h"

namespace services
{
namespace
{
constexpr std::uint32_t codeOf (const char (&text)[5])
{
    // Each character goes through unsigned char first: a plain char may be signed, and a negative
    // one would spread ones over the higher bytes. "aufx" gives 0x61756678, the first character in
    // the top byte.
    return (std::uint32_t) (unsigned char) text[0] << 24 | (std::uint32_t) (unsigned char) text[1] << 16
         | (std::uint32_t) (unsigned char) text[2] << 8 | (std::uint32_t) (unsigned char) text[3];
}

constexpr std::uint32_t effectType = codeOf ("aufx");
constexpr std::uint32_t musicEffectType = codeOf ("aumf");
// Components with this flag are version 3 units, which are hosted differently and not offered.
constexpr std::uint32_t version3Flag = 4;
} // namespace

juce::String fourCharCode (std::uint32_t code)
{
    juce::String text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += juce::String::charToString ((juce::juce_wchar) ((code >> shift) & 0xff));
    return text;
}

juce::String audioUnitIdentifier (std::uint32_t type, std::uint32_t subtype, std::uint32_t manufacturer)
{
    return "AudioUnit:Effects/" + fourCharCode (type) + "," + fourCharCode (subtype) + "," + fourCharCode (manufacturer);
}

juce::String audioUnitVersionText (std::uint32_t version)
{
    // Major takes the upper 16 bits, the others one byte each: 0x00010203 reads "1.2.3".
    return juce::String (version >> 16) + "." + juce::String ((version >> 8) & 0xff) + "." + juce::String (version & 0xff);
}

std::optional<AuEntry> audioUnitEntry (const platform::AudioComponentRecord& component)
{
    if (! component.described || (component.flags & version3Flag) != 0)
        return std::nullopt;

    AuEntry entry;
    entry.identifier = audioUnitIdentifier (component.type, component.subtype, component.manufacturer);
    // The registry names a unit "Maker: Name".
    if (component.name.has_value())
    {
        const auto& text = *component.name;
        if (text.containsChar (':'))
        {
            // Only the first colon splits, so "Acme: Delay: Long" gives the maker "Acme" and the
            // name "Delay: Long".
            entry.maker = text.upToFirstOccurrenceOf (":", false, false).trim();
            entry.name = text.fromFirstOccurrenceOf (":", false, false).trim();
        }
        else
        {
            entry.name = text;
        }
    }
    // Also covers a name with nothing after its colon; the code stands in, so neither field is
    // left blank.
    if (entry.name.isEmpty())
        entry.name = fourCharCode (component.subtype);
    if (entry.maker.isEmpty())
        entry.maker = fourCharCode (component.manufacturer);
    if (component.version.has_value())
        entry.version = audioUnitVersionText (*component.version);
    return entry;
}

juce::PluginDescription audioUnitDescription (const AuEntry& entry)
{
    juce::PluginDescription description;
    description.name = entry.name;
    description.descriptiveName = entry.name;
    description.pluginFormatName = "AudioUnit";
    description.category = {};
    description.manufacturerName = entry.maker;
    description.version = entry.version;
    description.fileOrIdentifier = entry.identifier;
    // Hashed from the identifier, so the same three codes give the same id on every listing.
    description.uniqueId = entry.identifier.hashCode();
    description.deprecatedUid = description.uniqueId;
    description.isInstrument = false;
    description.numInputChannels = 2;
    description.numOutputChannels = 2;
    description.lastFileModTime = juce::Time (0);
    description.lastInfoUpdateTime = juce::Time (0);
    description.hasSharedContainer = false;
    description.hasARAExtension = false;
    return description;
}

std::vector<AuEntry> listAudioUnits (const AudioComponentSource& source)
{
    std::vector<AuEntry> entries;
    if (! source)
        return entries;
    for (const auto type : { effectType, musicEffectType })
        for (const auto& component : source (type))
            if (auto entry = audioUnitEntry (component))
                entries.push_back (std::move (*entry));
    return entries;
}
} // namespace services
