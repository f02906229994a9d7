#include "ui/grid/GridView.h"

#include "ui/look/Colours.h"
#include "ui/grid/BlockTile.h"
#include "ui/grid/GridMenus.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/look/Skin.h"
#include "ui/text/StatusTexts.h"
#include "ui/text/Translation.h"

namespace ui
{
namespace
{
using colours::signalLine;
using colours::accent;
const juce::Colour& inputLed = colours::ledGreen;

// Vertical units of one row, before scaling.
constexpr float mainUnits = 118.0f;
constexpr float parallelUnits = 90.0f;
constexpr float closedStrip = 34.0f;
constexpr float gapUnits = 22.0f;
constexpr float dragStartPixels = 7.0f;
constexpr float markerReach = 12.0f;

const juce::PathStrokeType lineStroke { 3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };

juce::Font plainFont (float height) { return juce::Font (height); }
juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

bool isPopupClick (const juce::ModifierKeys& mods)
{
    // JUCE counts a Ctrl-click as a pop-up click on macOS only; the grid takes it everywhere.
    return mods.isPopupMenu() || mods.isCtrlDown();
}
} // namespace

//======================================================================================================
GridView::GridView (rig::Rig& r)
    : rig (r),
      longPress ([this] (juce::Point<float>) {
          if (! pressed.isValid())
              return;
          forgetDrag();
          if (rig.blockAt (pressed) != nullptr)
              showBlockMenu (pressed);
          else
              showAddMenu (pressed);
          repaint();
      })
{
    addMouseListener (&longPress, false);
}

GridView::~GridView()
{
    removeMouseListener (&longPress);
}

void GridView::setCallbacks (Callbacks newCallbacks)
{
    callbacks = std::move (newCallbacks);
}

float GridView::rowCentre (int path) const { return geometry.mainTop[path] + 10.0f * geometry.scale + geometry.tileSize / 2.0f; }

float GridView::slotCentre (int slot) const { return geometry.slotsLeft + ((float) slot + 0.5f) * geometry.slotWidth; }

//======================================================================================================
void GridView::layout()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // A drag lays the rows out as they were before it: the tiles stay under the pointer that picked one up.
    const bool open0 = laneOpenAtRest (0), open1 = laneOpenAtRest (1);

    geometry.slotsLeft = 108.0f;
    geometry.slotWidth = juce::jmax ((w - 228.0f) / 8.0f, 40.0f);

    const float rows = (open0 ? mainUnits + parallelUnits : mainUnits) + (open1 ? mainUnits + parallelUnits : mainUnits);
    const float fixed = 42.0f + (open0 ? 0.0f : closedStrip) + (open1 ? 0.0f : closedStrip);
    const float ratio = (h - fixed) / (rows + gapUnits);
    geometry.scale = ratio < 0.55f ? 0.55f : juce::jmin (ratio, 1.0f);
    const float spare = juce::jmax (0.0f, (h - fixed) - (rows + gapUnits) * geometry.scale);

    geometry.mainTop[0] = 34.0f + 0.3f * spare;
    geometry.parallelTop[0] = geometry.mainTop[0] + mainUnits * geometry.scale;
    geometry.parallelHeight[0] = open0 ? parallelUnits * geometry.scale : closedStrip;
    geometry.mainTop[1] = geometry.parallelTop[0] + geometry.parallelHeight[0] + gapUnits * geometry.scale + 0.4f * spare;
    geometry.parallelTop[1] = geometry.mainTop[1] + mainUnits * geometry.scale;
    geometry.parallelHeight[1] = open1 ? parallelUnits * geometry.scale : closedStrip;

    // The lanes a drag opens take the room under their row, up to an open lane's height, and move no row.
    if (dragging)
    {
        const float below[] = { geometry.mainTop[1] - gapUnits * geometry.scale, h };
        for (int p = 0; p < rig::Rig::numPaths; ++p)
            if (! laneOpenAtRest (p))
                geometry.parallelHeight[p] = juce::jlimit (closedStrip, juce::jmax (closedStrip, parallelUnits * geometry.scale),
                                                  below[p] - geometry.parallelTop[p]);
    }

    geometry.tileSize = juce::jmin (76.0f * geometry.scale, 0.74f * geometry.slotWidth);
    geometry.parallelTileSize = juce::jmin (0.62f * geometry.slotWidth, 58.0f * geometry.scale);
}

bool GridView::laneOpen (int path) const
{
    return (dragging && path >= 0 && path < rig::Rig::numPaths) || laneOpenAtRest (path);
}

bool GridView::laneOpenAtRest (int path) const
{
    if (path < 0 || path >= rig::Rig::numPaths)
        return false;
    if (selection.cell.path == path && selection.cell.lane == 1)
        return true;
    for (int s = 0; s < rig::Rig::numSlots; ++s)
        if (rig.blockAt ({ path, 1, s }) != nullptr)
            return true;
    return false;
}

rig::Cell GridView::cellAt (juce::Point<float> position) const
{
    for (int p = 0; p < rig::Rig::numPaths; ++p)
        for (int l = 0; l < rig::Rig::numLanes; ++l)
            for (int s = 0; s < rig::Rig::numSlots; ++s)
            {
                const float top = l == 0 ? geometry.mainTop[p] : geometry.parallelTop[p];
                const float height = l == 0 ? mainUnits * geometry.scale : geometry.parallelHeight[p];
                if (juce::Rectangle<float> (geometry.slotsLeft + (float) s * geometry.slotWidth, top, geometry.slotWidth, height).contains (position))
                    return { p, l, s };
            }
    return {};
}

void GridView::resized()
{
    layout();
}

//======================================================================================================
void GridView::select (rig::Cell cell)
{
    selection = { cell };
    repaint();
}

void GridView::selectMerge (int path)
{
    selection = { {}, path };
    repaint();
}

void GridView::selectSplit (int path)
{
    selection = { {}, -1, path };
    repaint();
}

void GridView::selectNode (int node)
{
    selection = { {}, -1, -1, node };
    repaint();
}

void GridView::hover (rig::Cell cell)
{
    if (cell == hovered)
        return;
    hovered = cell;
    repaint();
}

void GridView::choose (rig::Cell cell)
{
    select (cell);
    if (callbacks.cellSelected)
        callbacks.cellSelected (cell);
}

void GridView::forgetDrag()
{
    dragging = false;
    dragSource = {};
    dragBlock.reset();
}

void GridView::cancelDrag()
{
    forgetDrag();
    repaint();
}

void GridView::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.position;
    dragging = false;
    dragSource = pressed = {};
    dragBlock.reset();

    for (int p = 0; p < rig::Rig::numPaths; ++p)
    {
        int start = -1, end = -1;
        rig.getParallelRegion (p, start, end);
        if (start >= 0 && position.getDistanceFrom ({ geometry.slotsLeft + (float) end * geometry.slotWidth, rowCentre (p) }) < markerReach)
        {
            selectMerge (p);
            if (callbacks.mergeSelected)
                callbacks.mergeSelected (p);
            return;
        }
    }
    for (int p = 0; p < rig::Rig::numPaths; ++p)
    {
        int start = -1, end = -1;
        rig.getParallelRegion (p, start, end);
        if (start >= 0 && laneOpen (p)
            && position.getDistanceFrom ({ geometry.slotsLeft + (float) start * geometry.slotWidth, rowCentre (p) }) < markerReach)
        {
            selectSplit (p);
            if (callbacks.splitSelected)
                callbacks.splitSelected (p);
            return;
        }
    }

    const auto w = (float) getWidth();
    const auto onBox = [&] (float left, float right, int path) {
        return position.x >= left && position.x < right && position.y >= rowCentre (path) - 18.0f
               && position.y < rowCentre (path) + 18.0f;
    };
    if (onBox (12.0f, 100.0f, 0))
    {
        selectNode (inputNode);
        if (callbacks.inputSelected)
            callbacks.inputSelected();
        return;
    }
    if (onBox (w - 110.0f, w - 18.0f, 1))
    {
        selectNode (outputNode);
        if (callbacks.outputSelected)
            callbacks.outputSelected();
        return;
    }

    const auto cell = cellAt (position);
    pressed = cell;
    if (! cell.isValid())
        return;
    choose (cell);
    const auto block = rig.referenceAt (cell);
    if (isPopupClick (event.mods))
    {
        if (! block.expired())
            showBlockMenu (cell);
        else
            showAddMenu (cell);
    }
    else if (! block.expired())
    {
        dragSource = cell;
        dragBlock = block;
    }
}

void GridView::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragSource.isValid())
        return;
    if (! dragging)
    {
        if ((float) juce::roundToInt (event.position.getDistanceFrom (event.mouseDownPosition)) < dragStartPixels)
            return;
        dragging = true;
        layout(); // every lane opens as a drop target, and the drop is hit-tested against that
    }
    dragPosition = event.position;
    repaint();
}

void GridView::mouseUp (const juce::MouseEvent& event)
{
    hover (cellAt (event.position));
    if (longPress.hasFired())
    {
        forgetDrag();
        return;
    }
    if (! dragging)
        return;

    const auto target = cellAt (event.position);
    const auto source = dragSource;
    // Only the block that was pressed moves: a preset loaded meanwhile (by MIDI or a footswitch) put others here.
    const auto moving = dragBlock.lock();
    forgetDrag();
    if (target.isValid() && target != source && moving != nullptr && rig.blockAt (source) == moving.get())
    {
        rig.exchangeCells (source, target);
        choose (target);
    }
    repaint();
}

void GridView::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto cell = cellAt (event.position);
    if (! cell.isValid())
        return;
    if (auto* block = rig.blockAt (cell))
    {
        block->toggleOnInScene();
        repaint();
    }
    else
    {
        showAddMenu (cell);
    }
}

void GridView::mouseMove (const juce::MouseEvent& event)
{
    hover (cellAt (event.position));
}

void GridView::mouseExit (const juce::MouseEvent&)
{
    hovered = {};
    repaint();
}

//======================================================================================================
juce::String GridView::rigLook() const
{
    juce::String look (rig.ioSettings().gateOn.get() ? "gate " : "- ");
    for (int p = 0; p < rig::Rig::numPaths; ++p)
    {
        int start = -1, end = -1;
        rig.getParallelRegion (p, start, end);
        look << start << ':' << end << ' ';
        for (int lane = 0; lane < 2; ++lane)
            for (int s = 0; s < rig::Rig::numSlots; ++s)
                if (const auto* block = rig.blockAt ({ p, lane, s }))
                    look << s << (block->isOn() ? '+' : '-') << block->type().id << '/' << blockLabel (*block, lane == 0) << '/'
                         << block->getFileLabel() << (block->fileProblem().isEmpty() ? "" : "/!") << '|';
    }
    return look;
}

void GridView::refresh()
{
    if (rigLook() != drawnRigLook)
        repaint();
}

void GridView::paint (juce::Graphics& g)
{
    layout();
    // Only a whole paint shows the whole rig as it is now; after a partial one the next refresh repaints.
    drawnRigLook = g.getClipBounds().contains (getLocalBounds()) ? rigLook() : juce::String();
    const auto w = (float) getWidth();
    g.fillAll (colours::background);

    g.setColour (colours::dim);
    g.setFont (labelFont (10.0f));
    g.drawText (tr ("CADEIA DE SINAL"), juce::Rectangle<float> (16.0f, 8.0f, 300.0f, 18.0f), juce::Justification::centredLeft);

    g.setColour (colours::faint);
    g.setFont (plainFont (11.0f));
    g.drawText (tr ("toque: editar . segure: opcoes . arraste: mover . 2 toques: liga/desliga")
                    .replace (" . ", juce::String::fromUTF8 (" \xc2\xb7 ")),
                juce::Rectangle<float> (w - 616.0f, 8.0f, 600.0f, 18.0f), juce::Justification::centredRight);

    for (int p = 0; p < rig::Rig::numPaths; ++p)
        paintPath (g, p);

    if (dragging)
        if (auto* block = rig.blockAt (dragSource))
            paintBlockTile (g, *block, juce::Rectangle<float> (geometry.tileSize, geometry.tileSize).withCentre (dragPosition), true, 0.85f);
}

void GridView::paintPath (juce::Graphics& g, int p)
{
    const auto w = (float) getWidth();
    const float yc = rowCentre (p);
    const juce::Rectangle<float> leftBox (16.0f, yc - 14.0f, 80.0f, 28.0f);
    const juce::Rectangle<float> rightBox (w - 106.0f, yc - 14.0f, 84.0f, 28.0f);

    if (p == 0)
    {
        skin::raised (g, leftBox, 14.0f, false, false, selection.node == inputNode ? accent : colours::untinted);
        g.setColour (selection.node == inputNode ? colours::amberText : colours::text);
        g.setFont (labelFont (11.0f));
        g.drawText (tr ("ENTRADA"), leftBox.withWidth (68.0f), juce::Justification::centred);
        skin::led (g, { 82.0f, yc }, 6.0f, inputLed, rig.ioSettings().gateOn.get());

        skin::inset (g, rightBox, 14.0f);
        g.setColour (colours::dim);
        g.setFont (boldFont (12.0f));
        g.drawText (tr ("para o 2") + juce::String::fromUTF8 (" \xe2\x86\x93"), rightBox, juce::Justification::centred);
    }
    else
    {
        g.setColour (colours::text);
        g.setFont (labelFont (10.5f));
        g.drawText (tr ("CAMINHO") + " 2", juce::Rectangle<float> (16.0f, yc - 16.0f, 92.0f, 16.0f), juce::Justification::bottomLeft);
        g.setColour (colours::dim);
        g.setFont (plainFont (11.0f));
        g.drawText (tr ("do caminho 1"), juce::Rectangle<float> (16.0f, yc + 1.0f, 92.0f, 15.0f), juce::Justification::topLeft);

        skin::raised (g, rightBox, 14.0f, false, false, selection.node == outputNode ? accent : colours::untinted);
        g.setColour (selection.node == outputNode ? colours::amberText : colours::text);
        g.setFont (labelFont (11.0f));
        g.drawText (tr ("SAIDA"), rightBox, juce::Justification::centred);
    }

    juce::Path line;
    line.startNewSubPath (p == 0 ? 96.0f : geometry.slotsLeft - 8.0f, yc);
    line.lineTo (w - 106.0f, yc);
    g.setColour (signalLine);
    g.strokePath (line, lineStroke);

    int start = -1, end = -1;
    rig.getParallelRegion (p, start, end);
    const bool regionShown = start >= 0 && laneOpen (p);
    if (regionShown)
    {
        const float xs = geometry.slotsLeft + (float) start * geometry.slotWidth + 4.0f;
        const float xe = geometry.slotsLeft + (float) end * geometry.slotWidth - 4.0f;
        const float yb = geometry.parallelTop[p] + 4.0f * geometry.scale + geometry.parallelTileSize / 2.0f;
        juce::Path branch;
        branch.startNewSubPath (xs - 14.0f, yc);
        branch.lineTo (xs, yc);
        branch.lineTo (xs, yb);
        branch.lineTo (xe, yb);
        branch.lineTo (xe, yc);
        branch.lineTo (xe + 14.0f, yc);
        g.setColour (signalLine);
        g.strokePath (branch.createPathWithRoundedCorners (14.0f), lineStroke);
    }

    const auto dropTarget = dragging ? cellAt (dragPosition) : rig::Cell {};
    paintMainLane (g, p, dropTarget);
    paintParallelLane (g, p, dropTarget);

    if (regionShown)
    {
        const juce::Point<float> split (geometry.slotsLeft + (float) start * geometry.slotWidth, yc);
        juce::Path diamond;
        diamond.addTriangle (split.translated (0.0f, -8.0f), split.translated (8.0f, 0.0f), split.translated (0.0f, 8.0f));
        diamond.addTriangle (split.translated (0.0f, 8.0f), split.translated (-8.0f, 0.0f), split.translated (0.0f, -8.0f));
        g.setColour (selection.split == p ? accent : signalLine);
        g.fillPath (diamond);

        g.setColour (selection.merge == p ? accent : signalLine);
        g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre ({ geometry.slotsLeft + (float) end * geometry.slotWidth, yc }));
    }
}

void GridView::paintMainLane (juce::Graphics& g, int p, rig::Cell dropTarget)
{
    int next = 0;
    for (int s = 0; s < rig::Rig::numSlots; ++s)
        if (rig.blockAt ({ p, 0, s }) != nullptr)
            next = s + 1;

    for (int s = 0; s < rig::Rig::numSlots; ++s)
    {
        const rig::Cell cell { p, 0, s };
        const juce::Rectangle<float> tile (slotCentre (s) - geometry.tileSize / 2.0f, geometry.mainTop[p] + 10.0f * geometry.scale, geometry.tileSize, geometry.tileSize);
        const auto widened = tile.expanded (6.0f, 0.0f);
        const bool isSelected = cell == selection.cell;

        if (const auto* block = paintTile (g, cell, tile, widened))
        {
            const bool on = block->isOn();
            g.setColour (isSelected ? colours::text : on ? colours::dim : colours::faint);
            g.setFont (isSelected ? boldFont (12.0f) : plainFont (12.0f));
            g.drawText (blockLabel (*block, true), juce::Rectangle<float> (geometry.slotWidth - 4.0f, 18.0f).withCentre ({ tile.getCentreX(), tile.getBottom() + 5.0f + 9.0f }),
                        juce::Justification::centred, true);
        }
        else if (isSelected || cell == hovered || cell == dropTarget || s == next)
        {
            g.setColour (colours::background);
            g.fillRect (widened);
            paintEmptyTile (g, tile, isSelected, s == next ? geometry.slotWidth : 0.0f);
        }
    }
}

rig::Block* GridView::paintTile (juce::Graphics& g, rig::Cell cell, juce::Rectangle<float> tile, juce::Rectangle<float> ground)
{
    auto* const block = rig.blockAt (cell);
    if (block == nullptr || (dragging && cell == dragSource))
        return nullptr;
    g.setColour (colours::background);
    g.fillRect (ground);
    paintBlockTile (g, *block, tile, cell == selection.cell, 1.0f);
    return block;
}

void GridView::paintParallelLane (juce::Graphics& g, int p, rig::Cell dropTarget)
{
    if (! laneOpen (p))
    {
        const bool hover = hovered.path == p && hovered.lane == 1;
        const juce::Rectangle<float> pill (geometry.slotsLeft, geometry.parallelTop[p] + 4.0f, p == 0 ? 236.0f : 150.0f, 26.0f);
        juce::Path outline, dashed;
        outline.addRoundedRectangle (pill, 13.0f);
        const float dashes[] = { 4.0f, 3.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (hover ? colours::dim : colours::line);
        g.fillPath (dashed);
        g.setColour (hover ? colours::dim : colours::faint);
        g.setFont (plainFont (11.0f));
        g.drawText ("+ " + tr (p == 0 ? "caminho paralelo (2 amps, wet/dry)" : "caminho paralelo"), pill, juce::Justification::centred);
        return;
    }

    for (int s = 0; s < rig::Rig::numSlots; ++s)
    {
        const rig::Cell cell { p, 1, s };
        const juce::Rectangle<float> tile (slotCentre (s) - geometry.parallelTileSize / 2.0f, geometry.parallelTop[p] + 4.0f * geometry.scale,
                                           geometry.parallelTileSize, geometry.parallelTileSize);
        const bool isSelected = cell == selection.cell;

        if (const auto* block = paintTile (g, cell, tile, tile))
        {
            g.setColour (isSelected ? colours::text : colours::dim);
            g.setFont (isSelected ? boldFont (11.0f) : plainFont (11.0f));
            g.drawText (blockLabel (*block, false), juce::Rectangle<float> (geometry.slotWidth - 4.0f, 16.0f).withCentre ({ tile.getCentreX(), tile.getBottom() + 3.0f + 8.0f }),
                        juce::Justification::centred, true);
        }
        else if (isSelected || cell == hovered || cell == dropTarget)
        {
            paintEmptyTile (g, tile, isSelected, 0.0f);
        }
    }
}

//======================================================================================================
juce::Rectangle<int> GridView::menuArea (rig::Cell cell) const
{
    const float x = slotCentre (cell.slot);
    juce::Rectangle<float> square;
    if (cell.lane == 0)
        square = juce::Rectangle<float> (geometry.tileSize, geometry.tileSize).withCentre ({ x, geometry.mainTop[cell.path] + 10.0f * geometry.scale + geometry.tileSize / 2.0f });
    else if (laneOpen (cell.path))
        square = juce::Rectangle<float> (geometry.parallelTileSize, geometry.parallelTileSize)
                     .withCentre ({ x, geometry.parallelTop[cell.path] + 4.0f * geometry.scale + geometry.parallelTileSize / 2.0f });
    else
        square = juce::Rectangle<float> (26.0f, 26.0f).withCentre ({ x, geometry.parallelTop[cell.path] + geometry.parallelHeight[cell.path] / 2.0f });
    return localAreaToGlobal (square).toNearestInt();
}

juce::String GridView::getTooltip()
{
    // Asked for while the pointer rests where it last moved, or was let go, over the grid.
    const auto* block = rig.blockAt (hovered);
    if (block == nullptr)
        return {};
    return reportText (block->fileProblem());
}

//======================================================================================================
void GridView::showAddMenu (rig::Cell cell)
{
    if (! cell.isValid())
        return;
    const MenuTarget target { cell, {} };
    buildAddMenu (cell).showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (menuArea (cell)),
                                       [grid = juce::Component::SafePointer<GridView> (this), target] (int result) {
                                           if (grid != nullptr)
                                               grid->addMenuResult (result, target);
                                       });
}

void GridView::showBlockMenu (rig::Cell cell)
{
    const MenuTarget target { cell, rig.referenceAt (cell) };
    if (target.block.expired())
        return;
    buildBlockMenu (rig, cell).showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (menuArea (cell)),
                                               [grid = juce::Component::SafePointer<GridView> (this), target] (int result) {
                                                   if (grid != nullptr)
                                                       grid->blockMenuResult (result, target);
                                               });
}

void GridView::addMenuResult (int result, const MenuTarget& target)
{
    follow (applyAddMenuResult (rig, result, target));
}

void GridView::blockMenuResult (int result, const MenuTarget& target)
{
    follow (applyBlockMenuResult (rig, result, target));
}

void GridView::follow (const MenuOutcome& outcome)
{
    if (outcome.footswitchesTaken)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "MIDI",
                                                tr ("Os 12 footswitches deste preset ja estao ocupados. Libere um deles primeiro."));
        return;
    }
    if (outcome.chosen.isValid())
        choose (outcome.chosen);
    if (outcome.learnFootswitch >= 0 && callbacks.learnFootswitch)
        callbacks.learnFootswitch (outcome.learnFootswitch);
    if (outcome.repaint)
        repaint();
}
} // namespace ui
