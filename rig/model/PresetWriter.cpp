/*
 * Turns the rig's present state into a tree of `juce::var` objects in memory and leaves the rig
 * unchanged. `writePreset` goes through the paths first, handing each occupied cell to
 * `writeBlock`, then the footswitches, pedals, scene names, gate and output settings. Settings
 * that carry their own key go through `put`; the other keys are spelled out here. Objects are
 * filled through raw pointers and owned by the `juce::var` that wraps them, while arrays are
 * copied when stored, so an array must be complete before it is set.
 */
#include "rig/model/PresetWriter.h"

namespace rig
{
namespace
{
    // Floats are widened without rounding, so reading the text back gives the very same float.
    juce::var number (float value) { return (double) value; }

    /** Stores the setting under its entry's key. */
    void put (juce::DynamicObject& object, const LiveSetting<float>& setting)
    {
        object.setProperty (setting.entry().key, number (setting.get()));
    }

    // Takes the settings that are not floats and stores their value as it is; for a float the
    // plain overload above wins over this template.
    template <typename T>
    void put (juce::DynamicObject& object, const LiveSetting<T>& setting)
    {
        object.setProperty (setting.entry().key, setting.get());
    }

    juce::var writeBlock (const Block& block, int lane, int slot)
    {
        auto* object = new juce::DynamicObject();
        // Holds the reference that keeps the object alive, so `object` stays valid while it is
        // filled and the caller receives the same object.
        juce::var result (object);
        object->setProperty ("type", block.type().id);
        object->setProperty ("uid", block.uid());
        object->setProperty ("row", lane);
        object->setProperty ("col", slot);
        // A block without a saved file gets no "file" key at all, rather than an empty path.
        if (const auto file = block.getSavedFile(); file != juce::File())
            object->setProperty ("file", file.getFullPathName());

        juce::Array<juce::var> on;
        for (int s = 0; s < Block::numScenes; ++s)
            on.add (block.isOnInScene (s));
        object->setProperty ("on", on);

        auto* params = new juce::DynamicObject();
        for (size_t i = 0; i < block.type().params.size(); ++i)
        {
            // One value per scene, with the scene number as the index. The list is stored under
            // the parameter's id, so its position in the type's list is not part of the preset.
            juce::Array<juce::var> values;
            for (int s = 0; s < Block::numScenes; ++s)
                values.add (number (block.sceneValue (s, (int) i)));
            params->setProperty (block.type().params[i].id, values);
        }
        object->setProperty ("params", juce::var (params));
        return result;
    }
} // namespace

juce::var writePreset (const Rig& rig)
{
    auto* root = new juce::DynamicObject();
    juce::var result (root);
    root->setProperty ("format", "Tarvolen preset");
    root->setProperty ("version", 2);
    root->setProperty ("name", rig.getName());
    root->setProperty ("snapshot", rig.currentScene());

    juce::Array<juce::var> paths;
    for (int p = 0; p < Rig::numPaths; ++p)
    {
        auto* path = new juce::DynamicObject();
        path->setProperty ("split", rig.splitSlot (p));
        path->setProperty ("merge", rig.mergeSlot (p));
        PathMix::forEach (rig.pathMix (p), [path] (const auto& setting) { put (*path, setting); });

        juce::Array<juce::var> blocks;
        // Empty cells leave no entry, so an entry's place in the list says nothing about the grid;
        // its "row" and "col" do. Two blocks at slots 0 and 5 of a lane become neighbours here.
        for (int lane = 0; lane < Rig::numLanes; ++lane)
            for (int slot = 0; slot < Rig::numSlots; ++slot)
                if (const auto* block = rig.blockAt ({ p, lane, slot }))
                    blocks.add (writeBlock (*block, lane, slot));
        path->setProperty ("blocks", blocks);
        paths.add (juce::var (path));
    }
    root->setProperty ("paths", paths);

    // Five parallel lists indexed by footswitch. Each pass of the loop adds exactly one entry to
    // each, an empty one if need be, because a skipped entry would shift the later switches onto
    // the wrong data.
    juce::Array<juce::var> footswitch, names, functions, momentary, colours;
    bool anyExtras = false;
    for (int f = 0; f < Rig::numFootswitches; ++f)
    {
        const auto& row = rig.footswitch (f);
        juce::Array<juce::var> uids;
        for (const int uid : row.uids)
            uids.add (uid);
        footswitch.add (uids);
        names.add (row.name);

        juce::Array<juce::var> actions;
        for (const auto& action : row.functions)
        {
            auto* object = new juce::DynamicObject();
            object->setProperty ("uid", action.uid);
            object->setProperty ("param", action.param);
            object->setProperty ("off", number (action.off));
            object->setProperty ("on", number (action.on));
            actions.add (juce::var (object));
        }
        functions.add (actions);
        momentary.add (row.momentary);
        // Hex text without prefix or padding: 0xff8000 becomes "ff8000" and no colour becomes "0".
        colours.add (juce::String::toHexString (row.colour));
        // One switch with a function, a momentary flag or a colour is enough to have all three
        // lists written in full. Names do not count, as they are written in any case.
        anyExtras = anyExtras || ! actions.isEmpty() || row.momentary || row.colour != 0;
    }
    root->setProperty ("footswitch", footswitch);
    root->setProperty ("footswitchNames", names);
    // Older readers know none of these three; a rig that uses none of them writes none of them.
    if (anyExtras)
    {
        root->setProperty ("footswitchFunctions", functions);
        root->setProperty ("footswitchMomentary", momentary);
        root->setProperty ("footswitchColours", colours);
    }

    juce::Array<juce::var> pedals;
    for (int e = 0; e < Rig::numPedals; ++e)
    {
        const auto& assigns = rig.expressionAssigns (e);
        juce::Array<juce::var> list;
        // A pedal with no assignments still adds its empty list, which keeps the index equal to
        // the pedal number.
        for (const auto& assign : assigns)
        {
            auto* object = new juce::DynamicObject();
            object->setProperty ("uid", assign.uid);
            object->setProperty ("param", assign.param);
            object->setProperty ("min", number (assign.min));
            object->setProperty ("max", number (assign.max));
            list.add (juce::var (object));
        }
        pedals.add (list);
    }
    root->setProperty ("expression", pedals);

    juce::Array<juce::var> scenes;
    for (int s = 0; s < Rig::numScenes; ++s)
        scenes.add (rig.customSceneName (s));
    root->setProperty ("scenes", scenes);

    // The gate and output settings go into separate objects, each filled by its own visitor, so a
    // setting added to a visitor is written without a change here.
    auto* input = new juce::DynamicObject();
    RigIoSettings::forEachGateSetting (rig.ioSettings(), [input] (const auto& setting) { put (*input, setting); });
    root->setProperty ("input", juce::var (input));

    auto* output = new juce::DynamicObject();
    RigIoSettings::forEachOutputSetting (rig.ioSettings(), [output] (const auto& setting) { put (*output, setting); });
    root->setProperty ("output", juce::var (output));
    return result;
}
} // namespace rig
