/*
 * Gives JUCE's stock controls the program's look: it loads the embedded faces, sets the default
 * colours and overrides the drawing of buttons, text editors, combo boxes, knobs and alerts. Fonts
 * are passed around by family name, and getTypefaceForFont turns name and style into one of the
 * loaded faces. JUCE asks the default look and feel for that, so the "TV" names resolve to these
 * faces only while this object is the default. A button's background and its text are drawn by
 * separate calls that must agree on its state, which is why both rely on the same two helper
 * tests.
 */
#include "ui/look/RigLookAndFeel.h"

#include "ui/look/Colours.h"
#include "ui/look/Marks.h"
#include "ui/look/PlainZero.h"
#include "ui/look/Skin.h"
#include "ui/widgets/FocusCaret.h"

#include <RigAssets.h>

#include <cmath>

namespace ui
{
namespace
{
// The marks go in before anyone else holds the face, which is the order addDrawnMarks requires. A
// face that could not be made is returned as null.
juce::Typeface::Ptr embeddedFace (const char* data, int size)
{
    auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    if (face != nullptr)
        addDrawnMarks (*face);
    return face;
}

/** The monospaced face of the readouts, with a zero that stays a zero at their smallest sizes. */
juce::Typeface::Ptr readoutFace (const char* data, int size)
{
    auto face = embeddedFace (data, size);
    // The same data is read a second time to get a face whose zero can be copied while the first
    // one is changed. The second face is needed only inside this statement; if it cannot be made,
    // the readouts keep the original zero.
    if (const auto source = juce::Typeface::createSystemTypefaceFor (data, (size_t) size); face != nullptr && source != nullptr)
        givePlainZero (*face, *source);
    return face;
}

/** Whether the style names "Bold" as a word of its own ("Semi Bold", "bold italic"; not "SemiBold"). */
bool isBoldStyle (const juce::String& style)
{
    // A rejected hit moves the search on by one character. In "SemiBold" the hit at 4 follows a
    // letter and is refused, and the search from 5 finds nothing; in "Semi Bold" the hit at 5
    // follows a space and counts.
    for (int at = style.indexOfIgnoreCase ("bold"); at >= 0; at = style.indexOfIgnoreCase (at + 1, "bold"))
    {
        const bool startsWord = at == 0 || ! juce::CharacterFunctions::isLetter (style[at - 1]);
        // When "bold" ends the string, at + 4 is the string's length, where JUCE's String gives
        // the null character; that is no letter, so the word counts as ended.
        const bool endsWord = ! juce::CharacterFunctions::isLetter (style[at + 4]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

/** A button whose normal colour is light is drawn solid, with dark text. */
bool isLightButton (const juce::Button& button)
{
    // The test reads the normal colour even while the button is on, so toggling a button never
    // moves it between the light and the dark kind.
    return button.findColour (juce::TextButton::buttonColourId).getPerceivedBrightness() > 0.45f;
}

// The colour table makes the accent the default on colour, so a button passes this test unless it
// has been given a different one. The comparison is exact: a slightly different amber does not
// count.
bool hasAmberOnColour (const juce::Button& button)
{
    return button.findColour (juce::TextButton::buttonOnColourId) == colours::accent;
}

// Defaults for components that have no colour of their own set. Ids not listed keep what the base
// class gave them from the midnight scheme; a new kind of control may need entries here to match
// the rest.
const std::pair<int, juce::Colour> colourTable[] = {
    { juce::ResizableWindow::backgroundColourId, colours::background },
    { juce::Slider::rotarySliderFillColourId, colours::orange },
    { juce::Slider::textBoxTextColourId, colours::text },
    { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
    { juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack },
    { juce::Label::textColourId, colours::text },
    { juce::TextButton::buttonColourId, colours::control },
    { juce::TextButton::buttonOnColourId, colours::accent },
    { juce::TextButton::textColourOffId, colours::text },
    { juce::TextButton::textColourOnId, colours::amberText },
    { juce::ComboBox::backgroundColourId, colours::control },
    { juce::ComboBox::outlineColourId, colours::line },
    { juce::ComboBox::textColourId, colours::text },
    { juce::ComboBox::arrowColourId, colours::dim },
    { juce::PopupMenu::backgroundColourId, colours::menuFace },
    { juce::PopupMenu::highlightedBackgroundColourId, colours::menuHighlight },
    { juce::PopupMenu::highlightedTextColourId, colours::text },
    { juce::PopupMenu::textColourId, colours::text },
    { juce::PopupMenu::headerTextColourId, colours::dim },
    { juce::ListBox::backgroundColourId, colours::panel },
    { juce::ScrollBar::thumbColourId, colours::faint },
    { juce::TextEditor::backgroundColourId, colours::insetTop },
    { juce::TextEditor::outlineColourId, colours::hairline },
    { juce::TextEditor::focusedOutlineColourId, colours::accent },
    { juce::TextEditor::textColourId, colours::text },
    { juce::TextEditor::highlightColourId, colours::selection },
    { juce::CaretComponent::caretColourId, colours::amberText },
    { juce::AlertWindow::backgroundColourId, colours::dialogFace },
    { juce::AlertWindow::textColourId, colours::text },
    { juce::AlertWindow::outlineColourId, colours::line },
    { juce::TooltipWindow::backgroundColourId, colours::control },
    { juce::TooltipWindow::textColourId, colours::text },
    // JUCE's file and folder choosers: their lists, path box and name field read like the program's own.
    { juce::ListBox::textColourId, colours::text },
    { juce::ListBox::outlineColourId, colours::line },
    { juce::DirectoryContentsDisplayComponent::textColourId, colours::text },
    { juce::DirectoryContentsDisplayComponent::highlightColourId, colours::menuHighlight },
    { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, colours::brightText },
    { juce::FileBrowserComponent::currentPathBoxBackgroundColourId, colours::control },
    { juce::FileBrowserComponent::currentPathBoxTextColourId, colours::text },
    { juce::FileBrowserComponent::currentPathBoxArrowColourId, colours::dim },
    { juce::FileBrowserComponent::filenameBoxBackgroundColourId, colours::insetTop },
    { juce::FileBrowserComponent::filenameBoxTextColourId, colours::text },
    { juce::FileChooserDialogBox::titleTextColourId, colours::text },
    { juce::TreeView::backgroundColourId, colours::panel },
    { juce::TreeView::linesColourId, colours::faint },
    { juce::TreeView::selectedItemBackgroundColourId, colours::menuHighlight },
};
} // namespace

RigLookAndFeel::RigLookAndFeel()
    : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getMidnightColourScheme()),
      sansMedium (embeddedFace (RigAssets::Manrope_500Medium_ttf, RigAssets::Manrope_500Medium_ttfSize)),
      sansBold (embeddedFace (RigAssets::Manrope_700Bold_ttf, RigAssets::Manrope_700Bold_ttfSize)),
      sansExtraBold (embeddedFace (RigAssets::Manrope_800ExtraBold_ttf, RigAssets::Manrope_800ExtraBold_ttfSize)),
      monoMedium (readoutFace (RigAssets::JetBrainsMono_500Medium_ttf, RigAssets::JetBrainsMono_500Medium_ttfSize)),
      monoBold (readoutFace (RigAssets::JetBrainsMono_700Bold_ttf, RigAssets::JetBrainsMono_700Bold_ttfSize))
{
    // The base constructor has already filled in its scheme by now, so these entries replace its
    // colours.
    for (const auto& [id, colour] : colourTable)
        setColour (id, colour);
}

RigLookAndFeel::~RigLookAndFeel() = default;

juce::Font labelFont (float height)
{
    // The extra kerning is a share of the font height: at height 10 it adds 1.4 pixels per
    // character. Plain style is enough, since this family name has a single face, the extra bold
    // one.
    return juce::Font ("TV Title", height, juce::Font::plain).withExtraKerningFactor (0.14f);
}

// The bold flag travels as the font's style name, which getTypefaceForFont reads back through
// isBoldStyle to choose between the two monospaced faces.
juce::Font monoFont (float height, bool bold) { return juce::Font ("TV Mono", height, bold ? juce::Font::bold : juce::Font::plain); }

juce::CaretComponent* RigLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    // Ownership of the caret passes to the caller, as JUCE expects of this method.
    return new FocusCaret (keyFocusOwner);
}

juce::Typeface::Ptr RigLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();
    const bool bold = isBoldStyle (font.getTypefaceStyle());
    if (name == "TV Title")
        return sansExtraBold;
    if (name == "TV Mono" || name == juce::Font::getDefaultMonospacedFontName())
        return bold ? monoBold : monoMedium;
    // Fonts made without a family name carry JUCE's default sans-serif name, so the many fonts
    // here given just a height and a style end up in this branch.
    if (name == "TV Sans" || name == juce::Font::getDefaultSansSerifFontName())
        return bold ? sansBold : sansMedium;
    // Any other family is left to JUCE's own lookup.
    return juce::LookAndFeel::getTypefaceForFont (font);
}

//==================================================================================================
void RigLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool highlighted, bool down)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    // The body leaves 1 pixel at the sides and 2 above and below; the lower 2 are where the shadow
    // shows. A button of 100 by 30 gets a body of 98 by 26 and a radius of 7.28. The limits at
    // zero keep tiny buttons from getting a negative size.
    const juce::Rectangle<float> body (1.0f, 2.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 4.0f));
    const float radius = juce::jmin (0.28f * body.getHeight(), 10.0f);
    const bool on = button.getToggleState();

    // Dark buttons take the raised skin when they are off, or when they are on with the accent as
    // on colour. What remains is drawn solid below: light buttons in either state, and dark ones
    // switched on with some other colour, such as a red.
    if (! isLightButton (button) && (! on || hasAmberOnColour (button)))
    {
        skin::raised (g, body, radius, highlighted, down, on ? colours::accent : juce::Colours::transparentBlack);
        return;
    }

    const auto base = button.findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    g.setColour (colours::raisedShadow);
    g.fillRoundedRectangle (body.translated (0.0f, 2.0f), radius);
    // Hovering lightens the top of the gradient and pressing darkens its bottom, so the two
    // effects can show together.
    g.setGradientFill ({ base.brighter (highlighted ? 0.25f : 0.15f), 1.0f, 2.0f,
                         base.darker (down ? 0.3f : 0.1f), 1.0f, h - 2.0f, false });
    g.fillRoundedRectangle (body, radius);
    g.setColour (colours::buttonGloss);
    g.fillRect (juce::Rectangle<float> (radius + 1.0f, 2.5f, body.getWidth() - 2.0f * radius, 1.0f));
}

juce::Font RigLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The text grows with the button up to a height of about 33 pixels and then stays at 14; a
    // button 24 high gets 10.08.
    return { juce::jmin (0.42f * (float) buttonHeight, 14.0f), juce::Font::bold };
}

void RigLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    auto colour = button.findColour (juce::TextButton::textColourOffId);
    // These branches mirror the ones in drawButtonBackground: dark text on a solid face, amber
    // text on the raised skin when on. Change them together, or text may become unreadable on its
    // face. The button's textColourOnId is not consulted.
    if (isLightButton (button))
        colour = colours::onAmber;
    else if (button.getToggleState())
        colour = hasAmberOnColour (button) ? colours::amberText : colours::onAmber;
    // Scales the alpha the colour already has instead of replacing it, so an opaque colour goes to
    // 102 of 255 and a translucent one gets fainter still.
    if (! button.isEnabled())
        colour = colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (0.4f * (float) colour.getAlpha())));

    const auto font = getTextButtonFont (button, button.getHeight());
    // A pressed button moves its text down by 1 pixel.
    const juce::Rectangle<int> area (6, down ? 3 : 2, juce::jmax (0, button.getWidth() - 12), juce::jmax (0, button.getHeight() - 4));
    const auto text = button.getButtonText();
    // Text with marks is set on a single line at full width. Other text may wrap to two lines and
    // be squeezed to 0.8 of its width, so a long caption with a mark needs a wider button.
    if (containsDrawnMark (text))
    {
        drawTextWithMarks (g, text, font, area.toFloat(), juce::Justification::centred, colour);
        return;
    }
    g.setColour (colour);
    g.setFont (font);
    g.drawFittedText (text, area, juce::Justification::centred, 2, 0.8f);
}

juce::Font RigLookAndFeel::getAlertWindowTitleFont() { return { "TV Title", 18.0f, juce::Font::plain }; }
juce::Font RigLookAndFeel::getAlertWindowMessageFont() { return { 15.0f, juce::Font::plain }; }
juce::Font RigLookAndFeel::getAlertWindowFont() { return { 14.0f, juce::Font::plain }; }

void RigLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                   juce::TextLayout& textLayout)
{
    // JUCE's own box draws its icon larger than the box and partly above it; here the icon sits whole in the
    // column JUCE keeps for it on the left.
    constexpr int iconColumn = 80, iconSize = 44;
    const auto bounds = alert.getLocalBounds().toFloat();
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (1.0f), 4.0f, 2.0f);

    // The text where JUCE's own box puts it: it laid the text out for that place.
    int textLeft = 1;
    if (const auto type = alert.getAlertType(); type != juce::MessageBoxIconType::NoIcon)
    {
        // Centred in its column: (80 - 44) / 2 puts the icon 18 pixels from the left edge.
        const juce::Rectangle<float> icon ((iconColumn - iconSize) / 2.0f, 26.0f, (float) iconSize, (float) iconSize);
        const bool warning = type == juce::MessageBoxIconType::WarningIcon;
        g.setColour (warning ? colours::red : colours::accent);
        // Drawn in by half the stroke width, so the 3 pixel ring stays within the 44 pixel square.
        g.drawEllipse (icon.reduced (1.5f), 3.0f);
        g.setFont (juce::Font ("TV Title", iconSize * 0.6f, juce::Font::plain));
        // Types other than warning and info get the question mark.
        g.drawText (warning ? "!" : type == juce::MessageBoxIconType::InfoIcon ? "i" : "?", icon, juce::Justification::centred, false);
        textLeft += iconColumn;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The height leaves out the row of buttons at the bottom and 20 pixels above it.
    textLayout.draw (g, juce::Rectangle<int> (textLeft, 30, alert.getWidth() - 2,
                                               alert.getHeight() - 2 - getAlertWindowButtonHeight() - 20)
                            .toFloat());
}

juce::Font RigLookAndFeel::getPopupMenuFont() { return { 15.0f, juce::Font::plain }; }

int RigLookAndFeel::getSliderPopupPlacement (juce::Slider&) { return juce::BubbleComponent::above; }
juce::Font RigLookAndFeel::getComboBoxFont (juce::ComboBox&) { return { 14.0f, juce::Font::plain }; }
// Labels keep the font set on them; layoutFileBrowserComponent measures its label through this
// method too.
juce::Font RigLookAndFeel::getLabelFont (juce::Label& label) { return label.getFont(); }

//==================================================================================================
void RigLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    skin::inset (g, { 0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1) }, 8.0f);
}

void RigLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The outline serves only as a focus ring, for editors that can be typed in; at other times
    // the inset background alone shows the field. The argument true also counts focus held by a
    // child component.
    if (! editor.hasKeyboardFocus (true) || editor.isReadOnly() || ! editor.isEnabled())
        return;
    g.setColour (colours::accent);
    // The rectangle lies 1 pixel in and the stroke reaches 0.8 to either side of it, so the ring
    // is not cut off at the editor's edge.
    g.drawRoundedRectangle ({ 1.0f, 1.0f, (float) juce::jmax (0, width - 2), (float) juce::jmax (0, height - 2) }, 8.0f, 1.6f);
}

void RigLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (colours::hairline);
    g.drawRect (0, 0, width, height, 1);
}

void RigLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const float w = (float) width, h = (float) height;
    skin::inset (g, { 0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f) }, 8.0f);

    juce::Path chevron;
    // The chevron is 9 pixels wide with its tip 18 from the right edge: in a box 100 wide it runs
    // from 77.5 to 86.5. It ignores the button area JUCE passes in.
    chevron.startNewSubPath (w - 22.5f, h / 2.0f - 2.0f);
    chevron.lineTo (w - 18.0f, h / 2.0f + 2.5f);
    chevron.lineTo (w - 13.5f, h / 2.0f - 2.0f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.strokePath (chevron, skin::roundStroke (1.8f));
}

void RigLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float startAngle, float endAngle, juce::Slider& slider)
{
    const juce::Rectangle<float> bounds ((float) x + 2.0f, (float) y + 2.0f, (float) juce::jmax (0, width - 4),
                                         (float) juce::jmax (0, height - 4));
    // A knob of 48 by 48 leaves bounds of 44, so r0 is 22, line is 2.64 and arcRadius is 22 - 1.32
    // - 1 = 19.68. The line never gets thinner than 2.5 pixels.
    const float r0 = 0.5f * juce::jmin (bounds.getWidth(), bounds.getHeight());
    const auto centre = bounds.getCentre();
    const float line = juce::jmax (0.12f * r0, 2.5f);
    const float arcRadius = r0 - line / 2.0f - 1.0f;
    // sliderPos runs from 0 to 1. With angles from 1.2 pi to 2.8 pi, a position of 0.5 gives 2 pi,
    // which points straight up.
    const float valueAngle = startAngle + sliderPos * (endAngle - startAngle);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);

    const auto strokeArc = [&] (float to, juce::Colour colour, float strokeWidth) {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, to, true);
        g.setColour (colour);
        g.strokePath (arc, skin::roundStroke (strokeWidth));
    };
    // The arcs share one radius and differ in width, so their order matters: the wide dark groove,
    // the narrower track on it, then the faint glow and the value on top. For the 48 pixel knob
    // the widths are about 4.1, 1.6, 6.3 and 2.6.
    strokeArc (endAngle, colours::insetTop, line + 1.5f);
    strokeArc (endAngle, colours::knobTrack, 0.6f * line);
    // At the bottom of the range no value arc is drawn and the track alone is seen.
    if (sliderPos > 0.001f)
    {
        // The cast selects the overload that takes 0 to 255; 0x38 is 56, about 22 percent. The
        // float overload expects 0 to 1.
        strokeArc (valueAngle, fill.withAlpha ((juce::uint8) 0x38), 2.4f * line);
        strokeArc (valueAngle, fill, line);
    }

    // The glow reaches 1.2 line widths inwards from the middle of the arc, so 1.3 leaves a narrow
    // gap between it and the knob. For the 48 pixel knob this radius is about 16.2.
    const float knob = arcRadius - 1.3f * line;
    const juce::Rectangle<float> square (centre.x - knob, centre.y - knob, 2.0f * knob, 2.0f * knob);
    // In a very small component the knob radius turns negative; the shadow and the cap are then
    // held at size zero.
    const float shadowSize = juce::jmax (0.0f, 2.1f * knob);
    g.setColour (colours::knobShadow);
    g.fillEllipse (square.getX() - 0.05f * knob, square.getY() + 0.07f * knob, shadowSize, shadowSize);

    g.setGradientFill ({ colours::knobRimTop, 0.0f, square.getY(), colours::knobRimBottom, 0.0f, square.getBottom(), false });
    g.fillEllipse (square);

    // What the cap leaves uncovered is the rim, at least 1 pixel wide so that it still shows on
    // small knobs.
    const float inset = juce::jmax (0.08f * knob, 1.0f);
    const float capSize = juce::jmax (0.0f, 2.0f * knob - 2.0f * inset);
    const juce::Rectangle<float> cap (square.getX() + inset, square.getY() + inset, capSize, capSize);
    // A radial gradient centred up and to the left of the cap's middle, which makes the light seem
    // to come from there. It reaches its edge colour at the lower right corner of the cap's box.
    juce::ColourGradient capGradient (colours::knobCapLight, cap.getX() + 0.38f * capSize, cap.getY() + 0.30f * capSize,
                                      colours::knobCapEdge, cap.getRight(), cap.getBottom(), true);
    capGradient.addColour (0.45, colours::knobCapMiddle);
    g.setGradientFill (capGradient);
    g.fillEllipse (cap);

    const auto pointAt = [&] (float radius) {
        // Angles run clockwise from the top, as for the arcs, so x takes the sine and y the
        // negative cosine: angle 0 points up and half pi points right.
        return juce::Point<float> (centre.x + radius * std::sin (valueAngle), centre.y - radius * std::cos (valueAngle));
    };
    g.setColour (slider.isEnabled() ? colours::knobPointer : colours::knobPointerDisabled);
    g.drawLine ({ pointAt (0.18f * 0.82f * knob), pointAt (0.82f * knob) }, juce::jmax (0.11f * knob, 1.6f));
}
void RigLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                 juce::DirectoryContentsDisplayComponent* fileList,
                                                 juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
                                                 juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    // JUCE's layout has to run first, because the correction below starts from the positions it
    // gives the path box and the name field.
    LookAndFeel_V4::layoutFileBrowserComponent (browser, fileList, preview, currentPathBox, filenameBox, goUpButton);
    // JUCE leaves the box's label no more room than English "file:" takes: a longer one starts at the dialog's edge.
    for (auto* child : browser.getChildren())
    {
        auto* label = dynamic_cast<juce::Label*> (child);
        // The label is recognised by the component it is attached to, so its text may be in any
        // language.
        if (label == nullptr || label->getAttachedComponent() != filenameBox)
            continue;
        // Rounded up, so the label is not a fraction of a pixel too narrow for its text.
        const int labelWidth = (int) std::ceil (getLabelFont (*label).getStringWidthFloat (label->getText()))
                               + label->getBorderSize().getLeftAndRight();
        const int left = currentPathBox->getX() + labelWidth + 4;
        // The field is only ever moved to the right, and its right edge stays put. With the path
        // box at 8 and a label 70 wide, left is 82: a field starting at 58 loses 24 pixels, and
        // one starting at 90 is untouched. The attached label follows the field by itself.
        if (filenameBox->getX() < left)
            filenameBox->setBounds (filenameBox->getBounds().withLeft (left));
    }
}
} // namespace ui
