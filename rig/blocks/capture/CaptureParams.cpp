/*
 * Lists the capture block's controls with their ranges and defaults, which NamAmpBlock reads by
 * position.
 */
#include "rig/blocks/capture/CaptureParams.h"

#include "rig/model/ParamBuilders.h"

namespace rig
{
std::vector<ParamSpec> captureParams()
{
    // The order must match the captureParam enum: with an entry moved, settings() and
    // iconVariant() would read the wrong control.
    return {
        param ("in", "Ganho entrada", -24, 24, 0, 0, "dB"),
        param ("level", "Nivel", -24, 24, 0, 0, "dB"),
        toggle ("calib", "Calibrar entrada", 1),
        param ("iface", "Interface (dBu)", -10, 30, 12, 0, "dBu"),
        toggle ("norm", "Normalizar volume", 1),
        choice ("captype", "Tipo de captura", 0, { "Automatico", "Amp", "Amp + Caixa", "Pedal" }),
    };
}
} // namespace rig
