#pragma once

#include "tests/app/UserFolderFixture.h"
#include "tests/ui/stage/GigViewOverlayProbe.h"
#include "tests/ui/stage/RenameField.h"
#include "tests/ui/support/ChildById.h"
#include "tests/ui/support/PaintProbe.h"
#include "tests/ui/support/RigFonts.h"

#include <memory>
#include <vector>

namespace testing_support
{
/** Paints like PaintRecorder and also keeps every glyph drawn, with where its line starts, its colour and font.
    The program's faces are custom typefaces on Linux, whose glyph numbers are the characters themselves, so
    the glyphs read back as the texts drawn (without their blanks, which draw nothing). */
class TextRecorder : public PaintRecorder
{
public:
    struct Glyph
    {
        juce::juce_wchar character;
        juce::Point<float> origin; // on the baseline
        juce::Colour colour;
        juce::Font font;
    };

    using PaintRecorder::PaintRecorder;

    void setFill (const juce::FillType& fill) override
    {
        colour = fill.isColour() ? fill.colour : juce::Colour();
        PaintRecorder::setFill (fill);
    }

    void drawGlyph (int glyph, const juce::AffineTransform& transform) override
    {
        glyphs.push_back ({ (juce::juce_wchar) glyph, juce::Point<float>().transformedBy (transform), colour, getFont() });
        PaintRecorder::drawGlyph (glyph, transform);
    }

    std::vector<Glyph> glyphs;

private:
    juce::Colour colour;
};

/** One paint into an image, with its fills and glyphs. */
struct Picture
{
    Picture (int width, int height, const std::function<void (juce::Graphics&)>& paint)
        : image (juce::Image::ARGB, width, height, true)
    {
        TextRecorder recorder (image);
        {
            juce::Graphics g (recorder);
            paint (g);
        }
        fills = recorder.fills;
        glyphs = recorder.glyphs;
    }

    std::vector<TextRecorder::Glyph> glyphsIn (juce::Rectangle<int> area) const
    {
        std::vector<TextRecorder::Glyph> found;
        for (const auto& glyph : glyphs)
            if (area.toFloat().contains (glyph.origin))
                found.push_back (glyph);
        return found;
    }

    /** The characters drawn in `area`, in drawing order. */
    juce::String textIn (juce::Rectangle<int> area) const
    {
        juce::String text;
        for (const auto& glyph : glyphsIn (area))
            text += juce::String::charToString (glyph.character);
        return text;
    }

    /** Whether a fill's outline has exactly the box `box`: a panel, a well or a row painted there. */
    bool filledBox (juce::Rectangle<float> box) const
    {
        for (const auto& fill : fills)
            if (fill.outline.getBounds() == box)
                return true;
        return false;
    }

    /** The box of the first fill of exactly this colour; empty when there is none. */
    juce::Rectangle<float> boxFilledWith (juce::Colour colour) const
    {
        for (const auto& fill : fills)
            if (fill.type.isColour() && fill.type.colour == colour)
                return fill.outline.getBounds();
        return {};
    }

    /** Whether a fill of exactly this colour was made. */
    bool filledWith (juce::Colour colour) const
    {
        for (const auto& fill : fills)
            if (fill.type.isColour() && fill.type.colour == colour)
                return true;
        return false;
    }

    /** How many pixels of `area` are within `tolerance` of `colour` in every channel. */
    int pixelsNear (juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24) const
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                if (std::abs (p.getRed() - colour.getRed()) <= tolerance && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                    && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                    ++count;
            }
        return count;
    }

    juce::Image image;
    std::vector<PaintRecorder::Fill> fills;
    std::vector<TextRecorder::Glyph> glyphs;
};

/** The stage view's amber as it must come out in its pictures. */
inline const juce::Colour amber { 0xffff9f1f };

/** The characters of `glyphs`, in drawing order. */
inline juce::String textOf (const std::vector<TextRecorder::Glyph>& glyphs)
{
    juce::String text;
    for (const auto& glyph : glyphs)
        text += juce::String::charToString (glyph.character);
    return text;
}

/** A text as it reads back from its glyphs: without blanks. */
inline juce::String drawn (const juce::String& text)
{
    return text.removeCharacters (" ");
}

/** A mouse event on `component` at `position`, pressed at `pressTime`, after a drag or not. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<int> position, bool dragged = false,
                                    juce::Time pressTime = juce::Time::getCurrentTime(), juce::Time eventTime = juce::Time::getCurrentTime())
{
    const auto at = position.toFloat();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, eventTime, at, pressTime, 1, dragged };
}

/**
    The stage view at the editor's size over a processor with the starter rig (capture, cabinet, delay, hall)
    and an empty preset folder, with the program's faces. By default the program runs standalone, so the view
    lays out the plug-in strip's band.
*/
struct GigViewTest : UserFolderTest
{
    RigFonts fonts;
    std::unique_ptr<ui::GigViewOverlay> view = makeView (true, 1320, 870);

    /** What the tests click and read of the view. */
    ui::GigViewOverlayProbe stage() const { return { *view }; }
    /** The rename field and its buttons. */
    RenameField renamingField() const { return { *view }; }
    /** The view's dialogs, found by their component IDs. */
    ui::PluginPicker& picker() const { return childById<ui::PluginPicker> (*view, "picker", "the stage view"); }
    ui::FsEditorDialog& fsEditor() const { return childById<ui::FsEditorDialog> (*view, "fsEditor", "the stage view"); }
    ui::FsAddDialog& fsAdd() const { return childById<ui::FsAddDialog> (*view, "fsAdd", "the stage view"); }

    std::unique_ptr<ui::GigViewOverlay> makeView (bool standalone, int width, int height)
    {
        p.parts().externalFx.setStandalone (standalone);
        auto made = std::make_unique<ui::GigViewOverlay> (p);
        made->setSize (width, height);
        return made;
    }

    void setMode (tv::Footswitches::FootMode mode)
    {
        p.parts().footswitches.setFootMode (mode);
        ui::GigViewOverlayProbe { *view }.refreshButtons();
    }

    void click (juce::Point<int> position, bool dragged = false)
    {
        view->mouseDown (mouseEvent (*view, position));
        view->mouseUp (mouseEvent (*view, position, dragged));
    }

    void clickCard (int card) { click (stage().cards().bounds (card).getCentre()); }

    Picture paintView() const
    {
        return { view->getWidth(), view->getHeight(), [this] (juce::Graphics& g) { view->paint (g); } };
    }

    /** The starter rig's blocks: 0 capture, 1 cabinet, 2 delay, 3 hall. */
    rig::Block& block (int n) { return *p.parts().rig.allBlocks()[(size_t) n]; }

    /** `count` presets saved by the processor itself, "Preset 0.json" upwards, named "Preset 0" upwards. */
    std::vector<juce::File> savePresets (int count)
    {
        std::vector<juce::File> files;
        for (int i = 0; i < count; ++i)
        {
            files.push_back (tv::PresetLibrary::presetFolder().getChildFile ("Preset " + juce::String (i) + ".json"));
            p.parts().rig.setName ({});
            EXPECT_TRUE (p.parts().presets.savePreset (files.back()).isEmpty());
        }
        p.parts().presets.rereadPresetList();
        return files;
    }
};
} // namespace testing_support
