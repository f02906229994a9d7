/*
 * Plays a test signal through another JACK client and captures what comes back, using two JACK
 * clients of its own: one feeds the target's inputs, the other records its outputs. Open the pair
 * first, connect it to the target, then run takes. A take is handed to the two process callbacks
 * through shared state: the calling thread fills the buffers and arms, the callbacks advance the
 * positions, and the recorder reports completion. Meanwhile the calling thread keeps the JUCE
 * message loop turning, with a deadline so a stalled graph cannot hang a test.
 */
#include "tests/app/JackTestClient.h"

#include "tests/support/PatientJackClient.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace testing_support
{
// Any non-empty value counts as yes, so even "0" returns true; unset or empty returns false.
bool jackServerExpected()
{
    const char* expected = std::getenv ("TARVOLEN_EXPECT_JACK");
    return expected != nullptr && *expected != 0;
}

std::unique_ptr<JackTestClient> JackTestClient::open()
{
    // Every early return destroys this object, and its destructor closes whichever clients were
    // opened.
    std::unique_ptr<JackTestClient> c (new JackTestClient());
    c->player = testsupport::openJackClientPatiently ("tarvolen-test-player");
    c->recorder = c->player != nullptr ? testsupport::openJackClientPatiently ("tarvolen-test-recorder") : nullptr;
    if (c->recorder == nullptr)
        return nullptr;

    const char* outNames[] = { "play_1", "play_2" };
    const char* inNames[] = { "record_1", "record_2" };
    for (int i = 0; i < 2; ++i)
    {
        c->outs[i] = jack_port_register (c->player, outNames[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        c->ins[i] = jack_port_register (c->recorder, inNames[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    // The callbacks keep this raw pointer, which stays valid when the unique_ptr is moved to the
    // caller. They are set before activation because JACK does not accept a process callback on an
    // active client.
    jack_set_process_callback (c->player, &JackTestClient::play, c.get());
    jack_set_process_callback (c->recorder, &JackTestClient::record, c.get());
    if (jack_activate (c->player) != 0 || jack_activate (c->recorder) != 0)
        return nullptr;
    return c;
}

JackTestClient::~JackTestClient()
{
    // Either client may be null after a partly failed open.
    for (auto* client : { player, recorder })
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
}

bool JackTestClient::connectTo (const char* prefix)
{
    // The prefix may be followed by anything but a colon, so "Synth" also matches "Synth-01:in_1".
    // It goes into the regular expression unescaped.
    const auto pattern = juce::String ("^") + prefix + "[^:]*:(in|out)_[12]$";
    const char** ports = jack_get_ports (player, pattern.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, 0);
    if (ports == nullptr)
        return false;
    int connected = 0;
    for (int i = 0; ports[i] != nullptr; ++i)
    {
        const juce::String name (ports[i]);
        const int channel = name.getLastCharacter() == '1' ? 0 : 1;
        if (name.contains (":in_"))
            connected += jack_connect (player, jack_port_name (outs[channel]), ports[i]) == 0;
        else
            connected += jack_connect (recorder, ports[i], jack_port_name (ins[channel])) == 0;
    }
    jack_free (ports);
    // Exactly two inputs and two outputs must connect. Two matching clients would give 8 and fail,
    // as does a repeated call, since jack_connect reports an existing connection as an error.
    return connected == 4;
}

Render JackTestClient::playAndRecord (const std::vector<float>& signal, double seconds)
{
    const auto frames = (size_t) (seconds * jack_get_sample_rate (player));
    playing = signal;
    recording.left.assign (frames, 0.0f);
    recording.right.assign (frames, 0.0f);
    // Reset while disarmed; armed is set last because it lets the callbacks use the buffers and
    // positions.
    complete = started = false;
    played = recorded = 0;
    armed = true;

    // A sanitized build runs the graph several times slower than real time.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) (seconds * 20000.0) + 10000;
    while (! complete && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    armed = false;
    if (! complete)
        return {};
    return recording;
}

void JackTestClient::waitAudio (double seconds)
{
    // Time is measured in frames the player callback has processed, not wall time; reaching the
    // deadline just ends the wait.
    const auto until = framesRun.load() + (std::uint64_t) (seconds * jack_get_sample_rate (player));
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) (seconds * 20000.0) + 10000;
    while (framesRun.load() < until && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

int JackTestClient::play (jack_nframes_t frames, void* arg)
{
    auto& self = *static_cast<JackTestClient*> (arg);
    // Counted in every cycle, armed or not, so waitAudio also works between takes.
    self.framesRun += frames;
    float* out[2];
    for (int c = 0; c < 2; ++c)
        out[c] = static_cast<float*> (jack_port_get_buffer (self.outs[c], frames));

    if (self.armed.load() && ! self.started.load())
    {
        // Stored before started, so a recorder that sees started also reads this take's cycle
        // time.
        self.firstCycle = jack_last_frame_time (self.player);
        self.started = true;
    }
    const bool on = self.armed.load() && self.started.load();
    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        const auto at = self.played + i;
        out[0][i] = out[1][i] = on && at < self.playing.size() ? self.playing[at] : 0.0f;
    }
    if (on)
        self.played += frames;
    return 0;
}

// Recording can begin only in the cycle where playback began, so index 0 of the recording lines up
// with index 0 of the signal and any delay in the target shows up as an offset.
int JackTestClient::record (jack_nframes_t frames, void* arg)
{
    auto& self = *static_cast<JackTestClient*> (arg);
    if (! self.armed.load() || self.complete.load())
        return 0;
    // JACK runs the player, then the client under test, then the recorder in each cycle.
    if (self.recorded == 0 && ! (self.started.load() && self.firstCycle.load() == jack_last_frame_time (self.recorder)))
        return 0;

    const float* in[2];
    for (int c = 0; c < 2; ++c)
        in[c] = static_cast<const float*> (jack_port_get_buffer (self.ins[c], frames));
    const auto length = self.recording.left.size();
    // The last block is cut to fit: with length 48000, 47104 recorded and 1024 frames, only 896
    // are copied.
    const auto count = std::min ((size_t) frames, length - self.recorded);
    std::copy (in[0], in[0] + count, self.recording.left.begin() + (std::ptrdiff_t) self.recorded);
    std::copy (in[1], in[1] + count, self.recording.right.begin() + (std::ptrdiff_t) self.recorded);
    self.recorded += count;
    if (self.recorded == length)
        self.complete = true;
    return 0;
}
} // namespace testing_support
