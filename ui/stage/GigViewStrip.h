#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace services
{
class ExternalFx;
}

namespace tv
{
class Meters;
}

/**
    The stage view's band of external plug-ins: input meters, the four slots of the plug-in host, output meters,
    and the host's load and added latency. It keeps no state: every paint reads the host and the meters afresh.
    Message thread.
*/
namespace ui::strip
{
/** The areas the stage view lays the band out in, in the view's pixels. */
struct Areas
{
    juce::Rectangle<int> strip, in, out, title;
    std::array<juce::Rectangle<int>, 4> slots, slotOpen;
};

/** Draws the whole band: the raw input and output meters of `meters` around the slots of `host`. */
void paint (juce::Graphics& g, const Areas& areas, const tv::Meters& meters, const services::ExternalFx& host);

/** What the band shows of the slots of `host` (and the language it shows it in), as a key for `ShownAreas`. */
juce::String slotsKey (const services::ExternalFx& host);
/** What the input panel shows of `meters`, as a key for `ShownAreas`. */
juce::String inputKey (const tv::Meters& meters);
/** What the output panel shows of `meters`, as a key for `ShownAreas`. */
juce::String outputKey (const tv::Meters& meters);
/** The load and latency the title line shows of `host`, as a key for `ShownAreas`. */
juce::String titleKey (const services::ExternalFx& host);

/** One meter line: label, segmented bar with its peak-hold mark, value. */
void meterRow (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, float levelDb, float holdDb);
/** The dB scale under meter lines of the same width. */
void meterTicks (juce::Graphics& g, juce::Rectangle<int> area);
/** A small arrow pointing right, centred on `centre`. */
void flowArrow (juce::Graphics& g, juce::Point<float> centre);

/** The latency the running (not bypassed) plug-ins add, as the title line shows it: "+5,3 ms" ("+5.3 ms" in English). */
juce::String latencyText (double samples, double sampleRate);
/** The load value's colour by its unrounded percentage: green to 35, amber to 60, red above. */
juce::Colour loadColour (float percent);
/** A meter's value text: "-∞" at -99 dB or lower, else one decimal with a point. */
juce::String meterValueText (float levelDb);

/** The slot whose area holds `p`, or -1. */
int slotAt (const Areas& areas, juce::Point<int> p);
/** How long a press was held at `event`, in whole milliseconds; 0 for a press time that is not set. */
int heldMilliseconds (const juce::MouseEvent& event);
/** A press opens a loaded slot's menu at once when it is a pop-up click: the right button, or Control held
    (which JUCE counts as a pop-up click on macOS only). */
bool isMenuPress (const juce::MouseEvent& event);

/** What a release on a slot does. */
enum class SlotRelease
{
    openPicker,
    openWindow,
    toggleBypass,
    showMenu
};
/** The release rule: an empty or missing slot opens the picker; the corner box of a loaded one opens its
    window; elsewhere a hold under 601 ms toggles the bypass, a longer one opens the menu. */
SlotRelease releaseAction (bool loaded, bool inOpenBox, int heldMs);
constexpr int menuHoldMs = 601;

/** The loaded slot's menu: 1 open the plug-in window, 2 change the plug-in, 3 remove it. */
juce::PopupMenu slotMenuItems();

/** What a slot held when its menu opened: the menu acts only while the slot still holds that plug-in. */
struct MenuTarget
{
    int slot = -1;
    const void* instance = nullptr;
    juce::String identifier;

    static MenuTarget of (const services::ExternalFx& host, int slot);
    bool stillHeld (const services::ExternalFx& host) const;
};

/** Acts on a menu result for the plug-in the menu opened on; `openPicker` is asked to open the picker for the slot. */
void applyMenuResult (int result, const MenuTarget& target, services::ExternalFx& host, const std::function<void (int slot)>& openPicker);

/** Shows a loaded slot's menu at `slotArea` of `view`; the choice is applied while `view` exists, and `view` then repaints. */
void showSlotMenu (juce::Component& view, juce::Rectangle<int> slotArea, int slot, services::ExternalFx& host,
                   std::function<void (int slot)> openPicker);
} // namespace ui::strip
