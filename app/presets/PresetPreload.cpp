#include "app/presets/PresetPreload.h"

#include "rig/model/PresetReader.h"

#include <cmath>
#include <utility>

namespace tv
{
PresetPreload::PresetPreload (const rig::Rig& playing, const juce::var& preset, std::function<void()> ready)
    : stagedRig (playing.threadStarter()), onReady (std::move (ready)), startedMs (juce::Time::getMillisecondCounterHiRes())
{
    stagedRig.prepare (playing.getSampleRate(), playing.getBlockSize());
    stagedRig.onStatus = [this] (const juce::String& text) { loadEnded (text); };
    rig::readPreset (stagedRig, preset);
    if (! isReady())
        startTimer (deadlineMs);
}

PresetPreload::~PresetPreload()
{
    // Loads still under way hold their blocks themselves and report nothing once this rig has gone.
    stagedRig.onStatus = nullptr;
}

bool PresetPreload::isReady() const
{
    for (const auto* block : stagedRig.allBlocks())
        if (block->isFileLoadPending())
            return false;
    return true;
}

void PresetPreload::reportLaterLoads (std::function<void (const juce::String&)> report)
{
    stopTimer();
    onReady = nullptr;
    afterHandover = std::move (report);
}

void PresetPreload::loadEnded (const juce::String& text)
{
    if (afterHandover)
    {
        afterHandover (text);
        return;
    }
    if (text.isNotEmpty())
        reports.add (text);
    // From the timer, not from here: the preset's handover ends this object, and the call that brought the
    // report is still under way in its rig.
    if (isReady())
        startTimer (1);
}

void PresetPreload::timerCallback()
{
    // JUCE's timer thread counts a new interval from its own last wake, which a busy message thread puts up to a
    // few hundred milliseconds before the start: the wait is measured here, so the old preset is never cut short.
    const auto waited = juce::Time::getMillisecondCounterHiRes() - startedMs;
    if (! isReady() && waited < deadlineMs)
    {
        startTimer (juce::jmax (1, (int) std::ceil (deadlineMs - waited)));
        return;
    }
    stopTimer();
    if (auto ready = std::exchange (onReady, nullptr))
        ready();
}
} // namespace tv
