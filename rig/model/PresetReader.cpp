#include "rig/model/PresetReader.h"

#include "rig/model/BlockRegistry.h"
#include "rig/model/LegacyMap.h"
#include "rig/model/LoadTexts.h"
#include "rig/model/PresetUids.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>

namespace rig
{
namespace
{
    bool hasKey (const juce::var& object, const char* key)
    {
        const auto* dynamicObject = object.getDynamicObject();
        return dynamicObject != nullptr && dynamicObject->hasProperty (key);
    }

    // A preset is outside input: every number is checked before it is narrowed or stored.

    /** The value as a number by juce::var's conversions; anything that is not finite gives `fallback`. */
    double numberOf (const juce::var& value, double fallback)
    {
        const double d = value;
        return std::isfinite (d) ? d : fallback;
    }

    float toFloat (double value) { return (float) juce::jlimit ((double) -FLT_MAX, (double) FLT_MAX, value); }

    int intOf (const juce::var& value, int fallback)
    {
        if (value.isInt())
            return (int) value;
        if (value.isInt64())
            return (int) juce::jlimit ((juce::int64) INT_MIN, (juce::int64) INT_MAX, (juce::int64) value);
        const double d = value;
        if (! std::isfinite (d))
            return fallback;
        return (int) juce::jlimit ((double) INT_MIN, (double) INT_MAX, std::trunc (d));
    }

    /** A uid as written, wide enough that no number folds onto another; nothing for what is not a number. */
    std::optional<std::int64_t> uidOf (const juce::var& value)
    {
        if (value.isInt() || value.isInt64())
            return (juce::int64) value;
        const double d = value;
        if (! std::isfinite (d))
            return std::nullopt;
        constexpr double limit = 4.0e18;
        return (std::int64_t) juce::jlimit (-limit, limit, std::trunc (d));
    }

    double readNumber (const juce::var& object, const char* key, double def)
    {
        return hasKey (object, key) ? numberOf (object[key], def) : def;
    }

    int readInt (const juce::var& object, const char* key, int def)
    {
        return hasKey (object, key) ? intOf (object[key], def) : def;
    }

    bool readBool (const juce::var& object, const char* key, bool def)
    {
        return hasKey (object, key) ? (bool) object[key] : def;
    }

    /** A level from the preset, held to its range by the setting; not a number gives the default. */
    void read (const juce::var& object, LiveSetting<float>& setting)
    {
        setting.set (readNumber (object, setting.entry().key, setting.entry().def));
    }

    void read (const juce::var& object, LiveSetting<bool>& setting)
    {
        setting.set (readBool (object, setting.entry().key, setting.entry().defaultOn()));
    }

    /** A choice is kept as read: the stage that reads it treats a number it does not know. */
    void read (const juce::var& object, LiveSetting<int>& setting)
    {
        setting.set (readInt (object, setting.entry().key, setting.entry().defaultChoice()));
    }

    /** A text value as written: a string, a number or a switch. An object or list has no text of its own (JUCE
        would give its address, which must never reach a name or a warning). */
    std::optional<juce::String> textOf (const juce::var& value)
    {
        if (value.isString() || value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
            return value.toString();
        return std::nullopt;
    }

    juce::String readString (const juce::var& object, const char* key, const juce::String& def = {})
    {
        return hasKey (object, key) ? textOf (object[key]).value_or (def) : def;
    }

    bool isNonEmptyArray (const juce::var& value) { return value.isArray() && value.size() > 0; }

    /** Element s of a list, or its first element for the scenes beyond its end. */
    const juce::var& sceneEntry (const juce::var& list, int s) { return list[s < list.size() ? s : 0]; }

    /** A parameter value from a preset: not a number gives the default, the rest is held in range. */
    float parameterValue (const ParamSpec& spec, const juce::var& value)
    {
        const double v = numberOf (value, spec.def);
        return (float) juce::jlimit ((double) spec.min, (double) spec.max, v);
    }

    /** The colour's hex digits, anything else skipped; the low 32 bits are kept. */
    std::uint32_t parseColour (const juce::String& text)
    {
        // Byte by byte: hex digits are ASCII, and every byte of a multi-byte character is skipped anyway.
        std::uint32_t colour = 0;
        for (const char* c = text.toRawUTF8(); *c != 0; ++c)
        {
            const int digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *c);
            if (digit >= 0)
                colour = (colour << 4) | (std::uint32_t) digit;
        }
        return colour;
    }

    /**
        Whether a preset's "file" entry may be loaded: only an absolute path to a regular file. A relative
        path would depend on the working directory, and a folder, FIFO or device could hang or mislead the
        loader.
    */
    bool isLoadableFile (const juce::String& path)
    {
        const std::filesystem::path fsPath (path.toStdString());
        std::error_code error;
        return fsPath.is_absolute() && std::filesystem::is_regular_file (fsPath, error);
    }
} // namespace

/** Reads the blocks of one preset into a rig being refilled (`Rig::Refill`), through which it takes each block in
    and places it. */
class PresetReader
{
public:
    PresetReader (Rig& rigToFill, Rig::Refill& rigRefill, int sceneToLoad, Rig* preloadedRig)
        : rig (rigToFill), refill (rigRefill), scene (sceneToLoad), preloaded (preloadedRig)
    {
    }

    void readBlockEntry (int path, const juce::var& entry)
    {
        const int lane = readInt (entry, "row", 0);
        const int slot = readInt (entry, "col", 0);
        const auto typeId = readString (entry, "type");
        if (lane < 0 || lane > 1 || slot < 0 || slot >= Rig::numSlots || rig.blockAt ({ path, lane, slot }) != nullptr)
            return;

        if (BlockRegistry::find (typeId) != nullptr)
        {
            createBlock ({ path, lane, slot }, entry, typeId);
            return;
        }
        if (typeId == "gate")
        {
            applyOldGate (entry);
            return;
        }
        LegacyMap map;
        if (legacyFor (typeId, oldSubtype (entry), map))
        {
            if (map.targetType.isEmpty())
                warn ("Efeito removido nesta versao (posicao vazia):", map.removedName);
            else
                createBlock ({ path, lane, slot }, translate (entry, map), map.targetType);
            return;
        }
        createBlock ({ path, lane, slot }, entry, typeId);
    }

    /** A uid the assignments name; all of them before `finishUids`. */
    void noteUid (std::int64_t uid) { uids.note (uid); }
    /** Numbers the blocks the preset left without a usable uid, above every uid noted. */
    void finishUids() { refill.finishUids (uids); }
    /** The uid an assignment naming `uid` holds now that the blocks are numbered (`PresetUids::resolve`). */
    std::optional<int> resolveUid (std::int64_t uid) const { return uids.resolve (uid); }

    /** Starts the loads of the files the blocks name, once the rig is filled; what the reading warns of. */
    Report startLoads()
    {
        for (const auto& load : pending)
            rig.loadBlockFile (load.block, load.file);
        return warnings;
    }

private:
    struct PendingFile
    {
        Block* block;
        juce::File file;
    };

    Rig& rig;
    Rig::Refill& refill;
    const int scene;
    Rig* const preloaded;
    Report warnings;
    std::vector<PendingFile> pending;
    PresetUids uids;

    void warn (const juce::String& key, const juce::String& detail) { warnings = warnings.followedBy (Report::of (key, detail)); }

    bool isSetAside (const juce::File& file) const
    {
        const auto& marks = rig.getLoadMarks();
        return marks != nullptr && marks->isSetAside (file);
    }

    /** The block the same preset read into `preloaded` at this cell, taken out of it, or null. */
    std::shared_ptr<Block> takePreloaded (Cell cell, const juce::String& typeId)
    {
        return preloaded != nullptr ? Rig::Refill::takeFrom (*preloaded, cell, typeId) : nullptr;
    }

    void createBlock (Cell cell, const juce::var& entry, const juce::String& typeId)
    {
        std::shared_ptr<Block> block = takePreloaded (cell, typeId);
        const bool adopted = block != nullptr;
        if (const auto* type = BlockRegistry::find (typeId); type != nullptr && ! adopted)
            block = type->create();
        if (block == nullptr)
        {
            warn ("Bloco desconhecido ignorado:", typeId);
            return;
        }

        // A capture prepared again may read its file again: a preloaded block is prepared only when the rig's
        // rate or buffer changed after the preload.
        refill.takeIn (*block, adopted && preloaded->getSampleRate() == rig.getSampleRate()
                                   && preloaded->getBlockSize() == rig.getBlockSize());
        uids.claim (*block, hasKey (entry, "uid") ? uidOf (entry["uid"]) : std::nullopt);

        if (const auto& on = entry["on"]; isNonEmptyArray (on))
            for (int s = 0; s < Rig::numScenes; ++s)
                block->setSceneOn (s, (bool) sceneEntry (on, s));

        if (const auto& params = entry["params"]; params.isObject())
        {
            const auto& specs = block->type().params;
            for (size_t i = 0; i < specs.size(); ++i)
            {
                const auto& values = params[juce::Identifier (specs[i].id)];
                if (! isNonEmptyArray (values))
                    continue;
                for (int s = 0; s < Rig::numScenes; ++s)
                    block->setSceneValue (s, (int) i, parameterValue (specs[i], sceneEntry (values, s)));
            }
        }

        block->applyScene (scene);
        block->settleBypassFade();

        refill.place (cell, block);

        if (const auto file = readString (entry, "file"); file.isNotEmpty())
        {
            if (isLoadableFile (file) && isSetAside (juce::File (file)))
            {
                // An earlier run died loading it: the preset keeps it, and the player may load it by hand.
                const auto why = Report::filled (loadTexts::setAsideAfterCrash, { Report::asItIs (file) });
                warnings = warnings.followedBy (why);
                block->setRequestedFile (juce::File (file), false, why);
            }
            else if (isLoadableFile (file))
            {
                // The preload asked for this file already: loaded or still on its way, it is not read twice.
                if (! (adopted && block->getRequestedFile() == juce::File (file)))
                    pending.push_back ({ block.get(), juce::File (file) });
            }
            else
            {
                // A FIFO or a device where the file was is there, yet no file: the player is told which.
                const std::filesystem::path fsPath (file.toStdString());
                std::error_code error;
                const bool somethingElse = fsPath.is_absolute() && std::filesystem::exists (fsPath, error);
                warn (somethingElse ? loadTexts::notARegularFile : loadTexts::fileNotFound, file);
                // Kept for the next save: the file may come back (a drive plugged in again), and only the
                // player removes a file from a preset.
                if (std::filesystem::path (file.toStdString()).is_absolute())
                    block->setRequestedFile (juce::File (file), false);
            }
        }
    }

    static int oldSubtype (const juce::var& entry)
    {
        const auto& params = entry["params"];
        if (! params.isObject() || ! isNonEmptyArray (params["type"]))
            return 0;
        return intOf (params["type"][0], 0);
    }

    /** The old entry rewritten as one of the current type: same cell, uid, states and file. */
    static juce::var translate (const juce::var& entry, const LegacyMap& map)
    {
        auto* object = new juce::DynamicObject();
        juce::var translated (object);
        for (const auto& property : entry.getDynamicObject()->getProperties())
            object->setProperty (property.name, property.value);
        object->setProperty ("type", map.targetType);

        const auto* target = BlockRegistry::find (map.targetType);
        if (target == nullptr)
            return translated; // creating it reports the missing type

        const auto& oldParams = entry["params"];
        auto* params = new juce::DynamicObject();
        for (const auto& [oldId, newId] : map.paramMap)
        {
            const int index = target->paramIndex (newId);
            if (index < 0 || ! hasKey (oldParams, oldId))
                continue;
            const auto& spec = target->params[(size_t) index];
            juce::Array<juce::var> values;
            if (const auto& old = oldParams[oldId]; old.isArray())
                for (const auto& v : *old.getArray())
                    values.add ((double) parameterValue (spec, v));
            params->setProperty (newId, values);
        }
        for (const auto& [id, value] : map.fixed)
        {
            if (target->paramIndex (id) < 0)
                continue;
            juce::Array<juce::var> values;
            for (int s = 0; s < Rig::numScenes; ++s)
                values.add ((double) value);
            params->setProperty (id, values);
        }
        object->setProperty ("params", juce::var (params));
        return translated;
    }

    /** The old gate block became the rig's input gate. */
    void applyOldGate (const juce::var& entry)
    {
        double threshold = -60.0, release = 100.0, range = -80.0;
        if (const auto& params = entry["params"]; params.isObject())
        {
            auto first = [&params] (const char* key, double def) {
                const auto& values = params[key];
                return isNonEmptyArray (values) ? numberOf (values[0], def) : def;
            };
            threshold = first ("threshold", threshold);
            release = first ("release", release);
            range = first ("range", range);
        }
        auto& io = rig.ioSettings();
        io.gateThreshold.set (threshold);
        io.gateRelease.set (release);
        io.gateRange.set (juce::jlimit (-90.0, 0.0, range)); // the old block stopped at -90 dB

        const auto& on = entry["on"];
        io.gateOn.set (isNonEmptyArray (on) ? (bool) on[std::min (scene, on.size() - 1)] : true);
    }
};

namespace
{
    /** What an assignment naming a uid stores, or nothing when it is dropped. */
    using UidFor = std::function<std::optional<int> (std::int64_t)>;

    using PedalAssigns = Rig::Refill::PedalAssigns;

    /** The footswitch blocks and functions into `footswitches` and the expression pedals into `pedals`, each uid
        passed through `uidFor`. */
    void readAssignments (PedalAssigns& pedals, FootswitchTable& footswitches, const juce::var& preset, const UidFor& uidFor)
    {
        std::array<std::vector<int>, Rig::numFootswitches> switched;
        if (const auto& footswitch = preset["footswitch"]; footswitch.isArray())
        {
            for (int f = 0; f < Rig::numFootswitches && f < footswitch.size(); ++f)
            {
                auto& uids = switched[(size_t) f];
                const auto& entry = footswitch[f];
                if (entry.isArray())
                {
                    for (const auto& uid : *entry.getArray())
                        if (const auto stored = uidFor (uidOf (uid).value_or (-1)))
                            uids.push_back (*stored);
                }
                else if (const auto u = uidOf (entry).value_or (-1); u >= 0)
                {
                    if (const auto stored = uidFor (u)) // the older form: one block per footswitch
                        uids.push_back (*stored);
                }
            }
        }

        for (auto& assigns : pedals)
            assigns.clear();
        auto readAssign = [&] (int pedal, const juce::var& object) {
            const auto uid = hasKey (object, "uid") ? uidOf (object["uid"]).value_or (-1) : -1;
            if (uid < 0)
                return;
            if (const auto stored = uidFor (uid))
                pedals[(size_t) pedal].push_back ({ *stored, readString (object, "param"),
                                                   toFloat (readNumber (object, "min", 0.0)),
                                                   toFloat (readNumber (object, "max", 1.0)) });
        };
        if (const auto& pedals = preset["expression"]; pedals.isArray())
        {
            for (int e = 0; e < Rig::numPedals && e < pedals.size(); ++e)
            {
                const auto& entry = pedals[e];
                if (entry.isArray())
                    for (const auto& object : *entry.getArray())
                        readAssign (e, object);
                else
                    readAssign (e, entry); // the older form: one assignment per pedal
            }
        }

        std::array<std::vector<FootswitchAction>, Rig::numFootswitches> actions;
        if (const auto& functions = preset["footswitchFunctions"]; functions.isArray())
        {
            for (int f = 0; f < Rig::numFootswitches && f < functions.size(); ++f)
            {
                if (! isNonEmptyArray (functions[f]))
                    continue;
                for (const auto& object : *functions[f].getArray())
                {
                    const auto uid = hasKey (object, "uid") ? uidOf (object["uid"]).value_or (0) : 0;
                    if (const auto stored = uidFor (uid))
                        actions[(size_t) f].push_back ({ *stored, readString (object, "param"),
                                                         toFloat (readNumber (object, "off", 0.0)),
                                                         toFloat (readNumber (object, "on", 0.0)) });
                }
            }
        }
        for (int f = 0; f < Rig::numFootswitches; ++f)
            footswitches.setFunctions (f, std::move (switched[(size_t) f]), std::move (actions[(size_t) f]));
    }
} // namespace

int presetScene (const juce::var& preset)
{
    return juce::jlimit (0, Rig::numScenes - 1, readInt (preset, "snapshot", 0));
}

Report readPreset (Rig& rig, const juce::var& preset, Rig* preloaded)
{
    if (preset.getDynamicObject() == nullptr || ! hasKey (preset, "paths"))
        return Report::of ("Preset invalido.");

    const int current = presetScene (preset);
    Rig::Refill refill (rig, readString (preset, "name", "Preset"), current);

    const auto& input = preset["input"];
    RigIoSettings::forEachGateSetting (rig.ioSettings(), [&input] (auto& setting) { read (input, setting); });

    const auto& output = preset["output"];
    RigIoSettings::forEachOutputSetting (rig.ioSettings(), [&output] (auto& setting) { read (output, setting); });

    PresetReader reader (rig, refill, current, preloaded);
    if (const auto& paths = preset["paths"]; paths.isArray())
    {
        for (int p = 0; p < Rig::numPaths && p < paths.size(); ++p)
        {
            const auto& path = paths[p];
            refill.setSplitAndMerge (p, readInt (path, "split", -1), readInt (path, "merge", -1));
            PathMix::forEach (rig.pathMix (p), [&path] (auto& setting) { read (path, setting); });

            if (const auto& blocks = path["blocks"]; blocks.isArray())
                for (const auto& entry : *blocks.getArray())
                    reader.readBlockEntry (p, entry);
        }
    }

    // The assignments are read twice: first only to learn every uid they name, so that the blocks the
    // preset left without a usable uid are numbered above all of them; then to store them with the uids
    // their blocks ended up with.
    FootswitchTable footswitches;
    PedalAssigns pedals;
    readAssignments (pedals, footswitches, preset, [&reader] (std::int64_t uid) -> std::optional<int> {
        reader.noteUid (uid);
        return std::nullopt;
    });
    reader.finishUids();
    readAssignments (pedals, footswitches, preset,
                     [&reader] (std::int64_t uid) { return reader.resolveUid (uid); });

    if (const auto& momentary = preset["footswitchMomentary"]; momentary.isArray())
        for (int f = 0; f < Rig::numFootswitches && f < momentary.size(); ++f)
            footswitches.setMomentary (f, (bool) momentary[f]);
    if (const auto& colours = preset["footswitchColours"]; colours.isArray())
        for (int f = 0; f < Rig::numFootswitches && f < colours.size(); ++f)
            footswitches.setColour (f, parseColour (textOf (colours[f]).value_or (juce::String())));
    if (const auto& names = preset["footswitchNames"]; names.isArray())
        for (int f = 0; f < Rig::numFootswitches && f < names.size(); ++f)
            footswitches.setName (f, textOf (names[f]).value_or (juce::String()));
    refill.setFootswitches (std::move (footswitches));
    refill.setPedals (std::move (pedals));

    if (const auto& scenes = preset["scenes"]; scenes.isArray())
        for (int s = 0; s < Rig::numScenes && s < scenes.size(); ++s)
            rig.setSceneName (s, textOf (scenes[s]).value_or (juce::String()));

    refill.finish();
    return reader.startLoads();
}
} // namespace rig
