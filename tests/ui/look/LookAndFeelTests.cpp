/*
 * Checks the application's JUCE look and feel at several levels. Colours and typefaces are asked
 * for directly; buttons, rotary sliders and marks are painted into a recording picture whose
 * pixels and fills are examined; alerts and the file browser are built as real components and
 * measured. Expected values are written out here instead of being read from the code under test,
 * apart from a few named colours. Tests that attach the look to a component detach it again before
 * they end, and the language test changes a global setting that it puts back.
 */
#include "tests/ui/support/OnScreen.h"
#include "tests/ui/support/PaintProbe.h"
#include "tests/ui/support/XErrors.h"
#include "ui/look/Colours.h"
#include "ui/look/PlainZero.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::cornerRadius;
using testing_support::Painting;

// Values are ARGB with alpha first, so 0x00000000 means that an outline or background is
// invisible, and 0x0fffffff is a barely visible white.
TEST (RigLookAndFeel, ColourTable)
{
    const struct { const char* name; int id; juce::uint32 argb; } cases[] = {
        { "window background", juce::ResizableWindow::backgroundColourId, 0xff0b0c0f },
        { "rotary fill", juce::Slider::rotarySliderFillColourId, 0xffff8a1c },
        { "slider text", juce::Slider::textBoxTextColourId, 0xfff2f2f5 },
        { "slider outline", juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { "slider text background", juce::Slider::textBoxBackgroundColourId, 0x00000000 },
        { "label text", juce::Label::textColourId, 0xfff2f2f5 },
        { "button", juce::TextButton::buttonColourId, 0xff24262d },
        { "button on", juce::TextButton::buttonOnColourId, 0xffff9f1f },
        { "button text off", juce::TextButton::textColourOffId, 0xfff2f2f5 },
        { "button text on", juce::TextButton::textColourOnId, 0xffffb04a },
        { "combo background", juce::ComboBox::backgroundColourId, 0xff24262d },
        { "combo outline", juce::ComboBox::outlineColourId, 0xff26272e },
        { "combo text", juce::ComboBox::textColourId, 0xfff2f2f5 },
        { "combo arrow", juce::ComboBox::arrowColourId, 0xff9a9aa3 },
        { "menu background", juce::PopupMenu::backgroundColourId, 0xff17181d },
        { "menu highlight", juce::PopupMenu::highlightedBackgroundColourId, 0xff2a2c34 },
        { "menu highlighted text", juce::PopupMenu::highlightedTextColourId, 0xfff2f2f5 },
        { "menu text", juce::PopupMenu::textColourId, 0xfff2f2f5 },
        { "menu header", juce::PopupMenu::headerTextColourId, 0xff9a9aa3 },
        { "list background", juce::ListBox::backgroundColourId, 0xff121317 },
        { "scroll thumb", juce::ScrollBar::thumbColourId, 0xff4d4f58 },
        { "editor background", juce::TextEditor::backgroundColourId, 0xff07080a },
        { "editor outline", juce::TextEditor::outlineColourId, 0x0fffffff },
        { "editor focused outline", juce::TextEditor::focusedOutlineColourId, 0xffff9f1f },
        { "editor text", juce::TextEditor::textColourId, 0xfff2f2f5 },
        { "editor selection", juce::TextEditor::highlightColourId, 0x59ff9f1f },
        { "caret", juce::CaretComponent::caretColourId, 0xffffb04a },
        { "alert background", juce::AlertWindow::backgroundColourId, 0xff15161b },
        { "alert text", juce::AlertWindow::textColourId, 0xfff2f2f5 },
        { "alert outline", juce::AlertWindow::outlineColourId, 0xff26272e },
        { "tooltip background", juce::TooltipWindow::backgroundColourId, 0xff24262d },
        { "tooltip text", juce::TooltipWindow::textColourId, 0xfff2f2f5 },
    };
    ui::RigLookAndFeel lf;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Asks the look itself and not a component, so no component's own colour or parent can
        // stand in for a missing entry.
        EXPECT_EQ (lf.findColour (c.id), juce::Colour (c.argb));
    }
}

TEST (RigLookAndFeel, FamiliesResolveToTheEmbeddedFaces)
{
    // These are the names JUCE uses for its default families, which a font without an explicit
    // family carries too.
    const auto sans = juce::Font::getDefaultSansSerifFontName();
    const auto mono = juce::Font::getDefaultMonospacedFontName();
    // The title family gives ExtraBold whatever the style. Elsewhere "bold" has to stand as a word
    // of its own in the style name: "Semi Bold" and "bold italic" select the Bold face, while
    // "SemiBold" falls back to Medium.
    const struct { const char* name; juce::Font font; const char* family; const char* style; } cases[] = {
        { "title bold", juce::Font ("TV Title", 14.0f, juce::Font::bold), "Manrope", "ExtraBold" },
        { "title plain", juce::Font ("TV Title", 14.0f, juce::Font::plain), "Manrope", "ExtraBold" },
        { "no family, bold", juce::Font (14.0f, juce::Font::bold), "Manrope", "Bold" },
        { "no family, plain", juce::Font (14.0f), "Manrope", "Medium" },
        { "SemiBold is not the word Bold", juce::Font (sans, "SemiBold", 14.0f), "Manrope", "Medium" },
        { "Semi Bold holds the word", juce::Font (sans, "Semi Bold", 14.0f), "Manrope", "Bold" },
        { "bold italic", juce::Font ("TV Sans", "bold italic", 14.0f), "Manrope", "Bold" },
        { "mono plain", juce::Font ("TV Mono", 14.0f, juce::Font::plain), "JetBrains Mono", "Medium" },
        { "default mono bold", juce::Font (mono, 14.0f, juce::Font::bold), "JetBrains Mono", "Bold" },
    };
    ui::RigLookAndFeel lf;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto face = lf.getTypefaceForFont (c.font);
        // Fatal, since the next lines dereference the face.
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), c.family);
        EXPECT_EQ (face->getStyle(), c.style);
    }

    // The serif family must not be caught by the mapping: any face will do as long as it is
    // neither of the two embedded families.
    const auto serif = lf.getTypefaceForFont (juce::Font (juce::Font::getDefaultSerifFontName(), 14.0f, juce::Font::plain));
    ASSERT_NE (serif, nullptr);
    EXPECT_NE (serif->getName(), "Manrope");
    EXPECT_NE (serif->getName(), "JetBrains Mono");
}

// The readouts' zero has no dot, in both mono weights: the middle of a large zero is not inked, where the dotted
// zero the face brings inks it, and the zero is as wide as every other figure. The sans faces keep their own.
TEST (RigLookAndFeel, TheMonospacedZeroHasNoDotToFillItsCounter)
{
    ui::RigLookAndFeel lf;
    for (const bool bold : { false, true })
    {
        SCOPED_TRACE (bold ? "bold" : "medium");
        // Goes through the look's font lookup, so what is tested is the face a readout would
        // really get.
        const auto face = lf.getTypefaceForFont (juce::Font ("TV Mono", 14.0f, bold ? juce::Font::bold : juce::Font::plain));
        ASSERT_NE (face, nullptr);
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        // Turns the character into the face's own glyph number, which the outline request below
        // needs.
        face->getGlyphPositions ("0", glyphs, offsets);
        ASSERT_EQ (glyphs.size(), 1);
        juce::Path zero;
        face->getOutlineForGlyph (glyphs[0], zero);
        const auto bounds = zero.getBounds();
        ASSERT_FALSE (bounds.isEmpty());
        // The bounding box's centre is the middle of the counter, where a dot would be.
        EXPECT_FALSE (zero.contains (bounds.getCentre())) << "the zero's middle is inked";
        // The opposite risk: removing too much. A point 2 percent below the top must still be ink
        // of the ring.
        EXPECT_TRUE (zero.contains (bounds.getCentreX(), bounds.getY() + 0.02f * bounds.getHeight())) << "the zero's ring is gone";
        // Equal advances keep a readout from shifting sideways as its digits change.
        EXPECT_FLOAT_EQ (face->getStringWidth ("0"), face->getStringWidth ("8"));
    }
}

// An outline's sub-paths that lie inside two others go, the rest stay: a dotted zero becomes a plain one.
TEST (RigLookAndFeel, AnOutlineLosesOnlyItsInnermostParts)
{
    // A model of a dotted zero: outer edge, counter and dot, each inside the one before. The dot
    // lies inside two others and has to go; the counter lies inside only one and stays.
    juce::Path dotted;
    dotted.addEllipse (0.0f, 0.0f, 10.0f, 14.0f);
    dotted.addEllipse (2.0f, 2.0f, 6.0f, 10.0f);
    dotted.addEllipse (4.0f, 6.0f, 2.0f, 2.0f);
    dotted.addRectangle (12.0f, 0.0f, 2.0f, 2.0f); // beside them, inside nothing
    const auto plain = ui::withoutInnermost (dotted);
    // Neither the outer ellipse nor the separate rectangle may be lost, since together they define
    // the bounds.
    EXPECT_EQ (plain.getBounds(), dotted.getBounds());
    // Between the outer edge at x = 0 and the counter's edge at x = 2, so in the ring itself.
    EXPECT_TRUE (plain.contains (1.0f, 7.0f));
    EXPECT_TRUE (plain.contains (13.0f, 1.0f));
    // Even-odd filling inks a point enclosed by an odd number of outlines. (5, 7) lies in three
    // ellipses and is inked; without the dot it lies in two and is clear. Under the non-zero rule,
    // ellipses running the same way would fill the counter as well.
    dotted.setUsingNonZeroWinding (false);
    EXPECT_TRUE (dotted.contains (5.0f, 7.0f)) << "the dot, inside the counter, is inked before";
    EXPECT_FALSE (ui::withoutInnermost (dotted).contains (5.0f, 7.0f));
}

TEST (RigLookAndFeel, ButtonFontAndCornerFollowTheHeight)
{
    // The second button is three times as high, which in proportion would give a 25.2 px font and
    // a radius of 13.44. The expected 14 and 10 show that both values stop growing at a limit.
    const struct { int height; float fontHeight, radius; } cases[] = { { 20, 8.4f, 4.48f }, { 60, 14.0f, 10.0f } };
    ui::RigLookAndFeel lf;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        juce::TextButton button ("OK");
        button.setSize (120, c.height);
        const auto font = lf.getTextButtonFont (button, c.height);
        EXPECT_NEAR (font.getHeight(), c.fontHeight, 1.0e-4f);
        EXPECT_TRUE (font.isBold());

        // Only the background is drawn, without text, and with neither the highlighted nor the
        // down state.
        const Painting p (120, c.height, [&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, {}, false, false); });
        const auto bodies = p.gradientFillsFrom (juce::Colour (0xff2a2c34));
        // Fatal, because the lines below read the first element.
        ASSERT_EQ (bodies.size(), 1u);
        // The body is inset by 1 px at the sides and 2 px above and below: a 120 by 20 button has
        // a body of 118 by 16.
        EXPECT_EQ (bodies[0].outline.getBounds(), juce::Rectangle<float> (1.0f, 2.0f, 118.0f, (float) c.height - 4.0f));
        EXPECT_NEAR (cornerRadius (bodies[0].outline), c.radius, 0.05f);
    }
}

TEST (RigLookAndFeel, ButtonLookFollowsItsColours)
{
    // A solidBase of 0 stands for the raised dark look; any other value is the colour a solid body
    // is built from. The default amber on-colour keeps a dark button raised even when toggled,
    // while another on-colour turns it solid, but only while it is on. A light normal colour is
    // solid in both states.
    const struct { const char* name; juce::uint32 normal, on; bool toggled; juce::uint32 solidBase; } cases[] = {
        { "dark, amber on", 0xff24262d, 0xffff9f1f, true, 0 },
        { "dark, other on colour, off", 0xff24262d, 0xff34c759, false, 0 },
        { "dark, other on colour, on", 0xff24262d, 0xff34c759, true, 0xff34c759 },
        { "light", 0xffffd60a, 0xffff9f1f, false, 0xffffd60a },
        { "light, on", 0xffffd60a, 0xff34c759, true, 0xff34c759 },
    };
    ui::RigLookAndFeel lf;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button ("OK");
        button.setSize (100, 30);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (c.normal));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (c.on));
        // Sent without notification: only the state matters for painting.
        button.setToggleState (c.toggled, juce::dontSendNotification);
        const Painting p (100, 30, [&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, {}, false, false); });
        // The raised look is recognised by the colour its gradient starts from, the same one the
        // corner test searches for.
        const bool raised = ! p.gradientFillsFrom (juce::Colour (0xff2a2c34)).empty();
        EXPECT_EQ (raised, c.solidBase == 0);
        if (c.solidBase != 0)
        {
            // A solid body's gradient starts slightly lighter than its base colour, so the search
            // has to use the brightened value.
            EXPECT_EQ (p.gradientFillsFrom (juce::Colour (c.solidBase).brighter (0.15f)).size(), 1u);
        }
    }
}

TEST (RigLookAndFeel, DisabledButtonTextKeepsFortyPercentOfItsAlpha)
{
    ui::RigLookAndFeel lf;
    juce::TextButton button ("MW");
    button.setSize (120, 60);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    // Paints afresh on each call, so the second call sees the disabled state. The text is white,
    // and its strongest pixel gives the alpha it was drawn with.
    const auto textAlpha = [&] {
        return Painting (120, 60, [&] (juce::Graphics& g) { lf.drawButtonText (g, button, false, false); }).maxAlpha();
    };
    EXPECT_EQ (textAlpha(), 255);
    button.setEnabled (false);
    // 0.4 * 255 = 102, with one step allowed for rounding.
    EXPECT_NEAR (textAlpha(), 102, 1);
}

TEST (RigLookAndFeel, ButtonTextsWithMarksTheFacesLackDrawThemAsPaths)
{
    ui::RigLookAndFeel lf;
    // The three bytes are the UTF-8 form of U+2715, the cross that the mark tests draw directly;
    // here it has to arrive through the ordinary button text path.
    juce::TextButton close (juce::String::fromUTF8 ("\xe2\x9c\x95"));
    close.setSize (40, 40);
    const Painting p (40, 40, [&] (juce::Graphics& g) { lf.drawButtonText (g, close, false, false); });
    EXPECT_TRUE (p.lit (20.0f, 20.0f));  // where the strokes cross
    // A missing-glyph box or a filled shape could light the centre too; the gap above it tells a
    // cross from those.
    EXPECT_FALSE (p.lit (20.0f, 14.5f)); // between the upper arms
}

TEST (RigLookAndFeel, RotarySliderDrawsItsValueOnlyAboveTheStart)
{
    ui::RigLookAndFeel lf;
    juce::Slider knob;
    knob.setLookAndFeel (&lf);
    // Counts the fills in the value colour, solid and at alpha 0x38 together. The track and the
    // rest of the knob do not matter as long as they use other colours.
    const auto valueStrokes = [&] (float position) {
        // The position runs from 0 to 1 between the start and end angles, -2.4 and 2.4 radians
        // from the top.
        const Painting p (80, 80, [&] (juce::Graphics& g) { lf.drawRotarySlider (g, 0, 0, 80, 80, position, -2.4f, 2.4f, knob); });
        return p.colourFills (juce::Colour (0xffff8a1c)).size() + p.colourFills (juce::Colour (0x38ff8a1c)).size();
    };
    EXPECT_EQ (valueStrokes (0.0f), 0u);
    // Just above the start both value fills must already be there, so the threshold lies between 0
    // and 0.0011.
    EXPECT_EQ (valueStrokes (0.0011f), 2u);
    knob.setLookAndFeel (nullptr);
}
} // namespace

namespace
{
/** The WCAG contrast ratio of two opaque colours, 1 to 21. */
double contrast (juce::Colour a, juce::Colour b)
{
    // Undoes the sRGB transfer curve for each channel before weighting, because contrast is
    // defined on linear light. The weights add up to 1, so white has luminance 1 and black 0.
    const auto luminance = [] (juce::Colour c) {
        const auto channel = [] (juce::uint8 v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    // Lighter over darker, so the order of the arguments does not matter. The 0.05 also keeps
    // black from dividing by zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

TEST (RigLookAndFeel, FileChoosersAndAlertsReadClearly)
{
    ui::RigLookAndFeel lf;
    // Each row pairs a text colour with the background it is read on, which may belong to another
    // component class: the file list's text is checked against both the list and the tree.
    const struct { const char* name; int text; int background; } pairs[] = {
        { "file list", juce::DirectoryContentsDisplayComponent::textColourId, juce::ListBox::backgroundColourId },
        { "chosen file", juce::DirectoryContentsDisplayComponent::highlightedTextColourId,
          juce::DirectoryContentsDisplayComponent::highlightColourId },
        { "path box", juce::FileBrowserComponent::currentPathBoxTextColourId,
          juce::FileBrowserComponent::currentPathBoxBackgroundColourId },
        { "file name", juce::FileBrowserComponent::filenameBoxTextColourId, juce::FileBrowserComponent::filenameBoxBackgroundColourId },
        { "dialog title", juce::FileChooserDialogBox::titleTextColourId, juce::AlertWindow::backgroundColourId },
        { "alert text", juce::AlertWindow::textColourId, juce::AlertWindow::backgroundColourId },
        { "folder tree", juce::DirectoryContentsDisplayComponent::textColourId, juce::TreeView::backgroundColourId },
    };
    for (const auto& p : pairs)
    {
        SCOPED_TRACE (p.name);
        // 7 to 1 is the WCAG level AAA minimum for text of normal size.
        EXPECT_GE (contrast (lf.findColour (p.text), lf.findColour (p.background)), 7.0);
    }
}

TEST (RigLookAndFeel, AlertIconsSitWholeInsideTheirBox)
{
    const testing_support::IgnoredXErrors ignoredXErrors; // an alert window is a desktop window
    ui::RigLookAndFeel lf;
    for (const auto type : { juce::MessageBoxIconType::QuestionIcon, juce::MessageBoxIconType::InfoIcon,
                             juce::MessageBoxIconType::WarningIcon })
    {
        SCOPED_TRACE ((int) type);
        juce::AlertWindow alert ("Substituir preset?", "Ja existe um preset com esse nome.", type);
        // Set before the buttons are added and the snapshot is taken, so the alert is laid out and
        // painted with this look.
        alert.setLookAndFeel (&lf);
        alert.addButton ("Substituir", 1);
        alert.addButton ("Cancelar", 0);
        const auto picture = alert.createComponentSnapshot (alert.getLocalBounds());
        // The icon is located by its colour alone, so the search has to follow the type: red for a
        // warning, accent for the other two.
        const auto iconColour = type == juce::MessageBoxIconType::WarningIcon ? ui::colours::red : ui::colours::accent;
        // The smallest box around all pixels near that colour. Other parts painted in the same
        // colour would widen it and fail the checks below.
        const auto icon = testing_support::colourBounds (picture, picture.getBounds(), iconColour, 24);
        ASSERT_FALSE (icon.isEmpty()) << "no icon drawn";
        // An 8 px margin on every side: an icon cut off by the window would touch the edge.
        EXPECT_TRUE (picture.getBounds().reduced (8).contains (icon)) << icon.toString() << " in " << picture.getBounds().toString();
        EXPECT_LE (icon.getRight(), 80) << "inside the column JUCE keeps for it, left of the text";
        alert.setLookAndFeel (nullptr);
    }
}
} // namespace

// The file chooser's name box keeps its label whole and clear of the dialog's edge, where the path box above
// starts, in every language; and the label begins with a capital.
TEST (RigLookAndFeel, TheFileNameLabelStartsWhereThePathBoxDoesWholeInEveryLanguage)
{
    ui::RigLookAndFeel lf;
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        juce::File::getSpecialLocation (juce::File::tempDirectory), nullptr, nullptr);
    browser.setLookAndFeel (&lf);
    juce::Label* label = nullptr;
    juce::ComboBox* pathBox = nullptr;
    // The browser offers no accessors for these children, so they are recognised by kind: the
    // label is the one attached to a text editor, the path box the only combo box looked for.
    for (auto* child : browser.getChildren())
    {
        if (auto* l = dynamic_cast<juce::Label*> (child); l != nullptr && dynamic_cast<juce::TextEditor*> (l->getAttachedComponent()) != nullptr)
            label = l;
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            pathBox = box;
    }
    // Fatal, because the loop below uses both pointers; a browser built from other children stops
    // the test here.
    ASSERT_NE (label, nullptr);
    ASSERT_NE (pathBox, nullptr);
    for (const auto language : { ui::Language::portuguese, ui::Language::english, ui::Language::spanish })
    {
        // The language is global state, so it has to be set before the text is looked up.
        ui::setLanguage (language);
        const auto text = ui::tr ("Arquivo:");
        SCOPED_TRACE (text);
        EXPECT_TRUE (juce::CharacterFunctions::isUpperCase (text[0]));
        // The label is given the translated text by hand, so the layout is tested with that
        // language's width.
        label->setText (text, juce::dontSendNotification);
        browser.setSize (600, 400);
        // setSize lays the browser out only when the size changes. From the second language on it
        // stays 600 by 400, so without this call the label would keep the bounds computed for the
        // previous text.
        browser.resized();
        EXPECT_GE (label->getX(), pathBox->getX()) << "flush against the edge";
        // Measured with the font the look gives to labels and rounded up, since a width short by a
        // fraction of a pixel would already cut the text.
        EXPECT_GE (label->getWidth(), (int) std::ceil (lf.getLabelFont (*label).getStringWidthFloat (text))) << "cut";
        // The attached component is the name box: the label has to end before it starts.
        EXPECT_LE (label->getRight(), label->getAttachedComponent()->getX());
    }
    // Puts Portuguese back for tests that run later in the same process.
    ui::setLanguage (ui::Language::portuguese);
    browser.setLookAndFeel (nullptr);
}
