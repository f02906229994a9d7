#include "services/plugins/InstalledPlugins.h"

#include "platform/MonotonicClock.h"
#include "rig/bounded/BoundedText.h"
#include "services/files/DamagedFiles.h"
#include "services/plugins/PluginMarkers.h"

#include <map>
#include <set>
#include <vector>

namespace services
{
namespace
{
const char* const listFileName = "lista.xml";
const char* const scanMarkerFileName = "scan-em-andamento.txt";
const char* const creationMarkerFileName = "criacao-em-andamento.txt";
constexpr std::int32_t sliceMs = 120;

bool isOwnPlugin (const juce::PluginDescription& description)
{
    return description.name.startsWithIgnoreCase ("Tarvolen")
        && (description.manufacturerName == "Tarvolen" || description.manufacturerName == "Osric Delamar");
}

/** More plug-ins than any machine holds: a list file beyond it is someone else's, and JUCE's list checks
    every addition against every entry before it. */
constexpr int maxListedEntries = 4096;
/** What the list file held: its plug-ins and blacklisted ids, at most `maxListedEntries` of each, as an element
    JUCE's list reads. */
struct ListFile
{
    std::unique_ptr<juce::XmlElement> list; // null when there is no file, or it is unreadable or no list
    bool present = false;                   // something is there, a list or not
    bool cut = false;                       // it held more entries than were kept
};

/** Reads the list file, linear in its size. */
ListFile readListFile (const juce::File& file)
{
    ListFile read;
    const auto text = rig::bounded::readText (file);
    read.present = text.refusal != rig::bounded::Refusal::missing;
    if (! text)
        return read;
    const auto xml = rig::bounded::parseXml (text.text);
    if (xml == nullptr || ! xml->hasTagName ("KNOWNPLUGINS"))
        return read;
    std::vector<const juce::XmlElement*> kept;
    int plugins = 0, blacklisted = 0;
    for (const auto* child = xml->getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (++(child->hasTagName ("BLACKLISTED") ? blacklisted : plugins) <= maxListedEntries)
            kept.push_back (child);
        else
            read.cut = true;
    }
    // Prepending from the end builds the copy in order without walking the list for each child.
    read.list = std::make_unique<juce::XmlElement> ("KNOWNPLUGINS");
    for (auto child = kept.rbegin(); child != kept.rend(); ++child)
        read.list->prependChildElement (new juce::XmlElement (**child));
    return read;
}

/** A plug-in's name and maker as the picker tells plug-ins apart. */
juce::String nameAndMakerKey (const juce::PluginDescription& description)
{
    return description.name.toLowerCase() + "\n" + description.manufacturerName.toLowerCase();
}

struct FamilyRow
{
    const char* label;
    std::vector<const char*> keywords;
};

// Rows are tried in order, so "Tape Echo" is a delay before it is a saturation.
const FamilyRow familyRows[] = {
    { "Reverb", { "reverb", "verb", "chamber", "plate", "room", "hall" } },
    { "Delay", { "delay", "echo", "doubler" } },
    { "EQ", { "eq", "equal", "filter", "q10", "pultec" } },
    { "Dinamica", { "comp", "limit", "dynamic", "gate", "la-2", "la2", "76", "maxx", "buss", "deess" } },
    { "Modulacao", { "chorus", "flang", "phase", "tremolo", "vibrato", "modul", "rotary", "doubl" } },
    { "Pitch", { "pitch", "tune", "octav", "harmon" } },
    { "Saturacao", { "amp", "drive", "dist", "satur", "tape" } },
};
} // namespace

InstalledPlugins::InstalledPlugins (juce::AudioPluginFormatManager& f, juce::File folder, AudioComponentSource source)
    : formats (f), userFolder (std::move (folder)), audioComponents (std::move (source))
{
}

InstalledPlugins::~InstalledPlugins() = default;

juce::File InstalledPlugins::dataFolder() const
{
    if (userFolder == juce::File())
        return {};
    const auto folder = userFolder.getChildFile ("Plugins externos");
    folder.createDirectory();
    return folder;
}

juce::File InstalledPlugins::dataFile (const char* name) const
{
    const auto folder = dataFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile (name);
}

juce::File InstalledPlugins::scanMarker() const
{
    return dataFile (scanMarkerFileName);
}

juce::File InstalledPlugins::creationMarker() const
{
    return dataFile (creationMarkerFileName);
}

void InstalledPlugins::saveKnownList() const
{
    if (const auto folder = dataFolder(); folder != juce::File())
        if (const auto xml = knownList.createXml())
            xml->writeTo (folder.getChildFile (listFileName));
}

void InstalledPlugins::loadKnownList() const
{
    if (knownListLoaded)
        return;
    knownListLoaded = true;
    const auto folder = dataFolder();
    if (folder == juce::File())
        return;
    const auto listFile = folder.getChildFile (listFileName);
    const auto read = readListFile (listFile);
    if (read.list != nullptr)
        knownList.recreateFromXml (*read.list);
    // A list that cannot be taken in whole is kept beside as it was, never overwritten by the next scan: its
    // blacklist may be all that keeps a plug-in that crashes the program out.
    if (read.present && (read.list == nullptr || read.cut))
    {
        const bool keptBeside = setAsideDamaged (listFile) != juce::File();
        if (keptBeside && read.cut)
            saveKnownList(); // what was read of it stands in at the next start
    }

    // A plug-in whose scan or creation never came back may have taken the program with it: it is kept out until
    // the player's next scan tries it again. The mark counts once: the list file keeps the blacklisting and the
    // markers are emptied, so a plug-in that loads well later is not kept out again by an old mark.
    bool marked = false;
    for (const auto& marker : { scanMarker(), creationMarker() })
    {
        for (const auto& line : readMarkerLines (marker))
        {
            knownList.addToBlacklist (line);
            marked = true;
        }
    }
    const auto blacklistStrings = knownList.getBlacklistedFiles();
    const std::set<juce::String> blacklist (blacklistStrings.begin(), blacklistStrings.end());
    for (const auto& type : knownList.getTypes())
        if (blacklist.count (type.fileOrIdentifier) != 0)
            knownList.removeType (type);
    if (marked)
    {
        saveKnownList();
        for (const auto& marker : { scanMarker(), creationMarker() })
        {
            setAsideUnusableMarker (marker); // a hostile one is kept as it was, beside, for whoever looks into it
            marker.deleteFile();
        }
    }

    listReady = listReady || knownList.getNumTypes() > 0;
}

juce::Array<juce::PluginDescription> InstalledPlugins::getAvailable() const
{
    loadKnownList();
    juce::Array<juce::PluginDescription> offered;
    std::map<juce::String, int> offeredIndex; // by name and maker
    for (const auto& description : knownList.getTypes())
    {
        if (description.isInstrument || isOwnPlugin (description))
            continue;
        const auto [same, added] = offeredIndex.try_emplace (nameAndMakerKey (description), offered.size());
        if (added)
            offered.add (description);
        else if (description.pluginFormatName == "AudioUnit")
            offered.getReference (same->second) = description;
    }
    std::sort (offered.begin(), offered.end(), [] (const auto& a, const auto& b) {
        const int byName = a.name.compareNatural (b.name, false);
        return byName != 0 ? byName < 0 : a.manufacturerName.compareNatural (b.manufacturerName, false) < 0;
    });
    return offered;
}

std::optional<juce::PluginDescription> InstalledPlugins::knownEntryFor (const juce::PluginDescription& description) const
{
    loadKnownList();
    const auto blacklist = knownList.getBlacklistedFiles();
    for (const auto& candidate : knownList.getTypes())
        if (candidate.pluginFormatName == description.pluginFormatName && candidate.uniqueId == description.uniqueId
            && candidate.deprecatedUid == description.deprecatedUid && ! blacklist.contains (candidate.fileOrIdentifier))
            return candidate;
    return std::nullopt;
}

void InstalledPlugins::startScan()
{
    if (scanning)
        return;
    loadKnownList();
    knownList.clear();
    // The player's scan is the way back for a plug-in blacklisted after a crash, or after a creation that a
    // force-quit interrupted: it is scanned again, and one that still brings a scan down is marked again.
    knownList.clearBlacklistedFiles();
    scanning = true;
    formatIndex = 0;
    scanner.reset();
    progress = "Procurando plugins...";
}

bool InstalledPlugins::scanStep()
{
    if (! scanning)
        return false;
    const auto registered = formats.getFormats();
    if (formatIndex >= registered.size())
    {
        finishScan();
        return false;
    }

    auto* format = registered[formatIndex];
    if (format->getName() == "AudioUnit")
    {
        // Listed from the registry in one go: no plug-in code is loaded.
        for (const auto& entry : listAudioUnits (audioComponents))
            knownList.addType (audioUnitDescription (entry));
        ++formatIndex;
        return true;
    }

    if (scanner == nullptr)
    {
        setAsideUnusableMarker (scanMarker());
        scanner = std::make_unique<juce::PluginDirectoryScanner> (knownList, *format, format->getDefaultLocationsToSearch(),
                                                                  true, scanMarker(), false);
    }
    const auto sliceStart = platform::millisecondsNow();
    while (platform::elapsedSince (sliceStart, platform::millisecondsNow()) < sliceMs)
    {
        progress = scanner->getNextPluginFileThatWillBeScanned();
        juce::String scannedName;
        if (! scanner->scanNextFile (true, scannedName))
        {
            scanner.reset();
            ++formatIndex;
            break;
        }
    }
    return true;
}

void InstalledPlugins::finishScan()
{
    scanning = false;
    listReady = true;
    scanner.reset();
    // JUCE's scanner leaves its marker empty rather than gone once every file came back; a finished scan owes
    // the next start nothing.
    if (readMarkerLines (scanMarker()).isEmpty())
        scanMarker().deleteFile();
    saveKnownList();
    progress = juce::String (getAvailable().size()) + " plugins";
}

juce::String InstalledPlugins::familyOf (const juce::PluginDescription& description)
{
    const auto text = (description.category + " " + description.name).toLowerCase();
    for (const auto& row : familyRows)
        for (const auto* keyword : row.keywords)
            if (text.contains (keyword))
                return row.label;
    return "Outros";
}
} // namespace services
