/*
 * Checks the two texts that describe a MIDI binding: the action it performs, in Portuguese and
 * English, and the message it listens to, compared while Portuguese is set. The rows also cover
 * values outside the known ranges, which give a held or an empty part rather than an error.
 */
#include "ui/text/Language.h"
#include "ui/text/MidiTexts.h"

#include <gtest/gtest.h>

namespace
{
struct MidiTexts : ::testing::Test
{
    // Puts the shared language back, since the loop ends in English.
    ~MidiTexts() override { ui::setLanguage (ui::Language::portuguese); }
};

TEST_F (MidiTexts, ABindingSaysWhatItDoesAndListensTo)
{
    struct Case { services::MidiBinding binding; const char* portuguese; const char* english; const char* message; };
    // Indices count from zero, so scene 1 is "Scene B", and 9 is held to the last scene, F.
    // Channel 0 means every channel, while 1 to 16 are shown as they are. Note 60 is C3, which
    // makes note 0 C-2, five octaves lower. Note 128 is past the MIDI range and gets no name, and
    // an unknown message kind or action leaves its part of the text empty.
    const Case cases[] = {
        { { 0, 0, 0, 0, 20, false }, "Footswitch 1", "Footswitch 1", "CC 20  canal: todos" },
        { { 1, 1, 0, 1, 64, true }, "Cena B", "Scene B", "CC 64 (valor)  canal 1" },
        { { 1, 9, 0, 1, 64, false }, "Cena F", "Scene F", "CC 64  canal 1" },
        { { 2, 0, 1, 16, 60, false }, "Pr\xc3\xb3ximo preset", "Next preset", "Nota C3  canal 16" },
        { { 3, 0, 1, 0, 0, false }, "Preset anterior", "Previous preset", "Nota C-2  canal: todos" },
        { { 4, 0, 1, 0, 61, false }, "Tap tempo", "Tap tempo", "Nota C#3  canal: todos" },
        { { 5, 0, 1, 0, 128, false }, "Afinador", "Tuner", "Nota   canal: todos" },
        { { 6, 1, 2, 3, 5, false }, "Express\xc3\xa3o 2", "Expression 2", "PC 5  canal 3" },
        { { 7, 0, 9, 0, 5, false }, "Ligar todos os blocos", "Switch all blocks on", "  canal: todos" },
        { { 8, 0, 0, 0, 1, false }, "Cena pelo valor (0-5)", "Scene by value (0-5)", "CC 1  canal: todos" },
        { { 9, 0, 0, 0, 1, false }, "Gig View", "Gig View", "CC 1  canal: todos" },
        { { 10, 0, 0, 0, 1, false }, "Modo dos footswitches", "Footswitch mode", "CC 1  canal: todos" },
        { { 11, 0, 0, 0, 1, false }, "", "", "CC 1  canal: todos" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.english);
        ui::setLanguage (ui::Language::portuguese);
        EXPECT_EQ (ui::midiActionText (c.binding), juce::String::fromUTF8 (c.portuguese));
        EXPECT_EQ (ui::midiMessageText (c.binding), juce::String (c.message));
        ui::setLanguage (ui::Language::english);
        EXPECT_EQ (ui::midiActionText (c.binding), juce::String (c.english));
    }
}
} // namespace
