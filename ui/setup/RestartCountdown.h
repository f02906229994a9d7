#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace services
{
class AudioSession;
}

namespace tv
{
class AudioRoad;
}

namespace ui
{
/** Covers the setup screen while the session restarts the device at a new rate or buffer, taking every click
    meanwhile: the seconds left, the target and whether the sound comes back by itself. Message thread. */
class RestartCountdown : public juce::Component
{
public:
    RestartCountdown (const services::AudioSession& session, const tv::AudioRoad& road) : session (session), road (road) {}
    ~RestartCountdown() override = default;

    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;

private:
    const services::AudioSession& session;
    const tv::AudioRoad& road;
};
} // namespace ui
