// The twelve footswitches in their three foot modes, their labels, scene and switch names, and tap tempo.
#include "app/footswitches/Footswitches.h"

#include "services/settings/AppSettings.h"

namespace tv
{
namespace
{
constexpr int maxNameLength = 32;

bool isRow (int row)
{
    return rig::FootswitchTable::isRow (row);
}

juce::String cutName (const juce::String& name)
{
    // Trimming comes first so that leading blanks do not use up the length; a name of blanks alone
    // ends up empty.
    return name.trim().substring (0, maxNameLength);
}
} // namespace

Footswitches::Footswitches (juce::PropertiesFile& settingsFile, rig::Rig& r, ControlParameters& c, PresetLibrary& p,
                            Tempo& t, StatusLine& s)
    : settings (settingsFile), rig (r), controls (c), presets (p), tempo (t), status (s)
{
    // A stored number outside the three modes is pulled to the nearest one, so 7 becomes preset;
    // with nothing stored the mode is stomp.
    footMode.store (juce::jlimit ((int) stomp, (int) preset, settings.getIntValue (services::settingKeys::footMode, stomp)));
}

void Footswitches::setFootswitch (int row, bool on)
{
    if (! isRow (row))
        return;
    // Applied here and again by the rig section once it sees the parameter move: here so that the views and a
    // save see the press at once, even while no audio runs; there because the host moves the parameter too,
    // without passing here. The second application writes the same values.
    rig.applyFootswitch (row, on);
    controls.setFootswitch (row, on);
    status.changed();
}

void Footswitches::pressFootswitch (int row)
{
    if (! isRow (row))
        return;
    switch (footMode.load())
    {
        case preset:
            // With eight presets to a bank, row 2 in bank 1 picks preset index 10, counted from 0.
            // The last branch needs no test for nextBankRow, since isRow has ruled out rows beyond
            // it.
            if (row < PresetLibrary::presetsPerBank)
                presets.selectPresetIndex (row + PresetLibrary::presetsPerBank * presets.getPresetBank());
            else if (row == previousPresetRow || row == nextPresetRow)
                presets.stepPreset (row == previousPresetRow ? -1 : 1);
            else
                presets.stepPresetBank (row == previousBankRow ? -1 : 1);
            return;
        case scene:
            // Rows beyond the scenes do nothing in this mode, and the return keeps them from
            // switching blocks as in stomp mode.
            if (row < rig::Rig::numScenes)
                selectScene (row);
            return;
        default:
            break;
    }
    // A momentary press sets the row on whatever its state was; releaseFootswitch is what sets it
    // off again.
    if (rig.footswitch (row).momentary)
    {
        setFootswitch (row, true);
        return;
    }
    setFootswitch (row, ! isOn (row));
}

bool Footswitches::isOn (int row) const
{
    // The rig has the last word on the state and is handed the parameter's value to judge it by.
    return rig.isFootswitchOn (row, controls.footswitchOn (row));
}

void Footswitches::releaseFootswitch (int row)
{
    if (footMode.load() == stomp && rig.footswitch (row).momentary)
        setFootswitch (row, false);
}

void Footswitches::selectScene (int sceneIndex)
{
    controls.selectScene (sceneIndex);
}

void Footswitches::setFootMode (FootMode mode)
{
    // A cast can give the enum a value outside its names, so it is held to the same range as in
    // the constructor before it is both used and saved.
    const int stored = juce::jlimit ((int) stomp, (int) preset, (int) mode);
    footMode.store (stored);
    settings.setValue (services::settingKeys::footMode, stored);
    if (stored == preset)
        presets.showCurrentBank();
    status.changed();
}

void Footswitches::tapTempo (double timeSeconds)
{
    tempo.tapTempo (timeSeconds);
    status.changed();
}

//======================================================================================================
Footswitches::NamedBlocks Footswitches::namedBlocks (int row) const
{
    if (! isRow (row))
        return {};
    // The row's own blocks take precedence over its functions. Three of them give the first one
    // and 2 others, even if they share a name.
    if (const auto own = rig.footswitchBlocks (row); ! own.empty())
        return { own.front(), (int) own.size() - 1 };

    // A function names its block even when the block lacks its parameter: the row still shows what it is for.
    NamedBlocks named;
    juce::StringArray names;
    // The order of the tests matters: a missing block is passed over before its name is read, and
    // a name seen before adds nothing. Two blocks both shown as Delay and one as Reverb make 1
    // other.
    for (const auto& function : rig.footswitch (row).functions)
        if (const auto* block = rig.findBlock (function.uid); block != nullptr && names.addIfNotAlreadyThere (block->displayName()))
            if (named.first == nullptr)
                named.first = block;
    // With no names found the subtraction gives -1, which is raised to 0.
    named.others = juce::jmax (0, names.size() - 1);
    return named;
}

juce::String Footswitches::footswitchCategory (int row) const
{
    const auto* block = rig.drivenBlocks (row).first();
    return block != nullptr ? rig::categoryName (block->type().category) : juce::String();
}

std::vector<Footswitches::StatePart> Footswitches::footswitchState (int row, bool on) const
{
    if (! isRow (row))
        return {};
    // Blocks and functions are read from the same drive, so both lists describe one state of the
    // rig.
    const auto drive = rig.footswitchDrive (row);
    std::vector<StatePart> parts;
    // The row's own blocks add parts for the on state only; what the off state shows comes from
    // the functions alone.
    if (on)
        for (const auto* block : drive.blocks())
            parts.push_back ({ StatePart::blockOn, block });

    for (const auto& function : drive.functions())
    {
        const auto& block = *function.block;
        const float value = on ? function.on : function.off;
        // A negative param means the function switches the block itself, with anything over 0.5 as
        // on. A function with off value 1 and on value 0 therefore adds its block to the off
        // state.
        if (function.param < 0)
        {
            if (value > 0.5f)
                parts.push_back ({ StatePart::blockOn, &block });
            continue;
        }
        const auto& spec = block.type().params[(size_t) function.param];
        // A continuous parameter is listed with its value in either state, while a toggle is
        // listed only when it is set.
        if (! spec.toggle)
            parts.push_back ({ StatePart::value, &block, &spec, value });
        else if (value > 0.5f)
            parts.push_back ({ StatePart::toggleOn, &block, &spec, value });
    }
    return parts;
}

Footswitches::Label Footswitches::footswitchLabel (int row) const
{
    switch (footMode.load())
    {
        case preset:
            // The rows that step presets and banks get no label, and neither does a preset whose
            // display name is empty.
            if (row < 0 || row >= PresetLibrary::presetsPerBank)
                return {};
            if (auto name = presets.presetDisplayName (row + PresetLibrary::presetsPerBank * presets.getPresetBank()); name.isNotEmpty())
                return { Label::name, std::move (name) };
            return {};
        case scene:
            if (row >= 0 && row < rig::Rig::numScenes)
                return { Label::scene, rig.customSceneName (row), row };
            return {};
        default:
            break;
    }
    // This test comes before the custom name, so a row whose blocks are all gone shows nothing
    // even if it was named.
    if (namedBlocks (row).first == nullptr)
        return {};
    if (const auto& custom = rig.footswitch (row).name; custom.isNotEmpty())
        return { Label::name, custom };
    // Without blocks of its own the row got past the test above through its functions, so its
    // label tells what they do in each state.
    if (rig.footswitchBlocks (row).empty())
        return { Label::stateSwitch, {} };
    return { Label::blocks, {} };
}

void Footswitches::setFootswitchName (int row, const juce::String& name)
{
    if (! isRow (row))
        return;
    rig.setFootswitchName (row, cutName (name));
    status.changed();
}

void Footswitches::setSceneName (int sceneIndex, const juce::String& name)
{
    if (sceneIndex < 0 || sceneIndex >= rig::Rig::numScenes)
        return;
    rig.setSceneName (sceneIndex, cutName (name));
    status.changed();
}

//======================================================================================================
bool Footswitches::hasAssignment (int row) const
{
    return ! rig.drivenBlocks (row).empty();
}

bool Footswitches::stateToReapply (int row) const
{
    // A row with nothing assigned counts as off even if its switch stands on, so its first
    // assignment starts switched off.
    return hasAssignment (row) && isOn (row);
}

void Footswitches::setFootswitchFunctions (int row, std::vector<int> uids, std::vector<rig::FootswitchAction> actions)
{
    if (! isRow (row))
        return;
    // Read before the functions are replaced, because hasAssignment and isOn would then answer for
    // the new ones. Setting the row afterwards gives the new functions the value for that state.
    const bool state = stateToReapply (row);
    rig.setFootswitchFunctions (row, std::move (uids), std::move (actions));
    setFootswitch (row, state);
}

void Footswitches::setMomentary (int row, bool momentary)
{
    if (! isRow (row))
        return;
    rig.setFootswitchMomentary (row, momentary);
    // Turning momentary off leaves the row's state alone.
    if (momentary)
        setFootswitch (row, false);
}

void Footswitches::clearFootswitch (int row)
{
    if (! isRow (row))
        return;
    // The row is emptied first, so that switching it off runs with the assignment already removed.
    rig.assignFootswitch (row, -1);
    setFootswitch (row, false);
}

void Footswitches::setFootswitchColour (int row, std::uint32_t colour)
{
    if (! isRow (row))
        return;
    rig.setFootswitchColour (row, colour);
    status.changed();
}

//======================================================================================================
void Footswitches::showStageView (bool open)
{
    gigViewOpen.store (open);
    status.changed();
}

void Footswitches::requestAssign (int row, int uid, const juce::String& param)
{
    // Stored before the two calls below report a change, so that a view reacting to either finds
    // the assignment waiting.
    pendingFootswitchAssign = { row, uid, param };
    setFootMode (stomp);
    showStageView (true);
}

Footswitches::PendingAssign Footswitches::takePendingAssign()
{
    // The exchange leaves a default assignment with row -1 behind, so each request is handed out
    // once.
    return std::exchange (pendingFootswitchAssign, {});
}
} // namespace tv
