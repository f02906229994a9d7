#include "ui/main/MainView.h"

#include "app/footswitches/Footswitches.h"
#include "app/footswitches/Tempo.h"
#include "app/meters/Meters.h"
#include "app/midi/MidiControl.h"
#include "app/presets/PresetLibrary.h"
#include "app/processor/ControlParameters.h"
#include "app/road/AudioRoad.h"
#include "platform/MemoryFigures.h"
#include "rig/dsp/Tuner.h"
#include "rig/model/BlockRegistry.h"
#include "rig/services/AudioSession.h"
#include "ui/main/BlockSelection.h"
#include "ui/look/Colours.h"
#include "ui/look/Icons.h"
#include "ui/text/Language.h"
#include "ui/widgets/MeterBar.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/look/Skin.h"
#include "ui/widgets/RevealFolder.h"
#include "ui/text/Translation.h"

#include <RigAssets.h>

#include <cmath>

namespace ui
{
namespace
{
constexpr int headerHeight = 66;
constexpr int zoneWidth = 32;

/** Removes `amount` from the right of `free` (never more than is left) and returns it centred at `height`. */
juce::Rectangle<int> takeRight (juce::Rectangle<int>& free, int amount, int height)
{
    auto taken = free.removeFromRight (amount);
    return taken.withSizeKeepingCentre (taken.getWidth(), std::min (height, taken.getHeight()));
}

juce::Rectangle<int> takeLeft (juce::Rectangle<int>& free, int amount, int height)
{
    auto taken = free.removeFromLeft (amount);
    return taken.withSizeKeepingCentre (taken.getWidth(), std::min (height, taken.getHeight()));
}

/** The tempo light and the status light: two halos, the core at `coreAlpha`, a highlight up and left. */
void paintLight (juce::Graphics& g, float x, float y, juce::Colour colour, float coreAlpha)
{
    g.setColour (colour.withAlpha ((juce::uint8) 0x2e));
    g.fillEllipse (x - 7.2f, y - 7.2f, 22.4f, 22.4f);
    g.setColour (colour.withAlpha ((juce::uint8) 0x52));
    g.fillEllipse (x - 3.2f, y - 3.2f, 14.4f, 14.4f);
    g.setColour (colour.withAlpha (coreAlpha));
    g.fillEllipse (x, y, 8.0f, 8.0f);
    g.setColour (colours::ledSpark);
    g.fillEllipse (x + 1.76f, y + 1.76f, 2.88f, 2.88f);
}

void strokeChevron (juce::Graphics& g, juce::Point<float> c, float direction)
{
    juce::Path p;
    p.startNewSubPath (c.x + 3.0f * direction, c.y - 6.0f);
    p.lineTo (c.x - 3.0f * direction, c.y);
    p.lineTo (c.x + 3.0f * direction, c.y + 6.0f);
    g.setColour (colours::dim);
    g.strokePath (p, { 2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}

/** The usage bar's fill as it lands on screen: its colour band and its width in half pixels. */
int usageFillLook (float value, int trackWidth)
{
    const float share = std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value);
    const int band = value >= 0.85f ? 2 : (value >= 0.6f ? 1 : 0);
    return band * 1000000 + juce::roundToInt (2.0f * std::max (8.0f, share * (float) trackWidth));
}

/** Room a repaint of a header box leaves for its inset's shading. */
constexpr int shadingMargin = 2;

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
MainView::StatusButton::StatusButton() : juce::Button ("audio") {}

MainView::StatusButton::~StatusButton() = default;

void MainView::StatusButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    skin::inset (g, bounds, 12.0f);
    if (highlighted || down)
    {
        g.setColour (down ? colours::pressedWash : colours::hoverWash);
        g.fillRoundedRectangle (bounds, 12.0f);
    }

    auto inner = getLocalBounds().reduced (12, 6);
    paintLight (g, (float) inner.getX(), (float) inner.getCentreY() - 4.0f, ledColour, 1.0f);
    inner.removeFromLeft (8);
    inner.removeFromLeft (std::min (inner.getWidth(), 10));
    const auto top = inner.removeFromTop (inner.getHeight() / 2);
    g.setColour (colours::text);
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    g.drawText (title, top, juce::Justification::bottomLeft, true);
    g.setColour (colours::dim);
    g.setFont (monoFont (10.0f, false));
    g.drawText (detail, inner, juce::Justification::topLeft, true);
}

//======================================================================================================
MainView::MainView (BrevoxProcessor& p, tv::EditorHost h)
    : parts (viewPartsOf (p)),
      host (std::move (h)),
      browser (parts.settings),
      grid (parts.rig),
      blockPanel ({ parts.rig, parts.footswitches, parts.blockPresets, parts.status, parts.settings }),
      inputStrip (parts.meters, parts.road, parts.parameters, LevelStrip::input, host.audioSession),
      outputStrip (parts.meters, parts.road, parts.parameters, LevelStrip::output, host.audioSession),
      tunerButton (tr ("Afinador"), [] (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c) { drawTunerIcon (g, box, c, 1.8f); }),
      midiButton ("MIDI", [] (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c) { drawMidiIcon (g, box, c, 1.6f); }),
      gigButton ("Gig View", [] (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c) { drawFootswitchGridIcon (g, box, c); }),
      optionsButton (tr ("Opcoes"), [] (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour c) { drawGearIcon (g, box, c); }),
      tunerOverlay (parts.tuner, parts.settings, parts.changes),
      midiOverlay (parts.midiControl),
      gigView (parts)
{
    for (auto* key : { &tunerButton, &midiButton, &gigButton, &optionsButton })
        key->accent = colours::accent;
    logo = juce::ImageCache::getFromMemory (RigAssets::header_logo2x_png, RigAssets::header_logo2x_pngSize);

    for (auto* child : std::initializer_list<juce::Component*> { &browser, &grid, &blockPanel, &inputStrip, &outputStrip })
        addAndMakeVisible (child);

    browser.onPick = [this] (const Browser::Item& item) { pick (item); };
    grid.onCellSelected = [this] (rig::Cell cell) { onCellSelected (cell); };
    grid.onMergeSelected = [this] (int path) { blockPanel.showMerge (path); };
    grid.onSplitSelected = [this] (int path) { blockPanel.showSplit (path); };
    grid.onInputSelected = [this] { blockPanel.buildInputCards(); };
    grid.onOutputSelected = [this] { blockPanel.buildOutputCards(); };
    grid.onLearnFootswitch = [this] (int row) {
        parts.midiControl.startMidiLearn (rig::footswitchAction, row);
        showMidiScreen();
    };
    blockPanel.chooseFile = [this] (int uid) { loadFileInto (uid); };

    saveButton.setButtonText (tr ("Salvar"));
    saveButton.onClick = [this] { save(); };
    tunerButton.setTooltip (tr ("Afinador"));
    tunerButton.onClick = [this] {
        parts.tuner.setOpen (! parts.tuner.isOpen());
        parts.changes.sendChangeMessage();
    };
    midiButton.setTooltip (tr ("MIDI: pedaleira, troca de preset, tap tempo"));
    midiButton.onClick = [this] { showMidiScreen(); };
    gigButton.setTooltip (tr ("Gig View: footswitches, cenas e presets em tela cheia"));
    gigButton.onClick = [this] {
        parts.footswitches.showStageView (! parts.footswitches.isStageViewOpen());
    };
    optionsButton.setTooltip (tr ("Opcoes e ajustes"));
    optionsButton.onClick = [this] { showOptionsMenu(); };
    statusButton.setTooltip (tr ("Configuracoes do Audio: interface, canais, taxa, buffer e P.A."));
    statusButton.onClick = [this] {
        if (onOpenAudioSetup)
            onOpenAudioSetup();
    };
    tapButton.setButtonText ("TAP");
    tapButton.setTooltip (tr ("Toque no ritmo (ou mapeie um botao MIDI). Delays/tremolo sincronizados seguem esse tempo."));
    tapButton.onClick = [this] { parts.footswitches.tapTempo (-1.0); };
    hostTempoButton.setButtonText ("DAW");
    hostTempoButton.setTooltip (tr ("Ligado: segue o tempo do DAW quando houver. Desligado: usa o TAP."));
    hostTempoButton.onClick = [this] { parts.tempo.setUseHostTempo (hostTempoButton.getToggleState()); };
    for (auto* button : std::initializer_list<juce::Component*> { &saveButton, &tunerButton, &midiButton, &gigButton,
                                                                  &optionsButton, &statusButton, &tapButton, &hostTempoButton })
        addAndMakeVisible (button);

    statusButton.setVisible (host.audioSession != nullptr);
    hostTempoButton.setClickingTogglesState (true);
    hostTempoButton.setVisible (! parts.standalone);

    addChildComponent (gigView);
    addChildComponent (tunerOverlay);
    addChildComponent (midiOverlay);

    parts.changes.addChangeListener (this);
    lastPresetCounter = parts.presets.getPresetChangeCount();
    updateStatus();
    selectDefaultBlock();
    startTimerHz (20);
}

MainView::~MainView()
{
    stopTimer();
    parts.changes.removeChangeListener (this);
}

//======================================================================================================
// Layout and painting

void MainView::resized()
{
    const int w = getWidth(), h = getHeight();
    headerArea = { 0, 0, w, std::min (h, headerHeight) };
    const int body = std::max (0, h - headerHeight);
    const int band = std::max (0, std::min (body, std::min (body, 750) - 300));

    auto upper = juce::Rectangle<int> (0, headerHeight, w, band);
    inputStrip.setBounds (upper.removeFromLeft (std::min (w, 78)));
    outputStrip.setBounds (upper.removeFromRight (std::min (std::max (0, w - 78), 104)));
    const auto gridArea = upper;
    grid.setBounds (gridArea);

    auto lower = juce::Rectangle<int> (0, headerHeight + band, w, body - band);
    browser.setBounds (lower.removeFromLeft (std::min (w, 292)));
    blockPanel.setBounds (lower);

    for (auto* overlay : std::initializer_list<juce::Component*> { &gigView, &tunerOverlay, &midiOverlay })
        overlay->setBounds (getLocalBounds());
    layoutHeader();
    pictureWhatOverlaysCover();
}

void MainView::layoutHeader()
{
    auto free = headerArea.reduced (16, 0);
    const auto logoColumn = free.removeFromLeft (126);
    logoArea = logoColumn.withSizeKeepingCentre (std::min (126, logoColumn.getWidth()), std::min (30, logoColumn.getHeight()));
    free.removeFromLeft (12);
    presetBox = takeLeft (free, 300, 46);
    prevZone = presetBox.withWidth (std::min (zoneWidth, presetBox.getWidth()));
    nextZone = presetBox.withTrimmedLeft (std::max (0, presetBox.getWidth() - zoneWidth));
    free.removeFromLeft (12);
    saveButton.setBounds (takeLeft (free, 78, 46));

    usageBox = takeRight (free, 150, 40);
    free.removeFromRight (12);
    dividerX3 = free.getRight();
    free.removeFromRight (12);
    if (hostTempoButton.isVisible())
    {
        hostTempoButton.setBounds (takeRight (free, 52, 40));
        free.removeFromRight (6);
    }
    tapButton.setBounds (takeRight (free, 60, 46));
    free.removeFromRight (8);
    tempoBox = takeRight (free, 126, 44);
    free.removeFromRight (12);
    dividerX2 = free.getRight();
    free.removeFromRight (12);
    bool first = true;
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
    dividerX1 = free.getRight() - 1 > saveButton.getRight() + 4 ? free.getRight() - 1 : 0;
}

bool MainView::HeaderLook::presetEquals (const HeaderLook& other) const
{
    return presetCode == other.presetCode && presetName == other.presetName && sceneName == other.sceneName;
}

bool MainView::HeaderLook::tempoEquals (const HeaderLook& other) const
{
    return beatLightAlpha == other.beatLightAlpha && bpm == other.bpm;
}

bool MainView::HeaderLook::usageEquals (const HeaderLook& other) const
{
    return cpuText == other.cpuText && memText == other.memText && cpuFillHalfPixels == other.cpuFillHalfPixels
           && memFillHalfPixels == other.memFillHalfPixels;
}

float MainView::beatLightAlpha() const
{
    const double beats = parts.tempo.beatPosition();
    const auto pulse = std::isfinite (beats) ? (float) juce::jlimit (0.0, 1.0, 1.0 - 4.0 * (beats - std::floor (beats))) : 0.0f;
    return 0.35f + 0.65f * pulse;
}

MainView::HeaderLook MainView::headerLook() const
{
    HeaderLook look;
    look.presetCode = currentPresetCode();
    look.presetName = trAuto (parts.rig.name);
    look.sceneName = upper (trAuto (parts.rig.sceneName (shownScene())));
    look.beatLightAlpha = colours::red.withAlpha (beatLightAlpha()).getAlpha();
    look.bpm = juce::String (parts.tempo.getCurrentBpm(), 1);
    const float load = parts.meters.getProcessLoad();
    const int trackWidth = std::max (0, usageBox.getWidth() - 68);
    look.cpuText = usageText (load);
    look.cpuFillHalfPixels = usageFillLook (load, trackWidth);
    look.memText = usageText (memFraction);
    look.memFillHalfPixels = usageFillLook (memFraction, trackWidth);
    return look;
}

void MainView::refreshHeader()
{
    if (isCovered())
        return; // a repaint under an overlay would only repaint the overlay
    const auto look = headerLook();
    if (! look.presetEquals (drawnHeader))
        repaint (presetBox.expanded (shadingMargin));
    if (! look.tempoEquals (drawnHeader))
        repaint (tempoBox.expanded (shadingMargin));
    if (! look.usageEquals (drawnHeader))
        repaint (usageBox.expanded (shadingMargin));
    grid.refresh();
}

void MainView::paint (juce::Graphics& g)
{
    const auto look = headerLook();
    g.fillAll (colours::background);
    skin::panel (g, headerArea.toFloat(), 0.0f);
    if (getWidth() > 0)
    {
        g.setColour (colours::hairline);
        g.fillRect (0, headerArea.getBottom() - 1, getWidth(), 1);
    }

    g.setOpacity (1.0f);
    if (logo.isValid())
        g.drawImage (logo, logoArea.toFloat(),
                     juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid | juce::RectanglePlacement::onlyReduceInSize);

    // A box is drawn as it is now only where the clip lets it: what a partial paint drew is not remembered,
    // so the next refresh repaints the box whole.
    const auto drawsWhole = [&g] (juce::Rectangle<int> box) { return g.getClipBounds().contains (box); };
    if (g.clipRegionIntersects (presetBox.expanded (shadingMargin)))
    {
        paintPresetBox (g, look);
        drawnHeader.presetCode = drawsWhole (presetBox) ? look.presetCode : juce::String();
        drawnHeader.presetName = look.presetName;
        drawnHeader.sceneName = look.sceneName;
    }

    const int cy = headerArea.getY() + headerArea.getHeight() / 2;
    for (const int x : { dividerX1, dividerX2, dividerX3 })
    {
        if (x <= 0)
            continue;
        juce::ColourGradient fade (juce::Colours::white.withAlpha (0.0f), (float) x, (float) (cy - 15),
                                   juce::Colours::white.withAlpha (0.0f), (float) x, (float) (cy + 15), false);
        fade.addColour (0.5, colours::separator);
        g.setGradientFill (fade);
        g.fillRect (x, cy - 15, 1, 30);
    }

    if (g.clipRegionIntersects (tempoBox.expanded (shadingMargin)))
    {
        paintTempoBox (g, look);
        drawnHeader.beatLightAlpha = look.beatLightAlpha;
        drawnHeader.bpm = drawsWhole (tempoBox) ? look.bpm : juce::String();
    }

    if (! g.clipRegionIntersects (usageBox.expanded (shadingMargin)))
        return;
    drawnHeader.cpuText = drawsWhole (usageBox) ? look.cpuText : juce::String();
    drawnHeader.cpuFillHalfPixels = look.cpuFillHalfPixels;
    drawnHeader.memText = look.memText;
    drawnHeader.memFillHalfPixels = look.memFillHalfPixels;
    const int half = usageBox.getHeight() / 2;
    paintUsageBar (g, { usageBox.getX(), usageBox.getY() + 4, usageBox.getWidth(), std::max (0, half - 4) }, "CPU",
                   parts.meters.getProcessLoad(), look.cpuText);
    paintUsageBar (g, { usageBox.getX(), usageBox.getY() + half, usageBox.getWidth(), std::max (usageBox.getHeight() - half, 4) - 4 },
                   "MEM", memFraction, look.memText);
}

juce::String MainView::currentPresetCode() const
{
    // The library's list as it is now: the stage view and the preset menu read the same.
    return tv::PresetLibrary::presetCode (parts.presets.getCurrentPresetIndex());
}

void MainView::paintPresetBox (juce::Graphics& g, const HeaderLook& look)
{
    skin::inset (g, presetBox.toFloat(), 12.0f);
    strokeChevron (g, prevZone.toFloat().getCentre(), 1.0f);
    strokeChevron (g, nextZone.toFloat().getCentre(), -1.0f);

    auto text = juce::Rectangle<int> (presetBox.getX() + zoneWidth + 4, presetBox.getY(),
                                      std::max (8, presetBox.getWidth() - 2 * zoneWidth) - 8, presetBox.getHeight());
    const auto& code = look.presetCode;
    const auto codeFont = monoFont (15.0f, true);
    g.setColour (colours::amberText);
    g.setFont (codeFont);
    g.drawText (code, text.removeFromLeft (std::min ((int) std::ceil (codeFont.getStringWidthFloat (code)), 40)),
                juce::Justification::centredLeft, true);
    fillDownTriangle (g, text.removeFromRight (std::min (text.getWidth(), 14)).toFloat());

    const int boxHeight = presetBox.getHeight();
    const int nameHeight = std::min (boxHeight, boxHeight / 2 + 2);
    g.setColour (colours::text);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (look.presetName, text.withY (presetBox.getY() + 3).withHeight (std::max (0, nameHeight - 3)),
                juce::Justification::bottomLeft, true);

    g.setColour (colours::dim);
    g.setFont (labelFont (9.0f));
    g.drawText (look.sceneName,
                text.withY (presetBox.getY() + nameHeight + 1).withBottom (presetBox.getBottom()), juce::Justification::topLeft, true);
}

int MainView::shownScene() const
{
    const float raw = parts.controls.rawScene();
    return std::isfinite (raw) ? juce::jlimit (0, rig::Rig::numScenes - 1, (int) std::nearbyint (raw)) : 0;
}

void MainView::paintTempoBox (juce::Graphics& g, const HeaderLook& look)
{
    skin::inset (g, tempoBox.toFloat(), 12.0f);
    auto inner = tempoBox.withTrimmedLeft (12);
    const auto lightCell = inner.removeFromLeft (8);

    paintLight (g, (float) lightCell.getX(), (float) lightCell.getCentreY() - 4.0f, colours::red, beatLightAlpha());

    inner.removeFromLeft (std::min (inner.getWidth(), 8));
    g.setColour (colours::text);
    g.setFont (monoFont (18.0f, true));
    g.drawText (look.bpm, inner.removeFromLeft (std::min (inner.getWidth(), 60)),
                juce::Justification::centredLeft, false);
    g.setColour (colours::dim);
    g.setFont (labelFont (8.5f));
    g.drawText ("BPM", inner, juce::Justification::centredLeft, false);
}

void MainView::paintUsageBar (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, float value,
                              const juce::String& valueText)
{
    const auto colour = value >= 0.85f ? meterColours::red : (value >= 0.6f ? meterColours::amber : meterColours::green);
    g.setColour (colours::dim);
    g.setFont (labelFont (8.5f));
    g.drawText (label, area.removeFromLeft (std::min (area.getWidth(), 32)), juce::Justification::centredLeft, true);
    g.setColour (colours::text);
    g.setFont (monoFont (10.5f, true));
    g.drawText (valueText, area.removeFromRight (std::min (area.getWidth(), 36)), juce::Justification::centredRight, false);

    const auto track = area.toFloat().withSizeKeepingCentre ((float) area.getWidth(), 8.0f);
    skin::inset (g, track, 4.0f);
    const float share = std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value);
    const auto fill = track.withWidth (std::max (8.0f, share * track.getWidth()));
    skin::glow (g, fill, 4.0f, colour.withAlpha ((juce::uint8) 0x59), 3.0f);
    g.setGradientFill ({ colour.darker (0.35f), track.getX(), 0.0f, colour.brighter (0.2f), fill.getRight(), 0.0f, false });
    g.fillRoundedRectangle (fill, 4.0f);
}

//======================================================================================================
// Refresh

void MainView::timerCallback()
{
    refresh();
}

void MainView::refresh()
{
    if (parts.presets.getPresetChangeCount() != lastPresetCounter)
    {
        lastPresetCounter = parts.presets.getPresetChangeCount();
        // The preset replaced the blocks a drag or a selection held.
        grid.cancelDrag();
        grid.select ({});
        blockPanel.clear();
        selectDefaultBlock();
    }

    tunerButton.setToggleState (parts.tuner.isOpen(), juce::dontSendNotification);
    midiButton.setToggleState (parts.midiControl.isMidiLearning(), juce::dontSendNotification);
    const auto& tempo = parts.tempo;
    hostTempoButton.setToggleState (tempo.usesHostTempo(), juce::dontSendNotification);
    const auto hostText = tempo.usesHostTempo() && ! tempo.isHostTempoAvailable() ? "DAW?" : "DAW";
    if (hostTempoButton.getButtonText() != hostText)
        hostTempoButton.setButtonText (hostText);
    gigButton.setToggleState (parts.footswitches.isStageViewOpen(), juce::dontSendNotification);

    followOverlayFlags();
    followCover();
    if (isCovered())
        return; // nothing of the view shows: it catches up when uncovered

    updateStatus();
    if (tickCount++ >= 9)
    {
        tickCount = 0;
        readMemory();
    }
    refreshHeader();
}

bool MainView::isCovered() const
{
    return gigView.isVisible() || tunerOverlay.isVisible() || midiOverlay.isVisible();
}

void MainView::followCover()
{
    const bool refreshing = shownByOwner && ! isCovered();
    if (refreshing == childrenRefreshing)
        return;
    childrenRefreshing = refreshing;
    inputStrip.setRefreshing (refreshing);
    outputStrip.setRefreshing (refreshing);
    blockPanel.setRefreshing (refreshing);
    if (refreshing)
    {
        updateStatus();
        refreshHeader();
    }
}

void MainView::visibilityChanged()
{
    // Hidden behind the setup screen the view needs no refresh; shown again it catches up at once.
    shownByOwner = isVisible();
    if (shownByOwner)
    {
        if (! isTimerRunning())
        {
            startTimerHz (20);
            refresh();
        }
    }
    else
    {
        stopTimer();
    }
    followCover();
}

void MainView::readMemory()
{
    const auto figures = platform::readMemoryFigures();
    memMiB = figures.processMiB;
    memFraction = figures.totalMiB > 0.0 ? (float) juce::jlimit (0.0, 1.0, memMiB / figures.totalMiB) : 0.0f;
}

void MainView::followOverlayFlags()
{
    const bool gigOpen = parts.footswitches.isStageViewOpen();
    const bool tunerOpen = parts.tuner.isOpen();
    if (gigView.isVisible() == gigOpen && tunerOverlay.isVisible() == tunerOpen)
        return;
    gigView.setVisible (gigOpen);
    tunerOverlay.setVisible (tunerOpen);
    pictureWhatOverlaysCover();
}

void MainView::pictureWhatOverlaysCover()
{
    // Bottom up, so that the MIDI screen's picture holds the tuner as it now looks.
    if (tunerOverlay.isVisible())
        tunerOverlay.showOver();
    if (midiOverlay.isVisible())
        midiOverlay.showOver();
}

void MainView::showMidiScreen()
{
    if (! midiOverlay.isVisible())
        midiOverlay.showOver();
    midiOverlay.toFront (true);
    followCover();
}

juce::String MainView::usageText (float value)
{
    // Halves go to the even neighbour, as for the latency.
    return std::isfinite (value) ? juce::String ((int) std::nearbyint (100.0 * (double) value)) + "%" : juce::String ("0%");
}

juce::String MainView::deviceDetail (double sampleRate, int bufferSize, double latencyMs)
{
    const double kHz = sampleRate / 1000.0;
    auto rate = std::abs (kHz - std::round (kHz)) >= 0.01 ? juce::String (kHz, 1) : juce::String (juce::roundToInt (kHz));
    if (currentLanguage() != Language::english)
        rate = rate.replaceCharacter ('.', ',');
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    return rate + " kHz" + dot + juce::String (bufferSize) + dot + "~" + juce::String ((int) std::nearbyint (latencyMs)) + " ms";
}

void MainView::updateStatus()
{
    auto* session = host.audioSession;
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
        detail = deviceDetail (device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples(), session->getLatencyMs());
        colour = parts.road.isOutputCut() ? colours::yellow : colours::green;
    }
    else
    {
        title = tr ("Sem interface de audio");
        detail = tr ("Toque para configurar");
        colour = colours::red;
    }
    if (title == statusButton.title && detail == statusButton.detail && colour == statusButton.ledColour)
        return;
    statusButton.title = title;
    statusButton.detail = detail;
    statusButton.ledColour = colour;
    statusButton.repaint();
}

void MainView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (const auto cell = grid.selected; cell.isValid())
    {
        if (auto* block = parts.rig.slots[cell.path][cell.lane][cell.slot].get())
        {
            browser.setMarks (marksOf (*block));
        }
        else if (! blockPanel.showsEmptySlotHint())
        {
            onCellSelected (cell); // the selected block went: the panel turns into the empty-position hint
        }
    }
    followOverlayFlags();
    followCover();
    refreshHeader();
}

void MainView::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    const auto p = e.getPosition();
    if (prevZone.contains (p))
        parts.presets.stepPreset (-1);
    else if (nextZone.contains (p))
        parts.presets.stepPreset (1);
    else if (presetBox.contains (p))
        showPresetMenu();
}

//======================================================================================================
// Preset menu

juce::PopupMenu MainView::buildPresetMenu (const juce::Array<juce::File>& shown) const
{
    juce::PopupMenu menu;
    menu.addItem (1, tr ("Novo preset"));
    menu.addItem (2, tr ("Abrir..."));
    menu.addItem (3, tr ("Salvar como..."));
    menu.addItem (4, tr ("Mostrar pasta de presets"));
    if (host.showAudioSettings)
    {
        menu.addSeparator();
        menu.addItem (5, tr ("Audio e MIDI avancado (dispositivos MIDI)..."));
    }
    if (! shown.isEmpty())
    {
        juce::PopupMenu presets;
        const auto current = parts.presets.getCurrentPresetFile().getFullPathName();
        for (int i = 0; i < shown.size(); ++i)
            presets.addItem (100 + i, trAuto (parts.presets.displayNameOf (shown.getReference (i))), true,
                             current.isNotEmpty() && shown.getReference (i).getFullPathName().equalsIgnoreCase (current));
        if (parts.presets.isPresetListCut())
            presets.addSectionHeader (tr ("Lista cortada: os primeiros presets por nome."));
        if (const int unnamed = parts.presets.getUnnamedPresetCount(); unnamed > 0)
            presets.addSectionHeader (trAuto ("Arquivos com nome fora do padrao UTF-8 ignorados: " + juce::String (unnamed)));
        menu.addSeparator();
        menu.addSubMenu (tr ("Presets"), presets);
    }
    return menu;
}

void MainView::showPresetMenu()
{
    const auto shown = parts.presets.getPresetList();
    buildPresetMenu (shown)
        .showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (presetBox)),
                        [safe = juce::Component::SafePointer<MainView> (this), shown] (int result) {
                            if (auto* view = safe.getComponent())
                                view->presetMenuResult (result, shown);
                        });
}

void MainView::presetMenuResult (int result, const juce::Array<juce::File>& shown)
{
    switch (result)
    {
        case 1: newPreset(); return;
        case 2: openPreset(); return;
        case 3: savePresetAs(); return;
        case 4: revealFolder (tv::PresetLibrary::presetFolder()); return;
        case 5:
            if (host.showAudioSettings)
                host.showAudioSettings();
            return;
        default: break;
    }
    if (result >= 100 && result - 100 < shown.size())
        parts.presets.loadPreset (shown.getReference (result - 100));
}

void MainView::newPreset()
{
    parts.presets.newPreset();
}

//======================================================================================================
// Options menu

juce::PopupMenu MainView::buildOptionsMenu() const
{
    juce::PopupMenu menu;
    if (onOpenAudioSetup && host.audioSession != nullptr)
        menu.addItem (1, tr ("Configuracoes do Audio..."));
    if (host.showAudioSettings)
        menu.addItem (2, tr ("Audio e MIDI avancado (dispositivos MIDI)..."));
    menu.addItem (3, tr ("MIDI: pedaleira, troca de preset, tap tempo"));
    menu.addItem (4, tr ("Mostrar pasta de presets"));
    menu.addSeparator();
    juce::PopupMenu languages;
    const auto current = currentLanguage();
    languages.addItem (10, juce::String::fromUTF8 ("Portugu\xc3\xaas (Brasil)"), true, current == Language::portuguese);
    languages.addItem (11, "English (US)", true, current == Language::english);
    languages.addItem (12, juce::String::fromUTF8 ("Espa\xc3\xb1ol"), true, current == Language::spanish);
    menu.addSubMenu (tr ("Idioma"), languages);
    return menu;
}

void MainView::showOptionsMenu()
{
    buildOptionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton),
                                      [safe = juce::Component::SafePointer<MainView> (this)] (int result) {
                                          if (auto* view = safe.getComponent())
                                              view->optionsMenuResult (result);
                                      });
}

void MainView::optionsMenuResult (int result)
{
    switch (result)
    {
        case 1:
            if (onOpenAudioSetup)
                onOpenAudioSetup();
            break;
        case 2:
            if (host.showAudioSettings)
                host.showAudioSettings();
            break;
        case 3: showMidiScreen(); break;
        case 4: revealFolder (tv::PresetLibrary::presetFolder()); break;
        case 10:
        case 11:
        case 12: setLanguage ((Language) (result - 10)); break;
        default: break;
    }
}

//======================================================================================================
// Saving and opening

void MainView::save()
{
    if (parts.presets.getCurrentPresetFile() != juce::File())
        parts.presets.savePreset (parts.presets.getCurrentPresetFile());
    else
        savePresetAs();
}

void MainView::savePresetAs()
{
    saveDialog = std::make_unique<juce::AlertWindow> (tr ("Salvar preset como"), tr ("Nome do preset:"),
                                                      juce::MessageBoxIconType::NoIcon, nullptr);
    saveDialog->addTextEditor ("name", trAuto (parts.rig.name), {});
    saveDialog->addButton (tr ("Salvar"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton (tr ("Cancelar"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // A dialog replaced by a newer one still reports (0) when it goes: only the one held now may answer.
    saveDialog->enterModalState (true, juce::ModalCallbackFunction::create ([safe = juce::Component::SafePointer<MainView> (this),
                                                                             dialog = saveDialog.get()] (int result) {
                                     if (auto* view = safe.getComponent(); view != nullptr && view->saveDialog.get() == dialog)
                                         view->saveDialogFinished (result);
                                 }),
                                 false);
    // The player types the name straight away, as in the stage view's rename field, and Return saves it.
    if (auto* field = saveDialog->getTextEditor ("name"))
        field->grabKeyboardFocus();
}

void MainView::saveDialogFinished (int result)
{
    if (saveDialog == nullptr)
        return;
    auto* field = saveDialog->getTextEditor ("name");
    const auto name = juce::File::createLegalFileName (field != nullptr ? field->getText().trim() : juce::String());
    saveDialog.reset();
    if (result != 1 || name.isEmpty())
        return;

    const auto file = tv::PresetLibrary::presetFolder().getChildFile (name + ".json");
    if (! file.existsAsFile())
    {
        saveAs (file);
        return;
    }
    const auto question = juce::MessageBoxOptions()
                              .withIconType (juce::MessageBoxIconType::QuestionIcon)
                              .withTitle (tr ("Substituir preset?"))
                              .withMessage (overwriteQuestion (name))
                              .withButton (tr ("Substituir"))
                              .withButton (tr ("Cancelar"));
    juce::AlertWindow::showAsync (question, [safe = juce::Component::SafePointer<MainView> (this), file] (int answer) {
        if (auto* view = safe.getComponent())
            view->overwriteAnswered (answer, file);
    });
}

juce::String MainView::overwriteQuestion (const juce::String& legalName)
{
    return tr ("Ja existe um preset com esse nome:") + " \"" + legalName + "\"";
}

void MainView::overwriteAnswered (int result, const juce::File& file)
{
    if (result == 1)
        saveAs (file);
}

void MainView::saveAs (const juce::File& file)
{
    parts.presets.savePreset (file);
    repaint();
}

void MainView::openPreset()
{
    chooser = std::make_unique<juce::FileChooser> (tr ("Abrir preset"), tv::PresetLibrary::presetFolder(), "*.json");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe = juce::Component::SafePointer<MainView> (this)] (const juce::FileChooser& fc) {
                              if (auto* view = safe.getComponent())
                                  view->presetChosen (fc.getResult());
                          });
}

void MainView::presetChosen (const juce::File& file)
{
    if (file != juce::File() && file.existsAsFile())
        parts.presets.loadPreset (file);
}

//======================================================================================================
// Selection, picks and block files

void MainView::selectDefaultBlock()
{
    const auto cell = defaultCell (parts.rig);
    grid.select (cell);
    onCellSelected (cell);
}

void MainView::onCellSelected (rig::Cell cell)
{
    if (! cell.isValid())
    {
        blockPanel.clear();
        return;
    }
    auto* block = parts.rig.slots[cell.path][cell.lane][cell.slot].get();
    if (block == nullptr)
    {
        blockPanel.showEmptySlotHint();
        browser.setMarks ({});
        return;
    }
    blockPanel.showBlock (block->uid);
    if (block->type->category != browser.shownCategory())
        browser.showCategory (block->type->category);
    browser.setMarks (marksOf (*block));
}

void MainView::pick (const Browser::Item& item)
{
    const auto target = pickTarget (parts.rig, grid.selected);
    if (placeBlock (parts.rig, target, item.typeId, item.typeValue, item.file) == nullptr)
        return;
    grid.select (target);
    onCellSelected (target);
    browser.setMarks ({ item.typeId, item.file, item.typeValue });
}

void MainView::loadFileInto (int uid)
{
    auto* block = parts.rig.findBlock (uid);
    if (block == nullptr)
        return;
    const auto choice = blockFileChoice (*block);
    chooser = std::make_unique<juce::FileChooser> (choice.title, choice.folder, choice.wildcard);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe = juce::Component::SafePointer<MainView> (this), uid] (const juce::FileChooser& fc) {
                              if (auto* view = safe.getComponent())
                                  view->blockFileChosen (uid, fc.getResult());
                          });
}

void MainView::blockFileChosen (int uid, const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return;
    auto* block = parts.rig.findBlock (uid);
    if (block == nullptr)
        return;
    parts.rig.loadBlockFile (block, file);
    browser.setMarks ({ block->type->id, file.getFullPathName(), -1 });
}
} // namespace ui
