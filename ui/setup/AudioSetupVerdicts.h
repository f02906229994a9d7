#pragma once

#include "services/audio/session/AudioSession.h"
#include "ui/look/Colours.h"

#include <array>

namespace tv
{
class Meters;
}

/** The setup screen's judgements of levels, dropouts, load and latency, as plain functions of the figures. */
namespace ui::audioSetup
{
/** One live verdict: `level` 0 good, 1 attention, 2 problem; title and detail already translated. */
struct Measured
{
    int level = 0;
    juce::String title;
    juce::String detail;
};

inline const juce::Colour& kGreen = colours::green;
inline const juce::Colour& kYellow = colours::yellow;
inline const juce::Colour& kRed = colours::red;
inline const juce::Colour& kGrey = colours::dim;

/** Green, yellow or red for a verdict's level 0, 1 or anything else. */
juce::Colour levelColour (int level);

/** A level meter's word ("bom", "CLIP"...) in the colour it is drawn in. */
struct LevelWord
{
    juce::String word;
    juce::Colour colour;
};
/** The guitar's held input peak: a healthy guitar peaks between -24 and -9 dBFS. */
LevelWord guitarLevel (double heldPeakDb);
/** The louder held output peak: a healthy output sits between -18 and -3 dBFS. */
LevelWord outputLevel (double heldPeakDb);

/** The level meters as the screen shows them: silent and without a reading while no interface runs, so that
    nothing read before a loss stands for now. */
struct MeterReadings
{
    bool live = false;
    float guitar = -100.0f, guitarHold = -100.0f;
    float left = -100.0f, right = -100.0f, leftHold = -100.0f, rightHold = -100.0f;
};
MeterReadings meterReadings (const services::AudioSession& session, const tv::Meters& meters);
/** The guitar meter's value line and its colour; "sem leitura" while nothing is read. */
LevelWord guitarValue (const MeterReadings& readings);
/** The output meters' value line and its colour, as one for mono; "sem leitura" while nothing is read. */
LevelWord outputValue (const MeterReadings& readings, bool mono);

Measured outputLevelVerdict (double recentPeakDb);
/** `dropouts` -1 means the interface does not report them; `graphDropouts` of those, the ones the sound server's
    graph made while the program kept time; `load` 1.0 is the whole buffer time. */
Measured audioHealthVerdict (int dropouts, double load, int graphDropouts = 0);
Measured latencyVerdict (double latencyMs);
/** What the device card says of the interface, and its light. */
struct DeviceState
{
    juce::String title, detail;
    juce::Colour colour;
};
/** Looked for at the start, lost (whatever is open meanwhile), none running (a device held but closed is none), running without an
    input of its own, or running and fine. */
DeviceState deviceState (const services::AudioSession& session);

/** All three turned red with the reconnect hint and no figure, for when no interface runs: the first says there is
    none, the others name what they measure; yellow, saying the interface is looked for, while the start's first look
    runs (`looking`). */
void markNoInterface (std::array<Measured, 3>& verdicts, bool looking);

/** The output-level, audio-health and latency verdicts of the session and the meters as they stand, in that
    order. */
std::array<Measured, 3> measure (const services::AudioSession& session, const tv::Meters& meters);
} // namespace ui::audioSetup
