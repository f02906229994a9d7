/*
 * Builds one component that shows the glyphs, the drawn icons and a row of icon buttons, and
 * compares its offscreen snapshot with what a real window shows. The first part of that test needs
 * no display: it looks for state colours inside single buttons of the snapshot. The second part
 * puts the same component on the desktop and polls screen grabs until they agree with the
 * snapshot. Both pictures are saved as test artefacts. A separate test pins the label font, which
 * the captions also use.
 */
#include "tests/rig/model/MessageLoop.h"
#include "tests/ui/support/RigFonts.h"
#include "tests/ui/support/ScreenGrab.h"
#include "tests/ui/support/XErrors.h"
#include "ui/look/Glyphs.h"
#include "ui/widgets/IconButton.h"
#include "ui/look/Icons.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::RigFonts;
using testing_support::saveTestArtefact;

/** An icon button that always looks held down, whatever the pointer does. */
struct HeldIconButton : ui::IconButton
{
    using ui::IconButton::IconButton;
    // Replaces juce::Button's own paint, which would take the two flags from the current mouse
    // state: here highlighted is false and down is true on every repaint.
    void paint (juce::Graphics& g) override { paintButton (g, false, true); }
};

/** Every glyph, the drawn icons and the icon button in its states and two sizes, each with a caption. */
class IconGallery : public juce::Component
{
public:
    // The painters are stored first, because the buttons pick theirs by index from iconPainters.
    IconGallery()
    {
        const std::pair<const char*, IconPainter> icons[] = {
            { "tuner", [] (juce::Graphics& g, juce::Rectangle<float> a, juce::Colour c) { ui::drawTunerIcon (g, a, c, 1.8f); } },
            { "midi", [] (juce::Graphics& g, juce::Rectangle<float> a, juce::Colour c) { ui::drawMidiIcon (g, a, c, 1.6f); } },
            { "pencil", [] (juce::Graphics& g, juce::Rectangle<float> a, juce::Colour c) { ui::drawPencilIcon (g, a, c, 1.6f); } },
            { "gig view", [] (juce::Graphics& g, juce::Rectangle<float> a, juce::Colour c) { ui::drawFootswitchGridIcon (g, a, c); } },
            { "options", [] (juce::Graphics& g, juce::Rectangle<float> a, juce::Colour c) { ui::drawGearIcon (g, a, c); } },
        };
        for (const auto& [name, painter] : icons)
            iconPainters.push_back ({ name, painter });

        // painter: index into the icons above.
        const struct { const char* caption; int size; bool toggled, down; size_t painter; } keys[] = {
            { "30 plain", 30, false, false, 0 }, { "30 toggled", 30, true, false, 1 }, { "30 pressed", 30, false, true, 2 },
            { "50 plain", 50, false, false, 2 }, { "50 toggled", 50, true, false, 1 }, { "50 pressed", 50, false, true, 1 },
        };
        int x = 24;
        for (const auto& key : keys)
        {
            // Both kinds end up as ui::IconButton pointers; the OwnedArray takes ownership, and
            // the component only refers to them as children.
            auto* button = key.down ? new HeldIconButton (key.caption, iconPainters[key.painter].second)
                                    : new ui::IconButton (key.caption, iconPainters[key.painter].second);
            buttons.add (button);
            button->setToggleState (key.toggled, juce::dontSendNotification);
            // Centres a key of either size in a cell 96 wide and 50 high: a 30 px key in the first
            // cell lands at x = 24 + 33 = 57, y = 262 + 10 = 272.
            button->setBounds (x + (96 - key.size) / 2, 262 + (50 - key.size) / 2, key.size, key.size);
            button->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (button);
            x += 112;
        }
        // Room for fifteen glyph cells of 76 px between margins of 24 and 8, so 1172 px wide;
        // another glyph in the table needs a larger factor here.
        setSize (24 + 15 * 76 + 8, 350);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff0b0c0f));
        int x = 24;
        for (const auto& [key, elements] : ui::glyphs())
        {
            // A 48 px glyph in a 76 px cell leaves 14 px on either side.
            ui::drawGlyph (g, key, { (float) x + 14.0f, 24.0f, 48.0f, 48.0f }, juce::Colours::white.withAlpha (0.9f));
            caption (g, key, x, 80, 76);
            x += 76;
        }
        x = 24;
        for (const auto& [name, painter] : iconPainters)
        {
            painter (g, { (float) x + 20.0f, 130.0f, 56.0f, 40.0f }, juce::Colour (0xffe6e6ea));
            caption (g, name, x, 182, 96);
            x += 112;
        }
        for (auto* button : buttons)
            caption (g, button->getName(), button->getBounds().getCentreX() - 48, 318, 96);
    }

    // Public because the test finds keys by index, in the order of the constructor's table: 3 is
    // plain, 4 toggled and 5 pressed, all at 50 px.
    juce::OwnedArray<ui::IconButton> buttons;

private:
    using IconPainter = ui::IconButton::Painter;

    static void caption (juce::Graphics& g, const juce::String& text, int x, int y, int width)
    {
        g.setColour (juce::Colour (0xff9a9aa3));
        g.setFont (ui::labelFont (10.0f));
        g.drawText (ui::upper (text), x, y, width, 14, juce::Justification::centred);
    }

    std::vector<std::pair<juce::String, IconPainter>> iconPainters;
};

// The requested name and the resolved face differ: the font keeps the family name "TV Title",
// while its typeface reports the embedded Manrope ExtraBold although the font itself is not bold.
TEST (LabelFont, IsTheTitleFacePlainWithSpacedLetters)
{
    const RigFonts fonts;
    const auto font = ui::labelFont (10.5f);
    EXPECT_EQ (font.getTypefaceName(), "TV Title");
    EXPECT_FLOAT_EQ (font.getHeight(), 10.5f);
    EXPECT_FALSE (font.isBold());
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.14f);
    EXPECT_EQ (font.getTypefacePtr()->getName(), "Manrope");
    EXPECT_EQ (font.getTypefacePtr()->getStyle(), "ExtraBold");
    // The spacing widens a caption by 0.14 of the height per letter.
    const auto tight = font.withExtraKerningFactor (0.0f);
    // Four letters at 0.14 of 10.5 px each make 5.88 px of extra width.
    EXPECT_NEAR (font.getStringWidthFloat ("CENA") - tight.getStringWidthFloat ("CENA"), 4 * 0.14f * 10.5f, 0.5f);
}

TEST (IconGallery, WindowShowsWhatTheHeadlessPaintShows)
{
    // Declared before the gallery, so it is destroyed after it.
    const RigFonts fonts;
    IconGallery gallery;
    const auto headless = gallery.createComponentSnapshot (gallery.getLocalBounds());
    saveTestArtefact (headless, "icon-gallery-headless.png");
    // Inside a key, how near any pixel comes to a colour (largest channel difference).
    const auto nearest = [&] (int button, juce::Colour colour) {
        // Starts at the largest possible difference; each pixel then counts by its worst channel,
        // and the closest pixel in the button wins.
        int best = 255;
        const auto bounds = gallery.buttons[button]->getBounds();
        for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
            for (int x = bounds.getX(); x < bounds.getRight(); ++x)
            {
                const auto p = headless.getPixelAt (x, y);
                best = std::min (best, std::max ({ std::abs (p.getRed() - colour.getRed()), std::abs (p.getGreen() - colour.getGreen()),
                                                   std::abs (p.getBlue() - colour.getBlue()) }));
            }
        return best;
    };
    const juce::Colour amber (0xffffb24b), white (0xffe6e6ea), grey (0xff9a9aa3);
    // The 50 px keys: plain (a pencil), toggled and held (both MIDI icons, whose dots are solid).
    EXPECT_LE (nearest (4, amber), 4);
    // The plain key is the control: without it, amber drawn in every state would pass the toggled
    // check.
    EXPECT_GT (nearest (3, amber), 40);
    EXPECT_LE (nearest (5, grey), 4);
    EXPECT_GT (nearest (5, white), 20);

    // The checks on the snapshot have already run, so a machine without a display still tests the
    // state colours.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "the window needs a display (run under xvfb-run)";
    const testing_support::IgnoredXErrors ignoredXErrors;
    gallery.setTopLeftPosition (40, 40);
    gallery.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    gallery.setVisible (true);
    juce::Image shown;
    // A new window may not be mapped or painted at once, so grabs repeat for up to 5000 ms until
    // more than 99 percent agrees. The last grab stays in `shown` even when the match never comes.
    EXPECT_TRUE (testcat::pumpUntil ([&] {
        shown = testing_support::grabWindow (gallery);
        return shown.isValid() && testing_support::shareAlike (shown, headless, 2) > 0.99;
    }, 5000));
    // Only a missing grab stops the test here; after a mere mismatch the picture is still saved
    // for comparison.
    ASSERT_TRUE (shown.isValid());
    saveTestArtefact (shown, "icon-gallery.png");
    gallery.removeFromDesktop();
}
} // namespace
