/*
 * Ties the named delay parameter indices to the parameter ids of the delay types. Each row gives a
 * block type, an index constant and the id expected at that index, and the shared helper receives
 * the whole table in one call.
 */
#include "rig/blocks/delay/DelayParams.h"
#include "tests/rig/blocks/NamedParams.h"

TEST (DelayParams, NamedIndicesFindTheirParameters)
{
    using namespace rig;
    using namespace rig::delayParam;
    // Time and sync keep their qualifier because the C library has global functions of the same
    // names, which the using directives would make ambiguous. Common indices such as repeats and
    // mix are listed for both the digital and the tape type, while highPass comes from each type's
    // own scope, since one id may sit at a different index in each.
    blocktest::expectNamedParams ({
        // clang-format off
        { "dly_digital", delayParam::time, "time" }, { "dly_digital", delayParam::sync, "sync" }, { "dly_digital", repeats, "repeats" },
        { "dly_digital", mix, "mix" }, { "dly_digital", filter, "filter" }, { "dly_digital", grit, "grit" },
        { "dly_digital", speed, "speed" }, { "dly_digital", depth, "depth" },
        { "dly_digital", digital::smear, "smear" }, { "dly_digital", digital::highPass, "highpass" },
        { "dly_digital", digital::dynamics, "dynamics" },
        { "dly_dual", dual::ratio, "ratio" }, { "dly_dual", dual::repeats2, "repeats2" },
        { "dly_dual", dual::repeats2Tracks, "rep2track" }, { "dly_dual", dual::mix2, "mix2" },
        { "dly_dual", dual::mix2Tracks, "mix2track" }, { "dly_dual", dual::highPass, "highpass" },
        { "dly_dual", dual::config, "config" },
        { "dly_tape", delayParam::time, "time" }, { "dly_tape", repeats, "repeats" }, { "dly_tape", mix, "mix" },
        { "dly_tape", age, "age" }, { "dly_tape", bias, "bias" }, { "dly_tape", crinkle, "crinkle" },
        { "dly_tape", wow, "wow" }, { "dly_tape", tape::lowEnd, "lowend" }, { "dly_tape", tape::tapeSpeed, "tapespeed" },
        { "dly_swell", swell::rise, "rise" }, { "dly_swell", swell::smear, "smear" },
        { "dly_swell", swell::highPass, "highpass" },
        { "dly_reverse", reverse::smear, "smear" }, { "dly_reverse", reverse::highPass, "highpass" },
        { "dly_pingpong", filter, "filter" }, { "dly_pingpong", pingPong::pattern, "pattern" },
        { "dly_pingpong", pingPong::smear, "smear" }, { "dly_pingpong", pingPong::highPass, "highpass" },
        // clang-format on
    });
}
