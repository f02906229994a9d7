#include "services/settings/AppSettings.h"

#include "platform/XdgFolders.h"
#include "rig/bounded/BoundedText.h"
#include "services/files/DamagedFiles.h"
#include "services/settings/EarlierProductNames.h"
#include "services/files/UserRoot.h"

namespace services
{
namespace
{
const juce::String currentName = "Tarvolen";

// A path ends where the settings text leaves it: the XML attribute's quote, an escaped quote inside a
// JSON value, a line end, or a folder separator that leads further in.
bool endsPath (juce::juce_wchar c)
{
    return c == 0 || c == '/' || c == '"' || c == '\'' || c == '&' || c == '<' || c == '\\' || c == '\r'
        || c == '\n' || c == '\t';
}

juce::String replaceWholeFolder (const juce::String& text, const juce::String& from, const juce::String& to)
{
    juce::String result;
    int copiedUpTo = 0;
    for (int found = text.indexOf (from); found >= 0; found = text.indexOf (found + from.length(), from))
    {
        const int after = found + from.length();
        if (! endsPath (text[after]))
            continue;
        result += text.substring (copiedUpTo, found) + to;
        copiedUpTo = after;
    }
    return result + text.substring (copiedUpTo);
}
// Reading the file, JUCE writes each value kept as XML back to text on one line, and its writer writes an element
// that follows text as if on a line of its own: it dereferences the missing line break before that element's own
// elements and where its attributes would wrap (past 60 characters, before a second one). Such mixed content (which
// no value of ours has) would crash every start.
bool holdsElements (const juce::XmlElement& element)
{
    for (const auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (! child->isTextElement())
            return true;
    return false;
}

bool writtenAsOnItsOwnLineSafely (const juce::XmlElement& element)
{
    return ! holdsElements (element) && element.getNumAttributes() < 2;
}

bool writableOnOneLine (const juce::XmlElement& element)
{
    bool afterText = false;
    for (const auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->isTextElement())
        {
            afterText = true;
            continue;
        }
        if ((afterText && ! writtenAsOnItsOwnLineSafely (*child)) || ! writableOnOneLine (*child))
            return false;
        afterText = false;
    }
    return true;
}

// What JUCE's properties file reads: <PROPERTIES> holding <VALUE name="..." val="..."/> elements, a value
// that is XML itself kept as the element's child.
bool isSoundPropertiesText (const juce::String& text)
{
    const auto document = rig::bounded::parseXml (text);
    if (document == nullptr || ! document->hasTagName ("PROPERTIES"))
        return false;
    int keys = 0;
    for (const auto* value : document->getChildWithTagNameIterator ("VALUE"))
    {
        // Saving parses every value as XML again, recursively: a deep one would crash the first save; a value
        // saved as XML is read back through the one-line writer at the next start.
        const auto attribute = value->getStringAttribute ("val");
        if (++keys > maxSettingsKeys || ! rig::bounded::xmlWithinLimits (attribute))
            return false;
        if (const auto* kept = value->getFirstChildElement(); kept != nullptr && ! writableOnOneLine (*kept))
            return false;
        if (const auto parsed = rig::bounded::parseXml (attribute); parsed != nullptr && ! writableOnOneLine (*parsed))
            return false;
    }
    return true;
}
} // namespace

juce::File setAsideUnreadableSettings (const juce::File& settingsFile)
{
    const auto read = rig::bounded::readText (settingsFile);
    // JUCE reads the file's bytes as they stand: the check must see what it will see.
    if (read.refusal == rig::bounded::Refusal::missing || (read && read.sameAsBytes && isSoundPropertiesText (read.text)))
        return {};
    return setAsideDamaged (settingsFile);
}

juce::PropertiesFile::Options settingsOptions (const juce::String& productName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.filenameSuffix = ".settings";
    options.folderName = productName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 0;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File settingsFileFor (const juce::File& configFolder, const juce::String& productName)
{
    return configFolder.getChildFile (productName).getChildFile (productName + ".settings");
}

juce::String rewriteEarlierUserFolders (const juce::String& settingsText, const juce::File& musicFolder)
{
    const auto target = userRootIn (musicFolder).getFullPathName();
    auto text = settingsText;
    for (const auto& earlier : earlierProductNames())
        text = replaceWholeFolder (text, musicFolder.getChildFile (earlier).getFullPathName(), target);
    return text;
}

void takeOverEarlierSettings (const juce::File& configFolder, const juce::File& musicFolder)
{
    const auto current = settingsFileFor (configFolder, currentName);
    for (const auto& earlier : earlierProductNames())
    {
        const auto old = settingsFileFor (configFolder, earlier);
        if (current.existsAsFile() || ! old.existsAsFile())
            continue;
        // An earlier file that cannot be read safely is left where it is, as any other earlier file.
        const auto read = rig::bounded::readText (old);
        if (! read)
            continue;
        // A failed write leaves the defaults in force and the earlier file untouched; nothing to report.
        current.getParentDirectory().createDirectory();
        current.replaceWithText (rewriteEarlierUserFolders (read.text, musicFolder), false, false, "\r\n");
    }
}

juce::PropertiesFile& appSettings()
{
    static juce::PropertiesFile settings = [] {
        const auto config = platform::configFolder();
        takeOverEarlierSettings (config, desktopMusicFolder());
        userRoot();
        const auto file = settingsFileFor (config, currentName);
        setAsideUnreadableSettings (file);
        return juce::PropertiesFile (file, settingsOptions (currentName));
    }();
    return settings;
}
} // namespace services
