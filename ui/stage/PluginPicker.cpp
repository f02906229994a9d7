/*
 * Narrows the host's plug-ins into a selectable list and loads the chosen one into a slot.
 * `refresh` copies the host's list into `available`, and `applyFilter` narrows that into `shown`,
 * whose indexes are the row numbers used by the list, the painting and `place`. A selection comes
 * back through `selectedRowsChanged`, which keeps the plug-in's identity so that the next run of
 * the filter can find its row again. `open` sets the slot, clears the old filters and starts the
 * timer that drives `refresh` while a scan runs. `resized` stores the areas that `paint` and
 * `mouseUp` read.
 */
#include "ui/stage/PluginPicker.h"

#include "services/plugins/ExternalFx.h"
#include "ui/look/Colours.h"
#include "ui/widgets/PickList.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/look/Skin.h"
#include "ui/text/StatusTexts.h"
#include "ui/text/Translation.h"

#include <map>

namespace ui
{
namespace
{
// This is `colours::dim`, not `colours::caption`; the code below uses both, and the unqualified
// name means this one.
const juce::Colour caption { colours::dim };

juce::String formatLabel (const juce::PluginDescription& d)
{
    return d.pluginFormatName == "AudioUnit" ? juce::String ("AU") : d.pluginFormatName;
}

juce::Font badgeFont()
{
    // `paintListBoxItem` measures a label with this font and `paintBadge` draws it with the same
    // one, so the badge keeps fitting its text.
    return { "TV Mono", 9.0f, juce::Font::bold };
}

/** A format label in its small rounded badge. */
void paintBadge (juce::Graphics& g, const juce::String& label, juce::Rectangle<float> badge)
{
    g.setColour (colours::badge);
    g.fillRoundedRectangle (badge, 5.0f);
    g.setColour (caption);
    g.setFont (badgeFont());
    g.drawText (label, badge, juce::Justification::centred, false);
}

/** The pieces of the inner area `resized` lays out; `paint` reads the same ones. */
struct PickerLayout
{
    // For a view of 1000 x 800 the panel is 700 x 600 at (150, 100). The inner area is 656 x 564
    // at (172, 118), which leaves 22 at each side and 18 above and below.
    PickerLayout (int W, int H)
    {
        const int pw = juce::jmin (W, 740), ph = juce::jmin (H, 660);
        panel = { (W - (pw - 40)) / 2, (H - (ph - 60)) / 2, pw - 40, ph - 60 };
        iw = juce::jmax (0, pw - 84);
        ih = juce::jmax (0, ph - 96);
        x = panel.getX() + 22;
        top = panel.getY() + 18;
        h1 = juce::jmin (44, ih);
        h3 = juce::jmin (40, ih);
    }

    juce::Rectangle<int> panel;
    int iw, ih, x, top, h1, h3;
};
} // namespace

// The list starts without a model because setting one makes it ask for its rows; the body sets it
// once `shown` and the other members exist.
PluginPicker::PluginPicker (services::ExternalFx& h) : pluginList ({}, nullptr), host (h)
{
    setWantsKeyboardFocus (true);
    pluginList.setModel (this);
    pluginList.setRowHeight (44);
    // The list has to stay see-through: `paint` draws the inset, the empty-list message and the
    // scan progress beneath it.
    pluginList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    pluginList.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (pluginList);

    searchEditor.setTextToShowWhenEmpty (tr ("Buscar plugin..."), colours::placeholder);
    searchEditor.setFont ({ 13.0f, juce::Font::plain });
    searchEditor.setIndents (12, 0);
    searchEditor.setJustification (juce::Justification::centredLeft);
    searchEditor.onTextChange = [this] { applyFilter (true); };
    // Return gets here even while the place button is disabled, so `place` checks the row itself.
    searchEditor.onReturnKey = [this] { place(); };
    searchEditor.onEscapeKey = [this] { close(); };
    addAndMakeVisible (searchEditor);

    closeButton.setButtonText (juce::String::fromUTF8 ("\xe2\x9c\x95"));
    closeButton.onClick = [this] { close(); };
    rescanButton.setButtonText (tr ("Procurar de novo"));
    rescanButton.onClick = [this] {
        host.startScan();
        // The timer stops when a scan ends, so a new scan needs it started again; the `refresh`
        // after it shows the new state without waiting for the first tick.
        startTimerHz (10);
        refresh();
    };
    placeButton.setColour (juce::TextButton::buttonColourId, colours::accent);
    placeButton.onClick = [this] { place(); };
    pluginList.setComponentID ("plugins");
    searchEditor.setComponentID ("search");
    closeButton.setComponentID ("close");
    rescanButton.setComponentID ("rescan");
    placeButton.setComponentID ("place");
    for (auto* button : { &closeButton, &rescanButton, &placeButton })
        addAndMakeVisible (button);
}

PluginPicker::~PluginPicker()
{
    stopTimer();
    // The list holds a plain pointer to this object, so it is detached before the members it would
    // ask for rows are destroyed.
    pluginList.setModel (nullptr);
}

//==================================================================================================
void PluginPicker::open (int slotIndex)
{
    // Slots count from 0 here and from 1 in the texts: slot 2 reads "Colocar no slot 3". An index
    // out of range becomes the nearest slot.
    slot = juce::jlimit (0, services::ExternalFx::numSlots - 1, slotIndex);
    placeButton.setButtonText (tr ("Colocar no slot") + " " + juce::String (slot + 1));
    searchEditor.clear();
    searchEditor.repaint();
    makerFilter = {};

    // The first opening on a machine without a saved list looks for plug-ins by itself, once.
    if (! host.installed().isScanning() && ! host.installed().isListReady() && host.installed().getAvailable().isEmpty())
        host.startScan();

    // The timer starts even when no scan runs; its first tick then stops it.
    startTimerHz (10);
    refresh();
    // Comes after `refresh`, which fills `available` but keeps the earlier choice; this run drops
    // that choice and goes to the first row.
    applyFilter (true);
    setVisible (true);
    toFront (true);
    // A component can take the keyboard focus only while it is showing, so this stays after
    // `setVisible`.
    searchEditor.grabKeyboardFocus();
}

void PluginPicker::close()
{
    stopTimer();
    setVisible (false);
}

juce::StringArray PluginPicker::chipMakers (const juce::Array<juce::PluginDescription>& plugins)
{
    // The map orders the makers by name and the stable sort keeps that order among equal counts.
    // Counts of A 3, B 5 and C 3 give B, A, C, so chips do not swap places between two refreshes
    // of the same list.
    std::map<juce::String, int> counts;
    for (const auto& d : plugins)
        ++counts[d.manufacturerName];
    std::vector<std::pair<juce::String, int>> byCount (counts.begin(), counts.end());
    std::stable_sort (byCount.begin(), byCount.end(), [] (const auto& a, const auto& b) { return a.second > b.second; });
    juce::StringArray makers { juce::String() };
    for (size_t i = 0; i < byCount.size() && i < 4; ++i)
        makers.add (byCount[i].first);
    return makers;
}

void PluginPicker::refresh()
{
    available = host.installed().getAvailable();
    const auto makers = chipMakers (available);
    // The chips are rebuilt only when the makers or their order change. Doing it on each tick
    // would delete a button the player may be pressing.
    bool same = makers.size() == makerChips.size();
    for (int i = 0; same && i < makers.size(); ++i)
        same = makerChips[i]->getName() == makers[i];
    if (! same)
    {
        makerChips.clear();
        for (const auto& maker : makers)
        {
            auto* chip = makerChips.add (new juce::TextButton (maker.isEmpty() ? tr ("Todos") : maker));
            chip->setName (maker);
            chip->setComponentID ("chip." + juce::String (makerChips.size() - 1));
            chip->setClickingTogglesState (false);
            // `maker` is captured by copy since the local list is gone by the time of a click.
            // `applyFilter` leaves the chips in place, so the button is not deleted inside its own
            // callback.
            chip->onClick = [this, maker] {
                makerFilter = maker;
                applyFilter (true);
            };
            addAndMakeVisible (chip);
        }
        // New chips have no bounds yet, and the picker's own size has not changed to cause a
        // layout.
        resized();
    }
    applyFilter (false);
}

void PluginPicker::applyFilter (bool toFirstRow)
{
    if (toFirstRow)
        chosenIdentity = {};
    const auto query = searchEditor.getText().trim().toLowerCase();
    shown.clearQuick();
    for (const auto& d : available)
        if ((makerFilter.isEmpty() || d.manufacturerName == makerFilter)
            && (query.isEmpty() || d.name.toLowerCase().contains (query) || d.manufacturerName.toLowerCase().contains (query)))
            shown.add (d);

    for (auto* chip : makerChips)
        chip->setToggleState (chip->getName() == makerFilter, juce::dontSendNotification);

    pluginList.updateContent();
    // A scan refreshes ten times a second: the row the player chose stays chosen wherever it moves, and while it
    // is not listed nothing is chosen, so Return or the place button cannot load another plug-in.
    int row = shown.isEmpty() ? -1 : 0;
    // An empty identity means that nothing was chosen, and row 0 stands. Otherwise the row is
    // looked up anew, and -1 remains when the filter or the scan has left that plug-in out.
    if (chosenIdentity.isNotEmpty())
    {
        row = -1;
        for (int i = 0; i < shown.size(); ++i)
            if (shown.getReference (i).createIdentifierString() == chosenIdentity)
                row = i;
    }
    if (row >= 0)
        pluginList.selectRow (row, true);
    else
        pluginList.deselectAllRows();
    // Set here as well because the list calls `selectedRowsChanged` only when its selection
    // changes.
    placeButton.setEnabled (pluginList.getNumSelectedRows() > 0);
    repaint();
}

juce::String PluginPicker::failureMessage (const rig::Report& error)
{
    return tr ("Nao foi possivel abrir o plugin.") + "\n" + reportText (error);
}

void PluginPicker::place()
{
    const int row = pluginList.getSelectedRow();
    if (row < 0 || row >= shown.size())
        return;
    // A copy, so the description does not depend on `shown` during the load.
    const auto chosen = shown[row];
    // The host keeps a working plug-in when the new one fails, and marks an empty slot missing.
    const auto error = host.load (slot, chosen, nullptr);
    close();
    // The alert is asynchronous: it appears after the picker has closed, and this call does not
    // wait for the answer.
    if (! error.isEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Plugin externo"), failureMessage (error));
}

//==================================================================================================
int PluginPicker::getNumRows()
{
    return shown.size();
}

juce::String PluginPicker::getNameForRow (int row)
{
    return row >= 0 && row < shown.size() ? shown.getReference (row).name : juce::String();
}

void PluginPicker::selectedRowsChanged (int lastRowSelected)
{
    // A deselection arrives as -1 and leaves the identity alone, so a plug-in that drops out of
    // the list is selected again when it returns.
    if (lastRowSelected >= 0 && lastRowSelected < shown.size())
        chosenIdentity = shown.getReference (lastRowSelected).createIdentifierString();
    placeButton.setEnabled (pluginList.getNumSelectedRows() > 0);
}

void PluginPicker::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= shown.size())
        return;
    pluginList.selectRow (row, true);
    place();
}

void PluginPicker::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // JUCE may ask to paint rows past the end of the list to fill the space below it.
    if (row < 0 || row >= shown.size())
        return;
    const auto& d = shown.getReference (row);
    const int rw = juce::jmax (0, width - 8), rh = juce::jmax (0, height - 2);
    if (selected)
        paintChosenRow (g, { 4.0f, 1.0f, (float) rw, (float) rh }, 10.0f);

    // Columns are cut from the right: 44 for the badge, up to 100 for the family and 140 for the
    // maker, with the rest for the name. A row 644 wide gives c = 608, m = 564 and n = 324; at 200
    // wide m is 120, the maker gets 20 and the name 0.
    const int c = juce::jmax (0, rw - 28), a = juce::jmin (44, c), m = c - a;
    const int t = juce::jmin (100, m), k = juce::jmin (140, m - t), n = m - t - k;
    g.setColour (selected ? colours::brightText : colours::listName);
    g.setFont ({ 13.5f, juce::Font::bold });
    g.drawText (d.name, 18, 1, n, rh, juce::Justification::centredLeft, true);
    g.setColour (colours::listMaker);
    g.setFont ({ 12.5f, juce::Font::bold });
    g.drawText (d.manufacturerName, 18 + n, 1, k, rh, juce::Justification::centredLeft, true);
    g.setColour (colours::caption);
    g.setFont ({ 12.0f, juce::Font::plain });
    g.drawText (tr (services::InstalledPlugins::familyOf (d)), 18 + m - t, 1, t, rh, juce::Justification::centredLeft, true);

    const auto label = formatLabel (d);
    const float bw = juce::jmax (30.0f, badgeFont().getStringWidthFloat (label) + 10.0f);
    paintBadge (g, label, { 18.0f + (float) c - bw, 1.0f + (float) (rh - 16) / 2.0f, bw, 16.0f });
}

//==================================================================================================
bool PluginPicker::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Escape with a modifier is not used here, and returning false lets it travel on to the
    // parent.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()))
    {
        close();
        return true;
    }
    return false;
}

void PluginPicker::mouseUp (const juce::MouseEvent& event)
{
    // Only clicks on the picker itself arrive here, not those on its children. The point of
    // release decides, so a drag that began in the search box does not close the picker.
    if (! panelArea.contains (event.getPosition()))
        close();
}

void PluginPicker::timerCallback()
{
    // Reading the list before the check means that the tick which stops the timer has also
    // refreshed the rows.
    refresh();
    if (! host.installed().isScanning())
        stopTimer();
}

void PluginPicker::resized()
{
    const PickerLayout l (getWidth(), getHeight());
    panelArea = l.panel;
    const int xr = l.x + l.iw;
    const int c = juce::jmin (36, l.iw);
    // The button keeps its 36 pixels and is centred on a cell of width `c` at the right edge,
    // which matters only when the inner area is narrower than that.
    closeButton.setBounds (xr - (c + (36 - c) / 2), l.top + (l.h1 - 36) / 2, 36, 36);

    // Heights are handed out from top to bottom, so the order of the `take` calls is the layout.
    // With ih = 564, 520 remain under the title; the gaps, search row and footer use 106 and the
    // list keeps 414. The list is therefore the first to shrink on a low view.
    int rest = l.ih - l.h1;
    const auto take = [&rest] (int n) {
        const int taken = juce::jmin (n, rest);
        rest -= taken;
        return taken;
    };
    int y = l.top + l.h1 + take (14);
    const int h2 = take (38);
    const int chips = makerChips.size();
    // Each chip counts for 70 up to 320 in total, plus 10 for the frame: five chips give 330 and
    // cells of 322 / 5 = 64. The search box gets what is left of the row.
    const int cw = juce::jmin (l.iw, juce::jmin (320, juce::jmax (1, chips) * 70) + 10);
    chipsArea = { xr - cw, y, cw, h2 };
    int cellX = chipsArea.getX() + 4, cellsLeft = juce::jmax (0, cw - 8);
    for (auto* chip : makerChips)
    {
        const int cell = juce::jmin (cellsLeft, (cw - 8) / juce::jmax (1, chips));
        chip->setBounds (cellX + 1, chipsArea.getY() + 4, juce::jmax (0, cell - 2), juce::jmax (0, h2 - 8));
        cellX += cell;
        cellsLeft -= cell;
    }
    searchEditor.setBounds (l.x, y, (l.iw - cw) - juce::jmin (10, l.iw - cw), h2);

    y += h2 + take (14);
    // `lh` must be read after this `take`, when `rest` no longer includes the footer.
    const int h3 = take (40), lh = rest;
    const int footerY = y + lh;
    const int p = juce::jmin (170, l.iw);
    placeButton.setBounds (xr - (p + (170 - p) / 2), footerY + (h3 - 36) / 2, 170, 36);
    const int gap = juce::jmin (8, l.iw - p), r = l.iw - p - gap, q = juce::jmin (150, r);
    rescanButton.setBounds (l.x + r - (q + (150 - q) / 2), footerY + (h3 - 36) / 2, 150, 36);
    listArea = { l.x, y, l.iw, lh - juce::jmin (14, lh) };
    pluginList.setBounds (listArea.getX() + 6, listArea.getY() + 6, juce::jmax (0, l.iw - 12), juce::jmax (0, listArea.getHeight() - 12));
}

juce::String PluginPicker::slotLine() const
{
    auto line = tr ("Slot") + " " + juce::String (slot + 1);
    // Empty slots are skipped: for slot 2 with slot 1 empty, the line names the plug-in in slot 0.
    for (int before = slot - 1; before >= 0; --before)
        if (const auto info = host.info (before); info.loaded)
            return line + separatorDot() + tr ("depois de") + " " + info.name;
    return line;
}

void PluginPicker::paint (juce::Graphics& g)
{
    g.fillAll (colours::pickerBackdrop);
    const PickerLayout l (getWidth(), getHeight());
    const auto panel = panelArea.toFloat();
    skin::dialogPanel (g, panel);

    // `h1` is limited by the same `ih`, so the height left for the slot line, normally 44 - 26 =
    // 18, cannot be negative.
    const int th = juce::jmin (26, l.ih);
    g.setColour (colours::text);
    g.setFont ({ "TV Title", 20.0f, juce::Font::plain });
    g.drawText (tr ("Escolher plugin"), l.x, l.top, l.iw, th, juce::Justification::centredLeft, true);
    g.setColour (caption);
    g.setFont ({ 12.0f, juce::Font::bold });
    g.drawText (slotLine(), l.x, l.top + th, l.iw, l.h1 - th, juce::Justification::centredLeft, true);

    skin::inset (g, chipsArea.toFloat(), 10.0f);
    skin::inset (g, listArea.toFloat(), 12.0f);

    if (host.installed().isScanning() || shown.isEmpty())
    {
        g.setColour (caption);
        g.setFont ({ 13.0f, juce::Font::bold });
        const auto& L = listArea;
        if (shown.isEmpty())
        {
            // The order matters: a running scan explains an empty list first, then a host without
            // plug-ins, and only then a filter that matches nothing.
            const auto message = host.installed().isScanning() ? tr ("Procurando plugins instalados...") + "\n" + host.installed().scanProgress()
                                 : available.isEmpty()         ? tr ("Nenhum plugin encontrado. Toque em Procurar de novo.")
                                                               : tr ("Nada com esse nome.");
            g.drawFittedText (message, { L.getX() + 30, L.getY() + 30, juce::jmax (0, L.getWidth() - 60), juce::jmax (0, L.getHeight() - 60) },
                              juce::Justification::centred, 4);
        }
        else
        {
            g.drawText (host.installed().scanProgress(), L.getX() + 12, L.getBottom() - 22, juce::jmax (0, L.getWidth() - 24), 22, juce::Justification::centredRight, true);
        }
    }

    g.setColour (colours::caption);
    g.setFont ({ 11.0f, juce::Font::bold });
    // The 338 kept free on the right are the two buttons (170 and 150), the 8 between them and 10
    // of space before the text.
    g.drawFittedText (tr ("Plugins VST3 instalados neste computador. As licencas continuam pelo app de cada fabricante (Waves Central, por exemplo)."),
                      { l.x, l.top + l.ih - l.h3, l.iw - juce::jmin (338, l.iw), l.h3 }, juce::Justification::centredLeft, 2);
}
} // namespace ui
