#pragma once

#include <atomic>
#include <memory>

namespace rig
{
struct RigRuntime;

/**
    Which of a rig's snapshots plays, which one waits to take over at a preset change, and which one has played
    out and waits for the message thread to free it.

    The rig rebuilds into it (`put`), the audio thread's section hands over to the waiting snapshot when its fade
    has run out (`handOver`) and the message thread frees what played out (`takePlayedOut`). Every operation but
    `playedOutWaiting` is called under the rig's lock; none allocates or frees, so a snapshot is only ever deleted
    by whoever took it, outside the lock and off the audio thread.
*/
class SnapshotHandover
{
public:
    SnapshotHandover();
    ~SnapshotHandover();

    SnapshotHandover (const SnapshotHandover&) = delete;
    SnapshotHandover& operator= (const SnapshotHandover&) = delete;

    /** The snapshot that plays; null before the first rebuild. */
    RigRuntime* playing() const noexcept { return current.get(); }
    /** Whether the next preset's snapshot waits for the handover. */
    bool hasIncoming() const noexcept { return incoming != nullptr; }

    /** Puts a rebuilt snapshot in: waiting for the handover when `waits`, playing at once otherwise. Returns the
        one it takes the place of (null when none), for the caller to free outside the lock. */
    std::unique_ptr<RigRuntime> put (std::unique_ptr<RigRuntime> next, bool waits) noexcept;
    /** The audio thread's handover: the waiting snapshot plays and the one it replaces waits to be freed. False,
        with nothing changed, while a snapshot played out earlier still waits for the message thread. */
    bool handOver() noexcept;
    /** Ends a handover at once, with the audio stopped: the waiting snapshot, when there is one, plays. Returns
        the one it replaced (null when none waited). */
    std::unique_ptr<RigRuntime> settle() noexcept;

    /** Whether a played-out snapshot waits to be freed; any thread, without the lock, so that the message
        thread's timer takes the lock only when there is something to free. */
    bool playedOutWaiting() const noexcept { return waiting.load(); }
    /** The snapshot the audio thread handed back (null when none), for the caller to free outside the lock. */
    std::unique_ptr<RigRuntime> takePlayedOut() noexcept;

private:
    std::unique_ptr<RigRuntime> current, incoming, playedOut;
    std::atomic<bool> waiting { false };
};
} // namespace rig
