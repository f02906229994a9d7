#pragma once

#include "app/footswitches/Tempo.h"

namespace tv
{
/** Reads the host position the audio thread last published. */
struct TempoProbe
{
    const Tempo& tempo;

    /** In quarter notes, -1 when the host reports none. */
    double hostPpq() const { return tempo.hostPpq.load(); }
    bool isHostPlaying() const { return tempo.hostPlaying.load(); }
};
} // namespace tv
