#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The colours every view shares, by what they mean. A colour used at several alphas has one name here and its
    alphas where it is drawn. */
namespace ui::colours
{
// Text and marks.
inline const juce::Colour text { 0xfff2f2f5 };      // primary text
inline const juce::Colour dim { 0xff9a9aa3 };       // labels and secondary text
inline const juce::Colour faint { 0xff4d4f58 };     // inactive marks and hints
inline const juce::Colour amberText { 0xffffb04a }; // values, readings and the chosen item
inline const juce::Colour brightText { 0xffffffff }; // the chosen entry of a list
inline const juce::Colour rowText { 0xffc7c7cf };    // the rows of a dialog's lists
inline const juce::Colour listName { 0xffd6d6dd };   // an entry's name in the plug-in list
inline const juce::Colour listMaker { 0xff85858f };  // an entry's maker in the plug-in list
inline const juce::Colour caption { 0xff6b6d78 };    // small captions and notes of the stage view and its dialogs
inline const juce::Colour hint { 0xff76777e };       // scale marks, units and separators beside values
inline const juce::Colour muted { 0xff5c5e68 };      // captions of what is idle or empty on the stage view
inline const juce::Colour placeholder { 0xff7f8187 }; // a text field's text while it is empty
inline const juce::Colour panelNote { 0xff6a6c73 };  // the block panel's notes and footer
inline const juce::Colour icon { 0xffe6e6ea };       // an icon button's icon at rest
inline const juce::Colour onAmber { 0xff1a1006 };    // text and icons on an amber face
inline const juce::Colour onAttention { 0xff000000 }; // text on the setup screen's yellow play button
inline const juce::Colour onVerdict { 0xff000000 };   // text on the setup screen's green, yellow and red tags

// Signal hues.
inline const juce::Colour red { 0xffff453a };          // clips, failures and lit warning lamps
inline const juce::Colour green { 0xff34c759 };        // in tune, confirmed, running
inline const juce::Colour yellow { 0xffffd60a };       // cut, muted, needs attention
inline const juce::Colour nearlyInTune { 0xffff9f0a }; // the tuner within ten cents
inline const juce::Colour ledGreen { 0xff4ade80 };     // a healthy input lamp and a light load
inline const juce::Colour accent { 0xffff9f1f };       // the chosen control, the focus and the primary button
inline const juce::Colour orange { 0xffff8a1c };       // knob arcs, lit switches and the chosen row of a pick list

// Surfaces.
inline const juce::Colour background { 0xff0b0c0f }; // the window behind every view
inline const juce::Colour backdrop { 0xe0000000 };   // dims the window under an overlay
inline const juce::Colour dialogBackdrop { 0xbc040507 }; // dims the stage view under a footswitch dialog
inline const juce::Colour pickerBackdrop { 0xb8040507 }; // dims the stage view under the plug-in picker
inline const juce::Colour countdownBackdrop { 0xc7000000 }; // dims the setup screen under the countdown
inline const juce::Colour panel { 0xff121317 };      // an overlay's, card's or list's own face
inline const juce::Colour well { 0xff17181d };       // rows and wells sunk into a panel
inline const juce::Colour line { 0xff26272e };       // outlines and dividers
inline const juce::Colour control { 0xff24262d };    // the face of a plain button, a combo box and a tooltip
inline const juce::Colour rowLit { 0xff24262d };     // a row under the pointer or marked
inline const juce::Colour menuFace { 0xff17181d };   // a pop-up menu
inline const juce::Colour menuHighlight { 0xff2a2c34 }; // the menu item under the pointer
inline const juce::Colour dialogFace { 0xff15161b }; // an alert window
inline const juce::Colour selection { 0x59ff9f1f };  // selected text in a text field
inline const juce::Colour hairline { 0x0fffffff };   // one-pixel dividers and field outlines
inline const juce::Colour separator { 0x59ffffff };  // the middle of a fading vertical separator
inline const juce::Colour badge { 0x0fffffff };      // the face of a small format badge
inline const juce::Colour hoverWash { 0x08ffffff };  // over a flat key under the pointer
inline const juce::Colour pressedWash { 0x0fffffff }; // over a flat key held down
inline const juce::Colour cutFace { 0xff2a1f00 };    // a setup choice that cuts the sound
inline const juce::Colour cutHover { 0xff3a2c00 };   // the same under the pointer
inline const juce::Colour dotOff { 0xff636366 };     // the dot of a setup choice that cuts nothing
inline const juce::Colour choiceOnFace { 0xff3a2a12 }; // a chosen choice button
inline const juce::Colour choiceOnText { 0xffffbe5c };
inline const juce::Colour choiceOffFace { 0xff0d0e11 };
inline const juce::Colour signalLine { 0xff5a5d68 }; // the grid's signal lines

// The skin's materials (Skin.h): sunk wells, raised controls, panels, dialogs, lamps and cards.
inline const juce::Colour insetTop { 0xff07080a };
inline const juce::Colour insetBottom { 0xff0d0e11 };
inline const juce::Colour insetShadow { 0xbf000000 };
inline const juce::Colour insetRim { 0x0bffffff };
inline const juce::Colour insetLip { 0x08ffffff };
inline const juce::Colour raisedShadow { 0x59000000 };
inline const juce::Colour raisedTop { 0xff2a2c34 }; // also the grey a lit footswitch card's colour is mixed into
inline const juce::Colour raisedBottom { 0xff1b1c22 };
inline const juce::Colour raisedHoverTop { 0xff3d3f46 };
inline const juce::Colour raisedHoverBottom { 0xff2b2c32 };
inline const juce::Colour raisedSheen { 0x1affffff };
inline const juce::Colour raisedPressedSheen { 0x08ffffff };
inline const juce::Colour raisedBaseLine { 0x73000000 };
inline const juce::Colour buttonGloss { 0x59ffffff }; // the top line of a lit button
inline const juce::Colour panelTop { 0xff15161b };
inline const juce::Colour panelBottom { 0xff0f1014 };
inline const juce::Colour panelSheen { 0x0dffffff };
inline const juce::Colour dialogShadow { 0x99000000 };
inline const juce::Colour rim { 0x14ffffff }; // the outline of a dialog, a plug-in slot and a switch
inline const juce::Colour ledOff { 0xff2a2b31 };
inline const juce::Colour ledOffRim { 0x99000000 };
inline const juce::Colour ledSpark { 0x8cffffff }; // the highlight on a lit lamp
inline const juce::Colour cardShadow { 0x4c000000 };
inline const juce::Colour cardTop { 0xff191a20 };
inline const juce::Colour cardBottom { 0xff121318 };
inline const juce::Colour cardRim { 0x0affffff };

// Knobs and switches.
inline const juce::Colour knobTrack { 0xff26282f };
inline const juce::Colour knobShadow { 0x8c000000 };
inline const juce::Colour knobRimTop { 0xff7a7d88 };
inline const juce::Colour knobRimBottom { 0xff0d0e11 };
inline const juce::Colour knobCapLight { 0xff5b5e69 };
inline const juce::Colour knobCapMiddle { 0xff2b2d35 };
inline const juce::Colour knobCapEdge { 0xff121317 };
inline const juce::Colour knobPointer { 0xf2ffffff };
inline const juce::Colour knobPointerDisabled { 0x66ffffff };
inline const juce::Colour thumbShadow { 0x80000000 };
inline const juce::Colour thumbTop { 0xff6a6d78 };
inline const juce::Colour thumbBottom { 0xff1e1f25 };

// The grid's block tiles.
inline const juce::Colour untinted { 0x00000000 }; // a raised box that is not chosen: no tint over its face
inline const juce::Colour tileShadow { 0xff000000 }; // the shadow under a tile and the shade at its foot
inline const juce::Colour tileLight { 0xffffffff };  // a tile's sheen, its top edge, its glyph and its capture mark
inline const juce::Colour tileInk { 0xff000000 };    // the capture mark's disc and the text on a badge or a mark
inline const juce::Colour tileTop { 0xff30323a };
inline const juce::Colour tileMiddle { 0xff1a1b20 };
inline const juce::Colour tileBottom { 0xff0c0d10 };

// Meters.
inline const juce::Colour peakHold { 0xd9ffffff };

// The stage view: its backdrop, header, preset list, plug-in strip and footswitch cards.
inline const juce::Colour stageGlow { 0xff17181e };
inline const juce::Colour stageEdge { 0xff07080a };
inline const juce::Colour headerButtonText { 0xd9f2f2f5 };
inline const juce::Colour litTop { 0xffffbe5c }; // a toggled header button's amber face
inline const juce::Colour litBottom { 0xffff8a00 };
inline const juce::Colour litSheen { 0x66ffffff };
inline const juce::Colour listStart { 0xff3f414a };
inline const juce::Colour neighbourCode { 0xff55575f };
inline const juce::Colour neighbourName { 0xff6b6d78 };
inline const juce::Colour distantCode { 0xff34363d };
inline const juce::Colour distantName { 0xff3c3e46 };
inline const juce::Colour presetHairline { 0x1affffff };
inline const juce::Colour stripTop { 0xff121318 };
inline const juce::Colour stripBottom { 0xff0d0e12 };
inline const juce::Colour stripTopLine { 0x12ffffff };
inline const juce::Colour slotMiddle { 0xff1a1b20 };
inline const juce::Colour slotBottom { 0xff111216 };
inline const juce::Colour slotText { 0xff7d7e88 };
inline const juce::Colour slotNameOff { 0xff8d8d97 };
inline const juce::Colour emptySlotDash { 0x29ffffff };
inline const juce::Colour footUnassigned { 0xff3a3c45 };
inline const juce::Colour footShadow { 0x80000000 };
inline const juce::Colour footIdleTop { 0xff1a1b20 };
inline const juce::Colour footIdleMiddle { 0xff15161a };
inline const juce::Colour footIdleBottom { 0xff111216 };
inline const juce::Colour footMiddle { 0xff16171c }; // the grey a lit card's colour is mixed into further down
inline const juce::Colour footLabelledMiddle { 0xff18191e };
inline const juce::Colour footBottom { 0xff0d0e11 };
inline const juce::Colour footShine { 0x14ffffff };
inline const juce::Colour footTopLine { 0x1fffffff };
inline const juce::Colour footMark { 0x12ffffff };
inline const juce::Colour footLabel { 0xd1f2f2f5 };
inline const juce::Colour footCaption { 0xe69a9aa3 };
inline const juce::Colour litName { 0xffffffff }; // the current preset's name, a lit card's name and its switch's lit side

/** The block categories' colours as ARGB words, for tables built at compile time. */
namespace categoryArgb
{
    inline constexpr juce::uint32 amp = 0xfff2483e;
    inline constexpr juce::uint32 dynamics = 0xff4cd964;
    inline constexpr juce::uint32 delay = 0xff36d9e0;
    inline constexpr juce::uint32 eq = 0xff2f6bff;
    inline constexpr juce::uint32 cabinet = 0xff6a5cff;
    inline constexpr juce::uint32 modulation = 0xff9a86f0;
    inline constexpr juce::uint32 drive = 0xffff8a1c;
    inline constexpr juce::uint32 pitch = 0xfff5c400;
    inline constexpr juce::uint32 reverb = 0xff5fe3b6;
    inline constexpr juce::uint32 utility = 0xff8e8e93;
    inline constexpr juce::uint32 plainCapture = 0xffe5e5ea; // a neural capture of no particular kind
} // namespace categoryArgb

/** The colours a footswitch can be given, as presets store them; 0 is none. */
inline constexpr std::array<juce::uint32, 6> footswitchSwatches { 0, categoryArgb::drive, categoryArgb::delay,
                                                                  categoryArgb::reverb, 0xffa78bfa, categoryArgb::amp };

/** Each colour channel moved part of the way to full: 255 - (keep / of) (255 - c), truncated; alpha kept.
    Whole numbers, because a floating 0.8 is a hair more than 0.8 and 0 would lift to 50 instead of 51. */
inline juce::Colour towardsWhite (juce::Colour c, int keep, int of)
{
    const auto lift = [keep, of] (juce::uint8 channel) { return (juce::uint8) ((255 * of - keep * (255 - channel)) / of); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}
} // namespace ui::colours

namespace ui
{
/** The segment colours of every level meter: the meter bar, the level strips' LED columns and the usage bars. */
namespace meterColours
{
    inline const juce::Colour green { 0xff22c55e };
    inline const juce::Colour yellowGreen { 0xffd9f02a };
    inline const juce::Colour amber { 0xffffb020 };
    using colours::red;
} // namespace meterColours
} // namespace ui
