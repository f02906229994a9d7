/*
 * Lays out the plug-in band, then passes its areas, the meters and the host to the functions in
 * strip for drawing, keys and click rules. The areas computed by layout are the state that
 * painting and hit tests share, so layout has to run first and again whenever the band moves. A
 * press acts just for a menu click on a loaded slot; other clicks wait for the release, when the
 * time held is known. The meters and the host are held by reference and must outlive the band.
 */
#include "ui/stage/GigViewStripBand.h"

#include "services/plugins/ExternalFx.h"
#include "ui/stage/RowWidth.h"

#include <utility>

namespace ui
{
GigViewStripBand::GigViewStripBand (const tv::Meters& m, services::ExternalFx& h, std::function<void (int)> pickerOpener)
    : meters (m), host (h), openPicker (std::move (pickerOpener))
{
}

void GigViewStripBand::layout (juce::Rectangle<int> band)
{
    // Clearing first means an empty band keeps no old areas, so later clicks find no slot.
    bandAreas = {};
    if (band.isEmpty())
        return;
    auto& a = bandAreas;
    a.strip = band;
    const int top = band.getY() + 14, inner = juce::jmax (band.getWidth() - 48, 0), ih = juce::jmax (band.getHeight() - 30, 0);
    const int inWidth = juce::jmin (inner, 250), outWidth = juce::jmin (inner - inWidth, 270);
    a.in = { 24, top, inWidth, ih };
    a.out = { 24 + inner - outWidth, top, outWidth, ih };
    RowWidth middle { inner - inWidth - outWidth };
    // A gap of 36 is set aside on both sides of the slots. The second result is not needed, since
    // the output panel is already placed from the right.
    const int leftGap = middle.take (36);
    middle.take (36);
    a.title = { 24 + inWidth + leftGap, top, middle.rest, juce::jmin (ih, 16) };
    const int titleHeight = juce::jmin (ih, 16), gap = juce::jmin (ih - titleHeight, 8);
    // The 66 are the three gaps of 22 between four slots. A rest of 560 gives (560 - 66) / 4 = 123
    // per slot.
    const int slotWidth = (middle.rest - 66) / 4;
    int slotX = a.title.getX();
    for (size_t k = 0; k < a.slots.size(); ++k)
    {
        if (k > 0)
            slotX += middle.take (22);
        a.slots[k] = { slotX, top + titleHeight + gap, middle.take (slotWidth), ih - titleHeight - gap };
        slotX = a.slots[k].getRight();
        // The 26 by 24 box ends 6 pixels short of the slot's right and bottom edges.
        a.slotOpen[k] = { a.slots[k].getRight() - 32, a.slots[k].getBottom() - 30, 26, 24 };
    }
}

void GigViewStripBand::paint (juce::Graphics& g) const
{
    strip::paint (g, bandAreas, meters, host);
}

juce::String GigViewStripBand::slotsKey() const
{
    return strip::slotsKey (host);
}

juce::String GigViewStripBand::inputKey() const
{
    return strip::inputKey (meters);
}

juce::String GigViewStripBand::outputKey() const
{
    return strip::outputKey (meters);
}

juce::String GigViewStripBand::titleKey() const
{
    return strip::titleKey (host);
}

void GigViewStripBand::showMenu (juce::Component& view, int slot)
{
    if (slot < 0 || slot >= (int) bandAreas.slots.size())
        return;
    strip::showSlotMenu (view, bandAreas.slots[(size_t) slot], slot, host, [this] (int s) {
        if (openPicker)
            openPicker (s);
    });
}

void GigViewStripBand::press (juce::Component& view, const juce::MouseEvent& event)
{
    const int slot = strip::slotAt (bandAreas, event.getPosition());
    if (slot >= 0 && strip::isMenuPress (event) && host.info (slot).loaded)
        showMenu (view, slot);
}

void GigViewStripBand::release (juce::Component& view, const juce::MouseEvent& event)
{
    const int slot = strip::slotAt (bandAreas, event.getPosition());
    // The press has already dealt with a menu click, so its release must not also toggle the
    // bypass or open the picker.
    if (slot < 0 || strip::isMenuPress (event))
        return;
    const auto info = host.info (slot);
    switch (strip::releaseAction (info.loaded, bandAreas.slotOpen[(size_t) slot].contains (event.getPosition()), strip::heldMilliseconds (event)))
    {
        case strip::SlotRelease::openPicker:
            if (openPicker)
                openPicker (slot);
            break;
        case strip::SlotRelease::openWindow: host.openEditor (slot); break;
        case strip::SlotRelease::toggleBypass:
            host.setBypass (slot, ! info.bypass);
            view.repaint();
            break;
        case strip::SlotRelease::showMenu: showMenu (view, slot); break;
    }
}
} // namespace ui
