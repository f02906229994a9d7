#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace rig::bounded
{
/** What a response may be: whatever its file declares, these bound the memory and the work it costs. */
struct ResponseLimits
{
    double maxSeconds = 0.0;
    double maxRate = 0.0;
};

/** Why a response file was not taken. */
enum class ResponseRefusal
{
    none,
    unreadable, // no audio file, an encoding no response is in, or a failed read
    cutShort,   // the file ends before what its header declares
    channels,   // neither mono nor stereo
    rate,
    tooLong,
    stopped // the load was told to stop
};

/** A response's samples at the file's rate, or why there are none. */
struct Response
{
    /** Two channels: a mono file's samples are in both. */
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    ResponseRefusal refusal = ResponseRefusal::none;
};

/**
    Reads an impulse response from a file of an audio format the program takes by its extension. WAV (RIFF and
    RF64) and AIFF/AIFF-C files are walked by `AudioChunks` and their samples decoded here, nothing of their
    metadata read; other formats (FLAC, Ogg Vorbis) go through JUCE's readers. Either way the channels, the rate
    and the length are checked against `limits` before the samples' memory is asked for, and the samples are read
    in pieces, asking `shouldStop` (when given) between them. A file that is no regular file is refused unread.
    May throw what an allocation throws. Any thread.
*/
Response readResponse (const juce::File& file, const ResponseLimits& limits, bool (*shouldStop)() = nullptr);
} // namespace rig::bounded
