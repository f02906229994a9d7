/*
 * Keeps the screen in step with the processor from three sources: a 20 Hz tick, change messages,
 * and callbacks from the child components. Both the tick and the change message run
 * followOverlayFlags, then followCover, then refreshHeader, in that order because the later two
 * read the overlay visibility that the first one sets. A new selection reaches the block panel and
 * the browser through onCellSelected; code that moves the selection itself calls grid.select
 * first. Menus and choosers answer later through a SafePointer, and a block is carried across that
 * wait by its uid, not by its pointer.
 */
#include "ui/main/MainView.h"

#include "app/BrevoxProcessor.h"
#include "app/footswitches/Footswitches.h"
#include "app/midi/MidiControl.h"
#include "app/presets/PresetLibrary.h"
#include "rig/dsp/Tuner.h"
#include "rig/model/BlockRegistry.h"
#include "ui/main/BlockSelection.h"
#include "ui/look/Colours.h"
#include "ui/text/Language.h"
#include "ui/widgets/RevealFolder.h"
#include "ui/text/Translation.h"

namespace ui
{
namespace
{
// Serves in resized both as the header's height and as the top edge of the band below it, so the
// two stay flush.
constexpr int headerHeight = 66;
} // namespace

//======================================================================================================
MainView::MainView (BrevoxProcessor& p, tv::EditorHost h)
    : parts (p.parts()),
      host (std::move (h)),
      browser (parts.settings, [this] (const Browser::Item& item) { pick (item); }),
      grid (parts.rig),
      blockPanel ({ parts.rig, parts.footswitches, parts.blockPresets, parts.status, parts.settings }),
      inputStrip (parts.meters, parts.road, parts.parameters, LevelStrip::input, host.audioSession),
      outputStrip (parts.meters, parts.road, parts.parameters, LevelStrip::output, host.audioSession),
      header (HeaderParts (parts), host.audioSession),
      presetActions (parts.presets, parts.rig, host),
      tunerOverlay (parts.tuner, parts.settings, parts.changes),
      midiOverlay (parts.midiControl),
      gigView (parts)
{
    for (auto* child : std::initializer_list<juce::Component*> { &browser, &grid, &blockPanel, &inputStrip, &outputStrip, &header })
        addAndMakeVisible (child);
    browser.setComponentID ("view.browser");
    grid.setComponentID ("view.grid");
    blockPanel.setComponentID ("view.panel");
    inputStrip.setComponentID ("strip.input");
    outputStrip.setComponentID ("strip.output");
    header.setComponentID ("view.header");

    // The callbacks are matched by position, so their order here has to follow the order of the
    // fields in the grid's callback struct. The last one asks for MIDI learn on that footswitch
    // row before it opens the MIDI screen.
    grid.setCallbacks ({ [this] (rig::Cell cell) { onCellSelected (cell); },
                         [this] (int path) { blockPanel.showMerge (path); },
                         [this] (int path) { blockPanel.showSplit (path); },
                         [this] { blockPanel.buildInputCards(); },
                         [this] { blockPanel.buildOutputCards(); },
                         [this] (int row) {
                             parts.midiControl.startMidiLearn (services::footswitchAction, row);
                             showMidiScreen();
                         } });
    blockPanel.setChooseFile ([this] (int uid) { loadFileInto (uid); });
    header.setCallbacks ({ [this] (juce::Rectangle<int> screenArea) { presetActions.showPresetMenu (screenArea); },
                           [this] { presetActions.save(); },
                           [this] { showMidiScreen(); },
                           [this] { showOptionsMenu(); },
                           [this] { openAudioSetup(); } });

    // Added after the other children, so the overlays lie above them, and in this order among
    // themselves: stage view, tuner, MIDI screen. addChildComponent leaves them hidden until a
    // flag or showMidiScreen shows them.
    addChildComponent (gigView);
    addChildComponent (tunerOverlay);
    addChildComponent (midiOverlay);
    gigView.setComponentID ("overlay.stage");
    tunerOverlay.setComponentID ("overlay.tuner");
    midiOverlay.setComponentID ("overlay.midi");

    parts.changes.addChangeListener (this);
    // Taking the present count here keeps the first tick from mistaking the preset already loaded
    // for a new one and resetting the selection.
    lastPresetCounter = parts.presets.getPresetChangeCount();
    selectDefaultBlock();
    startTimerHz (20);
}

MainView::~MainView()
{
    // The tick and the change messages both touch the child components, so both are cut off before
    // the members are destroyed. The broadcaster holds a plain pointer to its listeners and would
    // otherwise call a view that is gone.
    stopTimer();
    parts.changes.removeChangeListener (this);
}

void MainView::setOpenAudioSetup (std::function<void()> open)
{
    onOpenAudioSetup = std::move (open);
}

// Does nothing until an owner has set the callback. The header's key can get here even when the
// options menu leaves its audio item out.
void MainView::openAudioSetup()
{
    if (onOpenAudioSetup)
        onOpenAudioSetup();
}

//======================================================================================================
// Layout and painting

void MainView::resized()
{
    const int w = getWidth(), h = getHeight();
    header.setBounds (0, 0, w, std::min (h, headerHeight));
    const int body = std::max (0, h - headerHeight);
    // The lower part gets at least 300 pixels while the body has them, and the band above stops
    // growing at 450. A height of 600 gives a body of 534, a band of 234 and 300 below; a height
    // of 1000 gives 934, 450 and 484. At a height of 300 the body is 234, the band falls to 0 and
    // the lower part takes it all.
    const int band = std::max (0, std::min (body, std::min (body, 750) - 300));

    auto upper = juce::Rectangle<int> (0, headerHeight, w, band);
    // Each strip takes its width from what is left, so narrow windows never yield negative sizes.
    // At a width of 1000 the strips take 78 and 104 and the grid 818; at 150 they take 78 and 72
    // and the grid gets 0.
    inputStrip.setBounds (upper.removeFromLeft (std::min (w, 78)));
    outputStrip.setBounds (upper.removeFromRight (std::min (std::max (0, w - 78), 104)));
    const auto gridArea = upper;
    grid.setBounds (gridArea);

    auto lower = juce::Rectangle<int> (0, headerHeight + band, w, body - band);
    browser.setBounds (lower.removeFromLeft (std::min (w, 292)));
    blockPanel.setBounds (lower);

    for (auto* overlay : std::initializer_list<juce::Component*> { &gigView, &tunerOverlay, &midiOverlay })
        overlay->setBounds (getLocalBounds());
    // The overlays draw over a picture of what they cover, and the layout above has just changed
    // it.
    pictureWhatOverlaysCover();
}

void MainView::paint (juce::Graphics& g)
{
    g.fillAll (colours::background);
}

void MainView::refreshHeader()
{
    if (isCovered())
        return; // a repaint under an overlay would only repaint the overlay
    header.repaintWhatChanged();
    grid.refresh();
}

//======================================================================================================
// Refresh

void MainView::timerCallback()
{
    refresh();
}

void MainView::refresh()
{
    // This check comes before the cover test, so a preset changed under an overlay, for instance
    // from the stage view, still resets the selection at the next tick.
    if (parts.presets.getPresetChangeCount() != lastPresetCounter)
    {
        lastPresetCounter = parts.presets.getPresetChangeCount();
        // The preset replaced the blocks a drag or a selection held.
        grid.cancelDrag();
        grid.select ({});
        blockPanel.startOver();
        selectDefaultBlock();
    }

    header.followKeys();

    followOverlayFlags();
    // Must follow the flags: it compares the overlays' visibility as it now stands with what the
    // children were last told.
    followCover();
    if (isCovered())
        return; // nothing of the view shows: it catches up when uncovered

    header.updateStatus();
    header.tick();
    refreshHeader();
    // However the block's file was chosen (a row, "Trocar IR", a preset), and whether it went in or failed.
    followMarks();
}

bool MainView::isCovered() const
{
    return gigView.isVisible() || tunerOverlay.isVisible() || midiOverlay.isVisible();
}

void MainView::followCover()
{
    // The children are told only when the answer changes, so this is cheap to call from each tick
    // and each change message. The MIDI screen has no flag in the processor, but it counts as
    // cover through isCovered.
    const bool refreshing = shownByOwner && ! isCovered();
    if (refreshing == childrenRefreshing)
        return;
    childrenRefreshing = refreshing;
    inputStrip.setRefreshing (refreshing);
    outputStrip.setRefreshing (refreshing);
    blockPanel.setRefreshing (refreshing);
    // The header was skipped while covered, so it is brought up to date now instead of at the next
    // tick. refreshHeader does not return early here, since refreshing implies that nothing covers
    // the view.
    if (refreshing)
    {
        header.updateStatus();
        refreshHeader();
    }
}

void MainView::visibilityChanged()
{
    // Hidden behind the setup screen the view needs no refresh; shown again it catches up at once.
    shownByOwner = isVisible();
    if (shownByOwner)
    {
        // The constructor already started the timer, so the first showing needs no restart. The
        // timer is stopped here only after the view was hidden, and then refresh runs at once to
        // pick up what changed meanwhile.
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
    // Needed for the hidden case, where no tick is left to tell the children to stop. After a
    // restart, refresh has already done this and the call returns early.
    followCover();
}

void MainView::followOverlayFlags()
{
    const bool gigOpen = parts.footswitches.isStageViewOpen();
    const bool tunerOpen = parts.tuner.isOpen();
    // Pictures are taken again only when a flag really changed; without this test each tick would
    // retake them while an overlay is open.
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
    // When the screen is already open it is only raised and given the keyboard focus, and keeps
    // the picture it has.
    if (! midiOverlay.isVisible())
        midiOverlay.showOver();
    midiOverlay.toFront (true);
    // Called here so the children stop refreshing at once, not at the next tick.
    followCover();
}

void MainView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A change may have removed or altered the selected block. If the block is still there, only
    // the browser's marks are renewed, which leaves the panel alone.
    if (const auto cell = grid.getSelection().cell; cell.isValid())
    {
        if (parts.rig.blockAt (cell) != nullptr)
        {
            followMarks();
        }
        else if (! blockPanel.showsEmptySlotHint())
        {
            onCellSelected (cell); // the selected block went: the panel turns into the empty-position hint
        }
    }
    followOverlayFlags();
    followCover();
    refreshHeader();
    // Runs even while the view is covered, because the stage view may be the very thing on top.
    gigView.followParts();
}

//======================================================================================================
// Options menu

juce::PopupMenu MainView::buildOptionsMenu() const
{
    juce::PopupMenu menu;
    // Offered only with both an audio session and a screen to open. The menu is built anew at each
    // opening, so a callback set later is taken into account.
    if (onOpenAudioSetup && host.audioSession != nullptr)
        menu.addItem (audioSetupItem, tr ("Configuracoes do Audio..."));
    if (host.showAudioSettings)
        menu.addItem (advancedAudioItem, tr ("Audio e MIDI avancado (dispositivos MIDI)..."));
    menu.addItem (midiItem, tr ("MIDI: pedaleira, troca de preset, tap tempo"));
    menu.addItem (presetFolderItem, tr ("Mostrar pasta de presets"));
    menu.addSeparator();
    juce::PopupMenu languages;
    const auto current = currentLanguage();
    for (const auto language : { Language::portuguese, Language::english, Language::spanish })
        languages.addItem (firstLanguage + (int) language, languageName (language), true, current == language);
    menu.addSubMenu (tr ("Idioma"), languages);
    return menu;
}

void MainView::showOptionsMenu()
{
    buildOptionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&header.key (HeaderBar::Key::options)),
                                      [safe = juce::Component::SafePointer<MainView> (this)] (int result) {
                                          // The menu answers asynchronously, and the view may have
                                          // been destroyed by then, for example by the rebuild
                                          // after a language change.
                                          if (auto* view = safe.getComponent())
                                              view->optionsMenuResult (result);
                                      });
}

void MainView::optionsMenuResult (int result)
{
    // Closing the menu without a choice gives 0, which matches no item and ends in the default
    // case.
    switch (result)
    {
        case audioSetupItem: openAudioSetup(); break;
        case advancedAudioItem:
            if (host.showAudioSettings)
                host.showAudioSettings();
            break;
        case midiItem: showMidiScreen(); break;
        case presetFolderItem: revealFolder (tv::PresetLibrary::presetFolder()); break;
        case firstLanguage + (int) Language::portuguese:
        case firstLanguage + (int) Language::english:
        case firstLanguage + (int) Language::spanish: setLanguage ((Language) (result - firstLanguage)); break;
        default: break;
    }
}

//======================================================================================================
// Selection, picks and block files

void MainView::selectDefaultBlock()
{
    const auto cell = defaultCell (parts.rig);
    grid.select (cell);
    // The cell found may be invalid, for which onCellSelected clears the panel.
    onCellSelected (cell);
}

void MainView::onCellSelected (rig::Cell cell)
{
    if (! cell.isValid())
    {
        blockPanel.clear();
        return;
    }
    auto* block = parts.rig.blockAt (cell);
    if (block == nullptr)
    {
        blockPanel.showEmptySlotHint();
        browser.setMarks ({});
        return;
    }
    // The panel is given the uid, not the pointer, so it keeps no hold on a block that the rig may
    // remove.
    blockPanel.showBlock (block->uid());
    // Choosing another block of the category already shown leaves the browser's list as it is;
    // only the marks move.
    if (block->type().category != browser.shownCategory())
        browser.showCategory (block->type().category);
    browser.setMarks (marksOf (*block));
}

void MainView::pick (const Browser::Item& item)
{
    // The target is worked out before the block is placed, and the same cell is then selected. If
    // nothing could be placed, selection, panel and browser stay as they were.
    const auto target = pickTarget (parts.rig, grid.getSelection().cell);
    auto* block = placeBlock (parts.rig, target, item.typeId, item.typeValue, item.file);
    if (block == nullptr)
        return;
    grid.select (target);
    onCellSelected (target);
}

void MainView::loadFileInto (int uid)
{
    auto* block = parts.rig.findBlock (uid);
    if (block == nullptr)
        return;
    const auto choice = blockFileChoice (*block);
    // The chooser is a member because it has to outlive this call: launchAsync returns at once,
    // and destroying the chooser would end the dialog.
    blockFileChooser = std::make_unique<juce::FileChooser> (choice.title, choice.folder, choice.wildcard);
    blockFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe = juce::Component::SafePointer<MainView> (this), uid] (const juce::FileChooser& fc) {
                              if (auto* view = safe.getComponent())
                                  view->blockFileChosen (uid, fc.getResult());
                          });
}

void MainView::blockFileChosen (int uid, const juce::File& file)
{
    // Cancelling gives an empty File, and a name can be typed for a file that does not exist; both
    // leave the block as it is.
    if (file == juce::File() || ! file.existsAsFile())
        return;
    // Looked up again by uid, since the block may have been removed while the chooser was open.
    auto* block = parts.rig.findBlock (uid);
    if (block == nullptr)
        return;
    parts.rig.loadBlockFile (block, file);
    followMarks();
}

void MainView::followMarks()
{
    // Works on the selected cell, which need not hold the block whose file was just loaded. With
    // no block there the marks are left unchanged.
    if (const auto* block = parts.rig.blockAt (grid.getSelection().cell))
        browser.setMarks (marksOf (*block));
}
} // namespace ui
