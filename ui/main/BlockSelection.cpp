/*
 * Works out which cell of the rig a selection or a picked block refers to, and puts the chosen
 * block there. A pick runs from `pickTarget`, which names the cell, to `placeBlock`, which changes
 * the rig; `marksOf` then describes a block for the browser. Nothing is kept here between calls:
 * the rig holds all the state.
 */
#include "ui/main/BlockSelection.h"

#include "services/files/UserRoot.h"
#include "ui/text/Translation.h"

namespace ui
{
namespace
{
bool isAmplifier (const rig::Block& block)
{
    return block.type().category == rig::Category::amplifiers || block.type().category == rig::Category::namAmplifiers;
}
} // namespace

BrowserMarks marksOf (const rig::Block& block)
{
    // Value 0 counts as a model only when the first parameter is the "type" choice; otherwise it
    // is some other setting and -1 is reported.
    const auto& params = block.type().params;
    const bool hasModels = ! params.empty() && params.front().id == "type";
    // A file on its way is marked at once; one that failed leaves the mark on the file that plays, if any.
    const auto file = block.getSavedFile();
    return { block.type().id, file == juce::File() ? juce::String() : file.getFullPathName(),
             hasModels ? juce::roundToInt (block.value (0)) : -1 };
}

rig::Cell defaultCell (const rig::Rig& rig)
{
    // This pass looks at lane 0 alone, so an amplifier in another lane is found only by the second
    // pass, as an ordinary block.
    for (int path = 0; path < rig::Rig::numPaths; ++path)
        for (int slot = 0; slot < rig::Rig::numSlots; ++slot)
            if (auto* block = rig.blockAt ({ path, 0, slot }); block != nullptr && isAmplifier (*block))
                return { path, 0, slot };
    for (int path = 0; path < rig::Rig::numPaths; ++path)
        for (int lane = 0; lane < rig::Rig::numLanes; ++lane)
            for (int slot = 0; slot < rig::Rig::numSlots; ++slot)
                if (rig.blockAt ({ path, lane, slot }) != nullptr)
                    return { path, lane, slot };
    return {};
}

rig::Cell pickTarget (const rig::Rig& rig, rig::Cell selected)
{
    // A valid cell is returned even when occupied; `placeBlock` then keeps or replaces what is in
    // it.
    if (selected.isValid())
        return selected;
    for (int path = 0; path < rig::Rig::numPaths; ++path)
        for (int slot = 0; slot < rig::Rig::numSlots; ++slot)
            if (rig.blockAt ({ path, 0, slot }) == nullptr)
                return { path, 0, slot };
    return {};
}

rig::Block* placeBlock (rig::Rig& rig, rig::Cell cell, const juce::String& typeId, int typeValue, const juce::String& file)
{
    if (! cell.isValid())
        return nullptr;
    auto* block = rig.blockAt (cell);
    if (block == nullptr)
        block = rig.addBlock (cell, typeId);
    else if (block->type().id != typeId)
        block = rig.replaceBlock (cell, typeId);
    // Without a block, the model and the file have nothing to go to.
    if (block == nullptr)
        return nullptr;

    if (typeValue >= 0)
    {
        block->setValueInEveryScene (0, (float) typeValue); // a type without parameters keeps nothing
        block->applyScene (rig.currentScene());
    }
    if (file.isNotEmpty())
        rig.loadBlockFile (block, juce::File (file));
    return block;
}

BlockFileChoice blockFileChoice (const rig::Block& block)
{
    const bool capture = block.type().isCapture();
    const auto loaded = block.getLoadedFile();
    // The folder comes from the loaded file, not the saved one that `marksOf` uses, so a file
    // still on its way does not change it.
    return { tr (capture ? "Escolha uma captura NAM (.nam)" : "Escolha um IR de caixa"),
             loaded == juce::File() ? services::userRoot().getChildFile (capture ? "Capturas" : "IRs") : loaded.getParentDirectory(),
             block.type().fileWildcard };
}
} // namespace ui
