/*
 * Runs the setup screen against a real JACK server instead of a fake device world. JackSession
 * opens the server's device through the same manager and session the screen reads; the test then
 * rebuilds the interface list, notifies, and compares the device state, channel boxes and rate and
 * buffer buttons with what the server offers. Without a server the test is skipped, or fails where
 * the environment says one was started.
 */
#include "app/BrevoxProcessor.h"
#include "services/settings/AppSettings.h"
#include "services/audio/jack/JackDeviceType.h"
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/setup/SetupControls.h"
#include "ui/setup/AudioSetupTexts.h"
#include "ui/setup/AudioSetupVerdicts.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
// A middle dot between blanks; it goes through fromUTF8 because juce::String takes a plain char
// literal as ASCII.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

/** The program's JACK device type on the running server, opened as the application opens it. */
struct JackSession
{
    JackSession()
    {
        session.start ({});
        devices.getAvailableDeviceTypes(); // JUCE's own types first, as in the holder
        services::JackDeviceType::addTo (devices, "Tarvolen");
        devices.setCurrentAudioDeviceType ("JACK", true);
        devices.initialise (2, 2, nullptr, true);
    }
    // This body runs before the members go, so the device closes while the processor still exists.
    // The session, declared last, is then destroyed first, ahead of the manager and road it was
    // built on.
    ~JackSession() { devices.closeAudioDevice(); }

    juce::AudioDeviceManager devices;
    BrevoxProcessor processor;
    services::AudioSession session { devices, processor.parts().road, services::appSettings(), [] {} };
};

TEST (AudioSetupOnJack, ShowsTheServersInterfaceRateAndBuffer)
{
    auto jack = std::make_unique<JackSession>();
    if (jack->devices.getCurrentAudioDevice() == nullptr)
    {
        if (juce::SystemStats::getEnvironmentVariable ("TARVOLEN_EXPECT_JACK", {}).isNotEmpty())
            FAIL() << "no JACK device, though scripts/test.sh started a server";
        GTEST_SKIP() << "no JACK server running (start: jackd -d dummy -r 48000 -p 128)";
    }
    ui::setLanguage (ui::Language::portuguese);
    jack->session.interfaceChoices().rebuild();
    ui::AudioSetupScreen screen (jack->processor.parts().road, jack->processor.parts().meters, jack->processor, jack->session);
    screen.setSize (1320, 870);
    const testing_support::SetupControls p { screen };
    jack->session.notify(); // the screen brings itself up to date

    const auto state = ui::audioSetup::deviceState (jack->session);
    EXPECT_EQ (state.title, ui::tr ("Interface identificada"));
    EXPECT_EQ (state.detail, "2 " + ui::tr ("entradas") + dot + "2 " + ui::tr ("saidas"));
    EXPECT_EQ (state.colour, ui::audioSetup::kGreen);

    ASSERT_EQ (p.inputBox().getNumItems(), 2);
    EXPECT_EQ (p.inputBox().getItemText (0), ui::tr ("Entrada") + " 1" + dot + "capture_1");
    EXPECT_EQ (p.inputBox().getItemText (1), ui::tr ("Entrada") + " 2" + dot + "capture_2");
    ASSERT_EQ (p.outputBox().getNumItems(), 1);
    EXPECT_EQ (p.outputBox().getItemText (0), ui::tr ("Saidas") + " 1/2 (" + ui::tr ("fones recebem o mesmo sinal") + ")");

    // JACK runs at the server's rate only; a buffer size is asked of the server.
    const struct { const char* name; juce::Button& button; bool on, enabled; } buttons[] = {
        { "44.1k", p.rate (0), false, false }, { "48k", p.rate (1), true, true }, { "96k", p.rate (2), false, false },
        { "64", p.buffer (0), false, true },   { "128", p.buffer (1), true, true }, { "256", p.buffer (2), false, true },
    };
    // These states fit a server at 48 kHz with 128-frame buffers, as the command in the skip
    // message starts it; other server settings would fail here.
    for (const auto& b : buttons)
    {
        SCOPED_TRACE (b.name);
        EXPECT_EQ (b.button.getToggleState(), b.on);
        EXPECT_EQ (b.button.isEnabled(), b.enabled);
    }
}
} // namespace
