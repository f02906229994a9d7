#include "rig/blocks/cabinet/CabIrBlock.h"

#include "rig/blocks/cabinet/CabinetParams.h"
#include "rig/dsp/Gain.h"
#include "rig/bounded/BoundedText.h"
#include "rig/model/LoadTexts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>

namespace rig
{
namespace
{
    constexpr float lowCutOffBelow = 20.5f;
    constexpr float highCutOffAbove = 19999.0f;
    constexpr double butterworthQ = 1.41421356 / 2.0;

    constexpr juce::int64 chunkHeaderBytes = 8; // a four-character code and a 32-bit size

    /** The four-character code at the stream's position; empty where the stream ends first. */
    juce::String readCode (juce::InputStream& in)
    {
        char code[4] {};
        return in.read (code, 4) == 4 ? juce::String (code, 4) : juce::String();
    }

    /** A chunk's declared size: little-endian in WAV files, big-endian in AIFF files. */
    juce::int64 readChunkSize (juce::InputStream& in, bool bigEndian)
    {
        return (juce::int64) (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
    }

    /**
        Whether every chunk a WAV or AIFF file declares, the samples' and the metadata's alike, ends within the
        file. JUCE's readers trust the declared sizes: they reserve a metadata chunk's whole size before reading
        it, and give the samples a file lacks as silence, so a file of a hundred bytes could ask for gigabytes.
        Files of other formats pass. Leaves the stream anywhere.
    */
    bool chunksFitInFile (juce::InputStream& in)
    {
        const auto fileSize = in.getTotalLength();
        const auto container = readCode (in);
        const bool aiff = container == "FORM";
        const auto containerEnd = chunkHeaderBytes + readChunkSize (in, aiff);
        const auto form = readCode (in);
        const bool wav = (container == "RIFF" || container == "RF64") && form == "WAVE";
        if (! wav && ! (aiff && (form == "AIFF" || form == "AIFC")))
            return true;

        // An RF64 file gives its samples' size in its "ds64" chunk, and JUCE reads it from there; its own
        // declared size is not used. The readers take every chunk that starts before the end of the RIFF or
        // FORM chunk; a header the file ends in reads as an empty chunk.
        const bool rf64 = container == "RF64";
        juce::int64 rf64DataSize = 0;
        const auto end = rf64 ? fileSize : containerEnd;
        for (auto position = in.getPosition(); position < end && position + chunkHeaderBytes <= fileSize;)
        {
            const auto code = readCode (in);
            const auto declared = readChunkSize (in, aiff);
            const auto size = rf64 && code == "data" ? rf64DataSize : declared;
            if (size > fileSize - position - chunkHeaderBytes)
                return false;
            if (rf64 && code == "ds64" && declared >= 16)
            {
                in.readInt64(); // the file's own size
                rf64DataSize = std::max ((juce::int64) 0, in.readInt64());
            }
            position += chunkHeaderBytes + size + (size & 1);
            in.setPosition (position);
        }
        return true;
    }
} // namespace

CabIrBlock::CabIrBlock (const BlockType& blockType) : Block (blockType)
{
}

CabIrBlock::~CabIrBlock() = default;

void CabIrBlock::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    cab.prepare (newSampleRate, maxBlockSize);
    dry.setSize (2, maxBlockSize);

    const int rampSteps = (int) std::floor (newSampleRate * levelRampSeconds);
    levelRamp.reset (rampSteps);
    mixRamp.reset (rampSteps);

    filtersDesigned = false;
    reset();
}

void CabIrBlock::reset()
{
    cab.reset();
    for (auto* filters : { &highPass, &lowPass })
        for (auto& filter : *filters)
            filter.reset();
}

void CabIrBlock::designFilters()
{
    // The cookbook holds both corners below 0.49 x rate, where a cut above it is designed.
    const BiquadCoefficients highPassDesign =
        current.lowCut <= lowCutOffBelow ? BiquadCoefficients {}
                                         : cookbook::highPass (sampleRate, current.lowCut, butterworthQ);
    const BiquadCoefficients lowPassDesign =
        current.highCut >= highCutOffAbove ? BiquadCoefficients {}
                                           : cookbook::lowPass (sampleRate, current.highCut, butterworthQ);
    for (auto& filter : highPass)
        filter.c = highPassDesign;
    for (auto& filter : lowPass)
        filter.c = lowPassDesign;

    designed = current;
    filtersDesigned = true;
}

void CabIrBlock::process (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo&)
{
    current = { value (impulseParam::lowCut), value (impulseParam::highCut), value (impulseParam::level), value (impulseParam::mix) * 0.01f };
    if (! responseReady.load (std::memory_order_acquire) || numSamples <= 0)
        return;

    if (! filtersDesigned || current.lowCut != designed.lowCut || current.highCut != designed.highCut)
        designFilters();

    levelRamp.setTargetValue (juce::Decibels::decibelsToGain (current.levelDb, levelSilenceDb));
    mixRamp.setTargetValue (juce::jlimit (0.0f, 1.0f, current.mix));

    for (int ch = 0; ch < 2; ++ch)
        dry.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    cab.process (buffer, numSamples);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* wet = buffer.getWritePointer (ch);
        highPass[(size_t) ch].process (wet, numSamples);
        lowPass[(size_t) ch].process (wet, numSamples);
    }

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const auto* dryLeft = dry.getReadPointer (0);
    const auto* dryRight = dry.getReadPointer (1);

    if (levelRamp.isSmoothing() || mixRamp.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float m = mixRamp.getNextValue();
            const float g = levelRamp.getNextValue();
            left[i] = (left[i] * m + dryLeft[i] * (1.0f - m)) * g;
            right[i] = (right[i] * m + dryRight[i] * (1.0f - m)) * g;
        }
        return;
    }

    const float m = mixRamp.getCurrentValue();
    const float g = levelRamp.getCurrentValue();
    if (m == 1.0f && g == 1.0f)
        return;
    for (auto [wet, dryChannel] : { std::pair { left, dryLeft }, std::pair { right, dryRight } })
    {
        juce::FloatVectorOperations::multiply (wet, m * g, numSamples);
        juce::FloatVectorOperations::addWithMultiply (wet, dryChannel, (1.0f - m) * g, numSamples);
    }
}

juce::String CabIrBlock::loadFile (const juce::File& file)
{
    // A FIFO or a device named like a response would hold the loading thread, and this block's loads, for ever.
    if (! bounded::isRegularFile (file))
        return loadTexts::impulseUnreadable;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (format == nullptr || stream->failedToOpen())
        return loadTexts::impulseUnreadable;
    // Checked on the stream the reader then reads, so the file checked is the file read.
    if (! chunksFitInFile (*stream))
        return loadTexts::impulseCutShort + file.getFileName();
    stream->setPosition (0);
    const std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.release(), true));
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->lengthInSamples < 1)
        return loadTexts::impulseUnreadable;
    if (reader->numChannels != 1 && reader->numChannels != 2)
        return loadTexts::impulseChannels;
    // A compressed file's header may claim any length: the rate and the 10 s bound what a response can cost.
    if (reader->sampleRate > maxResponseRate)
        return loadTexts::impulseRate;
    if ((double) reader->lengthInSamples / reader->sampleRate > maxResponseSeconds
        || reader->lengthInSamples > INT_MAX)
        return loadTexts::impulseTooLong;

    const int length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> response;
    try
    {
        // A mono file is read into both channels.
        response.setSize (2, length);
        if (! reader->read (&response, 0, length, 0, true, true))
            return loadTexts::impulseUnreadable;
    }
    catch (const std::bad_alloc&)
    {
        return loadTexts::impulseUnreadable;
    }

    // One lock around the swap, the install and the path: of overlapping loads, the one that commits
    // last is both the response that plays and the path that is saved.
    const juce::ScopedLock commit (cab.responseLock());
    cab.replaceSource (std::move (response), reader->sampleRate);
    responseReady.store (true, std::memory_order_release);
    setLoadedFile (file);
    return {};
}
} // namespace rig
