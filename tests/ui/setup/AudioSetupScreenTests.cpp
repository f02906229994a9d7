/*
 * Drives the audio setup screen over a fake audio world and checks its layout, lists, choices,
 * verdicts and painting. Most tests build an OpenScreen, change the session, the devices or the
 * meters, and call notify so that the screen catches up before it is read. Children are reached
 * through SetupControls, internal flags and readings through the other probes, and painted text
 * and pixels through Picture, Painting or snapshots. Settings and language belong to the process,
 * so a test that changes the language puts Portuguese back. Steps that arrive by message need the
 * loop pumped before they are checked.
 */
#include "platform/MonotonicClock.h"
#include "services/settings/AppSettings.h"
#include "tests/app/meters/MetersProbe.h"
#include "tests/app/road/AudioRoadProbe.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/services/audio/session/AudioSessionProbe.h"
#include "tests/ui/setup/SetupControls.h"
#include "tests/ui/support/PaintProbe.h"
#include "tests/ui/support/TextPicture.h"
#include "tests/ui/support/OnScreen.h"
#include "tests/ui/support/UiHarness.h"
#include "ui/setup/AudioSetupDrawing.h"
#include "ui/setup/AudioSetupTexts.h"
#include "ui/setup/AudioSetupVerdicts.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using testing_support::SessionWithProcessor;
namespace setup = ui::audioSetup;

/** Whether `component` paints a fill of `colour`: the attention colour of a cut badge's dot and words, the colour
    of a ticked row's tick. */
bool paintsIn (juce::Component& component, juce::Colour colour)
{
    // paintEntireComponent draws the component together with its children, so a fill made by a
    // child counts as well. One fill of exactly this colour is enough for a yes.
    const testing_support::Painting painting (component.getWidth(), component.getHeight(),
                                              [&] (juce::Graphics& g) { component.paintEntireComponent (g, false); });
    return ! painting.colourFills (colour).empty();
}
// State is read here from paint alone, which works as long as the badge and the row do not use
// these colours in their other state. The badge and checklist tests check both answers, so a
// colour shared by the two states would show there.
bool showsCut (ui::MuteBadge& badge) { return paintsIn (badge, setup::drawing::attention); }
bool showsTicked (ui::ConfirmRow& row) { return paintsIn (row, ui::colours::onAttention); }

// A middle dot between blanks, written as UTF-8 bytes and decoded by fromUTF8, since juce::String
// takes a plain char literal as ASCII.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

/** A screen at the editor's size over a session with one interface open. */
struct OpenScreen
{
    // Both members are built before this body runs, so the screen already exists when the
    // interface opens and shows it only after the notify at the end.
    explicit OpenScreen (const juce::String& device = "Desk", double rate = 48000.0, int buffer = 128)
    {
        ui::setLanguage (ui::Language::portuguese);
        // The settings file is the process's: start from the defaults whatever an earlier test chose.
        app.session.setupSettings().setLetRing (true);
        app.session.setupSettings().setMono (false);
        app.session.setupSettings().setConfirmed ("line", false);
        app.session.setupSettings().setConfirmed ("directMonitor", false);
        // An empty name leaves every interface closed. A test uses that to set an interface's
        // channel lists first and open it afterwards.
        if (device.isNotEmpty())
            app.open (device, rate, buffer);
        // rebuild renews the session's list of interfaces but leaves the screen's boxes as they
        // were; the boxes take the new list on notify. The order therefore matters: notifying
        // first would show the old list.
        app.session.interfaceChoices().rebuild();
        screen.setSize (1320, 870);
        app.session.notify(); // the screen brings itself up to date
    }

    /** The session's delayed steps (the end of a short mute, a reopening) run before it goes: a step still
        waiting when the process ends is never freed. */
    ~OpenScreen() { testcat::pumpFor (250); }

    testing_support::SetupControls probe() { return { screen }; }

    // The screen holds references into app, so app is declared first: it is built before the
    // screen and destroyed after it.
    SessionWithProcessor app;
    ui::AudioSetupScreen screen { app.processor.parts().road, app.processor.parts().meters, app.processor, app.session };
};

// Where the screen paints its verdicts and the device light at the editor's size.
const std::array<juce::Rectangle<int>, 3> verdictAreas { juce::Rectangle<int> (685, 335, 579, 52), juce::Rectangle<int> (685, 394, 579, 52),
                                                         juce::Rectangle<int> (685, 453, 579, 52) };
// These places are written out rather than taken from the layout, so that the layout test can hold
// the painting against them. The pixel tests further down sample the same rectangles, so a part
// moved on purpose needs its new place here too.
const juce::Rectangle<int> deviceLight (98, 110, 10, 10);
// The guitar's level bar and the line under it with its held value at the right; the output's, likewise.
const juce::Rectangle<int> guitarMeterArea (56, 300, 579, 12), guitarHintArea (56, 317, 579, 16);
// The output's area holds two bars, L over R: each is 10 px high, at y 437.5 and 452.5 within 435
// to 465. They start at x 104, 48 px in from the area's left edge, which leaves room for the
// captions.
const juce::Rectangle<int> outputMeterArea (56, 435, 579, 30), outputHintArea (56, 470, 579, 16);

/** The texts the screen paints in its verdicts' wells, without blanks. */
std::array<juce::String, 3> verdictTexts (ui::AudioSetupScreen& screen)
{
    // Only the screen's own paint runs, so text drawn by child components is absent. The text
    // comes back without blanks, which is why expected strings pass through testing_support::drawn
    // before they are compared.
    const testing_support::Picture picture (screen.getWidth(), screen.getHeight(), [&] (juce::Graphics& g) { screen.paint (g); });
    return { picture.textIn (verdictAreas[0]), picture.textIn (verdictAreas[1]), picture.textIn (verdictAreas[2]) };
}

int totalOpenAttempts (const testing_support::FakeAudioWorld& world)
{
    // Adds up the attempts on all interfaces. Tests take the sum before and after a step; an
    // unchanged sum shows that nothing was opened, whichever interface it might have been.
    int total = 0;
    for (const auto& [name, count] : world.openAttempts)
        total += count;
    return total;
}

TEST (AudioSetupScreen, LaysItselfOutAtTheEditorsSize)
{
    OpenScreen s;
    auto p = s.probe();
    // Both columns are 579 px wide, starting at x 56 and x 685. The three language buttons share
    // one with 6 px gaps, 3 x 189 + 2 x 6 = 579, hence x 685, 880 and 1075. The cut and stereo
    // buttons are right halves: 348 + 287 = 635 = 56 + 579, and 977 + 287 = 1264 = 685 + 579.
    const struct { const char* name; juce::Rectangle<int> actual, expected; } cases[] = {
        { "search", p.search().getBounds(), { 1120, 26, 160, 40 } },
        { "badge", p.badge().getBounds(), { 970, 26, 140, 40 } },
        { "device box", p.deviceBox().getBounds(), { 902, 96, 360, 38 } },
        { "play", p.play().getBounds(), { 1150, 804, 130, 44 } },
        { "test", p.test().getBounds(), { 980, 804, 160, 44 } },
        { "input box", p.inputBox().getBounds(), { 56, 231, 579, 36 } },
        { "output box", p.outputBox().getBounds(), { 56, 366, 579, 36 } },
        { "rate 44.1", p.rate (0).getBounds(), { 56, 629, 90, 27 } },
        { "rate 48", p.rate (1).getBounds(), { 152, 629, 90, 27 } },
        { "rate 96", p.rate (2).getBounds(), { 248, 629, 90, 27 } },
        { "buffer 256", p.buffer (2).getBounds(), { 544, 629, 90, 27 } },
        { "cut", p.cutButton().getBounds(), { 348, 732, 287, 36 } },
        { "stereo", p.stereoButton().getBounds(), { 977, 231, 287, 36 } },
        { "language pt", p.language (0).getBounds(), { 685, 740, 189, 36 } },
        { "language en", p.language (1).getBounds(), { 880, 740, 189, 36 } },
        { "language es", p.language (2).getBounds(), { 1075, 740, 189, 36 } },
        { "line row", p.lineRow().getBounds(), { 685, 538, 579, 52 } },
        { "direct monitor row", p.directMonitorRow().getBounds(), { 685, 597, 579, 52 } },
        { "countdown", p.countdown().getBounds(), { 0, 0, 1320, 870 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.actual, c.expected);
    }

    // What the screen paints itself lies where the layout puts it.
    const testing_support::Picture picture (1320, 870, [&] (juce::Graphics& g) { s.screen.paint (g); });
    for (const auto& verdict : verdictAreas)
        EXPECT_TRUE (picture.filledBox (verdict.toFloat())) << "the verdict's well at " << verdict.toString();
    EXPECT_TRUE (picture.filledBox (deviceLight.toFloat())) << "the device light, left in the device's text";
    // The rectangle spans the light as well as the title, so the first glyph's origin tells
    // whether the title keeps clear. The light ends at x 108 and the title may begin at 122 at the
    // earliest.
    const auto deviceTitle = picture.glyphsIn ({ 98, 94, 748, 21 });
    ASSERT_FALSE (deviceTitle.empty());
    EXPECT_GE (deviceTitle.front().origin.x, 98.0f + 24.0f) << "the title right of the light";
    EXPECT_EQ (picture.textIn ({ 846, 84, 46, 62 }), testing_support::drawn (ui::tr ("Usar"))) << "the device status";
    // The painted lines are read as one run of text, so the line breaks are taken out of the
    // expected footer first.
    EXPECT_EQ (picture.textIn ({ 40, 804, 924, 44 }), testing_support::drawn (setup::footerText (s.app.session, false).replace ("\n", "")))
        << "the footer";
    EXPECT_TRUE (picture.filledBox (guitarMeterArea.toFloat())) << "the guitar's level bar";
    for (const auto bar : { juce::Rectangle<float> (104.0f, 437.5f, 531.0f, 10.0f), juce::Rectangle<float> (104.0f, 452.5f, 531.0f, 10.0f) })
        EXPECT_TRUE (picture.filledBox (bar)) << "the output meters' L and R bars right of their captions at " << bar.toString();
    EXPECT_FALSE (picture.textIn (picture.image.getBounds()).contains (testing_support::drawn (ui::tr ("Delays e reverbs terminam naturalmente, como um pedal com trails."))))
        << "no room for the signal-loss hint at this height";
}

TEST (AudioSetupScreen, ListsNameChannelsAndInterfaces)
{
    ui::setLanguage (ui::Language::portuguese);
    const auto entrada = ui::tr ("Entrada");
    // The last number is the index, from 0, of the channel taken for the guitar, or -1 with no
    // channels. A name that suggests an instrument wins (Inst 3 is index 2, Guitar is 0); among
    // plain names the second input is taken, and a lone input is the only candidate. A channel
    // name that merely repeats its number adds nothing to the label.
    const struct { const char* name; juce::StringArray channels; juce::StringArray labels; int guitar; } inputs[] = {
        { "two plain inputs", { "In 1", "In 2" }, { entrada + " 1" + dot + "In 1", entrada + " 2" + dot + "In 2" }, 1 },
        { "Inst 3 of four", { "Mic 1", "Mic 2", "Inst 3", "Line 4" }, {}, 2 },
        { "one input", { "Input 1" }, { entrada + " 1" }, 0 },
        { "named by number, any case", { "INPUT 1", " 2 " }, { entrada + " 1", entrada + " 2" }, 1 },
        { "a guitar", { "Guitar", "hi-z in" }, { entrada + " 1" + dot + "Guitar", entrada + " 2" + dot + "hi-z in" }, 0 },
        { "none", {}, {}, -1 },
    };
    for (const auto& c : inputs)
    {
        SCOPED_TRACE (c.name);
        // Empty labels beside a filled channel list mean that the case leaves the labels
        // unchecked. With no channels the empty list is itself the expected result.
        if (! c.labels.isEmpty() || c.channels.isEmpty())
        {
            EXPECT_EQ (setup::inputLabels (c.channels), c.labels);
        }
        EXPECT_EQ (setup::guitarInputChannel (c.channels), c.guitar);
    }

    const auto headphones = " (" + ui::tr ("fones recebem o mesmo sinal") + ")";
    // Outputs are listed in pairs, and an odd one left over gets an entry of its own. The
    // headphone note appears for the single pair; with three outputs it is gone.
    EXPECT_EQ (setup::outputLabels (2), juce::StringArray (ui::tr ("Saidas") + " 1/2" + headphones));
    EXPECT_EQ (setup::outputLabels (3), juce::StringArray (ui::tr ("Saidas") + " 1/2", ui::tr ("Saida") + " 3"));
    EXPECT_TRUE (setup::outputLabels (0).isEmpty());

    // A recommended choice with the same name both ways shows that name once. One that is not
    // recommended shows both names and says so.
    EXPECT_EQ (setup::choiceLabel ({ "Desk", "Desk", true, {} }), "Desk");
    EXPECT_EQ (setup::choiceLabel ({ "HDMI", "Mic", false, {} }), "HDMI + Mic (" + ui::tr ("nao recomendado") + ")");
}

// The guitar input ("In 1" on "Desk") is kept by its name where the new interface has it; otherwise the guitar
// input is picked among the new one's, and the screen says so.
TEST (AudioSetupScreen, ChangingTheInterfacePicksTheGuitarInputAndTheFirstOutputs)
{
    struct Case
    {
        const char* name;
        juce::StringArray inputs;
        juce::StringArray outputs;
        int inputChannel;
        int outputChannels;
        bool told;
    };
    // inputChannel is an index while outputChannels is a bit mask: 0b11 means the first two
    // outputs, so Out 3 stays closed where there is one. In the first case "In 1" sits at index 1
    // of the new interface, and the guitar follows the name there with no notice.
    const Case cases[] = {
        { "the same input's name, elsewhere", { "In 2", "In 1" }, { "Out 1", "Out 2", "Out 3" }, 1, 0b11, false },
        { "two plain inputs", { "Input 1", "Input 2" }, { "Out 1", "Out 2", "Out 3" }, 1, 0b11, true },
        { "Inst 3 of four", { "Mic 1", "Mic 2", "Inst 3", "Line 4" }, { "Out 1", "Out 2" }, 2, 0b11, true },
        { "one input, one output", { "In" }, { "Out" }, 0, 0b1, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OpenScreen s;
        // The channel lists have to be in the world before "Spare" is opened, since the choice of
        // input and outputs is made from them at that moment.
        s.app.world.inputChannels["Spare"] = c.inputs;
        s.app.world.outputChannels["Spare"] = c.outputs;
        auto& box = s.probe().deviceBox();
        box.setSelectedItemIndex (box.getNumItems() - 1, juce::sendNotificationSync); // "Spare"
        auto* device = s.app.devices.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getName(), "Spare");
        // The comparison is with the whole mask, so it also fails if a second input is open: index
        // 2 must give exactly 0b100.
        EXPECT_EQ (device->getActiveInputChannels().toInteger(), 1 << c.inputChannel);
        EXPECT_EQ (device->getActiveOutputChannels().toInteger(), c.outputChannels);
        EXPECT_EQ (s.probe().inputBox().getSelectedItemIndex(), c.inputChannel);
        EXPECT_EQ (s.app.session.getNotice() == services::AudioSession::Notice::inputNotOnInterface, c.told);
    }
}

// The input chosen in the box stays the guitar's through an interface without it and back, as on an ALSA route's
// devices; only the interface without it is told.
TEST (AudioSetupScreen, TheChosenInputComesBackWithItsInterface)
{
    OpenScreen s;
    s.app.world.inputChannels["Spare"] = { "Mic 1", "Mic 2" };
    auto p = s.probe();
    p.inputBox().setSelectedItemIndex (0, juce::sendNotificationSync); // "In 1" on "Desk"
    // Without it, a two-input interface gives the guitar its second input.
    struct Step { int choice; const char* device; int inputChannel; bool told; };
    for (const auto& step : { Step { 1, "Spare", 1, true }, Step { 0, "Desk", 0, false }, Step { 1, "Spare", 1, true },
                              Step { 0, "Desk", 0, false } })
    {
        SCOPED_TRACE (step.device);
        // Brings the boxes in line with the device now open. A JUCE ComboBox reports a selection
        // only when it differs from the one it holds, so a box left behind could swallow the next
        // step's choice.
        s.app.session.notify();
        p.deviceBox().setSelectedItemIndex (step.choice, juce::sendNotificationSync);
        auto* device = s.app.devices.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getName(), step.device);
        EXPECT_EQ (device->getActiveInputChannels().toInteger(), 1 << step.inputChannel);
        EXPECT_EQ (s.app.session.getNotice() == services::AudioSession::Notice::inputNotOnInterface, step.told);
    }
}

TEST (AudioSetupScreen, AChoiceIsFoundByItsTextInTheListsAsTheyAreNow)
{
    // The interface list grew while the box still shows the old one: the entry at the chosen index is now
    // another interface.
    {
        OpenScreen s;
        auto& box = s.probe().deviceBox();
        ASSERT_EQ (box.getItemText (1), "Spare");
        // With "Alpha" in front the session's list is Alpha, Desk, Spare, while the box still has
        // Spare at index 1. Looking the choice up by index would open "Desk"; by text it opens
        // "Spare".
        s.app.world.outputs.insert (0, "Alpha");
        s.app.world.inputs.insert (0, "Alpha");
        s.app.session.interfaceChoices().rebuild();
        box.setSelectedItemIndex (1, juce::sendNotificationSync);
        EXPECT_EQ (s.app.devices.getCurrentAudioDevice()->getName(), "Spare");

        // Gone meanwhile: nothing is opened.
        s.app.session.notify();
        // Counted after the notify that puts "Alpha" into the box and before it is removed, so the
        // only opening that could raise the number is one caused by choosing the vanished entry.
        const int attempts = totalOpenAttempts (s.app.world);
        s.app.world.outputs.removeString ("Alpha");
        s.app.world.inputs.removeString ("Alpha");
        s.app.session.interfaceChoices().rebuild();
        box.setSelectedItemIndex (0, juce::sendNotificationSync); // "Alpha"
        EXPECT_EQ (totalOpenAttempts (s.app.world), attempts);
        EXPECT_EQ (s.app.devices.getCurrentAudioDevice()->getName(), "Spare");
    }

    // Channels of a device that is no longer the open one are ignored.
    OpenScreen s;
    s.app.world.inputChannels["Big"] = { "In 1", "In 2", "In 3", "In 4" };
    s.app.world.outputChannels["Big"] = { "Out 1", "Out 2", "Out 3", "Out 4", "Out 5", "Out 6" };
    s.app.plugIn ("Big");
    s.app.open ("Big");
    s.app.session.notify();
    auto& inputs = s.probe().inputBox();
    auto& outputs = s.probe().outputBox();
    ASSERT_EQ (inputs.getNumItems(), 4);
    ASSERT_EQ (outputs.getNumItems(), 3);
    // The boxes still list Big's four inputs and three output pairs. Index 3 and pair 2 do not
    // exist on "Desk", so the choices below must leave its setup as it was.
    s.app.open ("Desk"); // two inputs, four outputs; the boxes are not refreshed
    const auto before = s.app.devices.getAudioDeviceSetup();
    inputs.setSelectedItemIndex (3, juce::sendNotificationSync);
    outputs.setSelectedItemIndex (2, juce::sendNotificationSync);
    const auto after = s.app.devices.getAudioDeviceSetup();
    EXPECT_EQ (after.inputChannels, before.inputChannels);
    EXPECT_EQ (after.outputChannels, before.outputChannels);

    // A channel that is there is taken.
    s.app.session.notify();
    // After the notify the boxes list Desk's own channels again, and index 1 is the second of its
    // two output pairs. The same kind of choice that was ignored above now has to take effect.
    outputs.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (s.app.session.interfaceChoices().selectedOutputPair(), 1);
    inputs.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (s.app.devices.getCurrentAudioDevice()->getActiveInputChannels().toInteger(), 0b10);
}

TEST (AudioSetupScreen, TheInputChosenInTheBoxIsTheOnlyOneOpenAndStays)
{
    OpenScreen s;
    auto& devices = s.app.devices;
    auto& box = s.probe().inputBox();
    const auto activeInputs = [&devices] { return devices.getCurrentAudioDevice()->getActiveInputChannels().toInteger(); };

    // Both inputs open, as the holder's own dialog can leave them: the box shows the first, and choosing it
    // there leaves it alone.
    services::AudioSessionProbe session { s.app.session };
    const auto sessionSees = [&] {
        return testcat::pumpUntil ([&] { return session.hasSeenTheCurrentDevice(); }, 30000);
    };
    // The session learns of device changes through messages. Waiting for it both here and after
    // the second input is opened keeps its handling of either change from falling into the middle
    // of the choice under test.
    ASSERT_TRUE (sessionSees()) << "the session never saw the device opened";
    auto both = devices.getAudioDeviceSetup();
    // With the default flag left on, the AudioDeviceManager would fill in its own channels and
    // ignore the range set on the next line.
    both.useDefaultInputChannels = false;
    both.inputChannels.setRange (0, 2, true);
    devices.setAudioDeviceSetup (both, true);
    devices.dispatchPendingMessages(); // the notification of the change, which the session evaluates
    ASSERT_TRUE (sessionSees()) << "the session never saw both inputs open";
    s.app.session.notify();
    ASSERT_EQ (activeInputs(), 0b11);
    ASSERT_EQ (box.getSelectedItemIndex(), 0);
    // The box already shows index 0, so selecting it again reports no change. The pop-up entry's
    // own action runs all the same, and it is what narrows the open inputs from 0b11 to 0b1.
    testing_support::SetupControls::pickInPopup (box, 0);
    testcat::pumpFor (50);
    EXPECT_EQ (activeInputs(), 0b1);

    // Input 2, then input 1 again: each takes, and stays through the session's own checks.
    for (const int channel : { 1, 0 })
    {
        SCOPED_TRACE (channel);
        testing_support::SetupControls::pickInPopup (box, channel);
        // A correct mask straight after the choice would not be enough: the wait gives the session
        // time to run its checks, which could otherwise put the former input back unnoticed.
        testcat::pumpFor (600);
        s.app.session.notify();
        EXPECT_EQ (activeInputs(), 1 << channel);
        EXPECT_EQ (box.getSelectedItemIndex(), channel);
    }
    // Play saves the input chosen last.
    s.probe().play().onClick();
    // The loop ends on channel 0, so 0 is the value Play has to save. The default of -1 keeps a
    // missing setting from passing for input 1.
    EXPECT_EQ (services::appSettings().getIntValue (services::settingKeys::audioInputChannel, -1), 0);
}

TEST (AudioSetupScreen, RefreshFollowsTheSessionAndRunsNoAction)
{
    OpenScreen s ("Desk", 44100.0, 256);
    auto p = s.probe();
    int boxChanges = 0;
    // The counters replace the boxes' own handlers, so a refresh that reports a selection is
    // caught here. Anything a refresh sets off by another way shows in the number of openings or
    // in the countdown.
    for (auto* box : { &p.deviceBox(), &p.inputBox(), &p.outputBox() })
        box->onChange = [&] { ++boxChanges; };
    const int attempts = totalOpenAttempts (s.app.world);

    s.app.plugIn ("Alpha");
    s.app.session.interfaceChoices().rebuild();
    s.app.session.setupSettings().setLetRing (false);
    s.app.session.setupSettings().setMono (true);
    s.app.session.setupSettings().setConfirmed ("line", true);
    // A requested test sound should appear as a lit button with the playing text after the
    // refresh, without the button having been pressed.
    s.app.processor.parts().road.requestTestSound();
    s.app.session.notify();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // asynchronous notifications too

    EXPECT_EQ (boxChanges, 0);
    EXPECT_EQ (totalOpenAttempts (s.app.world), attempts);
    EXPECT_FALSE (s.app.session.countdown().isActive());
    EXPECT_EQ (p.deviceBox().getNumItems(), 3);
    EXPECT_EQ (p.deviceBox().getText(), "Desk");
    // The expected states mix what the device runs at (44.1 kHz, 256) with the settings changed
    // above. Cut is lit because let-ring was turned off, and the two buttons always answer each
    // other.
    const struct { const char* name; bool on, enabled; juce::Button& button; } toggles[] = {
        { "44.1k", true, true, p.rate (0) }, { "48k", false, true, p.rate (1) }, { "256", true, true, p.buffer (2) },
        { "64", false, true, p.buffer (0) }, { "cut", true, true, p.cutButton() },
        { "let ring", false, true, p.letRingButton() }, { "mono", true, true, p.monoButton() },
        { "test sound", true, true, p.test() },
    };
    for (const auto& t : toggles)
    {
        SCOPED_TRACE (t.name);
        EXPECT_EQ (t.button.getToggleState(), t.on);
        EXPECT_EQ (t.button.isEnabled(), t.enabled);
    }
    EXPECT_TRUE (showsTicked (s.probe().lineRow()));
    EXPECT_FALSE (showsTicked (s.probe().directMonitorRow()));
    EXPECT_EQ (p.test().getButtonText(), ui::tr ("Tocando..."));
    EXPECT_EQ (p.rate (0).getButtonText(), "44,1k");

    // Without a device the lists empty out, nothing is selected and the rates and buffers are off.
    s.app.devices.closeAudioDevice();
    s.app.session.notify();
    EXPECT_EQ (p.inputBox().getNumItems(), 0);
    EXPECT_TRUE (p.inputBox().getText().isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (p.rate (i).isEnabled() || p.buffer (i).isEnabled() || p.rate (i).getToggleState());
    EXPECT_EQ (boxChanges, 0);
}

TEST (AudioSetupScreen, RunningRateOrBufferDoesNothingAnotherStartsTheCountdown)
{
    OpenScreen s;
    auto p = s.probe();
    // triggerClick posts the click instead of running it at once, so the loop has to run before
    // the absence of a countdown means anything. The later onClick calls run the handler directly
    // and need no wait.
    p.rate (1).triggerClick();
    p.buffer (1).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (s.app.session.countdown().isActive());

    // Only the rate is changed here, so the pending pair must be the new 96000 Hz with the running
    // buffer of 128.
    p.rate (2).onClick();
    EXPECT_TRUE (s.app.session.countdown().isActive());
    EXPECT_EQ (s.app.session.countdown().pendingRate(), 96000.0);
    EXPECT_EQ (s.app.session.countdown().pendingBufferSize(), 128);
    EXPECT_TRUE (s.probe().countdown().isVisible());
    // JUCE paints the last child on top, so this index means that the countdown covers the rest of
    // the screen.
    EXPECT_EQ (s.screen.getIndexOfChildComponent (&s.probe().countdown()), s.screen.getNumChildComponents() - 1);

    // Play during the countdown closes the screen and lifts the cut, but confirms nothing; the countdown runs on.
    p.play().onClick();
    EXPECT_FALSE (s.app.session.isSetupRequested());
    EXPECT_FALSE (s.app.processor.parts().road.isOutputCut());
    EXPECT_TRUE (s.app.session.getConfirmedName().isEmpty());
    EXPECT_TRUE (s.app.session.countdown().isActive());
    // The countdown is still active at this point. It is dropped before the destructor of
    // OpenScreen runs the message loop for its 250 ms.
    services::AudioSessionProbe { s.app.session }.dropCountdown();
}

TEST (AudioSetupScreen, BadgeTogglesTheCutAndDisarmsTheWatchdog)
{
    OpenScreen s;
    tv::AudioRoadProbe cpu { s.app.processor.parts().road };
    // All three flags are set by hand, so that the first press has something to lift in each.
    // Lifting the cut must also open the input and disarm let-ring, or the output would be on with
    // the input still silent.
    cpu.outputCut() = true;
    cpu.inputMute() = true;
    cpu.letRingArmed() = true;
    s.probe().badge().onClick();
    EXPECT_FALSE (cpu.outputCut());
    EXPECT_FALSE (cpu.inputMute());
    EXPECT_FALSE (cpu.letRingArmed());
    EXPECT_FALSE (showsCut (s.probe().badge()));

    // The second press goes the other way, from sounding to cut. Let-ring is disarmed again, while
    // the input mute keeps the value set here: it is lifted together with the cut but not touched
    // by cutting.
    cpu.inputMute() = true;
    cpu.letRingArmed() = true;
    s.probe().badge().onClick();
    EXPECT_TRUE (cpu.outputCut());
    EXPECT_TRUE (cpu.inputMute()); // cutting leaves the input alone
    EXPECT_FALSE (cpu.letRingArmed());
    EXPECT_TRUE (showsCut (s.probe().badge()));

    // It says the output is muted only while it is.
    EXPECT_EQ (setup::muteBadgeText (true), ui::tr ("Saida muda"));
    EXPECT_EQ (setup::muteBadgeText (false), ui::tr ("Saida ligada"));
}

TEST (AudioSetupScreen, BadgeAndFooterSayWhatIsTrueInEachState)
{
    const auto starting = ui::tr ("Ao abrir o app (ou se a interface desconectar) a saida comeca muda. Vindo da tela "
                                  "principal o som continua; o botao Saida muda no topo (amarelo = ligado) silencia a "
                                  "saida a qualquer momento.");
    const auto lostMuted = ui::tr ("A interface caiu: a saida esta muda. O app procura a interface sozinho; quando ela "
                                   "voltar, toque em Play.");
    const auto ringing = ui::tr ("A interface caiu: a entrada esta muda e os efeitos terminam de soar; depois a saida "
                                 "fica muda ate voce tocar em Play.");
    const auto back = ui::tr ("A interface voltou. A saida continua muda ate voce tocar em Play.");

    // Each step acts on the state left by the one before it. footer is a reference to one of the
    // strings above, so those have to outlive the runs.
    struct Step
    {
        const char* name;
        std::function<void (OpenScreen&)> act;
        bool cut;
        const juce::String& footer;
    };
    const auto play = [] (OpenScreen& s) { s.probe().play().onClick(); };
    // Without a fallback "Spare" has to go before "Desk": were it still plugged in when "Desk"
    // disappears, the session would have an interface to move to. The strings "ring" and "cut"
    // choose the let-ring setting.
    const auto lose = [] (const char* signalLoss, bool fallback) {
        return [signalLoss, fallback] (OpenScreen& s) {
            s.app.session.setupSettings().setLetRing (juce::String (signalLoss) == "ring");
            if (! fallback)
                s.app.unplug ("Spare");
            s.app.unplug ("Desk");
            // A failed ASSERT leaves only this lambda, not the test, so after a timeout the step's
            // expectations still run and fail as well.
            ASSERT_TRUE (testcat::pumpUntil ([&s] { return s.app.session.isLost(); }));
        };
    };
    const auto returns = [] (OpenScreen& s) {
        s.app.plugIn ("Desk");
        ASSERT_TRUE (testcat::pumpUntil ([&s] { return ! s.app.session.isLost(); }, 4000));
    };
    // Let-ring leads to two outcomes. With "Spare" still there the effects ring out on it and the
    // output is not cut; with nothing left to play on, the output is cut at once, as it is in cut
    // mode even though a fallback exists.
    const std::vector<std::vector<Step>> runs = {
        { { "first start", [] (OpenScreen&) {}, true, starting },
          { "running", play, false, starting },
          { "lost with let-ring, nothing left playing", lose ("ring", false), true, lostMuted },
          { "back", returns, true, back },
          { "running again", play, false, starting } },
        { { "running", play, false, starting },
          { "lost with let-ring, a fallback interface ringing out", lose ("ring", true), false, ringing } },
        { { "running", play, false, starting },
          { "lost with cut", lose ("cut", true), true, lostMuted },
          { "back", returns, true, back } },
    };
    for (const auto& run : runs)
    {
        OpenScreen s;
        s.app.world.defaultOutput = s.app.world.defaultInput = 0;
        for (const auto& step : run)
        {
            SCOPED_TRACE (step.name);
            step.act (s);
            s.app.session.notify();
            EXPECT_EQ (showsCut (s.probe().badge()), step.cut);
            EXPECT_EQ (setup::muteBadgeText (step.cut), ui::tr (step.cut ? "Saida muda" : "Saida ligada"));
            EXPECT_EQ (setup::footerText (s.app.session, s.app.processor.parts().road.isOutputCut()), step.footer);
        }
    }
}

TEST (AudioSetupScreen, TheInterfacesCountsReadInTheSingularForOne)
{
    struct Case
    {
        ui::Language language;
        juce::StringArray inputs, outputs;
        const char* counts;
    };
    // The Portuguese word is split into two literals because a hex escape takes in every hex digit
    // that follows: the d and a after \xad would otherwise become part of the escape.
    const Case cases[] = {
        { ui::Language::portuguese, { "In" }, { "Out" }, "1 entrada \xc2\xb7 1 sa\xc3\xad" "da" },
        { ui::Language::english, { "In" }, { "Out" }, "1 input \xc2\xb7 1 output" },
        { ui::Language::spanish, { "In" }, { "Out" }, "1 entrada \xc2\xb7 1 salida" },
        { ui::Language::english, { "In 1", "In 2" }, { "Out 1", "Out 2", "Out 3" }, "2 inputs \xc2\xb7 3 outputs" },
    };
    for (const auto& c : cases)
    {
        OpenScreen s (juce::String {});
        s.app.world.inputChannels["Spare"] = c.inputs;
        s.app.world.outputChannels["Spare"] = c.outputs;
        s.app.open ("Spare");
        // Set after OpenScreen is built, since its constructor switches to Portuguese. The text is
        // made when deviceState is called, so no refresh of the screen is needed.
        ui::setLanguage (c.language);
        EXPECT_EQ (setup::deviceState (s.app.session).detail, juce::String::fromUTF8 (c.counts));
    }
    ui::setLanguage (ui::Language::portuguese);
}

TEST (AudioSetupScreen, NothingOfADeviceThatDoesNotRunIsShown)
{
    struct Case
    {
        const char* name;
        std::function<void (SessionWithProcessor&)> away;
        const char* title;
    };
    // Two ways of having no usable interface. In the first the manager still returns a device, but
    // a closed one, so a test for null alone would take it as running. In the second "Spare" stays
    // plugged in, so an open device may exist although the confirmed one is lost.
    const Case cases[] = {
        { "its server stopped, the dead device still held",
          [] (SessionWithProcessor& app) { app.devices.getCurrentAudioDevice()->close(); }, "Nenhuma interface encontrada" },
        { "unplugged, another interface open meanwhile",
          [] (SessionWithProcessor& app) {
              services::AudioSessionProbe { app.session }.confirmCurrent();
              app.unplug ("Desk");
              testcat::pumpUntil ([&] { return app.session.isLost(); });
          },
          "Interface desconectada" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OpenScreen s;
        auto p = s.probe();
        ASSERT_TRUE (setup::rateCardSubtitle (s.app.session).contains ("ms"));
        // The readings the meters held as the device went: a guitar at -20 dBFS, an output at -10.
        tv::MetersProbe readings { s.app.processor.parts().meters };
        // Level and hold are set together, because the bar and the value line have to be checked
        // for the same reading. The output reading goes to both sides.
        const auto setReadings = [&readings] (float guitar, float output) {
            readings.hold()[tv::Meters::rawInputMeter] = readings.level()[tv::Meters::rawInputMeter] = guitar;
            for (const auto side : { tv::Meters::outputLeftMeter, tv::Meters::outputRightMeter })
                readings.hold()[side] = readings.level()[side] = output;
        };
        setReadings (-20.0f, -10.0f);
        // What the screen paints of the readings: the held values' lines, and the bars as pixels.
        struct Painted
        {
            juce::String guitarValue, outputValue;
            juce::Image guitarBar, outputBars;
        };
        const auto painted = [&s] {
            const testing_support::Picture picture (s.screen.getWidth(), s.screen.getHeight(), [&] (juce::Graphics& g) { s.screen.paint (g); });
            // The value stands at the right end of the line, so only the last 170 px of the
            // guitar's line and 220 px of the output's are read; the hint text at the left is
            // mostly left out.
            return Painted { picture.textIn (guitarHintArea.withTrimmedLeft (guitarHintArea.getWidth() - 170)),
                             picture.textIn (outputHintArea.withTrimmedLeft (outputHintArea.getWidth() - 220)),
                             picture.image.getClippedImage (guitarMeterArea).createCopy(),
                             picture.image.getClippedImage (outputMeterArea).createCopy() };
        };
        const auto samePixels = [] (const juce::Image& a, const juce::Image& b) {
            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                        return false;
            return true;
        };
        // Three paintings are compared: running with readings, the device gone with the same
        // readings, and the device gone with silence. The second has to match the third. The first
        // must differ from the third, or that match would prove nothing.
        const auto running = painted();
        ASSERT_TRUE (running.guitarValue.contains ("-20")) << "the reading is shown while the device runs: " << running.guitarValue;
        ASSERT_TRUE (running.outputValue.contains ("-10")) << "the reading is shown while the device runs: " << running.outputValue;
        c.away (s.app);
        s.app.session.notify();
        const auto stale = painted();
        setReadings (-100.0f, -100.0f);
        const auto silent = painted();
        // Puts the loud readings back, so the verdicts below are also judged with leftover values
        // in the meters.
        setReadings (-20.0f, -10.0f);
        ASSERT_FALSE (samePixels (running.guitarBar, silent.guitarBar) || samePixels (running.outputBars, silent.outputBars))
            << "the bars showed no reading while the device ran";
        EXPECT_EQ (stale.guitarValue, testing_support::drawn (ui::tr ("sem leitura"))) << "a guitar reading from before";
        EXPECT_EQ (stale.outputValue, testing_support::drawn (ui::tr ("sem leitura"))) << "an output reading from before";
        EXPECT_TRUE (samePixels (stale.guitarBar, silent.guitarBar)) << "the guitar's meter bar shows a reading from before";
        EXPECT_TRUE (samePixels (stale.outputBars, silent.outputBars)) << "the output's meter bars show a reading from before";

        const auto state = setup::deviceState (s.app.session);
        EXPECT_TRUE (state.title.startsWith (ui::tr (c.title)));
        EXPECT_EQ (state.colour, setup::kRed);
        for (const auto& verdict : verdictTexts (s.screen))
        {
            EXPECT_TRUE (verdict.startsWith (testing_support::drawn (ui::tr ("PROBLEMA")))) << verdict;
            EXPECT_TRUE (verdict.endsWith (testing_support::drawn (ui::tr ("Conecte a interface e toque em Procurar de novo.")))) << verdict;
        }
        EXPECT_EQ (setup::rateCardSubtitle (s.app.session), ui::tr ("Muda o audio por 10 s"));
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FALSE (p.rate (i).getToggleState());
            EXPECT_FALSE (p.buffer (i).getToggleState());
        }
        EXPECT_EQ (p.inputBox().getNumItems(), 0);
    }
}

TEST (AudioSetupScreen, ConfirmingTakesTheOpenInterfaceAndLiftsEveryMute)
{
    SessionWithProcessor app;
    app.open ("Desk", 44100.0, 256);
    ui::AudioSetupScreen screen (app.processor.parts().road, app.processor.parts().meters, app.processor, app.session);
    int notifications = 0;
    app.session.setOnChange ([&] { ++notifications; });
    tv::AudioRoadProbe flags { app.processor.parts().road };
    // Every mute and the lost state are set first, so that one confirmation has to clear them all.
    // The single notification expected below means that the changes are told together, not one by
    // one.
    for (auto* flag : { &flags.temporaryMute(), &flags.letRingArmed(), &flags.inputMute(), &flags.outputCut() })
        flag->store (true);
    services::AudioSessionProbe { app.session }.setLost (true);

    ui::confirmAudioSetup (app.processor.parts().road, app.processor, app.session);
    EXPECT_FALSE (app.session.isSetupRequested());
    EXPECT_FALSE (app.session.isLost());
    for (auto* flag : { &flags.temporaryMute(), &flags.letRingArmed(), &flags.inputMute(), &flags.outputCut() })
        EXPECT_FALSE (flag->load());
    EXPECT_EQ (notifications, 1);
    EXPECT_EQ (app.session.getConfirmedName(), "Desk");
    EXPECT_EQ (services::appSettings().getIntValue (services::settingKeys::audioBuffer), 256);
}

TEST (AudioSetupScreen, ConfirmingWithoutAnInterfaceConfirmsNothing)
{
    SessionWithProcessor app;
    ui::AudioSetupScreen screen (app.processor.parts().road, app.processor.parts().meters, app.processor, app.session);
    // The search has ended with nothing, so Play closes the setup and lifts the cut but has no
    // interface name to confirm. While the session is still looking, Play is held back instead, as
    // the next test shows.
    ui::confirmAudioSetup (app.processor.parts().road, app.processor, app.session);
    EXPECT_FALSE (app.session.isSetupRequested());
    EXPECT_FALSE (app.processor.parts().road.isOutputCut());
    EXPECT_TRUE (app.session.getConfirmedName().isEmpty());
}

TEST (AudioSetupScreen, BeforeTheStartHasLookedItSaysItIsLookingAndKeepsAPlayForTheInterface)
{
    struct Case
    {
        const char* name;
        bool interfaceThere; // the start opens it; else the look ends with nothing
    };
    for (const auto& c : { Case { "the interface opens", true }, Case { "the look ends with nothing", false } })
    {
        SCOPED_TRACE (c.name);
        ui::setLanguage (ui::Language::portuguese);
        // Built with false, the session has not made its start yet and counts as looking until
        // start is called below.
        SessionWithProcessor app (false);
        ui::AudioSetupScreen screen (app.processor.parts().road, app.processor.parts().meters, app.processor, app.session);
        screen.setSize (1320, 870);
        auto& road = app.processor.parts().road;

        // The first frame, drawn before the start opens anything.
        const auto state = setup::deviceState (app.session);
        EXPECT_EQ (state.title, ui::tr ("Procurando a interface..."));
        EXPECT_EQ (state.colour, setup::kYellow);
        for (const auto& verdict : verdictTexts (screen))
            EXPECT_FALSE (verdict.contains (testing_support::drawn (ui::tr ("Conecte a interface")))) << verdict;

        ui::confirmAudioSetup (road, app.processor, app.session); // Play, on the first frame
        EXPECT_TRUE (road.isOutputCut()) << "played before there was an interface to play on";
        EXPECT_TRUE (app.session.isSetupRequested());

        // The function passed to start does the opening. The Play pressed earlier must take effect
        // by the time start returns: with "Desk" open it confirms that name, and with nothing
        // found it still ends the setup and lifts the cut, leaving the name empty.
        app.session.start ([&] {
            if (c.interfaceThere)
                app.open ("Desk");
        });
        EXPECT_FALSE (app.session.isLooking());
        EXPECT_FALSE (app.session.isSetupRequested()) << "the Play pressed during the look was lost";
        EXPECT_FALSE (road.isOutputCut()) << "the Play pressed during the look was lost";
        EXPECT_EQ (app.session.getConfirmedName(), c.interfaceThere ? "Desk" : "");
        if (! c.interfaceThere)
            EXPECT_EQ (setup::deviceState (app.session).title, ui::tr ("Nenhuma interface encontrada")) << "once the look has ended";
    }
}

TEST (AudioSetupScreen, ChecklistRowTogglesOnlyOnAReleaseInsideIt)
{
    OpenScreen s;
    auto& row = s.probe().lineRow();
    // Builds the event by hand with the row as its component, so the point is in the row's own
    // coordinates. The row is 579 x 52: x 600 lies beyond its right edge and y -3 above it, while
    // (100, 20) is inside.
    const auto release = [&row] (juce::Point<float> at) {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        row.mouseUp (juce::MouseEvent (source, at, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                       &row, &row, now, { 10.0f, 10.0f }, now, 1, false));
    };
    release ({ 600.0f, 20.0f });
    release ({ 100.0f, -3.0f });
    EXPECT_FALSE (showsTicked (row));
    EXPECT_FALSE (s.app.session.setupSettings().getConfirmed ("line"));

    release ({ 100.0f, 20.0f });
    EXPECT_TRUE (showsTicked (row));
    EXPECT_TRUE (s.app.session.setupSettings().getConfirmed ("line"));
    s.app.session.setupSettings().setConfirmed ("line", false);
    EXPECT_FALSE (showsTicked (row)); // the session's change refreshed it
}

TEST (AudioSetupScreen, VerdictsJudgeLevelLoadDropoutsAndLatency)
{
    ui::setLanguage (ui::Language::portuguese);
    // Level 0 is good, 1 attention, 2 a problem. The health verdict takes all dropouts, the load
    // and the graph's share of the dropouts. The server is named where the program's own part
    // would earn a milder level than the total: 4 with 3 of the graph's leaves 1, level 1 against
    // 2. With 6 and 2, the program's 4 reach level 2 alone, so the advice is a larger buffer.
    const struct { const char* name; ui::AudioSetupScreen::Measured actual; int level; const char* title; } cases[] = {
        { "P -0.1", setup::outputLevelVerdict (-0.1), 2, "Saida clipando: abaixe o VOLUME" },
        { "P -3", setup::outputLevelVerdict (-3.0), 0, "Nivel de saida com folga" },
        { "P -2.9", setup::outputLevelVerdict (-2.9), 1, "Nivel de saida perto do limite" },
        { "P -45", setup::outputLevelVerdict (-45.0), 1, "Nivel de saida baixo" },
        { "P -18", setup::outputLevelVerdict (-18.0), 0, "Nivel de saida com folga" },
        { "P -100", setup::outputLevelVerdict (-100.0), 1, "Sem sinal na saida: toque ou use o Som de teste" },
        { "C 94.6", setup::audioHealthVerdict (0, 0.946), 2, "Falhas no audio: use um buffer maior" },
        { "C 74.4", setup::audioHealthVerdict (0, 0.744), 0, "Audio estavel" },
        { "4 dropouts", setup::audioHealthVerdict (4, 0.1), 2, "Falhas no audio: use um buffer maior" },
        { "1 dropout", setup::audioHealthVerdict (1, 0.1), 1, "Audio no limite: se estalar, use um buffer maior" },
        { "unreported", setup::audioHealthVerdict (-1, 0.1), 0, "Audio estavel" },
        { "4 dropouts, all the graph's", setup::audioHealthVerdict (4, 0.1, 4), 2,
          "Falhas do servidor de audio, nao do app: feche o que pesa no sistema" },
        { "1 dropout, the graph's", setup::audioHealthVerdict (1, 0.1, 1), 1,
          "Falhas do servidor de audio, nao do app: feche o que pesa no sistema" },
        { "4 dropouts, one the program's", setup::audioHealthVerdict (4, 0.1, 3), 2,
          "Falhas do servidor de audio, nao do app: feche o que pesa no sistema" },
        { "6 dropouts, four the program's", setup::audioHealthVerdict (6, 0.1, 2), 2, "Falhas no audio: use um buffer maior" },
        { "3 dropouts, two the program's", setup::audioHealthVerdict (3, 0.1, 1), 1, "Audio no limite: se estalar, use um buffer maior" },
        { "the graph's, the program near its limit", setup::audioHealthVerdict (2, 0.8, 2), 1,
          "Audio no limite: se estalar, use um buffer maior" },
        { "L 10.0", setup::latencyVerdict (10.0), 0, "Latencia" },
        { "L 10.1", setup::latencyVerdict (10.1), 1, "Latencia" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.actual.level, c.level);
        EXPECT_EQ (c.actual.title, ui::tr (c.title));
    }
    EXPECT_EQ (setup::outputLevelVerdict (-100.0).detail,
               ui::tr ("Picos dos ultimos 10 s:") + " -inf dBFS" + dot + ui::tr ("alvo -12 a -6, atencao acima de -3"));
    EXPECT_EQ (setup::audioHealthVerdict (-1, 0.946).detail, ui::tr ("falhas: a interface nao informa") + dot + "CPU 95%");
    // Percentages round a half to the even side, so 12.5 shows as 12. The next line has the same
    // load with one dropout, which needs the singular.
    EXPECT_EQ (setup::audioHealthVerdict (2, 0.125).detail, "2 " + ui::tr ("falhas no ultimo minuto") + dot + "CPU 12%");
    EXPECT_EQ (setup::audioHealthVerdict (1, 0.125).detail, juce::String::fromUTF8 ("1 falha no último minuto") + dot + "CPU 12%");
    // 10.5 ms is shown as 10 by the same rounding, although the verdict judges the unrounded
    // value: 10.1 already counts as attention.
    EXPECT_TRUE (setup::latencyVerdict (10.5).detail.startsWith ("~10 ms "));

    SessionWithProcessor app;
    ui::AudioSetupScreen screen (app.processor.parts().road, app.processor.parts().meters, app.processor, app.session);
    screen.setSize (1320, 870);
    const auto v = verdictTexts (screen);
    const auto problem = testing_support::drawn (ui::tr ("PROBLEMA")), connect = testing_support::drawn (ui::tr ("Conecte a interface e toque em Procurar de novo."));
    // The missing interface is said once.
    EXPECT_EQ (v[0], problem + testing_support::drawn (ui::tr ("Sem interface de audio")) + connect);
    EXPECT_EQ (v[1], problem + testing_support::drawn (ui::tr ("Estabilidade do audio")) + connect);
    EXPECT_EQ (v[2], problem + testing_support::drawn (ui::tr ("Latencia")) + connect);
}

TEST (AudioSetupScreen, CountdownShowsSecondsTargetAndWhatFollows)
{
    // Seconds are rounded up and kept from 1 to 10: 9001 ms still shows 10 and 9000 shows 9. A
    // passed deadline shows 1 rather than 0 or less, and a deadline too far ahead stays at 10.
    const struct { std::int64_t remainingMs; int seconds; } seconds[] = {
        { 10000, 10 }, { 9001, 10 }, { 9000, 9 }, { 1, 1 }, { 0, 1 }, { -500, 1 }, { 12000, 10 },
    };
    for (const auto& c : seconds)
    {
        SCOPED_TRACE (c.remainingMs);
        EXPECT_EQ (setup::countdownSeconds (c.remainingMs), c.seconds);
    }

    // Portuguese and Spanish write the decimal comma and English the point. A whole number of kHz
    // has no decimals in either form.
    const struct { ui::Language language; double rate; juce::String target; } targets[] = {
        { ui::Language::portuguese, 44100.0, "44,1 kHz" + dot + "buffer 64" },
        { ui::Language::spanish, 44100.0, "44,1 kHz" + dot + "buffer 64" },
        { ui::Language::english, 44100.0, "44.1 kHz" + dot + "buffer 64" },
        { ui::Language::english, 96000.0, "96 kHz" + dot + "buffer 64" },
    };
    for (const auto& c : targets)
    {
        SCOPED_TRACE (c.target);
        ui::setLanguage (c.language);
        EXPECT_EQ (setup::restartTarget (c.rate, 64), c.target);
    }
    ui::setLanguage (ui::Language::portuguese);
    EXPECT_EQ (setup::restartTarget (48000.0, 128), "48 kHz" + dot + "buffer 128");
    EXPECT_TRUE (setup::restartExplanation (true).endsWith (ui::tr ("Depois continua muda ate voce apertar Play.")));
    EXPECT_TRUE (setup::restartExplanation (false).endsWith (ui::tr ("O som volta sozinho ao final.")));

    // Past the deadline the bar is empty; a fresh countdown fills it.
    OpenScreen s;
    services::AudioSessionProbe session { s.app.session };
    // Reads a single pixel halfway along the bar, so the answer is simply filled or empty at that
    // spot. The fixed position holds for the screen at 1320 x 870.
    const auto barTrack = [&] {
        const auto image = s.probe().countdown().createComponentSnapshot ({ 0, 0, 1320, 870 });
        return image.getPixelAt (430 + 32 + 200, 285 + 187); // the middle of the bar's track
    };
    session.showCountdown (48000.0, 128, platform::millisecondsNow() - 10);
    EXPECT_EQ (barTrack(), juce::Colour (0xff26272e));
    // With about 9 of the 10 seconds left the fill reaches well past the middle, so a slow
    // snapshot does not change the pixel that is read.
    session.setCountdownDeadline (platform::millisecondsNow() + 9000);
    EXPECT_EQ (barTrack(), juce::Colour (0xffffd60a));
    session.dropCountdown();
}

TEST (AudioSetupScreen, LevelWordsAndValueLines)
{
    ui::setLanguage (ui::Language::portuguese);
    const struct { double held; const char* word; juce::Colour colour; } guitar[] = {
        { -50.0, "baixo", setup::kYellow }, { -24.0, "bom", setup::kGreen }, { -9.0, "bom", setup::kGreen },
        { -0.5, "CLIP", setup::kRed },      { -100.0, "sem sinal", setup::kGrey }, { -5.0, "alto", setup::kYellow },
    };
    for (const auto& c : guitar)
    {
        SCOPED_TRACE (c.held);
        EXPECT_EQ (setup::guitarLevel (c.held).word, ui::tr (c.word));
        EXPECT_EQ (setup::guitarLevel (c.held).colour, c.colour);
    }
    // The output has its own limits. It counts as silent at -46, where the guitar at -50 is merely
    // low, and it is good up to -3, while the guitar is already loud at -5.
    const struct { double held; const char* word; } output[] = {
        { -45.0, "baixo" }, { -18.0, "bom" }, { -3.0, "bom" }, { -0.1, "CLIP" }, { -46.0, "sem sinal" }, { -2.0, "alto" },
    };
    for (const auto& c : output)
    {
        SCOPED_TRACE (c.held);
        EXPECT_EQ (setup::outputLevel (c.held).word, ui::tr (c.word));
    }
    EXPECT_EQ (setup::guitarValueLine (-100.0, "x"), "-inf dBFS" + dot + "x");
    // With false both sides are listed, with true a single value. A reading of -100 is written as
    // -inf, and both -12.4 and -12.5 become -12, the latter because a half goes to the even
    // number.
    EXPECT_EQ (setup::outputValueLine (false, -12.4, -100.0, ui::tr ("bom")), "L -12 / R -inf dBFS" + dot + ui::tr ("bom"));
    EXPECT_EQ (setup::outputValueLine (true, -12.5, -100.0, "bom"), "-12 dBFS" + dot + "bom");
    EXPECT_EQ (setup::roundHalfEven (-13.5), -14);
    EXPECT_EQ (setup::roundHalfEven (2.5), 2);
}

/** How many pixels of `area` are close to `colour`. */
int pixelsLike (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int found = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The distance is the sum of the three channel differences. Seven off in each makes 21
            // and counts, eight makes 24 and does not; this lets slightly blended pixels in
            // without taking another colour.
            found += std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                             + std::abs (p.getBlue() - colour.getBlue()) < 24
                         ? 1
                         : 0;
        }
    return found;
}

TEST (AudioSetupScreen, DrawsLevelsVerdictsAndTheDeviceState)
{
    OpenScreen s;
    auto& cpu = s.app.processor;
    const auto paint = [&] { return s.screen.createComponentSnapshot (s.screen.getLocalBounds()); };
    const auto guitarValue = guitarHintArea.withTrimmedLeft (guitarHintArea.getWidth() - 170);

    const struct { float held; juce::Colour colour; } guitar[] = {
        { -50.0f, setup::kYellow }, { -24.0f, setup::kGreen }, { -9.0f, setup::kGreen }, { -0.5f, setup::kRed },
    };
    for (const auto& c : guitar)
    {
        SCOPED_TRACE (c.held);
        // Writes the held value straight into the meter, so the colour follows from this number
        // without any audio being processed.
        tv::MetersProbe { cpu.parts().meters }.hold()[tv::Meters::rawInputMeter] = c.held;
        // The value is drawn as text, whose edges blend into the background, so a number of near
        // matches is asked for instead of one exact pixel.
        EXPECT_GT (pixelsLike (paint(), guitarValue, c.colour), 20);
    }

    // The live badge: green with three good verdicts, yellow with one attention, red with any problem.
    const juce::Point<int> badgeSpot (1280 - 16 - 6, 160 + 27); // inside the live card's badge, at its right
    // A low load keeps the audio-health verdict good. The output peak set in the loop is then what
    // moves the badge: -10 is good, -30 is too low and gives attention, and 0 clips and gives a
    // problem.
    tv::MetersProbe { cpu.parts().meters }.processLoad() = 0.1f;
    const struct { float peak; juce::Colour badge, firstTag; } live[] = {
        { -10.0f, setup::kGreen, setup::kGreen }, { -30.0f, setup::kYellow, setup::kYellow }, { 0.0f, setup::kRed, setup::kRed },
    };
    for (const auto& c : live)
    {
        SCOPED_TRACE (c.peak);
        tv::MetersProbe { cpu.parts().meters }.outputPeakMax10s() = c.peak;
        const auto image = paint();
        EXPECT_EQ (image.getPixelAt (badgeSpot.x, badgeSpot.y), c.badge);
        const auto tag = verdictAreas[0];
        // A spot 14 px in from the left edge of the first well, inside the verdict's coloured tag.
        // That verdict must change along with the badge.
        EXPECT_EQ (image.getPixelAt (tag.getX() + 14, tag.getCentreY()), c.firstTag);
    }

    // The device light: green with an interface of its own, red once lost even while another is open.
    const auto light = [&] {
        return paint().getPixelAt (deviceLight.getCentreX(), deviceLight.getCentreY());
    };
    EXPECT_EQ (light(), setup::kGreen);
    // The device itself stays open here, so the red can only come from the lost state. After that
    // the state is cleared and the device closed, which has to give red for the other reason.
    services::AudioSessionProbe { s.app.session }.setLost (true);
    EXPECT_EQ (light(), setup::kRed);
    services::AudioSessionProbe { s.app.session }.setLost (false);
    s.app.devices.closeAudioDevice();
    EXPECT_EQ (light(), setup::kRed);
}
} // namespace

namespace
{
TEST (AudioSetupScreen, LanguageButtonsSwitchAndTextsFollow)
{
    OpenScreen s;
    auto p = s.probe();
    p.language (1).onClick();
    EXPECT_EQ (ui::currentLanguage(), ui::Language::english);
    // The click changes the language of the process, but the screen's own texts stay until this
    // call; the test stands in for the editor.
    s.screen.refreshTexts(); // the editor's part after a language change
    EXPECT_EQ (p.rate (0).getButtonText(), "44.1k");
    EXPECT_EQ (p.search().getButtonText(), ui::tr ("Procurar de novo"));
    // Guards the line before it: were the translation missing, tr would hand back the Portuguese
    // key and both sides would agree without anything having been translated.
    EXPECT_NE (p.search().getButtonText(), "Procurar de novo");
    EXPECT_EQ (p.lineRow().getTitle(), ui::tr ("Cabo nas saidas de linha (nao nos fones)"));
    EXPECT_TRUE (p.language (1).getToggleState());
    EXPECT_FALSE (p.language (0).getToggleState());
    // Each language is named in itself, so this label stays Portuguese while the screen is in
    // English.
    EXPECT_EQ (p.language (0).getButtonText(), juce::String::fromUTF8 ("Portugu\xc3\xaas (Brasil)"));

    p.language (2).onClick();
    s.screen.refreshTexts();
    EXPECT_EQ (p.rate (0).getButtonText(), "44,1k");
    EXPECT_TRUE (p.language (2).getToggleState());
    ui::setLanguage (ui::Language::portuguese);
}
} // namespace

using PaintedScreen = testing_support::PaintedAreas<ui::AudioSetupScreen>;

TEST (AudioSetupScreen, OnScreenAtRestRepaintsNothingAndAMovingGuitarRepaintsOnlyItsLevel)
{
    if (! testing_support::OnScreen::available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    ui::setLanguage (ui::Language::portuguese);
    SessionWithProcessor app;
    app.open ("Desk");
    app.session.interfaceChoices().rebuild();
    PaintedScreen screen (app.processor.parts().road, app.processor.parts().meters, app.processor, app.session);
    {
        // The window lives in this inner block, so it is gone before the last messages are pumped
        // and before the screen it shows is destroyed.
        testing_support::OnScreen window (screen, 1320, 870);
        ASSERT_TRUE (testcat::pumpUntil ([&] { return ! screen.painted.isEmpty(); }, 30000));
        // At rest, after the first fifteen of the screen's ticks: no repaint over thirty more, two seconds' worth.
        // A part that repaints on its ticks, even once a second, shows here.
        constexpr int tickHz = 15;
        ASSERT_TRUE (testcat::pumpTicks (15, tickHz));
        // Drops what was painted while the screen came up and settled, so that whatever is
        // recorded from here on comes from the ticks at rest.
        screen.painted.clear();
        ASSERT_TRUE (testcat::pumpTicks (30, tickHz));
        EXPECT_TRUE (screen.painted.isEmpty()) << "at rest nothing is repainted: " << screen.painted.getBounds().toString();

        // The processor's meters fall from there: the level bar and the held value's line follow, nothing else.
        tv::MetersProbe { app.processor.parts().meters }.level()[tv::Meters::rawInputMeter] = -12.0f;
        EXPECT_TRUE (testcat::pumpUntil ([&] { return ! screen.painted.isEmpty(); }, 30000));
        // The union runs from the bar's top at y 300 to the hint's bottom at y 333, including the
        // 5 px between them. The bounds of all repainted parts must fit inside it, so one stray
        // repaint elsewhere is enough to fail.
        const auto guitar = guitarMeterArea.getUnion (guitarHintArea);
        EXPECT_TRUE (guitar.contains (screen.painted.getBounds())) << screen.painted.getBounds().toString();
    }
    testcat::pumpFor (250); // the session's delayed steps
}
