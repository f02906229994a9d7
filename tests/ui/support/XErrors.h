#pragma once

namespace testing_support
{
/** While alive, X errors are ignored. JUCE installs its own X error handler only inside an application,
    which a test is not; without a window manager some window properties JUCE asks for do not exist, and
    Xlib's default handler would end the process. */
class IgnoredXErrors
{
public:
    IgnoredXErrors();
    ~IgnoredXErrors();

private:
    void* previous;
};
} // namespace testing_support
