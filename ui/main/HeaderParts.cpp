/*
 * Hands the header its references to the processor's parts, which must outlive it; only the
 * standalone flag is copied.
 */
#include "ui/main/HeaderParts.h"

namespace ui
{
HeaderParts::HeaderParts (const tv::ProcessorParts& p)
    : changes (p.changes),
      tuner (p.tuner),
      footswitches (p.footswitches),
      tempo (p.tempo),
      presets (p.presets),
      midiControl (p.midiControl),
      rig (p.rig),
      controls (p.controls),
      meters (p.meters),
      road (p.road),
      standalone (p.standalone)
{
}
} // namespace ui
