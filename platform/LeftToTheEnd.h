#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TARVOLEN_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVOLEN_LEAK_CHECKED 1
#endif
#endif

#ifdef TARVOLEN_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#include <memory>

namespace platform
{
/** Lets go of `owned` without freeing it, for the process's end to take: an object a library may still use from a
    thread of its own that nothing can wait for. A sanitized build's leak check is told it is left so on purpose,
    with all it holds. */
template <typename Object>
void leaveToTheEnd (std::unique_ptr<Object>& owned)
{
    [[maybe_unused]] auto* object = owned.release();
#ifdef TARVOLEN_LEAK_CHECKED
    if (object != nullptr)
        __lsan_ignore_object (object);
#endif
}
} // namespace platform
