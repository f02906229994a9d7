/*
 * Paints the card shown while a rate or buffer change is applied. Each paint reads the countdown
 * from the session and the cut from the road, and nothing is cached. The component has no timer,
 * so its owner must repaint it for the seconds and the bar to move, and both referenced objects
 * must outlive it.
 */
#include "ui/setup/RestartCountdown.h"

#include "app/road/AudioRoad.h"
#include "services/audio/session/AudioSession.h"
#include "ui/look/Colours.h"
#include "ui/setup/AudioSetupDrawing.h"
#include "ui/setup/AudioSetupTexts.h"
#include "ui/text/Translation.h"

namespace ui
{
using namespace audioSetup::drawing;

void RestartCountdown::paint (juce::Graphics& g)
{
    g.fillAll (colours::countdownBackdrop);

    const juce::Rectangle<int> card ((getWidth() - 460) / 2, (getHeight() - 300) / 2, 460, 300);
    g.setColour (panel);
    g.fillRoundedRectangle (card.toFloat(), 18.0f);
    g.setColour (line);
    g.drawRoundedRectangle (card.toFloat().translated (0.5f, 0.5f).withSize (459.0f, 299.0f), 18.0f, 1.0f);

    // Rows are placed by their distance from the card's top, with 32 px free on both sides: 460 -
    // 64 = 396.
    const auto row = [&card] (int top, int height) {
        return juce::Rectangle<int> (card.getX() + 32, card.getY() + top, 396, height).toFloat();
    };

    g.setFont (font (13.0f, true));
    g.setColour (attention);
    g.drawText (tr ("REINICIANDO O AUDIO"), row (30, 18), juce::Justification::centred, true);

    const auto remaining = session.countdown().remainingMs();
    const bool active = session.countdown().isActive();
    g.setFont (font (72.0f, true));
    g.setColour (text);
    // An inactive countdown shows 0 here, because countdownSeconds never goes below 1. While
    // active, a passed deadline therefore holds at 1.
    g.drawText (juce::String (active ? audioSetup::countdownSeconds (remaining) : 0), row (62, 74),
                juce::Justification::centred, true);

    g.setFont (font (16.0f, true));
    g.drawText (audioSetup::restartTarget (session.countdown().pendingRate(), session.countdown().pendingBufferSize()), row (150, 20),
                juce::Justification::centred, true);

    const auto track = row (184, 6);
    g.setColour (line);
    g.fillRoundedRectangle (track, 3.0f);
    if (active)
    {
        // The share of time left, clamped so that a late or early clock reading cannot draw
        // outside the track. At half the time the bar is 198 px wide.
        const float left = juce::jlimit (0.0f, 1.0f, (float) remaining / (float) services::RateBufferCountdown::lengthMs);
        g.setColour (attention);
        g.fillRoundedRectangle (track.withWidth (396.0f * left), 3.0f);
    }

    g.setFont (font (13.0f, false));
    g.setColour (dim);
    const auto explanation = audioSetup::restartExplanation (road.isOutputCut());
    g.drawFittedText (explanation, row (204, 66).toNearestInt(), juce::Justification::centredTop, 3, 1.0f);
}
} // namespace ui
