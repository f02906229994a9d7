/*
 * Passes the screen's choices straight to and from the settings file, keeping no copy; a setter
 * calls `changed` last, even for an unchanged value, so a reader then gets the new one.
 */
#include "services/audio/session/SetupScreenSettings.h"

#include "services/settings/SettingKeys.h"

#include <utility>

namespace services
{
namespace keys = settingKeys;

SetupScreenSettings::SetupScreenSettings (juce::PropertiesFile& settingsFile, AudioSessionRoad& audioRoad,
                                          std::function<void()> onChanged)
    : settings (settingsFile), road (audioRoad), changed (std::move (onChanged))
{
    road.setMonoOutput (getMono());
}

bool SetupScreenSettings::getLetRing() const
{
    // Unset counts as ringing out; a stored text other than "ring" reads as false.
    return settings.getValue (keys::signalLoss, "ring") == "ring";
}

void SetupScreenSettings::setLetRing (bool letRing)
{
    settings.setValue (keys::signalLoss, letRing ? "ring" : "cut");
    changed();
}

bool SetupScreenSettings::getMono() const
{
    return settings.getBoolValue (keys::monoOutput, false);
}

void SetupScreenSettings::setMono (bool mono)
{
    settings.setValue (keys::monoOutput, mono);
    // Before `changed`, so that whoever it notifies finds road and file agreeing.
    road.setMonoOutput (mono);
    changed();
}

bool SetupScreenSettings::getConfirmed (const juce::String& item) const
{
    return settings.getBoolValue (keys::setupAnswerPrefix + item, false);
}

void SetupScreenSettings::setConfirmed (const juce::String& item, bool value)
{
    settings.setValue (keys::setupAnswerPrefix + item, value);
    changed();
}
} // namespace services
