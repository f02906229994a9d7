/*
 * Checks how records from the system's audio component registry become plug-in list entries and
 * then JUCE plug-in descriptions. Records are built by hand, so the mapping is tested without a
 * real registry. A record passes through audioUnitEntry, which yields an entry or nothing, and
 * audioUnitDescription widens an entry into what JUCE needs. listAudioUnits runs the same mapping
 * over whatever a finder function returns for each type it asks about, which lets a lambda stand
 * in for the platform's finder.
 */
#include "services/plugins/AudioUnitListing.h"

#include <gtest/gtest.h>

namespace
{
// Packs the characters with the first in the top byte, so "aufx" gives 0x61756678. The array size
// of 5 admits just four characters and the terminator, and the cast through unsigned char keeps a
// character above 0x7f from spreading its sign bit over the others.
constexpr std::uint32_t code (const char (&text)[5])
{
    return (std::uint32_t) (unsigned char) text[0] << 24 | (std::uint32_t) (unsigned char) text[1] << 16
         | (std::uint32_t) (unsigned char) text[2] << 8 | (std::uint32_t) (unsigned char) text[3];
}

platform::AudioComponentRecord component (std::optional<juce::String> name, std::optional<std::uint32_t> version = {},
                                          std::uint32_t flags = 0)
{
    platform::AudioComponentRecord record;
    record.described = true;
    record.type = code ("aufx");
    record.subtype = code ("dly1");
    record.manufacturer = code ("Acme");
    record.flags = flags;
    record.name = std::move (name);
    record.version = version;
    return record;
}

TEST (AudioUnitListing, EntriesFromRegistryComponents)
{
    struct Case
    {
        const char* name;
        platform::AudioComponentRecord record;
        const char* entryName;
        const char* maker;
        const char* version;
    };
    // The version holds the major number in its upper 16 bits and the two lesser ones in a byte
    // each, printed in decimal: 0x000a0000 reads 10.0.0. Without a version the text is empty.
    const Case cases[] = {
        { "maker and name split at the colon, trimmed", component ("  Acme Audio :  Tape Echo ", 0x00010203u), "Tape Echo", "Acme Audio", "1.2.3" },
        { "no colon: the whole name and the maker's code", component ("Tape Echo", 0x000a0000u), "Tape Echo", "Acme", "10.0.0" },
        { "no name: the subtype's and the maker's codes", component (std::nullopt), "dly1", "Acme", "" },
        { "only a maker before the colon", component ("Acme Audio:"), "dly1", "Acme Audio", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto entry = services::audioUnitEntry (c.record);
        ASSERT_TRUE (entry.has_value());
        EXPECT_EQ (entry->name, c.entryName);
        EXPECT_EQ (entry->maker, c.maker);
        EXPECT_EQ (entry->version, c.version);
        // The identifier is built from the three codes alone, so it is the same for every row
        // whatever the name says.
        EXPECT_EQ (entry->identifier, "AudioUnit:Effects/aufx,dly1,Acme");
    }
}

TEST (AudioUnitListing, VersionThreeUnitsAndUndescribedComponentsAreSkipped)
{
    // Bit 4 alone decides: 4 and 5 are refused, while 3, with both lower bits set, passes.
    EXPECT_FALSE (services::audioUnitEntry (component ("Acme: Echo", {}, 4)).has_value());
    EXPECT_FALSE (services::audioUnitEntry (component ("Acme: Echo", {}, 4 | 1)).has_value());
    EXPECT_TRUE (services::audioUnitEntry (component ("Acme: Echo", {}, 1 | 2)).has_value());
    auto undescribed = component ("Acme: Echo");
    undescribed.described = false;
    EXPECT_FALSE (services::audioUnitEntry (undescribed).has_value());
}

TEST (AudioUnitListing, DescriptionFields)
{
    const services::AuEntry entry { "AudioUnit:Effects/aufx,dly1,Acme", "Tape Echo", "Acme Audio", "1.2.3" };
    const auto d = services::audioUnitDescription (entry);
    EXPECT_EQ (d.name, "Tape Echo");
    EXPECT_EQ (d.descriptiveName, "Tape Echo");
    EXPECT_EQ (d.pluginFormatName, "AudioUnit");
    EXPECT_EQ (d.category, "");
    EXPECT_EQ (d.manufacturerName, "Acme Audio");
    EXPECT_EQ (d.version, "1.2.3");
    EXPECT_EQ (d.fileOrIdentifier, entry.identifier);
    // Both ids are hashes of the identifier, so a change to its text changes them too.
    EXPECT_EQ (d.uniqueId, entry.identifier.hashCode());
    EXPECT_EQ (d.deprecatedUid, entry.identifier.hashCode());
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_EQ (d.lastFileModTime, juce::Time (0));
    EXPECT_EQ (d.lastInfoUpdateTime, juce::Time (0));
    EXPECT_FALSE (d.hasSharedContainer);
    EXPECT_FALSE (d.hasARAExtension);
}

TEST (AudioUnitListing, EffectsThenMusicEffectsAndNothingOnThisPlatform)
{
    juce::StringArray asked;
    // Each query returns a usable record and one with flag 4, so two queries give four records but
    // two entries.
    const auto entries = services::listAudioUnits ([&] (std::uint32_t type) {
        asked.add (services::fourCharCode (type));
        auto record = component (services::fourCharCode (type) + ": Unit");
        record.type = type;
        return std::vector<platform::AudioComponentRecord> { record, component ("skipped", {}, 4) };
    });
    EXPECT_EQ (asked, (juce::StringArray { "aufx", "aumf" }));
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].identifier, "AudioUnit:Effects/aufx,dly1,Acme");
    EXPECT_EQ (entries[1].identifier, "AudioUnit:Effects/aumf,dly1,Acme");
    // The name "aumf: Unit" is split at its colon, which ties this entry to the second query.
    EXPECT_EQ (entries[1].maker, "aumf");

    EXPECT_TRUE (services::listAudioUnits (&platform::findAudioComponents).empty());
}
} // namespace
