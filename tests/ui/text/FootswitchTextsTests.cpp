// The footswitch and scene labels as the views show them, put together from what the footswitches hand out, in
// each interface language.
#include "tests/app/UserFolderFixture.h"
#include "ui/text/FootswitchTexts.h"
#include "ui/text/Language.h"

#include <gtest/gtest.h>

namespace
{
using ui::Language;

// The base fixture supplies p, whose rig, presets and footswitches the labels below are read from.
struct FootswitchTexts : testing_support::UserFolderTest
{
    // The language is shared by the whole process, so it is set back to Portuguese here, even when
    // an assertion ends a test early.
    ~FootswitchTexts() override { ui::setLanguage (Language::portuguese); }

    // Bound while the fixture is constructed. That works because the base class, which holds p, is
    // complete before the members of this struct are initialised.
    tv::Footswitches& f = p.parts().footswitches;
};

TEST_F (FootswitchTexts, SceneLabelsInEachLanguage)
{
    auto& r = p.parts().rig;
    // Scene 2 gets a name and scene 1 does not, so the loop sees both outcomes: a given name stays
    // the same in the three languages, while an unnamed scene shows a translated word and its
    // letter, index 1 giving B.
    r.setSceneName (2, "Solo");
    const struct { Language language; const char* sceneB; } cases[] = {
        { Language::portuguese, "Cena B" },
        { Language::english, "Scene B" },
        { Language::spanish, "Escena B" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sceneB);
        ui::setLanguage (c.language);
        EXPECT_EQ (ui::sceneLabel (1), juce::String::fromUTF8 (c.sceneB));
        EXPECT_EQ (ui::sceneName (r, 1), juce::String::fromUTF8 (c.sceneB));
        EXPECT_EQ (ui::sceneName (r, 2), "Solo") << "the player's own name";
        // There are six scenes, 0 to 5, so index 9 is treated as 5 and ends in F.
        EXPECT_TRUE (ui::sceneName (r, 9).endsWith (" F")) << "held to the last scene";
        f.setFootMode (tv::Footswitches::scene);
        EXPECT_EQ (ui::footswitchLabel (f, 1), juce::String::fromUTF8 (c.sceneB));
        EXPECT_EQ (ui::footswitchLabel (f, 2), "Solo");
        // In scene mode a footswitch shows the scene with its own index. Index 6 is past the last
        // scene, and here the label is empty rather than held to F.
        EXPECT_EQ (ui::footswitchLabel (f, 6), "");
        f.setFootMode (tv::Footswitches::stomp);
    }
}

TEST_F (FootswitchTexts, StompLabelsInEachLanguage)
{
    auto& r = p.parts().rig;
    auto* capture = r.blockAt ({ 0, 0, 0 });
    auto* delay = r.blockAt ({ 1, 0, 0 });
    auto* hall = r.blockAt ({ 1, 0, 1 });
    // The label comes from the file name without its extension: "Lead.nam" gives "Lead".
    capture->setLoadedFile (juce::File ("/captures/Lead.nam"));
    r.assignFootswitch (0, capture->uid());
    // Two blocks now share footswitch 0. The short label names the first and counts the others,
    // "Lead +1", while the state text spells out both, "Lead + Hall".
    r.assignFootswitch (0, hall->uid());
    r.setFootswitchFunctions (1, {}, { { delay->uid(), "repeats", 10.0f, 60.0f } });
    r.setFootswitchFunctions (2, {}, { { delay->uid(), "", 0.0f, 0.0f } });
    // No block has the uid 999. Such a function is dropped altogether, so the label is empty
    // instead of showing a dash for each state.
    r.setFootswitchFunctions (3, {}, { { 999, "", 0.0f, 1.0f } });
    r.setFootswitchFunctions (4, {}, { { delay->uid(), "no_such_param", 0.0f, 1.0f } });
    // An empty parameter name stands for the block itself. Going from 0 to 1 leaves the first
    // state with nothing to name and puts both blocks in the second, whereas footswitch 2 goes
    // from 0 to 0 and has nothing in either.
    r.setFootswitchFunctions (5, {}, { { hall->uid(), "", 0.0f, 1.0f }, { delay->uid(), "", 0.0f, 1.0f } });
    auto* drive = r.addBlock ({ 1, 0, 2 }, "od_wanderer");
    ASSERT_NE (drive, nullptr);
    // The same function is given twice on purpose: the label must name the channel once.
    r.setFootswitchFunctions (6, {}, { { drive->uid(), "on1", 0.0f, 1.0f }, { drive->uid(), "on1", 0.0f, 1.0f } });
    r.setFootswitchFunctions (7, {}, { { delay->uid(), "canais", 0.0f, 1.0f } });
    const auto nothingEitherWay = juce::String::fromUTF8 ("\xe2\x80\x94 \xe2\x87\x84 \xe2\x80\x94");

    struct Case { Language language; const char* channel; const char* channels; };
    const Case cases[] = {
        { Language::portuguese, "\xe2\x80\x94 \xe2\x87\x84 Canal 1 (leve)", "Mono \xe2\x87\x84 Est\xc3\xa9reo" },
        { Language::english, "\xe2\x80\x94 \xe2\x87\x84 Channel 1 (light)", "Mono \xe2\x87\x84 Stereo" },
        { Language::spanish, "\xe2\x80\x94 \xe2\x87\x84 Canal 1 (suave)", "Mono \xe2\x87\x84 Est\xc3\xa9reo" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channel);
        ui::setLanguage (c.language);
        EXPECT_EQ (ui::footswitchLabel (f, 0), "Lead +1") << "a loaded file's name is the player's own";
        EXPECT_EQ (ui::footswitchStateText (f, 0, true), "Lead + Hall");
        EXPECT_EQ (ui::footswitchLabel (f, 1), juce::String::fromUTF8 ("10% \xe2\x87\x84 60%"));
        EXPECT_EQ (ui::footswitchBlockName (f, 1), "Digital Delay");
        EXPECT_EQ (ui::footswitchLabel (f, 2), nothingEitherWay) << "a state with nothing to show";
        EXPECT_EQ (ui::footswitchLabel (f, 3), "") << "functions of blocks that are gone";
        EXPECT_EQ (ui::footswitchLabel (f, 4), nothingEitherWay) << "a function whose block lacks its parameter";
        EXPECT_EQ (ui::footswitchBlockName (f, 4), "Digital Delay");
        EXPECT_EQ (ui::footswitchLabel (f, 5), juce::String::fromUTF8 ("\xe2\x80\x94 \xe2\x87\x84 Hall + Digital Delay"));
        EXPECT_EQ (ui::footswitchLabel (f, 6), juce::String::fromUTF8 (c.channel)) << "a toggle's name, translated, once";
        EXPECT_EQ (ui::footswitchLabel (f, 7), juce::String::fromUTF8 (c.channels)) << "a choice's labels, translated";
        EXPECT_EQ (ui::footswitchBlockName (f, 5), "Hall +1");
        EXPECT_EQ (ui::footswitchLabel (f, 12), "");
    }

    ui::setLanguage (Language::english);
    // Outer spaces are trimmed before the name is cut to 32 characters. The cut falls just after
    // "longer", so the space in that last place is kept.
    f.setFootswitchName (1, "  Long repeats with a name longer than thirty-two  ");
    EXPECT_EQ (ui::footswitchLabel (f, 1), "Long repeats with a name longer ");
    // A name of spaces trims to nothing, which brings back the label made from the functions.
    f.setFootswitchName (1, "   ");
    EXPECT_EQ (ui::footswitchLabel (f, 1), juce::String::fromUTF8 ("10% \xe2\x87\x84 60%"));

    writePresets (9);
    f.setFootMode (tv::Footswitches::preset);
    // The step is relative, so the difference from the current bank reaches bank 1 from wherever
    // the selection stands. Nine presets leave a single one there: footswitch 0 shows it and
    // footswitch 1 is empty.
    p.parts().presets.stepPresetBank (1 - p.parts().presets.getPresetBank());
    EXPECT_EQ (ui::footswitchLabel (f, 0), "P08");
    EXPECT_EQ (ui::footswitchLabel (f, 1), "");
    EXPECT_EQ (ui::footswitchLabel (f, 8), "");
}
} // namespace
