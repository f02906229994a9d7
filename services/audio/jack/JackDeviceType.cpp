/*
 * Lists a JACK server's interfaces for JUCE and makes devices for them. A scan reads the server's
 * ports through the shared client keeper and fills two name lists; the lookups by name, index and
 * default answer from those lists, so they show the server as the last scan found it.
 */
#include "services/audio/jack/JackDeviceType.h"

#include "services/audio/jack/JackClientKeeper.h"
#include "services/audio/jack/JackDevice.h"
#include "services/audio/jack/JackLibrary.h"
#include "services/audio/jack/JackPorts.h"

#include <memory>
#include <utility>

namespace services
{
JackDeviceType::JackDeviceType (juce::String name)
    : ServerDeviceType (JackDevice::typeName), clientName (std::move (name))
{
}

JackDeviceType::~JackDeviceType()
{
    JackClientKeeper::instance().closeSpare();
}

void JackDeviceType::scanForDevices()
{
    // Emptied before the server is asked, so a scan that reaches none leaves no old names behind.
    inputNames.clear();
    outputNames.clear();
    // Nothing is listed without a server, or while the library still shuts a dead server's client down: the
    // next scan looks again.
    auto* client = JackClientKeeper::instance().reader (clientName);
    reached = client != nullptr;
    if (client == nullptr)
        return;
    const auto ports = jackPorts::interfacePorts (*client);
    for (const auto& port : ports.captures)
        inputNames.addIfNotAlreadyThere (port.interface);
    for (const auto& port : ports.playbacks)
        outputNames.addIfNotAlreadyThere (port.interface);
}

bool JackDeviceType::serverReachable() const
{
    return reached || JackLibrary::ofAnsweringServer() != nullptr;
}

juce::StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int JackDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    // With inputs "Mic", "Card" and outputs "Card", the default input is 1; with no shared name,
    // or an empty list, it is 0.
    const auto& names = forInput ? inputNames : outputNames;
    const auto& others = forInput ? outputNames : inputNames;
    for (int i = 0; i < names.size(); ++i)
        if (others.contains (names[i]))
            return i;
    return 0;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jack = dynamic_cast<JackDevice*> (device))
        return asInput ? inputNames.indexOf (jack->getInputInterface()) : outputNames.indexOf (jack->getOutputInterface());
    return -1;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName,
                                                   const juce::String& inputDeviceName)
{
    // One listed side is enough: the other name may be empty or gone and is passed on as it is.
    if (! outputNames.contains (outputDeviceName) && ! inputNames.contains (inputDeviceName))
        return nullptr;
    return new JackDevice (clientName, inputDeviceName, outputDeviceName);
}

void JackDeviceType::addTo (juce::AudioDeviceManager& manager, const juce::String& clientName)
{
    jassert (manager.getCurrentAudioDevice() == nullptr);
    auto own = std::make_unique<JackDeviceType> (clientName);
    // Before the manager takes the type over, so that its lists are filled when first asked for.
    own->scanForDevices();
    manager.addAudioDeviceType (std::move (own));
}
} // namespace services
