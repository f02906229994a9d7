/*
 * Keeps the last confirmed interface in two places: its signature in memory, behind a lock, and
 * its names, rate, buffer size and channels in the settings, read again at each call. The
 * constructor loads the signature, confirm() replaces both, and applyTo() turns the saved values
 * back into a setup. Channels are saved as a first input and an output pair number, which
 * applyTo() expands into channel ranges.
 */
#include "services/audio/session/ConfirmedInterface.h"

#include "services/audio/session/DeviceTypes.h"
#include "services/settings/SettingKeys.h"

#include <algorithm>

namespace services
{
namespace keys = settingKeys;

ConfirmedInterface::ConfirmedInterface (juce::PropertiesFile& settingsFile)
    : settings (settingsFile)
{
    if (const auto saved = settingsFile.getValue (keys::audioConfirmed); saved.isNotEmpty())
        confirmedSignature = DeviceSignature::saved (saved);
}

std::optional<DeviceSignature> ConfirmedInterface::signature() const
{
    const juce::ScopedLock lock (signatureLock);
    return confirmedSignature;
}

juce::String ConfirmedInterface::name() const
{
    // One copy serves both the test and the read, so a confirm() in between cannot change the
    // answer halfway.
    const auto confirmedNow = signature();
    return confirmedNow ? confirmedNow->deviceName() : juce::String();
}

juce::String ConfirmedInterface::typeName() const
{
    const auto confirmedNow = signature();
    return confirmedNow ? confirmedNow->typeName() : juce::String();
}

juce::String ConfirmedInterface::outputName() const
{
    return settings.getValue (keys::audioOut);
}

juce::String ConfirmedInterface::inputName() const
{
    return settings.getValue (keys::audioIn);
}

int ConfirmedInterface::bufferSize() const
{
    return settings.getIntValue (keys::audioBuffer, 0);
}

void ConfirmedInterface::confirm (juce::AudioIODevice& device, const DeviceSignature& newSignature,
                                  const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    {
        // The lock covers the signature alone and is released before the settings are written, so
        // a reader on the device's thread waits only for this assignment.
        const juce::ScopedLock lock (signatureLock);
        confirmedSignature = newSignature;
    }
    const int firstInput = device.getActiveInputChannels().findNextSetBit (0);
    const int firstOutput = device.getActiveOutputChannels().findNextSetBit (0);
    settings.setValue (keys::audioConfirmed, newSignature.text());
    settings.setValue (keys::audioOut, setup.outputDeviceName);
    settings.setValue (keys::audioIn, setup.inputDeviceName);
    settings.setValue (keys::audioRate, device.getCurrentSampleRate());
    settings.setValue (keys::audioBuffer, device.getCurrentBufferSizeSamples());
    settings.setValue (keys::audioInputChannel, std::max (firstInput, 0));
    // With no active channel findNextSetBit gives -1, saved as 0. First output 2 becomes pair 1,
    // which applyTo() turns back into channels 2 and 3.
    settings.setValue (keys::audioOutputPair, std::max (firstOutput, 0) / 2);
}

juce::AudioDeviceManager::AudioDeviceSetup ConfirmedInterface::applyTo (juce::AudioDeviceManager::AudioDeviceSetup setup) const
{
    setup.outputDeviceName = outputName();
    setup.inputDeviceName = inputName();
    setup.sampleRate = settings.getDoubleValue (keys::audioRate, keys::defaultAudioRate);
    setup.bufferSize = settings.getIntValue (keys::audioBuffer, keys::defaultAudioBuffer);
    setup.inputChannels = channelRange (settings.getIntValue (keys::audioInputChannel, 0), 1);
    // With this flag on, JUCE would choose the channels itself.
    setup.useDefaultInputChannels = false;
    setup.outputChannels = channelRange (2 * settings.getIntValue (keys::audioOutputPair, 0), 2);
    setup.useDefaultOutputChannels = false;
    return setup;
}
} // namespace services
