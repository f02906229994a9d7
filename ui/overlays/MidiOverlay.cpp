/*
 * Builds the MIDI mapping screen and turns clicks on it into edits of the MIDI map. The rows keep
 * no copy of their bindings: a click handler acts on midiControl, then refresh() reads the map and
 * the learn state back and pushes them into each row through Row::show(). The 10 Hz timer takes
 * the same path, so a learn that completes between clicks appears at the next tick. The
 * constructor creates the rows once from rowActions(), and resized() stacks them in that order
 * inside the viewport.
 */
#include "ui/overlays/MidiOverlay.h"

#include "app/midi/MidiControl.h"
#include "services/settings/AppSettings.h"
#include "ui/look/Colours.h"
#include "ui/look/Icons.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/text/MidiTexts.h"
#include "ui/text/Translation.h"
#include "ui/widgets/SettledButtons.h"

#include <algorithm>
#include <utility>

namespace ui
{
namespace
{

// Height in pixels of one row. resized() uses it both for the container's height and for each
// row's position, so the two agree; Row::resized() keeps 32 of the 40 for the controls.
constexpr int rowHeight = 40;

/** The screen's rows, top to bottom: action and index. */
std::vector<std::pair<services::MidiAction, int>> rowActions()
{
    std::vector<std::pair<services::MidiAction, int>> actions;
    // The index counts from 0 within its action. Action and index together are the key that ties a
    // row to its binding in belongsTo().
    for (int i = 0; i < rig::Rig::numFootswitches; ++i)
        actions.emplace_back (services::footswitchAction, i);
    for (int i = 0; i < rig::Rig::numScenes; ++i)
        actions.emplace_back (services::sceneAction, i);
    // These actions have a single target, so their index is 0. defaultPedalboardMap() binds with
    // the same 0; a different index here would leave the row without a match.
    for (const auto action : { services::previousPresetAction, services::nextPresetAction, services::tapTempoAction, services::tunerAction })
        actions.emplace_back (action, 0);
    for (int i = 0; i < rig::Rig::numPedals; ++i)
        actions.emplace_back (services::expressionAction, i);
    for (const auto action : { services::sceneByValueAction, services::stageViewAction, services::footModeAction, services::allBlocksOnAction })
        actions.emplace_back (action, 0);
    return actions;
}

// Compares the action and index alone, not the kind of message or the controller, so a row finds
// its binding whatever the player has bound to it.
bool belongsTo (const services::MidiBinding& binding, const MidiOverlay::Row& row)
{
    return binding.action == row.getAction() && binding.index == row.getIndex();
}

/** Switch-like actions can follow a controller's level instead of its presses. */
bool canLatch (const services::MidiBinding& binding)
{
    // The kind matters as much as the action: a footswitch bound to something other than a control
    // change gets no latch box. The stage view is left out here and gets latchNote()'s text
    // instead.
    return binding.kind == services::controlChangeKind
        && (binding.action == services::footswitchAction || binding.action == services::tunerAction || binding.action == services::footModeAction);
}

/** What a row without the latch box says of a controller that it follows by value: the stage view, latched by the
    default map, opens and closes with the pedal's level, and only a new learn (never latched) makes it a toggle. */
juce::String latchNote (const services::MidiBinding& binding)
{
    // All three conditions must hold for the note to appear. The empty string makes Row::show()
    // leave out the second line.
    if (binding.kind != services::controlChangeKind || ! binding.latch || binding.action != services::stageViewAction)
        return {};
    return tr ("segue o valor (>=64 abre); Aprender de novo: alterna");
}
} // namespace

//======================================================================================================
MidiOverlay::Row::Row (services::MidiAction a, int i, Clicks clicks) : action (a), index (i)
{
    // The text needs only the action and index, so the temporary binding names just those two
    // fields.
    actionLabel.setText (midiActionText (services::MidiBinding { action, index }), juce::dontSendNotification);
    messageLabel.setColour (juce::Label::textColourId, colours::dim);
    learnButton.setButtonText (tr ("Aprender"));
    // The toggle state mirrors the learn state and is set by show() alone. A click that flipped it
    // as well could show a learn that is not running.
    learnButton.setClickingTogglesState (false);
    clearButton.setButtonText ("X");
    latchToggle.setButtonText (tr ("Valor (>=64 liga)"));
    // Each callback is moved into its button and gets this row as its argument. The lambdas hold
    // the row's address, so a row must not move; the overlay keeps each one on the heap.
    learnButton.onClick = [this, learn = std::move (clicks.learn)] { learn (*this); };
    clearButton.onClick = [this, clear = std::move (clicks.clear)] { clear (*this); };
    latchToggle.onClick = [this, latch = std::move (clicks.latch)] { latch (*this); };
    actionLabel.setComponentID ("action");
    messageLabel.setComponentID ("message");
    learnButton.setComponentID ("learn");
    clearButton.setComponentID ("clear");
    latchToggle.setComponentID ("latch");
    for (auto* child : std::initializer_list<juce::Component*> { &actionLabel, &messageLabel, &learnButton, &clearButton })
        addAndMakeVisible (child);
    // Added without being made visible: the toggle appears once show() is given a latchable
    // binding.
    addChildComponent (latchToggle);
}

MidiOverlay::Row::~Row() = default;

void MidiOverlay::Row::show (const Shown& shown)
{
    // An empty note gives a single line of text. Both label and toggles are set without
    // notification, so a refresh does not fire the click handlers and write the map back.
    messageLabel.setText (shown.note.isEmpty() ? shown.message : shown.message + "\n" + shown.note, juce::dontSendNotification);
    messageLabel.setTooltip (shown.note);
    messageLabel.setColour (juce::Label::textColourId, shown.messageColour);
    learnButton.setButtonText (tr (shown.learning ? "Cancelar" : "Aprender"));
    learnButton.setToggleState (shown.learning, juce::dontSendNotification);
    clearButton.setEnabled (shown.bound);
    latchToggle.setVisible (shown.latchable);
    latchToggle.setToggleState (shown.latched, juce::dontSendNotification);
    // Called directly because showing or hiding the latch toggle does not change the row's size,
    // so nothing else would give the message its new width.
    resized();
}

void MidiOverlay::Row::paint (juce::Graphics& g)
{
    g.setColour (colours::well);
    // One pixel is left free above and below, so neighbouring rows stand 2 px apart. jmax keeps
    // the size from going negative in a tiny window.
    g.fillRoundedRectangle (juce::Rectangle<int> (2, 1, juce::jmax (0, getWidth() - 4), juce::jmax (0, getHeight() - 2)).toFloat(), 6.0f);
}

void MidiOverlay::Row::resized()
{
    // Space is cut from the outside in and the message gets what remains. In a row 828 px wide the
    // area is 812: after the name, both buttons and the gaps 462 are left for the message, or 312
    // with the latch toggle shown.
    auto area = juce::Rectangle<int> (8, 4, juce::jmax (0, getWidth() - 16), juce::jmax (0, getHeight() - 8));
    actionLabel.setBounds (area.removeFromLeft (190));
    clearButton.setBounds (area.removeFromRight (34));
    area.removeFromRight (6);
    learnButton.setBounds (area.removeFromRight (110));
    area.removeFromRight (10);
    if (latchToggle.isVisible())
        latchToggle.setBounds (area.removeFromRight (150));
    messageLabel.setBounds (area);
}

//======================================================================================================
MidiOverlay::MidiOverlay (tv::MidiControl& m) : midiControl (m), covered (colours::backdrop)
{
    closeButton.setButtonText (tr ("Fechar"));
    defaultMapButton.setButtonText (tr ("Carregar mapa padrao de pedaleira"));
    pcToggle.setButtonText (tr ("Program Change escolhe o preset (PC 0 = 1o preset da pasta, PC 1 = 2o...)"));

    helpLabel.setText (tr ("Conecte seu controlador MIDI: no app Tarvolen ele e ativado sozinho (para escolher: engrenagem no topo > Audio e MIDI avancado).")
                           + "\n" + tr ("No Ableton: crie uma faixa MIDI, em 'MIDI To' escolha a faixa da guitarra e o Tarvolen.") + "\n"
                           + tr ("Toque em Aprender e pise/mova o controle. Footswitches ligam/desligam o bloco atribuido a eles em cada preset."),
                       juce::dontSendNotification);
    helpLabel.setColour (juce::Label::textColourId, colours::dim);
    helpLabel.setFont (juce::Font (13.0f, juce::Font::plain));
    helpLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (helpLabel);

    statusLabel.setColour (juce::Label::textColourId, colours::accent);
    statusLabel.setFont (juce::Font (13.0f, juce::Font::plain));
    addAndMakeVisible (statusLabel);

    // refresh() does not touch this box, so it is read from the map here and set by hand in
    // loadDefaultMap(). Code that changes the setting elsewhere must update the box too.
    pcToggle.setToggleState (midiControl.getMidiMap().getPcSelectsPreset(), juce::dontSendNotification);
    pcToggle.onClick = [this] {
        // The box has already flipped when onClick runs, so the captured value is the new state.
        midiControl.editMidiMap ([on = pcToggle.getToggleState()] (services::MidiMap& map) { map.setPcSelectsPreset (on); });
        refresh();
    };
    addAndMakeVisible (pcToggle);

    closeButton.onClick = [this] { close(); };
    addAndMakeVisible (closeButton);

    defaultMapButton.setTooltip (tr ("CC35-42 e CC48-51 footswitches 1-12, CC43 cena (valor 0-5), CC44 tap, CC45 afinador, CC46 Gig View, "
                                     "CC47 modo, CC1/CC2 expressao, Program Change = preset"));
    defaultMapButton.onClick = [this] { loadDefaultMap(); };
    addAndMakeVisible (defaultMapButton);

    for (const auto& [action, index] : rowActions())
    {
        // The handlers get the row itself and read its action and index from it, so one set of
        // methods serves all rows.
        auto row = std::make_unique<Row> (action, index, Row::Clicks { [this] (const Row& r) { learnClicked (r); },
                                                                      [this] (const Row& r) { clearClicked (r); },
                                                                      [this] (const Row& r) { latchClicked (r); } });
        // Added to the container before the pointer is moved: afterwards row is empty, while the
        // Row object stays where it is.
        rowsContainer.addAndMakeVisible (*row);
        rows.push_back (std::move (row));
    }

    // false leaves ownership with this class, since rowsContainer is a member and must not be
    // deleted by the viewport.
    viewport.setViewedComponent (&rowsContainer, false);
    // Vertical bar only. The rows are made narrower than the viewport in resized(), so there is
    // nothing to scroll sideways.
    viewport.setScrollBarsShown (true, false, false, false);
    closeButton.setComponentID ("close");
    defaultMapButton.setComponentID ("defaultMap");
    pcToggle.setComponentID ("programChange");
    helpLabel.setComponentID ("help");
    statusLabel.setComponentID ("status");
    viewport.setComponentID ("rows");
    addAndMakeVisible (viewport);

    // Fills the rows and status line before the first tick, which comes a tenth of a second later.
    refresh();
    startTimerHz (10);
}

MidiOverlay::~MidiOverlay()
{
    // Members are destroyed in reverse order, so rowsContainer goes before viewport. Detaching it
    // first keeps the viewport from holding a component that no longer exists.
    viewport.setViewedComponent (nullptr, false);
}

std::vector<services::MidiBinding> MidiOverlay::defaultPedalboardMap()
{
    std::vector<services::MidiBinding> map;
    // Every entry is a control change on any channel; only the action, index, controller number
    // and latch differ. The tooltip of defaultMapButton lists the same numbers in words, so change
    // both together.
    const auto add = [&map] (services::MidiAction action, int index, int controller, bool latch) {
        map.push_back ({ action, index, services::controlChangeKind, 0, controller, latch });
    };
    // Index 0 lands on CC 35 and index 7 on CC 42.
    for (int i = 0; i < 8; ++i)
        add (services::footswitchAction, i, 35 + i, false);
    // The last four continue at CC 48: index 8 gives 48 + 8 - 8 = 48 and index 11 gives 51. The
    // gap from 43 to 47 is taken by the single actions below.
    for (int i = 8; i < 12; ++i)
        add (services::footswitchAction, i, 48 + i - 8, false);
    add (services::sceneByValueAction, 0, 43, false);
    add (services::tapTempoAction, 0, 44, false);
    // This entry and the next two are latched: they follow the controller's value instead of
    // toggling on each press.
    add (services::tunerAction, 0, 45, true);
    add (services::stageViewAction, 0, 46, true);
    add (services::footModeAction, 0, 47, true);
    add (services::expressionAction, 0, 1, false);
    add (services::expressionAction, 1, 2, false);
    return map;
}

void MidiOverlay::timerCallback()
{
    // Hidden, the rows show nothing and are read again as the screen shows; the status line follows all along.
    if (isVisible())
        refresh();
    else
        refreshStatus();
}

bool MidiOverlay::isLearning (const Row& row) const
{
    return midiControl.isMidiLearning (row.getAction(), row.getIndex());
}

void MidiOverlay::refresh()
{
    refreshRows();
    refreshStatus();
}

void MidiOverlay::refreshRows()
{
    const auto& bindings = midiControl.getMidiMap().getBindings();
    for (auto& row : rows)
    {
        // The first match wins, so if two bindings shared an action and index, only the earlier
        // one would be shown.
        const auto found = std::find_if (bindings.begin(), bindings.end(), [&row] (const services::MidiBinding& b) { return belongsTo (b, *row); });
        // Points into the map's own list, so it is good only for this pass and must not be kept
        // across an edit of the map.
        const auto* binding = found != bindings.end() ? &*found : nullptr;
        const bool learning = isLearning (*row);

        const auto note = binding != nullptr && ! learning ? latchNote (*binding) : juce::String();
        // A running learn comes before the binding: the row shows the prompt and drops the note,
        // while clear stays enabled if something is bound. Without either, the row shows "--".
        const auto message = learning ? tr ("Aguardando MIDI... pise no botao") : binding != nullptr ? midiMessageText (*binding) : "--";
        // Each use of binding is guarded by its own null test, since an unbound row has none.
        row->show ({ message, note, learning ? colours::accent : binding != nullptr ? colours::text : colours::faint, learning,
                     binding != nullptr, binding != nullptr && canLatch (*binding), binding != nullptr && binding->latch });
    }
}

void MidiOverlay::refreshStatus()
{
    // A map that could not be written would be gone at the next start: that outweighs the last message.
    const bool unsaved = midiControl.isMidiMapUnsaved();
    const auto& last = midiControl.lastReceived();
    if (unsaved)
        statusLabel.setText (tr ("Nao foi possivel salvar o mapa MIDI:") + " " + midiControl.midiMapFile().getFullPathName(),
                             juce::dontSendNotification);
    else if (! last.has_value())
        statusLabel.setText (tr ("Nenhum MIDI recebido ainda"), juce::dontSendNotification);
    else
        statusLabel.setText (tr ("Ultimo MIDI recebido:") + " " + receivedMidiText (*last), juce::dontSendNotification);
    // Set on every refresh, so the red of a failed save goes back to the accent colour as soon as
    // the map counts as saved.
    statusLabel.setColour (juce::Label::textColourId, unsaved ? colours::red : colours::accent);
}

void MidiOverlay::learnClicked (const Row& row)
{
    // The button doubles as "Cancelar" while its own row is learning. Clicking it on a different
    // row starts a learn for that row instead.
    if (isLearning (row))
        midiControl.stopMidiLearn();
    else
        midiControl.startMidiLearn (row.getAction(), row.getIndex());
    refresh();
}

void MidiOverlay::clearClicked (const Row& row)
{
    midiControl.editMidiMap ([&row] (services::MidiMap& map) { map.forget (row.getAction(), row.getIndex()); });
    refresh();
}

void MidiOverlay::latchClicked (const Row& row)
{
    // The toggle flips itself before its click handler runs, so isLatched() is already the state
    // the player asked for.
    midiControl.editMidiMap ([&row] (services::MidiMap& map) { map.setLatch (row.getAction(), row.getIndex(), row.isLatched()); });
    refresh();
}

void MidiOverlay::loadDefaultMap()
{
    // Bindings and the program change setting go into one edit, so they are changed together
    // rather than in two steps.
    midiControl.editMidiMap ([] (services::MidiMap& map) {
        map.setBindings (defaultPedalboardMap());
        map.setPcSelectsPreset (true);
    });
    pcToggle.setToggleState (true, juce::dontSendNotification);
    refresh();
}

void MidiOverlay::close()
{
    // Without this a learn would go on waiting behind the hidden screen, and the next pedal press
    // could be bound unseen.
    midiControl.stopMidiLearn();
    setVisible (false);
}

void MidiOverlay::resized()
{
    const int width = getWidth(), height = getHeight();
    // The panel is at most 900 px wide with at least 20 px free on either side: a window of 1200
    // gives 900 at x = 150, one of 800 gives 760 at x = 20.
    const int pw = juce::jmax (0, juce::jmin (width, 940) - 40);
    panelArea = { (width - pw) / 2, 20, pw, juce::jmax (0, height - 40) };

    // Content starts 30 px inside the panel's sides and 22 px below its top. The width is the
    // panel's less 60, as in paint(), which draws the icon and title in the free left part of the
    // header.
    auto inner = juce::Rectangle<int> (panelArea.getX() + 30, 42, juce::jmax (0, juce::jmin (width, 940) - 100), juce::jmax (0, height - 84));
    auto header = inner.removeFromTop (30);
    closeButton.setBounds (header.removeFromRight (100));
    header.removeFromRight (10);
    defaultMapButton.setBounds (header.removeFromRight (250));
    inner.removeFromTop (8);
    helpLabel.setBounds (inner.removeFromTop (56));
    pcToggle.setBounds (inner.removeFromTop (28));
    // Taken from the bottom before the viewport is placed, so the rows scroll in whatever height
    // is left and the status line stays in view.
    statusLabel.setBounds (inner.removeFromBottom (24));
    inner.removeFromBottom (6);
    viewport.setBounds (inner);

    // The 12 px less than the viewport leave room for the scroll bar beside the rows.
    rowsContainer.setSize (inner.getWidth() - 12, rowHeight * (int) rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, rowHeight * (int) i, rowsContainer.getWidth(), rowHeight);
}

void MidiOverlay::showOver()
{
    // The picture is taken before the screen turns visible. If it is visible already, setVisible()
    // changes nothing and visibilityChanged() does not run, so only the picture is renewed.
    covered.take (*this);
    setVisible (true);
}

void MidiOverlay::visibilityChanged()
{
    // The timer skips the rows while hidden, so they may be out of date; refreshing here avoids
    // showing old bindings until the next tick.
    if (isVisible())
        refresh();
    else
    {
        settleButtonsIn (*this); // "Fechar" hides the screen it stands in
        covered.forget (*this);
    }
}

void MidiOverlay::paint (juce::Graphics& g)
{
    covered.draw (g, getLocalBounds());
    const auto panel = panelArea.toFloat();
    g.setColour (colours::panel);
    g.fillRoundedRectangle (panel, 18.0f);
    g.setColour (colours::line);
    g.drawRoundedRectangle (panel, 18.0f, 1.0f);

    // The same inner width as in resized(). Icon, gap and title are cut from it in turn, each
    // limited to what is left, so no width goes negative: 840 gives 28, 10 and 802, while 20 gives
    // 20, 0 and 0.
    const int room = juce::jmax (0, panelArea.getWidth() - 60);
    const juce::Rectangle<int> icon (panelArea.getX() + 30, panelArea.getY() + 22, juce::jmin (28, room),
                                     juce::jmin (30, juce::jmax (0, panelArea.getHeight() - 44)));
    drawMidiIcon (g, icon.toFloat(), colours::dim, 1.8f);
    const int titleRoom = room - icon.getWidth();
    const int gap = juce::jmin (10, titleRoom);
    g.setColour (colours::dim);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText ("MIDI", icon.withX (icon.getRight() + gap).withWidth (titleRoom - gap), juce::Justification::centredLeft, true);
}
} // namespace ui
