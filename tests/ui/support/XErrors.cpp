/*
 * Holds the process-wide X error handler it replaces and restores it on destruction, so instances
 * must nest.
 */
#include "tests/ui/support/XErrors.h"

#include <X11/Xlib.h>

namespace testing_support
{
IgnoredXErrors::IgnoredXErrors()
    : previous ((void*) XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; }))
{
}

IgnoredXErrors::~IgnoredXErrors()
{
    XSetErrorHandler ((XErrorHandler) previous);
}
} // namespace testing_support
