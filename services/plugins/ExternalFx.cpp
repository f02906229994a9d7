/*
 * Hosts plug-ins in a fixed row of slots, from loading and saving on the message thread to
 * processing on the audio thread. A new plug-in is created, laid out, given its state and run once
 * on its own, then swapped into its slot under a spin lock; the one it replaces is released after
 * the lock is let go. The audio step only tries that lock and passes the signal through the slots
 * in order. Until hosting is switched on, a preset value is merely kept, and it is restored at
 * that moment. One timer both deletes hidden editor windows and advances a scan.
 */
#include "services/plugins/ExternalFx.h"

#include "platform/MonotonicClock.h"
#include "rig/bounded/BoundedText.h"
#include "services/plugins/PluginMarkers.h"

#include <filesystem>

namespace services
{
namespace
{
// Keys of the translation table, but for the plug-in library's own words for a plug-in no format reads, which
// are shown as they are. The first names no system: the program runs on more than the Mac. A plug-in missing only
// because no scan has listed it yet is found by one.
const char* const notFoundKey = "Plugin nao encontrado neste computador. Uma busca pode encontra-lo: toque em Procurar de novo em Escolher plugin.";
const char* const noFormatText = "No compatible plug-in format exists for this plug-in";
const char* const hostingOffKey = "Plugins externos so funcionam no aplicativo.";
const char* const outsideFoldersKey = "Plugin fora das pastas de plugins do sistema: nao foi carregado.";

bool isSlotIndex (int slot)
{
    return slot >= 0 && slot < ExternalFx::numSlots;
}

/**
    Whether a plug-in's file lies inside the folders a scan of its format covers. The known list sits in the user
    folder, where a copied preset pack can bring its own: it is a cache of what the scan found, never a leave
    to map code from anywhere else. A format that names no folders identifies its plug-ins otherwise (the Audio Unit
    registry); this platform has none.
*/
bool isInScannedFolders (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier)
{
    namespace fs = std::filesystem;
    const auto folders = format.getDefaultLocationsToSearch();
    if (folders.getNumPaths() == 0)
        return true;
    const fs::path path (fileOrIdentifier.toStdString());
    if (! path.is_absolute())
        return false;
    // Lexically: "~/.vst3/../Presets/x.vst3" is outside, whatever the scan would find through links inside.
    const auto normal = path.lexically_normal();
    for (int i = 0; i < folders.getNumPaths(); ++i)
    {
        // Compared by path components, not by leading characters. Against the folder /p/vst3,
        // /p/vst3/a/x.vst3 gives "a/x.vst3" and passes, while /p/vst3-old/x.vst3 gives
        // "../vst3-old/x.vst3" and fails. The folder itself gives "." and fails too.
        const auto relative = normal.lexically_relative (fs::path (folders[i].getFullPathName().toStdString()).lexically_normal());
        if (! relative.empty() && relative != "." && *relative.begin() != "..")
            return true;
    }
    return false;
}

// A saved state is "size.chars"; a size the characters cannot hold is refused before anything is allocated.
juce::MemoryBlock decodeState (const juce::String& text)
{
    juce::MemoryBlock state;
    const auto dot = text.indexOfChar ('.');
    // Refuses a text without a dot (-1) and one with no size before it (0). An empty block means
    // "no state" to the callers, which then leave the plug-in at its defaults.
    if (dot <= 0 || ! text.substring (0, dot).containsOnly ("0123456789"))
        return state;
    const auto declared = text.substring (0, dot).getLargeIntValue();
    // Each character carries six bits: four characters hold 24 bits, so "3.ABCD" can be true and
    // "4.ABCD" cannot.
    const auto encodedBits = (juce::int64) (text.length() - dot - 1) * 6;
    if (declared > encodedBits / 8 || ! state.fromBase64Encoding (text))
        state.reset();
    return state;
}

juce::PluginDescription descriptionFromEntry (const juce::var& entry)
{
    juce::PluginDescription description;
    // When the XML cannot be read, the plain name and maker stored beside it still give a missing
    // slot something to show.
    if (const auto xml = rig::bounded::parseXml (entry["plugin"].toString()))
        description.loadFromXml (*xml);
    if (description.name.isEmpty())
        description.name = entry["name"].toString();
    if (description.manufacturerName.isEmpty())
        description.manufacturerName = entry["maker"].toString();
    return description;
}
} // namespace

//======================================================================================================
ExternalFx::EditorWindow::EditorWindow (const juce::String& title, juce::AudioProcessorEditor* editor)
    : juce::DocumentWindow (title, juce::Colour (0xff0b0c0f), juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    // The window takes ownership of the editor and fits itself to the editor's size, which the
    // centring below then keeps.
    setContentOwned (editor, true);
    setResizable (editor->isResizable(), false);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    toFront (true);
}

void ExternalFx::EditorWindow::closeButtonPressed()
{
    // Only hides: deleting the window here would destroy it inside its own callback. The next
    // timer tick sees it hidden and deletes it.
    setVisible (false);
}

//======================================================================================================
ExternalFx::ExternalFx (juce::File userFolder, AudioComponentSource audioComponents)
    : plugins (formatManager, std::move (userFolder), std::move (audioComponents))
{
    // Room reserved ahead, so a plug-in that writes a few events does not make the buffer grow on
    // the audio thread.
    midi.ensureSize (64);
}

ExternalFx::~ExternalFx()
{
    // The timer goes first, then the editors, then the plug-ins: an editor refers to its processor
    // and must not outlive it.
    stopTimer();
    for (int slot = 0; slot < numSlots; ++slot)
        closeEditor (slot);
    // Taken out under the lock, deleted after it.
    std::array<std::unique_ptr<juce::AudioPluginInstance>, numSlots> instances;
    {
        const juce::SpinLock::ScopedLockType guard (slotsLock);
        for (size_t slot = 0; slot < slots.size(); ++slot)
            instances[slot] = std::move (slots[slot].instance);
    }
}

void ExternalFx::notify()
{
    if (onChange)
        onChange();
}

void ExternalFx::updateEnabled()
{
    // Does its work once: nothing switches hosting off again, so later calls return here.
    if (! standalone || enabled.load())
        return;
    // Must be set before the kept value is restored below; fromJson would otherwise just store the
    // value again. The format has to be registered before that too, since creation looks through
    // the registered formats.
    enabled.store (true);
    if (formatManager.getNumFormats() == 0)
        formatManager.addFormat (new juce::VST3PluginFormat()); // no Audio Unit format on this platform
    startTimer (250);
    // The kept value is moved out, because from now on the slots themselves are what toJson
    // writes.
    const auto kept = std::exchange (keptJson, juce::var());
    if (! kept.isVoid())
        fromJson (kept);
}

//======================================================================================================
void ExternalFx::prepare (double newRate, int size)
{
    rate.store (newRate);
    blockSize = size;
    // Held while all the plug-ins are prepared, so none is processed halfway through a change of
    // rate or size. The audio thread does not wait for it: process gives up when the lock is
    // taken.
    const juce::SpinLock::ScopedLockType guard (slotsLock);
    for (auto& slot : slots)
        if (slot.instance != nullptr)
            prepareInstance (slot, *slot.instance);
}

void ExternalFx::prepareInstance (Slot& slot, juce::AudioPluginInstance& instance)
{
    const double preparedRate = rate.load();
    instance.releaseResources();
    instance.setRateAndBufferSizeDetails (preparedRate, blockSize);
    instance.prepareToPlay (preparedRate, blockSize);
    // Read after preparing, from the layout the plug-in really has, which may differ from the one
    // asked for. runSlot chooses its mono or stereo path by these counts.
    slot.numIns = instance.getTotalNumInputChannels();
    slot.numOuts = instance.getTotalNumOutputChannels();
    // At least two, because runSlot writes a left and a right channel even for a plug-in with
    // fewer. One input and two outputs need 2 channels; six inputs and two outputs need 6, as the
    // plug-in reads and writes in the same buffer.
    const int channels = std::max ({ slot.numIns, slot.numOuts, 2 });
    if (slot.buffer.getNumChannels() != channels || slot.buffer.getNumSamples() != blockSize)
    {
        slot.buffer.setSize (channels, blockSize);
        slot.buffer.clear();
    }
}

std::unique_ptr<juce::AudioPluginInstance> ExternalFx::createInstance (const juce::PluginDescription& description,
                                                                        rig::Report& error)
{
    for (auto* format : formatManager.getFormats())
        if (format->getName() == description.pluginFormatName
            && format->fileMightContainThisPluginType (description.fileOrIdentifier))
        {
            // Checked before the marker is written and before the library touches the file, so a
            // refused path loads no code.
            if (! isInScannedFolders (*format, description.fileOrIdentifier))
            {
                error = rig::Report::of (outsideFoldersKey);
                return nullptr;
            }
            // Lives until the return below, so it spans the whole creation; if the program dies in
            // between, the marker remains to name the plug-in.
            const ScopedCreationMark mark (plugins.creationMarker(), description.fileOrIdentifier);
            juce::String libraryError; // the plug-in library's own words, shown as they are
            auto instance = format->createInstanceFromDescription (description, rate.load(), blockSize, libraryError);
            error = rig::Report::asItIs (libraryError);
            return instance;
        }
    error = rig::Report::asItIs (noFormatText);
    return nullptr;
}

// Creates and prepares the new plug-in before the slot is touched, so a failure leaves the slot as it was.
bool ExternalFx::loadInto (int index, const juce::PluginDescription& description, const juce::MemoryBlock* state,
                           rig::Report& error)
{
    // Expects a valid index and hosting switched on; load and fromJson check both.
    error = {};
    auto instance = createInstance (description, error);
    if (instance == nullptr)
    {
        // The library can fail without saying why, and the caller must not take an empty report
        // for success.
        if (error.isEmpty())
            error = rig::Report::of (notFoundKey);
        return false;
    }

    // Side chains and extra outputs are switched off first, since runSlot feeds and reads just the
    // main pair.
    instance->disableNonMainBuses();
    auto layout = instance->getBusesLayout();
    const bool hasInput = ! layout.inputBuses.isEmpty();
    if (hasInput)
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    if (! layout.outputBuses.isEmpty())
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    // Stereo in and out is tried first, then mono in with stereo out. If neither is accepted the
    // plug-in keeps its own layout, and prepareInstance reads the channel counts from that.
    if (! instance->setBusesLayout (layout) && hasInput)
    {
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
        instance->setBusesLayout (layout);
    }
    instance->setNonRealtime (false);
    if (state != nullptr && ! state->isEmpty())
        instance->setStateInformation (state->getData(), (int) state->getSize());

    // A scratch slot that the audio thread cannot see, so preparing and the first block need no
    // lock.
    Slot fresh;
    prepareInstance (fresh, *instance);
    // One block of silence here, on the message thread: hosting layers size their per-block lists on
    // first use, which must not happen on the audio thread.
    juce::MidiBuffer noMidi;
    instance->processBlock (fresh.buffer, noMidi);
    fresh.buffer.clear();
    // The open editor belongs to the plug-in about to be replaced, so it goes before the swap. Up
    // to here nothing in the real slot has changed.
    closeEditor (index);

    auto& slot = slots[(size_t) index];
    {
        // Pointers and counts change together: a new plug-in with the old buffer or channel counts
        // could read past its channels. Only swaps happen under the lock, no allocation or
        // deletion.
        const juce::SpinLock::ScopedLockType guard (slotsLock);
        std::swap (slot.instance, instance);
        std::swap (slot.buffer, fresh.buffer);
        slot.numIns = fresh.numIns;
        slot.numOuts = fresh.numOuts;
    }
    // After the swap this holds the previous plug-in, if there was one; its release and deletion
    // can be slow and stay outside the lock.
    if (instance != nullptr)
        instance->releaseResources();
    instance.reset();

    // These fields need no lock because process does not read them. The bypass is left as it was,
    // so a newly loaded plug-in takes over the slot's setting.
    slot.description = description;
    slot.savedState.reset();
    slot.missing = false;
    slot.lastError = {};
    return true;
}

void ExternalFx::makeMissing (int index, const juce::PluginDescription& description, const juce::MemoryBlock* state,
                              const rig::Report& error)
{
    // Closes the editor before the plug-in it shows is taken and destroyed.
    closeEditor (index);
    if (auto old = takeInstance (index))
        old->releaseResources();
    auto& slot = slots[(size_t) index];
    slot.description = description;
    // Kept so that toJson writes the same settings back, and a preset saved while the plug-in is
    // absent still restores it later.
    slot.savedState = state != nullptr ? *state : juce::MemoryBlock();
    slot.missing = true;
    slot.lastError = error;
    notify();
}

rig::Report ExternalFx::load (int index, const juce::PluginDescription& description, const juce::MemoryBlock* state)
{
    if (! isSlotIndex (index))
        return rig::Report::asItIs ("slot");
    if (! enabled.load())
        return rig::Report::of (hostingOffKey);

    rig::Report error;
    if (loadInto (index, description, state, error))
    {
        notify();
        return {};
    }
    // A working plug-in is never given up for one that cannot be created.
    if (slots[(size_t) index].instance == nullptr)
        makeMissing (index, description, state, error);
    return error;
}

std::unique_ptr<juce::AudioPluginInstance> ExternalFx::takeInstance (int index)
{
    std::unique_ptr<juce::AudioPluginInstance> taken;
    // The swap leaves null in the slot, so process skips it from then on. The caller receives the
    // old plug-in and destroys it without holding the lock; an empty slot gives null.
    const juce::SpinLock::ScopedLockType guard (slotsLock);
    std::swap (taken, slots[(size_t) index].instance);
    return taken;
}

void ExternalFx::clear (int index)
{
    if (! isSlotIndex (index))
        return;
    closeEditor (index);
    if (auto old = takeInstance (index))
        old->releaseResources();
    auto& slot = slots[(size_t) index];
    slot.description = {};
    slot.savedState.reset();
    slot.lastError = {};
    slot.missing = false;
    // Unlike a load, emptying also lifts the bypass, so the next plug-in put here is heard.
    slot.bypass.store (false);
    notify();
}

void ExternalFx::setBypass (int index, bool bypass)
{
    if (! isSlotIndex (index))
        return;
    slots[(size_t) index].bypass.store (bypass);
    notify();
}

ExternalFx::SlotInfo ExternalFx::info (int index) const
{
    SlotInfo view;
    if (! isSlotIndex (index))
        return view;
    const auto& slot = slots[(size_t) index];
    view.loaded = slot.instance != nullptr;
    view.missing = slot.missing;
    view.bypass = slot.bypass.load();
    if (view.loaded || view.missing)
    {
        view.name = slot.description.name;
        view.maker = slot.description.manufacturerName;
        view.format = slot.description.pluginFormatName == "AudioUnit" ? juce::String ("AU")
                                                                        : slot.description.pluginFormatName;
    }
    view.error = slot.lastError;
    return view;
}

juce::AudioPluginInstance* ExternalFx::instanceIn (int index) const
{
    return isSlotIndex (index) ? slots[(size_t) index].instance.get() : nullptr;
}

juce::String ExternalFx::identifierIn (int index) const
{
    return isSlotIndex (index) ? slots[(size_t) index].description.createIdentifierString() : juce::String();
}

int ExternalFx::latencySamples() const
{
    int sum = 0;
    // The slots run one after another, so their delays add up: 64 and 128 samples give 192, or 128
    // with the first bypassed.
    for (const auto& slot : slots)
        if (slot.instance != nullptr && ! slot.bypass.load())
            sum += slot.instance->getLatencySamples();
    return sum;
}

//======================================================================================================
void ExternalFx::openEditor (int index)
{
    if (! isSlotIndex (index) || slots[(size_t) index].instance == nullptr)
        return;
    auto& window = editorWindows[(size_t) index];
    // A window hidden since the last tick still exists and is shown again instead of building a
    // second editor.
    if (window != nullptr)
    {
        window->setVisible (true);
        window->toFront (true);
        return;
    }
    auto& slot = slots[(size_t) index];
    juce::AudioProcessorEditor* editor = slot.instance->hasEditor() ? slot.instance->createEditorIfNeeded() : nullptr;
    // Also catches a plug-in that claims an editor but returns none; the window's constructor
    // needs one.
    if (editor == nullptr)
        editor = new juce::GenericAudioProcessorEditor (*slot.instance);
    window = std::make_unique<EditorWindow> (slot.description.name + " - " + slot.description.manufacturerName, editor);
}

void ExternalFx::closeEditor (int index)
{
    if (auto& window = editorWindows[(size_t) index])
    {
        // Deletes the editor while its window still stands. The index is not checked here, so
        // callers must pass a valid one.
        window->clearContentComponent();
        window.reset();
    }
}

void ExternalFx::timerCallback()
{
    for (int slot = 0; slot < numSlots; ++slot)
        if (editorWindows[(size_t) slot] != nullptr && ! editorWindows[(size_t) slot]->isVisible())
            closeEditor (slot);
    if (plugins.isScanning())
    {
        // Each tick runs one slice of the scan, which keeps the message thread responsive. When no
        // slice is left, the timer returns to its slow pace of 250 ms.
        if (! plugins.scanStep())
            startTimer (250);
        notify();
    }
}

void ExternalFx::startScan()
{
    if (! enabled.load() || plugins.isScanning())
        return;
    plugins.startScan();
    // Short ticks while scanning, so the slices follow each other closely; timerCallback restores
    // the slow rate at the end.
    startTimer (20);
    notify();
}

//======================================================================================================
void ExternalFx::process (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    // An empty buffer must leave here, since the load is divided by n below, and both main
    // channels are read and written without further checks.
    if (n <= 0 || ! enabled.load (std::memory_order_relaxed) || buffer.getNumChannels() < 2)
        return;
    // A failed try leaves the buffer as it came and the load reading unchanged; waiting could make
    // the audio thread miss its deadline.
    const juce::SpinLock::ScopedTryLockType guard (slotsLock);
    if (! guard.isLocked())
        return;

    const auto started = platform::microsecondsNow();
    bool ran = false;
    // Each slot works on the result of the one before. A buffer longer than the size prepared for
    // skips the slot, because its scratch memory could not hold it.
    for (auto& slot : slots)
        if (slot.instance != nullptr && ! slot.bypass.load (std::memory_order_relaxed) && slot.buffer.getNumSamples() >= n)
        {
            runSlot (slot, buffer, n);
            ran = true;
        }

    // A running average: nine tenths of the old value and one tenth of the new share. At 48000 Hz,
    // 480 samples last 10 ms; 2.5 ms of work is a share of 0.25, so a reading of 0 moves to 0.025.
    // With no slot run, it fades by a tenth per buffer.
    float load = 0.9f * smoothedLoad.load (std::memory_order_relaxed);
    if (ran)
    {
        const double elapsed = (double) platform::elapsedSince (started, platform::microsecondsNow()) * 1.0e-6;
        load += 0.1f * (float) (rate.load (std::memory_order_relaxed) * elapsed / n);
    }
    smoothedLoad.store (load, std::memory_order_relaxed);
}

void ExternalFx::runSlot (Slot& slot, juce::AudioBuffer<float>& buffer, int n) noexcept
{
    auto& scratch = slot.buffer;
    // Clears what the last block left, so channels beyond the first two enter the plug-in silent.
    scratch.clear (0, n);
    if (slot.numIns == 1)
    {
        if (! buffer.hasBeenCleared())
        {
            auto* mono = scratch.getWritePointer (0);
            // Half of each side, so the mix stays within the range of the inputs: 0.8 and 0.4 give
            // 0.6.
            juce::FloatVectorOperations::copyWithMultiply (mono, buffer.getReadPointer (0), 0.5f, n);
            juce::FloatVectorOperations::addWithMultiply (mono, buffer.getReadPointer (1), 0.5f, n);
        }
    }
    else
    {
        scratch.copyFrom (0, 0, buffer, 0, 0, n);
        scratch.copyFrom (1, 0, buffer, 1, 0, n);
    }

    // Refers to the slot's own memory: the plug-in sees exactly n samples and nothing is allocated.
    juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), n);
    // The event buffer is shared by the slots; emptying it keeps one plug-in's output from
    // reaching the next.
    midi.clear();
    slot.instance->processBlock (view, midi);

    if (view.hasBeenCleared())
    {
        buffer.clear (0, 0, n);
        buffer.clear (1, 0, n);
        return;
    }
    buffer.copyFrom (0, 0, view, 0, 0, n);
    // A single output is copied to both sides, so a mono plug-in does not silence the right
    // channel. Channels beyond the first two are left untouched.
    buffer.copyFrom (1, 0, view, slot.numOuts >= 2 ? 1 : 0, 0, n);
}

//======================================================================================================
juce::var ExternalFx::toJson() const
{
    // With hosting off the value received is handed back unchanged, so loading and saving a preset
    // there keeps its plug-ins.
    if (! enabled.load())
        return keptJson;

    juce::Array<juce::var> entries;
    bool any = false;
    for (const auto& slot : slots)
    {
        if (slot.instance == nullptr && ! slot.missing)
        {
            // A void entry holds the place, so the later plug-ins return to their own slots.
            entries.add ({});
            continue;
        }
        any = true;
        // A running plug-in is asked for its current state; a missing one gives back the state it
        // was asked for with.
        juce::MemoryBlock state;
        if (slot.instance != nullptr)
            slot.instance->getStateInformation (state);
        else
            state = slot.savedState;

        auto* entry = new juce::DynamicObject();
        const auto xml = slot.description.createXml();
        entry->setProperty ("plugin", xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        entry->setProperty ("name", slot.description.name);
        entry->setProperty ("maker", slot.description.manufacturerName);
        entry->setProperty ("bypass", slot.bypass.load());
        entry->setProperty ("state", state.toBase64Encoding());
        entries.add (juce::var (entry));
    }
    return any ? juce::var (entries) : juce::var();
}

void ExternalFx::fromJson (const juce::var& value)
{
    if (! enabled.load())
    {
        keptJson = value;
        return;
    }

    const auto* entries = value.getArray();
    for (int index = 0; index < numSlots; ++index)
    {
        auto& slot = slots[(size_t) index];
        // A short array, or a value that is no array, yields void here, and the slots without an
        // entry are emptied.
        const auto entry = entries != nullptr && index < entries->size() ? (*entries)[index] : juce::var();
        if (! entry.isObject())
        {
            if (slot.instance != nullptr || slot.missing)
                clear (index);
            continue;
        }

        const auto description = descriptionFromEntry (entry);
        const auto state = decodeState (entry["state"].toString());
        // A preset is outside input: only a plug-in the scan found, and from the file the scan found it in, runs.
        const auto known = plugins.knownEntryFor (description);
        rig::Report error;
        if (! known.has_value())
            makeMissing (index, description, &state, rig::Report::of (notFoundKey));
        else if (slot.instance != nullptr && slot.description.isDuplicateOf (*known))
        {
            // The slot already runs this plug-in, so its state is set in place: no new creation,
            // no gap in the sound, and an open editor stays.
            if (! state.isEmpty())
                slot.instance->setStateInformation (state.getData(), (int) state.getSize());
        }
        else if (! loadInto (index, *known, &state, error))
            makeMissing (index, description, &state, error);
        // Set last and for every outcome, because neither loadInto nor makeMissing touches it.
        slot.bypass.store ((bool) entry["bypass"]);
    }
    // makeMissing may have notified already, but before the bypass was set; this call reports the
    // finished slots.
    notify();
}
} // namespace services
