#include "ui/stage/GigViewParts.h"

#include "app/BrevoxProcessor.h"

namespace ui
{
GigViewParts::GigViewParts (BrevoxProcessor& p)
    : footswitches (p.footswitches),
      presets (p.presets),
      tempo (p.tempo),
      controls (p.controls),
      meters (p.meters),
      rig (p.rig),
      externalFx (p.externalFx),
      tuner (p.tuner),
      status (p.status)
{
}
} // namespace ui
