// Feeds arbitrary bytes to the preset reader, then writes the rig back and runs one buffer through it.
// Odd first bytes hand the rest over as JSON text, read as preset files are; even ones build a preset object
// from a dictionary of the format's own keys and ids, so that the fuzzer reaches deep into the reader instead
// of the JSON parser.

#include "rig/bounded/BoundedText.h"
#include "rig/model/PresetReader.h"
#include "rig/model/PresetWriter.h"
#include "rig/model/Rig.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <limits>

namespace
{
const char* const keys[] = {
    "paths", "blocks", "type", "uid", "row", "col", "on", "params", "file", "snapshot", "name", "footswitch",
    "footswitchFunctions", "footswitchMomentary", "footswitchColours", "footswitchNames", "expression", "scenes",
    "input", "output", "gate", "threshold", "release", "range", "routeL", "routeR", "balance", "width", "level",
    "invertL", "invertR", "split", "merge", "levelA", "levelB", "panA", "panB", "phaseB", "muteA", "muteB",
    "splitType", "toB", "crossover", "param", "min", "max", "off", "mode", "time", "feedback", "mix", "gain", "freq",
    "spread", "canais", "g2", "decay", "rate", "depth", "position", "bright", "repeats", "filter", "grit",
};

const char* const words[] = {
    "test_plain", "test_gain", "test_drive", "test_tone", "test_lat32", "test_lat64", "test_tail", "test_selfbypass",
    "test_file", "test_noparams", "dly_digital", "delay", "tape", "reverb", "drive", "tremolo", "pitch", "doubler",
    "gate", "wah", "flanger", "comp", "xyz", "", "mix", "gain", "freq", "ff36d9e0", "#FFFFFFFF", "/", "/dev/null",
    "/dev/zero", "/tmp", "/etc/hostname", "relative.nam", "~/x.nam", "../x.nam",
};

/** Text as the processor hands it over: JUCE strings must hold valid UTF-8, so other bytes give nothing. */
juce::String utf8 (const char* data, std::size_t size)
{
    if (! juce::CharPointer_UTF8::isValidString (data, (int) size))
        return {};
    return juce::String::fromUTF8 (data, (int) size);
}

juce::var makeValue (FuzzedDataProvider& in, int depth);

juce::var makeObject (FuzzedDataProvider& in, int depth)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    const int count = in.ConsumeIntegralInRange (0, 8);
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i)
        object->setProperty (in.PickValueInArray (keys), makeValue (in, depth + 1));
    return result;
}

juce::var makeValue (FuzzedDataProvider& in, int depth)
{
    const int kind = in.ConsumeIntegralInRange (0, depth > 5 ? 5 : 7);
    switch (kind)
    {
        case 0: return in.ConsumeIntegral<int>();
        case 1: return (juce::int64) in.ConsumeIntegral<std::int64_t>();
        case 2:
        {
            static const double specials[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                               -std::numeric_limits<double>::infinity(), 1.0e300, -1.0e300, 0.5, -100.0 };
            return in.ConsumeBool() ? in.PickValueInArray (specials) : in.ConsumeFloatingPoint<double>();
        }
        case 3: return in.ConsumeBool();
        case 4: return juce::String (in.PickValueInArray (words));
        case 5:
        {
            const auto text = in.ConsumeRandomLengthString (16);
            return utf8 (text.data(), text.size());
        }
        case 6:
        {
            juce::Array<juce::var> list;
            const int count = in.ConsumeIntegralInRange (0, 14);
            for (int i = 0; i < count && in.remaining_bytes() > 0; ++i)
                list.add (makeValue (in, depth + 1));
            return list;
        }
        default: return makeObject (in, depth);
    }
}

rig::Rig& theRig()
{
    static rig::Rig* rig = [] {
        // The reader is fuzzed, not the loader: no load starts.
        auto* r = new rig::Rig ([] (std::function<void()>) { return false; });
        r->prepare (48000.0, 64);
        return r;
    }();
    return *rig;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    juce::var preset;
    if ((data[0] & 1) != 0)
    {
        // As the program reads a preset file: JUCE's parser recurses, so the text's nesting is checked first.
        preset = rig::bounded::parseJson (utf8 (reinterpret_cast<const char*> (data + 1), size - 1));
    }
    else
    {
        FuzzedDataProvider in (data + 1, size - 1);
        preset = makeObject (in, 0);
        if (in.ConsumeBool())
            preset.getDynamicObject()->setProperty ("paths", makeValue (in, 1));
    }

    auto& rig = theRig();
    rig::readPreset (rig, preset);
    juce::JSON::toString (rig::writePreset (rig));

    juce::AudioBuffer<float> buffer (2, 100);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    rig::Rig::Controls controls;
    controls.scene = (int) (size % 6);
    controls.footswitches[size % 12] = true;
    controls.pedals = { 0.3f, 0.7f };
    rig::ProcessInfo info;
    rig.runSection (buffer, 100, controls, info);
    return 0;
}
