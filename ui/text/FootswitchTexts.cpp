/*
 * Turns what the rig and the footswitches report into text in the interface language.
 * `footswitchLabel` looks at the kind of label and hands over to `sceneLabel`,
 * `footswitchBlockName` or `footswitchStateText` where a stored text is not enough. Nothing is
 * cached here, so a text has to be asked for again after a change of state or language.
 */
#include "ui/text/FootswitchTexts.h"

#include "app/footswitches/Footswitches.h"
#include "rig/model/Rig.h"
#include "ui/text/BlockName.h"
#include "ui/text/ParamValueText.h"
#include "ui/text/Translation.h"

namespace ui
{
juce::String sceneLabel (int scene)
{
    // Limited before the letter is made, so -1 gives A and 2 gives C.
    const int letter = juce::jlimit (0, rig::Rig::numScenes - 1, scene);
    return tr ("Cena") + " " + juce::String::charToString ((juce::juce_wchar) ('A' + letter));
}

juce::String sceneName (const rig::Rig& rig, int scene)
{
    const int shown = juce::jlimit (0, rig::Rig::numScenes - 1, scene);
    const auto custom = rig.customSceneName (shown);
    return custom.isNotEmpty() ? trAuto (custom) : sceneLabel (shown);
}

juce::String footswitchBlockName (const tv::Footswitches& footswitches, int row)
{
    const auto named = footswitches.namedBlocks (row);
    if (named.first == nullptr)
        return {};
    const auto first = blockName (*named.first);
    // `others` leaves out the first name: "Drive" with two others reads "Drive +2".
    return named.others > 0 ? first + " +" + juce::String (named.others) : first;
}

juce::String footswitchStateText (const tv::Footswitches& footswitches, int row, bool on)
{
    using Part = tv::Footswitches::StatePart;
    juce::StringArray texts;
    for (const auto& part : footswitches.footswitchState (row, on))
        switch (part.kind)
        {
            case Part::blockOn: texts.addIfNotAlreadyThere (blockName (*part.block)); break;
            case Part::toggleOn: texts.addIfNotAlreadyThere (tr (part.param->name)); break;
            // Values that read alike are all kept, as they may belong to different parameters.
            case Part::value: texts.add (paramValueText (*part.param, part.amount)); break;
        }
    return texts.isEmpty() ? juce::String::fromUTF8 ("\xe2\x80\x94") : texts.joinIntoString (" + ");
}

juce::String footswitchLabel (const tv::Footswitches& footswitches, int row)
{
    using Label = tv::Footswitches::Label;
    const auto label = footswitches.footswitchLabel (row);
    switch (label.kind)
    {
        case Label::none: return {};
        case Label::name: return trAuto (label.text);
        case Label::scene: return label.text.isNotEmpty() ? trAuto (label.text) : sceneLabel (label.index);
        case Label::stateSwitch:
            return footswitchStateText (footswitches, row, false) + juce::String::fromUTF8 (" \xe2\x87\x84 ")
                 + footswitchStateText (footswitches, row, true);
        case Label::blocks: return footswitchBlockName (footswitches, row);
    }
    // Reached only when `kind` matches no case; without a `default`, compilers can warn about a
    // kind left out above.
    return {};
}
} // namespace ui
