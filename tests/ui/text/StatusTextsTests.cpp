/*
 * Checks what the player reads when a piece of news is reported: its keys are translated and its
 * details, such as file names and folders, are shown unchanged. A table row pairs a report with
 * its unaccented source text and the wording expected in three languages, and one helper compares
 * them. The same report is read again after each change of language, which works because it
 * carries keys and details rather than a finished sentence. Several details are chosen to look
 * like table keys or sentence marks, so that a translation of the joined text would be caught. The
 * last test takes its reports from folder copies that really fail.
 */
#include "rig/model/LoadTexts.h"
#include "services/files/FolderCopy.h"
#include "services/files/UserRootNotes.h"
#include "tests/support/TempFolder.h"
#include "ui/text/Language.h"
#include "ui/text/StatusTexts.h"

#include <gtest/gtest.h>

namespace
{
using tv::StatusText;

struct StatusTexts : ::testing::Test
{
    // The comparisons leave the language on Spanish, so it is set back for the tests that follow.
    ~StatusTexts() override { ui::setLanguage (ui::Language::portuguese); }
};

/** A piece of news, what its source texts say, and what the player reads in each language (UTF-8). */
struct Case
{
    // Goes into the failure trace to tell which row failed.
    const char* name;
    StatusText news;
    // The text as the keys write it, without accents, with a space between key and detail and a
    // line break between lines.
    juce::String source;
    const char* portuguese;
    const char* english;
    const char* spanish;
};

// Compares one report four times: its source text first, then what the player reads in each
// language. The checks are EXPECT ones, so a wrong wording in one language does not hide the
// others.
void expectSaidInEachLanguage (const Case& c)
{
    using ui::Language;
    SCOPED_TRACE (c.name);
    // This text does not depend on the interface language, so it is compared before any is set.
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

TEST_F (StatusTexts, KeysAreTranslatedAndDetailsShownAsTheyAre)
{
    // A key and its detail stay separate inside the report. That is why "Nome: Cancelar" comes
    // through unchanged as a detail although "Cancelar" alone is a key. In the load report, the
    // key given to after() is said first, so "Could not load the capture:" stands before "Capture
    // file too large". An empty text joined with followedBy() adds neither a line nor a line
    // break.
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
        // A text the table has no row for, such as a path, whatever it reads like.
        { "a text shown as it is", StatusText::asItIs ("Cancelar"), "Cancelar", "Cancelar", "Cancelar", "Cancelar" },
        { "an empty text is no line", StatusText::of ("Nada para salvar.").followedBy (StatusText::asItIs ({})),
          "Nada para salvar.", "Nada para salvar.", "Nothing to save.", "Nada que guardar." },
        { "no news", StatusText(), "", "", "", "" },
    };
    for (const auto& c : cases)
        expectSaidInEachLanguage (c);
}

// The notes on taking over an earlier data folder are sentences with folders inside them: the sentence is said in
// the language, each folder and cause where the language puts it, a folder's name as it is even where it reads
// like a text of the table or like one of the sentence's own marks.
TEST_F (StatusTexts, DataFolderNotesSayTheSentenceInTheLanguageAndTheFoldersAsTheyAre)
{
    namespace notes = services::userRootNotes;
    // The folder's name holds both a table key, "Cancelar", and a mark of the kind the sentences
    // use for their parts, "%2". Filling the marks one after the other over the whole text would
    // put the second part inside the folder's name. In the last row that would give "/m/Cancelar
    // /m/Tarvolen" instead of "/m/Cancelar %2".
    const juce::File earlier ("/m/Cancelar %2"), root ("/m/Tarvolen");
    // The cause is a report of its own, so its key is translated inside the longer sentence while
    // its path stays as it is.
    const auto cause = StatusText::of ("Nao foi possivel criar", "/m/.Tarvolen-copia");
    // An empty cause does not change the sentence around it: the colon and the full stop remain,
    // with nothing between them.
    const Case cases[] = {
        { "the copy's progress", notes::copying (earlier, 40),
          "Copiando a pasta /m/Cancelar %2 para a nova pasta de dados: 40%. Seus arquivos continuam nela ate a copia terminar.",
          "Copiando a pasta /m/Cancelar %2 para a nova pasta de dados: 40%. Seus arquivos continuam nela at\xc3\xa9 a "
          "c\xc3\xb3pia terminar.",
          "Copying the folder /m/Cancelar %2 to the new data folder: 40%. Your files stay in it until the copy ends.",
          "Copiando la carpeta /m/Cancelar %2 a la nueva carpeta de datos: 40%. Tus archivos siguen en ella hasta que "
          "termine la copia." },
        { "the copy's end", notes::copied (earlier), "Pasta /m/Cancelar %2 copiada. A proxima abertura usa a copia.",
          "Pasta /m/Cancelar %2 copiada. A pr\xc3\xb3xima abertura usa a c\xc3\xb3pia.",
          "Folder /m/Cancelar %2 copied. The next start uses the copy.",
          "Carpeta /m/Cancelar %2 copiada. El pr\xc3\xb3ximo inicio usa la copia." },
        { "the copy's failure and its cause", notes::copyFailed (earlier, cause),
          "Nao foi possivel copiar a pasta /m/Cancelar %2: Nao foi possivel criar /m/.Tarvolen-copia. Seus arquivos continuam nela.",
          "N\xc3\xa3o foi poss\xc3\xadvel copiar a pasta /m/Cancelar %2: N\xc3\xa3o foi poss\xc3\xadvel criar "
          "/m/.Tarvolen-copia. Seus arquivos continuam nela.",
          "Could not copy the folder /m/Cancelar %2: Could not create /m/.Tarvolen-copia. Your files stay in it.",
          "No se pudo copiar la carpeta /m/Cancelar %2: No se pudo crear /m/.Tarvolen-copia. Tus archivos siguen en ella." },
        { "a failure with no cause of the copy's own", notes::copyFailed (earlier, {}),
          "Nao foi possivel copiar a pasta /m/Cancelar %2: . Seus arquivos continuam nela.",
          "N\xc3\xa3o foi poss\xc3\xadvel copiar a pasta /m/Cancelar %2: . Seus arquivos continuam nela.",
          "Could not copy the folder /m/Cancelar %2: . Your files stay in it.",
          "No se pudo copiar la carpeta /m/Cancelar %2: . Tus archivos siguen en ella." },
        { "a whole copy not taken over", notes::catchUpFailed (earlier, root, cause),
          "Nao foi possivel concluir a copia da pasta /m/Cancelar %2 para /m/Tarvolen. Nao foi possivel criar /m/.Tarvolen-copia",
          "N\xc3\xa3o foi poss\xc3\xadvel concluir a c\xc3\xb3pia da pasta /m/Cancelar %2 para /m/Tarvolen. "
          "N\xc3\xa3o foi poss\xc3\xadvel criar /m/.Tarvolen-copia",
          "Could not finish copying the folder /m/Cancelar %2 to /m/Tarvolen. Could not create /m/.Tarvolen-copia",
          "No se pudo terminar la copia de la carpeta /m/Cancelar %2 a /m/Tarvolen. No se pudo crear /m/.Tarvolen-copia" },
    };
    for (const auto& c : cases)
        expectSaidInEachLanguage (c);
}

// What a folder copy that fails says, from the copy itself: what failed in the language, the path as it is.
TEST_F (StatusTexts, AFolderCopysFailureSaysWhatFailedInTheLanguageAndThePathAsItIs)
{
    const testcat::TempFolder temp ("copynote");
    const auto source = temp.folder.getChildFile ("Cancelar");
    // Creating the file also creates its parent folders, so the source holds one folder with one
    // file in it. The copy therefore has both a folder to make and a file to write.
    ASSERT_TRUE (source.getChildFile ("Capturas/amp.nam").create());
    // Runs a copy that must fail and hands back its report by value, since the copy object ends
    // with the call. EXPECT is used because an ASSERT returns without a value, which a function
    // with a result cannot do.
    const auto failureOf = [] (const juce::File& from, const juce::File& to) {
        services::FolderCopy copy (from, to);
        EXPECT_FALSE (copy.run());
        return copy.error();
    };

    // A file where the copy must make its folder, a folder where it must write a file.
    const auto fileInTheWay = temp.file ("in the way");
    const auto folderInTheWay = temp.folder.getChildFile ("target");
    // A folder takes the very name the copied file needs. The folders above it already exist, so
    // the copy gets past them and fails at the file itself.
    ASSERT_TRUE (folderInTheWay.getChildFile ("Capturas/amp.nam").createDirectory());
    // This folder is not created, so reading the source is the first thing to fail.
    const auto missing = temp.folder.getChildFile ("gone");
    // When a file cannot be copied, the report names the source file and not the target that stood
    // in the way.
    const auto copied = source.getChildFile ("Capturas/amp.nam").getFullPathName();
    // The three copies run while this table is filled, before the loop sets any language. Their
    // reports can still be said in all three afterwards. The path differs by failure: the target
    // for a folder that cannot be created, the source for one that cannot be read.
    const struct { const char* name; rig::Report failure; const char* key; juce::String path; const char* portuguese;
                   const char* english; const char* spanish; } cases[] = {
        { "a folder it cannot create", failureOf (source, fileInTheWay), "Nao foi possivel criar", fileInTheWay.getFullPathName(),
          "N\xc3\xa3o foi poss\xc3\xadvel criar", "Could not create", "No se pudo crear" },
        { "a folder it cannot read", failureOf (missing, temp.folder.getChildFile ("to")), "Nao foi possivel ler",
          missing.getFullPathName(), "N\xc3\xa3o foi poss\xc3\xadvel ler", "Could not read", "No se pudo leer" },
        { "a file it cannot copy", failureOf (source, folderInTheWay), "Nao foi possivel copiar", copied,
          "N\xc3\xa3o foi poss\xc3\xadvel copiar", "Could not copy", "No se pudo copiar" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // These keys have no closing colon, so one space is all that separates the words from the
        // path.
        EXPECT_EQ (c.failure.portuguese(), juce::String (c.key) + " " + c.path);
        const std::pair<ui::Language, const char*> shown[] = { { ui::Language::portuguese, c.portuguese },
                                                               { ui::Language::english, c.english },
                                                               { ui::Language::spanish, c.spanish } };
        for (const auto& [language, words] : shown)
        {
            ui::setLanguage (language);
            // The path is appended to the expected words untranslated, although it contains a
            // folder called "Cancelar".
            EXPECT_EQ (ui::reportText (c.failure), juce::String::fromUTF8 (words) + " " + c.path) << "in language " << (int) language;
        }
    }
}
} // namespace
