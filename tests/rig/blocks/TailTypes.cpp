#include "tests/rig/blocks/TailTypes.h"

#include "rig/blocks/DigitalDelay.h"
#include "rig/blocks/DualDelay.h"
#include "rig/blocks/PingPongDelay.h"
#include "rig/blocks/ReverseDelay.h"
#include "rig/blocks/SkyReverb.h"
#include "rig/blocks/SpringReverb.h"
#include "rig/blocks/SwellDelay.h"
#include "rig/blocks/TapeDelay.h"

#include <gtest/gtest.h>

#include <map>

namespace tailtest
{
namespace
{
    rig::ParamSpec param (const char* id, float min, float max, float def, const char* unit = "",
                          juce::StringArray choices = {}, bool toggle = false)
    {
        rig::ParamSpec spec;
        spec.id = id;
        spec.name = id;
        spec.min = min;
        spec.max = max;
        spec.def = def;
        spec.unit = unit;
        spec.choices = choices;
        spec.toggle = toggle;
        return spec;
    }

    rig::ParamSpec channels() { return param ("canais", 0, 1, 1, "", { "Mono", "Estereo" }); }

    std::vector<rig::ParamSpec> delayParams (bool tape, float timeMs, std::vector<rig::ParamSpec> extra)
    {
        std::vector<rig::ParamSpec> list {
            param ("time", 60, 2500, timeMs, "ms"),
            param ("sync", 0, 5, 0, "", { "Livre", "1/4", "1/8 pontuada", "1/8", "Tercina", "1/16" }),
            param ("repeats", 0, 100, 35, "%"),
            param ("mix", 0, 100, 45, "%"),
        };
        if (tape)
            list.insert (list.end(), { param ("age", 0, 100, 30, "%"), param ("bias", 0, 100, 25, "%"),
                                       param ("crinkle", 0, 100, 10, "%"), param ("wow", 0, 100, 30, "%") });
        else
            list.insert (list.end(), { param ("filter", 0, 100, 0, "%"), param ("grit", 0, 100, 0, "%"),
                                       param ("speed", 0.05f, 10, 0.6f, "Hz"), param ("depth", 0, 100, 0, "%") });
        list.insert (list.end(), extra.begin(), extra.end());
        list.push_back (channels());
        return list;
    }

    std::vector<rig::ParamSpec> reverbParams (float decayMin, float decayMax, float decayDef,
                                              std::vector<rig::ParamSpec> extra)
    {
        std::vector<rig::ParamSpec> list { param ("decay", decayMin, decayMax, decayDef, "s"),
                                           param ("predelay", 0, 1500, 20, "ms"),
                                           param ("mix", 0, 100, 35, "%"),
                                           param ("tone", 0, 100, 50, "%"),
                                           param ("mod", 0, 100, 30, "%"),
                                           param ("lowend", 0, 100, 50, "%") };
        list.insert (list.end(), extra.begin(), extra.end());
        list.push_back (channels());
        return list;
    }

    template <typename T>
    rig::BlockType entry (const char* id, rig::Category category, std::vector<rig::ParamSpec> params)
    {
        rig::BlockType type;
        type.id = id;
        type.name = id;
        type.category = category;
        type.params = std::move (params);
        type.tail = true;
        const juce::String typeId (id);
        type.factory = [typeId] { return std::make_unique<T> (typeOf (typeId.toRawUTF8())); };
        return type;
    }

    const std::map<juce::String, rig::BlockType>& types()
    {
        static const auto table = [] {
            const auto smear = param ("smear", 0, 100, 0, "%");
            const auto highPass = param ("highpass", 20, 800, 20, "Hz");
            std::map<juce::String, rig::BlockType> t;
            const auto add = [&t] (rig::BlockType type) { t.emplace (type.id, std::move (type)); };
            add (entry<rig::RoomReverb> ("rev_room", rig::Category::reverb,
                                         reverbParams (0.2f, 6, 1.2f, { param ("size", 0, 1, 0, "", { "Studio", "Club" }),
                                                                        param ("diffusion", 0, 100, 70, "%") })));
            add (entry<rig::HallReverb> ("rev_hall", rig::Category::reverb,
                                         reverbParams (0.5f, 20, 3, { param ("size", 0, 1, 0, "", { "Concert", "Arena" }),
                                                                      param ("mid", 0, 100, 50, "%") })));
            add (entry<rig::PlateReverb> ("rev_plate", rig::Category::reverb,
                                          reverbParams (0.3f, 12, 2.5f, { param ("size", 0, 1, 1, "", { "Small", "Large" }) })));
            add (entry<rig::ChamberReverb> (
                "rev_chamber", rig::Category::reverb,
                reverbParams (0.3f, 8, 1.8f, { param ("color", 0, 4, 0, "", { "Estudio A", "Estudio B", "Pedra", "Azulejo", "Eco" }),
                                               param ("size", 0, 100, 50, "%"), param ("diffusion", 0, 100, 70, "%") })));
            add (entry<rig::SpringReverb> ("rev_spring", rig::Category::reverb,
                                           reverbParams (0.5f, 6, 2, { param ("dwell", 0, 3, 1, "", { "Clean", "Combo", "Tube", "Overdrive" }),
                                                                       param ("springs", 0, 2, 2, "", { "1", "2", "3" }) })));
            const auto delay = rig::Category::delay;
            add (entry<rig::DigitalDelay> ("dly_digital", delay,
                                           delayParams (false, 450, { smear, highPass, param ("dynamics", 0, 100, 0, "%") })));
            add (entry<rig::DualDelay> (
                "dly_dual", delay,
                delayParams (false, 400,
                             { param ("ratio", 0, 16, 10, "",
                                      { "1/8", "1/6", "1/4", "1/3", "3/8", "1/2", "2/3", "3/4", "1/1", "4/3", "3/2", "2/1", "3/1",
                                        "4/1", "5/1", "6/1", "7/1" }),
                               param ("repeats2", 0, 100, 35, "%"), param ("rep2track", 0, 1, 1, "", {}, true),
                               param ("mix2", 0, 100, 75, "%"), param ("mix2track", 0, 1, 1, "", {}, true), highPass,
                               param ("config", 0, 1, 1, "", { "Serie", "Paralelo" }) })));
            add (entry<rig::TapeDelay> ("dly_tape", delay,
                                        delayParams (true, 450, { param ("lowend", 0, 100, 15, "%"),
                                                                  param ("tapespeed", 0, 1, 0, "", { "Normal", "Fast" }) })));
            add (entry<rig::SwellDelay> ("dly_swell", delay,
                                         delayParams (false, 450, { param ("rise", 0.1f, 4, 0.6f, "s"), smear, highPass })));
            add (entry<rig::ReverseDelay> ("dly_reverse", delay, delayParams (false, 600, { smear, highPass })));
            add (entry<rig::PingPongDelay> (
                "dly_pingpong", delay,
                delayParams (false, 375,
                             { param ("pattern", 0, 7, 0, "",
                                      { "Ping-Pong", "L-C-R", "Tercinas", "Pontuado", "Galope", "Cascata", "Eco duplo", "Espelho" }),
                               smear, highPass })));
            return t;
        }();
        return table;
    }
} // namespace

const rig::BlockType& typeOf (const char* id)
{
    const auto& table = types();
    const auto found = table.find (juce::String (id));
    if (found == table.end())
        throw std::runtime_error (std::string ("no test type ") + id);
    return found->second;
}

std::unique_ptr<rig::FxBlock> makeBlock (const char* id, double sampleRate, int maxBlock)
{
    auto block = typeOf (id).factory();
    auto* fx = dynamic_cast<rig::FxBlock*> (block.get());
    if (fx == nullptr)
        throw std::runtime_error (std::string ("not an effect block: ") + id);
    block.release();
    std::unique_ptr<rig::FxBlock> result (fx);
    result->prepare (sampleRate, maxBlock);
    return result;
}

void set (rig::Block& block, const char* paramId, float value)
{
    const int index = block.type->paramIndex (paramId);
    if (index < 0)
        throw std::runtime_error (std::string ("no parameter ") + paramId);
    block.liveValues[(size_t) index].store (value);
}

int peakIndex (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, best)))
            best = i;
    return best;
}
} // namespace tailtest
