/*
 * Chooses between the player's tempo and the host's and counts beats for the one in use. Taps and
 * restored settings write the manual tempo and which source leads; readTempo combines them with
 * the host's report and publishes the result through atomics, from which beatPosition works. The
 * tap list has no lock, so taps must all come from one thread.
 */
#include "app/footswitches/Tempo.h"

#include "platform/MonotonicClock.h"

#include <optional>

namespace tv
{
namespace
{
constexpr double slowestBpm = 30.0, fastestBpm = 300.0;
} // namespace

void Tempo::tapTempo (double timeSeconds)
{
    constexpr double longestGap = 2.0;
    constexpr size_t tapsKept = 5;
    const double t = timeSeconds < 0.0 ? (double) platform::microsecondsNow() * 1.0e-6 : timeSeconds;
    // A long pause or a time that does not advance starts a new series, which also keeps the
    // interval below above zero.
    if (! tapTimes.empty() && (t <= tapTimes.back() || t - tapTimes.back() > longestGap))
        tapTimes.clear();
    tapTimes.push_back (t);
    if (tapTimes.size() > tapsKept)
        tapTimes.erase (tapTimes.begin());

    if (tapTimes.size() >= 2)
    {
        // Taps at 0, 0.5 and 1.0 seconds give 1.0 / 2 = 0.5, hence 120 BPM.
        const double interval = (tapTimes.back() - tapTimes.front()) / (double) (tapTimes.size() - 1);
        manualBpm.store (juce::jlimit (slowestBpm, fastestBpm, 60.0 / interval));
        useHostTempo.store (false);
    }
    // A single tap already moves the start of the beat, though it leaves the tempo alone.
    tapSample.store (clock.samples());
}

void Tempo::restore (double bpm, bool useHost)
{
    manualBpm.store (juce::jlimit (slowestBpm, fastestBpm, bpm));
    useHostTempo.store (useHost);
}

double Tempo::beatPosition() const
{
    const double hostBeat = hostPpq.load();
    if (useHostTempo.load() && hostTempoAvailable.load() && hostPlaying.load() && hostBeat >= 0.0)
        return hostBeat;
    const double rate = clock.rate();
    if (rate <= 0.0)
        return 0.0;
    // At 120 BPM and a rate of 48000, 24000 samples after the tap are half a second, or 1 beat.
    return currentBpm.load() * ((double) (clock.samples() - tapSample.load()) / rate) / 60.0;
}

double Tempo::readTempo (juce::AudioPlayHead* playHead, bool standalone) noexcept
{
    double bpm = manualBpm.load (std::memory_order_relaxed);
    std::optional<juce::AudioPlayHead::PositionInfo> position;
    if (playHead != nullptr)
        if (auto reported = playHead->getPosition())
            position = *reported;

    if (position.has_value())
    {
        const auto hostBpm = position->getBpm();
        const bool available = hostBpm.hasValue() && ! standalone;
        const auto ppq = position->getPpqPosition();
        const double ppqValue = ppq.hasValue() ? *ppq : -1.0;
        hostTempoAvailable.store (available, std::memory_order_relaxed);
        hostPpq.store (ppqValue, std::memory_order_relaxed);
        // A host that plays but reports no position counts as not playing, so beatPosition falls
        // back to the taps.
        hostPlaying.store (ppqValue >= 0.0 && position->getIsPlaying(), std::memory_order_relaxed);
        if (available && useHostTempo.load (std::memory_order_relaxed))
            bpm = *hostBpm;
    }
    else
    {
        hostTempoAvailable.store (false, std::memory_order_relaxed);
        hostPlaying.store (false, std::memory_order_relaxed);
        hostPpq.store (-1.0, std::memory_order_relaxed);
    }
    currentBpm.store (bpm, std::memory_order_relaxed);
    return bpm;
}
} // namespace tv
