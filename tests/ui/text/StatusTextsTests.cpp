#include "rig/model/LoadTexts.h"
#include "ui/text/Language.h"
#include "ui/text/StatusTexts.h"

#include <gtest/gtest.h>

namespace
{
using tv::StatusText;

struct StatusTexts : ::testing::Test
{
    ~StatusTexts() override { ui::setLanguage (ui::Language::portuguese); }
};

TEST_F (StatusTexts, KeysAreTranslatedAndDetailsShownAsTheyAre)
{
    using ui::Language;
    struct Case { const char* name; StatusText news; const char* source; const char* portuguese; const char* english; const char* spanish; };
    const Case cases[] = {
        { "a key and its detail", StatusText::of ("Preset salvo:", "x.json"), "Preset salvo: x.json", "Preset salvo: x.json",
          "Preset saved: x.json", "Preset guardado: x.json" },
        { "a key alone", StatusText::of ("Nada para salvar."), "Nada para salvar.", "Nada para salvar.", "Nothing to save.",
          "Nada que guardar." },
        // A name the player chose is never read as a message, even when it looks like one.
        { "a detail that reads like a message", StatusText::of ("Ajustes do bloco salvos:", "Nome: Cancelar"),
          "Ajustes do bloco salvos: Nome: Cancelar", "Ajustes do bloco salvos: Nome: Cancelar",
          "Block settings saved: Nome: Cancelar", "Ajustes del bloque guardados: Nome: Cancelar" },
        { "a count of names left out", StatusText::of ("Preset ilegivel ignorado:", "a.json, b.json +2"),
          "Preset ilegivel ignorado: a.json, b.json +2", "Preset ileg\xc3\xadvel ignorado: a.json, b.json +2",
          "Unreadable preset skipped: a.json, b.json +2", "Preset ilegible omitido: a.json, b.json +2" },
        // A block file's load report: a key after a key, then what the file is called; a second line names the
        // file that plays on.
        { "a load report", StatusText::of (rig::loadTexts::captureTooLarge, "Cancelar")
                               .after (rig::loadTexts::captureNotLoaded)
                               .followedBy (StatusText::of (rig::loadTexts::nowPlaying, "Salvar")),
          "Nao foi possivel carregar a captura: Arquivo de captura grande demais (maximo 64 MB): Cancelar\nArquivo em uso: Salvar",
          "N\xc3\xa3o foi poss\xc3\xadvel carregar a captura: Arquivo de captura grande demais (m\xc3\xa1ximo 64 MB): Cancelar\n"
          "Arquivo em uso: Salvar",
          "Could not load the capture: Capture file too large (maximum 64 MB): Cancelar\nFile in use: Salvar",
          "No se pudo cargar la captura: Archivo de captura demasiado grande (m\xc3\xa1ximo 64 MB): Cancelar\n"
          "Archivo en uso: Salvar" },
        // A preset's warning names the file as the preset gave it.
        { "a file the preset names", StatusText::of (rig::loadTexts::fileNotFound, "Cancelar"),
          "Arquivo nao encontrado: Cancelar", "Arquivo n\xc3\xa3o encontrado: Cancelar", "File not found: Cancelar",
          "Archivo no encontrado: Cancelar" },
        { "lines below each other",
          StatusText::of ("Preset salvo:", "Nome: x.json").followedBy (StatusText::of ("Nada para salvar.")),
          "Preset salvo: Nome: x.json\nNada para salvar.", "Preset salvo: Nome: x.json\nNada para salvar.",
          "Preset saved: Nome: x.json\nNothing to save.", "Preset guardado: Nome: x.json\nNada que guardar." },
        // The data folder's notes name a folder inside their sentences: the table has no rows for them.
        { "a sentence shown as it is", StatusText::asItIs ("Pasta /m/Cancelar copiada. A proxima abertura usa a copia."),
          "Pasta /m/Cancelar copiada. A proxima abertura usa a copia.", "Pasta /m/Cancelar copiada. A proxima abertura usa a copia.",
          "Pasta /m/Cancelar copiada. A proxima abertura usa a copia.", "Pasta /m/Cancelar copiada. A proxima abertura usa a copia." },
        { "an empty sentence is no line", StatusText::of ("Nada para salvar.").followedBy (StatusText::asItIs ({})),
          "Nada para salvar.", "Nada para salvar.", "Nothing to save.", "Nada que guardar." },
        { "no news", StatusText(), "", "", "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.news.portuguese(), c.source);
        const std::pair<Language, const char*> shown[] = { { Language::portuguese, c.portuguese },
                                                           { Language::english, c.english },
                                                           { Language::spanish, c.spanish } };
        for (const auto& [language, expected] : shown)
        {
            ui::setLanguage (language);
            EXPECT_EQ (ui::reportText (c.news), juce::String::fromUTF8 (expected)) << "in language " << (int) language;
        }
    }
}
} // namespace
