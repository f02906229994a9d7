#pragma once

#include "services/plugins/AudioUnitListing.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace services
{
/**
    The installed effect plug-ins the external host may load: the known list kept in "lista.xml" of the
    "Plugins externos" folder, the scan that fills it, and what the picker is offered of it.

    Message thread only. The list is read from its file once, on first use, and is written when a scan
    finishes. The scan runs in slices that the host's timer drives, so the interface keeps drawing between
    them. The folder also holds the two markers that name what is being scanned or created: whatever they
    still name at the next start never came back, and is blacklisted until the player's next scan.
*/
class InstalledPlugins
{
public:
    /** `formats` are the host's and outlive this; `userFolder` is the user data folder ("Plugins externos"
        lives in it, none when empty); `audioComponents` is where the Audio Unit listing reads the registry. */
    InstalledPlugins (juce::AudioPluginFormatManager& formats, juce::File userFolder, AudioComponentSource audioComponents);
    ~InstalledPlugins();

    /** The plug-ins the picker offers: no instruments, not this program's own, one entry per name and
        maker (the Audio Unit when both formats have it), in natural order of name and maker. */
    juce::Array<juce::PluginDescription> getAvailable() const;
    /** The listed, not blacklisted entry of the same format and ids: what a preset's description may load,
        from the file the scan found it in. */
    std::optional<juce::PluginDescription> knownEntryFor (const juce::PluginDescription& description) const;

    /** A scan is running. */
    bool isScanning() const { return scanning; }
    /** The list read from its file holds plug-ins, or a scan has finished; never reset. */
    bool isListReady() const { return listReady; }
    /** What the scan is at: its first words, the file it takes next, then how many plug-ins it offers. */
    juce::String scanProgress() const { return progress; }

    /** The file that names the plug-ins being created, in the data folder. */
    juce::File creationMarker() const;

    /** The family label of a plug-in, from keywords of its category and name. */
    static juce::String familyOf (const juce::PluginDescription& description);

    /** Empties the list of plug-ins and of blacklisted ones and starts a new scan; nothing while one runs. */
    void startScan();
    /** One slice of a running scan: a format listed or files scanned for about 120 ms, then the list written
        when every format is done. Returns whether the scan still runs. */
    bool scanStep();

private:
    friend struct InstalledPluginsProbe; // the tests list plug-ins that no scan of theirs could find

    /** "Plugins externos" in the user data folder, created when missing; none without a user folder. */
    juce::File dataFolder() const;

    void loadKnownList() const;
    void saveKnownList() const;
    juce::File dataFile (const char* name) const;
    juce::File scanMarker() const;
    void finishScan();

    juce::AudioPluginFormatManager& formats;
    const juce::File userFolder;
    const AudioComponentSource audioComponents;
    // Read lazily by the const questions: the file is taken in on first use.
    mutable juce::KnownPluginList knownList;
    mutable bool knownListLoaded = false;
    mutable bool listReady = false;
    bool scanning = false;
    juce::String progress;
    int formatIndex = 0;
    std::unique_ptr<juce::PluginDirectoryScanner> scanner; // scans into `knownList`, so it goes first

    JUCE_DECLARE_NON_COPYABLE (InstalledPlugins)
};
} // namespace services
