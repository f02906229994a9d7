#pragma once

#include "nam/stop_question.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>
#include <string_view>

namespace rig::bounded
{
/** What a response may be: whatever its file declares, these bound the memory and the work it costs. */
struct ResponseLimits
{
    double maxSeconds = 0.0;
    double maxRate = 0.0;
    /** Frames at any rate, where what takes the response bounds its length in frames as well. */
    juce::int64 maxFrames = std::numeric_limits<int>::max();
};

/** What a block takes: 10 s, at up to the highest rate an interface offers. With the length it bounds the memory and
    the conversion work a response can cost (10 s of stereo at 384 kHz, about 31 MB), whatever its header claims. */
constexpr ResponseLimits blockResponseLimits { 10.0, 384000.0 };

/** The files a response is read from, by their names: WAV (and its broadcast form), AIFF and AIFF-C, FLAC and Ogg
    Vorbis. The one list that the reader, the catalogue's response block, the browser and the file chooser take. */
inline constexpr const char* responseFileWildcard = "*.wav;*.bwf;*.aif;*.aiff;*.aifc;*.flac;*.ogg";
/** The compressed kinds among them, FLAC and Ogg Vorbis, which the decoding program decodes. */
inline constexpr const char* compressedResponseWildcard = "*.flac;*.ogg";
static_assert (std::string_view (responseFileWildcard).ends_with (compressedResponseWildcard));

/** Whether `file`'s name matches one of the patterns of `wildcard` ("*.wav;*.aif"), whatever their case. */
bool namedAsOneOf (const juce::File& file, const juce::String& wildcard);

/** -80 dB: a response with no sample at or above it is silence, as are the ends a recording leaves around one. */
constexpr float silentBelow = 1.0e-4f;

/** Why a response file was not taken. */
enum class ResponseRefusal
{
    none,
    unreadable, // not named as an audio file a response is read from, or no longer readable as it was walked
    cannotOpen, // missing, or not to be opened by this user
    notAudio,   // named as an audio file of a kind it is not: its bytes are no WAV, AIFF, FLAC or Ogg
    damaged,    // of its kind, with a header or samples that no file of that kind holds
    badChecksum, // an Ogg file with a page whose checksum does not match its bytes
    moreThanDeclared, // a FLAC file that holds more frames than its header declares
    notAFile,   // a FIFO, a device, a socket or a folder where a file is named
    encoding,   // a WAV or AIFF file whose samples are in an encoding no response is in
    cutShort,   // the file ends before what its header declares
    channels,   // neither mono nor stereo
    rate,
    tooLong,
    unknownLength, // a compressed file that does not say how long it is
    chained,       // an Ogg file of more than one stream
    startsLate,    // an Ogg stream whose first sample's position is not 0, cut out of a longer one
    opus,          // an Ogg file of Opus, which no response is read in
    excessiveSetup, // a setup that declares far more decoding work than the file's size can need
    decoderFailed, // the decoding process crashed, or ran out of its memory or time
    decoderStalled, // the decoding process stopped getting on (stopped, or waiting on a mount that hangs)
    decoderMissing, // the decoding program could not be started: the installation's fault, not the file's
    silent,        // no sample at or above `silentBelow`, or none at all
    stopped        // the load was told to stop
};

/** A response's samples at the file's rate, or why there are none. */
struct Response
{
    /** Two channels: a mono file's samples are in both. */
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    /** The file's own: 1 or 2. */
    int channels = 0;
    ResponseRefusal refusal = ResponseRefusal::none;
};

/**
    Reads an impulse response from a file of an audio format the program takes by its extension. WAV (RIFF and
    RF64) and AIFF/AIFF-C files are walked by `AudioChunks` and their samples decoded here, nothing of their
    metadata read; FLAC and Ogg Vorbis files are checked by `CompressedHeader` first, and then decoded behind
    `DecoderWall`, in a process of their own, as one stream of a known length. Either way the channels, the rate and the length are
    checked against `limits` before the samples' memory is asked for, and the samples are read in pieces, asking
    `stop` between them, or while the decoding process works; the file is read through a
    `RegularFileStream`, which asks it too inside the header walks' loops. A file that is no regular file is refused unread, and so is a silent response.
    May throw what an allocation throws. Any thread.
*/
Response readResponse (const juce::File& file, const ResponseLimits& limits, const nam::StopQuestion& stop = nam::StopQuestion::never());
} // namespace rig::bounded
