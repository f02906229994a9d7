/*
 * Reads a window's pixels back from the X server, measures how alike two pictures are and saves
 * pictures as PNG files. The grab uses a display connection of its own, so it gets what the server
 * holds and not what JUCE has painted; a caller can therefore poll it until the picture is ready.
 */
#include "tests/ui/support/ScreenGrab.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdlib>

namespace testing_support
{
namespace
{
/** One colour channel of an X pixel, as 8 bits. */
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    // Shifts the channel down to bit 0 and stretches it to 0..255: with mask 0xf800 the maximum is
    // 31, so a raw 16 becomes 16 * 255 / 31 = 131.
    const auto value = (pixel & mask) >> std::countr_zero (mask);
    const auto maximum = mask >> std::countr_zero (mask);
    return (juce::uint8) (value * 255 / maximum);
}
} // namespace

juce::Image grabWindow (juce::Component& topLevel)
{
    auto* peer = topLevel.getPeer();
    if (peer == nullptr)
        return {};
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    juce::Image image;
    XWindowAttributes attributes;
    // A failed request leaves the image invalid. Xlib reports the error to its handler first, so
    // these checks are reached only if that handler returns, as the one IgnoredXErrors installs
    // does.
    if (XGetWindowAttributes (display, window, &attributes) != 0)
        if (XImage* grabbed = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                                         AllPlanes, ZPixmap))
        {
            image = juce::Image (juce::Image::RGB, attributes.width, attributes.height, false);
            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                {
                    const auto pixel = XGetPixel (grabbed, x, y);
                    image.setPixelAt (x, y, juce::Colour (channel (pixel, grabbed->red_mask), channel (pixel, grabbed->green_mask),
                                                          channel (pixel, grabbed->blue_mask)));
                }
            XDestroyImage (grabbed);
        }
    XCloseDisplay (display);
    return image;
}
} // namespace testing_support

namespace testing_support
{
void saveTestArtefact (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (TARVOLEN_TEST_ARTEFACTS);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile (name);
    // FileOutputStream writes on at the end of an existing file, so an earlier picture of this
    // name has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

double shareAlike (const juce::Image& a, const juce::Image& b, int tolerance)
{
    // Also keeps the division below from dividing by zero pixels.
    if (a.getBounds() != b.getBounds() || a.getBounds().isEmpty())
        return 0.0;
    int alike = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            alike += std::abs (p.getRed() - q.getRed()) <= tolerance && std::abs (p.getGreen() - q.getGreen()) <= tolerance
                     && std::abs (p.getBlue() - q.getBlue()) <= tolerance;
        }
    return (double) alike / (double) (a.getWidth() * a.getHeight());
}
} // namespace testing_support
