// The known-plug-in list, the scan that fills it and what the picker is offered of it.
#include "rig/services/ExternalFx.h"

#include "rig/model/BoundedText.h"

#include <vector>

namespace rig
{
namespace
{
const char* const listFileName = "lista.xml";
const char* const markerFileName = "scan-em-andamento.txt";
// How long one `scanStep` goes on starting new files. The time is checked between files, so one
// slow plug-in can overrun it.
constexpr juce::uint32 sliceMs = 120;

// Name and maker must both match, so another maker's plug-in with a similar name stays on offer.
bool isOwnPlugin (const juce::PluginDescription& description)
{
    return description.name.startsWithIgnoreCase ("Tarvolen")
        && (description.manufacturerName == "Tarvolen" || description.manufacturerName == "Osric Delamar");
}

bool sameNameAndMaker (const juce::PluginDescription& a, const juce::PluginDescription& b)
{
    return a.name.equalsIgnoreCase (b.name) && a.manufacturerName.equalsIgnoreCase (b.manufacturerName);
}

struct FamilyRow
{
    // Keywords are in lower case, because `familyOf` lowers the text and then compares
    // case-sensitively.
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

// Gives an empty `File` when there is no user folder; callers test for that and then keep the list
// in memory only.
juce::File ExternalFx::dataFolder() const
{
    if (userFolder == juce::File())
        return {};
    const auto folder = userFolder.getChildFile ("Plugins externos");
    folder.createDirectory();
    return folder;
}

juce::File ExternalFx::markerFile() const
{
    const auto folder = dataFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile (markerFileName);
}

void ExternalFx::loadKnownList() const
{
    if (knownListLoaded)
        return;
    // Set before anything is read, so a missing or unreadable list is not tried again in this run.
    knownListLoaded = true;
    const auto folder = dataFolder();
    if (folder == juce::File())
        return;
    if (const auto list = bounded::readText (folder.getChildFile (listFileName)))
        if (const auto xml = bounded::parseXml (list.text))
            knownList.recreateFromXml (*xml);

    // A plug-in whose creation never came back took the program with it: it is kept out from now on,
    // as the scanner keeps out one that crashed a scan.
    juce::PluginDirectoryScanner::applyBlacklistingsFromDeadMansPedal (knownList, markerFile());
    // Blacklisting does not take out an entry the list file already held, so those are removed
    // here. `getTypes` returns a copy, which lets the loop remove from the list it came from.
    const auto blacklist = knownList.getBlacklistedFiles();
    for (const auto& type : knownList.getTypes())
        if (blacklist.contains (type.fileOrIdentifier))
            knownList.removeType (type);

    listReady = listReady || knownList.getNumTypes() > 0;
}

juce::Array<juce::PluginDescription> ExternalFx::getAvailable() const
{
    loadKnownList();
    juce::Array<juce::PluginDescription> offered;
    for (const auto& description : knownList.getTypes())
    {
        if (description.isInstrument || isOwnPlugin (description))
            continue;
        // An Audio Unit takes the place of the entry kept under the same name and maker; in any
        // other format the first one found stays.
        const auto same = std::find_if (offered.begin(), offered.end(),
                                        [&] (const auto& kept) { return sameNameAndMaker (kept, description); });
        if (same == offered.end())
            offered.add (description);
        else if (description.pluginFormatName == "AudioUnit")
            *same = description;
    }
    std::sort (offered.begin(), offered.end(), [] (const auto& a, const auto& b) {
        const int byName = a.name.compareNatural (b.name, false);
        return byName != 0 ? byName < 0 : a.manufacturerName.compareNatural (b.manufacturerName, false) < 0;
    });
    return offered;
}

void ExternalFx::startScan()
{
    if (! enabled.load() || scanning)
        return;
    // Read before the list is cleared: a first read during the scan would replace what the scan
    // had found so far.
    loadKnownList();
    knownList.clear();
    scanning = true;
    formatIndex = 0;
    scanner.reset();
    scanProgress = "Procurando plugins...";
    startTimer (20);
    notify();
}

// One timer tick's share of the scan. `formatIndex` and `scanner` carry the position from tick to
// tick: a null `scanner` means the current format has not been begun, and an index past the last
// format ends the scan.
void ExternalFx::scanStep()
{
    const auto formats = formatManager.getFormats();
    if (formatIndex >= formats.size())
    {
        finishScan();
        return;
    }

    auto* format = formats[formatIndex];
    if (format->getName() == "AudioUnit")
    {
        // Listed from the registry in one go: no plug-in code is loaded.
        for (const auto& entry : listAudioUnits (audioComponents))
            knownList.addType (audioUnitDescription (entry));
        ++formatIndex;
        notify();
        return;
    }

    // The marker file given here names the plug-in being scanned, and `loadKnownList` reads it at
    // the next start to blacklist one that never came back.
    if (scanner == nullptr)
        scanner = std::make_unique<juce::PluginDirectoryScanner> (knownList, *format, format->getDefaultLocationsToSearch(),
                                                                  true, markerFile(), false);
    const auto deadline = juce::Time::getMillisecondCounter() + sliceMs;
    // The signed difference holds when the millisecond counter wraps: a slice begun 16 ms before
    // the wrap has its deadline at 104, and at counter 4 the difference is still 100.
    while ((juce::int32) (deadline - juce::Time::getMillisecondCounter()) > 0)
    {
        scanProgress = scanner->getNextPluginFileThatWillBeScanned();
        juce::String scannedName;
        // False means this format has no more files. The scanner is dropped and the next tick
        // takes up the next format.
        if (! scanner->scanNextFile (true, scannedName))
        {
            scanner.reset();
            ++formatIndex;
            break;
        }
    }
    notify();
}

void ExternalFx::finishScan()
{
    scanning = false;
    listReady = true;
    scanner.reset();
    // Slows the timer from the scan's 20 ms; it keeps running because it also deletes hidden
    // editor windows.
    startTimer (250);
    if (const auto folder = dataFolder(); folder != juce::File())
        if (const auto xml = knownList.createXml())
            xml->writeTo (folder.getChildFile (listFileName));
    // Counts what the picker offers, not the raw list, so instruments and duplicates are left out.
    scanProgress = juce::String (getAvailable().size()) + " plugins";
    notify();
}

juce::String ExternalFx::familyOf (const juce::PluginDescription& description)
{
    const auto text = (description.category + " " + description.name).toLowerCase();
    // The order of the rows decides, not the position of the word in the text: "Stereo Doubler"
    // fits both "doubler" and "doubl" and becomes a Delay, since that row comes before Modulacao.
    // Text that fits no row is "Outros".
    for (const auto& row : familyRows)
        for (const auto* keyword : row.keywords)
            if (text.contains (keyword))
                return row.label;
    return "Outros";
}
} // namespace rig
