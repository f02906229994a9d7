#pragma once

#include "app/processor/StatusText.h"
#include "platform/TickTimer.h"
#include "rig/model/Rig.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>

namespace tv
{
/**
    A preset read into a rig of its own, so that its block files load in the background while the rig that
    plays goes on sounding as it is. It is ready once every load has ended, loaded or failed, and only then does
    the playing rig's reader take its blocks over (`rig::readPreset`'s `preloaded`): a preset never plays with a
    block still waiting for its file, so a change never leaves the stage in silence. A load that takes longer
    than `slowNoticeMs` is named to `onSlow`, and again whenever one of the files still loading ends. Message
    thread.
*/
class PresetPreload : private platform::TickTimer, private juce::AsyncUpdater
{
public:
    /** How long a preset waits for its files before the files it still waits for are named. */
    static constexpr int slowNoticeMs = 2000;

    /** Reads `preset` at the playing rig's rate and buffer size and starts its loads as the playing rig would
        (its `threadStarter`); `onReady` is called once, later, when every load has ended; `onSlow` with the text
        naming the files still loading. */
    PresetPreload (const rig::Rig& playing, const juce::var& preset, std::function<void()> onReady,
                   std::function<void (const StatusText&)> onSlow);
    ~PresetPreload() override;

    /** Every load has ended, well or not, and said so. */
    bool isReady() const;
    /** The rig the preset was read into. */
    rig::Rig& staged() { return stagedRig; }
    /** What the loads that ended reported, one failure a line, as the rig says them; empty when all went well. */
    const StatusText& loadReports() const { return reports; }
private:
    /** "Arquivo ainda carregando:" and the names of the files still loading; empty when none is. */
    StatusText stillLoading() const;
    void loadEnded (const rig::Report& report);
    /** Names the files still loading to `onSlow`. */
    void tellSlow();
    void timerCallback() override;
    void handleAsyncUpdate() override;

    rig::Rig stagedRig;
    std::function<void()> onReady;
    std::function<void (const StatusText&)> onSlow;
    const std::int64_t startedAt; // microseconds on the program's clock
    int loadsStarted = 0;
    int loadsEnded = 0;
    bool slowNoticed = false;
    StatusText reports;
};
} // namespace tv
