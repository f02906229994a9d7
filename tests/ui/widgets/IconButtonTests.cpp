#include "tests/ui/support/PaintProbe.h"
#include "ui/widgets/IconButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{
using testing_support::cornerRadius;
using testing_support::Painting;

/** What the button handed its icon painter on the last paint. */
struct PainterCall
{
    juce::Rectangle<float> box;
    juce::Colour colour;
    int calls = 0;
};

/** A key painted once; without an `accent` of its own it has the one every key has unless told otherwise. */
struct ButtonPaint
{
    ButtonPaint (int size, bool toggled, bool down, std::optional<juce::Colour> accent = {})
    {
        const auto painter = [this] (juce::Graphics&, juce::Rectangle<float> box, juce::Colour colour) {
            call = { box, colour, call.calls + 1 };
        };
        button = accent ? std::make_unique<ui::IconButton> ("Afinador", painter, *accent)
                        : std::make_unique<ui::IconButton> ("Afinador", painter);
        button->setSize (size, size);
        button->setToggleState (toggled, juce::dontSendNotification);
        button->setState (down ? juce::Button::buttonDown : juce::Button::buttonNormal);
        painting = std::make_unique<Painting> (size, size, [this] (juce::Graphics& g) { button->paintEntireComponent (g, true); });
    }

    PainterCall call;
    std::unique_ptr<ui::IconButton> button;
    std::unique_ptr<Painting> painting;
};

TEST (IconButton, KeyShapeAndIconBoxFollowTheHeight)
{
    const struct { int size; float radius; } cases[] = { { 30, 7.28f }, { 50, 12.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        const ButtonPaint p (c.size, false, false);
        // The key fills the bounds less 1 px left and right and 2 px top and bottom.
        const juce::Rectangle<float> body (1.0f, 2.0f, (float) c.size - 2.0f, (float) c.size - 4.0f);
        const auto bodies = p.painting->gradientFillsFrom (juce::Colour (0xff2a2c34));
        ASSERT_EQ (bodies.size(), 1u);
        EXPECT_EQ (bodies[0].outline.getBounds(), body);
        EXPECT_NEAR (cornerRadius (bodies[0].outline), c.radius, 0.05f);

        ASSERT_EQ (p.call.calls, 1);
        const float inside = 0.25f * body.getHeight();
        EXPECT_EQ (p.call.box, body.reduced (inside));
        if (c.size == 30)
        {
            EXPECT_FLOAT_EQ (inside, 6.5f);
        }
    }
}

TEST (IconButton, IconColourShowsToggleAndPress)
{
    const struct { const char* name; bool toggled, down; juce::uint32 colour; float drop; } cases[] = {
        { "plain", false, false, 0xffe6e6ea, 0.0f },
        { "pressed", false, true, 0xff9a9aa3, 1.0f },
        { "toggled", true, false, 0xffffb24b, 0.0f },
        { "toggled and pressed", true, true, 0xffffb24b, 1.0f },
    };
    const ButtonPaint resting (30, false, false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ButtonPaint p (30, c.toggled, c.down);
        EXPECT_EQ (p.call.colour, juce::Colour (c.colour));
        EXPECT_EQ (p.call.box, resting.call.box.translated (0.0f, c.drop));
        // A toggled key carries the accent's tint and outline (the default accent's); an untoggled one none.
        EXPECT_EQ (p.painting->colourFills (juce::Colour (0x1aff9f1f)).empty(), ! c.toggled);
    }
}

TEST (IconButton, OwnAccentTintsTheIcon)
{
    const ButtonPaint p (40, true, false, juce::Colour (0x8000ff40));
    // 255 - 0.8 * (255 - channel), truncated; alpha kept.
    EXPECT_EQ (p.call.colour, juce::Colour (0x8033ff66));
}
} // namespace
