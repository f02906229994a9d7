/*
 * Shows the player the open audio interface and leaves the setup once "Play" is pressed. The
 * constructor builds the children and takes the session's `onChange` callback, which the
 * destructor empties again. That callback, the timer and a change of texts lead to
 * refreshFromSession(), which copies the device and mute state into the children. resized() places
 * the children, and paint() draws the badge, the card and the lamps around their bounds. "Play"
 * runs confirmAudioSetup(), which writes the flags of session and processor before it tells their
 * listeners.
 */
#include "ui/AudioSetupScreen.h"

#include "app/BrevoxProcessor.h"
#include "rig/services/AudioSession.h"
#include "ui/Colours.h"
#include "ui/Language.h"
#include "ui/RigLookAndFeel.h"
#include "ui/Skin.h"
#include "ui/Translation.h"

#include <RigAssets.h>

namespace ui
{
namespace
{
// The two bytes are the UTF-8 form of the middle dot, so the string must go through fromUTF8():
// JUCE expects plain char literals to be ASCII.
const juce::String separator = juce::String::fromUTF8 (" \xc2\xb7 ");

/** "48 kHz", "44,1 kHz" ("44.1 kHz" in English). */
juce::String rateText (double rate)
{
    // One decimal is kept at first: 48000 gives "48.0" and loses the ".0", while 44100 gives
    // "44.1" and, outside English, becomes "44,1".
    auto kHz = juce::String (rate / 1000.0, 1);
    if (kHz.endsWith (".0"))
        kHz = kHz.dropLastCharacters (2);
    else if (currentLanguage() != Language::english)
        kHz = kHz.replaceCharacter ('.', ',');
    return kHz + " kHz";
}

juce::Rectangle<int> centredBand (juce::Rectangle<int> area, int width)
{
    // The height and the centre stay, and a narrow area limits the width: 760 asked of an area
    // 1320 wide starts 280 from its left edge.
    return area.withSizeKeepingCentre (juce::jmin (width, area.getWidth()), area.getHeight());
}

constexpr int cardWidth = 760;
} // namespace

void confirmAudioSetup (BrevoxProcessor& processor, rig::AudioSession& session)
{
    // `lost` is cleared under the same condition as the confirmation; without a device or during a
    // countdown it keeps its value, while the flags below are reset in every case.
    if (session.deviceManager.getCurrentAudioDevice() != nullptr && ! session.countdownActive)
    {
        session.confirmCurrent();
        session.lost = false;
    }
    session.setupRequested = false;
    processor.temporaryMute = false;
    processor.letRingArmed = false;
    processor.inputMute = false;
    processor.outputCut = false;
    // Both notifications come after the last flag is written, so a listener that reads the flags
    // finds the finished state.
    processor.sendChangeMessage();
    if (session.onChange)
        session.onChange();
}

juce::String describeInterface (juce::AudioIODevice* device)
{
    // Null is a valid argument, so callers may pass getCurrentAudioDevice() on without a check.
    if (device == nullptr)
        return tr ("Nenhuma interface encontrada");
    return device->getName() + separator + rateText (device->getCurrentSampleRate()) + separator + tr ("buffer")
         + " " + juce::String (device->getCurrentBufferSizeSamples());
}

AudioSetupScreen::AudioSetupScreen (BrevoxProcessor& p, rig::AudioSession& s) : processor (p), session (s)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    emblem = juce::ImageCache::getFromMemory (RigAssets::emblem_png, RigAssets::emblem_pngSize);

    muteBadge.setJustificationType (juce::Justification::centred);
    muteBadge.setFont (juce::Font ("TV Title", 13.0f, juce::Font::plain).withExtraKerningFactor (0.08f));
    muteBadge.setColour (juce::Label::textColourId, juce::Colour (0xffffb04a));
    // The left border of 30 keeps the text clear of the lamp that paint() draws 18 from the
    // badge's left edge.
    muteBadge.setBorderSize ({ 0, 30, 0, 8 });
    muteBadge.setInterceptsMouseClicks (false, false);
    addChildComponent (muteBadge);

    interfaceLabel.setJustificationType (juce::Justification::centredLeft);
    interfaceLabel.setFont (juce::Font (20.0f, juce::Font::bold));
    interfaceLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (interfaceLabel);

    // The function is looked up at the click, not when the screen is built, so one installed later
    // is used too.
    devicesButton.onClick = [] {
        if (rig::showAudioSettings)
            rig::showAudioSettings();
    };
    addChildComponent (devicesButton);

    playButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffd60a));
    playButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff000000));
    playButton.onClick = [this] { confirmAudioSetup (processor, session); };
    addAndMakeVisible (playButton);

    // The callback holds a bare `this`, so it must not outlive the screen; the destructor takes it
    // back.
    session.onChange = [this] { refreshFromSession(); };
    refreshTexts();
}

AudioSetupScreen::~AudioSetupScreen()
{
    stopTimer();
    session.onChange = nullptr;
}

void AudioSetupScreen::refreshTexts()
{
    muteBadge.setText (tr ("Saida muda"), juce::dontSendNotification);
    devicesButton.setButtonText (tr ("Audio e MIDI avancado (dispositivos MIDI)..."));
    playButton.setButtonText (tr ("Play"));
    // The interface label contains translated words as well, so it has to be written again along
    // with the captions.
    refreshFromSession();
}

void AudioSetupScreen::refreshFromSession()
{
    muteBadge.setVisible (processor.outputCut.load());
    interfaceLabel.setText (describeInterface (session.deviceManager.getCurrentAudioDevice()), juce::dontSendNotification);
    devicesButton.setVisible (static_cast<bool> (rig::showAudioSettings));
    repaint();
}

void AudioSetupScreen::visibilityChanged()
{
    if (isVisible())
    {
        // Refreshing at once spares the player old values until the first tick; the timer rests
        // while the screen is hidden.
        refreshFromSession();
        startTimerHz (15);
    }
    else
    {
        stopTimer();
    }
}

void AudioSetupScreen::timerCallback()
{
    // Polling also picks up a device or mute flag that changed without a call of `onChange`, about
    // 67 ms late at most.
    refreshFromSession();
}

void AudioSetupScreen::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    g.fillAll (juce::Colour (0xff0b0c0f));

    // The label has no background of its own: its body and lamp are painted here, beneath it, and
    // must vanish with it.
    if (muteBadge.isVisible())
    {
        const auto badge = muteBadge.getBounds().toFloat();
        skin::raised (g, badge, 10.0f, false, false, juce::Colour (0xffffd60a));
        skin::led (g, { badge.getX() + 18.0f, badge.getCentreY() }, 8.0f, juce::Colour (0xffffd60a), true);
    }

    const auto emblemArea = juce::Rectangle<float> (168.0f, 168.0f).withCentre ({ (float) bounds.getCentreX(), 230.0f });
    g.setOpacity (1.0f); // the skin leaves a translucent colour behind
    g.drawImage (emblem, emblemArea, juce::RectanglePlacement::centred);

    g.setColour (colours::text);
    g.setFont (juce::Font ("TV Title", 30.0f, juce::Font::plain));
    g.drawText (tr ("Configuracoes do Audio"), centredBand ({ 0, 336, bounds.getWidth(), 40 }, cardWidth), juce::Justification::centred);

    // The card follows the label: 672 x 36 grows by 24 and 18 on each side, then by 26 more at the
    // top for the "Interface" caption, which makes 720 x 98.
    const auto card = interfaceLabel.getBounds().expanded (24, 18).withTrimmedTop (-26).toFloat();
    skin::card (g, card);
    g.setColour (colours::dim);
    g.setFont (labelFont (12.0f));
    g.drawText (tr ("Interface"), card.reduced (24.0f, 16.0f).withHeight (16.0f), juce::Justification::centredLeft);
    const bool open = session.deviceManager.getCurrentAudioDevice() != nullptr;
    skin::led (g, { card.getRight() - 30.0f, (float) interfaceLabel.getBounds().getCentreY() }, 10.0f,
               juce::Colour (0xff34c759), open);
}

void AudioSetupScreen::resized()
{
    auto content = getLocalBounds().reduced (40, 22);
    auto header = content.removeFromTop (48);
    // The badge is moved 170 to the left of the header's right end, its own width of 140 plus 30.
    muteBadge.setBounds (header.removeFromRight (140).withSizeKeepingCentre (140, 40).translated (-170, 0));

    interfaceLabel.setBounds (centredBand ({ 0, 438, getWidth(), 36 }, cardWidth - 48 - 40));

    // Each cut from the right shortens the footer, so the order of the cuts is the order on
    // screen: "Play" outermost, a gap of 10, then the device button.
    auto footer = content.removeFromBottom (44);
    playButton.setBounds (footer.removeFromRight (130));
    footer.removeFromRight (10);
    devicesButton.setBounds (footer.removeFromRight (340));
}
} // namespace ui
