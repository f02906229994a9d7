#pragma once

#include "tests/app/UserFolderFixture.h"
#include "tests/ui/stage/GigViewOverlayProbe.h"
#include "tests/ui/stage/RenameField.h"
#include "tests/ui/support/PaintProbe.h"
#include "tests/ui/support/RigFonts.h"
#include "tests/ui/support/TextPicture.h"

#include <memory>
#include <vector>

namespace testing_support
{
/** The stage view's amber as it must come out in its pictures. */
inline const juce::Colour amber { 0xffff9f1f };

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
