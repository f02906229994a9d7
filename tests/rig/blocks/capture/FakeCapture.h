#pragma once

#include "nam/stop_question.h"
#include "nam/registry.h"
#include "nam/slimmable.h"
#include "rig/blocks/capture/NamAmpBlock.h"
#include "rig/model/BlockRegistry.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Capture files whose model the test controls, read through nam::get_dsp for real, and the fixture of the capture
// block's tests that writes and plays them.
namespace capture_test
{
// How a FakeCapture fails to prepare: from which processing rate or largest buffer on, and with what.
struct ResetFailure
{
    double fromRate = std::numeric_limits<double>::infinity();
    int fromBlock = std::numeric_limits<int>::max();
    bool notAnException = false;
};

// Which thread sized a FakeCapture for a host, and for which rate and largest block: every Reset of every
// FakeCapture, for the tests that ask where a capture was built.
struct ResetRecord
{
    std::thread::id thread;
    double rate;
    int maxBuffer;
};

class ResetLog
{
public:
    void add (double rate, int maxBuffer)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        records.push_back ({ std::this_thread::get_id(), rate, maxBuffer });
    }
    std::vector<ResetRecord> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (records, {});
    }

private:
    std::mutex mutex;
    std::vector<ResetRecord> records;
};

inline ResetLog& resetLog()
{
    static ResetLog log;
    return log;
}

// A Reset that takes as long as the test wants: it asks the engine's stop question every millisecond until the
// test releases it, the question says stop, or ten seconds have passed.
struct ResetStall
{
    std::atomic<bool> inside { false };
    std::atomic<bool> released { false };
    std::atomic<int> stopped { 0 };

    void hold()
    {
        inside = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        try
        {
            while (! released.load() && std::chrono::steady_clock::now() < giveUp)
            {
                nam::StopQuestion::inForce().throwIfStopRequested();
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        }
        catch (const nam::LoadStopped&)
        {
            ++stopped;
            inside = false;
            throw;
        }
        inside = false;
    }
};

inline ResetStall& resetStall()
{
    static ResetStall stall;
    return stall;
}

// A model whose behaviour the test picks: the identity with a chosen rate, optionally refusing to prepare or
// stalling in it, optionally remembering the size of every block it is given.
class FakeCapture : public nam::DSP
{
public:
    FakeCapture (int inputs, int outputs, double rate, ResetFailure failure = {}, int stallFromBlock = std::numeric_limits<int>::max())
        : nam::DSP (inputs, outputs, rate), failure (failure), stallFromBlock (stallFromBlock)
    {
    }

    void Reset (double sampleRate, int maxBufferSize) override
    {
        resetLog().add (sampleRate, maxBufferSize);
        if (maxBufferSize >= stallFromBlock)
            resetStall().hold();
        if (sampleRate >= failure.fromRate || maxBufferSize >= failure.fromBlock)
        {
            if (failure.notAnException)
                throw 42;
            throw std::runtime_error ("no room for the model");
        }
        resetRate = sampleRate;
        nam::DSP::Reset (sampleRate, maxBufferSize);
    }

    void process (float** input, float** output, int frames) override
    {
        if (blockSizes != nullptr)
            blockSizes->push_back (frames);
        nam::DSP::process (input, output, frames);
        if (gain != 1.0f)
            for (int channel = 0; channel < GetOutputChannelCount(); ++channel)
                for (int i = 0; i < frames; ++i)
                    output[channel][i] *= gain;
    }

    ResetFailure failure;
    int stallFromBlock;
    double resetRate = 0.0;
    std::vector<int>* blockSizes = nullptr;
    float gain = 1.0f; // what the model does to its input: -1 inverts it, so that the input is told from it
};

// A capture that can run at several sizes; remembers the size it was last given, or cannot be resized.
class SlimmableFakeCapture : public FakeCapture, public nam::SlimmableModel
{
public:
    SlimmableFakeCapture (int inputs, int outputs, double rate, ResetFailure failure, bool failResize)
        : FakeCapture (inputs, outputs, rate, failure), failResize (failResize)
    {
    }
    void SetSlimmableSize (double newSize) override
    {
        if (failResize)
            throw std::runtime_error ("cannot build that size");
        size = newSize;
    }
    bool failResize;
    std::vector<double> GetSlimmableSizeBreakpoints() const override { return { 0.5 }; }
    static inline double size = 0.0;
};

// Lets .nam files written by the tests hold a FakeCapture, so loads run through nam::get_dsp for real.
class FakeCaptureConfig : public nam::ModelConfig
{
public:
    explicit FakeCaptureConfig (const nlohmann::json& config)
        : inputs (config.value ("inputs", 1)), outputs (config.value ("outputs", 1)),
          slimmable (config.value ("slimmable", false)), failResize (config.value ("failResize", false))
    {
        failure.fromRate = config.value ("failResetFrom", failure.fromRate);
        failure.fromBlock = config.value ("failResetFromBlock", failure.fromBlock);
        failure.notAnException = config.value ("failWithoutException", false);
        stallFromBlock = config.value ("stallFromBlock", stallFromBlock);
        gain = config.value ("gain", gain);
    }
    std::unique_ptr<nam::DSP> create (std::vector<float>, double rate) override
    {
        if (slimmable)
            return std::make_unique<SlimmableFakeCapture> (inputs, outputs, rate, failure, failResize);
        auto capture = std::make_unique<FakeCapture> (inputs, outputs, rate, failure, stallFromBlock);
        capture->gain = gain;
        return capture;
    }
    int inputs, outputs;
    bool slimmable, failResize;
    ResetFailure failure;
    int stallFromBlock = std::numeric_limits<int>::max();
    float gain = 1.0f;
};

inline const nam::ConfigParserHelper fakeCaptureParser ("TarvolenFakeCapture", [] (const nlohmann::json& config, double) {
    return std::make_unique<FakeCaptureConfig> (config);
});

inline const rig::BlockType& namType()
{
    const auto* type = rig::BlockRegistry::find ("nam");
    EXPECT_NE (type, nullptr);
    return *type;
}

inline double dbGain (double db)
{
    return std::pow (10.0, db / 20.0);
}

class NamAmpBlockTest : public ::testing::Test
{
protected:

    // A capture file holding a FakeCapture; `extra` adds top-level keys such as "sample_rate".
    juce::File writeFile (const juce::String& name, const juce::String& content)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (content);
        return file;
    }

    juce::File writeCapture (const juce::String& name, const juce::String& config, const juce::String& metadata,
                             const juce::String& extra = {})
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (R"({"version": "0.5.4", "architecture": "TarvolenFakeCapture", "config": )" + config
                              + R"(, "metadata": )" + metadata + R"(, "weights": [])" + extra + "}");
        return file;
    }

    // Runs constant stereo input for longer than a gain ramp and returns channel 0's last sample.
    float play (rig::NamAmpBlock& block, float left, float right, int length = 2000)
    {
        juce::AudioBuffer<float> buffer (2, length);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, length);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, length);
        block.process (buffer, length, {});
        EXPECT_EQ (buffer.getSample (0, length - 1), buffer.getSample (1, length - 1));
        return buffer.getSample (0, length - 1);
    }

    testcat::TempFolder temp { "namblock" };
    const juce::File folder = temp.folder;
};
} // namespace capture_test
