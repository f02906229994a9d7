/*
 * Binds each reference of the stage view's parts to its counterpart in the processor's parts; the
 * constructor taking the processor delegates to the other one.
 */
#include "ui/stage/GigViewParts.h"

#include "app/BrevoxProcessor.h"

namespace ui
{
GigViewParts::GigViewParts (const tv::ProcessorParts& p)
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

GigViewParts::GigViewParts (BrevoxProcessor& processor) : GigViewParts (processor.parts())
{
}
} // namespace ui
