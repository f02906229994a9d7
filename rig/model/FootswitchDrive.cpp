/*
 * Sends a resolved row's on or off values to its blocks, as live parameter values or as on states
 * of a scene.
 */
#include "rig/model/FootswitchDrive.h"

namespace rig
{
namespace
{
    void runFunction (const FootswitchDrive::Run& run, bool footswitchOn, int scene) noexcept
    {
        const float value = footswitchOn ? run.on : run.off;
        if (run.param >= 0)
        {
            run.block->setLiveValue (run.param, value);
            return;
        }
        // Exactly 0.5 counts as off.
        run.block->setOnInScene (value > 0.5f, scene);
    }
} // namespace

void FootswitchDrive::apply (bool on, int scene) const noexcept
{
    for (auto* block : switched)
        block->setOnInScene (on, scene);
    // Functions go last, so where one drives the on state of a block switched above, its value
    // wins.
    applyFunctions (on, scene);
}

void FootswitchDrive::applyFunctions (bool on, int scene) const noexcept
{
    for (const auto& run : runs)
        runFunction (run, on, scene);
}

void FootswitchDrive::applyParameters (bool on, int scene) const noexcept
{
    for (const auto& run : runs)
        if (run.param >= 0)
            runFunction (run, on, scene);
}
} // namespace rig
