#pragma once

#include <juce_core/juce_core.h>

namespace rig
{
/**
    Holds a spin lock for a scope. It spins on `tryEnter` here, in our own code, rather than in JUCE's
    compiled `enter`, so that ThreadSanitizer sees the lock's atomics (JUCE is built without it).

    The audio thread takes this lock and may only ever meet it held for a pointer exchange, so it first
    spins with the processor's pause hint and gives up its time slice (a system call) only when the holder
    has plainly been descheduled. The message thread, which can meet the lock held for a whole buffer,
    ends up yielding.
*/
class ScopedSpinLock
{
public:
    explicit ScopedSpinLock (const juce::SpinLock& spinLock) noexcept : lock (spinLock)
    {
        for (int attempt = 0; ! lock.tryEnter(); ++attempt)
        {
            if (attempt < spinsBeforeYield)
                pause();
            else
                juce::Thread::yield();
        }
    }
    ~ScopedSpinLock() { lock.exit(); }

    ScopedSpinLock (const ScopedSpinLock&) = delete;
    ScopedSpinLock& operator= (const ScopedSpinLock&) = delete;

    /** Failed tries answered with a pause before the first yield: a few microseconds, far longer than a pointer exchange. */
    static constexpr int spinsBeforeYield = 64;

private:
    /** Tells the processor this is a spin-wait: it saves power and lets the other hardware thread run. */
    static void pause() noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
        asm volatile ("yield");
#endif
    }

    const juce::SpinLock& lock;
};
} // namespace rig
