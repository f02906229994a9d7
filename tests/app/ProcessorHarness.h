#pragma once

#include "app/BrevoxProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace testing_support
{
/** The block of that type in the processor's rig, or null. */
inline rig::Block* blockOfType (BrevoxProcessor& processor, const juce::String& typeId)
{
    for (auto* b : processor.parts().rig.allBlocks())
        if (b->type().id == typeId)
            return b;
    return nullptr;
}

/** The room response of the shared test files. */
inline juce::File roomResponse()
{
    return juce::File (TARVOLEN_TESTDATA).getChildFile ("ir/room-stereo-48k-24bit.wav");
}

/** Loads the standard capture and a response into the starter rig's capture and cabinet blocks and rebuilds;
    returns the load errors, empty when none. */
inline juce::String loadStarterFiles (BrevoxProcessor& processor, const juce::File& response)
{
    const auto capture = juce::File (TARVOLEN_TESTDATA).getChildFile ("nam/standard-a.nam");
    juce::String errors;
    const std::pair<const char*, juce::File> loads[] = { { "nam", capture }, { "ir", response } };
    for (const auto& [type, file] : loads)
        if (auto* block = blockOfType (processor, type))
            errors += block->loadFile (file).portuguese();
    processor.parts().rig.rebuild();
    return errors;
}

/** The first seconds of a response written to `out`; the source itself when it cannot be read or written. */
inline juce::File trimmedResponse (const juce::File& source, double seconds, const juce::File& out)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));
    if (reader == nullptr)
        return source;
    const int length = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) (seconds * reader->sampleRate));
    juce::AudioBuffer<float> samples ((int) reader->numChannels, length);
    reader->read (&samples, 0, length, 0, true, true);
    out.getParentDirectory().createDirectory();
    out.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (out.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), reader->sampleRate, reader->numChannels, 24, {}, 0));
    if (writer == nullptr)
        return source;
    stream.release();
    writer->writeFromAudioSampleBuffer (samples, 0, length);
    return out;
}

/** A processor prepared at 48 kHz, with helpers to empty its rig and to feed it buffers. */
struct ProcessorHarness
{
    static constexpr double rate = 48000.0;

    explicit ProcessorHarness (int blockSize = 128) : block (blockSize)
    {
        processor->prepareToPlay (rate, blockSize);
    }

    /** Removes every block and switches the gate off, so the rig passes the signal unchanged. */
    void emptyRig()
    {
        for (int p = 0; p < 2; ++p)
            for (int l = 0; l < 2; ++l)
                for (int s = 0; s < 8; ++s)
                    processor->parts().rig.removeBlock ({ p, l, s });
        processor->parts().rig.ioSettings().gateOn.set (false);
    }

    /** The block of that type in the rig, or null. */
    rig::Block* blockOfType (const juce::String& typeId) const { return testing_support::blockOfType (*processor, typeId); }

    /** Loads the standard capture and the room response (trimmed to `irSeconds` when given) into the starter
        rig's capture and cabinet blocks; returns the load errors, empty when none. */
    juce::String loadTestFiles (double irSeconds = 0.0)
    {
        auto ir = roomResponse();
        if (irSeconds > 0.0)
            ir = trimmedResponse (ir, irSeconds);
        return loadStarterFiles (*processor, ir);
    }

    /** The first seconds of a response, written beside the test's other scratch files. */
    juce::File trimmedResponse (const juce::File& source, double seconds)
    {
        return testing_support::trimmedResponse (source, seconds, scratch.getFile().getChildFile ("response.wav"));
    }

    /** One buffer of a constant level on both channels; returns the buffer as processed. */
    juce::AudioBuffer<float>& run (float level)
    {
        buffer.setSize (2, block, false, false, true);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), level, block);
        midi.clear();
        processor->processBlock (buffer, midi);
        return buffer;
    }

    juce::TemporaryFile scratch { "tarvolen-processor" };
    std::unique_ptr<BrevoxProcessor> processor = std::make_unique<BrevoxProcessor>();
    int block;
    juce::AudioBuffer<float> buffer { 2, block };
    juce::MidiBuffer midi;
};

// Footswitch 1 switches the delay and drives its repeats; pedal 1 sweeps the hall's mix.
inline void assignControls (ProcessorHarness& h)
{
    auto& r = h.processor->parts().rig;
    const int delay = h.blockOfType ("dly_digital")->uid();
    const int hall = h.blockOfType ("rev_hall")->uid();
    r.setFootswitchFunctions (0, { delay }, { { delay, "repeats", 10.0f, 60.0f } });
    r.assignExpression (0, hall, "mix", 0.0f, 1.0f);
    r.rebuild();
}
} // namespace testing_support
