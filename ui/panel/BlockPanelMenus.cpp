/*
 * Builds the panel's two popup menus from the shown block, shows them asynchronously and turns the
 * chosen item ID into a change on the rig, the footswitches or the stored block settings. A show
 * method has its make method fill the menu and a target, and the callback passes that target with
 * the result to the matching handler. The handler finds the block again through the target before
 * acting, because the rig can change in between. The save dialog and the range editor stay open
 * after the handler returns, so their blocks are remembered in members that closeStaleEditors
 * checks.
 */
#include "ui/panel/BlockPanelMenus.h"

#include "app/footswitches/Footswitches.h"
#include "app/presets/BlockPresets.h"
#include "rig/model/BlockRegistry.h"
#include "rig/model/Rig.h"
#include "ui/widgets/RangeEditor.h"
#include "ui/widgets/RevealFolder.h"
#include "ui/text/FootswitchTexts.h"
#include "ui/text/Translation.h"

#include <algorithm>

namespace ui
{
namespace
{
// IDs start at 1 because a popup menu reports 0 when it is dismissed without a choice. Presets
// take 100 to 199 and models 200 upwards, so the handler recovers an index by subtraction: 103 is
// target.presets[3] and 205 is catalogue entry 5.
enum BlockMenuId : int
{
    saveId = 1,
    setDefaultId = 2,
    restoreDefaultId = 3,
    factoryDefaultId = 4,
    showFolderId = 5,
    removeId = 6,
    firstPresetId = 100,
    firstModelId = 200
};

// pedalTwoId and rangeTwoId must directly follow pedalOneId and rangeOneId, since the menu adds
// the zero-based pedal to the first ID and the handler subtracts it again: 21 - 20 gives pedal 1.
// Footswitch rows count up from 100 in the same way.
enum ParamMenuId : int
{
    pedalOneId = 1,
    pedalTwoId = 2,
    removeBothId = 10,
    rangeOneId = 20,
    rangeTwoId = 21,
    firstFootswitchId = 100
};

// The uid and the parameter ID must both match, as a pedal's list may hold other parameters of the
// same block.
bool onPedal (const rig::Rig& r, int pedal, int uid, const juce::String& paramId)
{
    const auto& list = r.expressionAssigns (pedal);
    return std::any_of (list.begin(), list.end(), [&] (const rig::ExpressionAssign& a) { return a.uid == uid && a.param == paramId; });
}

} // namespace

//======================================================================================================
BlockPanelMenus::BlockPanelMenus (const ShownBlock& shownBlock, PanelHooks panelHooks, const PanelParts& parts)
    : shown (shownBlock), hooks (std::move (panelHooks)), rig (parts.rig), footswitches (parts.footswitches), blockPresets (parts.blockPresets),
      showFolder (revealFolder)
{
}

// The callout box is not owned here, so it has to be told to close. The safe pointer is null when
// the box has already gone. The save dialog needs no such step, as its unique_ptr destroys it.
BlockPanelMenus::~BlockPanelMenus()
{
    if (rangeEditorBox != nullptr)
        rangeEditorBox->dismiss();
}

// Each editor is judged by the block it was opened for, not by the block now shown, so showing
// another block of the same rig closes neither. When the dialog is destroyed here while modal, its
// callback no longer finds it in saveDialogWindow and saves nothing.
void BlockPanelMenus::closeStaleEditors()
{
    if (saveDialogWindow != nullptr && shown.liveBlock (saveDialogBlock, saveDialogUid) == nullptr)
        saveDialogWindow.reset();
    if (rangeEditorBox != nullptr && shown.liveBlock (rangeEditorBlock, rangeEditorUid) == nullptr)
        rangeEditorBox->dismiss();
}

//======================================================================================================
bool BlockPanelMenus::makeBlockMenu (juce::PopupMenu& menu, BlockMenuTarget& target) const
{
    auto* block = shown.block();
    if (block == nullptr)
        return false;
    target.block = shown.reference();
    target.uid = shown.uid();
    target.folder = tv::BlockPresets::blockPresetFolder (block->type().id);
    // The same listing fills the submenu and the target, so a preset's place in the menu stays its
    // index in target.presets even if the folder changes while the menu is open.
    const auto listing = tv::BlockPresets::listBlockPresets (block->type().id);
    target.presets = listing.files;

    menu.addSectionHeader (tr (block->type().name));
    menu.addItem (saveId, tr ("Salvar ajustes do bloco..."));
    juce::PopupMenu load;
    // At most 100 presets fit between the two ID ranges. With one more, the last would get ID 200
    // and be answered as the first model.
    static_assert (tv::BlockPresets::maxListed <= firstModelId - firstPresetId);
    for (int k = 0; k < target.presets.size(); ++k)
        load.addItem (firstPresetId + k, target.presets[k].getFileNameWithoutExtension());
    if (listing.cut)
        load.addSectionHeader (tr ("Lista cortada: os primeiros ajustes por nome."));
    menu.addSubMenu (tr ("Carregar ajustes"), load, load.getNumItems() > 0);
    menu.addSeparator();
    menu.addItem (setDefaultId, tr ("Definir ajustes atuais como padrao"));
    menu.addItem (restoreDefaultId, tr ("Restaurar padrao"));
    menu.addItem (factoryDefaultId, tr ("Restaurar padrao de fabrica"));

    const auto& catalogue = rig::BlockRegistry::all();
    juce::PopupMenu models;
    // The ID carries the catalogue index, not the place in the submenu, because other categories
    // are skipped: if only entries 4 and 7 match, their IDs are 204 and 207.
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].category == block->type().category)
            models.addItem (firstModelId + (int) i, tr (catalogue[i].name), true, &catalogue[i] == &block->type() || catalogue[i].id == block->type().id);
    // A single entry leaves nothing to switch to, so the submenu is left out.
    if (models.getNumItems() > 1)
    {
        menu.addSeparator();
        menu.addSubMenu (tr ("Trocar modelo"), models);
    }
    menu.addSeparator();
    menu.addItem (showFolderId, tr ("Mostrar pasta de ajustes"));
    menu.addSeparator();
    menu.addItem (removeId, tr ("Remover bloco"));
    return true;
}

void BlockPanelMenus::showBlockMenu()
{
    juce::PopupMenu menu;
    BlockMenuTarget target;
    if (! makeBlockMenu (menu, target))
        return;
    // The target is captured by value because the local one is gone when the answer arrives. This
    // class is not a component, so the panel's safe pointer stands in for its lifetime and must be
    // tested before a member is used.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&hooks.menuAnchor),
                        [owner = juce::Component::SafePointer<juce::Component> (&hooks.panel), this, target] (int result) {
                            if (owner != nullptr)
                                handleBlockMenuResult (result, target);
                        });
}

void BlockPanelMenus::handleBlockMenuResult (int result, const BlockMenuTarget& target)
{
    if (result <= 0)
        return;
    // A preset may have arrived while the menu was open: its blocks reuse the uids, so only the block the
    // menu was opened for counts.
    auto* block = shown.liveBlock (target.block, target.uid);
    if (block == nullptr)
        return;
    const int uid = target.uid;
    switch (result)
    {
        case saveId:
            openSaveDialog (target);
            return;
        case setDefaultId:
            blockPresets.saveAsUserDefault (uid);
            return;
        case restoreDefaultId:
            blockPresets.resetBlockToDefault (uid, false);
            return;
        case factoryDefaultId:
            blockPresets.resetBlockToDefault (uid, true);
            return;
        case showFolderId:
            // Created before it is shown, so that there is a folder to open even when nothing has
            // been saved for this block type.
            target.folder.createDirectory();
            if (showFolder)
                showFolder (target.folder);
            return;
        case removeId:
            // The cell is looked up while the block is still in the rig; the page is cleared only
            // after the removal.
            rig.removeBlock (rig.cellOf (block));
            hooks.clearPage();
            return;
        default:
            break;
    }
    if (result >= firstPresetId && result < firstModelId)
    {
        // The list captured at opening sets the limit, so an ID past its end loads nothing.
        if (const int k = result - firstPresetId; k < target.presets.size())
            blockPresets.loadBlockPreset (uid, target.presets[k]);
        return;
    }
    const auto& catalogue = rig::BlockRegistry::all();
    if (result >= firstModelId && result - firstModelId < (int) catalogue.size())
    {
        const auto& entry = catalogue[(size_t) (result - firstModelId)];
        // Picking the ticked model returns early, which leaves the block and its settings as they
        // are.
        if (entry.id == block->type().id)
            return;
        // The block pointer is used for the last time here. After the replacement only the uid is
        // passed on, since the old block may no longer exist.
        rig.replaceBlock (rig.cellOf (block), entry.id);
        hooks.showBlock (uid);
    }
}

void BlockPanelMenus::openSaveDialog (const BlockMenuTarget& target)
{
    if (shown.liveBlock (target.block, target.uid) == nullptr)
        return;
    // Assigning the new window destroys a save dialog that is still open. The block and uid
    // members are set below to match the new one, before it becomes modal.
    saveDialogWindow = std::make_unique<juce::AlertWindow> (tr ("Salvar ajustes do bloco"), tr ("Nome:"), juce::MessageBoxIconType::NoIcon);
    saveDialogWindow->addTextEditor ("name", tr ("Meu ajuste"));
    saveDialogWindow->addButton (tr ("Salvar"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialogWindow->addButton (tr ("Cancelar"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    saveDialogBlock = target.block;
    saveDialogUid = target.uid;
    auto* dialog = saveDialogWindow.get();
    // The callback reads the block from the members, which describe only the latest dialog. It
    // therefore compares its own dialog pointer with saveDialogWindow first, and an answer from a
    // replaced or closed dialog is dropped without touching that pointer's target.
    saveDialogWindow->enterModalState (true, juce::ModalCallbackFunction::create ([owner = juce::Component::SafePointer<juce::Component> (&hooks.panel), this, dialog] (int result) {
                                           if (owner == nullptr || saveDialogWindow.get() != dialog)
                                               return;
                                           // The block may have gone with a preset change while the dialog was open.
                                           if (result == 1 && shown.liveBlock (saveDialogBlock, saveDialogUid) != nullptr)
                                               blockPresets.saveBlockPreset (saveDialogUid, dialog->getTextEditorContents ("name"));
                                           // The modal state is told not to delete the window (the
                                           // final false), so it is freed here after Save and
                                           // Cancel alike, once the name has been read.
                                           saveDialogWindow.reset();
                                       }),
                                       false);
}

//======================================================================================================
bool BlockPanelMenus::makeExpressionMenu (int param, juce::PopupMenu& menu, ParamMenuTarget& target) const
{
    auto* block = shown.block();
    if (block == nullptr || param < 0 || param >= (int) block->type().params.size())
        return false;
    const auto& spec = block->type().params[(size_t) param];
    // The parameter ID is what the rig and the footswitches are addressed with; the index is kept
    // only for the range editor, which needs the card's place.
    target = { shown.reference(), shown.uid(), spec.id, param };

    menu.addSectionHeader (tr (spec.name));
    juce::PopupMenu rows;
    for (int r = 0; r < rig::Rig::numFootswitches; ++r)
    {
        auto text = "FS " + juce::String (r + 1);
        // A free switch reads "FS 3". An assigned one adds a name in brackets, the player's own if
        // there is one, otherwise the one footswitchBlockName gives.
        if (footswitches.hasAssignment (r))
        {
            const auto& custom = rig.footswitch (r).name;
            text << "  (" << (custom.isNotEmpty() ? custom : footswitchBlockName (footswitches, r)) << ")";
        }
        rows.addItem (firstFootswitchId + r, text);
    }
    menu.addSubMenu (tr ("Atribuir a footswitch"), rows, true);
    menu.addSeparator();
    for (int pedal = 0; pedal < rig::Rig::numPedals; ++pedal)
    {
        // The tick shows that choosing the item again takes the parameter off this pedal. The
        // range item appears only with the tick, as there is no range to edit without an
        // assignment.
        const bool ticked = onPedal (rig, pedal, shown.uid(), spec.id);
        const auto number = juce::String (pedal + 1);
        menu.addItem (pedalOneId + pedal, tr ("Controlar pela Expressao") + " " + number, true, ticked);
        if (ticked)
            menu.addItem (rangeOneId + pedal, "   " + tr ("Faixa da Expressao") + " " + number + "...");
    }
    menu.addItem (removeBothId, tr ("Remover controle de expressao"));
    return true;
}

void BlockPanelMenus::showExpressionMenu (int param)
{
    juce::PopupMenu menu;
    ParamMenuTarget target;
    if (! makeExpressionMenu (param, menu, target))
        return;
    menu.showMenuAsync (juce::PopupMenu::Options(), [owner = juce::Component::SafePointer<juce::Component> (&hooks.panel), this, target] (int result) {
        if (owner != nullptr)
            handleExpressionMenuResult (result, target);
    });
}

void BlockPanelMenus::handleExpressionMenuResult (int result, const ParamMenuTarget& target)
{
    if (result <= 0)
        return;
    auto* block = shown.liveBlock (target.block, target.uid);
    // The parameter is checked by its ID, so a block type without it ends the answer here.
    if (block == nullptr || block->type().paramIndex (target.paramId) < 0)
        return;
    const int uid = target.uid;
    const auto& id = target.paramId;
    if (result == pedalOneId || result == pedalTwoId)
    {
        const int pedal = result - pedalOneId;
        // The item works as a switch: an existing assignment is removed, otherwise a new one
        // starts with the full travel, heel at 0 and toe at 1.
        if (onPedal (rig, pedal, uid, id))
            rig.removeExpression (pedal, uid, id);
        else
            rig.assignExpression (pedal, uid, id, 0.0f, 1.0f);
    }
    else if (result == removeBothId)
    {
        rig.removeExpression (0, uid, id);
        rig.removeExpression (1, uid, id);
    }
    else if (result == rangeOneId || result == rangeTwoId)
    {
        // editExpressionRange works on whichever block is shown, so the index is passed on only
        // while that is still the menu's block. Otherwise it would pick a parameter of another
        // block.
        if (block == shown.block())
            editExpressionRange (result - rangeOneId, target.param);
    }
    else if (result >= firstFootswitchId && result < firstFootswitchId + rig::Rig::numFootswitches)
    {
        footswitches.requestAssign (result - firstFootswitchId, uid, id);
    }
}

// Does nothing unless the parameter is already on this pedal, because the editor starts from the
// stored heel and toe values.
void BlockPanelMenus::editExpressionRange (int pedal, int param)
{
    auto* block = shown.block();
    if (block == nullptr || pedal < 0 || pedal >= rig::Rig::numPedals || param < 0 || param >= (int) block->type().params.size())
        return;
    const int uid = shown.uid();
    const auto id = block->type().params[(size_t) param].id;
    const auto& list = rig.expressionAssigns (pedal);
    const auto found = std::find_if (list.begin(), list.end(), [&] (const rig::ExpressionAssign& a) { return a.uid == uid && a.param == id; });
    if (found == list.end())
        return;

    // Runs later, when the editor reports new values, so it captures the uid, pedal and parameter
    // ID by value and looks the block up afresh. It keeps no iterator into the assignment list,
    // which may have changed by then.
    const auto store = [owner = juce::Component::SafePointer<juce::Component> (&hooks.panel), this, target = shown.reference(), uid, pedal, id] (float heel, float toe) {
        if (owner == nullptr)
            return;
        // Once the block has left the rig (a preset arrived), its uid may name a block of the new preset.
        if (shown.liveBlock (target, uid) == nullptr)
        {
            if (rangeEditorBox != nullptr)
                rangeEditorBox->dismiss();
            return;
        }
        rig.assignExpression (pedal, uid, id, heel, toe);
    };
    auto editor = std::make_unique<RangeEditor> (found->min, found->max, store);

    // Recorded for closeStaleEditors, which would otherwise compare the new box with the block of
    // an earlier one.
    rangeEditorBlock = shown.reference();
    rangeEditorUid = uid;
    // The box takes ownership of the editor and deletes itself when closed, hence the safe
    // pointer. Without a parent component it is placed in screen coordinates, so the card's area
    // is converted from the panel's.
    rangeEditorBox = &juce::CallOutBox::launchAsynchronously (std::move (editor), hooks.panel.localAreaToGlobal (hooks.cardArea (param)), nullptr);
}
} // namespace ui
