/*
 * Paints the mute badge from one flag, which setCut changes. A click does not touch the flag: the
 * owner handles it and reports the result through setCut, so the badge shows the output's state
 * and not the last press. It starts out showing the output as cut.
 */
#include "ui/setup/MuteBadge.h"

#include "ui/look/Colours.h"
#include "ui/setup/AudioSetupDrawing.h"
#include "ui/setup/AudioSetupTexts.h"

namespace ui
{
using namespace audioSetup::drawing;

void MuteBadge::setCut (bool shouldBeCut)
{
    if (cut == shouldBeCut)
        return;
    cut = shouldBeCut;
    repaint();
}

void MuteBadge::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // One pixel smaller and shifted by half a pixel, so the 1 px outline falls on whole pixels
    // within the bounds.
    const auto body = getLocalBounds().toFloat().withTrimmedRight (1.0f).withTrimmedBottom (1.0f).translated (0.5f, 0.5f);
    const auto& fill = cut ? (highlighted ? colours::cutHover : colours::cutFace) : (highlighted ? colours::rowLit : colours::well);
    g.setColour (fill);
    g.fillRoundedRectangle (body, 10.0f);
    g.setColour (cut ? attention : line);
    g.drawRoundedRectangle (body, 10.0f, 1.0f);

    auto content = getLocalBounds().reduced (14, 0);
    const auto dot = content.removeFromLeft (8).withSizeKeepingCentre (8, 8).toFloat();
    g.setColour (cut ? attention : colours::dotOff);
    g.fillEllipse (dot);
    content.removeFromLeft (8);
    g.setFont (font (13.0f, true));
    g.setColour (cut ? attention : dim);
    g.drawText (audioSetup::muteBadgeText (cut), content.toFloat(), juce::Justification::centredLeft, true);
}
} // namespace ui
