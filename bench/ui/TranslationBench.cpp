// Cost of the translation layer as the views use it: every caption of one main-view paint goes through
// tr, and the stored names and the texts still made whole (a preset rename's failure) through trAuto, on every repaint.

#include "bench/app/ScratchHome.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"

#include <benchmark/benchmark.h>

namespace
{
/** The captions of one paint of the main view: header, browser, grid, block panel and level strips. Most are
    keys; numbers, units and file names are not. */
const juce::StringArray& captions()
{
    static const juce::StringArray texts {
        "Salvar", "Afinador", "Opcoes", "Configuracoes do Audio: interface, canais, taxa, buffer e P.A.", "PRESET",
        "Toque no ritmo (ou mapeie um botao MIDI). Delays/tremolo sincronizados seguem esse tempo.", "TAP", "DAW",
        "BIBLIOTECA", "Amplificadores", "Amplificadores NAM", "Compressor", "Delay", "Equalizacao", "Gabinetes",
        "Resposta ao impulso", "Modulacao", "Overdrive", "Pitch", "Reverb", "Utilitarios", "Buscar em tudo...",
        "Bloco NAM (vazio)", "Clean Crunch", "Lead 800", "Pasta", "Atualizar", "delay digital limpo",
        "dois delays com tempos independentes", "eco de fita, quente e com modulacao", "delay invertido",
        "CADEIA DE SINAL", "CAMINHO", "CAMINHO", "ENTRADA", "SAIDA", "DIVIDE", "JUNTA", "do caminho 1", "para o 2",
        "adicionar", "adicionar", "adicionar", "adicionar", "adicionar", "adicionar", "adicionar", "adicionar",
        "adicionar", "adicionar", "adicionar", "adicionar", "Digital Delay", "Tempo", "Repeticoes", "Mix", "Filtro",
        "Canais", "Sincronizar", "Modo", "1/4", "350 ms", "LIGADO", "Salvar ajustes do bloco...", "NIVEL DA GUITARRA",
        "NIVEL DE SAIDA", "PICO", "-12.4", "dB", "Ganho", "VOLUME", "-inf",
    };
    return texts;
}

/** Names and texts stored or built at run time that the same paint shows. */
const juce::StringArray& storedTexts()
{
    static const juce::StringArray texts {
        "Novo preset", "Cena A", "Cena B", "Cena C", "Cena D", "Cena E", "Cena F", "Amp NAM +2", "Caixa IR +1",
        "Meu timbre limpo", "Preset salvo: Meu timbre limpo.json",
        "Arquivo nao encontrado: /home/player/Music/Tarvolen/Capturas/Plexi.nam\nArquivo em uso: Plexi old.nam",
        "Footswitch 3", "Delay", "Reverb", "Amp NAM",
    };
    return texts;
}

template <juce::String (*translate) (const juce::String&)>
void perCall (benchmark::State& state, const juce::StringArray& texts)
{
    bench_support::scratchHome();
    ui::setLanguage (static_cast<ui::Language> (state.range (0)));
    translate (texts[0]); // builds the index outside the timing
    for (auto _ : state)
        for (const auto& text : texts)
            benchmark::DoNotOptimize (translate (text));
    state.counters["per_call"] = benchmark::Counter ((double) texts.size(), benchmark::Counter::kIsIterationInvariantRate
                                                                             | benchmark::Counter::kInvert);
}

void trCaptions (benchmark::State& state) { perCall<ui::tr> (state, captions()); }
void trAutoCaptions (benchmark::State& state) { perCall<ui::trAuto> (state, captions()); }
void trAutoStoredTexts (benchmark::State& state) { perCall<ui::trAuto> (state, storedTexts()); }

/** Language 0 is Portuguese, 1 English. */
BENCHMARK (trCaptions)->Arg (0)->Arg (1);
BENCHMARK (trAutoCaptions)->Arg (0)->Arg (1);
BENCHMARK (trAutoStoredTexts)->Arg (0)->Arg (1);
} // namespace
