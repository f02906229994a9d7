#include "ui/grid/GridMenus.h"

#include "rig/model/BlockRegistry.h"
#include "ui/text/Translation.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace ui
{
juce::PopupMenu buildAddMenu (rig::Cell cell)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (tr (cell.lane == 1 ? "Adicionar no caminho paralelo" : "Adicionar bloco"));

    std::array<int, 12> categories {};
    std::iota (categories.begin(), categories.end(), 0);
    const auto title = [] (int category) { return tr (rig::categoryName ((rig::Category) category)); };
    std::stable_sort (categories.begin(), categories.end(),
                      [&] (int a, int b) { return title (a).compareNatural (title (b), false) < 0; });

    const auto& types = rig::BlockRegistry::all();
    for (const int category : categories)
    {
        juce::PopupMenu ofCategory;
        for (size_t i = 0; i < types.size(); ++i)
            if ((int) types[i].category == category)
                ofCategory.addItem ((int) i + 1, tr (types[i].name));
        if (ofCategory.getNumItems() > 0)
            menu.addSubMenu (title (category), ofCategory);
    }
    return menu;
}

juce::PopupMenu buildBlockMenu (const rig::Rig& rig, rig::Cell cell)
{
    juce::PopupMenu menu;
    if (! cell.isValid())
        return menu;
    const auto* block = rig.blockAt (cell);
    if (block == nullptr)
        return menu;
    const int uid = block->uid();
    namespace item = blockMenuItem;

    menu.addSectionHeader (tr (block->type().name));
    menu.addItem (item::toggle, tr (block->isOn() ? "Desligar (bypass)" : "Ligar"));
    menu.addItem (item::duplicate, tr ("Duplicar ao lado"));
    const auto other = otherLane (cell);
    menu.addItem (item::otherLane, tr (cell.lane == 0 ? "Mover para o caminho paralelo" : "Mover para o caminho principal"),
                  rig.blockAt (other) == nullptr);

    juce::PopupMenu footswitches;
    for (int f = 0; f < rig::Rig::numFootswitches; ++f)
    {
        const bool mine = rig.footswitch (f).switches (uid);
        const auto blocks = rig.footswitchBlocks (f);
        const auto others = std::count_if (blocks.begin(), blocks.end(), [uid] (const rig::Block* b) { return b->uid() != uid; });
        auto text = "Footswitch " + juce::String (f + 1);
        if (others > 0)
            text << "  (+" << (int) others << " " << tr ("bloco") << ")";
        footswitches.addItem (item::firstFootswitch + f, text, true, mine);
    }
    footswitches.addSeparator();
    footswitches.addItem (item::leaveFootswitches, tr ("Remover dos footswitches"));
    menu.addSubMenu (tr ("Footswitch (modo Stomp)"), footswitches);

    juce::PopupMenu models;
    const auto& types = rig::BlockRegistry::all();
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].category == block->type().category)
            models.addItem (item::firstModel + (int) i, tr (types[i].name), true, types[i].id == block->type().id);
    if (models.getNumItems() > 1)
        menu.addSubMenu (tr ("Trocar modelo"), models);

    menu.addItem (item::learnMidi, tr ("Aprender MIDI (liga/desliga este bloco)..."));
    menu.addSeparator();
    menu.addItem (item::remove, tr ("Remover bloco"));
    return menu;
}

MenuOutcome applyAddMenuResult (rig::Rig& rig, int result, const MenuTarget& target)
{
    const auto& types = rig::BlockRegistry::all();
    if (result <= 0 || result > (int) types.size() || ! target.cell.isValid())
        return {};
    MenuOutcome outcome;
    // A preset loaded while the menu was open may have put a block here: it stays.
    if (rig.blockAt (target.cell) != nullptr)
        outcome.repaint = true;
    else if (rig.addBlock (target.cell, types[(size_t) result - 1].id) != nullptr)
        outcome.chosen = target.cell;
    return outcome;
}

MenuOutcome applyBlockMenuResult (rig::Rig& rig, int result, const MenuTarget& target)
{
    if (result <= 0)
        return {};
    // Uids start again in every preset: only the very block the menu was opened on, still at its cell, counts.
    const auto block = target.block.lock();
    const auto cell = target.cell;
    MenuOutcome outcome;
    outcome.repaint = true;
    if (block == nullptr || rig.blockAt (cell) != block.get())
        return outcome;
    const int uid = block->uid();
    namespace item = blockMenuItem;
    const auto& types = rig::BlockRegistry::all();

    if (result == item::toggle)
    {
        block->toggleOnInScene();
    }
    else if (result == item::duplicate)
    {
        if (const auto to = duplicateTarget (rig, cell); to.isValid())
            rig.duplicateBlock (cell, to);
    }
    else if (result == item::otherLane)
    {
        const auto to = otherLane (cell);
        rig.exchangeCells (cell, to);
        outcome.chosen = to;
    }
    else if (result >= item::firstFootswitch && result < item::firstFootswitch + rig::Rig::numFootswitches)
    {
        const int f = result - item::firstFootswitch;
        if (rig.footswitch (f).switches (uid))
            rig.removeFromFootswitch (f, uid);
        else
            rig.assignFootswitch (f, uid);
    }
    else if (result == item::leaveFootswitches)
    {
        for (int f = 0; f < rig::Rig::numFootswitches; ++f)
            rig.removeFromFootswitch (f, uid);
    }
    else if (result >= item::firstModel && result < item::firstModel + (int) types.size())
    {
        const auto& type = types[(size_t) (result - item::firstModel)];
        if (type.id != block->type().id)
        {
            rig.replaceBlock (cell, type.id);
            outcome.chosen = cell;
        }
    }
    else if (result == item::learnMidi)
    {
        const int f = learnFootswitch (rig, uid);
        if (f < 0)
        {
            outcome.footswitchesTaken = true;
            return outcome;
        }
        rig.assignFootswitch (f, uid);
        outcome.learnFootswitch = f;
    }
    else if (result == item::remove)
    {
        rig.removeBlock (cell);
        outcome.chosen = cell;
    }
    return outcome;
}

rig::Cell otherLane (rig::Cell cell)
{
    return { cell.path, 1 - cell.lane, cell.slot };
}

rig::Cell duplicateTarget (const rig::Rig& rig, rig::Cell source)
{
    if (! source.isValid())
        return {};
    for (int s = source.slot + 1; s < rig::Rig::numSlots; ++s)
        if (rig.blockAt ({ source.path, source.lane, s }) == nullptr)
            return { source.path, source.lane, s };
    return {};
}

int learnFootswitch (const rig::Rig& rig, int uid)
{
    if (const int own = rig.footswitchOf (uid); own >= 0)
        return own;
    for (int f = 0; f < rig::Rig::numFootswitches; ++f)
        if (rig.footswitchBlocks (f).empty())
            return f;
    return -1;
}
} // namespace ui
