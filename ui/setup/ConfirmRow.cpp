#include "ui/look/Colours.h"
#include "ui/setup/AudioSetupScreen.h"

#include "app/road/AudioRoad.h"
#include "rig/services/AudioSession.h"
#include "ui/setup/AudioSetupDrawing.h"
#include "ui/setup/AudioSetupTexts.h"
#include "ui/text/Translation.h"

namespace ui
{
using namespace audioSetup::drawing;

void AudioSetupScreen::ConfirmRow::mouseUp (const juce::MouseEvent& e)
{
    if (! getLocalBounds().contains (e.getPosition()))
        return; // the press was dragged out of the row
    confirmed = ! confirmed;
    repaint();
    if (onToggle)
        onToggle (confirmed);
}

void AudioSetupScreen::ConfirmRow::paint (juce::Graphics& g)
{
    g.setColour (well);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);

    auto content = getLocalBounds().reduced (12, 8);
    const auto box = content.removeFromLeft (20).withSizeKeepingCentre (20, 20).toFloat();
    g.setColour (confirmed ? attention : background);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (confirmed ? attention : colours::faint);
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, 19.0f, 19.0f, 4.0f, 1.0f);
    if (confirmed)
    {
        juce::Path tick;
        tick.startNewSubPath (box.getX() + 4.5f, box.getY() + 10.0f);
        tick.lineTo (box.getX() + 8.5f, box.getY() + 15.0f);
        tick.lineTo (box.getX() + 16.0f, box.getY() + 5.0f);
        g.setColour (juce::Colours::black);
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

void AudioSetupScreen::MuteBadge::paintButton (juce::Graphics& g, bool highlighted, bool)
{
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

void AudioSetupScreen::Countdown::paint (juce::Graphics& g)
{
    g.fillAll (colours::countdownBackdrop);
    if (owner == nullptr)
        return;
    const auto& session = owner->session;

    const juce::Rectangle<int> card ((getWidth() - 460) / 2, (getHeight() - 300) / 2, 460, 300);
    g.setColour (panel);
    g.fillRoundedRectangle (card.toFloat(), 18.0f);
    g.setColour (line);
    g.drawRoundedRectangle (card.toFloat().translated (0.5f, 0.5f).withSize (459.0f, 299.0f), 18.0f, 1.0f);

    const auto row = [&card] (int top, int height) {
        return juce::Rectangle<int> (card.getX() + 32, card.getY() + top, 396, height).toFloat();
    };

    g.setFont (font (13.0f, true));
    g.setColour (attention);
    g.drawText (tr ("REINICIANDO O AUDIO"), row (30, 18), juce::Justification::centred, true);

    const auto remaining = (std::int64_t) (std::int32_t) (session.countdownDeadline - juce::Time::getMillisecondCounter());
    const bool active = session.countdownActive;
    g.setFont (font (72.0f, true));
    g.setColour (text);
    g.drawText (juce::String (active ? audioSetup::countdownSeconds (remaining) : 0), row (62, 74),
                juce::Justification::centred, true);

    g.setFont (font (16.0f, true));
    g.drawText (audioSetup::restartTarget (session.pendingRate, session.pendingBuffer), row (150, 20),
                juce::Justification::centred, true);

    const auto track = row (184, 6);
    g.setColour (line);
    g.fillRoundedRectangle (track, 3.0f);
    if (active)
    {
        const float left = juce::jlimit (0.0f, 1.0f, (float) remaining / 10000.0f);
        g.setColour (attention);
        g.fillRoundedRectangle (track.withWidth (396.0f * left), 3.0f);
    }

    g.setFont (font (13.0f, false));
    g.setColour (dim);
    const auto explanation = audioSetup::restartExplanation (owner->road.isOutputCut());
    g.drawFittedText (explanation, row (204, 66).toNearestInt(), juce::Justification::centredTop, 3, 1.0f);
}
} // namespace ui
