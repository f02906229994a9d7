// Cost of the impulse-response cabinet: converting a response to the host rate (loader thread) and
// processing with a short and a long response (audio thread).

#include "rig/blocks/cabinet/CabIrBlock.h"
#include "rig/model/BlockRegistry.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr double hostRate = 48000.0;

// A decaying noise tail: the shape of a measured cabinet or room, long enough that trimming keeps it all.
juce::AudioBuffer<float> decayingResponse (double seconds, double rate)
{
    const int length = (int) (seconds * rate);
    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2, length);
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, (random.nextFloat() - 0.5f) * (float) std::exp (-3.0 * i / length));
        buffer.setSample (ch, 0, 0.5f);
    }
    return buffer;
}

void convertTenSeconds (benchmark::State& state)
{
    const double sourceRate = (double) state.range (0);
    const double targetRate = (double) state.range (1);
    const auto response = decayingResponse (10.0, sourceRate);
    for (auto _ : state)
        benchmark::DoNotOptimize (rig::CabBlock::convertRate (response, sourceRate, targetRate));
}
BENCHMARK (convertTenSeconds)
    ->ArgNames ({ "from_hz", "to_hz" })
    ->Args ({ 48000, 44100 })
    ->Args ({ 44100, 48000 })
    ->Args ({ 96000, 48000 })
    ->Args ({ 44100, 96000 })
    ->Unit (benchmark::kMillisecond);

// One block prepared at 48 kHz with a response of `range(0)` ms written to a WAV file and loaded the
// way the rig loads it; processing starts once the convolution runs the new response.
class CabIrProcess : public benchmark::Fixture
{
public:
    void SetUp (benchmark::State& state) override
    {
        const int blockSize = (int) state.range (1);
        block = std::make_unique<rig::CabIrBlock> (*rig::BlockRegistry::find ("ir"));
        block->prepare (hostRate, blockSize);

        file = juce::File::createTempFile (".wav");
        const auto response = decayingResponse ((double) state.range (0) / 1000.0, hostRate);
        {
            juce::WavAudioFormat wav;
            auto stream = std::make_unique<juce::FileOutputStream> (file);
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), hostRate, 2, 24, {}, 0));
            stream.release();
            writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples());
        }
        if (block->loadFile (file).isNotEmpty())
            state.SkipWithError ("the response did not load");

        // The convolution scales the louder channel to an energy of 0.125; once the new engine is in, an
        // impulse brings back the response's own first samples at that scale.
        double loudest = 0.0;
        for (int ch = 0; ch < 2; ++ch)
        {
            double energy = 0.0;
            for (int i = 0; i < response.getNumSamples(); ++i)
                energy += (double) response.getSample (ch, i) * response.getSample (ch, i);
            loudest = std::max (loudest, energy);
        }
        const double scale = 0.125 / std::sqrt (loudest);
        const int lowCut = block->type->paramIndex ("lowcut"), highCut = block->type->paramIndex ("highcut");
        block->liveValues[(size_t) lowCut].store (20.0f);
        block->liveValues[(size_t) highCut].store (20000.0f);
        juce::AudioBuffer<float> probe (2, blockSize);
        bool arrived = false;
        for (int attempt = 0; attempt < 6000 && ! arrived; ++attempt)
        {
            block->reset();
            probe.clear();
            probe.setSample (0, 0, 1.0f);
            block->process (probe, blockSize, {});
            arrived = true;
            for (int i = 0; i < blockSize; ++i)
                arrived = arrived && std::abs (probe.getSample (0, i) - response.getSample (0, i) * scale) < 1e-4;
            if (! arrived)
                juce::Thread::sleep (5);
        }
        if (! arrived)
            state.SkipWithError ("the response never reached the convolution");
        // Timed with both cuts at their defaults, as a new block plays.
        for (const int index : { lowCut, highCut })
            block->liveValues[(size_t) index].store (block->type->params[(size_t) index].def);

        input = decayingResponse ((double) blockSize / hostRate, hostRate);
        buffer.setSize (2, blockSize);
    }

    void TearDown (benchmark::State&) override
    {
        block.reset();
        file.deleteFile();
    }

    std::unique_ptr<rig::CabIrBlock> block;
    juce::File file;
    juce::AudioBuffer<float> input, buffer;
};

BENCHMARK_DEFINE_F (CabIrProcess, Block) (benchmark::State& state)
{
    const int blockSize = (int) state.range (1);
    double totalSeconds = 0.0, worstSeconds = 0.0;
    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        const auto start = std::chrono::steady_clock::now();
        block->process (buffer, blockSize, {});
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime (elapsed.count());
        totalSeconds += elapsed.count();
        worstSeconds = std::max (worstSeconds, elapsed.count());
        benchmark::ClobberMemory();
    }
    const double blockSeconds = blockSize / hostRate;
    const double meanSeconds = totalSeconds / (double) state.iterations();
    state.counters["ns_per_sample"] = meanSeconds / blockSize * 1e9;
    state.counters["core_pct_48k"] = meanSeconds / blockSeconds * 100.0;
    state.counters["worst_us"] = worstSeconds * 1e6;
    state.counters["worst_core_pct_48k"] = worstSeconds / blockSeconds * 100.0;
}
BENCHMARK_REGISTER_F (CabIrProcess, Block)
    ->ArgNames ({ "ir_ms", "block" })
    ->ArgsProduct ({ { 500, 10000 }, { 16, 64, 128, 256, 512, 2048 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
} // namespace
