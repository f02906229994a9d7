#include "rig/bounded/ResponseFile.h"

#include "rig/bounded/AudioChunks.h"
#include "rig/bounded/CompressedHeader.h"
#include "rig/bounded/FlacEnd.h"
#include "rig/bounded/OggChecksums.h"
#include "rig/decoding/RegularFileStream.h"
#include "rig/decoding/DecoderWall.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace rig::bounded
{
namespace
{
using decoding::DecoderWall;
using decoding::RegularFileStream;
namespace childDecode = decoding::childDecode;

/** Frames decoded between two questions whether to stop: at most 64 KB of a file, a millisecond's work. */
constexpr int framesPerPiece = 4096;
/** The widest frame a response has: two 64-bit floats. */
constexpr int maxBytesPerFrame = 16;

Response refused (ResponseRefusal why)
{
    Response response;
    response.refusal = why;
    return response;
}

ResponseRefusal checkAgainst (const ResponseLimits& limits, int channels, double rate, juce::int64 frames)
{
    if (! (rate > 0.0))
        return ResponseRefusal::damaged;
    if (channels != 1 && channels != 2)
        return ResponseRefusal::channels;
    if (rate > limits.maxRate)
        return ResponseRefusal::rate;
    if (frames < 1)
        return ResponseRefusal::silent; // cut before its first sample
    if ((double) frames / rate > limits.maxSeconds || frames > limits.maxFrames || frames > INT_MAX)
        return ResponseRefusal::tooLong;
    return ResponseRefusal::none;
}

/** The largest compressed file that can hold a response within the limits: its longest, as two channels of 32-bit
    samples stored as they stand (FLAC's worst case) with a quarter more for the frames' headers, and a megabyte for
    the file's own. A larger one is longer than the limits, or mostly something else. */
juce::int64 maxCompressedBytes (const ResponseLimits& limits)
{
    const auto frames = std::min ((double) limits.maxFrames, limits.maxSeconds * limits.maxRate);
    return (juce::int64) (frames * 2 * 4 * 1.25) + (1 << 20);
}

bool silent (const juce::AudioBuffer<float>& samples)
{
    for (int ch = 0; ch < samples.getNumChannels(); ++ch)
        if (samples.getMagnitude (ch, 0, samples.getNumSamples()) >= silentBelow)
            return false;
    return true;
}

/** One sample of the layout's encoding as a float: integers scaled so that full scale is 1. */
float decodeSample (const juce::uint8* bytes, const SampleLayout& layout)
{
    const int width = layout.bytesPerSample;
    // The sample's bytes, most significant first, gathered at the top of a 64-bit word.
    juce::uint64 word = 0;
    for (int i = 0; i < width; ++i)
        word = (word << 8) | bytes[layout.bigEndian ? i : width - 1 - i];
    word <<= 8 * (8 - width);

    if (layout.encoding == SampleLayout::Encoding::floatingPoint)
    {
        if (width == 8)
        {
            double value;
            std::memcpy (&value, &word, sizeof (value));
            return (float) value;
        }
        const auto bits = (juce::uint32) (word >> 32);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }
    auto integer = (juce::uint32) (word >> 32);
    if (layout.encoding == SampleLayout::Encoding::unsignedInt)
        integer ^= 0x80000000u;
    return (float) ((double) (juce::int32) integer * (1.0 / 2147483648.0));
}

/** Decodes the layout's samples from the stream into `response`; a mono file's go into both channels. */
ResponseRefusal decode (juce::InputStream& in, const SampleLayout& layout, juce::AudioBuffer<float>& response,
                        const nam::StopQuestion& stop)
{
    if (! in.setPosition (layout.dataStart))
        return ResponseRefusal::cutShort;
    std::array<juce::uint8, framesPerPiece * maxBytesPerFrame> piece;
    const int frameBytes = layout.bytesPerFrame();
    const int frames = response.getNumSamples();
    for (int start = 0; start < frames; start += framesPerPiece)
    {
        if (stop.stopRequested())
            return ResponseRefusal::stopped;
        const int count = std::min (framesPerPiece, frames - start);
        // Walked whole before: a file that is shorter now changed under the load.
        if (in.read (piece.data(), count * frameBytes) != count * frameBytes)
            return ResponseRefusal::cutShort;
        for (int ch = 0; ch < layout.channels; ++ch)
        {
            float* out = response.getWritePointer (ch, start);
            const auto* sample = piece.data() + ch * layout.bytesPerSample;
            for (int i = 0; i < count; ++i, sample += frameBytes)
            {
                out[i] = decodeSample (sample, layout);
                // A float that is no number would make the whole response, and everything it plays, none.
                if (! std::isfinite (out[i]))
                    return ResponseRefusal::damaged;
            }
        }
    }
    if (layout.channels == 1)
        response.copyFrom (1, 0, response, 0, 0, frames);
    return ResponseRefusal::none;
}

Response readChunked (juce::InputStream& in, const SampleLayout& layout, const ResponseLimits& limits,
                      const nam::StopQuestion& stop)
{
    if (const auto why = checkAgainst (limits, layout.channels, layout.sampleRate, layout.frames);
        why != ResponseRefusal::none)
        return refused (why);
    Response response;
    response.samples.setSize (2, (int) layout.frames);
    response.sampleRate = layout.sampleRate;
    response.channels = layout.channels;
    response.refusal = decode (in, layout, response.samples, stop);
    return response;
}

/** What a decoder's refusal of an Ogg file means when one of its pages fails its checksum: damage, whatever the
    decoder made of the pages it passed over; `otherwise` for a file whose pages are whole, and for FLAC. */
ResponseRefusal damageOf (RegularFileStream& in, const CompressedHeader& header, ResponseRefusal otherwise)
{
    if (header.format != CompressedHeader::Format::oggVorbis || OggChecksums::allMatch (in))
        return otherwise;
    return ResponseRefusal::badChecksum;
}

/**
    Decodes a FLAC or Ogg Vorbis file behind the decoder wall, once `CompressedHeader` has found it a single stream
    of a known length within the limits: the decoding process must find what the header says, or it reads another
    file than the one checked.
*/
Response readCompressed (RegularFileStream& in, const ResponseLimits& limits, const nam::StopQuestion& stop)
{
    if (in.getTotalLength() > maxCompressedBytes (limits))
        return refused (ResponseRefusal::tooLong);
    const auto header = CompressedHeader::read (in, stop);
    if (in.stopped())
        return refused (ResponseRefusal::stopped);
    switch (header.verdict)
    {
        case CompressedHeader::Verdict::readable: break;
        case CompressedHeader::Verdict::unknownLength: return refused (ResponseRefusal::unknownLength);
        case CompressedHeader::Verdict::stopped: return refused (ResponseRefusal::stopped);
        case CompressedHeader::Verdict::chained: return refused (ResponseRefusal::chained);
        case CompressedHeader::Verdict::opus: return refused (ResponseRefusal::opus);
        case CompressedHeader::Verdict::tooMuchWork: return refused (ResponseRefusal::excessiveSetup);
        case CompressedHeader::Verdict::notCompressed: return refused (ResponseRefusal::notAudio);
        case CompressedHeader::Verdict::unreadable: return refused (damageOf (in, header, ResponseRefusal::damaged));
    }
    if (const auto why = checkAgainst (limits, header.channels, header.sampleRate, header.frames); why != ResponseRefusal::none)
        return refused (why);
    if (header.format == CompressedHeader::Format::flac)
        if (const auto held = FlacEnd::framesHeld (in, header.streamStart); held && *held > header.frames)
            return refused (in.stopped() ? ResponseRefusal::stopped : ResponseRefusal::moreThanDeclared);

    childDecode::Request request;
    request.flac = header.format == CompressedHeader::Format::flac;
    request.streamStart = header.streamStart;
    request.fileBytes = in.getTotalLength();
    request.channels = header.channels;
    request.sampleRate = (juce::int64) header.sampleRate;
    request.frames = header.frames;
    request.parent = (juce::int64) ::getpid();

    Response response;
    response.samples.setSize (2, (int) header.frames);
    response.sampleRate = header.sampleRate;
    response.channels = header.channels;
    switch (DecoderWall::decode (in.descriptor(), request, response.samples, stop))
    {
        case DecoderWall::Outcome::decoded: break;
        // A page whose bytes do not match its checksum is passed over by the decoder, which then finds the stream
        // shorter, longer or cut: the damage is what the player is told.
        case DecoderWall::Outcome::unreadable: return refused (damageOf (in, header, ResponseRefusal::damaged));
        case DecoderWall::Outcome::cutShort: return refused (damageOf (in, header, ResponseRefusal::cutShort));
        case DecoderWall::Outcome::startsLate: return refused (damageOf (in, header, ResponseRefusal::startsLate));
        case DecoderWall::Outcome::failed: return refused (ResponseRefusal::decoderFailed);
        case DecoderWall::Outcome::stalled: return refused (ResponseRefusal::decoderStalled);
        case DecoderWall::Outcome::notStarted: return refused (ResponseRefusal::decoderMissing);
        case DecoderWall::Outcome::stopped: return refused (ResponseRefusal::stopped);
    }
    // A decoded sample that is no number would make the whole response, and everything it plays, none.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < response.samples.getNumSamples(); ++i)
            if (! std::isfinite (response.samples.getSample (ch, i)))
                return refused (ResponseRefusal::damaged);
    return response;
}
} // namespace

bool namedAsOneOf (const juce::File& file, const juce::String& wildcard)
{
    for (const auto& pattern : juce::StringArray::fromTokens (wildcard, ";", ""))
        if (file.getFileName().matchesWildcard (pattern.trim(), true))
            return true;
    return false;
}

Response readResponse (const juce::File& file, const ResponseLimits& limits, const nam::StopQuestion& stop)
{
    if (! namedAsOneOf (file, responseFileWildcard))
        return refused (ResponseRefusal::unreadable);
    // Files named as WAV or AIFF are read here alone: JUCE's readers of them trust what the chunks declare.
    const bool chunkedName = ! namedAsOneOf (file, compressedResponseWildcard);
    if (stop.stopRequested())
        return refused (ResponseRefusal::stopped);
    RegularFileStream in (file, stop);
    if (in.opened() == RegularFileStream::Opened::notAFile)
        return refused (ResponseRefusal::notAFile);
    if (in.opened() != RegularFileStream::Opened::ok)
        return refused (ResponseRefusal::cannotOpen);

    // Whatever the name says, a WAV or AIFF container is walked here: its chunks decide what is read.
    Response response;
    const AudioChunks chunks (in);
    if (in.stopped())
        return refused (ResponseRefusal::stopped);
    switch (chunks.verdict())
    {
        case AudioChunks::Verdict::readable: response = readChunked (in, chunks.layout(), limits, stop); break;
        case AudioChunks::Verdict::cutShort: return refused (ResponseRefusal::cutShort);
        case AudioChunks::Verdict::unsupportedEncoding: return refused (ResponseRefusal::encoding);
        case AudioChunks::Verdict::unreadable: return refused (ResponseRefusal::damaged);
        case AudioChunks::Verdict::notChunked:
            if (chunkedName)
                return refused (ResponseRefusal::notAudio);
            response = readCompressed (in, limits, stop);
            break;
    }
    if (response.refusal == ResponseRefusal::none && silent (response.samples))
        return refused (ResponseRefusal::silent);
    if (response.refusal != ResponseRefusal::none)
        return refused (response.refusal); // gives the samples' memory back at once
    return response;
}
} // namespace rig::bounded
