/*
 * Looks up every rig parameter's atomic once, in the constructor, so later reads index a stored
 * pointer instead of searching by text id. Writes take the other road: the setters build the same
 * id and go through the parameter object, which notifies the host. Rows and pedals count from 0 in
 * code and from 1 in the ids.
 */
#include "app/processor/ControlParameters.h"

#include <cmath>

namespace tv
{
ControlParameters::ControlParameters (juce::AudioProcessorValueTreeState& tree) : parameters (tree)
{
    inGainParam = parameters.getRawParameterValue ("in_gain");
    outGainParam = parameters.getRawParameterValue ("out_gain");
    snapshotParam = parameters.getRawParameterValue ("snapshot");
    for (int row = 0; row < rig::Rig::numFootswitches; ++row)
        footswitchParams[(size_t) row] = parameters.getRawParameterValue (footswitchParameterId (row));
    for (int pedal = 0; pedal < rig::Rig::numPedals; ++pedal)
        pedalParams[(size_t) pedal] = parameters.getRawParameterValue (pedalParameterId (pedal));
}

juce::String ControlParameters::footswitchParameterId (int row)
{
    // Row 0 gives "fs1". The constructor and the setter both build the id here, so reads and
    // writes meet on one parameter.
    return "fs" + juce::String (row + 1);
}

juce::String ControlParameters::pedalParameterId (int pedal)
{
    return "exp" + juce::String (pedal + 1);
}

void ControlParameters::setPlainParameter (const juce::String& id, float plainValue)
{
    // The host-facing setter takes a normalised value, so the plain one is converted through the
    // parameter's own range. An unknown id changes nothing.
    if (auto* param = parameters.getParameter (id))
        param->setValueNotifyingHost (parameters.getParameterRange (id).convertTo0to1 (plainValue));
}

void ControlParameters::setFootswitch (int row, bool on)
{
    setPlainParameter (footswitchParameterId (row), on ? 1.0f : 0.0f);
}

void ControlParameters::selectScene (int scene)
{
    setPlainParameter ("snapshot", (float) juce::jlimit (0, rig::Rig::numScenes - 1, scene));
}

void ControlParameters::setPedal (int pedal, float position)
{
    setPlainParameter (pedalParameterId (pedal), position);
}

bool ControlParameters::footswitchOn (int row) const
{
    return footswitchParams[(size_t) row]->load() > 0.5f;
}

float ControlParameters::rawScene() const
{
    return snapshotParam != nullptr ? snapshotParam->load() : 0.0f;
}

rig::Rig::Controls ControlParameters::controls() const noexcept
{
    rig::Rig::Controls controls;
    // Rounded before it is limited: 1.6 selects scene 2, and a value beyond the last scene selects
    // the last.
    controls.scene = juce::jlimit (0, rig::Rig::numScenes - 1, (int) std::lround (snapshotParam->load (std::memory_order_relaxed)));
    for (size_t row = 0; row < controls.footswitches.size(); ++row)
        controls.footswitches[row] = footswitchParams[row]->load (std::memory_order_relaxed) > 0.5f;
    for (size_t pedal = 0; pedal < controls.pedals.size(); ++pedal)
        controls.pedals[pedal] = pedalParams[pedal]->load (std::memory_order_relaxed);
    return controls;
}
} // namespace tv
