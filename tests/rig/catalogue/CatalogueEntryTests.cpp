// Every catalogue entry against its own row, transcribed independently of the catalogue's builders: the ids,
// parameter ids, ranges and choice tables are stored in presets, so any drift is a file-format break.
#include "rig/model/BlockRegistry.h"
#include "rig/model/Block.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using rig::Category;

// Prints a number the way the rows below write it. %g keeps six significant digits and drops
// trailing zeros, so 20000 gives "20000" and the float nearest to 0.05 gives "0.05" without its
// rounding tail. Two values that differ only beyond the sixth digit look the same here, and a
// value of a million or more would switch to exponent form, "1e+06". The decimal sign comes from
// the C locale, so the rows match only while that locale uses a point.
std::string number (float value)
{
    // The longest text %g makes from a finite float is about a dozen characters, such as
    // "-1.17549e-38", so 32 leaves ample room. snprintf would cut a longer text short, not write
    // past the end.
    char text[32];
    std::snprintf (text, sizeof (text), "%g", (double) value);
    return text;
}

// One parameter as "id|name|min|max|default|centre|unit|choices or toggle", the columns of a parameter table.
std::string describe (const rig::ParamSpec& p)
{
    // The last column is "toggle", the choices joined with semicolons, or nothing for a plain
    // number. The toggle is tested first, so a parameter that had both would show no choices; the
    // catalogue's conventions rule that combination out.
    std::string last = p.toggle ? "toggle" : p.choices.joinIntoString (";").toStdString();
    // Eight columns always make seven bars, so an empty unit shows as two bars in a row and a
    // plain number ends with a bar. The gain of "util_gain" becomes "gain|Gain|-24|24|0|0|dB|".
    // Every column takes part in the comparison, so renaming a label or changing only the centre
    // also fails the test.
    return p.id.toStdString() + "|" + p.name.toStdString() + "|" + number (p.min) + "|" + number (p.max) + "|"
           + number (p.def) + "|" + number (p.centre) + "|" + p.unit.toStdString() + "|" + last;
}

// The channel parameter that closes most of the rows. The two variants differ only in the default
// column, 0 for Mono and 1 for Estereo, so picking the wrong one in a row changes the sound of a
// newly added block and nothing else.
const std::string mono = "canais|Canais|0|1|0|0||Mono;Estereo";
const std::string stereo = "canais|Canais|0|1|1|0||Mono;Estereo";
// The tap division shared by the six delays: six choices, so the range is 0 to 5 and the default 0
// is Livre. "mod_juliet" also has an id "sync", but with four other choices, which is why its row
// spells the parameter out.
const std::string sync = "sync|Tap / divisao|0|5|0|0||Livre;1/4;1/8 pontuada;1/8;Tercina;1/16";
// Shared by all eight reverbs: seven get it through reverbStart, while "rev_glitz" names it
// directly.
const std::string predelay = "predelay|Pre-Delay|0|1500|20|120|ms|";

// Short words for the two flags that stand side by side in each row, tail first and selfBypass
// second. Both are plain bools, so the compiler accepts them the wrong way round: a delay reads
// yes, no and "pitch_ricochet" reads no, yes.
constexpr bool yes = true;
constexpr bool no = false;

// One expected entry. Rows fill these fields by position, so a field added or moved here must be
// added or moved in every row as well. The char pointers refer to string literals, which live as
// long as the program.
struct Case
{
    const char* id;
    const char* name;
    Category category;
    // Set for the delays and reverbs and for no other row.
    bool tail;
    // Set in two rows only, "pitch_ricochet" and "util_freeze".
    bool selfBypass;
    // The file patterns a type accepts, joined with semicolons in one string. Only "nam" and "ir"
    // have any; an empty string stands for a type that takes no file.
    const char* files;
    // Compared character by character, so the accents left out of the Portuguese text are part of
    // what is expected. Four rows have none: "nam", "ir", "eq_param" and "util_gain".
    const char* description;
    // One line per parameter in the format of describe. The order counts as much as the content,
    // since the position in this list is the index by which a block's values are read.
    std::vector<std::string> params;
};

// The delays' first eight parameters, with the type's default time.
std::vector<std::string> delayStart (const char* time)
{
    // The caller passes the default as text, which is pasted in as the fifth column: "375" gives
    // "time|Time|60|2500|375|450|ms|". It must be written as number() would print it, so "375.0"
    // would never match. The explicit std::string is needed because two char pointers cannot be
    // added. "dly_tape" does not use this helper, as its parameters part ways with the others
    // after "mix".
    return { std::string ("time|Time|60|2500|") + time + "|450|ms|", sync, "repeats|Repeats|0|100|35|0|%|",
             "mix|Mix|0|100|45|0|%|", "filter|Filter|0|100|0|0|%|", "grit|Grit|0|100|0|0|%|",
             "speed|Speed|0.05|10|0.6|1|Hz|", "depth|Depth|0|100|0|0|%|" };
}

// Appends a type's own parameters to the shared ones, keeping both in order. For "dly_digital",
// eight shared and four own lines make twelve, with "canais" still last because it closes the
// second list.
std::vector<std::string> join (std::vector<std::string> start, std::vector<std::string> rest)
{
    // start was taken by value, so growing it leaves the caller's list alone and the result can be
    // returned without another copy.
    start.insert (start.end(), rest.begin(), rest.end());
    return start;
}

// The reverbs' first six parameters, with the type's decay row.
std::vector<std::string> reverbStart (const char* decay)
{
    // The decay argument holds four columns at once: minimum, maximum, default and centre.
    // "1|30|8|9" becomes "decay|Decay|1|30|8|9|s|", a range of 1 to 30 s that starts at 8 s. With
    // the wrong number of bars the pieces would shift into other columns and the row could not
    // match. "rev_glitz" has no "tone" and therefore writes its list out in full.
    return { std::string ("decay|Decay|") + decay + "|s|", predelay, "mix|Mix|0|100|35|0|%|", "tone|Tone|0|100|50|0|%|",
             "mod|Mod|0|100|30|0|%|", "lowend|Low End|0|100|50|0|%|" };
}

// The expected catalogue, 50 rows in the registry's own order, because the test pairs row and
// entry by position. A new type needs its row at the same place as its entry. Long texts are split
// into neighbouring literals that the compiler joins, as in the "mode" row of "pitch_whammy": no
// comma may stand between those pieces, or one parameter becomes two. That row has 21 choices,
// hence its maximum of 20, and default 1 is "+1 oitava".
const std::vector<Case>& cases()
{
    // Built on the first call and kept until the program ends, so later calls only hand back a
    // reference. Choice rows deserve care, since a choice is known by its position alone. In
    // "dly_dual" the default ratio 10 is the eleventh of 17 entries, "3/2"; an entry inserted
    // before it would turn a stored 10 into "4/3". In "rev_shimmer" the two shift lists are offset
    // by one, because the second begins with "Desligado": "+1 oitava" is 6 in "shift1" but 7 in
    // "shift2".
    static const std::vector<Case> rows {
        { "nam", "NAM", Category::namAmplifiers, no, no, "*.nam", "",
          { "in|Ganho entrada|-24|24|0|0|dB|", "level|Nivel|-24|24|0|0|dB|", "calib|Calibrar entrada|0|1|1|0||toggle",
            "iface|Interface (dBu)|-10|30|12|0|dBu|", "norm|Normalizar volume|0|1|1|0||toggle",
            "captype|Tipo de captura|0|3|0|0||Automatico;Amp;Amp + Caixa;Pedal" } },
        { "ir", "Resposta ao impulso", Category::impulseResponse, no, no, "*.wav;*.bwf;*.aif;*.aiff;*.aifc;*.flac;*.ogg", "",
          { "lowcut|Low cut|20|500|80|100|Hz|", "highcut|High cut|2000|20000|12000|8000|Hz|",
            "level|Nivel|-24|12|0|0|dB|", "mix|Mix|0|100|100|0|%|" } },
        { "amp_brit", "British Amp", Category::amplifiers, no, no, "", "valvulado britanico, brilho e medios abertos",
          { "volume|Volume|0|10|5|0|knob|", "treble|Agudos|0|10|6|0|knob|", "bass|Graves|0|10|5|0|knob|",
            "cut|Corte|0|10|3|0|knob|", "master|Master|0|10|7|0|knob|", "level|Nivel|-24|12|0|0|dB|" } },
        { "amp_twin", "American Amp", Category::amplifiers, no, no, "", "limpo americano com muito headroom",
          { "volume|Volume|0|10|5|0|knob|", "bright|Bright|0|1|1|0||toggle", "treble|Agudos|0|10|6|0|knob|",
            "middle|Medios|0|10|5|0|knob|", "bass|Graves|0|10|4|0|knob|", "master|Master|0|10|7|0|knob|",
            "level|Nivel|-24|12|0|0|dB|" } },
        { "cab_brit", "2x12 British", Category::cabinets, no, no, "", "caixa 2x12 do British Amp",
          { "mic|Posicao do mic|0|100|30|0|%|", "dist|Distancia mic|0|100|25|0|%|", "lowcut|Low cut|20|500|70|100|Hz|",
            "highcut|High cut|2000|20000|12000|8000|Hz|", "level|Nivel|-24|12|0|0|dB|" } },
        { "cab_twin", "2x12 American", Category::cabinets, no, no, "", "caixa 2x12 do American Amp",
          { "mic|Posicao do mic|0|100|30|0|%|", "dist|Distancia mic|0|100|25|0|%|", "lowcut|Low cut|20|500|70|100|Hz|",
            "highcut|High cut|2000|20000|12000|8000|Hz|", "level|Nivel|-24|12|0|0|dB|" } },
        { "comp_sp", "Squeeze Comp", Category::compressor, no, no, "", "compressor de pedal com blend e EQ de 3 bandas",
          { "volume|Volume|0|10|5|0|knob|", "blend|Blend|0|100|70|0|%|", "comp|Compressao|0|2|1|0||Lo;Mid;Hi",
            "attack|Ataque|0|1|0|0||Rapido;Lento", mono } },
        { "comp_fet", "FET Comp", Category::compressor, no, no, "", "compressor FET rapido, estilo estudio",
          { "input|Input|0|10|3|0|knob|", "output|Output|0|10|5|0|knob|", "attack|Attack|1|7|4|0|knob|",
            "release|Release|1|7|5|0|knob|", "ratio|Ratio|0|4|0|0||4:1;8:1;12:1;20:1;Todos", "dry|Dry|0|100|0|0|%|",
            mono } },
        { "comp_opto", "Opto Comp", Category::compressor, no, no, "", "compressor optico suave, estilo estudio",
          { "peak|Peak Reduction|0|100|45|0||", "gain|Gain|0|100|50|0||", "mode|Modo|0|1|0|0||Compress;Limit",
            "mix|Mix|0|100|100|0|%|", mono } },
        { "dly_digital", "Digital Delay", Category::delay, yes, no, "", "delay digital limpo",
          join (delayStart ("450"), { "smear|Smear|0|100|0|0|%|", "highpass|High Pass|20|800|20|120|Hz|",
                                      "dynamics|Repeat Dynamics|0|100|0|0|%|", stereo }) },
        { "dly_dual", "Dual Delay", Category::delay, yes, no, "", "dois delays com tempos independentes",
          join (delayStart ("400"),
                { "ratio|Time 2 (x Time)|0|16|10|0||1/8;1/6;1/4;1/3;3/8;1/2;2/3;3/4;1/1;4/3;3/2;2/1;3/1;4/1;5/1;6/1;7/1",
                  "repeats2|Repeats 2|0|100|35|0|%|", "rep2track|Repeats 2 segue o 1|0|1|1|0||toggle",
                  "mix2|Mix 2|0|100|75|0|%|", "mix2track|Mix 2 segue o 1|0|1|1|0||toggle",
                  "highpass|High Pass|20|800|20|120|Hz|", "config|Configuracao|0|1|1|0||Serie;Paralelo", stereo }) },
        { "dly_tape", "Tape Delay", Category::delay, yes, no, "", "eco de fita, quente e com modulacao",
          { "time|Time|60|2500|450|450|ms|", sync, "repeats|Repeats|0|100|35|0|%|", "mix|Mix|0|100|45|0|%|",
            "age|Tape Age|0|100|30|0|%|", "bias|Tape Bias|0|100|25|0|%|", "crinkle|Crinkle|0|100|10|0|%|",
            "wow|Wow & Flutter|0|100|30|0|%|", "lowend|Low End|0|100|15|0|%|",
            "tapespeed|Velocidade da fita|0|1|0|0||Normal;Fast", stereo } },
        { "dly_swell", "Swell Delay", Category::delay, yes, no, "", "delay com volume em rampa (sem ataque)",
          join (delayStart ("450"), { "rise|Rise Time|0.1|4|0.6|0.8|s|", "smear|Smear|0|100|0|0|%|",
                                      "highpass|High Pass|20|800|20|120|Hz|", stereo }) },
        { "dly_reverse", "Reverse Delay", Category::delay, yes, no, "", "delay invertido",
          join (delayStart ("600"), { "smear|Smear|0|100|0|0|%|", "highpass|High Pass|20|800|20|120|Hz|", stereo }) },
        { "dly_pingpong", "Ping-Pong Delay", Category::delay, yes, no, "", "repeticoes alternando entre os lados",
          join (delayStart ("375"),
                { "pattern|Padrao|0|7|0|0||Ping-Pong;L-C-R;Tercinas;Pontuado;Galope;Cascata;Eco duplo;Espelho",
                  "smear|Smear|0|100|0|0|%|", "highpass|High Pass|20|800|20|120|Hz|", stereo }) },
        { "eq_10", "EQ 10 bandas", Category::equalisation, no, no, "", "EQ grafico de 10 bandas com volume",
          { "b0|31 Hz|-12|12|0|0|dB|", "b1|62 Hz|-12|12|0|0|dB|", "b2|125 Hz|-12|12|0|0|dB|", "b3|250 Hz|-12|12|0|0|dB|",
            "b4|500 Hz|-12|12|0|0|dB|", "b5|1k Hz|-12|12|0|0|dB|", "b6|2k Hz|-12|12|0|0|dB|", "b7|4k Hz|-12|12|0|0|dB|",
            "b8|8k Hz|-12|12|0|0|dB|", "b9|16k Hz|-12|12|0|0|dB|", "gain|Gain|-12|12|0|0|dB|",
            "level|Volume|-12|12|0|0|dB|", mono } },
        { "eq_6", "EQ 6 bandas", Category::equalisation, no, no, "", "EQ grafico de 6 bandas, compacto",
          { "b0|100 Hz|-18|18|0|0|dB|", "b1|200 Hz|-18|18|0|0|dB|", "b2|400 Hz|-18|18|0|0|dB|", "b3|800 Hz|-18|18|0|0|dB|",
            "b4|1.6k Hz|-18|18|0|0|dB|", "b5|3.2k Hz|-18|18|0|0|dB|", "level|Volume|-18|18|0|0|dB|", mono } },
        { "eq_7", "EQ 7 bandas", Category::equalisation, no, no, "", "EQ grafico de 7 bandas para guitarra",
          { "b0|100 Hz|-15|15|0|0|dB|", "b1|200 Hz|-15|15|0|0|dB|", "b2|400 Hz|-15|15|0|0|dB|", "b3|800 Hz|-15|15|0|0|dB|",
            "b4|1.6k Hz|-15|15|0|0|dB|", "b5|3.2k Hz|-15|15|0|0|dB|", "b6|6.4k Hz|-15|15|0|0|dB|",
            "level|Level|-15|15|0|0|dB|", mono } },
        { "eq_mark", "EQ 5 bandas", Category::equalisation, no, no, "", "EQ grafico de 5 bandas, estilo amp de alto ganho",
          { "b0|80 Hz|-12|12|0|0|dB|", "b1|240 Hz|-12|12|0|0|dB|", "b2|750 Hz|-12|12|0|0|dB|", "b3|2.2k Hz|-12|12|0|0|dB|",
            "b4|6.6k Hz|-12|12|0|0|dB|", "level|Nivel|-12|12|0|0|dB|", mono } },
        { "eq_param", "EQ parametrico", Category::equalisation, no, no, "", "",
          { "lowcut|Low cut|20|500|20|100|Hz|",
            "f1|Freq 1|40|500|100|150|Hz|", "g1|Ganho 1|-15|15|0|0|dB|", "q1|Q 1|0.3|8|1|1.2||",
            "f2|Freq 2|100|2000|400|500|Hz|", "g2|Ganho 2|-15|15|0|0|dB|", "q2|Q 2|0.3|8|1|1.2||",
            "f3|Freq 3|300|5000|1000|1200|Hz|", "g3|Ganho 3|-15|15|0|0|dB|", "q3|Q 3|0.3|8|1|1.2||",
            "f4|Freq 4|1000|10000|3000|3000|Hz|", "g4|Ganho 4|-15|15|0|0|dB|", "q4|Q 4|0.3|8|1|1.2||",
            "f5|Freq 5|2000|16000|8000|6000|Hz|", "g5|Ganho 5|-15|15|0|0|dB|", "q5|Q 5|0.3|8|1|1.2||",
            "highcut|High cut|1000|20000|20000|6000|Hz|", "level|Nivel|-24|12|0|0|dB|", mono } },
        { "mod_juliet", "Vibe Vibrato", Category::modulation, no, no, "", "vibrato e chorus analogico com rampa e tap",
          { "rate|Rate|0.05|10|0.8|1|Hz|", "depth|Depth|0|100|45|0|%|", "lag|Lag|0|100|30|0|%|",
            "dcv|DCV (dry-chorus-vibrato)|0|100|50|0|%|", "wave|Onda|0|2|0|0||Seno;Triangulo;Aleatoria",
            "drift|Drift|0|100|0|0|%|", "rate2|Rate 2|0.05|10|5|1|Hz|", "ramp|Rampa para o Rate 2|0|1|0|0||toggle",
            "sync|Tap / divisao|0|3|0|0||Livre;1/4;1/4 tercina;1/8", stereo } },
        { "mod_basictrem", "Basic Trem", Category::modulation, no, no, "", "tremolo simples e quente",
          { "rate|Rate|0.5|12|4|3|Hz|", "depth|Depth|0|100|60|0|%|", "volume|Volume|0|10|5|0|knob|",
            "shape|Forma|0|2|0|0||Seno;Quadrada;Aleatoria", "spread|Espalhar (estereo)|0|100|0|0|%|", mono } },
        { "mod_monolith", "Harmonic Trem", Category::modulation, no, no, "", "tremolo harmonico e classico",
          { "depth|Depth|0|100|60|0|%|", "rate|Rate|0.3|15|4|3|Hz|",
            "div|Division (tap)|0|4|0|0||Livre;1/4;Tercina;1/8;1/16",
            "shape|Shape|0|4|0|0||Seno;Quadrada;Rampa;Lumps;Aleatoria", "volume|Volume|0|10|5|0|knob|",
            "mode|Modo|0|1|0|0||Standard;Harmonic", "spread|Espalhar (estereo)|0|100|0|0|%|", mono } },
        { "mod_rotary", "Rotary", Category::modulation, no, no, "", "chorus com movimento de caixa rotativa",
          { "volume|Volume|0|10|5|0|knob|", "intensity|Intensity|0|10|5|0|knob|", "speed|Speed|0|10|4|0|knob|",
            "room|Room|0|1|0|0||toggle", stereo } },
        { "mod_supreme", "Stereo Chorus", Category::modulation, no, no, "", "chorus classico, quente e largo",
          { "speed|Speed|0|10|4|0|knob|", "depth|Depth|0|10|5|0|knob|", "time|Time|0|10|4|0|knob|",
            "dimension|Dimension|0|10|3|0|knob|", "vibrato|Vibrato|0|1|0|0||toggle", stereo } },
        { "od_wanderer", "Horizon Drive", Category::overdrive, no, no, "", "overdrive de 2 canais, do leve a distorcao",
          { "on1|Canal 1 (leve)|0|1|1|0||toggle", "vol1|Volume 1|0|10|5|0|knob|", "drive1|Drive 1|0|10|4|0|knob|",
            "tone1|Tone 1|0|10|5|0|knob|", "gain1|Gain 1 (alto)|0|1|0|0||toggle",
            "on2|Canal 2 (encorpado)|0|1|0|0||toggle", "vol2|Volume 2|0|10|5|0|knob|", "gain2|Gain 2|0|10|3|0|knob|",
            "treble2|Treble 2|0|10|5|0|knob|", "plus2|+/- (canal 2)|0|1|0|0||toggle",
            "order|Ordem|0|1|0|0||Canal 1 > 2;Canal 2 > 1", mono } },
        { "od_kilt10", "Multi Drive Plus", Category::overdrive, no, no, "",
          "overdrive e fuzz com seletor de ganho, versao ampliada",
          { "volume|Volume|0|10|5|0|knob|", "gain|Gain|0|10|4|0|knob|", "tone|Tone|0|10|5|0|knob|",
            "g1|G1 (overdrive)|0|1|0|0||toggle", "g2|G2 (fuzz)|0|1|0|0||toggle", "cut|Low-Cut|0|1|0|0||toggle", mono } },
        { "od_kiltv2", "Multi Drive", Category::overdrive, no, no, "", "overdrive e fuzz com seletor de ganho",
          { "volume|Volume|0|10|5|0|knob|", "gain|Gain|0|10|4|0|knob|", "tone|Tone|0|10|5|0|knob|",
            "g1|G1 (overdrive)|0|1|0|0||toggle", "g2|G2 (fuzz)|0|1|0|0||toggle",
            "cut|Cut (Flat = off)|0|1|0|0||toggle", mono } },
        { "od_benson", "Preamp Drive", Category::overdrive, no, no, "", "pre de amplificador valvulado em pedal",
          { "gain|Gain|0|10|4|0|knob|", "treble|Treble|0|10|5|0|knob|", "bass|Bass|0|10|5|0|knob|",
            "master|Master|0|10|5|0|knob|", mono } },
        { "od_glory", "Grace Overdrive", Category::overdrive, no, no, "", "overdrive transparente, preserva a guitarra",
          { "volume|Volume|0|10|5|0|knob|", "drive|Drive|0|10|4|0|knob|", "tone|Tone|0|10|5|0|knob|",
            "hicut|Hi-Cut|0|1|0|0||toggle", "gain|Gain (alto)|0|1|0|0||toggle", mono } },
        { "od_moonshine", "Classic OD", Category::overdrive, no, no, "", "overdrive classico com medios em evidencia",
          { "volume|Volume|0|10|5|0|knob|", "drive|Drive|0|10|4|0|knob|", "tone|Tone|0|10|5|0|knob|",
            "blend|Clean Blend|0|100|0|0|%|", "gain|Gain|0|1|0|0||+;-", mono } },
        { "od_protein", "Dual Overdrive", Category::overdrive, no, no, "", "dois overdrives em serie (verde e azul)",
          { "blueon|Blue|0|1|1|0||toggle", "bluelevel|Blue Level|0|10|5|0|knob|", "bluedrive|Blue Drive|0|10|4|0|knob|",
            "bluetone|Blue Tone|0|10|5|0|knob|", "greenon|Green|0|1|0|0||toggle",
            "greenlevel|Green Level|0|10|5|0|knob|", "greendrive|Green Drive|0|10|4|0|knob|",
            "greentone|Green Tone|0|10|5|0|knob|", "hicut|Hi-Cut|0|2|1|0||Bright;Normal;Dark",
            "lowcut|Green: corte de graves|0|1|0|0||toggle", "heavy|Green: clipagem forte|0|1|0|0||toggle",
            "asym|Green: assimetrico|0|1|0|0||toggle", mono } },
        { "boost_spark", "Mini Boost", Category::overdrive, no, no, "", "boost limpo compacto",
          { "boost|Boost|0|10|5|0|knob|", mono } },
        { "boost_ep", "Preamp Boost", Category::overdrive, no, no, "", "boost de pre que encorpa e da brilho",
          { "gain|Gain|0|10|5|0|knob|", "plus3|+3 dB|0|1|1|0||toggle", "bright|Bright|0|1|0|0||toggle", mono } },
        { "boost_germanium", "Germanium Boost", Category::overdrive, no, no, "", "boost de germanio, quente e saturado",
          { "volume|Volume|0|10|5|0|knob|", mono } },
        { "boost_katana", "Clean Boost", Category::overdrive, no, no, "", "boost limpo com muito ganho",
          { "level|Level|0|10|5|0|knob|", "mode|Modo|0|1|0|0||Clean;High Gain", mono } },
        { "pitch_micro", "Octaver", Category::pitch, no, no, "", "oitavador polifonico (oitava abaixo e acima)",
          { "dry|Dry|0|100|100|0|%|", "sub|Sub Octave|0|100|50|0|%|", "up|Octave Up|0|100|50|0|%|", mono } },
        { "pitch_ricochet", "Pitch Jump", Category::pitch, no, yes, "", "salto de afinacao momentaneo pelo footswitch",
          { "interval|Intervalo|0|11|10|0||-2 oitavas;-1 oitava;-5a;-4a;-3a;-2a;+2a;+3a;+4a;+5a;+1 oitava;+2 oitavas",
            "time|Time|0.01|2|0.15|0.3|s|", "return|Return|0.01|2|0.25|0.3|s|", "mix|Mix|0|100|100|0|%|",
            "mode|Modo|0|1|0|0||Trava;Ricochete", "engine|Tipo|0|1|0|0||Classic;Chords", mono } },
        { "pitch_whammy", "Pitch Pedal", Category::pitch, no, no, "", "mudanca de afinacao pelo pedal de expressao",
          { "mode|Modo|0|20|1|0||+2 oitavas;+1 oitava;+5a;+4a;-2a;-4a;-5a;-1 oitava;-2 oitavas;Dive bomb;"
            "Harmony -oit/+oit;Harmony -5a/-4a;Harmony -4a/-3a;Harmony +5a/+7a;Harmony +5a/+6a;Harmony +4a/+5a;"
            "Harmony +3a/+4a;Harmony +3m/+3a;Harmony +2a/+3a;Detune raso;Detune fundo",
            "position|Posicao do pedal|0|100|0|0|%|", "mix|Mix|0|100|100|0|%|", "engine|Tipo|0|1|0|0||Classic;Chords",
            mono } },
        { "rev_cloud", "Ambient", Category::reverb, yes, no, "", "ambiencia difusa e longa",
          join (reverbStart ("1|30|8|9"), { "diffusion|Diffusion|0|100|80|0|%|", stereo }) },
        { "rev_spring", "Spring", Category::reverb, yes, no, "", "mola de amplificador",
          join (reverbStart ("0.5|6|2|1.8"),
                { "dwell|Dwell|0|3|1|0||Clean;Combo;Tube;Overdrive", "springs|Molas|0|2|2|0||1;2;3", stereo }) },
        { "rev_plate", "Plate", Category::reverb, yes, no, "", "placa classica, brilhante e densa",
          join (reverbStart ("0.3|12|2.5|3.6"), { "size|Size|0|1|1|0||Small;Large", stereo }) },
        { "rev_hall", "Hall", Category::reverb, yes, no, "", "salao amplo e suave",
          join (reverbStart ("0.5|20|3|4.5"), { "size|Size|0|1|0|0||Concert;Arena", "mid|Mid|0|100|50|0|%|", stereo }) },
        { "rev_chamber", "Chamber", Category::reverb, yes, no, "", "camara de eco, quente e definida",
          join (reverbStart ("0.3|8|1.8|2.4"), { "color|Color|0|4|0|0||Estudio A;Estudio B;Pedra;Azulejo;Eco",
                                                 "size|Size|0|100|50|0|%|", "diffusion|Diffusion|0|100|70|0|%|",
                                                 stereo }) },
        { "rev_room", "Room", Category::reverb, yes, no, "", "sala pequena e natural",
          join (reverbStart ("0.2|6|1.2|1.8"),
                { "size|Size|0|1|0|0||Studio;Club", "diffusion|Diffusion|0|100|70|0|%|", stereo }) },
        { "rev_shimmer", "Shimmer", Category::reverb, yes, no, "", "reverb com oitavas acima, etereo",
          join (reverbStart ("1|30|6|9"),
                { "shift1|Shift 1|0|8|6|0||-1 oitava;-5a;-4a;+3a;+4a;+5a;+1 oitava;+1 oitava e 5a;+2 oitavas",
                  "shift2|Shift 2|0|9|0|0||Desligado;-1 oitava;-5a;-4a;+3a;+4a;+5a;+1 oitava;+1 oitava e 5a;+2 oitavas",
                  "amount|Amount|0|100|50|0|%|", "mode|Mode|0|2|1|0||Input;Regen;Input + Regen", stereo }) },
        { "rev_glitz", "Sparkle Reverb", Category::reverb, yes, no, "", "reverb brilhante que floresce",
          { "decay|Decay|1|30|6|9|s|", predelay, "mix|Mix|0|100|35|0|%|", "mod|Mod|0|100|30|0|%|",
            "lowend|Low End|0|100|50|0|%|", "bloom|Bloom|0|100|50|0|%|", "feedback|Feedback|0|100|30|0|%|",
            "lowcut|Low Cut|20|1000|80|150|Hz|", "highcut|High Cut|1000|20000|9000|6000|Hz|", stereo } },
        { "util_volume", "Volume", Category::utilities, no, no, "", "tambem pedal de volume (ligue ao pedal de expressao)",
          { "volume|Volume|0|100|100|0|%|", "taper|Curva|0|1|0|0||Logaritmica;Linear", "pan|Pan|-100|100|0|0|%|",
            "width|Largura|0|200|100|0|%|", stereo } },
        { "util_gain", "Gain", Category::utilities, no, no, "", "", { "gain|Gain|-24|24|0|0|dB|", stereo } },
        { "util_freeze", "Freeze", Category::utilities, no, yes, "", "congela o som e sustenta",
          { "mode|Modo|0|2|0|0||Fast;Slow;Latch", "effect|Effect|0|100|80|0|%|", "dry|Dry|0|100|100|0|%|", stereo } },
    };
    return rows;
}
} // namespace

// Walks registry and table side by side and compares each column of the entry, then each parameter
// as text. Because the pairing is by position, an entry moved within the catalogue fails even if
// its content is unchanged, and the entries it displaced fail with it.
TEST (CatalogueEntries, EveryEntryMatchesItsRowInTableOrder)
{
    const auto& types = rig::BlockRegistry::all();
    // Must stop the test when it fails: the loop runs over the registry and uses the same index in
    // the table, so a registry with more entries than rows would read past the table's end.
    ASSERT_EQ (types.size(), cases().size());

    for (size_t i = 0; i < types.size(); ++i)
    {
        const auto& c = cases()[i];
        const auto& type = types[i];
        // Names the row that was expected at this position. After a misplaced entry, the id
        // comparison below shows which type was found instead.
        SCOPED_TRACE (c.id);
        // These are checks that let the test go on, so one run reports every column that differs
        // in a row.
        EXPECT_EQ (type.id, c.id);
        EXPECT_EQ (type.name, c.name);
        EXPECT_EQ (type.category, c.category);
        EXPECT_EQ (type.tail, c.tail);
        EXPECT_EQ (type.selfBypass, c.selfBypass);
        EXPECT_EQ (type.fileWildcard, c.files);
        EXPECT_EQ (type.description, c.description);

        // Guards the indexing of type.params below. A wrong count ends the whole test here, so the
        // entries after this one stay unchecked until it is put right.
        ASSERT_EQ (type.params.size(), c.params.size());
        // Comparing whole lines shows the expected and the actual parameter in full, and the index
        // in the message says which slot it is. For "util_volume", parameter 2 must read
        // "pan|Pan|-100|100|0|0|%|".
        for (size_t p = 0; p < c.params.size(); ++p)
            EXPECT_EQ (describe (type.params[p]), c.params[p]) << "parameter " << p;
    }
}
