#pragma once

#include "nam/stop_question.h"
#include "rig/decoding/ChildDecode.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace rig::decoding
{
/**
    Decodes a FLAC or Ogg Vorbis file in a process of its own, the decoding process installed beside the program
    (`tarvolen-decode`), limited in memory, processor time and wall-clock time (`childDecode::Limits`): a crash, a
    runaway allocation or an endless loop in the system's decoders costs that process and this one file, never the
    program or the thread that waits. The process is killed when the stop question says stop, when the time is
    up, when it stalls (`StallWatch`), or with the program; it gets the file's open descriptor and nothing else of the program's. Its processor
    time judges the file; the wall-clock wait, counted from its start, only catches a process that waits for
    something else than a core.
*/
class DecoderWall
{
public:
    enum class Outcome
    {
        decoded,
        unreadable, // the decoder found no such stream as the header walk did
        cutShort,
        startsLate, // an Ogg stream whose first sample's position is not 0
        failed,     // the decoding process crashed or ran out of its limits
        stalled,    // the decoding process made no progress for a while: stopped, or waiting on something that hangs
        notStarted, // the decoding program is missing, not executable or refused by the system: no file's fault
        stopped
    };

    /** Decodes the file open on `descriptor` as `request` says into `samples`, sized already to two channels of
        `request.frames` (a mono file's samples go into both). The calling thread waits for it, asking
        `stop` every few milliseconds. Any thread. */
    static Outcome decode (int descriptor, const childDecode::Request& request, juce::AudioBuffer<float>& samples,
                           const nam::StopQuestion& stop = nam::StopQuestion::never());

    /** The decoding process's program: beside the running one, else, for a program that runs from the tree it
        was built in (tests, benchmarks), the one built there; where it was looked for when neither is. */
    static const juce::File& program();
};
} // namespace rig::decoding
