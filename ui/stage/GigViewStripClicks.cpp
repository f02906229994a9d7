// The stage view's band of plug-ins and its footswitch dialogs: the band's drawing and clicks, the slot menu,
// and the footswitch assignment the block panel leaves for the stage view.
#include "ui/stage/GigViewOverlay.h"

#include "app/BrevoxProcessor.h"
#include "ui/stage/GigViewStrip.h"

namespace ui
{
namespace
{
// The values must follow the declaration order of Areas. Several neighbours have the same type, so
// a swap would compile and put a panel in the wrong place.
strip::Areas areasOf (const GigViewOverlay& view)
{
    return { view.stripArea, view.stripInArea, view.stripOutArea, view.stripTitleArea, view.slotAreas, view.slotOpenAreas };
}
} // namespace

void GigViewOverlay::paintStrip (juce::Graphics& g)
{
    strip::paint (g, areasOf (*this), processor.meters, processor.externalFx);
}

void GigViewOverlay::slotMenu (int slot)
{
    if (slot < 0 || slot >= (int) slotAreas.size())
        return;
    strip::showSlotMenu (*this, slotAreas[(size_t) slot], slot, processor.externalFx, [this] (int s) { picker.open (s); });
}

void GigViewOverlay::pressStrip (const juce::MouseEvent& event)
{
    const int slot = strip::slotAt (areasOf (*this), event.getPosition());
    // The slot is tested before the host is asked, because -1 is no slot index.
    if (slot >= 0 && strip::isMenuPress (event) && processor.externalFx.info (slot).loaded)
        slotMenu (slot);
}

void GigViewOverlay::releaseStrip (const juce::MouseEvent& event)
{
    const int slot = strip::slotAt (areasOf (*this), event.getPosition());
    // Without the second test, letting go of the button that opened the menu would also act on the
    // slot.
    if (slot < 0 || strip::isMenuPress (event))
        return;
    auto& host = processor.externalFx;
    const auto info = host.info (slot);
    switch (strip::releaseAction (info.loaded, slotOpenAreas[(size_t) slot].contains (event.getPosition()), strip::heldMilliseconds (event)))
    {
        case strip::SlotRelease::openPicker: picker.open (slot); break;
        case strip::SlotRelease::openWindow: host.openEditor (slot); break;
        case strip::SlotRelease::toggleBypass:
            // The flag is written straight into the slot, so the host's change callback has to be
            // called here, if one is set.
            host.slots[(size_t) slot].bypass.store (! info.bypass);
            if (host.onChange)
                host.onChange();
            repaint();
            break;
        case strip::SlotRelease::showMenu: slotMenu (slot); break;
    }
}

void GigViewOverlay::takePendingAssignment()
{
    const auto pending = footswitches.takePendingAssign();
    // A negative row means no assignment is waiting, and the view is then left as it is.
    if (pending.row < 0)
        return;
    editMode = true;
    // A running rename is cancelled before the dialogs open. Both then get the same row, and the
    // second also the block and parameter to assign.
    cancelRename();
    fsEditor.open (pending.row);
    fsAdd.open (pending.row, pending.uid, pending.param);
}
} // namespace ui
