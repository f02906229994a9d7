#include "rig/bounded/ResponseFile.h"

#include "rig/bounded/AudioChunks.h"
#include "rig/bounded/BoundedText.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace rig::bounded
{
namespace
{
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
    if (! (rate > 0.0) || frames < 1)
        return ResponseRefusal::unreadable;
    if (channels != 1 && channels != 2)
        return ResponseRefusal::channels;
    if (rate > limits.maxRate)
        return ResponseRefusal::rate;
    if ((double) frames / rate > limits.maxSeconds || frames > INT_MAX)
        return ResponseRefusal::tooLong;
    return ResponseRefusal::none;
}

bool askedToStop (bool (*shouldStop)())
{
    return shouldStop != nullptr && shouldStop();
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
                        bool (*shouldStop)())
{
    if (! in.setPosition (layout.dataStart))
        return ResponseRefusal::cutShort;
    std::array<juce::uint8, framesPerPiece * maxBytesPerFrame> piece;
    const int frameBytes = layout.bytesPerFrame();
    const int frames = response.getNumSamples();
    for (int start = 0; start < frames; start += framesPerPiece)
    {
        if (askedToStop (shouldStop))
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
                    return ResponseRefusal::unreadable;
            }
        }
    }
    if (layout.channels == 1)
        response.copyFrom (1, 0, response, 0, 0, frames);
    return ResponseRefusal::none;
}

Response readChunked (juce::InputStream& in, const SampleLayout& layout, const ResponseLimits& limits,
                      bool (*shouldStop)())
{
    if (const auto why = checkAgainst (limits, layout.channels, layout.sampleRate, layout.frames);
        why != ResponseRefusal::none)
        return refused (why);
    Response response;
    response.samples.setSize (2, (int) layout.frames);
    response.sampleRate = layout.sampleRate;
    response.refusal = decode (in, layout, response.samples, shouldStop);
    return response;
}

/** Reads through JUCE's reader of another format, in pieces; its declared length is checked first. */
Response readWithJuce (juce::AudioFormat& format, std::unique_ptr<juce::InputStream> in, const ResponseLimits& limits,
                       bool (*shouldStop)())
{
    const std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (in.release(), true));
    if (reader == nullptr)
        return refused (ResponseRefusal::unreadable);
    if (const auto why = checkAgainst (limits, (int) reader->numChannels, reader->sampleRate, reader->lengthInSamples);
        why != ResponseRefusal::none)
        return refused (why);

    const int frames = (int) reader->lengthInSamples;
    Response response;
    response.samples.setSize (2, frames);
    response.sampleRate = reader->sampleRate;
    for (int start = 0; start < frames; start += framesPerPiece)
    {
        if (askedToStop (shouldStop))
            return refused (ResponseRefusal::stopped);
        // A mono file is read into both channels.
        if (! reader->read (&response.samples, start, std::min (framesPerPiece, frames - start), start, true, true))
            return refused (ResponseRefusal::unreadable);
    }
    return response;
}
} // namespace

Response readResponse (const juce::File& file, const ResponseLimits& limits, bool (*shouldStop)())
{
    // A FIFO or a device named like a response would hold the thread that reads it for ever.
    if (! isRegularFile (file))
        return refused (ResponseRefusal::unreadable);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    // Files named as WAV or AIFF are read here alone: JUCE's readers of them trust what the chunks declare.
    const bool chunkedName = file.hasFileExtension ("aifc") || dynamic_cast<juce::WavAudioFormat*> (format) != nullptr
                             || dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr;
    if (format == nullptr && ! chunkedName)
        return refused (ResponseRefusal::unreadable);
    auto in = std::make_unique<juce::FileInputStream> (file);
    if (in->failedToOpen())
        return refused (ResponseRefusal::unreadable);

    // Whatever the name says, a WAV or AIFF container is walked here: its chunks decide what is read.
    const AudioChunks chunks (*in);
    switch (chunks.verdict())
    {
        case AudioChunks::Verdict::readable: return readChunked (*in, chunks.layout(), limits, shouldStop);
        case AudioChunks::Verdict::cutShort: return refused (ResponseRefusal::cutShort);
        case AudioChunks::Verdict::unreadable: return refused (ResponseRefusal::unreadable);
        case AudioChunks::Verdict::notChunked: break;
    }
    if (chunkedName)
        return refused (ResponseRefusal::unreadable);
    in->setPosition (0);
    return readWithJuce (*format, std::move (in), limits, shouldStop);
}
} // namespace rig::bounded
