/*
 * Supplies the audio blocks, the call log and the file gate that tests use, and defines
 * `rig::BlockRegistry::all()` so that the registry lists these types. Each entry carries a factory
 * that builds its block. `process` then counts and logs the call before it hands the buffer to the
 * `render` a block type overrides. The log and the gate are single objects shared by the whole
 * process, so what one test leaves in them is still there for the next. A load of a file held by
 * name blocks in the gate until another thread releases it or the load is told to stop.
 */
#include "tests/rig/model/TestCatalogue.h"

#include "nam/stop_question.h"
#include "rig/model/BlockRegistry.h"

#include <chrono>

namespace testcat
{
// The id doubles as the name. Fields without an argument here, such as `centre`, `choices` and
// `toggle`, keep their defaults until the caller sets them on the returned copy.
rig::ParamSpec param (const char* id, float min, float max, float def, const char* unit)
{
    rig::ParamSpec spec;
    spec.id = id;
    spec.name = id;
    spec.min = min;
    spec.max = max;
    spec.def = def;
    spec.unit = unit;
    return spec;
}

// The reference is to the one log, so a caller can also set `size` back to 0 to start a new
// recording.
CallLog& callLog()
{
    static CallLog log;
    return log;
}

void TestBlock::process (juce::AudioBuffer<float>& buffer, int numSamples, const rig::ProcessInfo&)
{
    ++processCount;
    lastNumSamples = numSamples;
    auto& log = callLog();
    // Once the 64 entries are used, later calls are still counted and rendered but no longer
    // logged: size 63 fills the last entry, size 64 skips.
    if (log.size < (int) log.entries.size())
        log.entries[(size_t) log.size++] = { uid(), numSamples };
    render (buffer, numSamples);
}

// The name stays in `released` until `reset`, so a release that comes before the load lets it
// through without waiting.
void FileGate::release (const juce::String& fileName)
{
    {
        const std::lock_guard<std::mutex> guard (mutex);
        released.add (fileName);
    }
    changed.notify_all();
}

bool FileGate::waitUntilReleased (const juce::String& fileName)
{
    std::unique_lock<std::mutex> guard (mutex);
    // The mutex is held from here until `wait_for` gives it up, so `isWaiting` can see the name
    // only once the load is really blocked. A name already released is added and removed without
    // ever being seen.
    waiting.add (fileName);
    // A load that is told to stop gives up its wait, as a real one gives up its parse: nobody releases it then.
    while (! released.contains (fileName) && ! nam::StopQuestion::inForce().stopRequested())
        changed.wait_for (guard, std::chrono::milliseconds (2));
    waiting.removeString (fileName);
    return released.contains (fileName);
}

bool FileGate::isWaiting (const juce::String& fileName)
{
    const std::lock_guard<std::mutex> guard (mutex);
    return waiting.contains (fileName);
}

// Makes names released earlier wait again. It wakes nobody: a load blocked at that moment stays
// blocked, though `isWaiting` no longer reports it.
void FileGate::reset()
{
    const std::lock_guard<std::mutex> guard (mutex);
    released.clear();
    waiting.clear();
}

FileGate& fileGate()
{
    static FileGate gate;
    return gate;
}

namespace
{
    class GainBlock : public TestBlock
    {
    public:
        using TestBlock::TestBlock;

    protected:
        void render (juce::AudioBuffer<float>& buffer, int numSamples) override
        {
            // Index 0 is the first parameter in the catalogue entry, so "gain" must stay first in
            // the list for "test_gain".
            buffer.applyGain (0, numSamples, value (0));
        }
    };

    /** A delay of N samples. Heard alone it is a pure latency, so that lanes of different latency can be checked
        for alignment; heard at `delayedLevel` beside the dry sound at `dryLevel`, it is a repeat that adds no
        latency, a memory longer than a preset change's fade as a delay pedal has. */
    class DelayBlock : public TestBlock
    {
    public:
        // `samples` must be above zero, since positions are taken modulo it. A `dryLevel` above
        // zero is what selects the repeat; the default of 0 gives the pure delay.
        DelayBlock (const rig::BlockType& t, int samples, float dryLevel = 0.0f, float delayedLevel = 1.0f)
            : TestBlock (t), delay (samples), dry (dryLevel), delayed (delayedLevel)
        {
        }
        void prepare (double rate, int maxBlock) override
        {
            TestBlock::prepare (rate, maxBlock);
            // The line is a ring of exactly `delay` samples for two channels. It has to be sized
            // here before the first `render`, and cleared so that the first `delay` samples out
            // are silence.
            line.setSize (2, delay);
            line.clear();
            pos = 0;
        }
        int latencySamples() const override { return dry > 0.0f ? 0 : delay; }

    protected:
        void render (juce::AudioBuffer<float>& buffer, int numSamples) override
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                auto* data = buffer.getWritePointer (ch);
                auto* held = line.getWritePointer (ch);
                // Both channels start from the same `pos`, so each walks its own copy and the
                // member moves on once, after the loop. With a delay of 32 and a first block of
                // 48, sample 32 wraps to slot 0 and reads back sample 0 of the same block; `pos`
                // ends at 16.
                int p = pos;
                for (int i = 0; i < numSamples; ++i)
                {
                    const float input = data[i];
                    // Alone, the delayed sample exactly, whatever the input holds.
                    data[i] = dry > 0.0f ? dry * input + delayed * held[p] : held[p];
                    // Stores the input, not the output, so the sound repeats once and does not
                    // feed back. The slot must be read before this overwrites it.
                    held[p] = input;
                    p = (p + 1) % delay;
                }
            }
            pos = (pos + numSamples) % delay;
        }

    private:
        const int delay;
        const float dry, delayed;
        juce::AudioBuffer<float> line;
        int pos = 0;
    };

    class EchoBlock : public TestBlock
    {
    public:
        using TestBlock::TestBlock;

    protected:
        void render (juce::AudioBuffer<float>& buffer, int numSamples) override
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                auto* data = buffer.getWritePointer (ch);
                for (int i = 0; i < numSamples; ++i)
                    data[i] = state[(size_t) ch] = data[i] + 0.5f * state[(size_t) ch];
            }
        }

    private:
        // Last output of each channel, kept between calls so that splitting a block does not
        // change the sound. An impulse of 1 gives 1, 0.5, 0.25 and so on. `prepare` does not clear
        // it.
        std::array<float, 2> state {};
    };

    class SelfBypassBlock : public TestBlock
    {
    public:
        using TestBlock::TestBlock;

    protected:
        void render (juce::AudioBuffer<float>& buffer, int numSamples) override
        {
            // When off, the buffer is left as it came, so the on state is audible as a gain of 2
            // or 1.
            if (isOn())
                buffer.applyGain (0, numSamples, 2.0f);
        }
    };

    class FileBlock : public TestBlock
    {
    public:
        using TestBlock::TestBlock;
        rig::Report loadFile (const juce::File& file) override
        {
            const auto name = file.getFileName();
            // Only the name decides; the file is never opened here. The hold is checked first, so
            // "hold-fail.nam" waits and, once released, is still refused by the next check. Either
            // refusal returns before `setLoadedFile`.
            if (name.contains ("hold") && ! fileGate().waitUntilReleased (name))
                return rig::Report::of ("Parado:", name);
            if (name.contains ("fail"))
                return rig::Report::of ("Falha:", name);
            setLoadedFile (file);
            return {};
        }
    };

    // `extra` is copied into the factory and passed after the entry on every build: 32 for
    // "test_lat32" becomes `DelayBlock (entry, 32)`, with its levels left at their defaults.
    template <typename BlockClass, typename... Extra>
    rig::BlockType makeType (const char* id, std::vector<rig::ParamSpec> params, Extra... extra)
    {
        rig::BlockType type;
        type.id = id;
        type.name = id;
        type.params = std::move (params);
        type.factory = [extra...] (const rig::BlockType& entry) { return std::make_unique<BlockClass> (entry, extra...); };
        return type;
    }

    rig::ParamSpec choice (const char* id, juce::StringArray labels, float def = 0.0f)
    {
        // The value is an index into the labels, so three labels give a range of 0 to 2. The count
        // has to be taken before the labels are moved away.
        auto spec = param (id, 0.0f, (float) (labels.size() - 1), def);
        spec.choices = std::move (labels);
        return spec;
    }

    rig::ParamSpec toggle (const char* id, float def = 0.0f)
    {
        auto spec = param (id, 0.0f, 1.0f, def);
        spec.toggle = true;
        return spec;
    }
} // namespace
} // namespace testcat

const std::vector<rig::BlockType>& rig::BlockRegistry::all()
{
    // Built once, on the first call, and constant from then on, so references to entries stay
    // valid.
    static const std::vector<rig::BlockType> entries = [] {
        using namespace testcat;
        std::vector<rig::BlockType> list;
        list.push_back (makeType<TestBlock> ("test_plain",
                                             { param ("level", -60, 12, -3, "dB"), param ("mix", 0, 100, 50, "%"),
                                               param ("time", 1, 2000, 400, "ms"), param ("tone", 0, 10, 5, "knob"),
                                               param ("freq", 20, 20000, 1000, "Hz") }));
        auto freq = param ("freq", 20, 20000, 1000, "Hz");
        freq.centre = 1000;
        list.push_back (makeType<GainBlock> ("test_gain", { param ("gain", 0, 4, 2), param ("mix", 0, 100, 50, "%"),
                                                            freq, choice ("mode", { "A", "B", "C" }),
                                                            toggle ("bright") }));
        list.push_back (makeType<TestBlock> ("test_drive", { param ("drive", 0, 10, 5), param ("level", -20, 20, 0, "dB"),
                                                             param ("mix", 0, 100, 100, "%"), param ("shape", 0, 10, 0),
                                                             toggle ("bright") }));
        // Shares ids with "test_drive" in different forms: "mix" ends at 50 instead of 100,
        // "shape" is a choice of three instead of a 0 to 10 range, and "level" has no counterpart.
        list.push_back (makeType<TestBlock> ("test_tone", { param ("drive", 0, 10, 3), param ("tone", 0, 10, 5),
                                                            param ("mix", 0, 50, 20, "%"),
                                                            choice ("shape", { "A", "B", "C" }), toggle ("bright") }));
        list.push_back (makeType<DelayBlock> ("test_lat32", { param ("mix", 0, 100, 100, "%") }, 32));
        list.push_back (makeType<DelayBlock> ("test_lat64", { param ("mix", 0, 100, 100, "%") }, 64));

        auto tail = makeType<EchoBlock> ("test_tail", { param ("mix", 0, 100, 50, "%") });
        tail.tail = true;
        list.push_back (std::move (tail));
        // With a dry level of 1 it reports no latency, and its `tail` flag is left unset, unlike
        // "test_tail". An impulse of 1 comes out at once and again at 0.5, 960 samples later.
        list.push_back (makeType<DelayBlock> ("test_repeat", { param ("mix", 0, 100, 50, "%") }, 960, 1.0f, 0.5f));
        auto selfBypass = makeType<SelfBypassBlock> ("test_selfbypass", { param ("mix", 0, 100, 50, "%") });
        selfBypass.selfBypass = true;
        list.push_back (std::move (selfBypass));
        auto file = makeType<FileBlock> ("test_file", { param ("level", -60, 12, 0, "dB") });
        file.fileWildcard = "*.nam";
        list.push_back (std::move (file));
        // Covers the empty parameter list, where not even index 0 exists.
        list.push_back (makeType<TestBlock> ("test_noparams", {}));

        // Current ids that old presets are translated to.
        list.push_back (makeType<TestBlock> ("dly_digital", { param ("time", 1, 2000, 400, "ms"),
                                                              param ("repeats", 0, 100, 30, "%"),
                                                              param ("mix", 0, 100, 30, "%"),
                                                              param ("filter", 0, 100, 0, "%"),
                                                              param ("grit", 0, 100, 0, "%") }));
        // Has the first three parameters of "dly_digital" with the same ranges and defaults, but
        // no "filter" or "grit".
        list.push_back (makeType<TestBlock> ("dly_pingpong", { param ("time", 1, 2000, 400, "ms"),
                                                               param ("repeats", 0, 100, 30, "%"),
                                                               param ("mix", 0, 100, 30, "%") }));
        list.push_back (makeType<TestBlock> ("od_kilt10", { param ("drive", 0, 10, 5), toggle ("g2") }));
        list.push_back (makeType<TestBlock> ("od_benson", { param ("drive", 0, 10, 5), toggle ("g2") }));
        list.push_back (makeType<TestBlock> ("mod_basictrem", { param ("rate", 0.1f, 10, 4, "Hz"),
                                                                param ("depth", 0, 100, 50, "%"),
                                                                param ("spread", 0, 100, 0, "%"),
                                                                choice ("canais", { "Mono", "Estereo" }) }));
        list.push_back (makeType<TestBlock> ("mod_monolith", { param ("rate", 0.1f, 10, 4, "Hz"),
                                                               param ("depth", 0, 100, 50, "%"),
                                                               choice ("mode", { "Classic", "Harmonic" }) }));
        return list;
    }();
    return entries;
}
