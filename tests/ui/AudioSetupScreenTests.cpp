/*
 * Checks what the audio setup screen shows and what confirming it does, with fake devices in place
 * of real interfaces. A screen fills the session's `onChange` while it lives, and that callback is
 * how the session's changes reach it; the tests call it by hand, or replace it to count
 * notifications. The interface language is shared by the whole program and outlives the call that
 * sets it, so expected texts are either looked up with `ui::tr` or preceded by `ui::setLanguage`.
 */
#include "app/AppSettings.h"
#include "tests/ui/PaintProbe.h"
#include "tests/ui/UiHarness.h"
#include "ui/AudioSetupScreen.h"
#include "ui/Language.h"
#include "ui/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::FakeAudioWorld;
using testing_support::FakeDevice;
using testing_support::SessionWithProcessor;

// A middle dot (U+00B7) between spaces, decoded explicitly because its two bytes are not ASCII.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

// Looks at direct children only and wants the exact text. Hidden labels are found too, so a result
// says nothing about visibility.
juce::Label* labelShowing (juce::Component& screen, const juce::String& text)
{
    for (auto* child : screen.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
            return label;
    return nullptr;
}

TEST (AudioSetupScreen, NamesTheInterfaceWithItsRateAndBuffer)
{
    FakeAudioWorld world;
    // The rate loses needless decimals (48000 gives "48") and takes the language's decimal mark:
    // 44100 gives "44,1" in Portuguese and "44.1" in English.
    const struct { double rate; int buffer; ui::Language language; juce::String expected; } cases[] = {
        { 48000.0, 128, ui::Language::portuguese, "Desk" + dot + "48 kHz" + dot + "buffer 128" },
        { 44100.0, 64, ui::Language::portuguese, "Desk" + dot + "44,1 kHz" + dot + "buffer 64" },
        { 44100.0, 256, ui::Language::english, "Desk" + dot + "44.1 kHz" + dot + "buffer 256" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        ui::setLanguage (c.language);
        FakeDevice device ("Desk", world);
        device.open ({}, {}, c.rate, c.buffer);
        EXPECT_EQ (ui::describeInterface (&device), c.expected);
    }
    EXPECT_EQ (ui::describeInterface (nullptr), "No interface found"); // the last case left English on
}

TEST (AudioSetupScreen, FollowsTheDeviceAndTheCut)
{
    SessionWithProcessor app;
    ui::AudioSetupScreen screen (app.processor, app.session);
    screen.setSize (1320, 870);
    EXPECT_NE (labelShowing (screen, ui::tr ("Nenhuma interface encontrada")), nullptr);
    auto* badge = labelShowing (screen, ui::tr ("Saida muda"));
    ASSERT_NE (badge, nullptr);
    EXPECT_TRUE (badge->isVisible());

    // The session tells the screen about every change it makes; an opened interface is named at once.
    ui::setLanguage (ui::Language::portuguese);
    app.open ("Desk", 48000.0, 128);
    app.session.onChange();
    EXPECT_NE (labelShowing (screen, "Desk" + dot + "48 kHz" + dot + "buffer 128"), nullptr);

    // Setting the flag notifies nobody, hence the explicit refresh.
    app.processor.outputCut = false;
    screen.refreshFromSession();
    EXPECT_FALSE (badge->isVisible());
}

TEST (AudioSetupScreen, ConfirmingTakesTheOpenInterfaceAndLiftsEveryMute)
{
    SessionWithProcessor app;
    app.open ("Desk", 44100.0, 256);
    ui::AudioSetupScreen screen (app.processor, app.session);
    int notifications = 0;
    // Must come after the screen is built, since this takes the place of the screen's own
    // callback.
    app.session.onChange = [&] { ++notifications; };
    for (auto* flag : { &app.processor.temporaryMute, &app.processor.letRingArmed, &app.processor.inputMute, &app.processor.outputCut })
        flag->store (true);
    app.session.lost = true;

    ui::confirmAudioSetup (app.processor, app.session);
    EXPECT_FALSE (app.session.setupRequested);
    EXPECT_FALSE (app.session.lost);
    for (auto* flag : { &app.processor.temporaryMute, &app.processor.letRingArmed, &app.processor.inputMute, &app.processor.outputCut })
        EXPECT_FALSE (flag->load());
    // One notification covers all the changes together.
    EXPECT_EQ (notifications, 1);
    EXPECT_EQ (app.session.getConfirmedName(), "Desk");
    EXPECT_EQ (rig::appSettings().getIntValue (rig::settingKeys::audioBuffer), 256);
}

TEST (AudioSetupScreen, ConfirmingDuringARestartOrWithoutAnInterfaceConfirmsNothing)
{
    for (const bool withDevice : { true, false })
    {
        SCOPED_TRACE (withDevice ? "restart counting down" : "no interface");
        SessionWithProcessor app;
        if (withDevice)
            app.open ("Desk");
        // The first pass has an open device and a running countdown, the second has neither.
        app.session.countdownActive = withDevice;
        ui::AudioSetupScreen screen (app.processor, app.session);
        ui::confirmAudioSetup (app.processor, app.session);
        // The setup request and the output cut still end; only the confirmed name stays empty.
        EXPECT_FALSE (app.session.setupRequested);
        EXPECT_FALSE (app.processor.outputCut);
        EXPECT_TRUE (app.session.getConfirmedName().isEmpty());
        app.session.countdownActive = false;
    }
}

TEST (AudioSetupScreen, StopsCallingBackOnceGone)
{
    // The session outlives the inner scope, so its callback can be examined after the screen is
    // destroyed.
    SessionWithProcessor app;
    {
        ui::AudioSetupScreen screen (app.processor, app.session);
        EXPECT_TRUE (static_cast<bool> (app.session.onChange));
    }
    EXPECT_FALSE (static_cast<bool> (app.session.onChange));
}
} // namespace
