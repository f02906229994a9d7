#pragma once

#include "ui/widgets/PickList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace rig
{
class Block;
class Rig;
struct BlockType;
struct ParamSpec;
} // namespace rig

namespace tv
{
class Footswitches;
class PresetLibrary;
} // namespace tv

namespace ui
{
/**
    Adds one function to a footswitch: a block of the rig, then its on state or one of its parameters, then the
    values for the pedal off and on. "Adicionar ao FS" writes it at once, in place of any function of the same
    block and parameter, and puts the footswitch back in its state. It covers the stage view whole and hides
    itself; the stage view closes it when a preset is loaded under it, and the chosen block is held by uid and
    type, so a block that has gone or changed is never read or written. Each value area scrolls its own
    buttons, so every choice stays inside it. Its controls carry component IDs: "blocks" and "params" (the two
    lists), "offChoices" and "onChoices" (the scrolled rows of value buttons), "offSlider" and "onSlider", "add",
    "cancel" and "close". Message thread.
*/
class FsAddDialog : public juce::Component
{
public:
    /** A dialog that reads the rig and the preset it is on and writes through the footswitches. */
    FsAddDialog (tv::Footswitches& footswitches, const rig::Rig& rig, const tv::PresetLibrary& presets);
    ~FsAddDialog() override;

    /** What the dialog calls after a function was added. */
    void setOnAdded (std::function<void()> callback);

    /** Shows the dialog for footswitch `fs` (clamped to 0..11) with the block `uid` (the first block when it is
        not in the rig) and its parameter `param` (the on state when empty or unknown) chosen. */
    void open (int fs, int uid, const juce::String& param);
    /** Hides the dialog when a preset has been loaded since it opened. */
    void closeIfPresetChanged();

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:

    void selectBlock (int row);
    void selectParam (int row);
    /** Recreates the value buttons or sliders for the chosen parameter. */
    void buildValueControls();
    /** "Block › parameter: off → on" for the current choice; empty without a block. */
    juce::String summary() const;
    /** Writes the function to the footswitch, hides the dialog and tells the owner. */
    void add();
    /** The chosen block while it is still the block chosen (same uid and type, same preset); else nullptr. */
    rig::Block* chosenBlock() const;
    /** The chosen parameter; nullptr for the on state or without a chosen block. */
    const rig::ParamSpec* chosenParam() const;
    /** The labels of the chosen parameter's values; empty for a continuous one. */
    juce::StringArray currentLabels() const;
    /** The block of list row `row` while it is the block listed there (same type as when listed). */
    rig::Block* listedBlock (int row) const;
    void paintBlockRow (int row, juce::Graphics& g, juce::Rectangle<float> area, bool selected) const;
    void paintParamRow (int row, juce::Graphics& g, juce::Rectangle<float> area, bool selected) const;
    void recolourChoices();
    void close();
    bool isCurrent() const;

    tv::Footswitches& footswitches;
    const rig::Rig& rig;
    const tv::PresetLibrary& presets;
    std::function<void()> onAdded;
    int fs = 0;
    std::vector<int> blockUids;
    int blockIndex = -1;
    int paramIndex = -1;
    float offValue = 0.0f, onValue = 1.0f;
    juce::OwnedArray<juce::TextButton> offChoiceButtons, onChoiceButtons;
    juce::Slider offSlider, onSlider;
    juce::TextButton cancelButton, addButton, closeButton;
    juce::Rectangle<int> panelArea, blockColumn, paramColumn, valueColumn, offArea, onArea;
    /** The scrolled homes of the two rows of value buttons, inside `offArea` and `onArea`. */
    juce::Viewport offChoices, onChoices;
    std::vector<const rig::BlockType*> blockTypes; // the listed blocks' types, by row
    int openedPresetCount = 0;
    // Last: the lists count their rows as they are built, from the members above.
    PickList blockList, paramList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FsAddDialog)
};
} // namespace ui
