/*
 * Puts JUCE's own dialog texts into the interface language. Each English text is paired with a key
 * of the program's table; `juceTextsInCurrentLanguage` translates the keys and writes the lines
 * that `juce::LocalisedStrings` parses, and `installJuceTexts` makes them the current mappings.
 * The translations are fixed at that moment, so a change of language needs another install.
 */
#include "ui/text/JuceTexts.h"

#include "ui/text/Translation.h"

namespace ui
{
namespace
{
/** A text JUCE writes in English and the translation table's key for it. */
struct JuceText
{
    // Has to match JUCE's wording exactly, capitals and punctuation included, or the lookup misses
    // and the English text stays.
    const char* juce;
    // Goes through `tr` and is not itself the text shown.
    const char* key;
};

const JuceText kJuceTexts[] = {
    { "Cancel", "Cancelar" },
    { "OK", "OK" },
    { "Yes", "Sim" },
    { "No", "Nao" },
    { "Open", "Abrir" },
    { "Save", "Salvar" },
    { "Choose", "Escolher" },
    { "file:", "Arquivo:" },
    { "New Folder", "Nova pasta" },
    { "Go up to parent directory", "Subir para a pasta de cima" },
    { "Home folder", "Pasta pessoal" },
    { "Desktop", "Area de trabalho" },
    { "Documents", "Documentos" },
    { "Music", "Musica" },
    { "Pictures", "Imagens" },
    { "Hard Drive", "Disco rigido" },
    { "File already exists", "O arquivo ja existe" },
    // JUCE puts the file's name in place of FLNM after translating.
    { "There's already a file called: FLNM", "Ja existe um arquivo chamado: FLNM" },
    { "Are you sure you want to overwrite it?", "Deseja substitui-lo?" },
    { "Overwrite", "Substituir" },
    { "Please enter the name for the folder", "Digite o nome da pasta" },
    { "Create Folder", "Criar pasta" },
    { "Couldn't create the folder!", "Nao foi possivel criar a pasta." },
    { "Audio/MIDI Settings", "Configuracoes de audio e MIDI" },
    { "Audio device type:", "Tipo de driver:" },
    { "Device:", "Dispositivo:" },
    { "Output:", "Saida:" },
    { "Input:", "Entrada:" },
    { "Test", "Testar" },
    { "Plays a test tone", "Toca um tom de teste" },
    { "Sample rate:", "Taxa de amostragem:" },
    { "Audio buffer size:", "Tamanho do buffer:" },
    { "Active output channels:", "Canais de saida ativos:" },
    { "Active input channels:", "Canais de entrada ativos:" },
    { "Active MIDI inputs:", "Entradas MIDI ativas:" },
    { "MIDI Output:", "Saida MIDI:" },
    { "No MIDI inputs available", "Nenhuma entrada MIDI disponivel" },
    { "(no audio output channels found)", "(nenhum canal de saida encontrado)" },
    { "(no audio input channels found)", "(nenhum canal de entrada encontrado)" },
    { "none", "nenhum" },
    { "Show advanced settings...", "Mostrar ajustes avancados..." },
    { "Control Panel", "Painel de controle" },
    { "Reset Device", "Reiniciar dispositivo" },
    { "Error when trying to open audio device!", "Erro ao abrir a interface de audio." },
    // Written without the table; JuceDialogTexts puts them through it.
    { "Feedback Loop:", "Realimentacao:" },
    { "Mute audio input", "Silenciar a entrada de audio" },
    { "samples", "amostras" },
};

// Backslashes are doubled before the quotes are escaped. In the other order, the backslash added
// for a quote would be doubled too, and the quote would end the string early.
juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}
} // namespace

std::unique_ptr<juce::LocalisedStrings> juceTextsInCurrentLanguage()
{
    juce::String lines;
    for (const auto& text : kJuceTexts)
        lines << quoted (text.juce) << " = " << quoted (tr (text.key)) << "\n";
    // `false` keeps the keys case-sensitive.
    return std::make_unique<juce::LocalisedStrings> (lines, false);
}

void installJuceTexts()
{
    // JUCE takes ownership of the released object and deletes the mappings it replaces.
    juce::LocalisedStrings::setCurrentMappings (juceTextsInCurrentLanguage().release());
}
} // namespace ui
