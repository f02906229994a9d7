/*
 * Draws a checklist row by hand and flips its tick on a click. The flag has two ways in: mouseUp,
 * which reports the new value to the owner, and setConfirmed, which does not, so the owner can
 * restore a stored state without hearing its own change back. Both end in a repaint, and paint()
 * derives the colours and the word from that flag alone.
 */
#include "ui/setup/ConfirmRow.h"

#include "ui/look/Colours.h"
#include "ui/setup/AudioSetupDrawing.h"
#include "ui/text/Translation.h"

#include <utility>

namespace ui
{
using namespace audioSetup::drawing;

ConfirmRow::ConfirmRow (std::function<void (bool)> toggled) : onToggle (std::move (toggled)) {}

void ConfirmRow::setTexts (const juce::String& newTitle, const juce::String& newDetail)
{
    title = newTitle;
    detail = newDetail;
    setTitle (title);
    setDescription (detail);
    repaint();
}

void ConfirmRow::setConfirmed (bool shouldBeConfirmed)
{
    if (confirmed == shouldBeConfirmed)
        return;
    confirmed = shouldBeConfirmed;
    repaint();
}

void ConfirmRow::mouseUp (const juce::MouseEvent& e)
{
    if (! getLocalBounds().contains (e.getPosition()))
        return; // the press was dragged out of the row
    confirmed = ! confirmed;
    repaint();
    // Called last, with the flag already changed, so the owner may call setConfirmed from inside
    // it to undo the tick. An empty function is skipped.
    if (onToggle)
        onToggle (confirmed);
}

void ConfirmRow::paint (juce::Graphics& g)
{
    g.setColour (well);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);

    // The pieces are cut from `content` in turn: the box from the left, the status word from the
    // right, and the two text lines share what remains. Reordering the cuts moves everything after
    // them.
    auto content = getLocalBounds().reduced (12, 8);
    const auto box = content.removeFromLeft (20).withSizeKeepingCentre (20, 20).toFloat();
    g.setColour (confirmed ? attention : background);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (confirmed ? attention : colours::faint);
    // The half-pixel offset and the side of 19 centre the 1 px outline on whole pixels, inside the
    // 20 px box.
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, 19.0f, 19.0f, 4.0f, 1.0f);
    if (confirmed)
    {
        juce::Path tick;
        tick.startNewSubPath (box.getX() + 4.5f, box.getY() + 10.0f);
        tick.lineTo (box.getX() + 8.5f, box.getY() + 15.0f);
        tick.lineTo (box.getX() + 16.0f, box.getY() + 5.0f);
        g.setColour (colours::onAttention);
        g.strokePath (tick, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    content.removeFromLeft (12);
    g.setFont (font (11.0f, true));
    g.setColour (confirmed ? colours::green : attention);
    g.drawText (tr (confirmed ? "CONFIRMADO" : "CONFIRMAR"), content.removeFromRight (96).toFloat(),
                juce::Justification::centredRight, true);

    const int half = content.getHeight() / 2;
    g.setFont (font (14.0f, true));
    g.setColour (text);
    g.drawText (title, content.withHeight (half).toFloat(), juce::Justification::bottomLeft, true);
    g.setFont (font (12.0f, false));
    g.setColour (dim);
    g.drawText (detail, content.withTrimmedTop (half + 2).toFloat(), juce::Justification::topLeft, true);
}
} // namespace ui
