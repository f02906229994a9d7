// The order in which the session lets a dead device go and scans for a new one, against a stand-in for a device
// type whose library cannot take a dead device's callbacks back (JUCE's JACK type): the library calls the dead
// device once more when the next scan opens a client, and then forgets the gone server, after which a question
// from the dead device's pending update is fatal (the real library aborts the process).
#include "tests/services/SessionHarness.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using testcat::pumpUntil;
using testing_support::FakeAudioWorld;
using testing_support::FakeDevice;
using testing_support::FakeDeviceType;
using testing_support::SessionHarness;

class LibraryBoundDevice;

/** The library's side: the devices it calls back, and the faults a real library would turn into a crash. */
struct StandInLibrary
{
    std::set<LibraryBoundDevice*> alive;        // devices not yet deleted
    std::vector<LibraryBoundDevice*> deadClients; // clients of the gone server the library still calls
    bool serverForgotten = false;               // a scan met the gone server's clients and cleaned them up
    juce::StringArray faults;

    void serverStops();
    void scan();
    void askedAboutPorts()
    {
        if (serverForgotten)
            faults.add ("a dead device's update asked the library about the gone server");
    }
};

/** Holds its callbacks with the library from its first opening on; a port update waits for the message thread. */
class LibraryBoundDevice : public FakeDevice,
                           private juce::AsyncUpdater
{
public:
    LibraryBoundDevice (const juce::String& name, FakeAudioWorld& world, StandInLibrary& l, const juce::String& input)
        : FakeDevice (name, world, input), library (l)
    {
        library.alive.insert (this);
    }
    ~LibraryBoundDevice() override
    {
        cancelPendingUpdate();
        library.alive.erase (this);
    }

    /** The library's thread: the server went, or the library cleans up its client. */
    void calledBack()
    {
        close();
        triggerAsyncUpdate();
    }

private:
    void handleAsyncUpdate() override { library.askedAboutPorts(); }

    StandInLibrary& library;
};

void StandInLibrary::serverStops()
{
    serverForgotten = false;
    for (auto* device : alive)
    {
        deadClients.push_back (device);
        device->calledBack();
    }
}

void StandInLibrary::scan()
{
    for (auto* device : deadClients)
    {
        if (alive.count (device) == 0)
            faults.add ("the library called a deleted device"); // a use after free in the real one
        else
            device->calledBack();
    }
    if (! deadClients.empty())
        serverForgotten = true;
    deadClients.clear();
}

class LibraryBoundType : public FakeDeviceType
{
public:
    LibraryBoundType (FakeAudioWorld& w, StandInLibrary& l) : FakeDeviceType (w), world (w), library (l) {}

    void scanForDevices() override { library.scan(); }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        if (! world.outputs.contains (outputName))
            return nullptr;
        return new LibraryBoundDevice (outputName, world, library, inputName);
    }

private:
    FakeAudioWorld& world;
    StandInLibrary& library;
};

TEST (AudioSessionRestart, DeadDeviceGoesAfterTheScanAndBeforeTheLoopRunsAgain)
{
    StandInLibrary library;
    SessionHarness h ({}, [&library] (FakeAudioWorld& world) { return std::make_unique<LibraryBoundType> (world, library); });
    h.openSaved ("Desk");
    h.startSession();
    h.confirmOnSetupScreen();

    // Three restarts; each time the server is still away at the first reconnection attempt.
    for (int restart = 1; restart <= 3; ++restart)
    {
        SCOPED_TRACE (restart);
        h.world.outputs.removeString ("Desk");
        h.world.inputs.removeString ("Desk");
        library.serverStops();
        ASSERT_TRUE (pumpUntil ([&] { return h.session->isLost(); }, 30000));
        // The first attempt finds it away: its scan meets the dead device's client, after which the library
        // no longer knows the server the device's pending update asks about.
        ASSERT_TRUE (pumpUntil ([&] { return library.serverForgotten; }, 30000)) << "no reconnection attempt while it was away";
        h.serverStarts ("Desk");
        ASSERT_TRUE (pumpUntil ([&] { return ! h.session->isLost(); }, 30000));
        EXPECT_TRUE (h.devices.getCurrentAudioDevice()->isPlaying());
        EXPECT_TRUE (library.faults.isEmpty()) << library.faults.joinIntoString ("; ");
    }
}
} // namespace
