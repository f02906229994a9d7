#pragma once

#include <juce_core/juce_core.h>

namespace rig
{
class Rig;
} // namespace rig

namespace tv
{
class Footswitches;
} // namespace tv

/**
    The words of the footswitches and scenes, put together once from what the rig and the footswitches hand out
    and shown in the current interface language. Message thread.
*/
namespace ui
{
/** "Cena A" to "Cena F" in the interface language: a scene's own letter, as a scene without a name shows it. */
juce::String sceneLabel (int scene);

/** The scene's custom name (through `trAuto`, as every stored name), else its `sceneLabel`; scenes out of range
    read as the nearest one. */
juce::String sceneName (const rig::Rig& rig, int scene);

/** What row `row` switches: its first block's name (`blockName`), followed by " +" and how many more names
    there are; empty when it names no block. */
juce::String footswitchBlockName (const tv::Footswitches& footswitches, int row);

/** What row `row` does when `on`: block names, toggle names and values joined by " + " (block and toggle names
    once each); "—" when there is nothing to show. */
juce::String footswitchStateText (const tv::Footswitches& footswitches, int row, bool on);

/** The switch's label in the current foot mode: a custom name, a preset's or scene's name, what a row of
    functions does off and on ("10% ⇄ 60%"), or the blocks it switches; empty for a switch without one. */
juce::String footswitchLabel (const tv::Footswitches& footswitches, int row);
} // namespace ui
