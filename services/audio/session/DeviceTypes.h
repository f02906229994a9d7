#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace services
{
/** The device manager's type named `name` (JUCE's name, or the program's that took its place); nullptr when it has
    none. Message thread. */
juce::AudioIODeviceType* deviceTypeNamed (juce::AudioDeviceManager& manager, const juce::String& name);

/** The channels `first` to `first + count - 1`, exactly. */
juce::BigInteger channelRange (int first, int count);

/** The manager's current device type, else its first; nullptr when it has none. Message thread. */
juce::AudioIODeviceType* currentDeviceType (juce::AudioDeviceManager& manager);

/** The interface `type` offers by default on one side, as its last scan listed it: its default one, else its
    first; empty when it lists none. Message thread. */
juce::String defaultInterface (const juce::AudioIODeviceType& type, bool forInput);
/** The manager's setup with `rate` and `bufferSize` where its current device offers them, its own figures
    otherwise. Message thread. */
juce::AudioDeviceManager::AudioDeviceSetup setupOffering (juce::AudioDeviceManager& manager, double rate, int bufferSize);
/** Lets a current device of `type` that is gone (DeviceSignature.h) go, then scans `type`. Message thread. */
void letDeadDeviceGoAndScan (juce::AudioDeviceManager& manager, juce::AudioIODeviceType& type);
} // namespace services
