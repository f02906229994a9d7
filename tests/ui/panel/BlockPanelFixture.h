#pragma once

#include "rig/model/PresetWriter.h"
#include "tests/app/UserFolderFixture.h"
#include "tests/ui/panel/BlockPanelMenusProbe.h"
#include "tests/ui/panel/BlockPanelProbe.h"
#include "tests/ui/panel/BlockPanelReading.h"
#include "tests/ui/panel/CardControls.h"
#include "tests/ui/support/MouseEvents.h"
#include "tests/ui/support/RigFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

namespace testing_support
{
/** The starter rig ("nam", "ir" on path 0, "dly_digital", "rev_hall" on path 1) under a 900 x 400 panel, the
    processor prepared as a host prepares it before its first buffer: the starter rig plays from then on, with no
    handover still waiting for an audio thread. */
struct BlockPanelTest : UserFolderTest
{
    BlockPanelTest()
    {
        p.prepareToPlay (48000.0, 512);
        panel.setSize (900, 400);
    }

    rig::Block& blockAt (int path, int lane, int slot) { return *p.parts().rig.blockAt ({ path, lane, slot }); }
    rig::Block& capture() { return blockAt (0, 0, 0); }
    rig::Block& delay() { return blockAt (1, 0, 0); }

    /** The control of the card titled `title` (upper-cased, translated), or null. */
    juce::Component* card (const juce::String& title)
    {
        for (auto* control : cardControls (panel))
            if (control->getName() == title)
                return control;
        return nullptr;
    }

    juce::Slider& knobAt (int place) { return testing_support::knobAt (panel, place); }
    juce::ComboBox& listAt (int place) { return testing_support::listAt (panel, place); }
    ui::BlockPanelCards::Switch& switchAt (int place) { return testing_support::switchAt (panel, place); }
    /** Whether the panel shows any card. */
    bool showsCards() { return ! cardControls (panel).empty(); }

    /** A preset in which the uid `uid` names a block of `typeId` at path 1, slot 0. */
    static juce::var presetReusingUid (int uid, const juce::String& typeId)
    {
        rig::Rig other;
        other.addBlock ({ 1, 0, 0 }, typeId);
        auto preset = rig::writePreset (other);
        preset["paths"][1]["blocks"][0].getDynamicObject()->setProperty ("uid", uid);
        return preset;
    }

    /** The program's faces, whose glyphs read back as the texts the panel paints. */
    const RigFonts fonts;
    ui::BlockPanel panel { { p.parts().rig, p.parts().footswitches, p.parts().blockPresets, p.parts().status, p.parts().settings } };

    /** What the panel paints now. */
    PanelShown painted() { return panelShown (panel); }

    /** What the tests click and read of the panel. */
    ui::BlockPanelProbe probe() { return { panel }; }
    ui::BlockPanelMenusProbe menusProbe() { return { probe().menus() }; }
    /** A region selector of the split and merge pages: "regionStart" or "regionEnd". */
    juce::ComboBox& regionSelector (const juce::String& id)
    {
        if (auto* selector = dynamic_cast<juce::ComboBox*> (panel.findChildWithID (id)))
            return *selector;
        throw std::runtime_error ("the panel has no " + id.toStdString());
    }
};
} // namespace testing_support
