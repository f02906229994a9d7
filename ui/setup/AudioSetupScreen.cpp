/*
 * Runs the audio setup screen: it shows the state of the session and the audio road, and passes
 * the player's choices back to them. Choices go out through the buttons' and boxes' handlers; what
 * is shown comes back through `refreshFromSession`, which the timer, the session's change callback
 * and some handlers call. That function sets the children first and then lets `repaintChanged`
 * compare a fresh `Shown` with the last one, to mark the painted parts that differ. `resized`
 * fills `areas`, which both the painter and `repaintChanged` read, so a moved area must suit both.
 */
#include "ui/setup/AudioSetupScreen.h"

#include "app/meters/Meters.h"
#include "app/road/AudioRoad.h"
#include "services/audio/session/AudioSession.h"
#include "ui/look/Colours.h"
#include "ui/setup/AudioSetupDrawing.h"
#include "ui/setup/AudioSetupTexts.h"
#include "ui/setup/AudioSetupVerdicts.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"
#include "ui/widgets/SettledButtons.h"

#include <cmath>

namespace ui
{
namespace
{
// The index into these tables is also the index of the button, from its caption in `refreshTexts`
// through its lit state in `refreshFromSession` to the request in `chooseRate` and `chooseBuffer`.
// Reordering a table therefore moves everything together, but a fourth entry would also need a
// longer button array, longer loops and another place in the layout.
constexpr double kRates[3] = { 44100.0, 48000.0, 96000.0 };
constexpr int kBuffers[3] = { 64, 128, 256 };

/** Cuts `row` from the left into equal buttons with 6 between them. */
template <size_t count>
void layRow (juce::Rectangle<int> row, const std::array<juce::Component*, count>& buttons)
{
    // The division drops the remainder, which stays empty at the right end: a row of 200 with
    // three buttons gives (200 - 12) / 3 = 62 each and leaves 2 pixels over.
    const int width = (row.getWidth() - 6 * ((int) count - 1)) / (int) count;
    for (auto* button : buttons)
    {
        button->setBounds (row.removeFromLeft (width));
        row.removeFromLeft (6);
    }
}

/** Two buttons side by side, 6 apart; the right one takes the odd pixel. */
void layPair (juce::Rectangle<int> row, juce::Component& left, juce::Component& right)
{
    // The width is worked out before the cut shortens `row`. A row of 101 gives the left button
    // (101 - 6) / 2 = 47 and the right one the remaining 48.
    left.setBounds (row.removeFromLeft ((row.getWidth() - 6) / 2));
    row.removeFromLeft (6);
    right.setBounds (row);
}

// Leaves a button alone when it already has the text, since the test button's caption comes
// through here on every refresh.
void setText (juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText (text); // repaints
}

// Compares with a tolerance of under 1 Hz, because drivers may report a rate as a fraction:
// 47999.6 counts as 48000. An empty list offers nothing.
bool offers (const juce::Array<double>& rates, double rate)
{
    for (auto r : rates)
        if (std::abs (r - rate) < 1.0)
            return true;
    return false;
}
} // namespace

// `session` may run the callback after this function has returned, so `road` and
// `processorChanges`, captured by reference, must still exist then. The road is confirmed before
// the message goes out, so a listener that reads the road finds it already changed.
void confirmAudioSetup (tv::AudioRoad& road, juce::ChangeBroadcaster& processorChanges, services::AudioSession& session)
{
    session.play ([&road, &processorChanges] {
        road.confirmSetup();
        processorChanges.sendChangeMessage();
    });
}

// Members are built in the order of their declaration, not of this list: the references come first
// because the painter and the countdown are built from `session`, `meters` and `road`. The body
// then wires the children and subscribes to the session last, since a refresh touches every child.
AudioSetupScreen::AudioSetupScreen (tv::AudioRoad& r, const tv::Meters& m, juce::ChangeBroadcaster& changes,
                                    services::AudioSession& s)
    : road (r), meters (m), processorChanges (changes), session (s), setupSettings (s.setupSettings()),
      lineRow ([this] (bool on) { setupSettings.setConfirmed ("line", on); }),
      directMonitorRow ([this] (bool on) { setupSettings.setConfirmed ("directMonitor", on); })
{
    // An opaque component gets nothing drawn behind it by JUCE, so the painter has to cover every
    // pixel of the region it is asked for.
    setOpaque (true);
    setWantsKeyboardFocus (true);

    muteBadge.onClick = [this] { toggleOutputCut(); };
    searchButton.onClick = [this] { searchAgain(); };
    addAndMakeVisible (muteBadge);
    addAndMakeVisible (searchButton);

    deviceBox.onChange = [this] { chooseDevice(); };
    // An entry picked in the pop-up also has its own action, set by `setComboItems`. This handler
    // is still needed for changes made without the pop-up, such as with the arrow keys.
    inputBox.onChange = [this] { chooseInput (inputBox.getText()); };
    outputBox.onChange = [this] { chooseOutput(); };
    for (auto* box : { &deviceBox, &inputBox, &outputBox })
    {
        box->setColour (juce::ComboBox::backgroundColourId, audioSetup::drawing::background);
        addAndMakeVisible (*box);
    }

    for (int i = 0; i < 3; ++i)
    {
        rateButtons[(size_t) i].onClick = [this, i] { chooseRate (i); };
        bufferButtons[(size_t) i].onClick = [this, i] { chooseBuffer (i); };
        // The button's index is cast straight to `Language`, and `refreshFromSession` compares the
        // current language with it the same way, so the order of these buttons is the order of the
        // enum's values 0 to 2.
        languageButtons[(size_t) i].setButtonText (languageName (static_cast<Language> (i)));
        languageButtons[(size_t) i].onClick = [i] { setLanguage (static_cast<Language> (i)); };
        addAndMakeVisible (rateButtons[(size_t) i]);
        addAndMakeVisible (bufferButtons[(size_t) i]);
        addAndMakeVisible (languageButtons[(size_t) i]);
    }

    // These four handlers just store the setting. The buttons do not toggle themselves on a click;
    // they light up when a refresh reads the setting back, at the next tick at the latest while
    // the screen is visible.
    letRingButton.onClick = [this] { setupSettings.setLetRing (true); };
    cutButton.onClick = [this] { setupSettings.setLetRing (false); };
    monoButton.onClick = [this] { setupSettings.setMono (true); };
    stereoButton.onClick = [this] { setupSettings.setMono (false); };
    for (auto* button : { &letRingButton, &cutButton, &monoButton, &stereoButton })
        addAndMakeVisible (*button);

    addAndMakeVisible (lineRow);
    addAndMakeVisible (directMonitorRow);

    testButton.onClick = [this] { playTestSound(); };
    playButton.onClick = [this] { confirmAudioSetup (road, processorChanges, session); };
    // Play acts on the press. JUCE plays a click only when the key was still held under the pointer the last time
    // it looked before the release, and it looks again whenever anything moves over or around it (a dialog up for
    // a moment, the window moved under the pointer, the focus moved): a look that finds the key not held then
    // drops the click. The press is the player's decision; what happens to the window before the release must
    // not undo it.
    playButton.setTriggeredOnMouseDown (true);
    playButton.setColour (juce::TextButton::buttonColourId, audioSetup::drawing::attention);
    playButton.setColour (juce::TextButton::textColourOffId, colours::onAttention);
    addAndMakeVisible (testButton);
    addAndMakeVisible (playButton);

    // Added hidden and after the other children; `refreshFromSession` shows it while a restart is
    // counting down.
    addChildComponent (countdown);

    muteBadge.setComponentID ("badge");
    searchButton.setComponentID ("search");
    deviceBox.setComponentID ("device");
    inputBox.setComponentID ("input");
    outputBox.setComponentID ("output");
    for (int i = 0; i < 3; ++i)
    {
        rateButtons[(size_t) i].setComponentID ("rate." + juce::String (i));
        bufferButtons[(size_t) i].setComponentID ("buffer." + juce::String (i));
        languageButtons[(size_t) i].setComponentID ("language." + juce::String (i));
    }
    letRingButton.setComponentID ("letRing");
    cutButton.setComponentID ("cut");
    monoButton.setComponentID ("mono");
    stereoButton.setComponentID ("stereo");
    lineRow.setComponentID ("line");
    directMonitorRow.setComponentID ("directMonitor");
    testButton.setComponentID ("test");
    playButton.setComponentID ("play");
    countdown.setComponentID ("countdown");

    // The callback holds a bare `this`, so the destructor has to take it back. It is set once all
    // children are wired, because it may refresh any of them.
    session.setOnChange ([this] { refreshFromSession(); });
    refreshTexts();
}

// Stops both sources of refreshes, the timer and the session's callback, before the members they
// touch are destroyed.
AudioSetupScreen::~AudioSetupScreen()
{
    stopTimer();
    session.setOnChange (nullptr);
}

// Captions that depend on the language alone are set here, and those that also depend on state in
// `refreshFromSession`. The boxes follow along, because their labels are built anew there and a
// changed text makes `setComboItems` refill the box.
void AudioSetupScreen::refreshTexts()
{
    setText (searchButton, tr ("Procurar de novo"));
    searchButton.setTooltip (tr ("Procura interfaces de novo (depois de conectar uma)"));
    for (int i = 0; i < 3; ++i)
    {
        setText (rateButtons[(size_t) i], audioSetup::rateCaption (kRates[i]));
        setText (bufferButtons[(size_t) i], juce::String (kBuffers[i]));
    }
    setText (letRingButton, tr ("Deixar soar"));
    setText (cutButton, tr ("Cortar na hora"));
    setText (monoButton, tr ("Mono (1 canal)"));
    setText (stereoButton, tr ("Estereo (2 canais)"));
    lineRow.setTexts (tr ("Cabo nas saidas de linha (nao nos fones)"),
                      tr ("Cabos P10 estereo (TRS) das saidas de tras ate a mesa ou um direct box."));
    directMonitorRow.setTexts (tr ("Direct Monitor da interface desligado"),
                               tr ("Ligado, ele manda a guitarra sem efeitos junto para a saida."));
    testButton.setTooltip (tr ("Um acorde tocado pelo preset atual, para ouvir a saida sem tocar"));
    setText (playButton, tr ("Play"));
    refreshFromSession(); // sets the test button's caption by its state
    // The whole screen is repainted because `repaintChanged` compares just the parts that change
    // with the state; the painter's fixed labels are not in `Shown` and would stay in the old
    // language.
    repaint();
}

void AudioSetupScreen::setComboItems (juce::ComboBox& box, const juce::StringArray& items, int index,
                                      const std::function<void (const juce::String&)>& onEveryChoice)
{
    if (box.isPopupActive())
        return; // the player is choosing

    // When the texts match, the items and the actions they got at the last fill are kept, and the
    // `onEveryChoice` passed now goes unused. That works as long as a box gets an equivalent
    // function on every call.
    bool same = box.getNumItems() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = box.getItemText (i) == items[i];
    if (! same)
    {
        // Clearing also drops the selection, which is why the selection is set after the refill
        // and not before.
        box.clear (juce::dontSendNotification);
        for (int i = 0; i < items.size(); ++i)
        {
            // Items are built by hand and put in the root menu because `ComboBox::addItem` has no
            // way to attach an action. The action keeps the text and not the index, so it can be
            // looked up in a list that has changed since.
            juce::PopupMenu::Item item (items[i]);
            item.setID (i + 1);
            if (onEveryChoice)
                item.setAction ([onEveryChoice, text = items[i]] { onEveryChoice (text); });
            box.getRootMenu()->addItem (std::move (item));
        }
    }

    // JUCE keeps ID 0 for "nothing selected", so IDs are the index plus one: index 2 selects ID 3,
    // and -1 clears the box. This runs even when the items stayed, which brings a box back to the
    // session's choice if the player's pick was not taken up.
    if (index < 0)
        box.setSelectedId (0, juce::dontSendNotification);
    else if (index < items.size())
        box.setSelectedId (index + 1, juce::dontSendNotification);
}

void AudioSetupScreen::refreshFromSession()
{
    muteBadge.setCut (road.isOutputCut());

    // Only a running device's channels, rate and buffer are shown: a dead one's would be figures of nothing.
    auto* device = session.runningDevice();
    setComboItems (deviceBox, audioSetup::choiceLabels (session.interfaceChoices().list()), session.interfaceChoices().current());

    // With no running device the names are empty and the index is -1, so the box is emptied.
    // Otherwise the lowest open channel is shown: with channels 1 and 3 open, counted from 0, that
    // is entry 1.
    const auto inputNames = device != nullptr ? device->getInputChannelNames() : juce::StringArray();
    // The input shown is the one the rig hears; picked again while others are open too, it becomes the only one.
    setComboItems (inputBox, audioSetup::inputLabels (inputNames),
                   device != nullptr ? device->getActiveInputChannels().findNextSetBit (0) : -1,
                   [this] (const juce::String& label) { chooseInput (label); });

    const int outputs = device != nullptr ? device->getOutputChannelNames().size() : 0;
    setComboItems (outputBox, audioSetup::outputLabels (outputs), session.interfaceChoices().selectedOutputPair());

    for (int i = 0; i < 3; ++i)
    {
        auto& rate = rateButtons[(size_t) i];
        // A device running at a rate outside the table, such as 88200, lights none of the three
        // buttons.
        rate.setToggleState (device != nullptr && std::abs (device->getCurrentSampleRate() - kRates[i]) < 1.0,
                             juce::dontSendNotification);
        rate.setEnabled (device != nullptr && offers (device->getAvailableSampleRates(), kRates[i]));

        auto& buffer = bufferButtons[(size_t) i];
        // Buffer sizes are whole numbers and must match exactly; a device running at 480 samples
        // lights no button.
        buffer.setToggleState (device != nullptr && device->getCurrentBufferSizeSamples() == kBuffers[i],
                               juce::dontSendNotification);
        buffer.setEnabled (device != nullptr && device->getAvailableBufferSizes().contains (kBuffers[i]));

        languageButtons[(size_t) i].setToggleState (static_cast<int> (currentLanguage()) == i, juce::dontSendNotification);
    }

    // Both pairs take their two states from one value and its negation, so exactly one button of a
    // pair is lit.
    const bool letRing = setupSettings.getLetRing();
    letRingButton.setToggleState (letRing, juce::dontSendNotification);
    cutButton.setToggleState (! letRing, juce::dontSendNotification);
    const bool mono = setupSettings.getMono();
    monoButton.setToggleState (mono, juce::dontSendNotification);
    stereoButton.setToggleState (! mono, juce::dontSendNotification);

    lineRow.setConfirmed (setupSettings.getConfirmed ("line"));
    directMonitorRow.setConfirmed (setupSettings.getConfirmed ("directMonitor"));

    // A sound that is requested but not yet playing counts too, so the button need not wait for
    // playback to show the press.
    const bool testSounding = road.isTestSoundRequested() || road.isTestSoundPlaying();
    setText (testButton, tr (testSounding ? "Tocando..." : "Som de teste"));
    testButton.setToggleState (testSounding, juce::dontSendNotification);

    // Bringing the countdown to the front happens once, when it appears, and without taking the
    // keyboard focus. While it is active it is repainted on every refresh, because its picture is
    // not part of what `repaintChanged` compares.
    if (session.countdown().isActive())
    {
        if (! countdown.isVisible())
        {
            countdown.setVisible (true);
            countdown.toFront (false);
        }
        countdown.repaint();
    }
    else if (countdown.isVisible())
    {
        countdown.setVisible (false);
    }

    repaintChanged();
}

std::array<AudioSetupScreen::Measured, 3> AudioSetupScreen::measure() const
{
    return audioSetup::measure (session, meters);
}

void AudioSetupScreen::paint (juce::Graphics& g)
{
    painter.paint (g, areas);
}

AudioSetupScreen::Shown AudioSetupScreen::shownNow() const
{
    // A level bar's fill as it lands on screen, in half pixels.
    const auto fill = [] (float levelDb, int width) {
        // Maps -60 to 0 dB onto the bar's width and holds values outside at its ends. A bar 200
        // wide at -30 dB gives 2 * 0.5 * 200 = 200 half pixels; one step is then 0.15 dB, and
        // smaller movements often cause no repaint.
        return juce::roundToInt (2.0f * juce::jlimit (0.0f, 1.0f, (levelDb + 60.0f) / 60.0f) * (float) width);
    };
    Shown now;
    const auto device = audioSetup::deviceState (session);
    now.deviceTitle = device.title;
    now.deviceDetail = device.detail;
    now.deviceColour = device.colour;

    const auto readings = audioSetup::meterReadings (session, meters);
    now.guitarFill = fill (readings.guitar, areas.guitarMeterArea.getWidth());
    const auto guitar = audioSetup::guitarValue (readings);
    now.guitarValue = guitar.word;
    now.guitarColour = guitar.colour;

    now.outputCut = road.isOutputCut();
    now.footer = audioSetup::footerText (session, now.outputCut);
    now.mono = setupSettings.getMono();
    // Before the first layout the area is empty, and 0 - 48 would turn the fills negative.
    const int barWidth = juce::jmax (0, areas.outputMeterArea.getWidth() - 48);
    // Mono is one bar at the louder of the two levels: with left at -20 dB, right at -12 dB and a
    // width of 240, the fill is 2 * 0.8 * 240 = 384. The right fill is then -1, which `fill`
    // cannot return, so it never passes for a silent right channel.
    now.leftFill = fill (now.mono ? juce::jmax (readings.left, readings.right) : readings.left, barWidth);
    now.rightFill = now.mono ? -1 : fill (readings.right, barWidth);
    const auto output = audioSetup::outputValue (readings, now.mono);
    now.outputValue = output.word;
    now.outputColour = output.colour;

    // The subtitle drops its figure while no device runs, so the figure's absence is a change too.
    now.latencyMs = session.runningDevice() != nullptr ? audioSetup::roundHalfEven (session.deviceFigures().latencyMs()) : -1;
    now.letRing = setupSettings.getLetRing();
    now.verdicts = measure();
    return now;
}

// `repaint` marks a region to be drawn later, so several calls before the next paint add up and
// none is lost, even though `shown` is replaced each time. The areas must cover what the painter
// draws from the compared values, or old pixels stay on screen.
void AudioSetupScreen::repaintChanged()
{
    auto now = shownNow();
    const auto changed = [] (const Measured& a, const Measured& b) {
        return a.level != b.level || a.title != b.title || a.detail != b.detail;
    };
    if (now.deviceTitle != shown.deviceTitle || now.deviceDetail != shown.deviceDetail || now.deviceColour != shown.deviceColour)
        repaint (areas.deviceTextArea);
    if (now.guitarFill != shown.guitarFill)
        repaint (areas.guitarMeterArea);
    if (now.guitarValue != shown.guitarValue || now.guitarColour != shown.guitarColour)
        repaint (areas.guitarHintArea);
    if (now.outputCut != shown.outputCut)
        repaint (areas.outputLevelLabelArea);
    if (now.footer != shown.footer)
        repaint (areas.footerTextArea);
    if (now.mono != shown.mono || now.leftFill != shown.leftFill || now.rightFill != shown.rightFill)
        repaint (areas.outputMeterArea);
    if (now.mono != shown.mono || now.outputValue != shown.outputValue || now.outputColour != shown.outputColour)
        repaint (areas.outputHintArea);
    // The top 26 of the rate card's header row, inside the same margins of 16 and 14 that
    // `resized` uses for a card's body.
    if (now.latencyMs != shown.latencyMs)
        repaint (areas.rateCard.reduced (16, 14).withHeight (26));
    if (now.letRing != shown.letRing)
        repaint (areas.signalLossHintArea);
    // A verdict whose wording alone changes repaints its own area. A changed level also alters the
    // count in the card's badge, which lies outside the verdict areas.
    bool levelsChanged = false;
    for (size_t i = 0; i < now.verdicts.size(); ++i)
    {
        if (changed (now.verdicts[i], shown.verdicts[i]))
            repaint (areas.verdictAreas[i]);
        levelsChanged = levelsChanged || now.verdicts[i].level != shown.verdicts[i].level;
    }
    // A strip across the full width of the card, from 16 to 38 pixels below its top.
    if (levelsChanged) // the badge counts the good ones
        repaint (areas.liveCard.withTrimmedTop (16).withHeight (22));
    // Has to come last: the comparisons above need the old values, and `now` is emptied by the
    // move.
    shown = std::move (now);
}

void AudioSetupScreen::visibilityChanged()
{
    if (isVisible())
    {
        // Refreshes at once so that the screen does not appear with the state it had when it was
        // hidden, and the timer takes over from there. While hidden, the session's callback still
        // refreshes it.
        refreshFromSession();
        startTimerHz (15);
    }
    else
    {
        stopTimer();
        settleButtonsIn (*this); // "Play" hides the screen it stands in
    }
}

void AudioSetupScreen::timerCallback()
{
    refreshFromSession();
}

void AudioSetupScreen::resized()
{
    // The `removeFrom...` calls return a piece and shrink the rectangle they are called on, so the
    // order of the lines below is the layout. Areas that the painter needs whole are stored first
    // and then cut up as copies.
    auto content = getLocalBounds().reduced (40, 22);

    areas.headerArea = content.removeFromTop (48);
    auto header = areas.headerArea;
    searchButton.setBounds (header.removeFromRight (160).withSizeKeepingCentre (160, 40));
    header.removeFromRight (10);
    areas.muteBadgeArea = header.removeFromRight (140).withSizeKeepingCentre (140, 40);
    muteBadge.setBounds (areas.muteBadgeArea);

    content.removeFromTop (14);
    areas.deviceCard = content.removeFromTop (62);
    auto device = areas.deviceCard.reduced (18, 0);
    device.removeFromLeft (40); // the paint's number circle
    deviceBox.setBounds (device.removeFromRight (360).withSizeKeepingCentre (360, 38));
    areas.deviceStatusArea = device.removeFromRight (56).withTrimmedRight (10);
    areas.deviceTextArea = device.reduced (0, 10);

    content.removeFromTop (14);
    // The footer is taken from the bottom before the columns are split, so the cards get the
    // height left between the device card and the footer.
    areas.footerArea = content.removeFromBottom (44);
    content.removeFromBottom (14);
    auto footer = areas.footerArea;
    playButton.setBounds (footer.removeFromRight (130));
    footer.removeFromRight (10);
    testButton.setBounds (footer.removeFromRight (160));
    areas.footerTextArea = footer.withTrimmedRight (16);

    // The right column takes the odd pixel: a content width of 1121 gives 551 on the left and 552
    // on the right.
    auto left = content.removeFromLeft ((content.getWidth() - 18) / 2);
    content.removeFromLeft (18);
    auto right = content;

    // In both columns the lower cards have fixed heights, and the top card, `ioCard` or
    // `liveCard`, takes up whatever height the window leaves.
    areas.signalLossCard = left.removeFromBottom (108);
    left.removeFromBottom (12);
    areas.rateCard = left.removeFromBottom (112);
    left.removeFromBottom (12);
    areas.ioCard = left;

    areas.languageCard = right.removeFromBottom (100);
    right.removeFromBottom (12);
    areas.liveCard = right;

    // Inside a card: 16 and 14 of margin, then the 36 of its header row, which the paint draws.
    const auto body = [] (juce::Rectangle<int> card) { return card.reduced (16, 14).withTrimmedTop (36); };
    // `removeFromTop` hands out no more than is left, so in a card that is too short the last
    // pieces shrink, down to no height at all, and do not spill over its edge.
    const auto cut = [] (juce::Rectangle<int>& area, int height, int gapAfter = 0) {
        auto piece = area.removeFromTop (height);
        area.removeFromTop (gapAfter);
        return piece;
    };

    auto io = body (areas.ioCard);
    areas.inputLabelArea = cut (io, 16, 5);
    inputBox.setBounds (cut (io, 36, 12));
    areas.guitarLevelLabelArea = cut (io, 16, 5);
    areas.guitarMeterArea = cut (io, 12, 5);
    areas.guitarHintArea = cut (io, 16, 12);
    areas.outputLabelArea = cut (io, 16, 5);
    outputBox.setBounds (cut (io, 36, 12));
    areas.outputLevelLabelArea = cut (io, 16, 5);
    areas.outputMeterArea = cut (io, 30, 5);
    areas.outputHintArea = cut (io, 16);

    auto rates = body (areas.rateCard);
    auto rateHalf = rates.removeFromLeft ((rates.getWidth() - 14) / 2);
    rates.removeFromLeft (14);
    auto bufferHalf = rates;
    areas.rateLabelArea = cut (rateHalf, 16, 5);
    areas.bufferLabelArea = cut (bufferHalf, 16, 5);
    layRow (rateHalf.removeFromTop (36), std::array<juce::Component*, 3> { &rateButtons[0], &rateButtons[1], &rateButtons[2] });
    layRow (bufferHalf.removeFromTop (36),
            std::array<juce::Component*, 3> { &bufferButtons[0], &bufferButtons[1], &bufferButtons[2] });

    auto loss = body (areas.signalLossCard);
    layPair (cut (loss, 36, 8), letRingButton, cutButton);
    areas.signalLossHintArea = cut (loss, 16);

    // The pieces of this card add up to 439, so with 28 of margins and 36 of header it needs a
    // height of 503, which the window reaches at 855. In a lower window the Direct Monitor row,
    // cut last, is the first to lose height.
    auto live = body (areas.liveCard);
    areas.sendLabelArea = cut (live, 16, 5);
    layPair (cut (live, 36, 5), monoButton, stereoButton);
    areas.sendHintArea = cut (live, 32, 8);
    areas.measuredLabelArea = cut (live, 16, 7);
    // The gap after the last verdict is 10 and not 7, to set the checklist apart: the three take
    // 59 + 59 + 62 = 180.
    for (size_t i = 0; i < areas.verdictAreas.size(); ++i)
        areas.verdictAreas[i] = cut (live, 52, i + 1 < areas.verdictAreas.size() ? 7 : 7 + 3);
    areas.checklistLabelArea = cut (live, 16, 7);
    lineRow.setBounds (cut (live, 52, 7));
    directMonitorRow.setBounds (cut (live, 52));

    // The language card leaves exactly the height of the buttons: 100 - 28 - 36 = 36.
    layRow (body (areas.languageCard).removeFromTop (36),
            std::array<juce::Component*, 3> { &languageButtons[0], &languageButtons[1], &languageButtons[2] });

    // Covers the whole screen, margins included, and so lies over all controls while it is
    // visible.
    countdown.setBounds (getLocalBounds());
}

//==============================================================================================================
void AudioSetupScreen::toggleOutputCut()
{
    // The road changes first, so the processor's listeners and the refresh both read the new
    // state. JUCE delivers the change message later from the message loop, while the refresh shows
    // the new cut at once.
    road.toggleOutputCut();
    processorChanges.sendChangeMessage();
    refreshFromSession();
}

void AudioSetupScreen::searchAgain()
{
    session.searchAgain();
}

// The boxes' lists can change while a pop-up is open (an interface plugged in meanwhile), and the refresh
// leaves an open box alone: the chosen entry is found again by its text in the lists as they are now, and
// a choice that is no longer there does nothing.

void AudioSetupScreen::chooseDevice()
{
    const int i = audioSetup::choiceLabels (session.interfaceChoices().list()).indexOf (deviceBox.getText());
    // Picking the interface already in use stops here, so it is not chosen a second time.
    if (i < 0 || i == session.interfaceChoices().current())
        return;

    // The function passed along picks the guitar's channel from the chosen interface's input
    // names, which keeps that rule on this side and out of the session.
    session.interfaceChoices().choose (i, [] (const juce::StringArray& inputs) { return audioSetup::guitarInputChannel (inputs); });
}

void AudioSetupScreen::chooseInput (const juce::String& label)
{
    auto& choices = session.interfaceChoices();
    // Unlike `chooseDevice`, this does not stop when the entry is the one already shown, because
    // picking it again is how the player closes the other open inputs. A label that is gone is
    // passed on as -1, which the callee has to accept.
    choices.chooseInput (audioSetup::inputLabels (choices.inputNames()).indexOf (label));
}

void AudioSetupScreen::chooseOutput()
{
    auto& choices = session.interfaceChoices();
    // The index counts output pairs, not channels. The labels come from the same function that
    // filled the box, so the text can be found again; as with the input, -1 is passed on when it
    // cannot.
    choices.chooseOutputPair (audioSetup::outputLabels (choices.outputChannelCount()).indexOf (outputBox.getText()));
}

void AudioSetupScreen::chooseRate (int index)
{
    // Nothing is lit here: the button's state follows the rate the running device reports, so it
    // changes once the device really runs at the new one.
    session.requestRate (kRates[index]);
}

void AudioSetupScreen::chooseBuffer (int index)
{
    session.requestBufferSize (kBuffers[index]);
}

void AudioSetupScreen::playTestSound()
{
    // The refresh right after the request updates the caption without waiting for the next tick.
    road.requestTestSound();
    refreshFromSession();
}
} // namespace ui
