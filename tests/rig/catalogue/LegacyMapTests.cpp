// Every block type of the older preset format, read through the preset reader into the real catalogue: the
// translation must land on a type that exists, carry the mapped values and give every other parameter its
// default.
#include "rig/model/BlockRegistry.h"
#include "rig/model/LegacyMap.h"
#include "rig/model/PresetReader.h"
#include "rig/model/Rig.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace
{
// One old block holding every parameter any old type had; each translation picks what it maps.
const char* const oldParams = R"("time": [400], "feedback": [30], "mix": [40], "repeats": [25], "age": [60],
    "decay": [4], "predelay": [50], "lowcut": [120], "highcut": [7000], "level": [-6], "pan": [-50],
    "width": [150], "position": [70], "rate": [2], "depth": [80], "tone": [3], "speed": [9], "volume": [1])";

struct LegacyCase
{
    const char* oldType;
    // Written into the old block as its "type" parameter. Numbers such as -1 and 7 for "delay", or
    // 8 for "reverb", check the type that unrecognised subtypes fall back to.
    int subtype;
    const char* newType; // nullptr: the effect was removed
    // An empty map means that nothing is carried over, even where the old block holds a parameter
    // of the same name.
    std::map<std::string, float> values; // every other parameter keeps its default
};

// The source values all differ where it matters: repeats is 30, which is the old "feedback", and
// not the 25 of the old "repeats" that "tape" takes over.
const std::map<std::string, float> delayValues { { "time", 400 }, { "repeats", 30 }, { "mix", 40 } };
const std::map<std::string, float> reverbValues { { "decay", 4 }, { "predelay", 50 }, { "mix", 40 } };
const std::map<std::string, float> tremoloValues { { "rate", 2 }, { "depth", 80 } };

// Some expected values come from the translation itself, not from the old block: "vibrato" sets
// dcv to 100, and "doubler" sets mode 19, "Detune raso", with position 100. Equal names are no
// promise of a copy: "rotary" keeps its default volume 5 and speed 4 although the old block says 1
// and 9, and the old "volume" type takes its volume from "position", 70.
const LegacyCase legacyCases[] = {
    { "delay", -1, "dly_digital", delayValues },
    { "delay", 0, "dly_digital", delayValues },
    { "delay", 1, "dly_digital", { { "time", 400 }, { "repeats", 30 }, { "mix", 40 }, { "filter", 50 }, { "grit", 20 } } },
    { "delay", 2, "dly_pingpong", delayValues },
    { "delay", 3, "dly_dual", delayValues },
    { "delay", 4, "dly_reverse", delayValues },
    { "delay", 5, "dly_digital", delayValues },
    { "delay", 7, "dly_digital", delayValues },
    { "tape", 0, "dly_tape", { { "time", 400 }, { "repeats", 25 }, { "mix", 40 }, { "age", 60 } } },
    { "reverb", 0, "rev_room", reverbValues },
    { "reverb", 1, "rev_hall", reverbValues },
    { "reverb", 2, "rev_plate", reverbValues },
    { "reverb", 3, "rev_cloud", reverbValues },
    { "reverb", 4, "rev_shimmer", reverbValues },
    { "reverb", 5, "rev_hall", reverbValues },
    { "reverb", 8, "rev_hall", reverbValues },
    { "spring", 0, "rev_spring", { { "decay", 4 }, { "mix", 40 } } },
    { "comp", 0, "comp_fet", {} },
    { "eq", 0, "eq_param", { { "lowcut", 120 }, { "highcut", 7000 }, { "level", -6 } } },
    { "geq", 0, "eq_10", { { "level", -6 } } },
    { "cuts", 0, "eq_param", { { "lowcut", 120 }, { "highcut", 7000 } } },
    { "util", 0, "util_volume", { { "pan", -50 }, { "width", 150 } } },
    { "volume", 0, "util_volume", { { "volume", 70 } } },
    { "drive", 0, "boost_ep", {} },
    { "drive", 1, "od_glory", {} },
    { "drive", 2, "od_kiltv2", { { "g1", 1 } } },
    { "drive", 3, "od_kilt10", { { "g2", 1 } } },
    { "drive", 4, "od_benson", {} },
    { "drive", 9, "od_benson", {} },
    { "chorus", 0, "mod_supreme", {} },
    { "vibrato", 0, "mod_juliet", { { "rate", 2 }, { "depth", 80 }, { "dcv", 100 } } },
    { "vibe", 0, "mod_juliet", { { "rate", 2 }, { "dcv", 75 } } },
    { "rotary", 0, "mod_rotary", {} },
    { "tremolo", 0, "mod_basictrem", tremoloValues },
    { "tremolo", 1, "mod_basictrem", { { "rate", 2 }, { "depth", 80 }, { "spread", 100 }, { "canais", 1 } } },
    { "tremolo", 2, "mod_monolith", { { "rate", 2 }, { "depth", 80 }, { "mode", 1 } } },
    { "tremolo", 3, "mod_basictrem", tremoloValues },
    { "pitch", 0, "pitch_micro", {} },
    { "pitch", 1, "pitch_micro", {} },
    { "pitch", 2, "pitch_whammy", { { "position", 70 } } },
    { "pitch", 3, "pitch_whammy", { { "mode", 19 } } },
    { "pitch", 4, "pitch_whammy", {} },
    { "doubler", 0, "pitch_whammy", { { "mix", 40 }, { "mode", 19 }, { "position", 100 } } },
    { "flanger", 0, nullptr, {} },
    { "phaser", 0, nullptr, {} },
    { "wah", 0, nullptr, {} },
    { "envfilter", 0, nullptr, {} },
    { "crusher", 0, nullptr, {} },
    { "ringmod", 0, nullptr, {} },
};

// The names the warning shows for the removed effects. A removed type without an entry here makes
// at() throw in the test.
const std::map<std::string, std::string> removedNames { { "flanger", "Flanger" }, { "phaser", "Phaser" },
                                                        { "wah", "Wah" }, { "envfilter", "Envelope Filter" },
                                                        { "crusher", "Bit Crusher" }, { "ringmod", "Ring Modulator" } };

juce::var parse (const juce::String& json)
{
    juce::var result;
    // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void.
    EXPECT_TRUE (juce::JSON::parse (json, result).wasOk()) << json;
    return result;
}
} // namespace

TEST (LegacyMap, EveryOldTypeBecomesACatalogueTypeWithItsValues)
{
    for (const auto& c : legacyCases)
    {
        SCOPED_TRACE (std::string (c.oldType) + " subtype " + std::to_string (c.subtype));
        rig::Rig rig;
        // Builds a whole preset around one block in column 3, off in scene 0 and on in scene 1.
        // Each parameter has a single value in its list, which must then hold in every scene.
        const auto warnings = rig::readPreset (rig, parse (juce::String (R"({"paths": [{"blocks": [{"type": ")") + c.oldType
                                                   + R"(", "uid": 4, "col": 3, "on": [false, true], "params": {"type": [)"
                                                   + juce::String (c.subtype) + "], " + oldParams + "}}]}]}")).portuguese();
        const auto* block = rig.blockAt ({ 0, 0, 3 });
        if (c.newType == nullptr)
        {
            // The text is compared in full, so a second warning would fail the test too.
            EXPECT_EQ (warnings, "Efeito removido nesta versao (posicao vazia): " + juce::String (removedNames.at (c.oldType)));
            EXPECT_EQ (block, nullptr);
            continue;
        }

        EXPECT_EQ (warnings, "");
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (block->type().id, c.newType);
        EXPECT_EQ (block->uid(), 4);
        EXPECT_FALSE (block->isOnInScene (0));
        EXPECT_TRUE (block->isOnInScene (1));

        const auto& params = block->type().params;
        // Catches a misspelt id in the table. The loop below goes through the type's own
        // parameters and would never look such an id up.
        for (const auto& [id, value] : c.values)
            EXPECT_GE (block->type().paramIndex (id), 0) << id << " is no parameter of " << c.newType;
        for (size_t i = 0; i < params.size(); ++i)
        {
            const auto id = params[i].id.toStdString();
            const auto mapped = c.values.find (id);
            // Unmapped parameters must equal their defaults, which also catches an old value that
            // was copied without being meant to be. The comparison is exact: values such as 400 or
            // -6 have to arrive unchanged.
            const float expected = mapped != c.values.end() ? mapped->second : params[i].def;
            for (int scene = 0; scene < rig::Block::numScenes; ++scene)
                EXPECT_EQ (block->sceneValue (scene, i), expected) << id << " in scene " << scene;
        }
    }
}

TEST (LegacyMap, TheTableCoversEveryOldTypeAndNoCurrentOne)
{
    std::set<std::string> covered;
    for (const auto& c : legacyCases)
        covered.insert (c.oldType);
    // Several rows share an old type, and the set counts each once: 18 that are translated and 6
    // that were removed.
    EXPECT_EQ (covered.size(), 24u);

    rig::LegacyMap map;
    // If a current id were also taken for an old one, reading a preset would replace that block
    // with another type or drop it.
    for (const auto& type : rig::BlockRegistry::all())
        EXPECT_FALSE (rig::legacyFor (type.id, 0, map)) << type.id << " must never be translated";
    // An unknown type, an empty one and the wrong case: old type names match by exact spelling
    // only.
    for (const char* notOld : { "gate", "Delay", "", "REVERB" })
        EXPECT_FALSE (rig::legacyFor (notOld, 0, map)) << notOld;
}
