#pragma once

#include "rig/model/Rig.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace tv
{
/**
    A preset read into a rig of its own, so that its block files load in the background while the rig that
    plays goes on sounding as it is. It is ready once every load has ended or `deadlineMs` has passed, and then
    the playing rig's reader takes its blocks over (`rig::readPreset`'s `preloaded`). Loads that end after that
    are told to `afterHandover`. Message thread.
*/
class PresetPreload : private juce::Timer
{
public:
    /** How long a preset waits for its files before it plays with the late ones silent. */
    static constexpr int deadlineMs = 2000;

    /** Reads `preset` at the playing rig's rate and buffer size and starts its loads as the playing rig would
        (its `threadStarter`); `onReady` is called once, later, when the loads end or the deadline passes. */
    PresetPreload (const rig::Rig& playing, const juce::var& preset, std::function<void()> onReady);
    ~PresetPreload() override;

    /** Every load has ended, well or not. */
    bool isReady() const;
    /** The rig the preset was read into. */
    rig::Rig& staged() { return stagedRig; }
    /** What the loads that ended reported, one failure a line; empty when all went well. */
    juce::String loadReports() const { return reports.joinIntoString ("\n"); }
    /** From now on a load that ends calls `report` with its error text (empty on success). */
    void reportLaterLoads (std::function<void (const juce::String&)> report);

private:
    void loadEnded (const juce::String& text);
    void timerCallback() override;

    rig::Rig stagedRig;
    std::function<void()> onReady;
    const double startedMs;
    std::function<void (const juce::String&)> afterHandover;
    juce::StringArray reports;
};
} // namespace tv
