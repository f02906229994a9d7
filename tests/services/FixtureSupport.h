#pragma once

#include "FakePluginFormat.h"

#include <dlfcn.h>
#include <stdexcept>

namespace testing_support
{
/** The test VST3 effect, installed in ~/.vst3 of the process's temporary home where a scan finds it. */
inline juce::File installFixture()
{
    const juce::File built (TARVOLEN_FIXTURE_VST3);
    const auto installed = juce::File ("~/.vst3").getChildFile (built.getFileName());
    if (! installed.isDirectory())
    {
        installed.getParentDirectory().createDirectory();
        built.copyDirectoryTo (installed);
    }
    return installed;
}

/** What the application's X error handler does and a test executable lacks: a window property that a
    missing window manager never set is not worth ending the process for. */
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

/** Runs a scan to its end, one timer tick after another. */
inline void scanNow (services::ExternalFx& fx)
{
    fx.startScan();
    for (int tick = 0; tick < 10000 && fx.installed().isScanning(); ++tick)
        fx.timerCallback();
}

/** The fixture's description among the offered plug-ins; a default description when it is not there. */
inline juce::PluginDescription offeredFixture (const services::ExternalFx& fx)
{
    for (const auto& d : fx.installed().getAvailable())
        if (d.name == "HostFixtureGain")
            return d;
    return {};
}

/** The fixture's gain parameter (0 to 4) as the host sees it; the plug-in format adds others of its own. */
inline juce::AudioProcessorParameter& gainParameter (juce::AudioPluginInstance& instance)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (16) == "Gain")
            return *parameter;
    throw std::runtime_error ("the fixture has no gain parameter");
}

inline void setGain (juce::AudioPluginInstance& instance, float gain)
{
    gainParameter (instance).setValueNotifyingHost (gain / 4.0f);
}

inline float gainOf (juce::AudioPluginInstance& instance)
{
    return 4.0f * gainParameter (instance).getValue();
}

/** A host that runs as in the application (VST3 only), prepared at 48 kHz, with the fixture scanned. */
struct FixtureHost
{
    explicit FixtureHost (int blockSize = 64, juce::File folder = testFolder()) : fx (folder)
    {
        installFixture();
        fx.setStandalone (true);
        fx.updateEnabled();
        fx.prepare (48000.0, blockSize);
    }

    /** Scans, then loads the fixture into a slot with a gain; returns the load's report. */
    rig::Report loadFixture (int slot, float gain)
    {
        if (! fx.installed().isListReady())
            scanNow (fx);
        const auto error = fx.load (slot, offeredFixture (fx), nullptr);
        if (error.isEmpty())
            setGain (*fx.instanceIn (slot), gain);
        return error;
    }

    services::ExternalFx fx;
};
} // namespace testing_support
