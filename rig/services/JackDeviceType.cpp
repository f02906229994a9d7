#include "rig/services/JackDeviceType.h"

#include "rig/services/JackClient.h"
#include "rig/services/JackDevice.h"
#include "rig/services/JackPorts.h"

#include <jack/jack.h>

#include <memory>
#include <utility>

namespace services
{
namespace
{
// The library prints every refused connection; while a server is away the program looks for it every few
// seconds, and the player learns of it from the setup screen.
void quiet (const char*) {}
} // namespace

JackDeviceType::JackDeviceType (juce::String name)
    : juce::AudioIODeviceType (JackDevice::typeName), clientName (std::move (name))
{
    jack_set_error_function (quiet);
    jack_set_info_function (quiet);
}

JackDeviceType::~JackDeviceType()
{
    JackClient::closeSpare();
}

void JackDeviceType::scanForDevices()
{
    inputNames.clear();
    outputNames.clear();
    // Nothing is listed without a server, or while the library still shuts a dead server's client down: the
    // next scan looks again.
    auto* client = JackClient::lister (clientName);
    if (client == nullptr)
        return;
    const juce::String own = jack_get_client_name (client);
    for (const auto& port : jackPorts::portNames (client, JackPortIsOutput))
        if (const auto owner = jackPorts::clientOf (port); owner != own)
            inputNames.addIfNotAlreadyThere (owner);
    for (const auto& port : jackPorts::portNames (client, JackPortIsInput))
        if (const auto owner = jackPorts::clientOf (port); owner != own)
            outputNames.addIfNotAlreadyThere (owner);
}

juce::StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int JackDeviceType::getDefaultDeviceIndex (bool) const
{
    return 0;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jack = dynamic_cast<JackDevice*> (device))
        return asInput ? inputNames.indexOf (jack->inputName) : outputNames.indexOf (jack->outputName);
    return -1;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName,
                                                   const juce::String& inputDeviceName)
{
    if (! outputNames.contains (outputDeviceName) && ! inputNames.contains (inputDeviceName))
        return nullptr;
    return new JackDevice (clientName, inputDeviceName, outputDeviceName);
}

void JackDeviceType::replaceJucesType (juce::AudioDeviceManager& manager, const juce::String& clientName)
{
    jassert (manager.getCurrentAudioDevice() == nullptr);
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == JackDevice::typeName && dynamic_cast<JackDeviceType*> (type) == nullptr)
        {
            manager.removeAudioDeviceType (type);
            break;
        }
    auto own = std::make_unique<JackDeviceType> (clientName);
    own->scanForDevices();
    manager.addAudioDeviceType (std::move (own));
}
} // namespace services
