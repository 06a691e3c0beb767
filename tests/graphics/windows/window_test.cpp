/*
 * Drives the window calls with hand-built records and judges each step by its answer, by the
 * window data read back, and by the sheet calls that SheetSpy caught. The fixture installs the
 * sheet and window 0 before a test starts, so window 0 is the lowest window in the neighbour
 * checks. SheetSpy::calls gathers over a whole test, so a test clears it just before the step it
 * wants to judge, and changes() is compared in full and in order. Windows installed without a
 * record take their place from the definition table; a test that needs other kinds edits its own
 * copy and hands that over before installing.
 */
#include "data/screens/objects/window_definitions.h"
#include "graphics/windows/window_control.h"
#include "tests/graphics/composition_spies.h"
#include "tests/graphics/graphics_fixture.h"

namespace graphics::testing::window_test {

using kernel::kDone;
using kernel::kHandedBack;
using kernel::Result;

class WindowTest : public GraphicsTest {
protected:
    void SetUp() override {
        // The spy is attached last, so the sheet calls made while the sheet and window 0 are
        // installed are not in its list. Tests that compare changes() without clearing first
        // depend on this.
        GraphicsTest::SetUp();
        installSheetAndWindow0();
        SheetSpy::attach();
    }

    void TearDown() override {
        // Undoes SetUp in reverse. A test may have handed over a pointer to definitions_, which
        // dies with the fixture, so the pointer is replaced before the base class tears down.
        SheetSpy::detach();
        window_useDefinitions(nullptr);
        GraphicsTest::TearDown();
    }

    // The record is six 16-bit values: place, size, parent and a zero. With a parent, x and y
    // count from the parent's corner; without one, from the sheet's. The temporary Record lives
    // until the call has returned, which is long enough for its argument.
    static Result install(kernel::Instance window, int x, int y, int width, int height, int parent = kNoParent) {
        return window_install(window, Record{}.i16(x).i16(y).i16(width).i16(height).i16(parent).i16(0).argument());
    }

    static WindowData data(kernel::Instance window) {
        WindowData record{};
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After a
        // refusal the zeroed record is returned and the test goes on. A call that fills a record
        // answers kHandedBack, not kDone.
        EXPECT_EQ(window_getWinData(window, kernel::argumentOf(&record)), kHandedBack);
        return record;
    }

    static WindowInfo info(kernel::Instance window) {
        WindowInfo record{};
        EXPECT_EQ(window_getWinInfo(window, kernel::argumentOf(&record)), kHandedBack);
        return record;
    }

    // The state letter; '?' for a window GetStatus refuses (not installed).
    static char letter(kernel::Instance window) {
        WindowStatus status{};
        return window_getStatus(window, kernel::argumentOf(&status)) == kHandedBack ? static_cast<char>(status.letter)
                                                                                    : '?';
    }

    // Only code, level and count vary; the other fields are zero. It returns the Record and not
    // its argument, so the record still lives while the caller's window_control call reads it.
    static Record control(int code, int level, int count = -1) {
        return Record{}.u8(code).i16(0).i16(0).u32(0).u32(0).u8(0).u8(level).u8(0).u8(0).u8(0).i16(count);
    }

    // With relative 1, x and y are added to the present place; with 0 they are the new place,
    // counted from the parent for an attached window. The count says how many windows of the chain
    // above go along: 0 for none, -1 for all of them.
    static Result move(kernel::Instance window, int x, int y, int count, int relative) {
        return window_move(window, Record{}.i16(x).i16(y).i16(count).u8(relative).argument());
    }

    static Result resize(kernel::Instance window, int width, int height, int relative = 0) {
        return window_resize(window, Record{}.i16(width).i16(height).u8(relative).argument());
    }

    static Result pan(kernel::Instance window, int x, int y) {
        return window_pan(window, Record{}.i16(x).i16(y).u8(0).argument());
    }

    // For methods whose record is a single 16-bit count; the method is passed in as a function
    // pointer.
    static Result count(kernel::Instance window, Result (*method)(kernel::Instance, kernel::Argument), int n) {
        return method(window, Record{}.i16(n).argument());
    }

    // A copy, so that a test can change entries without touching the shared table. Changes matter
    // only once window_useDefinitions has been given this array.
    std::array<WindowDefinition, kWindows> definitions_ = romdata::WindowDefinitions;
};

// The sheet is 240 pixels wide, columns 0 to 239, and at least one column of the window must fall
// on it. From -10, width 11 ends at -10 + 11 - 1 = 0 and is accepted; width 10 ends at -1 and is
// refused. The parent cases show that a parent must be another window, installed, and in the same
// partition.
TEST_F(WindowTest, InstallKeepsAtLeastOnePixelOnTheSheetAndRefusesBadRecords) {
    struct Case {
        const char* name;
        int x, width, parent;
        Result expected;
    };
    const Case cases[] = {
        {"left 239", 239, 10, kNoParent, kDone},
        {"left 240", 240, 10, kNoParent, WindowCode::offSheet},
        {"from -10, width 11", -10, 11, kNoParent, kDone},
        {"from -10, width 10", -10, 10, kNoParent, WindowCode::offSheet},
        {"width 241", 0, 241, kNoParent, WindowCode::tooWide},
        {"width -1", 0, -1, kNoParent, WindowCode::tooWide},
        {"parent itself", 0, 10, 28, WindowCode::badParent},
        {"parent not installed", 0, 10, 27, WindowCode::parentNotInstalled},
        {"parent in another partition", 0, 10, 0, WindowCode::otherPartition},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(install(28, c.x, 0, c.width, 10, c.parent), c.expected);
        if (c.expected == kDone) {
            EXPECT_EQ(data(28).left, c.x);
            EXPECT_EQ(data(28).right, c.x + c.width - 1);
            // Window 28 is used in each case, so an accepted one must be removed before the next
            // install. ASSERT stops here, as the following cases would mean nothing with the
            // window still there.
            ASSERT_EQ(window_remove(28, kNoArgument), kDone);
        } else {
            EXPECT_EQ(letter(28), '?');
        }
    }
    // With width 0 the given x is dropped as well: the window runs from column 0 to 199, while the
    // given y of 5 is kept.
    ASSERT_EQ(install(28, 5, 5, 0, 10), kDone);
    EXPECT_EQ(std::make_tuple(data(28).left, data(28).top, data(28).right), std::make_tuple(0, 5, 199));
}

TEST_F(WindowTest, AWindowAttachedToAParentGoesBetweenItAndItsChain) {
    ASSERT_EQ(window_install(3, kNoArgument), kDone);  // 201, 31, 39 x 9
    // The place is relative to the parent: 201 + 1 = 202 and 31 + 1 = 32.
    ASSERT_EQ(install(4, 1, 1, 10, 5, 3), kDone);
    ASSERT_EQ(install(5, 2, 2, 10, 5, 3), kDone);
    // A new child goes directly above its parent and pushes earlier children up, so the order from
    // below is 3, 5, 4.
    EXPECT_EQ(std::make_tuple(data(3).above, data(5).below, data(5).above, data(4).below), std::make_tuple(5, 3, 4, 5));
    EXPECT_EQ(std::make_tuple(data(4).left, data(4).top), std::make_tuple(202, 32));
    // Count -1 takes the whole chain along, so all three shift by -100 and keep their distances:
    // 201 to 101, 203 to 103, 202 to 102.
    ASSERT_EQ(move(3, -100, 0, -1, 1), kDone);
    EXPECT_EQ(std::make_tuple(data(3).left, data(5).left, data(4).left), std::make_tuple(101, 103, 102));
    // Moving 5 to a place relative to its parent takes 4 along.
    ASSERT_EQ(move(5, 0, 0, -1, 0), kDone);
    EXPECT_EQ(std::make_tuple(data(5).left, data(4).left), std::make_tuple(101, 100));
    // Only the window at the foot of a chain can be restacked; an attached one is refused.
    EXPECT_EQ(window_pop(5, kNoArgument), WindowCode::attached);
}

// Above and below run through the whole sheet, not just one partition: from below the order is 0,
// 6, 2. The two ends have separate marks, kNoWindowBelow and kNoWindowAbove.
TEST_F(WindowTest, NeighboursReachAcrossPartitions) {
    ASSERT_EQ(window_install(6, kNoArgument), kDone);  // partition 2
    ASSERT_EQ(window_install(2, kNoArgument), kDone);  // partition 5
    EXPECT_EQ(info(2).below, 6);
    EXPECT_EQ(info(2).above, kNoWindowAbove);
    EXPECT_EQ(info(6).below, 0);
    EXPECT_EQ(info(6).above, 2);
    EXPECT_EQ(info(0).below, kNoWindowBelow);
    EXPECT_EQ(std::make_tuple(info(0).pixelWidth, info(0).sheet, info(0).colourDepth), std::make_tuple(50, 0, 1));
}

TEST_F(WindowTest, OnlyANewTopOfTheSheetIsToldToTheSheet) {
    ASSERT_EQ(window_install(28, kNoArgument), kDone);
    EXPECT_EQ(SheetSpy::changes(), (std::vector<int>{SheetMethod::setTopWindow}));
    SheetSpy::calls.clear();
    // Window 2 goes in beneath 28, so the top stays the same and the sheet hears nothing.
    ASSERT_EQ(window_install(2, kNoArgument), kDone);
    EXPECT_TRUE(SheetSpy::changes().empty());
    ASSERT_EQ(window_remove(28, kNoArgument), kDone);
    EXPECT_EQ(SheetSpy::changes(), (std::vector<int>{SheetMethod::setTopWindow, SheetMethod::partitionNew,
                                                     SheetMethod::area}));
}

TEST_F(WindowTest, RemoveTakesTheCountedPartOfAChain) {
    ASSERT_EQ(window_install(3, kNoArgument), kDone);
    ASSERT_EQ(install(4, 1, 1, 10, 5, 3), kDone);
    SheetSpy::calls.clear();
    // Only one window is attached to 3, so a count of 2 is refused. Both windows are removed all
    // the same, and the sheet is not told.
    EXPECT_EQ(count(3, window_remove, 2), WindowCode::badCount);
    EXPECT_EQ(std::make_tuple(letter(3), letter(4)), std::make_tuple('?', '?'));
    EXPECT_TRUE(SheetSpy::changes().empty());
    ASSERT_EQ(window_install(3, kNoArgument), kDone);
    ASSERT_EQ(install(4, 1, 1, 10, 5, 3), kDone);
    // Count 0 removes window 3 alone. Window 4 stays installed at its place on the sheet, column
    // 202, and is linked to window 0 below.
    ASSERT_EQ(count(3, window_remove, 0), kDone);
    EXPECT_EQ(std::make_tuple(letter(3), letter(4), data(4).left, data(4).below), std::make_tuple('?', 'H', 202, 0));
    EXPECT_EQ(count(4, window_remove, -2), WindowCode::badCount);
    // For the whole module no count is taken, not even 0; the call must come without a record.
    EXPECT_EQ(window_remove(kWholeModule, Record{}.i16(0).argument()), WindowCode::badCount);
    ASSERT_EQ(window_remove(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(std::make_tuple(letter(0), letter(4)), std::make_tuple('?', '?'));
}

// The same removal as of an unfrozen top window, but without the area call: the partition is
// composed anew and nothing is redrawn.
TEST_F(WindowTest, AFrozenWindowsRemovalRecomposesWithoutRedrawing) {
    ASSERT_EQ(window_install(28, kNoArgument), kDone);
    ASSERT_EQ(window_control(28, control(ControlCode::show, 2).argument()), kDone);
    EXPECT_EQ(letter(28), 'F');
    SheetSpy::calls.clear();
    ASSERT_EQ(window_remove(28, kNoArgument), kDone);
    EXPECT_EQ(SheetSpy::changes(), (std::vector<int>{SheetMethod::setTopWindow, SheetMethod::partitionNew}));
}

TEST_F(WindowTest, MovesKeepAColumnOnTheSheet) {
    ASSERT_EQ(window_install(17, kNoArgument), kDone);  // 50 x 62
    // One column must stay visible: with a width of 50, the furthest left is -49, where the last
    // column is 0. The move is cut to that and still answers kDone, but leaves code 1065 behind.
    ASSERT_EQ(move(17, -300, 0, -1, 0), kDone);
    EXPECT_EQ(data(17).left, -49);
    EXPECT_EQ(storedCodes(), (std::vector<Result>{1065}));
    // -49 + 400 = 351 is cut to 239, the last column. This time no further code is stored.
    ASSERT_EQ(move(17, 400, 0, -1, 1), kDone);
    EXPECT_EQ(data(17).left, 239);
    EXPECT_EQ(storedCodes().size(), 1u);
    // A hidden window moves without a word to the sheet; one in place
    // answers at once, whatever the count.
    SheetSpy::calls.clear();
    // A shift of 0 is answered before the count is checked, so 5 passes although nothing is
    // attached to 17.
    ASSERT_EQ(move(17, 0, 0, 5, 1), kDone);
    ASSERT_EQ(move(17, 10, 0, -1, 0), kDone);
    EXPECT_TRUE(SheetSpy::changes().empty());
}

TEST_F(WindowTest, MoveWithCount0LeavesTheAttachedWindowInPlace) {
    ASSERT_EQ(window_install(3, kNoArgument), kDone);
    ASSERT_EQ(install(4, 1, 1, 10, 5, 3), kDone);
    // Count 0 moves 3 from 201 to 191 and leaves 4 at 202. From then on their distance is 11
    // instead of 1, and the next move keeps it.
    ASSERT_EQ(move(3, -10, 0, 0, 1), kDone);
    EXPECT_EQ(std::make_tuple(data(3).left, data(4).left), std::make_tuple(191, 202));
    ASSERT_EQ(move(3, -10, 0, 1, 1), kDone);
    EXPECT_EQ(std::make_tuple(data(3).left, data(4).left), std::make_tuple(181, 192));
    // The chain has one window above 3, so count 2 is refused, but only after both windows have
    // moved by -10.
    EXPECT_EQ(move(3, -10, 0, 2, 1), WindowCode::badCount);
    EXPECT_EQ(std::make_tuple(data(3).left, data(4).left), std::make_tuple(171, 182));
}

TEST_F(WindowTest, ResizeStaysWithinTheBitmapAndPanFollows) {
    // A negative width is cut to one column and a width of 300 to the 240 of the bitmap. Both
    // calls answer kDone and store 1065.
    ASSERT_EQ(resize(0, -5, 0), kDone);
    EXPECT_EQ(std::make_tuple(data(0).right, data(0).bottom), std::make_tuple(0, 63));
    ASSERT_EQ(resize(0, 300, 0), kDone);
    EXPECT_EQ(data(0).right, 239);
    EXPECT_EQ(storedCodes(), (std::vector<Result>{1065, 1065}));
    ASSERT_EQ(resize(0, 100, 64), kDone);
    // The furthest pan is the bitmap's width less the window's: 240 - 100 = 140. Widening to 120
    // lowers the limit to 120, and the pan is pulled back with it.
    ASSERT_EQ(pan(0, 140, 0), kDone);
    EXPECT_EQ(data(0).panX, 140);
    ASSERT_EQ(resize(0, 120, 64), kDone);
    EXPECT_EQ(data(0).panX, 120);
    // -3 is cut to 0. The window is as high as the bitmap, 64 rows, so there is no room to pan
    // down and 5 becomes 0 too.
    ASSERT_EQ(pan(0, -3, 5), kDone);
    EXPECT_EQ(std::make_tuple(data(0).panX, data(0).panY), std::make_tuple(0, 0));
}

TEST_F(WindowTest, SolidWindowsHaveNoBitmap) {
    definitions_[28].kind = kSetWindowKind;
    definitions_[27].kind = 17;
    window_useDefinitions(&definitions_);
    ASSERT_EQ(window_install(28, kNoArgument), kDone);
    EXPECT_EQ(data(28).bitmap, kNoBitmap);
    EXPECT_EQ(pan(28, 1, 0), WindowCode::noBitmapToPan);
    // A kind that is not known is found at install, not when the table is handed over.
    EXPECT_EQ(window_install(27, kNoArgument), WindowCode::badKind);
    ASSERT_EQ(window_active(28, kNoArgument), kDone);
    EXPECT_EQ(frameRow(5, 0, 4), "####");
}

TEST_F(WindowTest, PopAndPushRestackAChainWithinItsPartition) {
    ASSERT_EQ(window_install(17, kNoArgument), kDone);  // partition 7
    ASSERT_EQ(window_install(18, kNoArgument), kDone);
    // Window 19 goes right above its parent 17 and so beneath 18, which stays on top: 0, 17, 19,
    // 18.
    ASSERT_EQ(install(19, 0, 0, 5, 5, 17), kDone);
    EXPECT_EQ(data(18).above, kNoWindowAbove);
    // The chain moves as one: the order becomes 0, 18, 17, 19.
    ASSERT_EQ(window_pop(17, kNoArgument), kDone);
    EXPECT_EQ(std::make_tuple(data(19).above, data(17).below, data(18).below, data(18).above),
              std::make_tuple(kNoWindowAbove, 18, 0, 17));
    SheetSpy::calls.clear();
    // The chain is already on top, so the call ends without a single sheet call, not even one that
    // only asks.
    ASSERT_EQ(window_pop(17, kNoArgument), kDone);
    EXPECT_TRUE(SheetSpy::calls.empty());
    // The top chain of the highest partition goes to the bottom: the
    // window that lay below it becomes the sheet's top.
    ASSERT_EQ(window_push(17, kNoArgument), kDone);
    EXPECT_EQ(SheetSpy::changes(), (std::vector<int>{SheetMethod::setTopWindow}));
    EXPECT_EQ(std::make_tuple(data(18).above, data(19).above, data(17).below), std::make_tuple(kNoWindowAbove, 18, 0));
    SheetSpy::calls.clear();
    ASSERT_EQ(window_push(17, kNoArgument), kDone);
    EXPECT_TRUE(SheetSpy::calls.empty());
    // A shown chain is recomposed and redrawn whole.
    ASSERT_EQ(window_active(17, kNoArgument), kDone);
    SheetSpy::calls.clear();
    ASSERT_EQ(window_pop(17, kNoArgument), kDone);
    EXPECT_EQ(SheetSpy::changes(), (std::vector<int>{SheetMethod::setTopWindow, SheetMethod::partitionNew,
                                                     SheetMethod::whole}));
}

TEST_F(WindowTest, ShowingAndHidingSwitchTheRecording) {
    ASSERT_EQ(window_active(0, kNoArgument), kDone);
    SheetSpy::calls.clear();
    // Going from active to passive changes only the state letter; the window stays shown and the
    // sheet is not called.
    ASSERT_EQ(window_passive(0, kNoArgument), kDone);
    EXPECT_EQ(letter(0), 'G');
    EXPECT_TRUE(SheetSpy::calls.empty());
    ASSERT_EQ(openContext(2, 0), kDone);
    // Draws while the window is shown, so that there is something for the hiding and showing to
    // reset: afterwards recordingOff is 0 and lastModified is -1.
    ASSERT_EQ(graphic_clear(2, kNoArgument), kDone);
    ASSERT_EQ(window_hidden(0, kNoArgument), kDone);
    ASSERT_EQ(window_active(0, kNoArgument), kDone);
    BitmapHandleRecord handle{};
    ASSERT_EQ(bitmap_getHandle(data(0).bitmap, kernel::argumentOf(&handle)), kHandedBack);
    EXPECT_EQ(std::make_tuple(handle.record->recordingOff, handle.record->lastModified), std::make_tuple(0, -1));
    EXPECT_EQ(window_active(kWholeModule, kNoArgument), WindowCode::badInstance);
}

// Codes outside the range are refused, while code 7 is accepted and does nothing. Levels run to 3,
// and level 4 is refused. The window must stay uninstalled throughout the table, which the letter
// confirms.
TEST_F(WindowTest, ControlFollowsTheScreenObjectsCodesAndLevels) {
    struct Case {
        const char* name;
        int code, level;
        Result expected;
    };
    const Case cases[] = {
        {"code 12", 12, 3, WindowCode::badControlCode},
        {"code 7", 7, 3, kDone},
        {"level 4", ControlCode::show, 4, WindowCode::badDrawingLevel},
        {"destruct, not installed", ControlCode::destruct, 3, WindowCode::notInstalled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(kernel::returns_init(kWholeModule, kNoArgument), kDone);
        EXPECT_EQ(window_control(28, control(c.code, c.level).argument()), c.expected);
        EXPECT_EQ(letter(28), '?');
    }
    EXPECT_EQ(reports(WindowCode::notInstalled, "Window - Control"), 1);
    SheetSpy::calls.clear();
    // The level decides the state after construct: 1 leaves the window hidden, 3 shows it frozen
    // and draws its area. The destruct between them is needed so that the window can be
    // constructed again.
    ASSERT_EQ(window_control(28, control(ControlCode::construct, 1).argument()), kDone);
    EXPECT_EQ(letter(28), 'H');
    ASSERT_EQ(window_control(28, control(ControlCode::destruct, 1).argument()), kDone);
    ASSERT_EQ(window_control(28, control(ControlCode::construct, 3).argument()), kDone);
    EXPECT_EQ(letter(28), 'F');
    EXPECT_EQ(SheetSpy::changes().back(), SheetMethod::area);
}

TEST_F(WindowTest, ToggleFlipsThePhaseOfBlinkingWindows) {
    // The blink flag is added to the kind before the install. Window 0 has no such flag and serves
    // as the control: its phase stays P while that of 28 goes to Q and back.
    definitions_[28].kind = kBitmapWindowKind | kBlinkFlag;
    window_useDefinitions(&definitions_);
    ASSERT_EQ(window_install(28, kNoArgument), kDone);
    ASSERT_EQ(window_active(28, kNoArgument), kDone);
    ASSERT_EQ(window_active(0, kNoArgument), kDone);
    const auto phase = [](kernel::Instance window) {
        WindowStatus status{};
        EXPECT_EQ(window_getStatus(window, kernel::argumentOf(&status)), kHandedBack);
        return static_cast<char>(status.phase);
    };
    EXPECT_EQ(std::make_tuple(phase(28), phase(0)), std::make_tuple('P', 'P'));
    SheetSpy::calls.clear();
    ASSERT_EQ(window_toggle(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(std::make_tuple(phase(28), phase(0)), std::make_tuple('Q', 'P'));
    EXPECT_EQ(SheetSpy::changes(), (std::vector<int>{SheetMethod::area}));
    ASSERT_EQ(window_toggle(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(phase(28), 'P');
    EXPECT_EQ(window_toggle(0, kNoArgument), WindowCode::notWholeModule);
}

TEST_F(WindowTest, UpdateShowsHiddenWindowsOnlyWhenAsked) {
    SheetSpy::calls.clear();
    // A hidden window is passed over: the answer is kDone, but nothing is drawn and the state
    // stays H.
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    EXPECT_EQ(letter(0), 'H');
    EXPECT_TRUE(SheetSpy::calls.empty());
    // The byte 1 after the count asks for hidden windows to be shown. The window becomes passive,
    // and its partition must be composed before its area can be drawn. Once it is shown, an update
    // needs only winArea.
    ASSERT_EQ(window_update(0, Record{}.i16(0).u8(1).argument()), kDone);
    EXPECT_EQ(letter(0), 'G');
    EXPECT_EQ(SheetSpy::changes(), (std::vector<int>{SheetMethod::partitionNew, SheetMethod::area}));
    SheetSpy::calls.clear();
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    EXPECT_EQ(SheetSpy::changes(), (std::vector<int>{SheetMethod::winArea}));
    EXPECT_EQ(window_update(kWholeModule, Record{}.i16(0).argument()), WindowCode::recordWithWholeModule);
    SheetSpy::calls.clear();
    ASSERT_EQ(window_update(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(SheetSpy::changes(), (std::vector<int>{SheetMethod::whole}));
}

TEST_F(WindowTest, ABadWindowNumberLeavesNoCurrentWindow) {
    // The number is refused, so definitions_ serves merely as something to point at. The refusal
    // also clears the current window, which is why kCurrentInstance then finds no definition.
    EXPECT_EQ(window_getWinData(30, kernel::argumentOf(&definitions_)), WindowCode::badWindowNumber);
    WindowData record{};
    EXPECT_EQ(window_getWinData(kernel::kCurrentInstance, kernel::argumentOf(&record)), WindowCode::noDefinition);
    EXPECT_EQ(window_error(31, kNoArgument), WindowCode::noOperation);
    // Three calls leave four codes, so one of them stores two; the order is part of the check.
    EXPECT_EQ(storedCodes(), (std::vector<Result>{2570, 2571, 1065, 2599}));
}

}  // namespace graphics::testing::window_test
