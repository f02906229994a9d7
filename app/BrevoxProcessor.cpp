#include "app/BrevoxProcessor.h"

#include "platform/MonotonicClock.h"
#include "rig/bounded/BoundedText.h"
#include "rig/model/LoadTexts.h"
#include "services/settings/AppSettings.h"
#include "services/files/DamagedFiles.h"
#include "services/files/UserRoot.h"

#include <charconv>

namespace
{
const juce::Identifier stateTag ("BrevoxState");
constexpr int parameterVersion = 1;

juce::ParameterID parameterId (const juce::String& id)
{
    return { id, parameterVersion };
}

/** What the processor shows until it is handed its factory: nothing, at a fixed size. JUCE's generic editor
    would build a card for every parameter only to be replaced, and being resizable it makes the window rebuild
    its native window when the real editor, which is not, takes its place. */
class EmptyEditor : public juce::AudioProcessorEditor
{
public:
    explicit EmptyEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (1, 1); }
    void paint (juce::Graphics&) override {}
};

// The shortest text that reads back as the same double.
juce::String serialiseDouble (double value)
{
    char text[32];
    const auto written = std::to_chars (text, text + sizeof (text), value);
    return juce::String (text, (size_t) (written.ptr - text));
}

/** Whether the saved state is in `copyXmlToBinary`'s layout: its XML text after a magic number and a length. */
bool isXmlState (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 xmlMagic = 0x21324356;
    return sizeInBytes > 8 && juce::ByteOrder::littleEndianInt (data) == xmlMagic;
}

/** The saved state as text: its XML, or its bytes in base64 when it is not in `copyXmlToBinary`'s layout. */
juce::String stateText (const void* data, int sizeInBytes)
{
    if (! isXmlState (data, sizeInBytes))
        return juce::MemoryBlock (data, (size_t) juce::jmax (0, sizeInBytes)).toBase64Encoding();
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    return juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jlimit (0, sizeInBytes - 8, length));
}

/** Whether the saved state's XML nests shallowly enough for JUCE's recursive parser: the holder keeps the state
    in a settings file any program can write. */
bool stateNestingWithin (const void* data, int sizeInBytes)
{
    // Not XML: getXmlFromBinary refuses it.
    return ! isXmlState (data, sizeInBytes) || rig::bounded::xmlWithinLimits (stateText (data, sizeInBytes));
}
} // namespace

//======================================================================================================
BrevoxProcessor::BrevoxProcessor (juce::PropertiesFile& settingsFile)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      settings (settingsFile),
      parameters (*this, nullptr, "Brevox", createLayout()),
      externalFx (services::userRoot())
{
    rig.onLatencyChanged = [this] {
        setLatencySamples (rig.latencySamples());
        sendChangeMessage();
    };
    rig.onStatus = [this] (const rig::Report& report) {
        // A load that went well says nothing over the notice that the loads go unguarded: the player gets to read it.
        if (report.isEmpty() && status.revision() == unguardedNoticeRevision)
            return;
        status.show (report);
    };
    rig.onBlockCreated = [] (rig::Block& block) { tv::BlockPresets::applyUserDefault (block); };
    presets.onRigReplaced = [this] { footswitches.forgetPendingAssign(); };
    // Beside the settings, where the next start looks for the file a load that never ended was reading.
    if (const auto settingsFile = settings.getFile(); settingsFile != juce::File())
        rig.setLoadMarks (std::make_shared<rig::LoadMarks> (settingsFile.getParentDirectory()));

    readSettings();

    const bool standalone = wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    if (standalone)
    {
        // Silent from the first buffer until the player confirms the audio interface; the rig hears the one
        // input chosen there, whatever a patchbay or the holder's own dialog connects beside it.
        road.startCut();
        road.hearOneInput();
    }
    externalFx.setStandalone (standalone);
    externalFx.updateEnabled();
    externalFx.onChange = [this] { sendChangeMessage(); };

    presets.buildStarterRig();
    startTimer (tv::TimerPace::busyMs);
}

BrevoxProcessor::~BrevoxProcessor()
{
    stopTimer();
    rig.onLatencyChanged = nullptr;
    rig.onStatus = nullptr;
    rig.onBlockCreated = nullptr;
    externalFx.onChange = nullptr;
    presets.onRigReplaced = nullptr;
}

void BrevoxProcessor::readSettings()
{
    namespace keys = services::settingKeys;
    tuner.setReference ((float) settings.getDoubleValue (keys::tunerReference, 440.0));
    tuner.setMutesOutput (settings.getBoolValue (keys::tunerMute, true));
    road.setMonoOutput (settings.getBoolValue (keys::monoOutput, false));

    // A data folder the first start could not take over is the one thing the player must hear about.
    if (const auto error = services::userRootTakeOverError(); ! error.isEmpty())
        status.show (error);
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
    for (int row = 0; row < rig::Rig::numFootswitches; ++row)
        layout.add (std::make_unique<juce::AudioParameterBool> (parameterId (tv::ControlParameters::footswitchParameterId (row)),
                                                                "Footswitch " + juce::String (row + 1), true));
    for (int pedal = 0; pedal < rig::Rig::numPedals; ++pedal)
        layout.add (std::make_unique<juce::AudioParameterFloat> (parameterId (tv::ControlParameters::pedalParameterId (pedal)),
                                                                 "Expressao " + juce::String (pedal + 1),
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 1.0f), 0.0f));
    return layout;
}

juce::String BrevoxProcessor::gainText (float valueDb, int)
{
    return juce::String (valueDb, 1) + " dB";
}

//======================================================================================================
void BrevoxProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    clock.prepare (newSampleRate);

    tuner.prepare (newSampleRate);

    const int chunk = std::max (maximumBlockSize, 32);
    road.prepare (newSampleRate, chunk);

    rig.prepare (newSampleRate, chunk);

    externalFx.prepare (newSampleRate, chunk);
    setLatencySamples (rig.latencySamples());
}

// The audio thread's road through the processor, one call per device buffer.
void BrevoxProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto started = platform::microsecondsNow();
    const int n = buffer.getNumSamples();
    const auto samplesBefore = clock.advance (n);

    midiControl.captureMidi (midi, samplesBefore);

    if (buffer.getNumChannels() < 2 || n == 0)
        return;

    const rig::ProcessInfo info { clock.rate(), tempo.readTempo (getPlayHead(), wrapperType == wrapperType_Standalone) };
    road.process (buffer, getTotalNumInputChannels() == 1, info, started);
}

// The processor's timer on the message thread (TimerPace.h): the start's notes, the MIDI queue, the meters, the warnings the
// blocks' audio thread could not print, and the snapshot the rig's audio thread played out at a preset change,
// freed here rather than on the audio thread.
void BrevoxProcessor::timerCallback()
{
    // Files set aside while the program started: shown once start-up, the saved state among it, is over.
    if (const auto note = services::takeSetAsideNote(); ! note.isEmpty())
        status.show (note);
    // An earlier data folder copied in the background: its progress and its end, a tenth at a time.
    if (const auto note = services::takeUserRootCopyNote(); ! note.isEmpty())
        status.show (note);
    // Told once, when the loads are over: a crash in a load is not guarded while the folder takes no mark.
    if (const auto& marks = rig.getLoadMarks(); marks != nullptr && marks->takeUnwritableNotice())
    {
        const auto folder = rig::Report::asItIs (marks->folder().getFullPathName());
        status.show (rig::Report::filled (rig::loadTexts::marksUnwritable, { folder }));
        unguardedNoticeRevision = status.revision();
    }
    const bool midiHandedOn = midiControl.drainMidi();
    meters.tick (pace.ticked (midiHandedOn));
    rig.reportBlockWarnings();
    rig.freePlayedOut();
}

bool BrevoxProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    const auto input = layouts.getMainInputChannelSet();
    return input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
}

tv::ProcessorParts BrevoxProcessor::parts()
{
    return { *this,
             parameters,
             settings,
             controls,
             status,
             tuner,
             rig,
             externalFx,
             presets,
             meters,
             road,
             blockPresets,
             tempo,
             footswitches,
             midiControl,
             wrapperType == juce::AudioProcessor::wrapperType_Standalone };
}

juce::AudioProcessorEditor* BrevoxProcessor::createEditor()
{
    if (editorFactory)
        return editorFactory (*this, editorHost);
    return new EmptyEditor (*this);
}

//======================================================================================================
void BrevoxProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    juce::XmlElement state (stateTag);
    if (auto tree = parameters.copyState().createXml())
        state.addChildElement (tree.release());
    state.setAttribute ("rig", juce::JSON::toString (presets.stateJson(), true));
    state.setAttribute ("presetFile", presets.stateFile().getFullPathName());
    state.setAttribute ("manualBpm", serialiseDouble (tempo.getManualBpm()));
    state.setAttribute ("useHostTempo", tempo.usesHostTempo() ? 1 : 0);
    copyXmlToBinary (state, dest);
}

void BrevoxProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // What cannot be read is kept beside the settings, where the holder's next save would write over it.
    const auto keepDamaged = [this, data, sizeInBytes] {
        services::keepDamagedText (settings.getFile().getSiblingFile ("savedState.xml"), stateText (data, sizeInBytes));
    };
    if (! stateNestingWithin (data, sizeInBytes))
    {
        keepDamaged();
        return;
    }
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateTag.toString()))
    {
        keepDamaged();
        return;
    }

    for (auto* child : xml->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        {
            parameters.replaceState (juce::ValueTree::fromXml (*child));
            break;
        }

    const auto rigText = xml->getStringAttribute ("rig");
    const auto rigJson = rig::bounded::parseJson (rigText);
    if (rigText.isNotEmpty() && rigJson.isVoid())
        keepDamaged();
    const auto presetPath = xml->getStringAttribute ("presetFile");
    const auto presetFile = juce::File::isAbsolutePath (presetPath) ? juce::File (presetPath) : juce::File();

    tempo.restore (xml->getDoubleAttribute ("manualBpm", 120.0), xml->getBoolAttribute ("useHostTempo", true));

    const auto apply = [this, rigJson, presetFile] { presets.restore (rigJson, presetFile); };
    if (juce::MessageManager::existsAndIsCurrentThread())
        apply();
    else
        juce::MessageManager::callAsync ([safe = juce::WeakReference<BrevoxProcessor> (this), apply] {
            if (safe != nullptr)
                apply();
        });
}
