#include "app/BrevoxProcessor.h"

#include "app/EditorFactory.h"
#include "rig/dsp/Gain.h"
#include "rig/model/BoundedText.h"
#include "rig/services/AppSettings.h"
#include "rig/services/UserRoot.h"

#include <charconv>

namespace
{
const juce::Identifier stateTag ("BrevoxState");
constexpr int parameterVersion = 1;

juce::ParameterID parameterId (const juce::String& id)
{
    return { id, parameterVersion };
}

// The shortest text that reads back as the same double.
juce::String serialiseDouble (double value)
{
    char text[32];
    const auto written = std::to_chars (text, text + sizeof (text), value);
    return juce::String (text, (size_t) (written.ptr - text));
}

juce::String footswitchParameterId (int row)
{
    return "fs" + juce::String (row + 1);
}

juce::String pedalParameterId (int pedal)
{
    return "exp" + juce::String (pedal + 1);
}

/** Whether the saved state's XML, in `copyXmlToBinary`'s layout, nests shallowly enough for JUCE's recursive
    parser: the holder keeps the state in a settings file any program can write. */
bool stateNestingWithin (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 xmlMagic = 0x21324356;
    if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != xmlMagic)
        return true; // not XML: getXmlFromBinary refuses it
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto* text = static_cast<const char*> (data) + 8;
    return rig::bounded::xmlNestingWithin (juce::String::fromUTF8 (text, juce::jlimit (0, sizeInBytes - 8, length)));
}
} // namespace

//======================================================================================================
BrevoxProcessor::BrevoxProcessor (juce::PropertiesFile& settingsFile)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      settings (settingsFile),
      parameters (*this, nullptr, "Brevox", createLayout()),
      externalFx (rig::userRoot())
{
    inGainParam = parameters.getRawParameterValue ("in_gain");
    outGainParam = parameters.getRawParameterValue ("out_gain");
    snapshotParam = parameters.getRawParameterValue ("snapshot");
    for (int row = 0; row < numFootswitches; ++row)
        footswitchParams[(size_t) row] = parameters.getRawParameterValue (footswitchParameterId (row));
    for (int pedal = 0; pedal < rig::Rig::numPedals; ++pedal)
        pedalParams[(size_t) pedal] = parameters.getRawParameterValue (pedalParameterId (pedal));

    rig.onLatencyChanged = [this] {
        setLatencySamples (rig.latency.load());
        sendChangeMessage();
    };
    rig.onStatus = [this] (const juce::String& text) {
        statusText = text;
        sendChangeMessage();
    };
    rig.onBlockCreated = [] (rig::Block& block) { applyUserDefault (block); };

    readSettings();

    const bool standalone = wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    if (standalone)
    {
        // Silent from the first buffer until the player confirms the audio interface.
        outputCut.store (true);
        muteFade = 0.0f;
    }
    externalFx.isStandalone = standalone;
    externalFx.updateEnabled();
    externalFx.onChange = [this] { sendChangeMessage(); };

    buildStarterRig();
    startTimer (5);
}

BrevoxProcessor::~BrevoxProcessor()
{
    stopTimer();
    rig.onLatencyChanged = nullptr;
    rig.onStatus = nullptr;
    rig.onBlockCreated = nullptr;
    externalFx.onChange = nullptr;
}

void BrevoxProcessor::readSettings()
{
    namespace keys = rig::settingKeys;
    midiMap.pcSelectsPreset = settings.getBoolValue (keys::midiPcSelectsPreset, true);
    midiMap.bindings = rig::MidiMap::parseBindings (settings.getValue (keys::midiMap));
    footMode.store (juce::jlimit ((int) stomp, (int) preset, settings.getIntValue (keys::footMode, stomp)));
    tuner.referenceHz = (float) settings.getDoubleValue (keys::tunerReference, 440.0);
    tuner.mute.store (settings.getBoolValue (keys::tunerMute, true));
    monoOutput.store (settings.getBoolValue (keys::monoOutput, false));

    // A data folder the first start could not take over is the one thing the player must hear about.
    if (const auto error = rig::userRootTakeOverError(); error.isNotEmpty())
        statusText = error;
}

juce::AudioProcessorValueTreeState::ParameterLayout BrevoxProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const auto gain = [] (const char* id, const char* name, float lowest, float highest) {
        return std::make_unique<juce::AudioParameterFloat> (
            parameterId (id), name, juce::NormalisableRange<float> (lowest, highest, 0.1f, 1.0f), 0.0f,
            juce::AudioParameterFloatAttributes().withLabel ("dB").withStringFromValueFunction (&BrevoxProcessor::gainText));
    };
    layout.add (gain ("in_gain", "Entrada", -24.0f, 24.0f));
    layout.add (gain ("out_gain", "Saida", -60.0f, 12.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (parameterId ("snapshot"), "Snapshot",
                                                              juce::StringArray { "A", "B", "C", "D", "E", "F" }, 0));
    for (int row = 0; row < numFootswitches; ++row)
        layout.add (std::make_unique<juce::AudioParameterBool> (parameterId (footswitchParameterId (row)),
                                                                "Footswitch " + juce::String (row + 1), true));
    for (int pedal = 0; pedal < rig::Rig::numPedals; ++pedal)
        layout.add (std::make_unique<juce::AudioParameterFloat> (parameterId (pedalParameterId (pedal)),
                                                                 "Expressao " + juce::String (pedal + 1),
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 1.0f), 0.0f));
    return layout;
}

juce::String BrevoxProcessor::gainText (float valueDb, int)
{
    return juce::String (valueDb, 1) + " dB";
}

//======================================================================================================
void BrevoxProcessor::buildStarterRig()
{
    rig.clear ("Novo preset");
    pendingFootswitchAssign = {}; // its block uid belonged to the rig just cleared

    rig.gateOn = true;
    rig.addBlock ({ 0, 0, 0 }, rig::captureTypeId);
    rig.addBlock ({ 0, 0, 1 }, "ir");
    rig.addBlock ({ 1, 0, 0 }, "dly_digital");
    rig.addBlock ({ 1, 0, 1 }, "rev_hall");
}

//======================================================================================================
void BrevoxProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;

    const auto gainFrom = [] (const std::atomic<float>* param) {
        return rig::dbToGain (param != nullptr ? param->load() : 0.0f);
    };
    inputGainRamp.reset (newSampleRate, 0.03);
    outputGainRamp.reset (newSampleRate, 0.03);
    inputGainRamp.setCurrentAndTargetValue (gainFrom (inGainParam));
    outputGainRamp.setCurrentAndTargetValue (gainFrom (outGainParam));

    tuner.prepare (newSampleRate);
    testSound.prepare (newSampleRate);
    testSoundPlaying.store (false);

    const int chunk = std::max (maximumBlockSize, 32);
    testSoundBuffer.assign ((size_t) (4 * chunk), 0.0f);

    rig.sampleRate = newSampleRate;
    rig.blockSize = chunk;
    for (auto* block : rig.allBlocks())
    {
        block->prepare (newSampleRate, chunk);
        block->bypassFade = block->on.load() ? 1.0f : 0.0f;
    }
    rig.rebuild();

    externalFx.prepare (newSampleRate, chunk);
    setLatencySamples (rig.latency.load());
}

bool BrevoxProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    const auto input = layouts.getMainInputChannelSet();
    return input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* BrevoxProcessor::createEditor()
{
    if (tv::editorFactory)
        return tv::editorFactory (*this, editorHost);
    return new juce::GenericAudioProcessorEditor (*this);
}

//======================================================================================================
void BrevoxProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    juce::XmlElement state (stateTag);
    if (auto tree = parameters.copyState().createXml())
        state.addChildElement (tree.release());
    state.setAttribute ("rig", juce::JSON::toString (presetJson(), true));
    state.setAttribute ("presetFile", currentPresetFile.getFullPathName());
    state.setAttribute ("manualBpm", serialiseDouble (manualBpm.load()));
    state.setAttribute ("useHostTempo", useHostTempo.load() ? 1 : 0);
    copyXmlToBinary (state, dest);
}

void BrevoxProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! stateNestingWithin (data, sizeInBytes))
        return;
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateTag.toString()))
        return;

    for (auto* child : xml->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        {
            parameters.replaceState (juce::ValueTree::fromXml (*child));
            break;
        }

    const auto rigJson = rig::bounded::parseJson (xml->getStringAttribute ("rig"));
    const auto presetPath = xml->getStringAttribute ("presetFile");
    const auto presetFile = juce::File::isAbsolutePath (presetPath) ? juce::File (presetPath) : juce::File();

    manualBpm.store (juce::jlimit (30.0, 300.0, xml->getDoubleAttribute ("manualBpm", 120.0)));
    useHostTempo.store (xml->getBoolAttribute ("useHostTempo", true));

    const auto apply = [this, rigJson, presetFile] {
        if (rigJson.isObject())
            applyRigJson (rigJson);
        currentPresetFile = presetFile;
    };
    if (juce::MessageManager::existsAndIsCurrentThread())
        apply();
    else
        juce::MessageManager::callAsync ([safe = juce::WeakReference<BrevoxProcessor> (this), apply] {
            if (safe != nullptr)
                apply();
        });
}
