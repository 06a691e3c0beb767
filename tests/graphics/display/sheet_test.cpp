/*
 * Runs the sheet module against a fake driver and checks three things: which part of each shown
 * window is visible, how colour slots are shared out, and which output requests reach the driver.
 * Tests show, hide, move or draw into windows through the public calls, then read the result from
 * the module's own tables, from the requests the driver spy recorded, or from rows of the
 * resulting frame. SheetTest supplies the installed sheet and the table readers; SheetOutputTest
 * adds a shown window 0 with a drawing context. The spies keep their records in static state, so a
 * test clears them with forget just before the step it measures.
 */
#include <tuple>

#include "data/screens/objects/window_definitions.h"
#include "graphics/display/sheet_state.h"
#include "tests/graphics/composition_spies.h"
#include "tests/graphics/graphics_fixture.h"

namespace graphics::testing::sheet_test {

using kernel::kDone;
using kernel::Result;
using sheet_internal::sheetModule;

// {window shown there (32767 the background), left, top, right, bottom}
using Region = std::tuple<int, int, int, int, int>;

class SheetTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // Tests edit this copy, so the shared definition table stays as it is for the tests that
        // follow.
        definitions_ = romdata::WindowDefinitions;
        DriverSpy::attach();
        installSheetAndWindow0();
    }

    void TearDown() override {
        // The address of the member definitions_ may have been handed out by redefine or showBars,
        // so it is withdrawn before the fixture object is destroyed.
        window_useDefinitions(nullptr);
        DriverSpy::detach();
        // Runs after every test, including those that did not attach the colour spy.
        ColourSpy::detach();
        GraphicsTest::TearDown();
    }

    // Synthetic windows: `kind` and `depth` for the windows named.
    void redefine(std::initializer_list<kernel::Instance> windows, std::uint8_t kind, std::uint8_t depth = 1,
                  std::int16_t colour = 0) {
        for (const kernel::Instance window : windows) {
            // The window number is used directly as the row index, so it must lie from 0 up to,
            // but not including, kWindows. Rows edited by earlier calls keep their values, so
            // several calls in one test add up.
            WindowDefinition& row = definitions_[static_cast<std::size_t>(window)];
            row.kind = kind;
            row.colourDepth = depth;
            row.colour = colour;
        }
        window_useDefinitions(&definitions_);
    }

    // Solid windows 1 on: `columns` bars the sheet's height in partition 12
    // over `rows` bars its width in partition 11. Each column of the sheet
    // between the upright bars is cut by every lying one: (columns + 1) x
    // (2 rows + 1) + columns visible regions.
    void showBars(int columns, int rows) {
        // Windows 1 to columns are the upright bars and the rest are the lying ones. With 5
        // columns and 8 rows, 1 to 5 stand and 6 to 13 lie.
        for (kernel::Instance window = 1; window <= columns + rows; ++window) {
            WindowDefinition& row = definitions_[static_cast<std::size_t>(window)];
            row.kind = kClearWindowKind;
            row.partition = window <= columns ? 12 : 11;
        }
        window_useDefinitions(&definitions_);
        for (kernel::Instance window = 1; window <= columns + rows; ++window) {
            // Counts from 0 within each group. Upright bars start at x 20 and repeat every 40
            // pixels; lying bars start at y 3 and repeat every 6, so two bars of one group never
            // touch and the region formula holds.
            const int k = window <= columns ? window - 1 : window - columns - 1;
            const Result shown = window <= columns ? showAt(window, 20 + 40 * k, 0, 2, 64)
                                                   : showAt(window, 0, 3 + 6 * k, 240, 2);
            // A full region table is accepted here, because one caller overfills it on purpose.
            // Any other failure stops the setup and names the window.
            ASSERT_TRUE(shown == kDone || shown == SheetCode::tooManyRegions) << window;
        }
    }

    static Result showAt(kernel::Instance window, int x, int y, int width, int height) {
        // A failed install is returned as it is and the window is not shown, so the caller sees
        // the first error.
        if (const Result failed = window_install(window, windowArgs(x, y, width, height).argument()); failed != kDone)
            return failed;
        return showWindow(window);
    }

    // Lists regions in table order, which the tests compare exactly. lastRegion is an index and
    // not a count, hence the inclusive loop.
    static std::vector<Region> liveRegions() {
        std::vector<Region> regions;
        const auto& module = sheetModule();
        for (std::size_t r = 0; r <= module.lastRegion; ++r) {
            const auto& region = module.regions[r];
            // An entry with merged set does not stand for a visible rectangle of its own, so it is
            // passed over although it still occupies a place in the table.
            if (region.merged != 0) continue;
            regions.emplace_back(region.address->window, region.left, region.top, region.right, region.bottom);
        }
        return regions;
    }

    static const sheet_internal::ColourSlot& slot(int index) {
        return sheetModule().sheet.slots[static_cast<std::size_t>(index)];
    }

    // The free blocks as {first slot, level}.
    static std::vector<std::pair<int, int>> freeBlocks() {
        std::vector<std::pair<int, int>> blocks;
        for (int i = 0; i < 16; ++i) {
            // Only the first slot of a block has index 0, so each free block is listed once. The
            // level is the power of two of its size: level 1 is two slots, level 4 all sixteen.
            if (slot(i).use == 0 && slot(i).index == 0) blocks.emplace_back(i, slot(i).level);
        }
        return blocks;
    }

    // Searches entries 1 to entryCount inclusive and gives null for a window without an entry. The
    // pointer leads into the module's live table, so look the entry up again after a call that may
    // rebuild it.
    static const sheet_internal::SheetWindowEntry* entryOf(int window) {
        const auto& module = sheetModule();
        for (std::size_t i = 1; i <= module.entryCount; ++i) {
            if (module.entries[i].window == window) return &module.entries[i];
        }
        return nullptr;
    }

    static Result whole() { return sheet_whole(0, kNoArgument); }

    std::array<WindowDefinition, kWindows> definitions_{};
};

constexpr int kBackground = 32767;

TEST_F(SheetTest, VisibleRegionsFollowTheShownWindows) {
    ASSERT_EQ(whole(), kDone);
    EXPECT_EQ(liveRegions(), (std::vector<Region>{{kBackground, 0, 0, 239, 63}}));
    ASSERT_EQ(showWindow(0), kDone);
    EXPECT_EQ(liveRegions(), (std::vector<Region>{{0, 0, 0, 239, 63}}));
    ASSERT_EQ(window_hidden(0, kNoArgument), kDone);
    ASSERT_EQ(showAt(28, 20, 10, 100, 20), kDone);
    // Edges are inclusive: x 20 with width 100 ends at 119, and y 10 with height 20 ends at 29.
    // The background is left with four pieces around the window.
    EXPECT_EQ(liveRegions(), (std::vector<Region>{{28, 20, 10, 119, 29},
                                                  {kBackground, 0, 0, 239, 9},
                                                  {kBackground, 120, 10, 239, 29},
                                                  {kBackground, 0, 30, 239, 63},
                                                  {kBackground, 0, 10, 19, 29}}));
    EXPECT_EQ(entryOf(0), nullptr);
    ASSERT_EQ(window_move(28, Record{}.i16(-10).i16(-5).i16(-1).u8(0).argument()), kDone);
    EXPECT_EQ(std::get<1>(liveRegions()[0]), 0);
    // At x -10 and y -5 the 100 by 20 window is clipped to the sheet: columns 0 to 89 and rows 0
    // to 14 remain.
    EXPECT_EQ(liveRegions()[0], (Region{28, 0, 0, 89, 14}));
}

TEST_F(SheetTest, AdjacentPiecesOfOneWindowMerge) {
    ASSERT_EQ(showWindow(0), kDone);
    ASSERT_EQ(showAt(28, 0, 20, 240, 10), kDone);
    // Window 0 shows above and below window 28: two pieces that do not touch.
    EXPECT_EQ(liveRegions(), (std::vector<Region>{{28, 0, 20, 239, 29}, {0, 0, 0, 239, 19}, {0, 0, 30, 239, 63}}));
    ASSERT_EQ(window_hidden(28, kNoArgument), kDone);
    // This window reaches the right and bottom edges, so window 0 keeps the full-width rows 0 to
    // 53 and a piece 100 pixels wide to its left.
    ASSERT_EQ(showAt(27, 100, 54, 140, 10), kDone);
    // Above and left of window 27 are one rectangle again.
    EXPECT_EQ(liveRegions(), (std::vector<Region>{{27, 100, 54, 239, 63}, {0, 0, 0, 239, 53}, {0, 0, 54, 99, 63}}));
}

TEST_F(SheetTest, TheTablesLimitWindowsAndRegions) {
    // Five upright and eight lying bars would need 6 x 17 + 5 = 107 regions, more than the table's
    // 100 places.
    showBars(5, 8);
    EXPECT_EQ(whole(), SheetCode::tooManyRegions);
    EXPECT_GE(reports(SheetCode::tooManyRegions, "Sheet - Whole"), 1);
    EXPECT_EQ(sheetModule().valid, 0);
    // The table is filled to its last index, 99, before the rebuild gives up, and the composition
    // stays marked invalid.
    EXPECT_EQ(sheetModule().lastRegion, 99);
    ASSERT_EQ(window_hidden(13, kNoArgument), kDone);
    // With seven lying bars left, 6 x 15 + 5 = 95 regions fit, so the last index is 94.
    EXPECT_EQ(sheetModule().lastRegion, 6 * 15 + 5 - 1);
    // Windows 1 to 12 are still shown, and these eight bring the total to twenty, the most the
    // sheet takes. They all cover the same corner, so the region count hardly grows and the window
    // limit is the one reached next.
    for (kernel::Instance window = 14; window <= 21; ++window) ASSERT_EQ(showAt(window, 0, 0, 2, 2), kDone);
    EXPECT_EQ(showAt(22, 0, 0, 2, 2), SheetCode::tooManyWindows);
}

TEST_F(SheetTest, ANewTopWindowInvalidatesTheComposition) {
    ASSERT_EQ(showWindow(0), kDone);
    ASSERT_EQ(sheetModule().valid, 1);
    // Naming the top window already in force keeps the composition valid; only a real change
    // clears it. kNone is accepted as a value, while -3 is refused.
    ASSERT_EQ(sheet_setTopWindow(0, Record{}.i16(0).argument()), kDone);
    EXPECT_EQ(sheetModule().valid, 1);
    ASSERT_EQ(sheet_setTopWindow(0, Record{}.i16(kernel::kNone).argument()), kDone);
    EXPECT_EQ(sheetModule().valid, 0);
    EXPECT_EQ(sheet_setTopWindow(0, Record{}.i16(-3).argument()), SheetCode::badTopWindow);
}

TEST_F(SheetTest, TheFirstRebuildSplitsTheSlotsAndWindowsShareTheBackgroundsBlock) {
    ColourSpy::attach();
    EXPECT_EQ(freeBlocks(), (std::vector<std::pair<int, int>>{{0, 4}}));
    ASSERT_EQ(whole(), kDone);
    // The background needs two slots. The block of sixteen is halved until a pair is left at slot
    // 0, which leaves free blocks of 2 at slot 2, 4 at slot 4 and 8 at slot 8.
    EXPECT_EQ(freeBlocks(), (std::vector<std::pair<int, int>>{{2, 1}, {4, 2}, {8, 3}}));
    EXPECT_EQ(std::make_tuple(slot(0).colour, slot(1).colour, slot(0).level, slot(0).use), std::make_tuple(0, 1, 1, 1));
    EXPECT_EQ(ColourSpy::reads, (std::vector<std::int16_t>{0, 1}));
    ASSERT_EQ(showWindow(0), kDone);
    EXPECT_EQ(entryOf(0)->firstSlot, 0);
    // Window 0 has the same colours as the background, so it joins that block. The use count rises
    // to 2 and no colour is read again.
    EXPECT_EQ(slot(0).use, 2);
    EXPECT_EQ(ColourSpy::reads.size(), 2u);
}

TEST_F(SheetTest, AWindowWithOtherColoursTakesTheBestFittingBlock) {
    ColourSpy::attach();
    redefine({28}, kBitmapWindowKind, 1, 5);
    ASSERT_EQ(whole(), kDone);
    DriverSpy::forget();
    ASSERT_EQ(showAt(28, 0, 0, 16, 8), kDone);
    const auto* entry = entryOf(28);
    ASSERT_NE(entry, nullptr);
    // A depth of 1 needs two slots, and the free pair at slot 2 fits exactly, so the larger blocks
    // stay whole. The pair takes colour 5 and the one after it.
    EXPECT_EQ(entry->firstSlot, 2);
    EXPECT_EQ(std::make_tuple(slot(2).colour, slot(3).colour), std::make_tuple(5, 6));
    EXPECT_EQ(sheetModule().sheet.colours[2].red, 5);
    using sheet_internal::PlaneSource::ones;
    using sheet_internal::PlaneSource::zeros;
    // The first slot number supplies the upper planes bit by bit: slot 2 is binary 0010, so plane
    // 1 is ones and planes 2 and 3 are zeros. Plane 0 is left to the window's own pixels.
    EXPECT_EQ(std::make_tuple(entry->planes[1].source, entry->planes[2].source, entry->planes[3].source),
              std::make_tuple(ones, zeros, zeros));
    // The redraw after the rebuild writes every plane: plane 1 set, so the
    // window's pixels show as display values 2 and 3.
    ASSERT_FALSE(DriverSpy::outputs.empty());
    EXPECT_EQ(DriverSpy::outputs.back().planes[1].operation, PlaneOperation::fillOnes);
    EXPECT_EQ(DriverSpy::colourRequests, 1);
}

TEST_F(SheetTest, ADeepWindowNeedsRoomAndCompactsScatteredSlots) {
    ColourSpy::attach();
    // Depths 1, 1, 2 and 3 ask for 2, 2, 4 and 8 slots. Each window has its own first colour, so
    // none can share a block with another.
    redefine({20}, kBitmapWindowKind, 1, 2);
    redefine({21}, kBitmapWindowKind, 1, 4);
    redefine({22}, kClearWindowKind, 2, 6);
    redefine({23}, kClearWindowKind, 3, 12);
    ASSERT_EQ(showAt(20, 0, 0, 8, 8), kDone);
    ASSERT_EQ(showAt(21, 10, 0, 8, 8), kDone);
    ASSERT_EQ(showAt(22, 20, 0, 8, 8), kDone);
    EXPECT_EQ(std::make_tuple(entryOf(20)->firstSlot, entryOf(21)->firstSlot, entryOf(22)->firstSlot),
              std::make_tuple(2, 4, 8));
    // Slots 0 and 1 belong to the background. Window 21 split the block of four at slot 4 and
    // window 22 split the block of eight at slot 8, leaving 2 and 4 slots free.
    EXPECT_EQ(freeBlocks(), (std::vector<std::pair<int, int>>{{6, 1}, {12, 2}}));
    // Six free slots for a block of eight.
    EXPECT_EQ(showAt(23, 30, 0, 8, 8), SheetCode::noSlotRoom);
    // Window 23 is hidden again after the refused show, so that the later showWindow starts from a
    // hidden window.
    ASSERT_EQ(window_hidden(23, kNoArgument), kDone);
    // Eight free slots in three pieces: the blocks move down until eight
    // free slots join.
    ASSERT_EQ(window_hidden(20, kNoArgument), kDone);
    DriverSpy::forget();
    ASSERT_EQ(showWindow(23), kDone);
    // Window 21 moves from slot 4 to 2 and window 22 from 8 to 4. That frees slots 8 to 15 as one
    // block for window 23.
    EXPECT_EQ(std::make_tuple(entryOf(21)->firstSlot, entryOf(22)->firstSlot, entryOf(23)->firstSlot),
              std::make_tuple(2, 4, 8));
    // The colours move along with their blocks, so each window keeps its look although its slot
    // numbers changed.
    EXPECT_EQ(std::make_tuple(slot(2).colour, slot(4).colour, slot(8).colour), std::make_tuple(4, 6, 12));
    // A moved window's region is redrawn on its block planes only.
    const auto moved = std::find_if(DriverSpy::outputs.begin(), DriverSpy::outputs.end(),
                                    [](const DisplayOutputRequest& r) { return r.x == 10 && r.planes[0].operation == PlaneOperation::none; });
    ASSERT_NE(moved, DriverSpy::outputs.end());
    EXPECT_EQ(moved->planes[1].operation, PlaneOperation::fillOnes);
}

TEST_F(SheetTest, AnOwnColourWithTheKeepOrListFlagIsRefused) {
    ColourSpy::attach();
    // Window 28 uses colours 8 and 9, so the flag sits on its second colour: the check has to
    // cover the whole block, not just the first colour.
    ColourSpy::flags[9] = 0x01;
    redefine({28}, kBitmapWindowKind, 1, 8);
    EXPECT_EQ(showAt(28, 0, 0, 8, 8), SheetCode::badColourFlags);
    EXPECT_EQ(reports(SheetCode::badColourFlags, "Sheet - Area"), 1);
}

TEST_F(SheetTest, UpdateColoursSendsTheTableOnlyWhenAColourChanged) {
    ASSERT_EQ(whole(), kDone);
    DriverSpy::forget();
    std::uint8_t inverted = 2;
    ASSERT_EQ(colour_changeSet(kWholeModule, kernel::argumentOf(&inverted)), kDone);
    ASSERT_EQ(sheet_updateColours(0, kNoArgument), kDone);
    EXPECT_EQ(DriverSpy::colourRequests, 1);
    EXPECT_EQ(sheetModule().sheet.colours[0].red, 0);
    EXPECT_EQ(sheetModule().sheet.colours[1].red, 255);
    // Nothing changed since the last call, and the spy was not cleared in between, so a count
    // still at 1 shows that no second table was sent.
    ASSERT_EQ(sheet_updateColours(0, kNoArgument), kDone);
    EXPECT_EQ(DriverSpy::colourRequests, 1);
}

// The parts of one output request that matter here.
struct Sent {
    int x, y, width, height;
    std::uint8_t plane0;
    std::uint8_t plane1;
    int bitOffset;
    bool operator==(const Sent&) const = default;
};

std::vector<Sent> sent() {
    std::vector<Sent> requests;
    for (const DisplayOutputRequest& r : DriverSpy::outputs) {
        requests.push_back({r.x, r.y, r.width, r.height, r.planes[0].operation, r.planes[1].operation,
                            r.planes[0].bitOffset});
    }
    return requests;
}

class SheetOutputTest : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        ASSERT_EQ(showWindow(0), kDone);
        // Context 2 draws into window 0. Drawing alone sends nothing, so the tests call
        // window_update to bring the changes to the display.
        ASSERT_EQ(openContext(2, 0), kDone);
    }

    static Result fillRect(int x, int y, int width, int height) {
        return graphic_rectangle(2, Record{}.u8(2).i16(x).i16(y).i16(width).i16(height).argument());
    }
};

constexpr std::uint8_t kCopy = PlaneOperation::copy;
// This is the plane operation. The kernel's kNone, meaning no window or instance, is written with
// its namespace in these tests.
constexpr std::uint8_t kNone = PlaneOperation::none;

TEST_F(SheetOutputTest, AnUpdateSendsTheChangedRectanglesInChangesOnlyMode) {
    ASSERT_EQ(fillRect(10, 5, 20, 10), kDone);
    ASSERT_EQ(fillRect(100, 40, 3, 3), kDone);
    DriverSpy::forget();
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    // The latest change goes out first. The bit offset is the position within the first byte: 100
    // mod 8 is 4 and 10 mod 8 is 2. Plane 1 is not written, since only the bitmap's pixels
    // changed.
    EXPECT_EQ(sent(), (std::vector<Sent>{{100, 40, 3, 3, kCopy, kNone, 4}, {10, 5, 20, 10, kCopy, kNone, 2}}));
    // Reads 22 pixels from x 9, so the filled pixels 10 to 29 have one untouched pixel on each
    // side.
    EXPECT_EQ(frameRow(5, 9, 22), ".####################.");
    DriverSpy::forget();
    // The first update used up the recorded changes, so a second one has nothing to send.
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    EXPECT_TRUE(DriverSpy::outputs.empty());
}

TEST_F(SheetOutputTest, ARepeatedSingleRectangleIsSentFromTheCache) {
    ASSERT_EQ(fillRect(10, 5, 20, 10), kDone);
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    // The spy was not cleared after the setup, so this list also holds the requests from showing
    // window 0. The update's own request is the last one.
    const std::vector<Sent> first = sent();
    EXPECT_EQ(sheetModule().cache.window, 0);
    DriverSpy::forget();
    ASSERT_EQ(fillRect(10, 5, 20, 10), kDone);
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    EXPECT_EQ(sent(), (std::vector<Sent>{first.back()}));
}

TEST_F(SheetOutputTest, AfterANewTopWindowTheWholeWindowIsRedrawnAndTheChangesWait) {
    ASSERT_EQ(fillRect(10, 5, 20, 10), kDone);
    // Changing the top window and changing it back leaves the composition invalid, although the
    // order on the sheet is the same as before.
    ASSERT_EQ(sheet_setTopWindow(0, Record{}.i16(kernel::kNone).argument()), kDone);
    ASSERT_EQ(sheet_setTopWindow(0, Record{}.i16(0).argument()), kDone);
    DriverSpy::forget();
    ASSERT_EQ(sheet_winArea(0, Record{}.i16(0).argument()), kDone);
    ASSERT_EQ(DriverSpy::outputs.size(), 1u);
    // After the rebuild the whole window is sent with plane 1 written as well. The recorded
    // rectangle is not used up by this and goes out with the next call, in changes-only form.
    EXPECT_EQ(sent()[0], (Sent{0, 0, 240, 64, kCopy, PlaneOperation::fillZeros, 0}));
    DriverSpy::forget();
    ASSERT_EQ(sheet_winArea(0, Record{}.i16(0).argument()), kDone);
    EXPECT_EQ(sent(), (std::vector<Sent>{{10, 5, 20, 10, kCopy, kNone, 2}}));
    EXPECT_EQ(sheet_winArea(0, Record{}.i16(28).argument()), SheetCode::noEntry);
}

TEST_F(SheetOutputTest, APannedWindowShowsItsViewOfTheBitmap) {
    // The bitmap is 200 pixels wide while the window is cut to 100, so after the pan by 3 the view
    // covers bitmap columns 3 to 102.
    ASSERT_EQ(window_install(28, windowArgs(0, 10, 200, 20).argument()), kDone);
    ASSERT_EQ(window_resize(28, Record{}.i16(100).i16(20).u8(0).argument()), kDone);
    ASSERT_EQ(showWindow(28), kDone);
    ASSERT_EQ(window_pan(28, Record{}.i16(3).i16(0).u8(0).argument()), kDone);
    EXPECT_EQ(sent().back().bitOffset, 3);
    ASSERT_EQ(openContext(4, 28), kDone);
    // Inside the view from bitmap x 3 on, and wholly beyond it.
    ASSERT_EQ(graphic_rectangle(4, Record{}.u8(2).i16(5).i16(2).i16(4).i16(2).argument()), kDone);
    ASSERT_EQ(graphic_rectangle(4, Record{}.u8(2).i16(150).i16(2).i16(4).i16(2).argument()), kDone);
    DriverSpy::forget();
    ASSERT_EQ(window_update(28, kNoArgument), kDone);
    // Bitmap x 5 less the pan of 3 is display x 2, and row 2 below the window's top at 10 is 12.
    // The bit offset stays in bitmap terms, 5. The rectangle at 150 lies outside the view and
    // sends nothing.
    EXPECT_EQ(sent(), (std::vector<Sent>{{2, 12, 4, 2, kCopy, kNone, 5}}));
    EXPECT_EQ(frameRow(12, 0, 8), "..####..");
}

TEST_F(SheetOutputTest, AWholeRedrawOfAValidCompositionSendsEachRegionOnceChangesOnly) {
    ASSERT_EQ(showAt(28, 20, 10, 100, 20), kDone);
    DriverSpy::forget();
    ASSERT_EQ(whole(), kDone);
    ASSERT_EQ(DriverSpy::outputs.size(), liveRegions().size());
    for (const Sent& request : sent()) EXPECT_EQ(request.plane1, kNone);
}

TEST_F(SheetOutputTest, ClearPaintsTheBackgroundAndLeavesTheComposition) {
    ASSERT_EQ(fillRect(0, 0, 8, 1), kDone);
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    ASSERT_EQ(sheet_clear(0, kNoArgument), kDone);
    // The window has only eight pixels set in this row, so the ninth and tenth show that the
    // background was painted over it. The later whole redraw brings the window's own pixels back.
    EXPECT_EQ(frameRow(0, 0, 10), "##########");
    EXPECT_EQ(sheetModule().valid, 1);
    ASSERT_EQ(whole(), kDone);
    EXPECT_EQ(frameRow(0, 0, 10), "########..");
}

TEST_F(SheetOutputTest, TheSameDisplayLayerChangesNothing) {
    DriverSpy::forget();
    ASSERT_EQ(sheet_setDisplayLayer(0, Record{}.i16(kernel::kNone).i16(0).argument()), kDone);
    EXPECT_TRUE(DriverSpy::outputs.empty());
    EXPECT_EQ(DriverSpy::colourRequests, 0);
    EXPECT_EQ(sheet_setDisplayLayer(0, Record{}.i16(-3).i16(0).argument()), SheetCode::badDriverInstance);
    EXPECT_EQ(sheet_setDisplayLayer(0, Record{}.i16(0).i16(1).argument()), SheetCode::badFirstLayer);
}

// The pieces of an update go out in batches when there are more of them
// than region slots left after the live regions.
TEST_F(SheetOutputTest, AnUpdateWithMorePiecesThanFreeSlotsReachesTheDisplayWhole) {
    showBars(4, 9);
    // 5 x 19 + 4 = 99 live regions leave one place of the 100 free, while window 0 shows through
    // in 5 x 10 = 50 pieces.
    ASSERT_EQ(sheetModule().lastRegion, 5 * 19 + 4 - 1);
    ASSERT_EQ(graphic_setBgColour(2, Record{}.u8(1).argument()), kDone);
    ASSERT_EQ(graphic_clear(2, kNoArgument), kDone);
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    for (int y = 0; y < 64; ++y) {
        // Lying bars cover two rows in every six from row 3, so rows 3, 4, 9, 10 and so on up to
        // 51 and 52 are clear. The upright bars then clear two pixels at x 20, 60, 100 and 140 in
        // every row.
        const bool lying = y >= 3 && y < 3 + 6 * 9 && (y - 3) % 6 < 2;
        std::string expected(240, lying ? '.' : '#');
        for (std::size_t k = 0; k < 4; ++k) expected.replace(20 + 40 * k, 2, "..");
        ASSERT_EQ(frameRow(y, 0, 240), expected) << "row " << y;
    }
    // The cache holds a single rectangle for repeating, so an update of many pieces leaves it
    // empty.
    EXPECT_EQ(sheetModule().cache.window, kernel::kNone);
}

TEST_F(SheetOutputTest, DrawingIntoWindow0ReachesTheFrameAsTheBitmapHoldsIt) {
    ASSERT_EQ(graphic_line(2, Record{}.i16(3).i16(60).i16(230).i16(2).argument()), kDone);
    ASSERT_EQ(fillRect(37, 11, 50, 33), kDone);
    ASSERT_EQ(graphic_rectangle(2, Record{}.u8(1).i16(120).i16(20).i16(101).i16(41).argument()), kDone);
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    WindowMapInfo map{};
    ASSERT_EQ(window_getMapNo(0, map), kernel::kHandedBack);
    BitmapHandleRecord handle{};
    ASSERT_EQ(bitmap_getHandle(map.bitmap, kernel::argumentOf(&handle)), kernel::kHandedBack);
    const BitmapRecord& bitmap = *handle.record;
    const modules::LcdFramePicture picture = modules::SnapshotLcdFrame().picture;
    for (std::size_t row = 0; row < 64; ++row) {
        // A display row is 240 / 8 = 30 bytes, whereas the bitmap is stepped by its own
        // bytesPerRow, so each side needs its own row offset.
        for (std::size_t byte = 0; byte < 30; ++byte) {
            ASSERT_EQ(picture[row * 30 + byte], bitmap.data[row * bitmap.bytesPerRow + byte]) << row << "," << byte;
        }
    }
}

// A window Remove of the sheet's own removal redraws nothing, and the
// output methods called meanwhile answer without drawing.
TEST_F(SheetOutputTest, RemovingTheSheetRemovesItsShownWindows) {
    ASSERT_EQ(showAt(28, 0, 5, 200, 49), kDone);
    ASSERT_EQ(showAt(29, 0, 54, 240, 10), kDone);
    // The spy must convert to a plain function pointer and so cannot capture a local; the list is
    // static for that reason and is cleared in case the test runs more than once.
    static std::vector<Result> duringRemoval;
    duringRemoval.clear();
    static const auto spyRemove = [](kernel::Instance window, kernel::Argument argument) {
        duringRemoval.push_back(sheet_whole(0, kNoArgument));
        duringRemoval.push_back(sheet_winArea(0, Record{}.i16(window).argument()));
        duringRemoval.push_back(sheet_area(0, Record{}.i16(0).i16(0).i16(10).i16(10).argument()));
        // The real removal still takes place, so the sheet's own loop sees the result it would get
        // without the spy.
        return window_remove(window, argument);
    };
    std::array<kernel::Method, 23> slots{};
    std::copy_n(windowDescriptor.slots, 23, slots.begin());
    slots[2] = +spyRemove;
    const kernel::ModuleDescriptor spyWindow = kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, slots);
    kernel::registerModule(kWindowModule, &spyWindow);
    DriverSpy::forget();
    const Result removed = sheet_remove(0, kNoArgument);
    // The real descriptor goes back before the first check, because a failing ASSERT leaves the
    // function at once and the spy descriptor is a local.
    kernel::registerModule(kWindowModule, &windowDescriptor);
    ASSERT_EQ(removed, kDone);
    // Three shown windows with three calls each give nine answers, all kDone although nothing is
    // drawn.
    EXPECT_EQ(duringRemoval, std::vector<Result>(9, kDone));
    EXPECT_TRUE(DriverSpy::outputs.empty());
    EXPECT_TRUE(storedCodes().empty());
    for (const kernel::Instance window : {kernel::Instance{0}, kernel::Instance{28}, kernel::Instance{29}}) {
        EXPECT_EQ(window_active(window, kNoArgument), WindowCode::notInstalled);
    }
}

}  // namespace graphics::testing::sheet_test
