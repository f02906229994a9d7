#include "services/audio/session/FirstInterfaceLook.h"

#include "services/audio/session/DeviceSignature.h"
#include "services/audio/session/DeviceTypes.h"
#include "services/audio/session/FirstStartDevice.h"
#include "services/audio/jack/JackDevice.h"
#include "services/audio/ServerDeviceType.h"

#include <algorithm>
#include <vector>

namespace services
{
bool FirstInterfaceLook::jackServerWithoutInterface (juce::AudioIODeviceType& type)
{
    auto* server = ServerDeviceType::of (&type);
    return server != nullptr && server->getDeviceNames (false).isEmpty() && server->serverReachable();
}

FirstInterfaceLook::Result FirstInterfaceLook::look (bool untouched, const std::function<bool()>& openingDue)
{
    if (! DeviceSignature::of (deviceManager.getCurrentAudioDevice()).isGone())
        return takeLateCapture (untouched, openingDue);

    // A JACK server first (jackd's or PipeWire's: ALSA's "default" on a desktop is a sound server's route that
    // resamples and sums), then the current type; another type that lists an interface now (a JACK server started
    // after the program, whose start chose the first type when none listed any) is taken in its place. A JACK
    // server the program was on is waited for: while it restarts, another type's interface is one the player
    // never chose, and taking it would keep the program off the server once it is back.
    auto* current = currentDeviceType (deviceManager);
    if (current == nullptr)
        return Result::nothing;
    std::vector<juce::AudioIODeviceType*> order;
    if (auto* jack = deviceTypeNamed (deviceManager, JackDevice::typeName))
        order.push_back (jack);
    if (std::find (order.begin(), order.end(), current) == order.end())
        order.push_back (current);
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (std::find (order.begin(), order.end(), type) == order.end() && current->getTypeName() != JackDevice::typeName)
            order.push_back (type);
    juce::AudioIODeviceType* found = nullptr;
    for (auto* type : order)
    {
        letDeadDeviceGoAndScan (deviceManager, *type);
        if (! type->getDeviceNames (false).isEmpty())
        {
            found = type;
            break;
        }
        // ALSA's "default" on a PipeWire desktop opens as soon as the server runs: taken then, it would keep the
        // program off the server's JACK, whose card comes later, seconds later on a loaded machine or where the
        // session manager starts late. A server that answers is waited for as long as it lists no interface: no
        // bound outlasts every start, and ALSA's "default" is only for a machine where no JACK server answers.
        if (jackServerWithoutInterface (*type))
            break;
    }
    if (found == nullptr)
        return Result::listedNone;
    // Looked for at every tick, opened at most every 1500 ms, as the confirmed interface is (the session's
    // reconnection).
    if (! openingDue())
        return Result::nothing;

    // The type's default interface with its default channels, as the holder opens one at start; the session
    // keeps the first input only, as it does there, and the setup screen shows it.
    if (found != current)
        deviceManager.setCurrentAudioDeviceType (found->getTypeName(), true);
    if (DeviceSignature::of (deviceManager.getCurrentAudioDevice()).isGone())
    {
        auto setup = deviceManager.getAudioDeviceSetup();
        setup.outputDeviceName = defaultInterface (*found, false);
        setup.inputDeviceName = defaultInterface (*found, true);
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
        deviceManager.setAudioDeviceSetup (setup, false);
    }
    // PipeWire may have come up after the look found no JACK server: its card is waited for on its JACK side.
    if (letRouteGoForAJackServer (deviceManager))
        return Result::listedNone;
    noteIfShortOfCapture (*found);
    return Result::opened;
}

void FirstInterfaceLook::noteIfShortOfCapture (const juce::AudioIODeviceType& type)
{
    // A sound server coming up lists a card's sink a moment before its source (PipeWire's, the more so when the
    // machine is loaded): an interface opened in that moment has no inputs of its own.
    auto* device = deviceManager.getCurrentAudioDevice();
    const auto setup = deviceManager.getAudioDeviceSetup();
    const bool shortOfCapture = type.hasSeparateInputsAndOutputs() && device != nullptr
                             && (setup.inputDeviceName != setup.outputDeviceName || device->getInputChannelNames().isEmpty());
    const auto opened = DeviceSignature::of (device);
    openedShortOfCapture = shortOfCapture && ! opened.isGone() ? std::optional (opened) : std::nullopt;
}

FirstInterfaceLook::Result FirstInterfaceLook::takeLateCapture (bool untouched, const std::function<bool()>& openingDue)
{
    // Only the device the look opened, before the player chose or played anything: theirs stands as it is.
    auto* type = currentDeviceType (deviceManager);
    if (! openedShortOfCapture || *openedShortOfCapture != DeviceSignature::of (deviceManager.getCurrentAudioDevice())
        || ! untouched || type == nullptr || ! openingDue())
        return Result::nothing;
    auto setup = deviceManager.getAudioDeviceSetup();
    type->scanForDevices();
    if (! type->getDeviceNames (true).contains (setup.outputDeviceName))
        return Result::nothing;
    // The manager would reopen a device of the same names in place, with the channels it found when it was made:
    // it goes, and a new one is made.
    deviceManager.closeAudioDevice();
    setup.inputDeviceName = setup.outputDeviceName;
    setup.useDefaultInputChannels = true;
    deviceManager.setAudioDeviceSetup (setup, false);
    noteIfShortOfCapture (*type);
    return Result::opened;
}
} // namespace services
