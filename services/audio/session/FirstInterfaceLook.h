#pragma once

#include "services/audio/session/DeviceSignature.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <optional>

namespace services
{
/**
    The look for an interface at a first start, while the setup screen waits, no device runs and no confirmed
    interface is lost: it scans the types, a JACK server's first, and opens the default interface of the first that
    lists any; and while the interface it opened runs short of its own capture (a sound server coming up lists a
    card's sink a moment before its source), it makes that device again with the capture once it is listed. The
    session says when a look may run and evaluates what it opened. Message thread.
*/
class FirstInterfaceLook
{
public:
    explicit FirstInterfaceLook (juce::AudioDeviceManager& manager) : deviceManager (manager) {}

    /** What a look did. */
    enum class Result
    {
        nothing,    // nothing to do now, or an opening not yet due
        listedNone, // no type lists an interface yet
        opened      // it opened a device: the session evaluates it
    };
    /** One look. `untouched`: the player has chosen, played and confirmed nothing, so a device the look opened is
        still its own to make again. `openingDue` says whether an opening may run now, and marks it as run. */
    Result look (bool untouched, const std::function<bool()>& openingDue);

private:
    /** The device the look opened before its capture was listed, still untouched: once its type lists that capture,
        the device is made again with it. */
    Result takeLateCapture (bool untouched, const std::function<bool()>& openingDue);
    /** Notes the device just opened on `type` as short of its own capture when it has no inputs or takes them from
        another interface than its output's. */
    void noteIfShortOfCapture (const juce::AudioIODeviceType& type);
    /** Whether `type`, just scanned, is the JACK type on a server that can be reached and lists no interface yet: a
        server coming up, whose card has not reached its JACK side, or whose client a loaded machine has not let open. */
    static bool jackServerWithoutInterface (juce::AudioIODeviceType& type);

    juce::AudioDeviceManager& deviceManager;
    // The device the look opened short of its own capture (noteIfShortOfCapture); none when none plays.
    std::optional<DeviceSignature> openedShortOfCapture;

    JUCE_DECLARE_NON_COPYABLE (FirstInterfaceLook)
};
} // namespace services
