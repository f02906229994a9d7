#pragma once

#include "app/footswitches/Tempo.h"
#include "app/presets/PresetLibrary.h"
#include "app/processor/ControlParameters.h"
#include "app/processor/StatusLine.h"
#include "rig/model/Rig.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace tv
{
/**
    The twelve footswitches in their three foot modes (stomp switches blocks and runs their functions, scene
    picks a scene, preset picks presets and banks), what they switch, their labels, the scene and switch names,
    tap tempo, whether the stage view is open and an assignment the block panel leaves for the stage view. The
    foot mode is read from the settings when built and written back on change. Message thread, except where a
    function says otherwise.
*/
class Footswitches
{
public:
    enum FootMode : int { stomp = 0, scene = 1, preset = 2 };
    static constexpr int numFootswitches = rig::Rig::numFootswitches;
    /** In preset mode the rows after a bank's presets step through presets and banks. */
    enum PresetModeRow : int
    {
        previousPresetRow = PresetLibrary::presetsPerBank,
        nextPresetRow,
        previousBankRow,
        nextBankRow
    };
    static_assert (nextBankRow == numFootswitches - 1);

    /** A footswitch to be assigned to a block, or to one of its parameters, once the stage view opens. */
    struct PendingAssign
    {
        int row = -1;
        int uid = -1;
        juce::String param;
    };

    Footswitches (juce::PropertiesFile& settings, rig::Rig& rig, ControlParameters& controls, PresetLibrary& presets,
                  Tempo& tempo, StatusLine& status);

    /** Switches row `row`'s blocks and runs its functions with their on or off values. */
    void setFootswitch (int row, bool on);
    /** A press as the pedal gives it, by foot mode: a stomp row toggles (or is held on when momentary), a scene
        row picks its scene, a preset row its preset, and the `PresetModeRow`s step presets and banks. */
    void pressFootswitch (int row);
    /** Releases a momentary row in stomp mode; nothing otherwise. */
    void releaseFootswitch (int row);
    void setFootMode (FootMode mode);
    /** Any thread. */
    FootMode getFootMode() const { return (FootMode) footMode.load(); }
    void selectScene (int scene);
    /** One tempo tap at `timeSeconds` on the high-resolution counter; negative means now. */
    void tapTempo (double timeSeconds);

    /** The blocks a row's name is made of: the first of its own blocks that exist, else the first block one of
        its functions names (whether or not the block has the function's parameter), and how many further
        names follow (its own blocks each count; the blocks of functions count once per name). */
    struct NamedBlocks
    {
        const rig::Block* first = nullptr;
        int others = 0;
    };

    /** One thing a row shows for one of its states: a block switched on, a toggle parameter set, or the value
        a parameter is given. */
    struct StatePart
    {
        enum Kind { blockOn, toggleOn, value };
        Kind kind = blockOn;
        const rig::Block* block = nullptr;
        /** The parameter for `toggleOn` and `value`; null for `blockOn`. */
        const rig::ParamSpec* param = nullptr;
        float amount = 0.0f;
    };

    /** What a switch's label is made of in the current foot mode; the views put it into words. */
    struct Label
    {
        enum Kind
        {
            none,        ///< nothing to show
            name,        ///< `text`: a custom footswitch name or a preset's name
            blocks,      ///< `namedBlocks`
            stateSwitch, ///< a row of functions: what it does off, then on (`footswitchState`)
            scene        ///< scene `index`: its custom name, else its letter
        };
        Kind kind = none;
        juce::String text;
        int index = -1;
    };

    /** What row `row`'s name is made of; no first block when it names none. */
    NamedBlocks namedBlocks (int row) const;
    /** The category name of the first block row `row` switches. */
    juce::String footswitchCategory (int row) const;
    /** What row `row` does when `on`: its blocks when on, then each function's part, in order; duplicates are
        left for the text to drop. */
    std::vector<StatePart> footswitchState (int row, bool on) const;
    /** What the pedal's label shows for row `row` in the current foot mode. */
    Label footswitchLabel (int row) const;
    /** Names are trimmed and cut to 32 characters; an empty name gives the row its own label back. */
    void setFootswitchName (int row, const juce::String& name);
    void setSceneName (int scene, const juce::String& name);

    /** Whether row `row` switches a block that exists or has a function that drives one. */
    bool hasAssignment (int row) const;
    /** Whether row `row` stands on (`rig::Rig::isFootswitchOn`). */
    bool isOn (int row) const;
    /** Replaces what row `row` switches and puts it back in the state it was in, as far as it can. */
    void setFootswitchFunctions (int row, std::vector<int> uids, std::vector<rig::FootswitchAction> actions);
    /** A momentary row is on only while held, so it starts released. */
    void setMomentary (int row, bool momentary);
    /** Takes everything off row `row` and switches it off. */
    void clearFootswitch (int row);
    void setFootswitchColour (int row, std::uint32_t colour);

    /** Any thread. */
    bool isStageViewOpen() const { return gigViewOpen.load(); }
    void showStageView (bool open);
    /** Asks for row `row` to be assigned to the block `uid` (or its parameter `param`): the stage view opens in
        stomp mode and takes it. */
    void requestAssign (int row, int uid, const juce::String& param);
    /** The assignment waiting for the stage view, which is then gone; row -1 when there is none. */
    PendingAssign takePendingAssign();
    /** Drops a waiting assignment: its block uid belonged to a rig that is gone. */
    void forgetPendingAssign() { pendingFootswitchAssign = {}; }

private:
    /** The state row `row` is put back in after its functions change, read before they do. */
    bool stateToReapply (int row) const;

    juce::PropertiesFile& settings;
    rig::Rig& rig;
    ControlParameters& controls;
    PresetLibrary& presets;
    Tempo& tempo;
    StatusLine& status;

    std::atomic<int> footMode { stomp };
    std::atomic<bool> gigViewOpen { false };
    PendingAssign pendingFootswitchAssign;
};
} // namespace tv
