#pragma once

#include "rig/blocks/capture/NamKind.h"
#include "rig/blocks/capture/engine/CaptureEngineHolder.h"
#include "rig/model/Block.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace rig
{
/**
    The "nam" block: plays a neural capture of an amp or pedal on the mono sum of its input and writes the
    result to both channels. Without a capture it passes the mono sum. A capture whose file gives no rate
    plays as one trained at 48 kHz. Parameters: in, level (dB), calib, iface (dBu), norm, captype (0 automatic,
    else the icon's kind).
*/
class NamAmpBlock : public Block
{
public:
    explicit NamAmpBlock (const BlockType& blockType);
    ~NamAmpBlock() override;

    /** Builds nothing: a capture made for another rate or block size waits, silent, for `finishPreparation`. */
    void prepare (double sampleRate, int maxBlockSize) override;
    bool preparationLeft() const override;
    /** Builds the capture again for the prepared format (reading its file again when an earlier preparation dropped
        it) and hands it to the audio thread, which fades it in. A loading thread. */
    Report finishPreparation() override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info) override;
    bool soundChanging() const noexcept override { return holder.soundChanging(); }
    bool fadesToEachFile() const noexcept override { return true; }
    /** The resampler's delay when the capture is resampled, else 0. */
    int latencySamples() const override;
    Report loadFile (const juce::File& file) override;
    /** The kind the user chose, else the kind read from the loaded file. */
    int iconVariant() const override;
    /** The resampler's short yields. */
    void reportWarnings() override { holder.reportWarnings(); }
    void clearFile() override;

    Report fileProblem() const override;

private:
    // The tests read why the capture stopped playing, and whether prepare built the engine on the calling thread.
    friend struct NamAmpBlockProbe;

    /** Why the capture stopped playing when the block was last prepared ("Falha ao preparar a captura: " and
        the engine's message); empty while nothing failed since the last load, clear or preparation. Message
        thread. */
    Report preparationError() const;
    /** Loads the capture, or says why not; `news` (when given) gets what the player is told of a capture that
        loaded all the same. */
    Report loadCapture (CaptureEngineHolder::Loading& loading, const juce::File& file, Report* news = nullptr);
    void setPreparationError (const Report& report);
    /** The block's controls as the engine holder takes them. */
    CaptureEngineHolder::Settings settings() const;

    CaptureEngineHolder holder;
    juce::AudioBuffer<float> mono;
    // Written by preparations and loads on the load threads and by a clear on the message thread, which reads it.
    mutable juce::SpinLock preparationLock;
    Report preparationFailure;
    std::atomic<int> probedKind { (int) NamKind::unclassified };
    /** Whether the last prepare left the capture for `finishPreparation` to build. */
    std::atomic<bool> rebuildDue { false };
};
} // namespace rig
