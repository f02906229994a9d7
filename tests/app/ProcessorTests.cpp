/*
 * Builds whole processors and checks what they hold after construction, preparation, a restored
 * state or a played buffer. What a processor starts from is fixed before its constructor runs: the
 * shared application settings and the wrapper type are set first and put back afterwards, so that
 * later tests begin from defaults. The state tests use the binary form a host stores, either built
 * by hand with stateWith or taken from a second processor. Where a value is taken over during
 * playback, such as the scene or the host's tempo, the test plays a buffer before it looks.
 */
#include "HostPlayHead.h"
#include "ProcessorHarness.h"
#include "tests/app/road/AudioRoadProbe.h"

#include "rig/model/BlockRegistry.h"
#include "services/settings/AppSettings.h"
#include "services/files/UserRoot.h"
#include "tests/rig/model/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using testing_support::ProcessorHarness;

// The stored settings take effect while a processor is constructed, so each group of checks
// prepares them first and builds a new processor after.
TEST (ProcessorConstruction, SettingsWithDefaultsAndClamps)
{
    auto& settings = services::appSettings();
    namespace keys = services::settingKeys;

    settings.clear();
    {
        BrevoxProcessor p;
        EXPECT_EQ (p.parts().footswitches.getFootMode(), tv::Footswitches::stomp);
        EXPECT_EQ (p.parts().tuner.reference(), 440.0f);
        EXPECT_TRUE (p.parts().tuner.mutesOutput());
        EXPECT_FALSE (p.parts().road.isMonoOutput());
        EXPECT_TRUE (p.parts().midiControl.getMidiMap().getPcSelectsPreset());
        EXPECT_TRUE (p.parts().midiControl.getMidiMap().getBindings().empty());
    }

    struct Case { const char* name; const char* key; juce::var stored; int footMode; size_t bindings; };
    // An out-of-range foot mode goes to the nearest end, 5 to preset and -1 to stomp. For the MIDI
    // map an array is required: [{}] yields one binding with its missing fields at 0 or false,
    // while a lone object or broken text yields none.
    const Case cases[] = {
        { "foot mode above the range", keys::footMode, 5, tv::Footswitches::preset, 0 },
        { "foot mode below the range", keys::footMode, -1, tv::Footswitches::stomp, 0 },
        { "scene mode as stored", keys::footMode, 1, tv::Footswitches::scene, 0 },
        { "an array with one empty object", keys::midiMap, "[{}]", 0, 1 },
        { "a single object", keys::midiMap, "{\"action\": 3}", 0, 0 },
        { "text that is not JSON", keys::midiMap, "not json", 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settings.clear();
        settings.setValue (c.key, c.stored);
        BrevoxProcessor p;
        EXPECT_EQ (p.parts().footswitches.getFootMode(), c.footMode);
        const auto& bindings = p.parts().midiControl.getMidiMap().getBindings();
        ASSERT_EQ (bindings.size(), c.bindings);
        for (const auto& b : bindings)
            EXPECT_TRUE (b.action == 0 && b.index == 0 && b.kind == 0 && b.channel == 0 && b.number == 0 && ! b.latch);
    }

    settings.clear();
    settings.setValue (keys::midiMap, "[{\"action\":6,\"index\":1,\"kind\":0,\"channel\":2,\"number\":11,\"latch\":true}]");
    // Each value differs from the default checked at the top, for example 432.5 against 440, so a
    // setting that was not read cannot pass.
    settings.setValue (keys::tunerReference, 432.5);
    settings.setValue (keys::tunerMute, false);
    settings.setValue (keys::monoOutput, true);
    settings.setValue (keys::midiPcSelectsPreset, false);
    BrevoxProcessor p;
    const auto& map = p.parts().midiControl.getMidiMap();
    ASSERT_EQ (map.getBindings().size(), 1u);
    const auto& b = map.getBindings()[0];
    EXPECT_TRUE (b.action == 6 && b.index == 1 && b.kind == 0 && b.channel == 2 && b.number == 11 && b.latch);
    EXPECT_EQ (p.parts().tuner.reference(), 432.5f);
    EXPECT_FALSE (p.parts().tuner.mutesOutput());
    EXPECT_TRUE (p.parts().road.isMonoOutput());
    EXPECT_FALSE (map.getPcSelectsPreset());
    // The settings object outlives this test, so values left in it would reach the processors of
    // later tests.
    settings.clear();
}

TEST (ProcessorConstruction, FreshParameterTree)
{
    BrevoxProcessor p;
    for (int row = 1; row <= 12; ++row)
        EXPECT_EQ (p.parts().parameters.getRawParameterValue ("fs" + juce::String (row))->load(), 1.0f) << row;
    EXPECT_EQ (p.parts().parameters.getRawParameterValue ("snapshot")->load(), 0.0f);
    EXPECT_EQ (p.parts().parameters.getRawParameterValue ("exp1")->load(), 0.0f);
    EXPECT_EQ (p.parts().parameters.getRawParameterValue ("exp2")->load(), 0.0f);
    EXPECT_EQ (p.parts().parameters.state.getType().toString(), "Brevox");

    auto* in = p.parts().parameters.getParameter ("in_gain");
    auto* out = p.parts().parameters.getParameter ("out_gain");
    EXPECT_EQ (in->getCurrentValueAsText(), "0.0 dB");
    EXPECT_EQ (out->getCurrentValueAsText(), "0.0 dB");
    // getText takes a normalised value, so 0.0f is the bottom of the range, -60 dB here and -24 dB
    // for the input, and not 0 dB; 100 is the longest text allowed.
    EXPECT_EQ (out->getText (0.0f, 100), "-60.0 dB");
    EXPECT_EQ (in->getText (0.0f, 100), "-24.0 dB");
    EXPECT_EQ (in->getLabel(), "dB");
}

TEST (ProcessorConstruction, StarterRig)
{
    BrevoxProcessor p;
    EXPECT_EQ (p.parts().rig.getName(), "Novo preset");
    EXPECT_TRUE (p.parts().rig.ioSettings().gateOn.get());
    EXPECT_EQ (p.parts().rig.ioSettings().gateThreshold.get(), -60.0f);
    EXPECT_EQ (p.parts().rig.ioSettings().gateRelease.get(), 100.0f);
    EXPECT_EQ (p.parts().rig.ioSettings().gateRange.get(), -80.0f);
    EXPECT_FALSE (p.parts().road.isOutputCut()); // not the standalone application
    EXPECT_EQ (tv::AudioRoadProbe { p.parts().road }.muteFade(), 1.0f);

    struct Case { rig::Cell cell; const char* type; };
    const Case starters[] = { { { 0, 0, 0 }, "nam" }, { { 0, 0, 1 }, "ir" }, { { 1, 0, 0 }, "dly_digital" },
                              { { 1, 0, 1 }, "rev_hall" } };
    for (const auto& c : starters)
    {
        SCOPED_TRACE (c.type);
        ASSERT_NE (rig::BlockRegistry::find (c.type), nullptr);
        const auto* block = p.parts().rig.blockAt (c.cell);
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (block->type().id, c.type);
    }
    // Together with the four cells above, a total of four proves that no further block was placed.
    EXPECT_EQ (p.parts().rig.allBlocks().size(), 4u);
}

TEST (ProcessorHost, BusesAndPreparation)
{
    BrevoxProcessor p;
    struct Case { const char* name; juce::AudioChannelSet in, out; bool hasInput; bool accepted; };
    const Case cases[] = {
        { "stereo in, stereo out", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true, true },
        { "mono in, stereo out", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true, true },
        { "mono out", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), true, false },
        { "5.1 in", juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::stereo(), true, false },
        { "no input bus", {}, juce::AudioChannelSet::stereo(), false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        if (c.hasInput)
            layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted);
    }
    EXPECT_EQ (p.getName(), "Tarvolen");
    EXPECT_EQ (p.getTailLengthSeconds(), 10.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());

    // The host's block of 16 is smaller than both sizes expected below: the rig is to work with 32
    // and the test sound's buffer to hold 128.
    p.prepareToPlay (44100.0, 16);
    EXPECT_EQ (p.parts().rig.getBlockSize(), 32);
    EXPECT_EQ (p.parts().rig.getSampleRate(), 44100.0);
    EXPECT_EQ (tv::AudioRoadProbe { p.parts().road }.testSoundBufferSize(), 128u);

    // The tuner reads at the new rate: half a second of 220 Hz at 44.1 kHz shows as 220 Hz.
    auto& tuner = p.parts().tuner;
    std::vector<float> note (1470);
    rig::Tuner::Reading reading;
    // 15 calls of 1470 samples make 22050, half a second at 44.1 kHz. The phase counts on from
    // call * 1470, so the tone has no jump between calls. A tuner still working at 48 kHz would
    // read this tone as about 239.5 Hz, far outside the 0.5 Hz allowed.
    for (int call = 0; call < 15; ++call)
    {
        for (size_t i = 0; i < note.size(); ++i)
            note[i] = 0.2f * (float) std::sin (2.0 * M_PI * 220.0 * (double) (call * 1470 + (int) i) / 44100.0);
        tuner.write (note.data(), note.data(), (int) note.size());
        reading = tuner.analyse (440.0f);
    }
    ASSERT_TRUE (reading.valid);
    EXPECT_NEAR (reading.frequency, 220.0f, 0.5f);
}

// Packs one XML element into the binary block that setStateInformation reads, so a test can choose
// the tag and leave attributes out.
juce::MemoryBlock stateWith (const juce::String& tag, const juce::StringPairArray& attributes)
{
    juce::XmlElement xml (tag);
    for (const auto& key : attributes.getAllKeys())
        xml.setAttribute (key, attributes[key]);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

TEST (ProcessorState, TempoIsClampedAndTheTagMatchedIgnoringCase)
{
    struct Case { const char* name; juce::String tag; const char* bpm; double expected; };
    const Case cases[] = {
        { "too slow", "BrevoxState", "10", 30.0 },
        { "too fast", "BrevoxState", "500", 300.0 },
        { "missing", "BrevoxState", nullptr, 120.0 },
        { "in range", "brevoxstate", "97.5", 97.5 },
        { "another tag is ignored", "OtherState", "97.5", 111.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BrevoxProcessor p;
        // 111 is neither the default of 120 nor a limit, so it tells two outcomes apart: a state
        // without manualBpm sets the tempo to 120, while a state with another tag leaves 111 in
        // place.
        p.parts().tempo.restore (111.0, true);
        juce::StringPairArray attributes;
        if (c.bpm != nullptr)
            attributes.set ("manualBpm", c.bpm);
        const auto data = stateWith (c.tag, attributes);
        p.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_EQ (p.parts().tempo.getManualBpm(), c.expected);
    }
}

TEST (ProcessorState, RoundTrip)
{
    BrevoxProcessor source;
    // setValueNotifyingHost expects a value from 0 to 1, so decibels and scene numbers are first
    // converted through the parameter's own range.
    source.parts().parameters.getParameter ("in_gain")->setValueNotifyingHost (source.parts().parameters.getParameterRange ("in_gain").convertTo0to1 (3.5f));
    source.parts().parameters.getParameter ("snapshot")->setValueNotifyingHost (source.parts().parameters.getParameterRange ("snapshot").convertTo0to1 (2.0f));
    source.parts().parameters.getParameter ("fs4")->setValueNotifyingHost (0.0f);
    source.parts().tempo.restore (87.25, false);
    source.parts().presets.restore ({}, juce::File ("/tmp/presets/Clean.json"));
    source.parts().rig.setName ("Saved rig");
    source.parts().rig.ioSettings().gateThreshold.set (-42.0f);
    source.parts().rig.removeBlock ({ 1, 0, 1 });
    source.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    buffer.clear();
    source.processBlock (buffer, midi); // the audio road moves the rig to scene C
    // Checked before saving, because a source still in scene A would make the scene check after
    // the restore meaningless.
    ASSERT_EQ (source.parts().rig.currentScene(), 2);

    juce::MemoryBlock data;
    source.getStateInformation (data);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "BrevoxState");
    EXPECT_FALSE (xml->getStringAttribute ("rig").containsChar ('\n'));

    BrevoxProcessor restored;
    // This processor is never prepared and plays no buffer, so the values below must be in place
    // when setStateInformation returns, even the rig's scene, which the source took over while
    // playing.
    restored.setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_EQ (restored.parts().parameters.getRawParameterValue ("in_gain")->load(), 3.5f);
    EXPECT_EQ (restored.parts().tempo.getManualBpm(), 87.25);
    EXPECT_FALSE (restored.parts().tempo.usesHostTempo());
    EXPECT_EQ (restored.parts().presets.getCurrentPresetFile(), juce::File ("/tmp/presets/Clean.json"));
    EXPECT_EQ (restored.parts().rig.getName(), "Saved rig");
    EXPECT_EQ (restored.parts().rig.ioSettings().gateThreshold.get(), -42.0f);
    EXPECT_EQ (restored.parts().rig.allBlocks().size(), 3u);
    EXPECT_EQ (restored.parts().rig.blockAt ({ 1, 0, 1 }), nullptr);
    EXPECT_EQ (restored.parts().rig.currentScene(), 2);
    EXPECT_EQ (restored.parts().parameters.getRawParameterValue ("snapshot")->load(), 2.0f);
    EXPECT_EQ (restored.parts().parameters.getRawParameterValue ("fs4")->load(), 0.0f);

    // Garbage leaves the processor as it was.
    const char garbage[] = "not a state";
    restored.setStateInformation (garbage, (int) sizeof (garbage));
    EXPECT_EQ (restored.parts().rig.getName(), "Saved rig");
    EXPECT_EQ (restored.parts().tempo.getManualBpm(), 87.25);
}

// Block 0 names a file that exists in another folder and in other letter case, and its Windows
// path must be split at the backslashes to find it. Block 1 has a star in its name, which must
// count as a plain character: as a wildcard it would match amp1.nam. Its path therefore has to
// come back unchanged.
TEST (ProcessorState, MissingBlockFilesAreFoundByTheirExactNameInTheUserFolder)
{
    const auto captures = services::userRoot().getChildFile ("Capturas");
    ASSERT_TRUE (captures.getChildFile ("deep/Lead Amp.nam").create());
    ASSERT_TRUE (captures.getChildFile ("amp1.nam").create());

    BrevoxProcessor p;
    auto preset = p.parts().presets.presetJson();
    auto* blocks = preset["paths"][0]["blocks"].getArray();
    // Copies of a juce::var share their arrays and objects, so this pointer still reaches into the
    // preset passed to restore, and a replaced path can be read back through it.
    ASSERT_NE (blocks, nullptr);
    ASSERT_GE (blocks->size(), 2);
    (*blocks)[0].getDynamicObject()->setProperty ("file", "C:\\Old\\lead amp.NAM");
    (*blocks)[1].getDynamicObject()->setProperty ("file", "/gone/amp*.nam");

    p.parts().presets.restore (preset, {});
    // The search may still be under way when restore returns, so the message loop is pumped until
    // no preset is waiting; the paths are compared after that.
    ASSERT_TRUE (testcat::pumpUntil ([&] { return p.parts().presets.waitingPresetName().isEmpty(); }, 30000));
    EXPECT_EQ ((*blocks)[0]["file"].toString(), captures.getChildFile ("deep/Lead Amp.nam").getFullPathName());
    EXPECT_EQ ((*blocks)[1]["file"].toString(), "/gone/amp*.nam");
}
} // namespace

namespace
{
// Makes the processors created in its scope believe they run under that wrapper.
struct WrapperScope
{
    explicit WrapperScope (juce::AudioProcessor::WrapperType type)
    {
        // JUCE gives this type to a processor while it is constructed, so the scope must be opened
        // before the processor it is meant for; one built earlier keeps its own type.
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    }
    // Back to undefined, so that processors made later do not take on this wrapper.
    ~WrapperScope() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};

TEST (ProcessorRoad, HostTempoOnlyInsideAPluginHost)
{
    struct Case { const char* name; juce::AudioProcessor::WrapperType wrapper; bool useHost; double bpm; bool available; };
    const Case cases[] = {
        { "plug-in host following its tempo", juce::AudioProcessor::wrapperType_VST3, true, 140.0, true },
        { "plug-in host with its tempo switched off", juce::AudioProcessor::wrapperType_VST3, false, 96.0, true },
        { "standalone application", juce::AudioProcessor::wrapperType_Standalone, true, 96.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const WrapperScope wrapper (c.wrapper);
        ProcessorHarness h;
        testing_support::FakePlayHead playHead;
        h.processor->setPlayHead (&playHead);
        auto& tempo = h.processor->parts().tempo;
        tempo.restore (96.0, c.useHost);
        // The play head is asked during processBlock, so without this buffer the host's tempo and
        // position would not have arrived.
        h.run (0.0f);
        EXPECT_EQ (tempo.getCurrentBpm(), c.bpm);
        EXPECT_EQ (tempo.isHostTempoAvailable(), c.available);
        // Switched on in each case after the buffer was played. In the second case this shows that
        // the host's position of 8 was noted although its tempo was not followed; in the
        // standalone case it must still not appear.
        tempo.setUseHostTempo (true);
        EXPECT_EQ (tempo.beatPosition() == 8.0, c.available) << "the host's position reaches the lamps wherever its tempo may lead";
    }
}

TEST (ProcessorRoad, TheStandaloneApplicationStartsSilentWithItsOutputCut)
{
    const WrapperScope wrapper (juce::AudioProcessor::wrapperType_Standalone);
    ProcessorHarness h;
    // An empty rig would pass the input on unchanged, so the silence expected below has to come
    // from the output cut.
    h.emptyRig();
    EXPECT_TRUE (h.processor->parts().road.isOutputCut());
    EXPECT_EQ (h.run (0.5f).getMagnitude (0, h.block), 0.0f);
    // The input is metered even while the output is cut. A level of 0.5 is about -6 dB, so
    // anything above -100 shows that the signal arrived.
    h.processor->parts().meters.updateMeters();
    EXPECT_GT (h.processor->parts().meters.level (tv::Meters::rawInputMeter), -100.0f);

    h.processor->parts().road.confirmSetup();
    EXPECT_GT (h.run (0.5f).getMagnitude (0, h.block), 0.0f);
}
} // namespace
