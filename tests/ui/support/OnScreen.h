#pragma once

#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/support/ScreenGrab.h"
#include "tests/ui/support/XErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace testing_support
{
/** The box round the pixels of `image` inside `within` whose red, green and blue lie within `tolerance` of
    `colour`; empty when there are none. */
inline juce::Rectangle<int> colourBounds (const juce::Image& image, juce::Rectangle<int> within, juce::Colour colour, int tolerance = 8)
{
    int left = within.getRight(), top = within.getBottom(), right = within.getX(), bottom = within.getY();
    within = within.getIntersection (image.getBounds());
    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
            {
                left = std::min (left, x);
                top = std::min (top, y);
                right = std::max (right, x + 1);
                bottom = std::max (bottom, y + 1);
            }
        }
    return right > left ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();
}

/**
    A window on the X display, in the main view's background colour, holding `content` at its whole size, as
    the main view holds its overlays. xvfb-run's screen is 1280 pixels wide, so the window stays narrower
    than the editor. Only where there is a display: check `available` first.
*/
class OnScreen : public juce::Component
{
public:
    static bool available() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

    OnScreen (juce::Component& shown, int width, int height) : content (shown)
    {
        addAndMakeVisible (content);
        setBounds (10, 10, width, height);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    ~OnScreen() override
    {
        removeFromDesktop();
        removeChildComponent (&content);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff0b0c0f)); }
    // Called after the children with the whole clip, whatever an opaque child covers: every paint of the window.
    void paintOverChildren (juce::Graphics& g) override { paints.push_back (g.getClipBounds()); }
    void resized() override { content.setBounds (getLocalBounds()); }

    /** The clip of each paint of the window since the test last cleared it, in the window's coordinates. */
    std::vector<juce::Rectangle<int>> paints;

    /** The paints' clips as text, for a failure's message. */
    juce::String paintsText() const
    {
        juce::StringArray clips;
        for (const auto& clip : paints)
            clips.add (clip.toString());
        return juce::String ((int) paints.size()) + " paints: " + clips.joinIntoString ("; ");
    }

    /** What X shows of the window once `ready` holds of it; the last picture (perhaps invalid) after 5 s. */
    juce::Image grab (const std::function<bool (const juce::Image&)>& ready)
    {
        juce::Image shown;
        testcat::pumpUntil ([&] {
            shown = grabWindow (*this);
            return shown.isValid() && ready (shown);
        }, 5000);
        return shown;
    }

    /** A left click at a point of the window, handed to its peer as the X events would be. */
    void click (juce::Point<int> at)
    {
        auto* peer = getPeer();
        if (peer == nullptr)
            return;
        const auto position = at.toFloat();
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        peer->handleMouseEvent (mouse, position, {}, 0.0f, 0.0f, juce::Time::currentTimeMillis());
        peer->handleMouseEvent (mouse, position, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, juce::Time::currentTimeMillis());
        peer->handleMouseEvent (mouse, position, {}, 0.0f, 0.0f, juce::Time::currentTimeMillis());
        testcat::pumpFor (20);
    }

private:
    const IgnoredXErrors ignoredXErrors;
    juce::Component& content;
};
} // namespace testing_support
