#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace testing_support
{
/** A view that keeps the areas it was asked to paint, to show what a refresh repaints. */
template <typename View>
struct PaintedAreas : View
{
    using View::View;

    void paint (juce::Graphics& g) override
    {
        painted.add (g.getClipBounds());
        View::paint (g);
    }

    juce::RectangleList<int> painted;
};

/** A software renderer that paints into its image and also keeps every fill it was asked for. */
class PaintRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Fill
    {
        juce::FillType type;
        juce::Path outline;
    };

    explicit PaintRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void setFill (const juce::FillType& fill) override
    {
        current = fill;
        LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }
    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        record (r.toFloat());
        LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }
    void fillRect (const juce::Rectangle<float>& r) override
    {
        record (r);
        LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }
    void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override
    {
        fills.push_back ({ current, path });
        fills.back().outline.applyTransform (transform);
        LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
    }

    std::vector<Fill> fills;

private:
    void record (juce::Rectangle<float> r)
    {
        juce::Path p;
        p.addRectangle (r);
        fills.push_back ({ current, p });
    }

    juce::FillType current;
};

/** Paints with `paint` into a transparent image and records the fills. */
struct Painting
{
    Painting (int width, int height, const std::function<void (juce::Graphics&)>& paint)
        : image (juce::Image::ARGB, width, height, true)
    {
        PaintRecorder recorder (image);
        {
            juce::Graphics g (recorder);
            paint (g);
        }
        fills = recorder.fills;
    }

    /** The fills made in one colour (not a gradient). */
    std::vector<PaintRecorder::Fill> colourFills (juce::Colour colour) const
    {
        std::vector<PaintRecorder::Fill> found;
        for (const auto& f : fills)
            if (f.type.isColour() && f.type.colour == colour)
                found.push_back (f);
        return found;
    }

    /** The gradient fills that start with `colour`. */
    std::vector<PaintRecorder::Fill> gradientFillsFrom (juce::Colour colour) const
    {
        std::vector<PaintRecorder::Fill> found;
        for (const auto& f : fills)
            if (f.type.isGradient() && f.type.gradient->getColour (0) == colour)
                found.push_back (f);
        return found;
    }

    bool lit (float x, float y) const { return image.getPixelAt ((int) std::floor (x), (int) std::floor (y)).getAlpha() > 128; }

    /** The largest alpha of any pixel. */
    int maxAlpha() const
    {
        int most = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                most = std::max (most, (int) image.getPixelAt (x, y).getAlpha());
        return most;
    }

    /** Walking from `from` towards `to` in quarter pixels: the middle of the first run of lit pixels, or -1. */
    float middleOfFirstLitRun (juce::Point<float> from, juce::Point<float> to) const
    {
        const float length = from.getDistanceFrom (to);
        float start = -1.0f;
        for (float d = 0.0f; d <= length; d += 0.25f)
        {
            const auto p = from + (to - from) * (d / length);
            const bool on = lit (p.x, p.y);
            if (on && start < 0.0f)
                start = d;
            if (! on && start >= 0.0f)
                return (start + d - 0.25f) / 2.0f;
        }
        return start;
    }

    juce::Image image;
    std::vector<PaintRecorder::Fill> fills;
};

/** The corner radius of a rounded rectangle's outline, measured along the diagonal from its top-left corner. */
inline float cornerRadius (const juce::Path& roundedRectangle)
{
    const auto b = roundedRectangle.getBounds();
    float outside = 0.0f, inside = std::min (b.getWidth(), b.getHeight()) / 2.0f;
    for (int i = 0; i < 40; ++i)
    {
        const float mid = (outside + inside) / 2.0f;
        (roundedRectangle.contains (b.getX() + mid, b.getY() + mid) ? inside : outside) = mid;
    }
    // A quarter circle of radius r passes the diagonal at r (1 - 1/sqrt 2) from the corner.
    return inside / (1.0f - std::sqrt (0.5f));
}

/** The first child of type T, or null. */
template <typename T>
T* childOfType (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<T*> (child))
            return found;
    return nullptr;
}
} // namespace testing_support
