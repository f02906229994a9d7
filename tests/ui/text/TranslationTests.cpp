/*
 * Checks the translation table and the functions that read it. The table tests go through the rows
 * for gaps, repeats and spelling, then look up fixed wordings and the texts of the block
 * catalogue. The remaining tests cover whole-text lookup, names with number suffixes or several
 * lines, reports, very long names and upper case. A text without a row comes back unchanged, and
 * many of the checks rest on that. The interface language is shared by the process, so tests that
 * depend on it set it first.
 */
#include "rig/model/BlockRegistry.h"
#include "rig/model/LoadTexts.h"
#include "ui/text/Language.h"
#include "ui/text/StatusTexts.h"
#include "ui/text/Translation.h"
#include "ui/text/TranslationTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace
{
using ui::Language;

// The literals here are UTF-8, and JUCE's plain constructor from a char pointer expects ASCII, so
// accented text has to be converted explicitly.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

/** The Portuguese text as its key writes it: accents dropped, ª and º as a and o. */
juce::String withoutAccents (const juce::String& text)
{
    // The two strings are matched by position: the character at an index in the first becomes the
    // one at the same index in the second. A letter added to one needs its partner at the same
    // place in the other. For example, "+2ª" becomes "+2a".
    static const juce::String accented = utf8 ("áàâãäéèêëíìîïóòôõöúùûüçÁÀÂÃÄÉÈÊËÍÌÎÏÓÒÔÕÖÚÙÛÜÇªº");
    static const juce::String plain = "aaaaaeeeeiiiiooooouuuucAAAAAEEEEIIIIOOOOOUUUUCao";
    juce::String result;
    // The pointer moves through the text once. Reading by index would walk the UTF-8 text from its
    // start for each character.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const int at = accented.indexOfChar (c);
        // A character that is not in the list gives -1 and is kept as it is.
        result += at >= 0 ? plain[at] : c;
    }
    return result;
}

// Joins both tables into one list, so a key repeated between them is found just like one repeated
// within a table.
std::vector<ui::TranslationRow> allRows()
{
    std::vector<ui::TranslationRow> rows (ui::translationTable().begin(), ui::translationTable().end());
    rows.insert (rows.end(), ui::laterTranslations().begin(), ui::laterTranslations().end());
    return rows;
}

/** Sets the interface language for one test. */
struct InLanguage
{
    // There is no destructor to undo this: the language stays set after the object is gone.
    explicit InLanguage (Language language) { ui::setLanguage (language); }
};

TEST (TranslationTable, RowsAreWholeUniqueAndSpellTheirKeys)
{
    // Pins the size of the main table alone. The rows of laterTranslations() go through the loop
    // below but are not counted here, so adding a row to the main table means changing this
    // number.
    EXPECT_EQ (ui::translationTable().size(), 614u);

    // The rows whose Portuguese says more than the key with its accents.
    const std::set<juce::String> reworded { "Agudos freq", "Ganho entrada", "Graves freq", "Medio 1 freq",
                                            "Medio 2 freq", "Cut (Flat = off)", "Cena pelo valor (0-7)" };
    std::set<juce::String> keys;
    int keysWithMiddleDot = 0;
    for (const auto& row : allRows())
    {
        const auto key = utf8 (row.key);
        SCOPED_TRACE (key);
        // The second part of the result is false when the key was already in the set.
        EXPECT_TRUE (keys.insert (key).second) << "repeated";
        for (const char* text : { row.key, row.portuguese, row.english, row.spanish })
            EXPECT_NE (*text, 0);
        // Keys are plain ASCII, except those with a middle dot, such as "1 · BLOCO". Those are
        // counted instead, so another one makes the total below fail.
        if (! key.containsChar (0xb7))
            EXPECT_TRUE (juce::CharPointer_ASCII::isValidString (row.key, std::numeric_limits<int>::max()));
        else
            ++keysWithMiddleDot;
        if (! reworded.contains (key))
        {
            // Dropping the accents must lead back to the key: "Arquivo não encontrado:" gives
            // "Arquivo nao encontrado:". This catches a misspelt key or a Portuguese text that has
            // drifted away from it.
            EXPECT_EQ (withoutAccents (utf8 (row.portuguese)), key);
        }
    }
    EXPECT_EQ (keysWithMiddleDot, 3);
}

TEST (TranslationTable, RowsGivenWordForWordReadSo)
{
    const struct { const char* key; const char* portuguese; const char* english; const char* spanish; } cases[] = {
        { "Arquivo nao encontrado:", "Arquivo não encontrado:", "File not found:", "Archivo no encontrado:" },
        // A missing plug-in names the computer, not one system, and says what may find it.
        { "Plugin nao encontrado neste computador. Uma busca pode encontra-lo: toque em Procurar de novo em Escolher plugin.",
          "Plugin não encontrado neste computador. Uma busca pode encontrá-lo: toque em Procurar de novo em Escolher plugin.",
          "Plug-in not found on this computer. A scan may find it: tap Search again in Choose plug-in.",
          "Plugin no encontrado en este ordenador. Una búsqueda puede encontrarlo: toca Buscar de nuevo en Elegir plugin." },
        { "+2a", "+2ª", "+2nd", "+2ª" },
        { "1 · BLOCO", "1 · BLOCO", "1 · BLOCK", "1 · BLOQUE" },
        { "Medio 1 freq", "Médio 1 (freq.)", "Mid 1 freq", "Frec. medios 1" },
        // A preset holds six scenes, whatever the action's name says.
        { "Cena pelo valor (0-7)", "Cena pelo valor (0-5)", "Scene by value (0-5)", "Escena por valor (0-5)" },
        { "Harmony +3m/+3a", "Harmony +3m/+3ª", "Harmony +m3/+M3", "Harmony +3m/+3ª" },
        { "Program Change escolhe o preset (PC 0 = 1o preset da pasta, PC 1 = 2o...)",
          "Program Change escolhe o preset (PC 0 = 1º preset da pasta, PC 1 = 2º...)",
          "Program Change picks the preset (PC 0 = 1st preset in the folder, PC 1 = 2nd...)",
          "Program Change elige el preset (PC 0 = 1.º preset de la carpeta, PC 1 = 2.º...)" },
    };
    for (const auto language : { Language::portuguese, Language::english, Language::spanish })
    {
        ui::setLanguage (language);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.key) + " in language " + juce::String ((int) language));
            // The array follows the numeric values of Language, Portuguese 0, English 1 and
            // Spanish 2, because the language is used as the index. A new order in the enum needs
            // the same order here.
            const char* expected[] = { c.portuguese, c.english, c.spanish };
            EXPECT_EQ (ui::tr (utf8 (c.key)), utf8 (expected[(int) language]));
        }
    }
}

TEST (TranslationTable, TextsTheProgramShowsAreRows)
{
    const InLanguage english (Language::english);
    for (const char* text : rig::loadTexts::all)
    {
        SCOPED_TRACE (text);
        // Lookup is exact, trailing spaces included, so the spaces at the end of a load text are
        // removed before it is looked up.
        const auto key = juce::String (text).trimEnd();
        // An unchanged result would mean that no row was found. This works in English as long as
        // the English wording differs from the key.
        EXPECT_NE (ui::tr (key), key);
    }
    for (const auto& type : rig::BlockRegistry::all())
    {
        SCOPED_TRACE (type.id);
        // An empty description translates to itself and would fail the comparison, so it is passed
        // over.
        if (type.description.isNotEmpty())
        {
            EXPECT_NE (ui::tr (type.description), type.description);
        }
    }
    // The catalogue's names in Portuguese.
    const auto* graphic = rig::BlockRegistry::find ("eq_10");
    const auto* parametric = rig::BlockRegistry::find ("eq_param");
    ASSERT_TRUE (graphic != nullptr && parametric != nullptr);
    EXPECT_EQ (ui::tr (graphic->name), "10-band EQ");
    // The parameter is found by its id, so the check does not depend on where it stands in the
    // list.
    EXPECT_EQ (ui::tr (parametric->params[(size_t) parametric->paramIndex ("g3")].name), "Gain 3");

    juce::StringArray categories;
    for (int c = 0; c < 12; ++c)
        categories.add (ui::tr (rig::categoryName (static_cast<rig::Category> (c))));
    // Sorting the translated names, ignoring case, makes the comparison independent of the order
    // of the category values.
    categories.sort (true);
    EXPECT_EQ (categories.joinIntoString (", "), "Amplifiers, Cabinets, Compressor, Delay, Equalization, Impulse Response, "
                                                 "Modulation, NAM Amplifiers, Overdrive, Pitch, Reverb, Utilities");
}

TEST (Translation, SingleAndCompositeTextsInEnglish)
{
    const InLanguage english (Language::english);
    // Matching is exact, so a different case or a trailing space means no translation. One or more
    // endings of a space, a plus sign and digits are set aside first: "Amp NAM +1 +2" is looked up
    // as "Amp NAM" and gets them back. "+1a" and a bare "+" are not such endings. Lines are
    // translated one by one once the text holds a line feed, and carriage returns then become line
    // feeds too. A text with carriage returns alone stays one piece.
    const struct { const char* text; const char* expected; } cases[] = {
        { "Cancelar", "Cancel" },
        { "cancelar", "cancelar" },
        { "Cancelar ", "Cancelar " },
        { "", "" },
        { "Cena B", "Cena B" }, // a scene's letter is said by sceneLabel, a stored name stays the player's own
        { "Amp NAM +12", "NAM Amp +12" },
        { "Amp NAM +", "Amp NAM +" },
        { "Amp NAM +1a", "Amp NAM +1a" },
        { " +12", " +12" },
        { "Amp NAM +1 +2", "NAM Amp +1 +2" },
        // A name that reads like a message is the player's own: messages travel as reports.
        { "Preset salvo: x", "Preset salvo: x" },
        { "Nome: Cancelar", "Nome: Cancelar" },
        { "Arquivo em uso: Amp NAM +2", "Arquivo em uso: Amp NAM +2" },
        { "Nome: Cancelar +3", "Nome: Cancelar +3" },
        { "Cancelar\nNome: Cancelar", "Cancel\nNome: Cancelar" },
        { "Cancelar\r\nCancelar\rCancelar\n", "Cancel\nCancel\nCancel\n" },
        { "Cancelar\rCancelar", "Cancelar\rCancelar" },
    };
    for (const auto& c : cases)
    {
        // Line breaks are written out as visible characters, so the trace stays on one line.
        SCOPED_TRACE (juce::String (c.text).replace ("\n", "\\n").replace ("\r", "\\r"));
        EXPECT_EQ (ui::trAuto (utf8 (c.text)), utf8 (c.expected));
    }
    EXPECT_EQ (ui::tr ("Cancelar "), "Cancelar ");

    // A message is a report: each of its keys said in the language, then its detail as it is.
    const struct { const char* name; rig::Report report; const char* expected; } reports[] = {
        { "a missing field", rig::Report::of (rig::loadTexts::captureMissingKey, "layers").after (rig::loadTexts::captureNotLoaded),
          "Could not load the capture: The file lacks the field: layers" },
        { "a format version", rig::Report::of (rig::loadTexts::captureVersion, "9.1.0").after (rig::loadTexts::captureNotLoaded),
          "Could not load the capture: Unsupported format version: 9.1.0" },
        { "a detail that reads like a message", rig::Report::of ("Preset salvo:", "Nome: Cancelar"), "Preset saved: Nome: Cancelar" },
    };
    for (const auto& c : reports)
    {
        SCOPED_TRACE (c.name);
        // The key given to after() comes first in the sentence, so the general failure is read
        // before its cause, and the detail closes it.
        EXPECT_EQ (ui::reportText (c.report), c.expected);
    }
}

TEST (Translation, EachLanguageReadsItsOwnColumn)
{
    const struct { Language language; const char* expected; } cases[] = {
        { Language::portuguese, "Arquivo não encontrado: a.nam" },
        { Language::english, "File not found: a.nam" },
        { Language::spanish, "Archivo no encontrado: a.nam" },
    };
    for (const auto& c : cases)
    {
        ui::setLanguage (c.language);
        EXPECT_EQ (ui::reportText (rig::Report::of ("Arquivo nao encontrado:", "a.nam")), utf8 (c.expected));
    }
}

TEST (Translation, NamesOfAMegabyteAreTranslatedWhole)
{
    // Names come from preset files that players share; a view paints them through trAuto.
    const InLanguage english (Language::english);
    // About a million characters: the row of " +1" endings repeats them 349525 times. Handling
    // that called itself once per ending or per line would go as deep, so these names show that
    // length alone does not break it.
    constexpr int size = 1 << 20;
    const struct { const char* name; juce::String repeated; juce::String tail; juce::String expectedRepeated;
                   juce::String expectedTail; bool repeatAfter; } cases[] = {
        { "texts that read like messages", "Nome: ", "Cancelar", "Nome: ", "Cancelar", false },
        { "numbered suffixes", " +1", "Amp NAM", " +1", "NAM Amp", true },
        { "lines", "Cancelar\n", "Salvar", "Cancel\n", "Save", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int count = size / c.repeated.length();
        const auto run = juce::String::repeatedString (c.repeated, count);
        const auto expectedRun = juce::String::repeatedString (c.expectedRepeated, count);
        // Suffixes follow the name they belong to, while message-like starts and lines come before
        // the final word, so the flag chooses the side.
        const auto text = c.repeatAfter ? c.tail + run : run + c.tail;
        const auto expected = c.repeatAfter ? c.expectedTail + expectedRun : expectedRun + c.expectedTail;
        // Compared with == inside EXPECT_TRUE, so a failure does not print two strings of a
        // megabyte each.
        EXPECT_TRUE (ui::trAuto (text) == expected);
    }
}

TEST (Translation, UpperCaseCoversLatinOneAndLeavesTheRest)
{
    // In Latin-1 a small letter from à to þ lies 32 places above its capital. The division sign
    // sits in that range without being a letter, and ß and ÿ have no capital within Latin-1, so
    // these three must stay. Letters from beyond Latin-1, such as ł, are left alone even though
    // Unicode has capitals for them.
    const struct { const char* text; const char* expected; } cases[] = {
        { "Modulação", "MODULAÇÃO" },
        { "ÿ ÷ ß", "ÿ ÷ ß" },
        { "àéîõüþ", "ÀÉÎÕÜÞ" },
        { "cena b (1/4)", "CENA B (1/4)" },
        { "ł € ☃ ǆ", "ł € ☃ ǆ" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (ui::upper (utf8 (c.text)), utf8 (c.expected));
    }
}
} // namespace
