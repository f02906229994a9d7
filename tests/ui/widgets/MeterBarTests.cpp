#include "ui/widgets/MeterBar.h"

#include <gtest/gtest.h>

namespace
{
// Wide enough that the red segment, the last 1/1200 of the scale, covers whole pixels.
constexpr int width = 12000;

juce::Image barAt (float levelDb)
{
    juce::Image image (juce::Image::ARGB, width, 10, true);
    juce::Graphics g (image);
    ui::paintMeterBar (g, { 0.0f, 0.0f, (float) width, 10.0f }, levelDb, 0.0f, false);
    return image;
}

// The pixel at a fraction of the scale, on the bar's middle row.
juce::uint32 at (const juce::Image& image, double fraction)
{
    return image.getPixelAt ((int) (fraction * width), 5).getARGB();
}
} // namespace

TEST (MeterBar, FillsLinearlyInDecibelsWithTheSegmentColours)
{
    const auto atGreenEnd = barAt (-18.0f);
    EXPECT_EQ (at (atGreenEnd, 0.3), 0xff22c55eu);
    EXPECT_EQ (at (atGreenEnd, 0.699), 0xff22c55eu);
    EXPECT_EQ (at (atGreenEnd, 0.701), 0xff0b0c0fu);

    const auto belowRed = barAt (-0.05f);
    EXPECT_EQ (at (belowRed, 0.8), 0xffd9f02au);
    EXPECT_EQ (at (belowRed, 0.95), 0xffffb020u);
    EXPECT_EQ (at (belowRed, 0.9995), 0xff0b0c0fu);

    EXPECT_EQ (at (barAt (0.0f), 0.9995), 0xffff453au);
}

TEST (MeterBar, SilenceAndOverloadStayInsideTheBar)
{
    EXPECT_EQ (at (barAt (-120.0f), 0.5), 0xff0b0c0fu);
    const auto over = barAt (12.0f);
    EXPECT_EQ (at (over, 0.5), 0xff22c55eu);
    EXPECT_EQ (at (over, 0.9995), 0xffff453au);
    EXPECT_EQ (over.getPixelAt (width - 1, 0).getAlpha(), 0) << "the corner is clipped round";
}
