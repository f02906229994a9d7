/*
 * Bundles references to the processor's members for the views; only the standalone flag is a copy.
 */
#include "ui/ViewParts.h"

#include "app/BrevoxProcessor.h"

namespace ui
{
ViewParts viewPartsOf (BrevoxProcessor& p)
{
    // The values are matched by position, so their order must follow the struct's declaration.
    return { p,
             p.parameters,
             p.settings,
             p.controls,
             p.status,
             p.tuner,
             p.rig,
             p.externalFx,
             p.presets,
             p.meters,
             p.road,
             p.blockPresets,
             p.tempo,
             p.footswitches,
             p.midiControl,
             p.wrapperType == juce::AudioProcessor::wrapperType_Standalone };
}
} // namespace ui
