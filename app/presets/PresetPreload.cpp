#include "app/presets/PresetPreload.h"

#include "platform/MonotonicClock.h"
#include "rig/model/LoadTexts.h"
#include "rig/model/PresetReader.h"

#include <cmath>
#include <utility>

namespace tv
{
PresetPreload::PresetPreload (const rig::Rig& playing, const juce::var& preset, std::function<void()> ready,
                              std::function<void (const StatusText&)> slow)
    // Every load the preset starts is counted, and so is every report that ends one (a load that could not start
    // reports at once): the preset is ready when the two agree, so no report comes after the handover.
    : stagedRig ([this, start = playing.threadStarter()] (std::function<void()> work) {
          ++loadsStarted;
          return start != nullptr && start (std::move (work));
      }),
      onReady (std::move (ready)),
      onSlow (std::move (slow)),
      startedAt (platform::microsecondsNow())
{
    stagedRig.prepare (playing.getSampleRate(), playing.getBlockSize());
    stagedRig.setLoadMarks (playing.getLoadMarks());
    stagedRig.onStatus = [this] (const rig::Report& report) { loadEnded (report); };
    rig::readPreset (stagedRig, preset);
    if (! isReady())
        startTimer (slowNoticeMs);
}

PresetPreload::~PresetPreload()
{
    // Loads still under way hold their blocks themselves and report nothing once this rig has gone.
    stagedRig.onStatus = nullptr;
    cancelPendingUpdate();
}

bool PresetPreload::isReady() const
{
    return loadsEnded >= loadsStarted;
}

StatusText PresetPreload::stillLoading() const
{
    juce::StringArray late;
    for (const auto* block : stagedRig.allBlocks())
        if (block->isFileLoadPending())
            late.add (block->getRequestedFile().getFileName());
    if (late.isEmpty())
        return {};
    return StatusText::of (rig::loadTexts::stillLoading, late.joinIntoString (", "));
}

void PresetPreload::loadEnded (const rig::Report& report)
{
    ++loadsEnded;
    reports = reports.followedBy (report);
    // Posted, not called from here: the preset's handover ends this object, and the call that brought the report
    // is still under way in its rig. A message, not a timer, so that the new preset follows its last file at once.
    if (isReady())
        triggerAsyncUpdate();
    else if (slowNoticed)
        tellSlow();
}

void PresetPreload::tellSlow()
{
    // A load whose end is not yet heard may already have settled its block: then nothing new is said.
    if (const auto news = stillLoading(); ! news.isEmpty() && onSlow)
        onSlow (news);
}

void PresetPreload::timerCallback()
{
    // A tick may come early on a faster timer's wake: the wait is measured here, so the notice never comes early.
    stopTimer();
    const auto waited = (double) platform::elapsedSince (startedAt, platform::microsecondsNow()) * 0.001;
    if (isReady())
        return;
    if (waited < slowNoticeMs)
    {
        startTimer (juce::jmax (1, (int) std::ceil (slowNoticeMs - waited)));
        return;
    }
    slowNoticed = true;
    tellSlow();
}

void PresetPreload::handleAsyncUpdate()
{
    // A load that could not start ends while the preset is still being read, before the loads after it start.
    if (! isReady())
        return;
    stopTimer();
    if (auto ready = std::exchange (onReady, nullptr))
        ready();
}
} // namespace tv
