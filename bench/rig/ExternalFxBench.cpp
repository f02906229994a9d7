// Cost of the external plug-in slots with the test VST3 effect (gain and a one-sample delay) loaded in one
// and in all four slots, at 48 kHz: what the host and the plug-in format layer add to every buffer.

#include "bench/BlockTiming.h"
#include "services/plugins/ExternalFx.h"

namespace
{
constexpr double rate = 48000.0;

void processSlots (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce; // plug-ins are created on the message thread
    const int slotsUsed = (int) state.range (0);
    const int blockSize = (int) state.range (1);

    // The host keeps its plug-in list and creation marker in a folder of its own, removed afterwards.
    struct ScratchFolder
    {
        ~ScratchFolder() { file.deleteRecursively(); }
        juce::File file = juce::File::createTempFile ("tarvolen-bench-plugins");
    } folder;
    folder.file.createDirectory();
    services::ExternalFx host (folder.file);
    host.setStandalone (true);
    host.updateEnabled();
    host.prepare (rate, blockSize);

    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat().findAllTypesForFile (found, TARVOLEN_FIXTURE_VST3);
    if (found.isEmpty())
    {
        state.SkipWithError ("the test VST3 effect was not found");
        return;
    }
    for (int slot = 0; slot < slotsUsed; ++slot)
        if (const auto error = host.load (slot, *found[0], nullptr).portuguese(); error.isNotEmpty())
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, 0.1f * (random.nextFloat() - 0.5f));
    bench_support::timeBlocks (state, blockSize, 16, rate, [&] { host.process (buffer); });
    state.counters["slots"] = slotsUsed;
}
BENCHMARK (processSlots)
    ->ArgNames ({ "slots", "block" })
    ->ArgsProduct ({ { 1, 4 }, { 64, 256 } })
    ->Unit (benchmark::kMicrosecond);
} // namespace
