#pragma once

#include "rig/model/Block.h"

#include <condition_variable>
#include <mutex>

/**
    The rig model's tests run on a small catalogue of their own:
    - "test_plain": passes audio through (five parameters of assorted units);
    - "test_gain": multiplies by its "gain" parameter (linear);
    - "test_drive", "test_tone": pass-through types for carrying values over on replace;
    - "test_lat32", "test_lat64": pure delays that report their latency;
    - "test_tail": a tail type ringing like a short echo (y = x + 0.5 y[n-1]);
    - "test_selfbypass": handles its own on state (doubles when on);
    - "test_file": loads files under the test's control (FileGate);
    - a few current ids the preset reader translates old types to.
*/
namespace testcat
{
/** Every test block counts its calls and logs the sample count of each, for order and chunking checks. */
class TestBlock : public rig::Block
{
public:
    using rig::Block::Block;
    void prepare (double rate, int maxBlock) override
    {
        preparedRate = rate;
        preparedBlockSize = maxBlock;
    }
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const rig::ProcessInfo& info) override;

    int processCount = 0;
    int lastNumSamples = -1;
    double preparedRate = 0.0;
    int preparedBlockSize = 0;

protected:
    virtual void render (juce::AudioBuffer<float>&, int) {}
};

using PassThroughBlock = TestBlock;

/** The order in which test blocks were processed: uid and sample count; fixed size, so logging never allocates. */
struct CallLog
{
    struct Entry
    {
        int uid;
        int numSamples;
    };
    std::array<Entry, 64> entries {};
    int size = 0;
};
CallLog& callLog();

/**
    Controls "test_file" loads. A file whose name contains "fail" is refused with "Falha: " and its name; a
    file whose name contains "hold" waits until `release` is called with its name, or until its load is told to
    stop, and then is refused with "Parado: " and its name.
*/
struct FileGate
{
    void release (const juce::String& fileName);
    /** Waits until `release` is called with the name, or the load is told to stop; whether it was released. */
    bool waitUntilReleased (const juce::String& fileName);
    /** Whether a load of that file is waiting to be released now. */
    bool isWaiting (const juce::String& fileName);
    void reset();

    std::mutex mutex;
    std::condition_variable changed;
    juce::StringArray released;
    juce::StringArray waiting;
};
FileGate& fileGate();

/** Builds a parameter without naming every field. */
rig::ParamSpec param (const char* id, float min, float max, float def, const char* unit = "");
} // namespace testcat
