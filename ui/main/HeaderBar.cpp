/*
 * Draws the top bar, lays out its buttons and turns clicks into calls on the program's parts or on
 * the owner's callbacks. `resized` computes the boxes that painting, repainting and mouse handling
 * share. Each refresh gathers a snapshot of what should show, compares it with the one last drawn
 * and repaints just the boxes that differ; `paint` takes its own snapshot and records what it
 * drew. Memory figures are read on a slower beat and reach the screen through the same comparison.
 */
#include "ui/main/HeaderBar.h"

#include "app/footswitches/Footswitches.h"
#include "app/footswitches/Tempo.h"
#include "app/meters/Meters.h"
#include "app/midi/MidiControl.h"
#include "app/presets/PresetLibrary.h"
#include "app/processor/ControlParameters.h"
#include "app/road/AudioRoad.h"
#include "rig/dsp/Tuner.h"
#include "rig/model/Rig.h"
#include "services/audio/session/AudioSession.h"
#include "ui/look/Icons.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/look/Skin.h"
#include "ui/text/BlockName.h"
#include "ui/text/FootswitchTexts.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"
#include "ui/widgets/MeterBar.h"

#include <RigAssets.h>

#include <cmath>
#include <utility>

namespace ui
{
namespace
{
// Width of the previous and next zones at the two ends of the preset box. `paintPresetBox` keeps
// its text clear of them by the same number.
constexpr int zoneWidth = 32;

/** Removes `amount` from the right of `free` (never more than is left) and returns it centred at `height`. */
juce::Rectangle<int> takeRight (juce::Rectangle<int>& free, int amount, int height)
{
    auto taken = free.removeFromRight (amount);
    return taken.withSizeKeepingCentre (taken.getWidth(), std::min (height, taken.getHeight()));
}

// The mirror of `takeRight`. Both cut from the same free rectangle, so what is placed early keeps
// its full width and what comes late gets the rest.
juce::Rectangle<int> takeLeft (juce::Rectangle<int>& free, int amount, int height)
{
    auto taken = free.removeFromLeft (amount);
    return taken.withSizeKeepingCentre (taken.getWidth(), std::min (height, taken.getHeight()));
}

/** The tempo light and the status light: two halos, the core at `coreAlpha`, a highlight up and left. */
void paintLight (juce::Graphics& g, float x, float y, juce::Colour colour, float coreAlpha)
{
    // (x, y) is the top left of the 8-pixel core, not its centre. The halos reach 7.2 and 3.2
    // pixels beyond it, the proportions of `skin::led`. Only the core follows `coreAlpha`; halos
    // and highlight stay steady while the light pulses.
    g.setColour (colour.withAlpha ((juce::uint8) 0x2e));
    g.fillEllipse (x - 7.2f, y - 7.2f, 22.4f, 22.4f);
    g.setColour (colour.withAlpha ((juce::uint8) 0x52));
    g.fillEllipse (x - 3.2f, y - 3.2f, 14.4f, 14.4f);
    g.setColour (colour.withAlpha (coreAlpha));
    g.fillEllipse (x, y, 8.0f, 8.0f);
    g.setColour (colours::ledSpark);
    g.fillEllipse (x + 1.76f, y + 1.76f, 2.88f, 2.88f);
}

/** What `paintLight` at (x, y) draws on: its outer halo. */
juce::Rectangle<int> lightArea (float x, float y)
{
    // Rounded outwards to whole pixels, so the soft edge of the halo is repainted too.
    return juce::Rectangle<float> (x - 7.2f, y - 7.2f, 22.4f, 22.4f).getSmallestIntegerContainer();
}

/** Where the tempo box `box` draws its light's core, its figures and their label. */
struct TempoCells
{
    juce::Rectangle<int> light, figures, label;
};

// A box 126 wide splits into a margin of 12, the light 8, a gap of 8, the figures 60 and 38 left
// for the label. Painting and the light's own repaint both take their places from here, so they
// cannot drift apart.
TempoCells tempoCells (juce::Rectangle<int> box)
{
    auto inner = box.withTrimmedLeft (12);
    TempoCells cells;
    cells.light = inner.removeFromLeft (8);
    inner.removeFromLeft (std::min (inner.getWidth(), 8));
    cells.figures = inner.removeFromLeft (std::min (inner.getWidth(), 60));
    cells.label = inner;
    return cells;
}

/** Where the tempo box's light stands: left of the cell, its core's top 4 above the middle. */
juce::Point<float> beatLightOrigin (const TempoCells& cells)
{
    // The core is 8 high, so starting 4 above the middle centres it.
    return { (float) cells.light.getX(), (float) cells.light.getCentreY() - 4.0f };
}

// The tip lies on the side opposite to the sign: direction 1 points left, -1 points right.
void strokeChevron (juce::Graphics& g, juce::Point<float> c, float direction)
{
    juce::Path p;
    p.startNewSubPath (c.x + 3.0f * direction, c.y - 6.0f);
    p.lineTo (c.x - 3.0f * direction, c.y);
    p.lineTo (c.x + 3.0f * direction, c.y + 6.0f);
    g.setColour (colours::dim);
    g.strokePath (p, { 2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}

/** The usage bar's colour band: 0 green, 1 amber from 60 %, 2 red from 85 %. */
int usageBand (float value)
{
    // A value that is not a number fails both comparisons and falls in band 0, which agrees with
    // its empty share below.
    return value >= 0.85f ? 2 : (value >= 0.6f ? 1 : 0);
}

/** The share of its track a usage bar fills; none for a value that is not a number. */
float usageShare (float value)
{
    // The test comes first because such a value compares false with both limits and would pass
    // through the clamp. Infinity does get clamped, to a full bar.
    return std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value);
}

/** The usage bar's fill as it lands on screen: its colour band and its width in half pixels. */
int usageFillLook (float value, int trackWidth)
{
    // Packs both facts into one number, so equal numbers mean the same fill. A value of 0.7 on a
    // track of 82 is band 1 and 57.4 pixels, which gives 1000115. The floor of 8 pixels must match
    // the one in `paintUsageBar`.
    return usageBand (value) * 1000000 + juce::roundToInt (2.0f * std::max (8.0f, usageShare (value) * (float) trackWidth));
}

/** Room a repaint of a header box leaves for its inset's shading. */
constexpr int shadingMargin = 2;

/** Calls what the owner asked to be told, when it asked. */
template <typename Callback, typename... Args>
void tellOwner (const Callback& callback, Args&&... args)
{
    if (callback)
        callback (std::forward<Args> (args)...);
}

/** The box's "▾", drawn as a path: the program's faces have no such glyph. */
void fillDownTriangle (juce::Graphics& g, juce::Rectangle<float> cell)
{
    const auto c = cell.getCentre();
    juce::Path p;
    p.addTriangle (c.x - 3.5f, c.y - 2.0f, c.x + 3.5f, c.y - 2.0f, c.x, c.y + 2.5f);
    g.setColour (colours::dim);
    g.fillPath (p);
}

} // namespace

//======================================================================================================
HeaderBar::StatusButton::StatusButton() : juce::Button ("audio") {}

HeaderBar::StatusButton::~StatusButton() = default;

// Takes the new texts and colour and tells whether anything changed. Equal input causes no
// repaint, so it can be called at every refresh.
bool HeaderBar::StatusButton::show (const juce::String& newTitle, const juce::String& newDetail, juce::Colour newLedColour)
{
    if (newTitle == title && newDetail == detail && newLedColour == ledColour)
        return false;
    title = newTitle;
    detail = newDetail;
    ledColour = newLedColour;
    repaint();
    return true;
}

void HeaderBar::StatusButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    skin::inset (g, bounds, 12.0f);
    // The wash goes over the well but under the light and the texts, which keep their full
    // colours.
    if (highlighted || down)
    {
        g.setColour (down ? colours::pressedWash : colours::hoverWash);
        g.fillRoundedRectangle (bounds, 12.0f);
    }

    auto inner = getLocalBounds().reduced (12, 6);
    paintLight (g, (float) inner.getX(), (float) inner.getCentreY() - 4.0f, ledColour, 1.0f);
    inner.removeFromLeft (8);
    inner.removeFromLeft (std::min (inner.getWidth(), 10));
    // The title gets the upper half; what is left in `inner` is the lower half, for the detail.
    const auto top = inner.removeFromTop (inner.getHeight() / 2);
    g.setColour (colours::text);
    // A long title ("Sem interface de áudio") takes a smaller size before it would be cut short.
    juce::Font titleFont (12.5f, juce::Font::bold);
    // Goes down in half pixels from 12.5 to 10.5, four steps at most. A title still too wide is
    // then shortened with an ellipsis by `drawText`.
    while (titleFont.getStringWidthFloat (title) > (float) top.getWidth() && titleFont.getHeight() > 10.5f)
        titleFont.setHeight (titleFont.getHeight() - 0.5f);
    g.setFont (titleFont);
    g.drawText (title, top, juce::Justification::bottomLeft, true);
    g.setColour (colours::dim);
    g.setFont (monoFont (10.0f, false));
    g.drawText (detail, inner, juce::Justification::topLeft, true);
}


//======================================================================================================
HeaderBar::HeaderBar (const HeaderParts& viewParts, services::AudioSession* audioSession)
    : parts (viewParts),
      session (audioSession),
      tunerButton (tr ("Afinador"), [] (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c) { drawTunerIcon (g, box, c, 1.8f); }),
      midiButton ("MIDI", [] (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c) { drawMidiIcon (g, box, c, 1.6f); }),
      gigButton ("Gig View", [] (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c) { drawFootswitchGridIcon (g, box, c); }),
      optionsButton (tr ("Opcoes"), [] (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c) { drawGearIcon (g, box, c); })
{
    // Drawn whole on its own background: a box repainted here never needs the view beneath.
    setOpaque (true);
    logo = juce::ImageCache::getFromMemory (RigAssets::header_logo2x_png, RigAssets::header_logo2x_pngSize);

    saveButton.setButtonText (tr ("Salvar"));
    // The callback is looked up at the moment of the click, so the owner may set or replace the
    // callbacks after construction.
    saveButton.onClick = [this] { tellOwner (callbacks.save); };
    tunerButton.setTooltip (tr ("Afinador"));
    tunerButton.onClick = [this] {
        // The click changes the tuner, not the button; the button's lit state is copied from the
        // tuner in `followKeys`. The change message tells the other listeners.
        parts.tuner.setOpen (! parts.tuner.isOpen());
        parts.changes.sendChangeMessage();
    };
    midiButton.setTooltip (tr ("MIDI: pedaleira, troca de preset, tap tempo"));
    midiButton.onClick = [this] { tellOwner (callbacks.midiScreen); };
    gigButton.setTooltip (tr ("Gig View: footswitches, cenas e presets em tela cheia"));
    gigButton.onClick = [this] {
        parts.footswitches.showStageView (! parts.footswitches.isStageViewOpen());
    };
    optionsButton.setTooltip (tr ("Opcoes e ajustes"));
    optionsButton.onClick = [this] { tellOwner (callbacks.optionsMenu); };
    statusButton.setTooltip (tr ("Configuracoes do Audio: interface, canais, taxa, buffer e P.A."));
    statusButton.onClick = [this] { tellOwner (callbacks.audioSetup); };
    tapButton.setButtonText ("TAP");
    tapButton.setTooltip (tr ("Toque no ritmo (ou mapeie um botao MIDI). Delays/tremolo sincronizados seguem esse tempo."));
    tapButton.onClick = [this] { parts.footswitches.tapTempo (-1.0); };
    hostTempoButton.setButtonText ("DAW");
    hostTempoButton.setTooltip (tr ("Ligado: segue o tempo do DAW quando houver. Desligado: usa o TAP."));
    // The button flips its own state before this runs, so the state read here is already the new
    // one.
    hostTempoButton.onClick = [this] { parts.tempo.setUseHostTempo (hostTempoButton.getToggleState()); };
    for (auto* button : std::initializer_list<juce::Component*> { &saveButton, &tunerButton, &midiButton, &gigButton,
                                                                  &optionsButton, &statusButton, &tapButton, &hostTempoButton })
        addAndMakeVisible (button);

    // Must come after the loop above, which makes every button visible. The same holds for the
    // host tempo button below.
    statusButton.setVisible (session != nullptr);
    hostTempoButton.setClickingTogglesState (true);
    hostTempoButton.setVisible (! parts.standalone);
    updateStatus();
}

HeaderBar::~HeaderBar() = default;

// Replaces the whole set at once; a callback left empty makes its button do nothing.
void HeaderBar::setCallbacks (Callbacks newCallbacks)
{
    callbacks = std::move (newCallbacks);
}

// `Key::hostTempo` leaves the switch for the last return, so the function hands back a button on
// every path.
juce::Button& HeaderBar::key (Key which)
{
    switch (which)
    {
        case Key::save: return saveButton;
        case Key::tuner: return tunerButton;
        case Key::midi: return midiButton;
        case Key::stageView: return gigButton;
        case Key::options: return optionsButton;
        case Key::status: return statusButton;
        case Key::tap: return tapButton;
        case Key::hostTempo: break;
    }
    return hostTempoButton;
}

// Copies the state of the parts onto the buttons, so a change made elsewhere shows here too.
// Notifications are off because a notified toggle would run `onClick` and act on the parts again.
void HeaderBar::followKeys()
{
    tunerButton.setToggleState (parts.tuner.isOpen(), juce::dontSendNotification);
    midiButton.setToggleState (parts.midiControl.isMidiLearning(), juce::dontSendNotification);
    const auto& tempo = parts.tempo;
    hostTempoButton.setToggleState (tempo.usesHostTempo(), juce::dontSendNotification);
    // The question mark says that the host's tempo is asked for but there is none to follow at the
    // moment.
    const auto hostText = tempo.usesHostTempo() && ! tempo.isHostTempoAvailable() ? "DAW?" : "DAW";
    if (hostTempoButton.getButtonText() != hostText)
        hostTempoButton.setButtonText (hostText);
    gigButton.setToggleState (parts.footswitches.isStageViewOpen(), juce::dontSendNotification);
}

void HeaderBar::tick()
{
    // Nine calls only count; the tenth finds the counter at 9, resets it and reads the memory.
    if (tickCount++ >= 9)
    {
        tickCount = 0;
        readMemory();
    }
}

// Cuts the bar from both ends towards the middle: logo, preset box and save button from the left,
// then the rest from the right, starting with the usage box. When the bar is too narrow the pieces
// cut last shrink first, down to nothing, beginning with the status button. Hidden buttons take no
// room, so visibility has to be settled before the layout.
void HeaderBar::resized()
{
    auto free = getLocalBounds().reduced (16, 0);
    const auto logoColumn = free.removeFromLeft (126);
    layout.logo = logoColumn.withSizeKeepingCentre (std::min (126, logoColumn.getWidth()), std::min (30, logoColumn.getHeight()));
    free.removeFromLeft (12);
    layout.presetBox = takeLeft (free, 300, 46);
    // Both zones lie inside the preset box. In a box 300 wide they cover 0 to 32 and 268 to 300,
    // and the middle opens the menu.
    layout.prevZone = layout.presetBox.withWidth (std::min (zoneWidth, layout.presetBox.getWidth()));
    layout.nextZone = layout.presetBox.withTrimmedLeft (std::max (0, layout.presetBox.getWidth() - zoneWidth));
    free.removeFromLeft (12);
    saveButton.setBounds (takeLeft (free, 78, 46));

    layout.usageBox = takeRight (free, 150, 40);
    free.removeFromRight (12);
    // Taken between two gaps of 12, which puts the line midway between its neighbours. The second
    // divider is placed in the same way.
    layout.dividerX3 = free.getRight();
    free.removeFromRight (12);
    if (hostTempoButton.isVisible())
    {
        hostTempoButton.setBounds (takeRight (free, 52, 40));
        free.removeFromRight (6);
    }
    tapButton.setBounds (takeRight (free, 60, 46));
    free.removeFromRight (8);
    layout.tempoBox = takeRight (free, 126, 44);
    free.removeFromRight (12);
    layout.dividerX2 = free.getRight();
    free.removeFromRight (12);
    bool first = true;
    // Placed from right to left, so the list reads backwards: options ends up at the far right and
    // the tuner at the far left of the group.
    for (auto* key : { &optionsButton, &gigButton, &midiButton, &tunerButton })
    {
        if (! first)
            free.removeFromRight (6);
        first = false;
        key->setBounds (takeRight (free, 44, 46));
    }
    free.removeFromRight (10);
    if (statusButton.isVisible())
    {
        statusButton.setBounds (takeRight (free, 164, 44));
        free.removeFromRight (12);
    }
    // The line is dropped when it would come within 4 pixels of the save button. 0 stands for no
    // line, and `paint` skips it.
    layout.dividerX1 = free.getRight() - 1 > saveButton.getRight() + 4 ? free.getRight() - 1 : 0;
}


// A box that was only partly painted has `presetWhole` false in the drawn look, so the comparison
// fails whatever the texts say and the box is painted again.
bool HeaderBar::Look::presetEquals (const Look& other) const
{
    return presetWhole && other.presetWhole && presetCode == other.presetCode && presetName == other.presetName
           && sceneName == other.sceneName && waitingName == other.waitingName;
}

// Compares the texts and the rounded fills, not the raw load, so a change too small to be seen
// costs no repaint.
bool HeaderBar::Look::usageEquals (const Look& other) const
{
    return cpuText == other.cpuText && memText == other.memText && cpuFillHalfPixels == other.cpuFillHalfPixels
           && memFillHalfPixels == other.memFillHalfPixels;
}

// Full on the beat, then falling in a straight line to its resting 0.35 within a quarter of a
// beat. At position 3.1 the pulse is 0.6 and the result 0.74. A position that is not finite gives
// the resting value.
float HeaderBar::beatLightAlpha() const
{
    const double beats = parts.tempo.beatPosition();
    const auto pulse = std::isfinite (beats) ? (float) juce::jlimit (0.0, 1.0, 1.0 - 4.0 * (beats - std::floor (beats))) : 0.0f;
    return 0.35f + 0.65f * pulse;
}


// Gathers everything the bar shows in the form in which it is drawn. The refresh and the painting
// both use it, so they compare like with like.
HeaderBar::Look HeaderBar::currentLook() const
{
    Look look;
    look.presetCode = currentPresetCode();
    look.presetName = trAuto (parts.rig.getName());
    // Left empty when no preset is on its way; `paintPresetBox` takes an empty name to mean that.
    if (const auto waiting = parts.presets.waitingPresetName(); waiting.isNotEmpty())
        look.waitingName = trAuto (waiting);
    look.sceneName = upper (ui::sceneName (parts.rig, shownScene()));
    // Kept as the eight-bit alpha that is really drawn, so that two steps of the pulse that look
    // alike compare equal.
    look.beatLightAlpha = colours::red.withAlpha (beatLightAlpha()).getAlpha();
    // The text is made again only when the tempo differs from the last one written, since this
    // runs at every refresh and every paint.
    if (const double bpm = parts.tempo.getCurrentBpm(); bpm != bpmWritten)
    {
        bpmText = juce::String (bpm, 1);
        bpmWritten = bpm;
    }
    look.bpm = bpmText;
    look.cpuLoad = parts.meters.getProcessLoad();
    // 68 is the 32 for the label and the 36 for the figure that `paintUsageBar` cuts off; a box of
    // 150 leaves a track of 82. Change the three together, or the comparison is made for a bar of
    // another width.
    const int trackWidth = std::max (0, layout.usageBox.getWidth() - 68);
    look.cpuText = usageText (look.cpuLoad);
    look.cpuFillHalfPixels = usageFillLook (look.cpuLoad, trackWidth);
    look.memText = usageText (memFraction);
    look.memFillHalfPixels = usageFillLook (memFraction, trackWidth);
    return look;
}


// Only asks for repaints and leaves `drawnLook` alone; `paint` updates that. A change therefore
// keeps counting as a change until it has really been drawn.
void HeaderBar::repaintWhatChanged()
{
    const auto look = currentLook();
    if (! look.presetEquals (drawnLook))
        repaint (layout.presetBox.expanded (shadingMargin));
    // The light alone pulses with every beat: only it is drawn again then.
    if (look.bpm != drawnLook.bpm)
        repaint (layout.tempoBox.expanded (shadingMargin));
    else if (look.beatLightAlpha != drawnLook.beatLightAlpha)
    {
        // Uses the same helpers as `paintTempoBox`, so the area asked for is the one the light
        // covers.
        const auto light = beatLightOrigin (tempoCells (layout.tempoBox));
        repaint (lightArea (light.x, light.y));
    }
    if (! look.usageEquals (drawnLook))
        repaint (layout.usageBox.expanded (shadingMargin));
}

// Takes a fresh look, not the one that led to the repaint, and records in `drawnLook` what it
// draws. Boxes outside the clip are neither drawn nor recorded, since their old pixels stay on
// screen.
void HeaderBar::paint (juce::Graphics& g)
{
    const auto look = currentLook();
    const auto headerArea = getLocalBounds();
    // An opaque component has to cover its whole area, so the background goes down before the
    // panel's colours.
    g.fillAll (colours::background);
    skin::panel (g, headerArea.toFloat(), 0.0f);
    if (getWidth() > 0)
    {
        g.setColour (colours::hairline);
        g.fillRect (0, headerArea.getBottom() - 1, getWidth(), 1);
    }

    // An image is drawn with the opacity of the current colour, so without this the logo would
    // take on that of the hairline.
    g.setOpacity (1.0f);
    if (logo.isValid())
        g.drawImage (logo, layout.logo.toFloat(),
                     juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid | juce::RectanglePlacement::onlyReduceInSize);

    // A box is drawn as it is now only where the clip lets it: what a partial paint drew is not remembered,
    // so the next refresh repaints the box whole.
    const auto drawsWhole = [&g] (juce::Rectangle<int> box) { return g.getClipBounds().contains (box); };
    if (g.clipRegionIntersects (layout.presetBox.expanded (shadingMargin)))
    {
        paintPresetBox (g, look);
        // Recorded beside the texts: false makes `presetEquals` fail at the next refresh.
        drawnLook.presetWhole = drawsWhole (layout.presetBox);
        drawnLook.presetCode = look.presetCode;
        drawnLook.presetName = look.presetName;
        drawnLook.sceneName = look.sceneName;
        drawnLook.waitingName = look.waitingName;
    }

    const int cy = headerArea.getY() + headerArea.getHeight() / 2;
    for (const int x : { layout.dividerX1, layout.dividerX2, layout.dividerX3 })
    {
        if (x <= 0)
            continue;
        juce::ColourGradient fade (juce::Colours::white.withAlpha (0.0f), (float) x, (float) (cy - 15),
                                   juce::Colours::white.withAlpha (0.0f), (float) x, (float) (cy + 15), false);
        fade.addColour (0.5, colours::separator);
        g.setGradientFill (fade);
        g.fillRect (x, cy - 15, 1, 30);
    }

    if (g.clipRegionIntersects (layout.tempoBox.expanded (shadingMargin)))
    {
        paintTempoBox (g, look);
        drawnLook.beatLightAlpha = look.beatLightAlpha;
        // The figures are recorded apart from the light. In a full-size box the light's area ends
        // where the figures begin, so a repaint for the pulse alone leaves the recorded tempo as
        // it is. Cut figures are recorded as an empty text, which differs from a written tempo and
        // brings a full repaint.
        if (const auto figures = tempoCells (layout.tempoBox).figures; g.clipRegionIntersects (figures))
            drawnLook.bpm = drawsWhole (figures) ? look.bpm : juce::String();
    }

    if (! g.clipRegionIntersects (layout.usageBox.expanded (shadingMargin)))
        return;
    // The empty text marks a box that was drawn only in part: `usageText` never returns one, so
    // the next comparison fails.
    drawnLook.cpuText = drawsWhole (layout.usageBox) ? look.cpuText : juce::String();
    drawnLook.cpuFillHalfPixels = look.cpuFillHalfPixels;
    drawnLook.memText = look.memText;
    drawnLook.memFillHalfPixels = look.memFillHalfPixels;
    const int half = layout.usageBox.getHeight() / 2;
    // Two bars share the box. At a height of 40 the CPU takes 4 to 20 and the memory 20 to 36,
    // leaving 4 pixels free above and below.
    paintUsageBar (g, { layout.usageBox.getX(), layout.usageBox.getY() + 4, layout.usageBox.getWidth(), std::max (0, half - 4) }, "CPU",
                   look.cpuLoad, look.cpuText);
    paintUsageBar (g, { layout.usageBox.getX(), layout.usageBox.getY() + half, layout.usageBox.getWidth(), std::max (layout.usageBox.getHeight() - half, 4) - 4 },
                   "MEM", memFraction, look.memText);
}

juce::String HeaderBar::currentPresetCode() const
{
    // The library's list as it is now: the stage view and the preset menu read the same. A preset on its way shows
    // its own code beside its name.
    return tv::PresetLibrary::presetCode (parts.presets.getShownPresetIndex());
}

void HeaderBar::paintPresetBox (juce::Graphics& g, const Look& look)
{
    skin::inset (g, layout.presetBox.toFloat(), 12.0f);
    strokeChevron (g, layout.prevZone.toFloat().getCentre(), 1.0f);
    strokeChevron (g, layout.nextZone.toFloat().getCentre(), -1.0f);

    // In a box 300 wide the text starts at 36 and is 228 wide, ending 4 pixels before the next
    // zone.
    auto text = juce::Rectangle<int> (layout.presetBox.getX() + zoneWidth + 4, layout.presetBox.getY(),
                                      std::max (8, layout.presetBox.getWidth() - 2 * zoneWidth) - 8, layout.presetBox.getHeight());
    const auto& code = look.presetCode;
    const auto codeFont = monoFont (15.0f, true);
    g.setColour (colours::amberText);
    g.setFont (codeFont);
    // The code takes its own width, rounded up, but at most 40 pixels, and the name follows
    // directly after it. The triangle then takes 14 from the right, so `text` is what both lines
    // have left.
    g.drawText (code, text.removeFromLeft (std::min ((int) std::ceil (codeFont.getStringWidthFloat (code)), 40)),
                juce::Justification::centredLeft, true);
    fillDownTriangle (g, text.removeFromRight (std::min (text.getWidth(), 14)).toFloat());

    const int boxHeight = layout.presetBox.getHeight();
    // A box 46 high gives 25: the name stands between 3 and 25, the line below it starts at 26.
    const int nameHeight = std::min (boxHeight, boxHeight / 2 + 2);
    auto nameArea = text.withY (layout.presetBox.getY() + 3).withHeight (std::max (0, nameHeight - 3));
    // A preset asked for shows, with its loading mark, from the moment it is asked for until its files are in,
    // while the one before it plays on: here, where no status message can take its place.
    const bool waiting = look.waitingName.isNotEmpty();
    if (waiting)
        drawLoadingMark (g, juce::Rectangle<float> (9.0f, 9.0f).withCentre (nameArea.removeFromLeft (16).toFloat().withTrimmedTop (nameArea.getHeight() - 12.0f).getCentre()),
                         colours::amberText, 2.0f);
    // While a preset is awaited its name replaces the current one, and the line below says that it
    // is loading instead of naming the scene.
    g.setColour (waiting ? colours::amberText : colours::text);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (waiting ? look.waitingName : look.presetName, nameArea, juce::Justification::bottomLeft, true);

    g.setColour (colours::dim);
    g.setFont (labelFont (9.0f));
    g.drawText (waiting ? upper (loadingName()) : look.sceneName,
                text.withY (layout.presetBox.getY() + nameHeight + 1).withBottom (layout.presetBox.getBottom()), juce::Justification::topLeft, true);
}

// Turns the raw control value into a scene index: rounded to the nearest, then held in range, so
// 7.0 with six scenes gives 5. A value that is not finite gives the first scene, because
// converting it to an integer would be undefined.
int HeaderBar::shownScene() const
{
    const float raw = parts.controls.rawScene();
    return std::isfinite (raw) ? juce::jlimit (0, rig::Rig::numScenes - 1, (int) std::nearbyint (raw)) : 0;
}

void HeaderBar::paintTempoBox (juce::Graphics& g, const Look& look)
{
    skin::inset (g, layout.tempoBox.toFloat(), 12.0f);
    const auto cells = tempoCells (layout.tempoBox);
    const auto light = beatLightOrigin (cells);
    // Turns the stored eight-bit alpha back into a fraction.
    paintLight (g, light.x, light.y, colours::red, look.beatLightAlpha / 255.0f);

    g.setColour (colours::text);
    g.setFont (monoFont (18.0f, true));
    g.drawText (look.bpm, cells.figures, juce::Justification::centredLeft, false);
    g.setColour (colours::dim);
    g.setFont (labelFont (8.5f));
    g.drawText ("BPM", cells.label, juce::Justification::centredLeft, false);
}

// Draws label, track and figure in one row. `area` shrinks as label and figure are cut off its
// ends, and the track gets what remains.
void HeaderBar::paintUsageBar (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, float value,
                              const juce::String& valueText)
{
    const juce::Colour bandColours[] { meterColours::green, meterColours::amber, meterColours::red };
    const auto colour = bandColours[usageBand (value)];
    g.setColour (colours::dim);
    g.setFont (labelFont (8.5f));
    g.drawText (label, area.removeFromLeft (std::min (area.getWidth(), 32)), juce::Justification::centredLeft, true);
    g.setColour (colours::text);
    g.setFont (monoFont (10.5f, true));
    g.drawText (valueText, area.removeFromRight (std::min (area.getWidth(), 36)), juce::Justification::centredRight, false);

    const auto track = area.toFloat().withSizeKeepingCentre ((float) area.getWidth(), 8.0f);
    skin::inset (g, track, 4.0f);
    // Never narrower than 8 pixels, twice the corner radius, so the fill keeps its round ends; at
    // 0 % a short stub still shows.
    const auto fill = track.withWidth (std::max (8.0f, usageShare (value) * track.getWidth()));
    skin::glow (g, fill, 4.0f, colour.withAlpha ((juce::uint8) 0x59), 3.0f);
    // The gradient ends where the fill ends, not at the end of the track, so even a short bar
    // shows the whole run from dark to bright.
    g.setGradientFill ({ colour.darker (0.35f), track.getX(), 0.0f, colour.brighter (0.2f), fill.getRight(), 0.0f, false });
    g.fillRoundedRectangle (fill, 4.0f);
}


// Only stores the figures; the next `repaintWhatChanged` sees whether the bar looks different. A
// total of 0 gives an empty share instead of a division by zero.
void HeaderBar::readMemory()
{
    const auto figures = memoryReader();
    memMiB = figures.processMiB;
    memFraction = figures.totalMiB > 0.0 ? (float) juce::jlimit (0.0, 1.0, memMiB / figures.totalMiB) : 0.0f;
}


// A share of 0.125 is 12.5 and shows as 12%, while 0.375 is 37.5 and shows as 38%. A value that is
// not finite shows as 0%.
juce::String HeaderBar::usageText (float value)
{
    // Halves go to the even neighbour, as for the latency.
    return std::isfinite (value) ? juce::String ((int) std::nearbyint (100.0 * (double) value)) + "%" : juce::String ("0%");
}

juce::String deviceDetail (double sampleRate, int bufferSize, double latencyMs)
{
    const double kHz = sampleRate / 1000.0;
    auto rate = std::abs (kHz - std::round (kHz)) >= 0.01 ? juce::String (kHz, 1) : juce::String (juce::roundToInt (kHz));
    if (currentLanguage() != Language::english)
        rate = rate.replaceCharacter ('.', ',');
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    return rate + " kHz" + dot + juce::String (bufferSize) + dot + "~" + juce::String ((int) std::nearbyint (latencyMs)) + " ms";
}

// Chooses what the status button says. A lost interface is tested first, so it is reported even if
// a device is running. Without a session the button is hidden and there is nothing to update.
void HeaderBar::updateStatus()
{
    if (session == nullptr)
        return;
    juce::String title, detail;
    juce::Colour colour;
    if (session->isLost())
    {
        title = tr ("Interface desconectada");
        detail = session->getConfirmedName();
        colour = colours::red;
    }
    else if (auto* device = session->runningDevice())
    {
        title = device->getName();
        detail = deviceDetail (device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples(), session->deviceFigures().latencyMs());
        // The device runs in both cases; yellow says that its output is cut at the moment.
        colour = parts.road.isOutputCut() ? colours::yellow : colours::green;
    }
    else
    {
        title = tr ("Sem interface de audio");
        detail = tr ("Toque para configurar");
        colour = colours::red;
    }
    statusButton.show (title, detail, colour);
}


// Acts on where the mouse is released. The two zones are tested before the preset box because they
// lie inside it; the other way round a click on an arrow would open the menu.
void HeaderBar::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    const auto p = e.getPosition();
    if (layout.prevZone.contains (p))
        parts.presets.stepPreset (-1);
    else if (layout.nextZone.contains (p))
        parts.presets.stepPreset (1);
    else if (layout.presetBox.contains (p))
        showPresetMenu();
}

void HeaderBar::showPresetMenu()
{
    // Handed over in screen coordinates, so the owner can place the menu without knowing where the
    // bar stands.
    tellOwner (callbacks.presetMenu, localAreaToGlobal (layout.presetBox));
}
} // namespace ui
