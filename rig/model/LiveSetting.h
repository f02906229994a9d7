#pragma once

#include "rig/model/RigSettings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

namespace rig
{
/**
    One of the rig's own settings as the audio thread hears it: a level (`float`), a choice (`int`) or a switch
    (`bool`), started from and returned to its entry's default.

    Written on the message thread, whoever sends the value (a card, a preset, the rig's reset), and read live by
    the audio thread with relaxed loads. Every write passes `set`, so the audio thread only ever sees a level
    inside its entry's range: a level that is not a number becomes the default. A choice is kept as written, as
    a preset keeps it, since the stages that read one treat a number they do not know themselves. Lock-free and
    allocation-free throughout.
*/
template <typename T>
class LiveSetting
{
    static_assert (std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, bool>);

public:
    /** What `set` takes: a level arrives as a double, so that a preset's number is held to the range before it
        is narrowed to a float (a huge double must become the top of the range, not an infinity). */
    using Written = std::conditional_t<std::is_same_v<T, float>, double, T>;

    explicit LiveSetting (const RigSetting& entry) noexcept : setting (entry), current (defaultValue()) {}

    LiveSetting (const LiveSetting&) = delete;
    LiveSetting& operator= (const LiveSetting&) = delete;

    /** The value now; the audio thread passes `std::memory_order_relaxed`. */
    T get (std::memory_order order = std::memory_order_seq_cst) const noexcept { return current.load (order); }

    /** Keeps the value held to the setting's range (a level) or as given (a choice, a switch). */
    void set (Written value) noexcept { current.store (heldToRange (value)); }

    /** Back to the entry's default, as a rig that is cleared starts. */
    void reset() noexcept { current.store (defaultValue()); }

    /** The entry this setting is made from: its preset key, range and default. */
    const RigSetting& entry() const noexcept { return setting; }

private:
    const RigSetting setting;
    std::atomic<T> current;

    T defaultValue() const noexcept
    {
        if constexpr (std::is_same_v<T, float>)
            return setting.def;
        else if constexpr (std::is_same_v<T, int>)
            return setting.defaultChoice();
        else
            return setting.defaultOn();
    }

    T heldToRange (Written value) const noexcept
    {
        if constexpr (std::is_same_v<T, float>)
            return std::isfinite (value) ? (float) std::clamp (value, (double) setting.min, (double) setting.max)
                                         : setting.def;
        else
            return value;
    }
};

/** Calls `visit` with each of the settings in turn, so that a list of them is written down once. */
template <typename Visit, typename... Settings>
void visitEach (Visit&& visit, Settings&... settings)
{
    (visit (settings), ...);
}
} // namespace rig
