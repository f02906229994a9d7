#pragma once

namespace services
{
/**
    What the audio session may do to the road the sound takes: mute it while an interface is lost or a setup is
    applied, sum it to mono, and ask for the rig's latency. The road implements it and keeps its own rule for
    each step (which flag goes with which), so the session never sets the road's flags one by one. The session
    calls it on the message thread, and `interfaceLost` also on the device's thread as the device stops or
    starts: every operation is a lock-free store or load.
*/
class AudioSessionRoad
{
public:
    virtual ~AudioSessionRoad() = default;

    /** The confirmed interface is gone: the input mutes; with `letRingOut` and the output live, what sounds
        rings out until the let-ring watchdog cuts it (counted again from now), else the output is cut. */
    virtual void interfaceLost (bool letRingOut) = 0;
    /** The interface is back: the input may play again; only the setup screen's confirmation lifts the cut. */
    virtual void interfaceBack() = 0;
    /** Whether a lost interface's sound is ringing out under the watchdog. */
    virtual bool isRingingOut() const = 0;

    /** The short mute of a setup being applied; the session lifts it once the device is back. */
    virtual void setTemporaryMute (bool muted) = 0;
    virtual bool isTemporarilyMuted() const = 0;

    /** Both outputs carry the sum of the rig's two channels. */
    virtual void setMonoOutput (bool mono) = 0;
    /** The rig's latency in samples as it stands. */
    virtual int rigLatencySamples() const = 0;
};
} // namespace services
