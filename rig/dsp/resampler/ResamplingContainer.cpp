/*
 * Runs a caller's process at a fixed inner rate between two resamplers and hands back as many
 * samples as came in. Reset builds and sizes everything, then primes both resamplers with silence;
 * until it has run, ProcessBlock copies input to output. After that, ProcessBlock cuts long blocks
 * into pieces, and ProcessPiece pushes each through the first resampler, the inner process and the
 * second resampler. Short yields gather in a plain struct that TakeShortfalls empties, and
 * ShortfallLog carries such counts across threads through atomics.
 */
#include "rig/dsp/resampler/ResamplingContainer.h"

#include "platform/MonotonicClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace dsp
{
void ShortfallLog::add (const Shortfalls& shortfalls) noexcept
{
    if (shortfalls.count == 0)
        return;
    // The sizes are stored before the release increment, so a reader that acquires the new count
    // sees these sizes or newer ones.
    lastProduced.store (shortfalls.produced, std::memory_order_relaxed);
    lastExpected.store (shortfalls.expected, std::memory_order_relaxed);
    pending.fetch_add (shortfalls.count, std::memory_order_release);
}

bool ShortfallLog::report (std::ostream& stream, std::uint32_t nowMs, std::uint32_t minIntervalMs)
{
    const auto sinceLast = platform::elapsedSince (lastReportMs, nowMs);
    // Without reportedBefore, the initial lastReportMs of 0 could hold back the first line. An
    // elapsed time of 400 against an interval of 1000 returns false and leaves the count pending
    // for a later call.
    if (pending.load (std::memory_order_acquire) == 0
        || (reportedBefore && sinceLast >= 0 && sinceLast < (std::int32_t) minIntervalMs))
        return false;

    // Reads and zeroes the count in one step, so an add that lands while the line is being written
    // stays for the next report.
    const auto count = pending.exchange (0, std::memory_order_acquire);
    stream << "Did not yield enough samples (" << lastProduced.load (std::memory_order_relaxed)
           << ") to provide the required output buffer (expected" << lastExpected.load (std::memory_order_relaxed)
           << ")! Filling with last sample...";
    if (count > 1)
        stream << " (" << count << " times)";
    stream << std::endl;
    lastReportMs = nowMs;
    reportedBefore = true;
    return true;
}

template <typename T, int NCHANS, int A>
ResamplingContainer<T, NCHANS, A>::ResamplingContainer (double innerSampleRate) : innerRate (innerSampleRate)
{
}

template <typename T, int NCHANS, int A>
ResamplingContainer<T, NCHANS, A>::~ResamplingContainer() = default;

template <typename T, int NCHANS, int A>
void ResamplingContainer<T, NCHANS, A>::ClearAll()
{
    // The pointer buffers are left out, since zeroing them would lose the channel addresses. Both
    // resamplers must exist when this is called.
    for (auto* buffer : { &outerInput, &innerInput, &innerOutput })
        if (buffer->Get() != nullptr)
            std::memset (buffer->Get(), 0, (size_t) buffer->GetSize());
    outerToInner->ClearBuffer();
    innerToOuter->ClearBuffer();
}

template <typename T, int NCHANS, int A>
void ResamplingContainer<T, NCHANS, A>::Reset (double newOuterRate, int newMaxOuterBlock)
{
    if (outerToInner != nullptr && newOuterRate == outerRate && newMaxOuterBlock == maxOuterBlock)
    {
        // The phases survive ClearAll, so the resamplers still hold as much input as before, now
        // silent, and need no new priming.
        ClearAll();
        return;
    }

    newMaxOuterBlock = std::max (newMaxOuterBlock, 1);
    // Both are built as locals first, so a rate they reject throws before any member has changed.
    auto newOuterToInner = std::make_unique<Resampler> ((float) newOuterRate, (float) innerRate);
    auto newInnerToOuter = std::make_unique<Resampler> ((float) innerRate, (float) newOuterRate);

    outerRate = newOuterRate;
    maxOuterBlock = newMaxOuterBlock;
    ratio = outerRate / innerRate;
    // At 44100 outside and 48000 inside the ratio is 0.91875, so an outer block of 512 needs
    // 557.28 inner samples, rounded up to 558.
    maxInnerBlock = (int) std::ceil (maxOuterBlock / ratio);

    // The priming pass pops the kernel's look-ahead in one go, which can exceed a tiny maximum block.
    const int primingOutputs = newInnerToOuter->GetNumSamplesRequiredFor (1);
    // With the same rates and an outer block of 8, maxInnerBlock is 9 but priming takes 15, so the
    // buffers hold 15.
    innerBufferLength = std::max (maxInnerBlock, primingOutputs);

    const auto sizeChannels = [] (WDL_HeapBuf& samples, WDL_HeapBuf& pointers, int length) {
        // Computed in 64 bits so that the limit check sees the true size and not an overflowed
        // int.
        const auto bytes = (long long) length * NCHANS * (long long) sizeof (T);
        if (bytes > std::numeric_limits<int>::max() || samples.Resize ((int) bytes, true) == nullptr
            || pointers.Resize ((int) (NCHANS * sizeof (T*)), true) == nullptr)
            throw std::bad_alloc();
        auto** list = static_cast<T**> (pointers.Get());
        // Channels lie one after another, length samples apart. The list is rewritten after each
        // resize because the block may have moved.
        for (int c = 0; c < NCHANS; ++c)
            list[c] = static_cast<T*> (samples.Get()) + (size_t) c * (size_t) length;
    };
    sizeChannels (outerInput, outerInputPointers, maxOuterBlock);
    sizeChannels (innerInput, innerInputPointers, innerBufferLength);
    sizeChannels (innerOutput, innerOutputPointers, innerBufferLength);

    innerToOuter = std::move (newInnerToOuter);
    outerToInner = std::move (newOuterToInner);
    // Has to come after the sizing and the moves: it uses both resamplers, and it zeroes
    // outerInput, which the priming below pushes as silence.
    ClearAll();
    shortfalls = {};

    // Prime both resamplers with silence so the very first block can be answered in full.
    const int needOut = innerToOuter->GetNumSamplesRequiredFor (1);
    // Works backwards from the output: at 44100 and 48000, one outer sample needs 15 inner ones,
    // and those need 27 outer ones.
    int needIn = outerToInner->GetNumSamplesRequiredFor (needOut);
    primedOuter = needIn;
    auto** zeros = static_cast<T**> (outerInputPointers.Get());
    while (needIn > 0)
    {
        // The silent buffer holds maxOuterBlock samples, so 27 with a maximum of 16 goes in as 16
        // and 11.
        const int chunk = std::min (needIn, maxOuterBlock);
        outerToInner->PushBlock (zeros, chunk);
        needIn -= chunk;
    }
    auto** innerIn = static_cast<T**> (innerInputPointers.Get());
    auto** innerOut = static_cast<T**> (innerOutputPointers.Get());
    const int primed = outerToInner->PopBlock (innerIn, needOut);
    if (primed < needOut)
        throw std::runtime_error ("Didn't get enough samples required for pre-population!");
    // The silence skips the inner process, which Reset is not given, and goes straight to the
    // second resampler's input.
    for (int c = 0; c < NCHANS; ++c)
        std::copy (innerIn[c], innerIn[c] + primed, innerOut[c]);
    innerToOuter->PushBlock (innerOut, primed);
}

template <typename T, int NCHANS, int A>
void ResamplingContainer<T, NCHANS, A>::ProcessBlock (T** inputs, T** outputs, int count, const InnerProcess& inner)
{
    if (outerToInner == nullptr)
    {
        // Never reset: there is nothing to resample with, so the block passes unchanged.
        for (int c = 0; c < NCHANS; ++c)
            if (count > 0 && outputs[c] != inputs[c])
                std::copy (inputs[c], inputs[c] + count, outputs[c]);
        return;
    }

    // A block longer than the one prepared for runs in pieces of that size: the buffers, the inner process
    // and the padding of a short yield all assume no more.
    T* pieceInputs[NCHANS];
    T* pieceOutputs[NCHANS];
    // A count of 1200 with a maximum of 512 runs as 512, 512 and 176; a count of 0 runs nothing.
    for (int start = 0; start < count; start += maxOuterBlock)
    {
        for (int c = 0; c < NCHANS; ++c)
        {
            pieceInputs[c] = inputs[c] + start;
            pieceOutputs[c] = outputs[c] + start;
        }
        ProcessPiece (pieceInputs, pieceOutputs, std::min (count - start, maxOuterBlock), inner);
    }
}

template <typename T, int NCHANS, int A>
void ResamplingContainer<T, NCHANS, A>::ProcessPiece (T** inputs, T** outputs, int count, const InnerProcess& inner)
{
    // The whole piece is copied into the ring before any output is written, so inputs and outputs
    // may be the same buffers.
    outerToInner->PushBlock (inputs, count);

    auto** innerIn = static_cast<T**> (innerInputPointers.Get());
    auto** innerOut = static_cast<T**> (innerOutputPointers.Get());
    const int maxInnerLength = (int) std::ceil (count / ratio);
    while (outerToInner->GetNumSamplesRequiredFor (1) == 0)
    {
        // The pop is bounded by the inner length, so the inner process never gets more than it was sized for.
        const int popped = outerToInner->PopBlock (innerIn, maxInnerLength);
        inner (innerIn, innerOut, popped);
        innerToOuter->PushBlock (innerOut, popped);
        // An empty pop would leave the loop's condition as it was, so the loop has to end here.
        if (popped == 0)
            break;
    }

    const int produced = innerToOuter->PopBlock (outputs, count);
    if (produced < count)
    {
        // Counted, not printed: this runs on the audio thread.
        ++shortfalls.count;
        shortfalls.produced = produced;
        shortfalls.expected = count;
        // If 60 of 64 samples came out, the last four repeat sample 59; if none did, the piece is
        // silent.
        for (int c = 0; c < NCHANS; ++c)
            std::fill (outputs[c] + produced, outputs[c] + count, produced > 0 ? outputs[c][produced - 1] : T (0));
    }

    outerToInner->RenormalizePhases();
    innerToOuter->RenormalizePhases();
}

template <typename T, int NCHANS, int A>
Shortfalls ResamplingContainer<T, NCHANS, A>::TakeShortfalls() noexcept
{
    // The struct is not atomic, so this must not run at the same time as ProcessBlock.
    return std::exchange (shortfalls, Shortfalls {});
}

template class ResamplingContainer<float, 1, 12>;
} // namespace dsp
