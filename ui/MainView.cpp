/*
 * Paints the header, the preset's name and the status text, and offers the button that leads to
 * the audio setup. Name and status are not stored here: paint() reads them from the processor, and
 * a change message merely asks for a repaint. The button's click is passed to `onOpenAudioSetup`,
 * which the owner sets after construction.
 */
#include "ui/MainView.h"

#include "app/BrevoxProcessor.h"
#include "rig/services/AudioSession.h"
#include "ui/Colours.h"
#include "ui/RigLookAndFeel.h"
#include "ui/Skin.h"
#include "ui/Translation.h"

#include <RigAssets.h>

namespace ui
{
namespace
{
constexpr int headerHeight = 72;
} // namespace

MainView::MainView (BrevoxProcessor& p) : processor (p)
{
    logo = juce::ImageCache::getFromMemory (RigAssets::header_logo2x_png, RigAssets::header_logo2x_pngSize);

    audioButton.setButtonText (tr ("Configuracoes do Audio"));
    audioButton.setTooltip (tr ("Configuracoes do Audio: interface, canais, taxa, buffer e P.A."));
    audioButton.onClick = [this] {
        // The callback may still be unset, and calling an empty std::function would throw.
        if (onOpenAudioSetup)
            onOpenAudioSetup();
    };
    addChildComponent (audioButton);
    // Decided once, at construction: a session that appears later does not bring the button up.
    audioButton.setVisible (rig::audioSession != nullptr);

    processor.addChangeListener (this);
}

MainView::~MainView()
{
    // The processor must not keep a pointer to a deleted listener.
    processor.removeChangeListener (this);
}

void MainView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.fillAll (juce::Colour (0xff0b0c0f));
    skin::panel (g, bounds.withHeight ((float) headerHeight), 0.0f);
    g.setOpacity (1.0f); // the skin leaves a translucent colour behind
    g.drawImage (logo, juce::Rectangle<float> (24.0f, 16.0f, 123.0f, 40.0f), juce::RectanglePlacement::centred);

    const auto card = juce::Rectangle<float> (720.0f, 210.0f).withCentre (bounds.withTrimmedTop ((float) headerHeight).getCentre());
    skin::card (g, card);
    // The padding leaves 154 of the card's 210 in height; caption, name and gap take 104, so 50
    // remain for the status text.
    auto inside = card.reduced (32.0f, 28.0f);

    g.setColour (colours::dim);
    g.setFont (labelFont (13.0f));
    g.drawText ("PRESET", inside.removeFromTop (20.0f), juce::Justification::centred);

    g.setColour (colours::text);
    g.setFont (juce::Font ("TV Title", 40.0f, juce::Font::plain));
    g.drawFittedText (trAuto (processor.rig.name), inside.removeFromTop (72.0f).toNearestInt(), juce::Justification::centred, 1, 0.7f);

    inside.removeFromTop (12.0f);
    g.setColour (colours::dim);
    g.setFont (juce::Font (16.0f));
    g.drawFittedText (trAuto (processor.statusText), inside.toNearestInt(), juce::Justification::centredTop, 4, 0.9f);
}

void MainView::resized()
{
    // Centred in the header: (72 - 40) / 2 puts the button 16 from the top.
    audioButton.setBounds (getWidth() - 24 - 240, (headerHeight - 40) / 2, 240, 40);
}

void MainView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
} // namespace ui
