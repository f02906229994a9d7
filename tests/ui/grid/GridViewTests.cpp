/*
 * Checks where the grid puts its tiles, which cell a press reaches, when parallel lanes open, and
 * what is painted, labelled and shown as a tooltip. Each test sends mouse events or rig changes
 * through GridHarness, then reads back the selection, the rig, painted shapes or pixels of a
 * rendered image. The layout and press tests work out positions from their own numbers, so they
 * can disagree with the grid; the paint tests mostly ask the harness for tile centres, which must
 * be fetched again whenever a size or lane change moves the tiles.
 */
#include "tests/ui/grid/GridHarness.h"
#include "tests/ui/support/MouseEvents.h"
#include "tests/ui/support/PaintProbe.h"
#include "ui/look/Colours.h"
#include "rig/model/BlockRegistry.h"
#include "rig/model/LoadTexts.h"
#include "ui/look/CategoryStyle.h"
#include "ui/grid/BlockTile.h"
#include "ui/grid/GridMenus.h"
#include "ui/text/Language.h"
#include "ui/text/Translation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace
{
using rig::Cell;
using testing_support::brightest;
using testing_support::drawnPixels;
using testing_support::GridHarness;
using testing_support::near;

// The same value that drawnPixels compares against in the harness; the two have to change
// together.
const juce::Colour background { 0xff0b0c0f };
const juce::Colour accent { 0xffff9f1f };
// The outline colour of a delay tile that is on.
const juce::Colour delayCyan { 0xff36d9e0 };

// A square of side 2 * reach + 1, so a reach of 1 samples 3 by 3 pixels. Taking the brightest of
// them absorbs rounding and soft edges.
juce::Rectangle<int> around (juce::Point<float> p, int reach)
{
    return juce::Rectangle<int> (2 * reach + 1, 2 * reach + 1).withCentre (p.toInt());
}

/** The grid's tooltip with the pointer moved to a point. */
juce::String tipAt (GridHarness& h, juce::Point<float> position)
{
    // The tooltip depends on where the pointer last was, so the move has to come before the
    // question.
    h.grid.mouseMove (testing_support::mouseEventOn (h.grid, position, {}));
    return h.grid.getTooltip();
}

/** The rectangle under a main-lane tile where its label or the "adicionar" text goes. */
juce::Rectangle<int> labelArea (GridHarness& h, Cell cell)
{
    const auto centre = h.tileCentre (cell);
    // Starts 5 px under the tile. At the application size path 0's tile ends at 144.6, so the area
    // runs from 149.6 to 167.6 and stays above the parallel lane at 176.6.
    const float top = centre.y + h.tileSide (cell) / 2.0f + 5.0f;
    return juce::Rectangle<float> (centre.x - 40.0f, top, 80.0f, 18.0f).toNearestInt();
}

/** Tiles top to bottom, then left to right. */
std::vector<juce::Rectangle<float>> sortedTiles (std::vector<juce::Rectangle<float>> tiles)
{
    // Fills come in painting order, so both sides are sorted the same way before they are compared
    // pair by pair.
    std::sort (tiles.begin(), tiles.end(), [] (auto a, auto b) { return std::make_pair (a.getY(), a.getX()) < std::make_pair (b.getY(), b.getX()); });
    return tiles;
}

// A wrong count leaves this helper before the loop can index past the shorter list; the calling
// test goes on. Position and size errors are summed, so together they must stay under a hundredth
// of a pixel.
void expectSameTiles (const std::vector<juce::Rectangle<float>>& painted, const std::vector<juce::Rectangle<float>>& expected)
{
    ASSERT_EQ (painted.size(), expected.size());
    for (size_t i = 0; i < painted.size(); ++i)
        EXPECT_LT (painted[i].getPosition().getDistanceFrom (expected[i].getPosition()) + std::abs (painted[i].getWidth() - expected[i].getWidth())
                       + std::abs (painted[i].getHeight() - expected[i].getHeight()),
                   0.01f)
            << painted[i].toString() << " vs " << expected[i].toString();
}

/** The bodies of the block tiles as painted, top to bottom and left to right. */
std::vector<juce::Rectangle<float>> paintedTiles (GridHarness& h)
{
    // Finds the tiles by the gradient colour their bodies start from, so it reports what was
    // really drawn and not what the geometry claims. A carried tile's ghost and an empty slot are
    // not among them.
    const testing_support::Painting painting (h.grid.getWidth(), h.grid.getHeight(), [&h] (juce::Graphics& g) { h.grid.paintEntireComponent (g, true); });
    std::vector<juce::Rectangle<float>> tiles;
    for (const auto& fill : painting.gradientFillsFrom (ui::colours::tileTop))
        tiles.push_back (fill.outline.getBounds());
    return sortedTiles (tiles);
}

/** Lets go of a carried tile at `at`. */
void dropAt (GridHarness& h, juce::Point<float> at)
{
    // Ends a drag begun by carry; the drop is judged at this point.
    h.grid.mouseUp (testing_support::mouseEventOn (h.grid, at, {}));
}

TEST (GridView, LayoutFollowsTheSizeAndTheOpenLanes)
{
    struct Case
    {
        const char* name;
        int width, height;
        Cell laneOneBlock; // none when invalid
        // Expected results: the scale, the top of path 0's main lane, the width of a slot and the
        // height of path 0's parallel lane.
        float scale, mainTop0, slotWidth, parallelHeight0;
    };
    // At 450 high, taking off 236, 110 and the 22 between the rows leaves 82 to spare, and 0.3 of
    // that puts path 0 at 58.6. Slots share the width less 228: 1138 gives 910 / 8 = 113.75, 548
    // gives exactly 40, and 500 would give 34, so the least width of 40 applies.
    const Case cases[] = {
        // Both lanes closed: rows 236, fixed 110.
        { "closed, 600 high", 1138, 600, {}, 1.0f, 34.0f + 0.3f * 232.0f, 113.75f, 34.0f },
        { "closed, application size", 1138, 450, {}, 1.0f, 34.0f + 0.3f * 82.0f, 113.75f, 34.0f },
        { "tiny height keeps the least scale", 1138, 100, {}, 0.55f, 34.0f, 113.75f, 34.0f },
        { "narrow keeps 40 px slots", 500, 450, {}, 1.0f, 34.0f + 0.3f * 82.0f, 40.0f, 34.0f },
        { "548 wide still 40", 548, 450, {}, 1.0f, 34.0f + 0.3f * 82.0f, 40.0f, 34.0f },
        // Path 1 open: rows 326, fixed 76, spare 26.
        { "one lane open", 1138, 450, { 1, 1, 4 }, 1.0f, 34.0f + 0.3f * 26.0f, 113.75f, 34.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GridHarness h;
        if (c.laneOneBlock.isValid())
            h.rig().addBlock (c.laneOneBlock, "dly_digital");
        h.grid.setSize (c.width, c.height);

        // Works the spare height back out of the expected top, for example (58.6 - 34) / 0.3 = 82.
        // When the height is too small it is 0.
        const float spare = (c.mainTop0 - 34.0f) / 0.3f;
        // Path 1 starts below path 0's main lane, its parallel lane, the gap and 0.4 of the spare
        // height: 58.6 + 118 + 34 + 22 + 32.8 = 265.4 at the application size.
        const float mainTop[] = { c.mainTop0, c.mainTop0 + 118.0f * c.scale + c.parallelHeight0 + 22.0f * c.scale + 0.4f * spare };
        // Height or slot width limits the tile, whichever is tighter: 76 at full scale with wide
        // slots, but 0.74 * 40 = 29.6 when slots are 40 wide.
        const float tileSize = std::min (76.0f * c.scale, 0.74f * c.slotWidth);
        const float parallelTileSize = std::min (0.62f * c.slotWidth, 58.0f * c.scale);
        std::vector<juce::Rectangle<float>> expected;
        for (int p = 0; p < rig::Rig::numPaths; ++p)
            for (int l = 0; l < rig::Rig::numLanes; ++l)
                for (int s = 0; s < rig::Rig::numSlots; ++s)
                    if (h.rig().blockAt ({ p, l, s }) != nullptr)
                    {
                        // Slots start at 108 and tiles are centred in them, so slot 0 is centred
                        // at 164.875 when slots are 113.75 wide.
                        const float x = 108.0f + ((float) s + 0.5f) * c.slotWidth;
                        expected.push_back (l == 0 ? juce::Rectangle<float> (tileSize, tileSize).withCentre ({ x, mainTop[p] + 10.0f * c.scale + tileSize / 2.0f })
                                                   : juce::Rectangle<float> (parallelTileSize, parallelTileSize)
                                                         .withCentre ({ x, mainTop[p] + 118.0f * c.scale + 4.0f * c.scale + parallelTileSize / 2.0f }));
                    }
        expectSameTiles (paintedTiles (h), sortedTiles (expected));

        if (c.laneOneBlock.isValid())
        {
            // The open lane of the last row takes presses down to its full height and no further.
            const float laneBottom = mainTop[1] + 118.0f * c.scale + 90.0f * c.scale;
            // The centre of slot 5. With the lane open the spare height is 26, path 1 starts at
            // 226.2 and its parallel lane ends at 434.2.
            const auto x = 108.0f + 5.5f * c.slotWidth;
            h.carry ({ 1, 0, 0 }, { x, laneBottom + 0.5f });
            dropAt (h, { x, laneBottom + 0.5f });
            // A refused drop leaves the delay in its cell, so the next carry can pick it up from
            // there again.
            EXPECT_EQ (h.rig().blockAt ({ 1, 1, 5 }), nullptr);
            h.carry ({ 1, 0, 0 }, { x, laneBottom - 0.5f });
            dropAt (h, { x, laneBottom - 0.5f });
            EXPECT_NE (h.rig().blockAt ({ 1, 1, 5 }), nullptr);
        }
    }

    // A drag at the application size: the rows stay where they were and the lanes open into the room under them,
    // each deep enough for its tiles and within the grid.
    for (int path = 0; path < rig::Rig::numPaths; ++path)
    {
        SCOPED_TRACE (path);
        GridHarness open;
        // Painted before the drag, as the picture the rows must keep while both lanes are open.
        auto rest = paintedTiles (open);
        const auto source = open.tileCentre ({ 1, 0, 0 });
        open.carry ({ 1, 0, 0 }, source.translated (0.0f, 20.0f));
        // During the drag the source is drawn as an empty slot, so its tile is taken out of the
        // expectation.
        rest.erase (std::find_if (rest.begin(), rest.end(), [source] (auto t) { return t.contains (source); }));
        expectSameTiles (paintedTiles (open), rest);

        // Rest at the application size: rows at 58.6 and 265.4, lanes closed, tiles of 58 in the open lanes.
        const float laneTop = path == 0 ? 58.6f + 118.0f : 265.4f + 118.0f;
        const float roomBelow = path == 0 ? 265.4f - 22.0f : (float) GridHarness::height;
        // An open lane is 90 deep unless there is less room. Path 0 would reach 266.6 but has to
        // stop 22 above path 1, at 243.4; path 1 would reach 473.4 but stops at the grid's bottom,
        // 450.
        const float deepest = std::min (laneTop + 90.0f, roomBelow);
        // The tiles need 4 + 58 below the lane's top: 238.6 of 243.4 for path 0 and 445.4 of 450
        // for path 1.
        ASSERT_GE (deepest, laneTop + 4.0f + 58.0f);
        const float x = 108.0f + 6.5f * 113.75f;
        // The drag from above is still running, so it only needs moving on, from the same starting
        // point.
        open.grid.mouseDrag (testing_support::dragEventOn (open.grid, source, { x, deepest + 0.5f }));
        dropAt (open, { x, deepest + 0.5f });
        EXPECT_EQ (open.rig().blockAt ({ path, 1, 6 }), nullptr);
        // The refused drop ended the drag, so the second attempt has to press the tile anew.
        open.carry ({ 1, 0, 0 }, { x, deepest - 0.5f });
        dropAt (open, { x, deepest - 0.5f });
        EXPECT_NE (open.rig().blockAt ({ path, 1, 6 }), nullptr);
    }
}

TEST (GridView, ALaneOpensWhileDraggingWhileSelectedOrWhileItHoldsABlock)
{
    struct Case
    {
        const char* name;
        bool dragging;
        Cell selected, laneOneBlock;
        bool open0, open1;
    };
    // Each case has at most one reason for a lane to open. Dragging opens both, a selection or a
    // block just its own lane, and a selection in a main lane opens none.
    const Case cases[] = {
        { "nothing", false, {}, {}, false, false },
        { "dragging", true, {}, {}, true, true },
        { "lane 1 of path 0 selected", false, { 0, 1, 6 }, {}, true, false },
        { "lane 0 selected", false, { 1, 0, 3 }, {}, false, false },
        { "a block in lane 1 of path 1", false, {}, { 1, 1, 7 }, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GridHarness h;
        if (c.dragging)
            h.carry ({ 1, 0, 0 }, h.tileCentre ({ 1, 0, 0 }).translated (0.0f, 20.0f));
        // Replaces whatever pressing the tile selected, so in the dragging case the drag alone can
        // hold the lanes open.
        h.grid.select (c.selected);
        if (c.laneOneBlock.isValid())
            h.rig().addBlock (c.laneOneBlock, "rev_hall");
        // Read from the painted pill's text, so this checks what the player sees.
        EXPECT_EQ (h.laneShownOpen (0), c.open0);
        EXPECT_EQ (h.laneShownOpen (1), c.open1);
    }
}

TEST (GridView, CellAtTakesLeftAndTopEdgesAndTheClosedStrips)
{
    // Both lanes closed at 1138 x 450: slots from 108, 113.75 wide; main lanes from 58.6 and 265.4, closed strips
    // from 176.6 and 383.4, 34 high. A press selects the slot under it, and tells; anywhere else it selects nothing.
    constexpr float slotsLeft = 108.0f, slotWidth = 113.75f, mainTop0 = 34.0f + 0.3f * 82.0f;
    // 58.6 + 118 + 34 = 210.6, the first y below path 0's closed strip.
    constexpr float stripBottom = mainTop0 + 118.0f + 34.0f;
    struct Case
    {
        const char* name;
        juce::Point<float> at;
        Cell expected;
    };
    // An edge belongs to the slot on its right or below it: x 221.75 is already slot 1, and y
    // 210.6 is already the gap. At x 400, (400 - 108) / 113.75 is about 2.57, which is slot 2.
    const Case cases[] = {
        { "top-left corner of slot 0", { slotsLeft, mainTop0 + 0.01f }, { 0, 0, 0 } },
        { "above slot 0", { slotsLeft, mainTop0 - 0.01f }, {} },
        { "left of the slots", { slotsLeft - 0.1f, 100.0f }, {} },
        { "right edge belongs to the next slot", { slotsLeft + slotWidth, 100.0f }, { 0, 0, 1 } },
        { "closed strip of path 0", { 400.0f, stripBottom - 0.1f }, { 0, 1, 2 } },
        { "gap between the paths", { 400.0f, stripBottom }, {} },
        { "path 1, slot 7", { slotsLeft + 8.0f * slotWidth - 0.1f, 300.0f }, { 1, 0, 7 } },
        { "past slot 7", { slotsLeft + 8.0f * slotWidth, 300.0f }, {} },
        { "closed strip of path 1", { 150.0f, 400.0f }, { 1, 1, 0 } },
        { "title row", { 300.0f, 20.0f }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new grid for each case, because selecting a parallel cell opens its lane and the
        // numbers above assume closed ones.
        GridHarness h;
        h.grid.select ({});
        h.grid.mouseDown (testing_support::mouseEventOn (h.grid, c.at, juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (h.grid.getSelection().cell, c.expected);
        // The callback is told once for a slot and not at all for a press that hits none.
        EXPECT_EQ (h.selections, c.expected.isValid() ? std::vector<Cell> { c.expected } : std::vector<Cell> {});
    }
}

//======================================================================================================
TEST (GridViewPaint, TilesLiftWhenSelectedAndDimWhenOff)
{
    GridHarness h;
    const Cell delay { 1, 0, 0 };
    const auto centre = h.tileCentre (delay);
    const float top = centre.y - h.tileSide (delay) / 2.0f;
    // The tile is 76 wide, so its left border lies 38 from the centre. The sample is short and at
    // mid-height, away from the corners.
    const auto leftEdge = juce::Rectangle<float> (centre.x - 38.0f, centre.y - 2.0f, 2.0f, 4.0f).toNearestInt();
    // From 4 to 1.5 px above the resting tile's top. It is dark until selecting the tile brings
    // its outline up there.
    const auto aboveTop = juce::Rectangle<float> (centre.x - 6.0f, top - 4.0f, 12.0f, 2.5f).toNearestInt();

    auto image = h.paint();
    EXPECT_TRUE (near (brightest (image, leftEdge), delayCyan, 8)) << brightest (image, leftEdge).toDisplayString (true);
    EXPECT_LT (brightest (image, aboveTop).getBrightness(), 0.3f);

    h.grid.select (delay);
    image = h.paint();
    EXPECT_TRUE (near (brightest (image, aboveTop), delayCyan, 40)) << brightest (image, aboveTop).toDisplayString (true);

    // Deselected first, so that the selection's highlight cannot hide the dimming.
    h.grid.select ({});
    h.at (delay)->toggleOnInScene();
    image = h.paint();
    const auto off = brightest (image, leftEdge);
    // The outline has lost both its cyan and its brightness.
    EXPECT_LT (off.getSaturation(), 0.4f) << off.toDisplayString (true);
    EXPECT_LT (off.getBrightness(), 0.6f) << off.toDisplayString (true);
}

TEST (GridViewPaint, AddSlotOnlyAfterTheLastMainLaneBlock)
{
    ui::setLanguage (ui::Language::portuguese);
    GridHarness h; // path 0: capture and cabinet in slots 0 and 1; path 1: delay and reverb
    // The upper arm of the plus sign, clear of the signal line through the tile's centre.
    const auto plusColour = [&] (const juce::Image& image, Cell cell) {
        // About 6 px above the centre for a 76 px tile.
        return brightest (image, around (h.tileCentre (cell).translated (0.0f, -0.08f * h.tileSide (cell)), 1));
    };

    auto image = h.paint();
    // Slots 0 and 1 are taken, so the offer stands in slot 2 and slot 3 stays plain background,
    // label included.
    EXPECT_TRUE (near (plusColour (image, { 0, 0, 2 }), juce::Colour (0xff9a9aa3), 12));
    EXPECT_GT (drawnPixels (image, labelArea (h, { 0, 0, 2 })), 20);
    EXPECT_EQ (plusColour (image, { 0, 0, 3 }), background);
    EXPECT_EQ (drawnPixels (image, labelArea (h, { 0, 0, 3 })), 0);

    // An emptied lane offers slot 0; an open parallel lane offers nothing; slot 7 taken leaves no offer.
    h.rig().removeBlock ({ 1, 0, 0 });
    h.rig().removeBlock ({ 1, 0, 1 });
    h.rig().addBlock ({ 0, 1, 0 }, "dly_digital");
    // The last block of path 0 is now in slot 7, which leaves slots 2 to 6 as a gap in front of
    // it.
    h.rig().addBlock ({ 0, 0, 7 }, "rev_hall");
    image = h.paint();
    EXPECT_TRUE (near (plusColour (image, { 1, 0, 0 }), juce::Colour (0xff9a9aa3), 12));
    EXPECT_GT (drawnPixels (image, labelArea (h, { 1, 0, 0 })), 20);
    EXPECT_EQ (plusColour (image, { 0, 1, 1 }), background);
    // Slot 2 had the offer in the first picture; an empty slot before the last block does not get
    // one.
    for (int s = 2; s < 7; ++s)
    {
        SCOPED_TRACE (s);
        EXPECT_EQ (plusColour (image, { 0, 0, s }), background);
        EXPECT_EQ (drawnPixels (image, labelArea (h, { 0, 0, s })), 0);
    }

    // The selected empty slot is drawn highlighted.
    h.grid.select ({ 0, 0, 4 });
    // Slot 4 showed nothing a moment ago, so its plus sign comes from the selection alone.
    image = h.paint();
    EXPECT_TRUE (near (plusColour (image, { 0, 0, 4 }), accent, 12));
}

TEST (GridViewPaint, FileBadgeAndCaptureColours)
{
    const struct
    {
        const char* label;
        const char* badge;
    } badges[] = { { "my_Amp", "MYA" }, { "__-.", "" }, { "a1", "A1" }, { "x-9_yz", "X9Y" } };
    // A badge is made of the first three letters or digits in upper case, passing over everything
    // else: "x-9_yz" gives X, 9, Y, and a name without any gives an empty badge.
    for (const auto& c : badges)
        EXPECT_EQ (ui::fileBadge (c.label), c.badge) << c.label;
    // Accented letters count as letters and are put in upper case too.
    EXPECT_EQ (ui::fileBadge (juce::String::fromUTF8 ("\xc3\xa7\xc3\xa3o")), juce::String::fromUTF8 ("\xc3\x87\xc3\x83O"));

    GridHarness h;
    const Cell capture { 0, 0, 0 };
    auto& block = *h.at (capture);
    const auto centre = h.tileCentre (capture);
    const float top = centre.y - h.tileSide (capture) / 2.0f;
    // A spot above the tile's top edge, which the badge overlaps. It stays dark while there is no
    // badge.
    const auto plate = juce::Rectangle<float> (centre.x - 14.0f, top - 5.0f, 4.0f, 3.0f).toNearestInt();
    const auto leftEdge = juce::Rectangle<float> (centre.x - 38.0f, centre.y - 2.0f, 2.0f, 4.0f).toNearestInt();

    auto image = h.paint();
    EXPECT_LT (brightest (image, plate).getBrightness(), 0.3f);
    EXPECT_TRUE (near (brightest (image, leftEdge), juce::Colour (0xffe5e5ea), 8));

    // The badge and the label come from the name alone, so the file does not have to exist.
    block.setLoadedFile (juce::File ("/nowhere/my_Amp.nam"));
    image = h.paint();
    EXPECT_TRUE (near (brightest (image, plate), juce::Colour (0xffe5e5ea), 8));
    EXPECT_EQ (ui::blockLabel (block, true), "my_Amp");

    // The chosen capture kind picks the colour: a pedal is orange.
    block.setLiveValue (block.type().paramIndex ("captype"), 3.0f);
    image = h.paint();
    EXPECT_TRUE (near (brightest (image, leftEdge), juce::Colour (0xffff8a1c), 8));
    // The badge follows the tile's colour.
    EXPECT_TRUE (near (brightest (image, plate), juce::Colour (0xffff8a1c), 8));

    // This name has no letter or digit, so there is no badge text and no plate is drawn for it.
    block.setLoadedFile (juce::File ("/nowhere/__.nam"));
    image = h.paint();
    EXPECT_LT (brightest (image, plate).getBrightness(), 0.3f);

    // Tiles of 40 px or less carry no badge.
    block.setLoadedFile (juce::File ("/nowhere/my_Amp.nam"));
    // At this width slots are 40 and the tile is 29.6, under the limit for a badge.
    h.grid.setSize (500, 450);
    // The resize moved the tile, so the old centre no longer applies.
    const auto small = h.tileCentre (capture);
    ASSERT_LE (h.tileSide (capture), 40.0f);
    image = h.paint();
    EXPECT_LT (brightest (image, juce::Rectangle<float> (small.x - 8.0f, small.y - h.tileSide (capture) / 2.0f - 6.0f, 16.0f, 4.0f).toNearestInt())
                   .getBrightness(),
               0.3f);
}

TEST (GridViewPaint, MarkersAndTheClosedLanePill)
{
    GridHarness h;
    auto image = h.paint();
    // Four rows around the pill's top edge at 180.6, wide enough to cross several of its dashes.
    const juce::Rectangle<int> pillTop (130, 179, 200, 4); // path 0's pill: (108, 180.6, 236, 26)
    const float closed = brightest (image, pillTop).getBrightness();
    EXPECT_GT (closed, 0.08f);
    EXPECT_LT (closed, 0.25f);
    // The strip's slot 3 is centred near x 506, well past the pill's right end at 344, so pointing
    // anywhere along the strip is what lights the pill.
    h.grid.mouseMove (testing_support::mouseEventOn (h.grid, h.tileCentre ({ 0, 1, 3 }), {}));
    image = h.paint();
    EXPECT_GT (brightest (image, pillTop).getBrightness(), closed + 0.15f);
    h.grid.mouseExit (testing_support::mouseEventOn (h.grid, {}, {}));

    // This also opens path 1's lane and shifts the rows, so the marker positions are worked out
    // afterwards.
    h.rig().addBlock ({ 1, 1, 2 }, "dly_digital"); // region of path 1: slots 2 to 3
    // The markers stand on the row's centre line, on the slot edges where the region starts and ends.
    const auto edge = [&h] (int slot) { return (h.tileCentre ({ 1, 0, slot - 1 }) + h.tileCentre ({ 1, 0, slot })) / 2.0f; };
    // The point midway between the centres of slots 1 and 2 is slot 2's left edge, x 335.5; the
    // merge marker is one slot further on, at 449.25.
    const auto split = around (edge (2), 1);
    const auto merge = around (edge (3), 1);
    image = h.paint();
    EXPECT_TRUE (near (brightest (image, split), juce::Colour (0xff5a5d68), 6));
    EXPECT_TRUE (near (brightest (image, merge), juce::Colour (0xff5a5d68), 6));
    // A full click without movement, so that no drag is left running.
    const auto press = [&h] (juce::Point<float> at) {
        h.grid.mouseDown (testing_support::mouseEventOn (h.grid, at, juce::ModifierKeys::leftButtonModifier));
        h.grid.mouseUp (testing_support::mouseEventOn (h.grid, at, {}));
    };
    press (edge (2));
    image = h.paint();
    EXPECT_TRUE (near (brightest (image, split), accent, 6));
    // The callback and the selection both name the path, not the slot where the marker stands.
    EXPECT_EQ (h.splits, std::vector<int> { 1 });
    EXPECT_EQ (h.grid.getSelection().split, 1);
    press (edge (3));
    image = h.paint();
    EXPECT_TRUE (near (brightest (image, merge), accent, 6));
    EXPECT_EQ (h.merges, std::vector<int> { 1 });
    EXPECT_EQ (h.grid.getSelection().merge, 1);
    EXPECT_TRUE (h.selections.empty()) << "a marker's press selects no slot";
    // Selecting the merge marker released the split marker, which is grey again in the same
    // picture.
    EXPECT_TRUE (near (brightest (image, split), juce::Colour (0xff5a5d68), 6));
}

TEST (GridViewPaint, DragShowsBothLanesTheGhostAndTheSourceAsAHighlightedEmptySlot)
{
    GridHarness h;
    const Cell delay { 1, 0, 0 };
    // There is no release, so the picture shows the middle of the drag.
    h.carry (delay, { 700.0f, 330.0f });
    const auto image = h.paint();

    // Both lanes open, although the pointer is over path 1.
    EXPECT_TRUE (h.laneShownOpen (0));
    EXPECT_TRUE (h.laneShownOpen (1));
    // The source slot shows a plus sign in the accent colour, like a selected empty slot.
    EXPECT_TRUE (near (brightest (image, around (h.tileCentre (delay).translated (0.0f, -0.08f * h.tileSide (delay)), 1)), accent, 12));
    // The ghost's outline at 85 % over the background.
    const auto ghostEdge = juce::Rectangle<float> (700.0f - h.tileSide (delay) / 2.0f, 325.0f, 2.0f, 4.0f).toNearestInt();
    // The cyan is mixed with what lies behind it: about (48, 186, 193) instead of (54, 217, 224).
    const auto expected = background.interpolatedWith (delayCyan, 0.85f);
    EXPECT_TRUE (near (brightest (image, ghostEdge), expected, 30)) << brightest (image, ghostEdge).toDisplayString (true);
}

TEST (GridView, LabelsNameTheFileOrTheTypeAndMarkAnOffBlock)
{
    ui::setLanguage (ui::Language::portuguese);
    GridHarness h;
    auto& delay = *h.at ({ 1, 0, 0 });
    const auto name = ui::tr (delay.type().name);
    // Without a file, the block goes by its translated type name.
    EXPECT_EQ (ui::blockLabel (delay, true), name);
    delay.setLiveOn (false);
    EXPECT_EQ (ui::blockLabel (delay, true), name + " (desl.)");
    // The second argument decides whether the label mentions that the block is off.
    EXPECT_EQ (ui::blockLabel (delay, false), name);

    // A capture waiting for its file says it is loading, in each language, rather than passing for an empty block;
    // once the load has ended it is named as before.
    auto* capture = h.rig().addBlock ({ 0, 0, 6 }, rig::captureTypeId);
    ASSERT_NE (capture, nullptr);
    // Remembered for comparison with the label after the load has ended.
    const auto empty = ui::blockLabel (*capture, true);
    capture->setRequestedFile (juce::File ("/nowhere/slow.nam"));
    EXPECT_EQ (ui::blockLabel (*capture, true), "carregando...");
    ui::setLanguage (ui::Language::english);
    EXPECT_EQ (ui::blockLabel (*capture, true), "loading...");
    ui::setLanguage (ui::Language::spanish);
    EXPECT_EQ (ui::blockLabel (*capture, true), "cargando...");
    ui::setLanguage (ui::Language::portuguese);
    // The false says that the wait is over. No file was loaded, so the label returns to the empty
    // block's.
    capture->setRequestedFile (juce::File ("/nowhere/slow.nam"), false);
    EXPECT_EQ (ui::blockLabel (*capture, true), empty);

    // A type whose first parameter picks its model is named by the chosen model.
    for (const auto& type : rig::BlockRegistry::all())
    {
        const auto& params = type.params;
        // Passes over types whose first parameter does not choose between at least two models.
        if (params.empty() || params.front().id != "type" || params.front().choices.size() < 2)
            continue;
        SCOPED_TRACE (type.id);
        auto* block = h.rig().addBlock ({ 0, 0, 5 }, type.id);
        // A value between two choices still names one of them, here choice 1. A value far beyond
        // the list, as below, names the last.
        block->setLiveValue (0, 1.3f);
        EXPECT_EQ (ui::blockLabel (*block, true), ui::tr (params.front().choices[1]));
        block->setLiveValue (0, 99.0f);
        EXPECT_EQ (ui::blockLabel (*block, true), ui::tr (params.front().choices[params.front().choices.size() - 1]));
        // One such type is enough, and slot 5 is now taken.
        break;
    }
}
/** A capture that names a file it cannot play, for the reason given: what a failed re-prepare leaves. */
class UnplayableCapture : public rig::Block
{
public:
    // Built on the capture type, so the grid treats it like a real capture.
    explicit UnplayableCapture (rig::Report why) : Block (*rig::BlockRegistry::find ("nam")), reason (std::move (why)) {}
    // Preparing and processing do nothing: the tile and its tooltip need no sound, just the report
    // returned below.
    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>&, int, const rig::ProcessInfo&) override {}
    rig::Report fileProblem() const override { return reason; }

private:
    rig::Report reason;
};

TEST (GridView, ACaptureThatCannotPlayItsFileIsMarkedOnItsTileAndItsTooltipSaysWhy)
{
    GridHarness h;
    const Cell cell { 0, 0, 0 };
    const auto centre = h.tileCentre (cell);
    const float side = h.tileSide (cell);
    // The mark sits in the tile's lower right corner; probed right of its "!".
    const float d = std::max (0.3f * side, 12.0f);
    // For a 76 px tile the mark measures 22.8, so the probe is 5.7 px in from the right edge and
    // 11.4 px up from the bottom.
    const auto markProbe = around ({ centre.x + side / 2.0f - 0.25f * d, centre.y + side / 2.0f - 0.5f * d }, 1);
    const juce::Colour red { 0xffff453a };
    EXPECT_FALSE (near (brightest (h.paint(), markProbe), red, 30)) << "a capture that plays has no mark";
    EXPECT_TRUE (tipAt (h, centre).isEmpty());

    // The report keeps a translatable text apart from its detail, which lets one report be shown
    // in three languages below.
    auto stuck = std::make_shared<UnplayableCapture> (rig::Report::of (rig::loadTexts::captureNotPrepared, "no room for the model"));
    stuck->setLoadedFile (juce::File ("/tmp/capturas/Plexi Crunch.nam"));
    // Takes the place of the starter capture in the cell; the test keeps its own pointer to read
    // the label.
    h.rig().placeBlock (cell, stuck);
    EXPECT_TRUE (near (brightest (h.paint(), markProbe), red, 30)) << brightest (h.paint(), markProbe).toDisplayString (true);
    EXPECT_EQ (ui::blockLabel (*stuck, true), "Plexi Crunch") << "the file's name still shows";

    struct Case
    {
        ui::Language language;
        const char* expected;
    };
    // The sentence follows the language at the moment of asking, while the detail after the colon
    // stays as it was given.
    for (const auto& c : { Case { ui::Language::portuguese, "Falha ao preparar a captura: no room for the model" },
                           Case { ui::Language::english, "Could not prepare the capture: no room for the model" },
                           Case { ui::Language::spanish, "No se pudo preparar la captura: no room for the model" } })
    {
        SCOPED_TRACE (c.expected);
        ui::setLanguage (c.language);
        EXPECT_EQ (tipAt (h, centre), juce::String::fromUTF8 (c.expected));
    }
    // Puts back the language that other tests rely on.
    ui::setLanguage (ui::Language::portuguese);
    EXPECT_TRUE (tipAt (h, h.tileCentre ({ 1, 0, 0 })).isEmpty()) << "a delay has nothing to say";
    EXPECT_TRUE (tipAt (h, h.tileCentre ({ 0, 0, 5 })).isEmpty()) << "nor has an empty slot";
}
} // namespace
