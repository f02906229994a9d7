#pragma once

#include "ui/main/HeaderBar.h"

namespace ui
{
/** Reads the header's layout, its status key and what its boxes show, and holds its memory reading, which follows
    the test process itself and so may move at any tick. */
struct HeaderBarProbe
{
    HeaderBar& header;

    /** One usage bar: label, track and fill coloured by the value, and its text. */
    static void paintUsageBar (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, float value,
                               const juce::String& valueText)
    {
        HeaderBar::paintUsageBar (g, area, label, value, valueText);
    }
    /** A usage bar's text. */
    static juce::String usageText (float value) { return HeaderBar::usageText (value); }
    /** The status detail of an open interface. */
    static juce::String deviceDetail (double sampleRate, int bufferSize, double latencyMs) { return HeaderBar::deviceDetail (sampleRate, bufferSize, latencyMs); }

    /** Opens the preset menu over the preset box, as a click on its middle does. */
    void showPresetMenu() { header.showPresetMenu(); }
    const HeaderBar::Layout& layout() const { return header.layout; }
    const juce::String& statusTitle() const { return header.statusButton.title; }
    const juce::String& statusDetail() const { return header.statusButton.detail; }
    juce::Colour statusLedColour() const { return header.statusButton.ledColour; }
    /** The preset code shown in the box: the waiting or else the current file's place in the preset list, "--"
        when not there. */
    juce::String presetCode() const { return header.currentPresetCode(); }
    /** The scene whose name the box shows. */
    int shownScene() const { return header.shownScene(); }
    /** The memory bar's share of the machine (0 before the first reading) and the process's figure in MiB. */
    float memoryFraction() const { return header.memFraction; }
    double memoryMiB() const { return header.memMiB; }

    /** From now on every reading of the memory, which still runs on its ticks, finds the figure shown now;
        `reads` counts the readings. */
    void holdMemoryReading (int& reads)
    {
        const platform::MemoryFigures held { header.memMiB, platform::readMemoryFigures().totalMiB };
        header.memoryReader = [held, &reads] {
            ++reads;
            return held;
        };
    }
    /** The name the preset box shows with its loading mark; empty when it shows none. */
    juce::String waitingName() const { return header.currentLook().waitingName; }
};
} // namespace ui
