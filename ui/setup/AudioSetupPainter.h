#pragma once

#include "ui/setup/AudioSetupAreas.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace services
{
class AudioSession;
class SetupScreenSettings;
} // namespace services

namespace tv
{
class AudioRoad;
class Meters;
} // namespace tv

namespace ui
{
/**
    The setup screen's picture behind its controls: the header with the emblem, the six cards with their labels,
    meters and verdicts, and the footer's explanation, drawn from the session, the meters and the audio road as
    they stand. Message thread.
*/
class AudioSetupPainter
{
public:
    AudioSetupPainter (const services::AudioSession& session, const tv::Meters& meters, const tv::AudioRoad& road);

    /** Paints the parts that meet the clip region, at `areas`; the screen's refresh repaints small parts 15
        times a second, and what lies outside them is not drawn at all. */
    void paint (juce::Graphics& g, const AudioSetupAreas& areas) const;

private:
    void paintHeader (juce::Graphics& g, const AudioSetupAreas& areas) const;
    void paintDeviceCard (juce::Graphics& g, const AudioSetupAreas& areas) const;
    void paintChannelsCard (juce::Graphics& g, const AudioSetupAreas& areas) const;
    void paintOutputMeters (juce::Graphics& g, const AudioSetupAreas& areas) const;
    void paintLiveCard (juce::Graphics& g, const AudioSetupAreas& areas) const;

    const services::AudioSession& session;
    const services::SetupScreenSettings& setupSettings; // the session's
    const tv::Meters& meters;
    const tv::AudioRoad& road;
    juce::Image emblem;
};
} // namespace ui
