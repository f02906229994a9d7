#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/**
    The one look and feel of the interface: a dark colour table, the program's embedded faces behind the
    family names "TV Title", "TV Sans" and "TV Mono", and its own text buttons, text editors, pop-up menus,
    combo boxes and rotary sliders drawn with the shared skin. The editor shares one instance through a
    juce::SharedResourcePointer and makes it the Desktop default, through which JUCE resolves every font.
    Message thread.
*/
class RigLookAndFeel : public juce::LookAndFeel_V4
{
public:
    RigLookAndFeel();
    ~RigLookAndFeel() override;

    /** "TV Title": Manrope ExtraBold whatever the style. "TV Sans" or no family: Manrope Bold when the style
        holds the word "Bold", else Medium. "TV Mono" or the default monospaced name: JetBrains Mono by the same
        rule. Any other family: the system's. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    /** A caret that blinks only while its field has the focus (FocusCaret.h). */
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    /** Above the knob only: a bubble beside or under it would come under the pointer and take the hover away. */
    int getSliderPopupPlacement (juce::Slider&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float startAngle, float endAngle, juce::Slider&) override;
    /** JUCE's layout, with the file name box moved right by what its label needs: the label starts where the path
        box above does, whole, in every language. */
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;

    /** The amber of toggled controls. */

private:
    juce::Typeface::Ptr sansMedium, sansBold, sansExtraBold, monoMedium, monoBold;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RigLookAndFeel)
};

/** The font of small-caps captions: "TV Title" (the title face) at `height` pixels, plain, its letters spaced
    out by 0.14 of the height. */
juce::Font labelFont (float height);

/** The font of figures and readouts: "TV Mono" at `height` pixels, bold or plain. */
juce::Font monoFont (float height, bool bold);
} // namespace ui
