// The twelve footswitches in their three foot modes, their labels, scene and switch names, and tap tempo.
#include "app/BrevoxProcessor.h"

#include "rig/services/AppSettings.h"

namespace
{
constexpr int maxNameLength = 32;

bool isRow (int row)
{
    return row >= 0 && row < rig::Rig::numFootswitches;
}

juce::String blockLabel (const rig::Block& block)
{
    const auto file = block.getFileLabel();
    return file.isNotEmpty() ? file : block.type->name;
}

/** The first label, followed by " +" and how many more there are. */
juce::String firstAndCount (const juce::StringArray& labels)
{
    if (labels.isEmpty())
        return {};
    return labels.size() == 1 ? labels[0] : labels[0] + " +" + juce::String (labels.size() - 1);
}

juce::String cutName (const juce::String& name)
{
    return name.trim().substring (0, maxNameLength);
}
} // namespace

void BrevoxProcessor::setFootswitch (int row, bool on)
{
    if (! isRow (row))
        return;
    const auto scene = (size_t) juce::jlimit (0, rig::Rig::numScenes - 1, rig.scene.load());
    const auto switchBlock = [scene] (rig::Block& block, bool blockOn) {
        block.on.store (blockOn);
        block.sceneOn[scene].store (blockOn);
    };

    for (auto* block : rig.footswitchBlocks (row))
        switchBlock (*block, on);
    for (const auto& function : rig.footswitchFunctions[(size_t) row])
    {
        auto* block = rig.findBlock (function.uid);
        if (block == nullptr)
            continue;
        const float value = on ? function.on : function.off;
        if (function.param.isEmpty())
        {
            switchBlock (*block, value > 0.5f);
            continue;
        }
        // Looked up by id every time: the block may have changed type since the function was made.
        const int index = block->type->paramIndex (function.param);
        if (index >= 0)
            block->liveValues[(size_t) index].store (block->type->params[(size_t) index].clamp (value));
    }
    controls.setFootswitch (row, on);
    sendChangeMessage();
}

void BrevoxProcessor::pressFootswitch (int row)
{
    if (! isRow (row))
        return;
    switch (footMode.load())
    {
        case preset:
            if (row < tv::PresetLibrary::presetsPerBank)
                presets.selectPresetIndex (row + tv::PresetLibrary::presetsPerBank * presets.getPresetBank());
            else if (row == 8 || row == 9)
                presets.stepPreset (row == 8 ? -1 : 1);
            else
                presets.stepPresetBank (row == 10 ? -1 : 1);
            return;
        case scene:
            if (row < rig::Rig::numScenes)
                selectScene (row);
            return;
        default:
            break;
    }
    if (rig.footswitchMomentary[(size_t) row])
    {
        setFootswitch (row, true);
        return;
    }
    const auto blocks = rig.footswitchBlocks (row);
    const bool isOn = blocks.empty() ? controls.footswitchOn (row) : blocks.front()->on.load();
    setFootswitch (row, ! isOn);
}

void BrevoxProcessor::releaseFootswitch (int row)
{
    if (footMode.load() == stomp && isRow (row) && rig.footswitchMomentary[(size_t) row])
        setFootswitch (row, false);
}

void BrevoxProcessor::selectScene (int sceneIndex)
{
    controls.selectScene (sceneIndex);
}

void BrevoxProcessor::setFootMode (FootMode mode)
{
    const int stored = juce::jlimit ((int) stomp, (int) preset, (int) mode);
    footMode.store (stored);
    settings.setValue (rig::settingKeys::footMode, stored);
    if (stored == preset)
        presets.showCurrentBank();
    sendChangeMessage();
}

void BrevoxProcessor::tapTempo (double timeSeconds)
{
    constexpr double longestGap = 2.0;
    constexpr size_t tapsKept = 5;
    const double t = timeSeconds < 0.0 ? juce::Time::getMillisecondCounterHiRes() * 0.001 : timeSeconds;
    if (! tapTimes.empty() && (t <= tapTimes.back() || t - tapTimes.back() > longestGap))
        tapTimes.clear();
    tapTimes.push_back (t);
    if (tapTimes.size() > tapsKept)
        tapTimes.erase (tapTimes.begin());

    if (tapTimes.size() >= 2)
    {
        const double interval = (tapTimes.back() - tapTimes.front()) / (double) (tapTimes.size() - 1);
        manualBpm.store (juce::jlimit (30.0, 300.0, 60.0 / interval));
        useHostTempo.store (false);
    }
    tapSample.store (samplesProcessed.load());
    sendChangeMessage();
}

//======================================================================================================
juce::String BrevoxProcessor::footswitchBlockName (int row) const
{
    if (! isRow (row))
        return {};
    juce::StringArray labels;
    if (const auto blocks = rig.footswitchBlocks (row); ! blocks.empty())
    {
        for (auto* block : blocks)
            labels.add (blockLabel (*block));
        return firstAndCount (labels);
    }
    for (const auto& function : rig.footswitchFunctions[(size_t) row])
        if (auto* block = rig.findBlock (function.uid))
            labels.addIfNotAlreadyThere (blockLabel (*block));
    return firstAndCount (labels);
}

juce::String BrevoxProcessor::footswitchCategory (int row) const
{
    if (! isRow (row))
        return {};
    const auto blocks = rig.footswitchBlocks (row);
    const rig::Block* block = blocks.empty() ? nullptr : blocks.front();
    for (const auto& function : rig.footswitchFunctions[(size_t) row])
    {
        if (block != nullptr)
            break;
        block = rig.findBlock (function.uid);
    }
    return block != nullptr ? rig::categoryName (block->type->category) : juce::String();
}

juce::String BrevoxProcessor::footswitchStateText (int row, bool on) const
{
    if (! isRow (row))
        return {};
    juce::StringArray parts;
    if (on)
        for (auto* block : rig.footswitchBlocks (row))
            parts.addIfNotAlreadyThere (blockLabel (*block));

    for (const auto& function : rig.footswitchFunctions[(size_t) row])
    {
        const auto* block = rig.findBlock (function.uid);
        if (block == nullptr)
            continue;
        const float value = on ? function.on : function.off;
        if (function.param.isEmpty())
        {
            if (value > 0.5f)
                parts.addIfNotAlreadyThere (blockLabel (*block));
            continue;
        }
        const int index = block->type->paramIndex (function.param);
        if (index < 0)
            continue;
        const auto& spec = block->type->params[(size_t) index];
        if (! spec.toggle)
            parts.add (spec.format (value));
        else if (value > 0.5f)
            parts.addIfNotAlreadyThere (spec.name);
    }
    return parts.isEmpty() ? juce::String::fromUTF8 ("\xe2\x80\x94") : parts.joinIntoString (" + ");
}

juce::String BrevoxProcessor::footswitchLabel (int row) const
{
    switch (footMode.load())
    {
        case preset:
            return row >= 0 && row < tv::PresetLibrary::presetsPerBank
                     ? presets.presetDisplayName (row + tv::PresetLibrary::presetsPerBank * presets.getPresetBank())
                     : juce::String();
        case scene:
            return row >= 0 && row < rig::Rig::numScenes ? rig.sceneName (row) : juce::String();
        default:
            break;
    }
    const auto blockName = footswitchBlockName (row);
    if (blockName.isEmpty())
        return {};
    if (const auto& custom = rig.footswitchNames[(size_t) row]; custom.isNotEmpty())
        return custom;
    if (rig.footswitchBlocks (row).empty())
        return footswitchStateText (row, false) + juce::String::fromUTF8 (" \xe2\x87\x84 ") + footswitchStateText (row, true);
    return blockName;
}

void BrevoxProcessor::setFootswitchName (int row, const juce::String& name)
{
    if (! isRow (row))
        return;
    rig.footswitchNames[(size_t) row] = cutName (name);
    sendChangeMessage();
}

void BrevoxProcessor::setSceneName (int sceneIndex, const juce::String& name)
{
    if (sceneIndex < 0 || sceneIndex >= rig::Rig::numScenes)
        return;
    rig.sceneNames[(size_t) sceneIndex] = cutName (name);
    sendChangeMessage();
}
