#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace rig
{
class Rig;
}

namespace tv
{
class Footswitches;
class PresetLibrary;
} // namespace tv

namespace ui
{
/**
    Renaming on the stage view: the preset (preset mode), a scene (scene mode) or a footswitch (stomp mode), in a
    field with its buttons over the preset's row or the card. A name typed for one preset, scene or switch never
    lands on another that came up meanwhile. The field and buttons are the view's children; this keeps what the
    rename was begun on. Message thread.
*/
class GigViewRenaming
{
public:
    static constexpr int noRename = -100;
    static constexpr int presetRename = -1;

    /** What the rename asks of the view it works on. */
    struct Callbacks
    {
        /** Where the field goes for target `target` (`presetRename` or a card): the preset's row or the card. */
        std::function<juce::Rectangle<int> (int target)> areaOf;
        /** Called after a rename begins or ends, so that the view's header and picture follow. */
        std::function<void()> onChange;
    };

    GigViewRenaming (tv::Footswitches& footswitches, tv::PresetLibrary& presets, const rig::Rig& rig);

    void setCallbacks (Callbacks callbacks);
    /** Makes the field and its buttons hidden children of `view`, above the children it has now, with the
        component IDs "renameField", "renameOriginal" and "renameSave". */
    void addFieldTo (juce::Component& view);
    /** The bottom edge of the field, in the view's coordinates. */
    int fieldBottom() const { return renameEditor.getBottom(); }

    /** What is being renamed: `noRename`, `presetRename` or a card. */
    int target() const { return renameIndex; }
    bool isRenaming() const { return renameIndex != noRename; }

    /** Opens the field on the preset (`presetRename`) or on card `target`; does nothing for a card that cannot
        be renamed in the current foot mode. */
    void begin (int target);
    /** Stores the edited name into the target the rename began on, then ends the rename. */
    void commit();
    /** Ends the rename without storing anything. */
    void cancel();
    /** Gives the scene or footswitch being renamed its original name back, then ends the rename. */
    void restoreOriginalName();
    /** Whether the preset or the foot mode has changed since the rename began, from whatever source. */
    bool targetChanged() const;
    /** Places the field and its buttons over the target; nothing while no rename runs. */
    void layout();

private:
    /** What a rename was begun on: a later preset or foot mode is another target. */
    struct RenameTarget
    {
        int footMode = 0;
        int presetChangeCount = 0;
        juce::File presetFile;
    };

    void changed();

    tv::Footswitches& footswitches;
    tv::PresetLibrary& presets;
    const rig::Rig& rig;
    Callbacks callbacks;
    juce::TextEditor renameEditor;
    juce::TextButton originalNameButton;
    juce::TextButton saveNameButton;
    int renameIndex = noRename;
    RenameTarget renameTarget;

    JUCE_DECLARE_NON_COPYABLE (GigViewRenaming)
};
} // namespace ui
