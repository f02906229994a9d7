/*
 * Grades peaks, dropouts, load and latency against fixed limits and words the result for the setup
 * screen. measure() gathers the session's and the meters' figures into three verdicts, then lets
 * markNoInterface overwrite them when no device runs. The meter lines take another path:
 * meterReadings makes a snapshot, and guitarValue and outputValue turn it into a text and a
 * colour. deviceState reads the session alone. Nothing is kept between calls.
 */
#include "ui/setup/AudioSetupVerdicts.h"

#include "app/meters/Meters.h"
#include "ui/setup/AudioSetupTexts.h"
#include "ui/text/Translation.h"

#include <algorithm>

namespace ui::audioSetup
{
// A level outside 0 to 2 also comes out red, so an unexpected value shows as a problem.
juce::Colour levelColour (int level)
{
    return level == 0 ? kGreen : level == 1 ? kYellow : kRed;
}

// The limits are tested upwards, so each test can assume the earlier ones failed. Both ends of the
// good range belong to it: -24.0 and -9.0 read "bom", while -0.5 already reads "CLIP".
LevelWord guitarLevel (double p)
{
    if (p < -50.0)
        return { tr ("sem sinal"), kGrey };
    if (p < -24.0)
        return { tr ("baixo"), kYellow };
    if (p <= -9.0)
        return { tr ("bom"), kGreen };
    if (p < -0.5)
        return { tr ("alto"), kYellow };
    return { "CLIP", kRed };
}

LevelWord outputLevel (double q)
{
    if (q < -45.0)
        return { tr ("sem sinal"), kGrey };
    // Clipping must be tested before the -3 limit, which would claim it as "alto". Exactly -3.0
    // and -18.0 still read "bom".
    if (q >= -0.1)
        return { "CLIP", kRed };
    if (q > -3.0)
        return { tr ("alto"), kYellow };
    if (q < -18.0)
        return { tr ("baixo"), kYellow };
    return { tr ("bom"), kGreen };
}

MeterReadings meterReadings (const services::AudioSession& session, const tv::Meters& meters)
{
    if (session.runningDevice() == nullptr)
        return {};
    // Filled by position, so the order must follow the fields of MeterReadings: the guitar's level
    // and hold, then both output levels, then both output holds.
    return { true,
             meters.level (tv::Meters::rawInputMeter), meters.hold (tv::Meters::rawInputMeter),
             meters.level (tv::Meters::outputLeftMeter), meters.level (tv::Meters::outputRightMeter),
             meters.hold (tv::Meters::outputLeftMeter), meters.hold (tv::Meters::outputRightMeter) };
}

LevelWord guitarValue (const MeterReadings& r)
{
    if (! r.live)
        return { tr ("sem leitura"), kGrey };
    // The word and the printed figure come from the same held peak, so they cannot disagree.
    const auto level = guitarLevel (r.guitarHold);
    return { guitarValueLine (r.guitarHold, level.word), level.colour };
}

LevelWord outputValue (const MeterReadings& r, bool mono)
{
    if (! r.live)
        return { tr ("sem leitura"), kGrey };
    // One word judges both sides by the louder, in stereo too: left -30 with right -2 reads
    // "alto", though both figures are printed.
    const auto level = outputLevel (juce::jmax (r.leftHold, r.rightHold));
    return { outputValueLine (mono, r.leftHold, r.rightHold, level.word), level.colour };
}

// Uses the limits of outputLevel, so the verdict and the meter's word change at the same peaks; a
// change to one needs the other. The target named in the detail is narrower than the range graded
// 0, which runs from -18 to -3.
Measured outputLevelVerdict (double p)
{
    Measured m;
    m.detail = tr ("Picos dos ultimos 10 s:") + " " + dbText (p) + " dBFS" + separator
             + tr ("alvo -12 a -6, atencao acima de -3");
    const auto judge = [&m] (int level, const char* title) {
        m.level = level;
        m.title = tr (title);
    };
    if (p >= -0.1)
        judge (2, "Saida clipando: abaixe o VOLUME");
    else if (p > -3.0)
        judge (1, "Nivel de saida perto do limite");
    else if (p < -45.0)
        judge (1, "Sem sinal na saida: toque ou use o Som de teste");
    else if (p < -18.0)
        judge (1, "Nivel de saida baixo");
    else
        judge (0, "Nivel de saida com folga");
    return m;
}

namespace
{
/** A count and its noun, in the singular for one. */
juce::String count (int n, const char* one, const char* many)
{
    return juce::String (n) + " " + tr (n == 1 ? one : many);
}
} // namespace

Measured audioHealthVerdict (int dropouts, double load, int graphDropouts)
{
    // The load is graded after rounding, so the limits of 75 and 95 apply to the same whole
    // percentage the detail prints.
    const int cpu = roundHalfEven (load * 100.0);
    Measured m;
    m.detail = (dropouts >= 0 ? count (dropouts, "falha no ultimo minuto", "falhas no ultimo minuto")
                              : tr ("falhas: a interface nao informa"))
             + separator + "CPU " + juce::String (cpu) + "%";
    // Holes the graph made while the program kept time ask for no larger buffer: the server ran late for everyone.
    // Only the program's own late cycles do.
    const int graphs = std::clamp (graphDropouts, 0, std::max (dropouts, 0));
    // An unreported count of -1 clamps `graphs` to 0 and leaves `own` at -1, so the dropout tests
    // fail and the CPU alone decides.
    const int own = dropouts - graphs;
    // The order sets the blame. With 7 dropouts, 3 of them the graph's, `own` is 4 and the larger
    // buffer is advised. With 5, 4 of them the graph's, at 40% CPU, `own` is 1 and the server is
    // named, at level 2 because the total exceeds 3. From 75% CPU the server is no longer blamed.
    if (own > 3 || cpu >= 95)
        m = { 2, tr ("Falhas no audio: use um buffer maior"), m.detail };
    else if (graphs > 0 && graphs >= own && cpu < 75)
        m = { dropouts > 3 ? 2 : 1, tr ("Falhas do servidor de audio, nao do app: feche o que pesa no sistema"), m.detail };
    else if (own > 0 || cpu >= 75)
        m = { 1, tr ("Audio no limite: se estalar, use um buffer maior"), m.detail };
    else
        m = { 0, tr ("Audio estavel"), m.detail };
    return m;
}

Measured latencyVerdict (double latencyMs)
{
    // The unrounded latency is graded, so 10.4 ms prints "~10 ms" and still asks for attention.
    return { latencyMs > 10.0 ? 1 : 0, tr ("Latencia"),
             "~" + juce::String (roundHalfEven (latencyMs)) + " ms "
                 + tr ("informados pela interface + buffer. Atencao acima de ~10 ms.") };
}

// Depends on the order measure() builds. The third verdict keeps its title, which only names the
// quantity; the second gets a neutral one because its own would still state a judgement of the
// audio.
void markNoInterface (std::array<Measured, 3>& verdicts, bool looking)
{
    for (auto& v : verdicts)
    {
        v.level = looking ? 1 : 2;
        v.detail = tr (looking ? "O Play tocado agora vale quando ela abrir." : "Conecte a interface e toque em Procurar de novo.");
    }
    verdicts[0].title = tr (looking ? "Procurando a interface..." : "Sem interface de audio");
    verdicts[1].title = tr ("Estabilidade do audio");
}
DeviceState deviceState (const services::AudioSession& session)
{
    // The search comes before the loss because the session can report both at once, and a first
    // search should not read as a disconnected cable.
    if (session.isLooking() && session.runningDevice() == nullptr)
        return { tr ("Procurando a interface..."), tr ("O Play tocado agora vale quando ela abrir."), kYellow };
    // Tested before the running device, since one may be open while the chosen interface is still
    // lost.
    if (session.isLost())
        return { tr ("Interface desconectada") + ": " + session.getConfirmedName(),
                 tr (session.isServerAway()
                         ? "O servidor de audio parou: o app volta a usar a mesma interface e os mesmos ajustes quando ele voltar. Depois toque em Play."
                         : "Reconecte o cabo: o app volta a usar a mesma interface e os mesmos ajustes. Depois toque em Play."),
                 kRed };
    auto* device = session.runningDevice();
    if (device == nullptr)
        return { tr ("Nenhuma interface encontrada"), tr ("Conecte a interface e toque em Procurar de novo."), kRed };

    auto counts = count (device->getInputChannelNames().size(), "entrada", "entradas") + separator
                + count (device->getOutputChannelNames().size(), "saida", "saidas");
    // A negative index means no listed choice is current; testing it first keeps it from being
    // cast into a huge list index.
    const int current = session.interfaceChoices().current();
    if (current >= 0 && ! session.interfaceChoices().list()[(size_t) current].sameDevice)
        return { tr ("Interface identificada"),
                 counts + separator + tr ("sem entrada de instrumento: use uma interface de audio"), kYellow };
    return { tr ("Interface identificada"), counts, kGreen };
}

std::array<Measured, 3> measure (const services::AudioSession& session, const tv::Meters& meters)
{
    std::array<Measured, 3> verdicts { outputLevelVerdict (meters.getOutputPeakMax10s()),
                                       audioHealthVerdict (session.deviceFigures().dropoutsInLastMinute(), meters.getProcessLoad(),
                                                           session.deviceFigures().graphDropoutsInLastMinute()),
                                       latencyVerdict (session.deviceFigures().latencyMs()) };
    // Runs last because it must replace the levels and details just worked out from the figures.
    if (session.runningDevice() == nullptr)
        markNoInterface (verdicts, session.isLooking());
    return verdicts;
}
} // namespace ui::audioSetup
