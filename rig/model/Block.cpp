#include "rig/model/Block.h"

#include "rig/model/FreedMemory.h"
#include "rig/model/LoadTexts.h"

#include <cmath>

namespace rig
{
// The type's factory lives beside the block it makes, so the type's own file needs nothing of Block.
std::unique_ptr<Block> BlockType::create() const
{
    return factory ? factory (*this) : nullptr;
}

Block::Block (const BlockType& typeOfBlock) : blockType (typeOfBlock)
{
    const auto numParams = (int) blockType.params.size();
    for (int i = 0; i < maxParams; ++i)
    {
        const float def = i < numParams ? blockType.params[(size_t) i].def : 0.0f;
        liveValues[(size_t) i].store (def, std::memory_order_relaxed);
        for (auto& scene : sceneValues)
            scene[(size_t) i].store (def, std::memory_order_relaxed);
    }
    for (auto& sceneIsOn : sceneOn)
        sceneIsOn.store (true, std::memory_order_relaxed);
}

Block::~Block()
{
    if (getLoadedFile() != juce::File())
        noteFreedFileMemory();
}

void Block::setLiveValue (int index, float value) noexcept
{
    if (isParameter (index))
        liveValues[(size_t) index].store (heldToRange (index, value), std::memory_order_relaxed);
}

void Block::setLiveAndSceneValue (int index, float value) noexcept
{
    if (! isParameter (index))
        return;
    const float held = heldToRange (index, value);
    liveValues[(size_t) index].store (held, std::memory_order_relaxed);
    sceneValues[(size_t) sceneIndex()][(size_t) index].store (held, std::memory_order_relaxed);
}

void Block::setOnInScene (bool shouldBeOn) noexcept
{
    setOnInScene (shouldBeOn, sceneIndex());
}

void Block::setOnInScene (bool shouldBeOn, int scene) noexcept
{
    on.store (shouldBeOn, std::memory_order_relaxed);
    sceneOn[heldToScene (scene)].store (shouldBeOn, std::memory_order_relaxed);
}

void Block::setSceneValue (int scene, int index, float value) noexcept
{
    if (isParameter (index))
        sceneValues[heldToScene (scene)][(size_t) index].store (heldToRange (index, value), std::memory_order_relaxed);
}

void Block::setValueInEveryScene (int index, float value) noexcept
{
    if (! isParameter (index))
        return;
    const float held = heldToRange (index, value);
    for (auto& scene : sceneValues)
        scene[(size_t) index].store (held, std::memory_order_relaxed);
}

void Block::toggleOnInScene() noexcept
{
    bool wasOn = on.load();
    while (! on.compare_exchange_weak (wasOn, ! wasOn))
    {
    }
    sceneOn[(size_t) sceneIndex()].store (! wasOn, std::memory_order_relaxed);
}

bool Block::isParameter (int index) const noexcept
{
    return index >= 0 && index < (int) blockType.params.size() && index < maxParams;
}

float Block::heldToRange (int index, float value) const noexcept
{
    const auto& spec = blockType.params[(size_t) index];
    return std::isfinite (value) ? spec.clamp (value) : spec.def;
}

FadeMove Block::moveBypassFade (bool shouldBeOn, float step) noexcept
{
    return moveFade (bypassFade, shouldBeOn ? 1.0f : 0.0f, step);
}

FadeMove Block::movePresence (float heard, int numSamples, float step) noexcept
{
    if (heard > 0.0f && arrivalWait > 0)
    {
        arrivalWait = std::max (arrivalWait - numSamples, 0);
        return { presence, presence };
    }
    return moveFade (presence, heard, step);
}

void Block::fadeFileSound (juce::AudioBuffer<float>& buffer, int numSamples, float step) noexcept
{
    // With no file in yet the block's processing is its input: the dry guitar, often louder than the rig. A block
    // that was heard (one the player left empty and now loads a file into) and fades to its file by itself goes on
    // with that input until the file is in, and then fades from it to the file: no silence beyond its own fades.
    // Any other block that was heard fades its input out instead of cutting it. The file's sound comes in only once
    // the block has finished its own fade from that input to it: brought in meanwhile, the rising fade here and the
    // block's falling one would let the dry guitar through between them.
    if (fileSoundHeard && fileFade >= 1.0f && fadesToEachFile())
        return;
    if (isAwaitingFile() || (fileFade < 1.0f && soundChanging()))
    {
        if (! fileSoundHeard || fileFade <= 0.0f)
        {
            fileFade = 0.0f;
            buffer.clear (0, numSamples);
            return;
        }
        const auto [from, to] = moveFade (fileFade, 0.0f, step);
        buffer.applyGainRamp (0, numSamples, from, to);
        return;
    }
    fileSoundHeard = true;
    if (fileFade >= 1.0f)
        return;
    const auto [from, to] = moveFade (fileFade, 1.0f, step);
    buffer.applyGainRamp (0, numSamples, from, to);
}

void Block::applyScene (int scene) noexcept
{
    const auto& values = sceneValues[heldToScene (scene)];
    for (size_t i = 0; i < blockType.params.size(); ++i)
        liveValues[i].store (values[i].load (std::memory_order_relaxed), std::memory_order_relaxed);
    on.store (sceneOn[heldToScene (scene)].load (std::memory_order_relaxed), std::memory_order_relaxed);
}

Report Block::loadFile (const juce::File&)
{
    return Report::of (loadTexts::noFiles);
}

Report Block::fileProblem() const
{
    if (auto failed = files.failureLeavingNothing(); ! failed.isEmpty())
        return failed;
    if (! files.isMissing())
        return {};
    if (auto why = files.whyNotLoaded(); ! why.isEmpty())
        return why;
    return Report::of (loadTexts::fileNotFound, files.requested().getFullPathName());
}

Report Block::failedPick() const
{
    return files.failureBesidePlaying();
}

juce::String Block::getFileLabel() const
{
    const auto file = getLoadedFile();
    if (file == juce::File())
        return {};
    return file.getFileNameWithoutExtension();
}

juce::String Block::displayName() const
{
    if (auto label = getFileLabel(); label.isNotEmpty())
        return label;
    const auto& params = blockType.params;
    if (! params.empty() && params.front().id == "type" && ! params.front().choices.isEmpty())
    {
        const auto& choices = params.front().choices;
        return choices[juce::jlimit (0, choices.size() - 1, juce::roundToInt (value (0)))];
    }
    return blockType.name;
}

FxBlock::FxBlock (const BlockType& blockType) : Block (blockType), channelsParam (blockType.paramIndex ("canais"))
{
}

void FxBlock::process (juce::AudioBuffer<float>& buffer, int numSamples, const ProcessInfo& info)
{
    if (channelsParam >= 0 && std::lround (value (channelsParam)) == 1)
    {
        render (buffer, numSamples, info, true);
        return;
    }

    auto* left = buffer.getWritePointer (0);
    const auto* right = buffer.getReadPointer (1);
    for (int i = 0; i < numSamples; ++i)
        left[i] = (left[i] + right[i]) * 0.5f;

    render (buffer, numSamples, info, false);

    if (numSamples >= 1 && ! buffer.hasBeenCleared())
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
}
} // namespace rig
