/*
 * Builds the ordered parameter list of each reverb type. Every builder passes a decay range to
 * `commonReverbParams` for the shared head of the list, then hands that and the type's own entries
 * to `withChannels`. Position is the contract: the enums in `reverbParam` index these lists by
 * number, so adding, removing or reordering an entry here needs the same change there.
 */
#include "rig/blocks/reverb/ReverbParams.h"

#include "rig/model/ParamBuilders.h"

#include <algorithm>

namespace rig
{
std::vector<ParamSpec> commonReverbParams (DecayRange decayRange, bool withTone)
{
    // The decay knob's middle sits at 1.5 times the default, but never beyond 30% of the range's top.
    const auto decayCentre = std::min (1.5f * decayRange.def, 0.3f * decayRange.max);
    // The cap decides for long defaults: the cloud's 1 to 30 s with default 8 gives min(12, 9) = 9
    // s, while the hall's 0.5 to 20 s with default 3 gives min(4.5, 6) = 4.5 s. With the spring's
    // 0.5 to 6 s and default 2, the cap puts the middle at 1.8 s, below the default.
    std::vector<ParamSpec> list {
        param ("decay", "Decay", decayRange.min, decayRange.max, decayRange.def, decayCentre, "s"),
        param ("predelay", "Pre-Delay", 0, 1500, 20, 120, "ms"),
        param ("mix", "Mix", 0, 100, 35, 0, "%"),
    };
    // Tone has to go in before mod: with it mod and low end sit at 4 and 5, without it at 3 and 4.
    if (withTone)
        list.push_back (param ("tone", "Tone", 0, 100, 50, 0, "%"));
    list.push_back (param ("mod", "Mod", 0, 100, 30, 0, "%"));
    list.push_back (param ("lowend", "Low End", 0, 100, 50, 0, "%"));
    return list;
}

const juce::StringArray& shiftNames()
{
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const juce::StringArray names { "-1 oitava", "-5a", "-4a",           "+3a",       "+4a",
                                           "+5a",       "+1 oitava", "+1 oitava e 5a", "+2 oitavas" };
    return names;
}

std::vector<ParamSpec> cloudReverbParams()
{
    return withChannels (commonReverbParams ({ 1, 30, 8 }, true),
                         { param ("diffusion", "Diffusion", 0, 100, 80, 0, "%") });
}

std::vector<ParamSpec> springReverbParams()
{
    return withChannels (commonReverbParams ({ 0.5f, 6, 2 }, true),
                         {
                             choice ("dwell", "Dwell", 1, { "Clean", "Combo", "Tube", "Overdrive" }),
                             choice ("springs", "Molas", 2, { "1", "2", "3" }),
                         });
}

std::vector<ParamSpec> plateReverbParams()
{
    return withChannels (commonReverbParams ({ 0.3f, 12, 2.5f }, true),
                         { choice ("size", "Size", 1, { "Small", "Large" }) });
}

std::vector<ParamSpec> hallReverbParams()
{
    return withChannels (commonReverbParams ({ 0.5f, 20, 3 }, true),
                         {
                             choice ("size", "Size", 0, { "Concert", "Arena" }),
                             param ("mid", "Mid", 0, 100, 50, 0, "%"),
                         });
}

std::vector<ParamSpec> chamberReverbParams()
{
    // Own entries start at index 6, so size is 7 here but 6 in the room, plate and hall lists.
    return withChannels (commonReverbParams ({ 0.3f, 8, 1.8f }, true),
                         {
                             choice ("color", "Color", 0, { "Estudio A", "Estudio B", "Pedra", "Azulejo", "Eco" }),
                             param ("size", "Size", 0, 100, 50, 0, "%"),
                             param ("diffusion", "Diffusion", 0, 100, 70, 0, "%"),
                         });
}

std::vector<ParamSpec> roomReverbParams()
{
    return withChannels (commonReverbParams ({ 0.2f, 6, 1.2f }, true),
                         {
                             choice ("size", "Size", 0, { "Studio", "Club" }),
                             param ("diffusion", "Diffusion", 0, 100, 70, 0, "%"),
                         });
}

std::vector<ParamSpec> shimmerReverbParams()
{
    // The extra first entry moves each interval up by one: "+1 oitava" is index 6 in shift1 but 7
    // in shift2. The names are added to a local array, leaving the shared one unchanged.
    juce::StringArray secondShift { "Desligado" };
    secondShift.addArray (shiftNames());
    return withChannels (commonReverbParams ({ 1, 30, 6 }, true),
                         {
                             choice ("shift1", "Shift 1", 6, shiftNames()),
                             choice ("shift2", "Shift 2", 0, secondShift),
                             param ("amount", "Amount", 0, 100, 50, 0, "%"),
                             choice ("mode", "Mode", 1, { "Input", "Regen", "Input + Regen" }),
                         });
}

std::vector<ParamSpec> glitzReverbParams()
{
    // Without tone, bloom lands at index 5, not `firstOwn` (6), so this list must be read through
    // `reverbParam::glitz` alone.
    return withChannels (commonReverbParams ({ 1, 30, 6 }, false),
                         {
                             param ("bloom", "Bloom", 0, 100, 50, 0, "%"),
                             param ("feedback", "Feedback", 0, 100, 30, 0, "%"),
                             param ("lowcut", "Low Cut", 20, 1000, 80, 150, "Hz"),
                             param ("highcut", "High Cut", 1000, 20000, 9000, 6000, "Hz"),
                         });
}
} // namespace rig
