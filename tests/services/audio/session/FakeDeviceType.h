#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <map>

namespace testing_support
{
/**
    What the fake device type offers: which interfaces are plugged in, which fail to open (taken by another
    program), and the figures its devices report. Tests change it and call `listChanged` as a real type does
    when an interface comes or goes.
*/
struct FakeAudioWorld
{
    juce::String typeName = "Fake";
    bool separateInputsAndOutputs = true;
    juce::StringArray outputs { "Desk", "Spare" };
    juce::StringArray inputs { "Desk", "Spare" };
    juce::StringArray busy;
    int defaultOutput = 0, defaultInput = 0;
    juce::Array<double> sampleRates { 44100.0, 48000.0, 96000.0 };
    juce::Array<int> bufferSizes { 64, 128, 256 };
    int defaultBufferSize = 128;
    int inputLatency = 32, outputLatency = 64;
    int xruns = 0; // the dropouts every device reports so far; -1: they report none
    std::map<juce::String, int> openAttempts; // by output name
    std::function<void()> whileOpening;       // called in each attempt, as long as an open takes
    /** Channel names by device name; a device not listed has two inputs and four outputs. */
    std::map<juce::String, juce::StringArray> inputChannels, outputChannels;

    juce::StringArray inputChannelsOf (const juce::String& device) const
    {
        const auto found = inputChannels.find (device);
        return found != inputChannels.end() ? found->second : juce::StringArray { "In 1", "In 2" };
    }
    juce::StringArray outputChannelsOf (const juce::String& device) const
    {
        const auto found = outputChannels.find (device);
        return found != outputChannels.end() ? found->second : juce::StringArray { "Out 1", "Out 2", "Out 3", "Out 4" };
    }
};

/** A device that never runs a thread: it starts and stops its callback when asked and reports the world's figures.
    Its inputs are those of the input device it was opened with (an output paired with another's input). */
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& name, FakeAudioWorld& w, const juce::String& inputDevice = {})
        : juce::AudioIODevice (name, w.typeName),
          world (w),
          inputNames (w.inputChannelsOf (inputDevice.isNotEmpty() ? inputDevice : name)),
          outputNames (w.outputChannelsOf (name))
    {
    }
    ~FakeDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return outputNames; }
    juce::StringArray getInputChannelNames() override { return inputNames; }
    juce::Array<double> getAvailableSampleRates() override { return world.sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return world.bufferSizes; }
    int getDefaultBufferSize() override { return world.defaultBufferSize; }

    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double rate, int buffer) override
    {
        activeInputs = ins;
        activeOutputs = outs;
        activeInputs.setRange (inputNames.size(), activeInputs.getHighestBit() + 1, false);
        activeOutputs.setRange (outputNames.size(), activeOutputs.getHighestBit() + 1, false);
        sampleRate = rate;
        bufferSize = buffer;
        opened = true;
        return {};
    }
    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* cb) override
    {
        if (cb != nullptr)
            cb->audioDeviceAboutToStart (this);
        callback = cb;
    }
    void stop() override
    {
        if (auto* cb = std::exchange (callback, nullptr))
            cb->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return world.outputLatency; }
    int getInputLatencyInSamples() override { return world.inputLatency; }
    int getXRunCount() const noexcept override { return world.xruns; }

private:
    FakeAudioWorld& world;
    const juce::StringArray inputNames, outputNames;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeInputs, activeOutputs;
    double sampleRate = 0.0; // as a real device's before its first open
    int bufferSize = 128;
    bool opened = false;
};

class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeDeviceType (FakeAudioWorld& w) : juce::AudioIODeviceType (w.typeName), world (w) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputs) const override { return wantInputs ? world.inputs : world.outputs; }
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? world.defaultInput : world.defaultOutput; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr ? -1 : getDeviceNames (asInput).indexOf (device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return world.separateInputsAndOutputs; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        const auto name = outputName.isNotEmpty() ? outputName : inputName;
        ++world.openAttempts[name];
        if (world.whileOpening)
            world.whileOpening();
        if (world.busy.contains (name))
            return nullptr;
        return new FakeDevice (name, world, inputName);
    }

    /** Tells the device manager that interfaces came or went. */
    void listChanged() { callDeviceChangeListeners(); }

private:
    FakeAudioWorld& world;
};
} // namespace testing_support
