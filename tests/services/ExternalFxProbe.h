#pragma once

#include "services/plugins/ExternalFx.h"

namespace services
{
/** The known list as a scan leaves it: the tests list plug-ins no scan of theirs could find, or blacklist them. */
struct InstalledPluginsProbe
{
    const InstalledPlugins& plugins;

    /** The list, read from its file first, as every use of it does. */
    juce::KnownPluginList& knownList() const
    {
        plugins.loadKnownList();
        return plugins.knownList;
    }
    bool knownListLoaded() const { return plugins.knownListLoaded; }
    /** Where the list and the markers are kept. */
    juce::File dataFolder() const { return plugins.dataFolder(); }
};

/** What no running host would leave: formats of the tests' own, a held lock, a given load reading. */
struct ExternalFxProbe
{
    ExternalFx& host;

    juce::AudioPluginFormatManager& formats() { return host.formatManager; }
    const juce::SpinLock& slotsLock() { return host.slotsLock; }
    std::atomic<float>& pluginLoad() { return host.smoothedLoad; }
    const juce::var& keptJson() { return host.keptJson; }
    ExternalFx::EditorWindow* editorWindow (int slot) { return host.editorWindows[(size_t) slot].get(); }
};
} // namespace services
