/*
 * Ties the index constants in rig::modParam to the parameter ids of the modulation blocks. Code
 * that reaches a parameter by position depends on this match, since a reordered list would still
 * compile and quietly steer the wrong control.
 */
#include "rig/blocks/modulation/ModulationParams.h"
#include "tests/rig/blocks/NamedParams.h"

TEST (ModulationParams, NamedIndicesFindTheirParameters)
{
    using namespace rig::modParam;
    // A row holds the block's type id, the constant and the parameter id expected at that index.
    // Names such as rate and depth recur in several scopes, so the scope must belong to the block
    // named in the same row. A constant is checked only if it has a row here.
    blocktest::expectNamedParams ({
        // clang-format off
        { "mod_juliet", juliet::rate, "rate" }, { "mod_juliet", juliet::depth, "depth" }, { "mod_juliet", juliet::lag, "lag" },
        { "mod_juliet", juliet::dcv, "dcv" }, { "mod_juliet", juliet::wave, "wave" }, { "mod_juliet", juliet::drift, "drift" },
        { "mod_juliet", juliet::rate2, "rate2" }, { "mod_juliet", juliet::ramp, "ramp" }, { "mod_juliet", juliet::sync, "sync" },
        { "mod_basictrem", basicTrem::rate, "rate" }, { "mod_basictrem", basicTrem::depth, "depth" },
        { "mod_basictrem", basicTrem::volume, "volume" }, { "mod_basictrem", basicTrem::shape, "shape" },
        { "mod_basictrem", basicTrem::spread, "spread" },
        { "mod_monolith", monolith::depth, "depth" }, { "mod_monolith", monolith::rate, "rate" },
        { "mod_monolith", monolith::div, "div" }, { "mod_monolith", monolith::shape, "shape" },
        { "mod_monolith", monolith::volume, "volume" }, { "mod_monolith", monolith::mode, "mode" },
        { "mod_monolith", monolith::spread, "spread" },
        { "mod_rotary", rotary::volume, "volume" }, { "mod_rotary", rotary::intensity, "intensity" },
        { "mod_rotary", rotary::speed, "speed" }, { "mod_rotary", rotary::room, "room" },
        { "mod_supreme", supreme::speed, "speed" }, { "mod_supreme", supreme::depth, "depth" },
        { "mod_supreme", supreme::time, "time" }, { "mod_supreme", supreme::dimension, "dimension" },
        { "mod_supreme", supreme::vibrato, "vibrato" },
        // clang-format on
    });
}
