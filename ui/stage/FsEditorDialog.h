#pragma once

#include "ui/look/Colours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace rig
{
class Block;
class Rig;
struct BlockType;
} // namespace rig

namespace tv
{
class Footswitches;
class PresetLibrary;
} // namespace tv

namespace ui
{
/**
    Edits one footswitch from the stage view: its name on the pedal, latching or held, its colour and its list
    of functions (a block switched on and off, or one parameter moved between a value for the pedal off and one
    for the pedal on). Every change goes to the rig at once. It covers the stage view whole, dimming it, and
    hides itself; the stage view closes it when a preset is loaded under it, and every write checks that the
    rig is still the one it was opened on. The function rows scroll, so any number of them stays reachable.
    Its children carry the component IDs "name", "toggle", "hold", "clear", "done", "close" and "rows", the
    viewport whose viewed component holds each row's "off.<i>", "on.<i>" and "remove.<i>" and, under the rows,
    "add". Message thread.
*/
class FsEditorDialog : public juce::Component
{
public:
    /** One function; the shape of `rig::FootswitchAction`, with the block's type as it was when read. */
    struct Row
    {
        int uid = -1;
        juce::String param; // empty: the block's on state
        float off = 0.0f;
        float on = 1.0f;
        const rig::BlockType* type = nullptr;
    };

    static constexpr std::array<juce::uint32, 6> swatches = colours::footswitchSwatches;

    /** A dialog that reads the rig and the preset it is on and writes through the footswitches. */
    FsEditorDialog (tv::Footswitches& footswitches, const rig::Rig& rig, const tv::PresetLibrary& presets);
    ~FsEditorDialog() override;

    /** What "adding a function" asks the owner: to open the add-function dialog for this footswitch. */
    void setOnAddFunction (std::function<void (int fs)> callback);

    /** Shows the dialog on footswitch `fs`, clamped to 0..11, read afresh from the rig. */
    void open (int fs);
    /** Rebuilds the rows and their buttons from the rig. */
    void refresh();
    /** Hides the dialog when a preset has been loaded since it opened. */
    void closeIfPresetChanged();
    /** Hides the dialog and repaints what lies under it. */
    void close();

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    class RowsContent;

    /** A row's value for the pedal off or on, as its button shows it. */
    juce::String valueText (const Row& row, bool on) const;
    /** Edits one value of row `row`: a slider in a call-out box, a menu of choices, or a flip of an on state. */
    void editValue (int row, bool on, juce::Component& anchor);
    /** Writes the rows back to the footswitch and puts it back in the state it was in. */
    void commit();
    /** Whether the rig is still the one the dialog was opened on. */
    bool isCurrent() const;

    /** The row's block while it is still the block the row was read for. */
    const rig::Block* blockOf (const Row& row) const;
    /** Stores a value edited by a call-out or a menu into row `index`, when that row still is `expected`. */
    void setRowValue (int index, const Row& expected, bool on, float value);
    void removeRow (int index);
    void paintRow (juce::Graphics& g, int index) const;

    tv::Footswitches& footswitches;
    const rig::Rig& rig;
    const tv::PresetLibrary& presets;
    std::function<void (int fs)> onAddFunction;
    int fs = 0;
    std::vector<Row> rows;
    juce::TextEditor nameEditor;
    juce::TextButton toggleButton, holdButton, addButton, clearButton, doneButton, closeButton;
    juce::OwnedArray<juce::TextButton> offButtons, onButtons, removeButtons;
    std::array<juce::Rectangle<int>, 6> swatchAreas;
    juce::Rectangle<int> panelArea, nameArea, modeArea, colourArea, listArea;
    /** The rows' rectangles, in the coordinates of the scrolled list (`rowsView`'s content). */
    std::vector<juce::Rectangle<int>> rowAreas;
    juce::Viewport rowsView;
    RowsContent* content = nullptr; // owned by `rowsView`
    int openedPresetCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FsEditorDialog)
};
} // namespace ui
