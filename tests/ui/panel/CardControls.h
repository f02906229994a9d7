#pragma once

#include "ui/panel/BlockPanelCards.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support
{
/** The control of card `place` among `panel`'s children: a block parameter's ("param.<place>", one card per
    parameter in their order) or another page's ("card.<place>"). Throws, failing the test, when there is none of
    that kind. */
template <typename Control>
Control& cardControl (juce::Component& panel, int place)
{
    auto* found = panel.findChildWithID ("param." + juce::String (place));
    if (found == nullptr)
        found = panel.findChildWithID ("card." + juce::String (place));
    if (auto* control = dynamic_cast<Control*> (found))
        return *control;
    throw std::runtime_error ("no card control of that kind at place " + std::to_string (place));
}

inline juce::Slider& knobAt (juce::Component& panel, int place) { return cardControl<juce::Slider> (panel, place); }
inline juce::ComboBox& listAt (juce::Component& panel, int place) { return cardControl<juce::ComboBox> (panel, place); }
inline ui::BlockPanelCards::Switch& switchAt (juce::Component& panel, int place)
{
    return cardControl<ui::BlockPanelCards::Switch> (panel, place);
}

/** The value a knob's card shows under it. */
inline juce::String valueTextOf (const juce::Component& knob)
{
    const auto* label = dynamic_cast<const juce::Label*> (knob.getParentComponent()->findChildWithID (knob.getComponentID() + ".value"));
    return label != nullptr ? label->getText() : "<no value label>";
}

/** The block parameter whose card `control` is; -1 for a card of another page. */
inline int paramOf (const juce::Component& control)
{
    const auto id = control.getComponentID();
    return id.startsWith ("param.") ? id.fromFirstOccurrenceOf ("param.", false, false).getIntValue() : -1;
}

/** The cards' controls among `panel`'s children, in the cards' order. */
inline std::vector<juce::Component*> cardControls (juce::Component& panel)
{
    std::vector<juce::Component*> controls;
    for (auto* child : panel.getChildren())
    {
        const auto id = child->getComponentID();
        if ((id.startsWith ("param.") || id.startsWith ("card.")) && ! id.endsWith (".value"))
            controls.push_back (child);
    }
    return controls;
}
} // namespace testing_support
