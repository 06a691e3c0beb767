/*
 * Checks which code comes back when a graphics call is turned down, and whether that code reaches
 * the error store. The first test walks a table of calls: it resets the store, makes the call,
 * then compares the result and the first stored code with the row. The second follows one failure
 * through two modules by the labels it leaves. All rows share one fixture, so a call that wrongly
 * succeeded could change what later rows see.
 */
#include <functional>

#include "tests/graphics/graphics_fixture.h"

namespace graphics::testing {
namespace {

using kernel::kDone;
using kernel::Result;

// One row of the table. The call is kept as a function so that it runs inside the loop, after the
// store has been reset, and not while the table is being built.
struct Refusal {
    const char* name;
    std::function<Result()> call;
    Result code;
    bool stored;  // the code reaches the error store (2402 is ignored there)
};

// Leaves the sheet, window 0 and context 2 ready. The rows for a second install and for an id in
// use depend on this, as do the rows that pass bad arguments to context 2.
class RefusalTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        installSheetAndWindow0();
        ASSERT_EQ(openContext(2, 0), kDone);
    }
};

// The window sizes sit one step past the limit: 241 columns and 65 rows against a display of 240
// by 64. Window 28 must stay uninstalled through its three refusals, because a later row opens a
// context on it and expects notInstalled.
TEST_F(RefusalTest, ArgumentsOutsideTheirRangeAreRefusedAndReported) {
    const Refusal refusals[] = {
        {"window wider than the display", [] { return window_install(28, windowArgs(0, 0, 241, 10).argument()); },
         WindowCode::tooWide, true},
        {"window higher than the display", [] { return window_install(28, windowArgs(0, 0, 10, 65).argument()); },
         WindowCode::tooHigh, true},
        {"window wholly right of the sheet", [] { return window_install(28, windowArgs(240, 0, 10, 10).argument()); },
         WindowCode::offSheet, true},
        {"window number 30", [] { return window_install(30, kNoArgument); }, WindowCode::badWindowNumber, true},
        {"window installed twice", [] { return window_install(0, kNoArgument); }, WindowCode::alreadyInstalled, true},
        {"window move count below -1", [] { return window_move(0, Record{}.i16(0).i16(0).i16(-2).u8(0).argument()); },
         WindowCode::badCount, true},
        {"registerAgency for one window", [] { return window_registerAgency(0, kNoArgument); },
         WindowCode::notWholeModule, true},
        {"sheet other than 0", [] { return sheet_install(1, kNoArgument); }, SheetCode::badSheet, true},
        {"sheet installed twice", [] { return sheet_install(0, kNoArgument); }, SheetCode::alreadyInstalled, true},
        {"sheet colours for the whole module", [] { return sheet_updateColours(-2, kNoArgument); },
         SheetCode::wholeModuleRefused, true},
        {"colour set 4",
         [] {
             std::uint8_t set = 4;
             return colour_changeSet(kWholeModule, kernel::argumentOf(&set));
         },
         ColourCode::badSet, true},
        {"colour set without argument", [] { return colour_changeSet(kWholeModule, kNoArgument); },
         ColourCode::noArgument, true},
        {"colour set for one colour",
         [] {
             // The argument is present here, so the refusal comes from the instance: 0 is passed
             // where kWholeModule is required.
             std::uint8_t set = 0;
             return colour_changeSet(0, kernel::argumentOf(&set));
         },
         ColourCode::notWholeModule, true},
        {"context never opened", [] { return graphic_clear(9, kNoArgument); }, GraphicCode::badContext, false},
        {"handle beyond the pool", [] { return graphic_clear(-32264, kNoArgument); }, GraphicCode::badIndex, true},
        {"context id already open", [] { return openContext(2, 0); }, GraphicCode::idInUse, true},
        {"context on a window not installed", [] { return openContext(5, 28); }, WindowCode::notInstalled, true},
        {"clear with an argument", [] { return graphic_clear(2, Record{}.u8(0).argument()); },
         GraphicCode::argumentGiven, true},
        {"rectangle of negative width",
         [] { return graphic_rectangle(2, Record{}.u8(1).i16(0).i16(0).i16(-1).i16(5).argument()); },
         GraphicCode::badSize, true},
        {"clipping rectangle of width 0",
         [] { return graphic_setClippingRect(2, Record{}.u8(0).i16(0).i16(0).i16(0).i16(5).argument()); },
         GraphicCode::badSize, true},
        {"line leaving the clip while clipping is off",
         [] { return graphic_line(2, Record{}.i16(0).i16(0).i16(240).i16(10).argument()); }, GraphicCode::outsideClip,
         true},
        {"negative line width", [] { return graphic_setLineWidth(2, Record{}.i16(-1).argument()); },
         GraphicCode::badLineWidth, true},
        {"line list not stored", [] { return graphic_lineList(2, Record{}.i16(1).u32(0).argument()); },
         GraphicCode::noArgument, true},
        {"image not in the table", [] { return graphic_putImage(2, Record{}.i16(0).i16(0).i16(20).argument()); },
         ImageCode::badInstance, true},
        {"unknown text code",
         [] { return typograph_textOutLite(kWholeModule, Record{}.i16(2).i16(3).i16(0).i16(0).i16(10).argument()); },
         TypographCode::badCode, true},
        {"text output on a text instance",
         [] { return typograph_textOutLite(3, Record{}.i16(2).i16(0).i16(0).i16(0).i16(10).argument()); },
         TypographCode::notInstalled, true},
        {"display rectangle past the right edge",
         [] {
             // The rectangle starts at column 200 and is 41 wide, so it ends at 200 + 41 = 241,
             // one past the display's 240.
             DisplayOutputRequest request{0, 200, 0, 41, 1, {}};
             request.planes[0].operation = PlaneOperation::fillOnes;
             return dispvga4_outputDriver(0, kernel::argumentOf(&request));
         },
         DisplayCode::badRequest, true},
        {"display install of instance 0 while installed", [] { return dispvga4_installDriver(0, kNoArgument); },
         DisplayCode::alreadyInstalled, true},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // Without this reset, the first stored code could still be the report of an earlier row.
        ASSERT_EQ(kernel::returns_init(kWholeModule, kNoArgument), kDone);
        EXPECT_EQ(refusal.call(), refusal.code);
        const std::vector<Result> codes = storedCodes();
        // The emptiness check comes first because front() on an empty vector is undefined. Where
        // stored is false, the row passes if the store is empty or begins with another code.
        EXPECT_EQ(!codes.empty() && codes.front() == refusal.code, refusal.stored);
    }
}

// The callee reports first and its caller after it, so the labels run from the innermost call
// outwards while the caller hands up the callee's code unchanged.
TEST_F(RefusalTest, ACalleesFailureIsReportedAgainUnderTheCallersLabel) {
    EXPECT_EQ(graphic_putImage(2, Record{}.i16(0).i16(0).i16(20).argument()), ImageCode::badInstance);
    EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Image - GetInfo", "Graphic - PutImage"}));
}

}  // namespace
}  // namespace graphics::testing
