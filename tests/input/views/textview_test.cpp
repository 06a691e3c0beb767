// Textview: the predefined views with their tab sets, and view codes
// applied to a view record, a tab record and the drawing position.

#include "input/views/textview.h"

#include <string>
#include <vector>

#include "kernel/core/translator.h"
#include "tests/input/text_fixture.h"

namespace input::testing {
namespace textview_test {

using namespace kernel;
namespace Code = TextviewCode;
namespace Change = TextViewChange;

// Font - Height (module 8, slot 8) of every font: 7 pixels and a gap of 1.
struct FakeFontHeight {
    // The instance is ignored, so whichever font a view names, one line is 7 + 1 = 8 pixels high
    // and the line steps can be worked out by hand.
    static Result height(Instance, Argument argument) {
        CharacterHeightInfo& info = recordAt<CharacterHeightInfo>(argument);
        info.fontHeight = 7;
        info.lineGap = 1;
        return kHandedBack;
    }
    // Only slot 8 holds a real method; a call to another slot reaches translator_error. The slots
    // stand before the descriptor, which is built from them.
    static inline const std::array<Method, 9> slots = methodSlots<9>(translator_error, {{8, height}});
    static inline const ModuleDescriptor descriptor = describeModule(kModuleKind, kAllMethodsLocked, slots);
};

// Registers the view module and the fake font module for the lifetime of one test. parse() and
// load() share the record, tab record and position below, so the calls within a test build on each
// other.
class TextviewTest : public TextTest {
protected:
    TextviewTest() {
        registerModule(kTextviewModule, &textviewDescriptor);
        registerModule(kFontHeight.module, &FakeFontHeight::descriptor);
    }
    // Takes both modules out again, so that no registration of this test is left for the next one
    // to find.
    ~TextviewTest() override {
        registerModule(kTextviewModule, nullptr);
        registerModule(kFontHeight.module, nullptr);
    }

    void SetUp() override {
        TextTest::SetUp();
        // Text 5 supplies the r2 that the %{T5} row in the position test includes in the middle of
        // a code.
        useTexts({{5, "r2"}});
        ASSERT_EQ(textview_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(textview_install(kWholeModule, kNoArgument), kDone);
    }

    struct Parsed {
        Result result;
        std::uint32_t mask;
    };

    // Parses the code whose text follows "%[V", from `view` (-4: the record
    // as it stands), with the tab record valid unless told otherwise.
    Parsed parse(const std::string& afterV, Instance view = kSpecialInstance, bool tabsValid = true) {
        TextReader reader{};
        // The reader points into the caller's string without a copy; the string outlives the call,
        // even when it is a temporary made from a literal.
        reader.start = afterV.c_str();
        EXPECT_EQ(text_startParent(kNone, argumentOf(&reader)), kHandedBack);
        // The request refers to the fixture's own members, so whatever a code changes stays for
        // the next parse() unless load() is called between them. The change mask is new for each
        // call.
        TextViewParseRequest request{&reader, &record, &tabs, static_cast<std::uint8_t>(tabsValid ? 1 : 0), &position, 0};
        const Result result = textview_parseView(view, argumentOf(&request));
        // Keeps the character the reader would deliver next, which shows whether parsing stopped
        // right behind the closing bracket.
        after = reader.lookAhead[0];
        return {result, request.changeMask};
    }

    // Replaces the record and the tab record with those of a view. The drawing position is not
    // touched, so a test that depends on it sets it by itself.
    void load(Instance view) {
        TextViewGetRequest request{&record, &tabs, 1};
        ASSERT_EQ(textview_getView(view, argumentOf(&request)), kHandedBack);
    }

    TextViewRecord record{};
    TabRecord tabs{};
    TextPosition position{0, 0};
    char after = 0;
};

TEST_F(TextviewTest, AViewNumberLoadsTheWholeViewAndAnEmptyCodeIsRefused) {
    // The parse starts from view 0 while the code names view 22, so the stop at 384 can come only
    // from the view named in the code.
    const Parsed loaded = parse("22]tail", 0);
    EXPECT_EQ(loaded.result, kHandedBack);
    EXPECT_EQ(loaded.mask, Change::wholeView);
    EXPECT_EQ(record.font, 1);
    EXPECT_EQ(record.verticalJustification, VerticalJustification::t);
    EXPECT_EQ(tabs.horizontal.stops[5], 384) << "view 22 carries tab set 1";
    EXPECT_EQ(after, 't') << "the reader stands behind the code";
    EXPECT_EQ(parse("]", 0).result, Code::emptyCode);
    EXPECT_EQ(parse("").result, Code::emptyCode);
    EXPECT_EQ(parse("24]").result, Code::viewRange);
    EXPECT_EQ(parse(",Fp").result, Code::emptyCode) << "unterminated";
}

TEST_F(TextviewTest, AttributesChangeOnlyWhatTheyNameAndSayWhich) {
    struct Case {
        const char* code;
        std::uint32_t mask;
        bool (*check)(const TextViewRecord&);
    };
    // Angles are brought into one turn: -90 becomes 270 and 400 becomes 40. A comma separates
    // items, so @ stands for it as the K character. Blanks around items do not matter, and the
    // comma before the first item may be left out. Fn also clears the proportional flag, which is
    // why its mask names the flags too.
    const std::vector<Case> cases{
        {"Ar-90]", Change::angle, [](const TextViewRecord& r) { return r.angle == 270; }},
        {"Aa400]", Change::angle, [](const TextViewRecord& r) { return r.angle == 40; }},
        {"K@]", Change::kCharacter, [](const TextViewRecord& r) { return r.kCharacter == ','; }},
        {",Fn3]", Change::flags | Change::font,
         [](const TextViewRecord& r) { return r.font == 3 && (r.flags & TextViewFlag::proportional) == 0; }},
        {",Cf0,Cb1]", Change::foreground | Change::background,
         [](const TextViewRecord& r) { return r.foreground == 0 && r.background == 1; }},
        {"J hc , Jvt]", Change::horizontalJustification | Change::verticalJustification,
         [](const TextViewRecord& r) { return r.horizontalJustification == 1 && r.verticalJustification == 6; }},
        {"Lbw4]", Change::l | Change::flags,
         [](const TextViewRecord& r) { return r.lNumber == 4 && r.lKind == 3 && (r.flags & TextViewFlag::l) != 0; }},
        {"Sh-3,Sv2]", Change::horizontalSpacing | Change::verticalSpacing,
         [](const TextViewRecord& r) { return r.horizontalSpacing == -3 && r.verticalSpacing == 2; }},
        {"Wx,Ei,Uy,Iy,By]", Change::writeMode | Change::eMode | Change::flags,
         [](const TextViewRecord& r) { return r.writeMode == 6 && r.eMode == 3 && (r.flags & 0x07) == 0x07; }},
    };
    for (const Case& c : cases) {
        // Loading view 0 again for each row keeps an attribute set by one row from satisfying the
        // check of another.
        load(0);
        const Parsed parsed = parse(c.code);
        EXPECT_EQ(parsed.result, kHandedBack) << c.code;
        // The whole mask is compared, so an attribute reported without being named in the code
        // fails just like a missing one.
        EXPECT_EQ(parsed.mask, c.mask) << c.code;
        EXPECT_TRUE(c.check(record)) << c.code;
    }
}

TEST_F(TextviewTest, PositionsMoveByPixelsGridUnitsAndTabStops) {
    struct Case {
        const char* code;
        std::int16_t x;
        std::int16_t movedX;
        std::uint32_t mask;
    };
    // The grid of view 22 is 8 pixels. A relative grid step counts from the cell that holds x,
    // rounded down: 13 lies in cell 1, so +1 leads to 16 and -1 to 0, while -3 lies in cell -1 and
    // +1 leads to 0. After Dl a relative step goes left. A relative step behind an absolute one
    // adds to it, 7 + 2 = 9, and the mask stays absolute.
    const std::vector<Case> cases{
        {",Hpr2]", 10, 12, Change::relativeX},
        {",Dl,Hpr2]", 10, 8, Change::relativeX | Change::flags},
        {",Hp%{T5}]", 10, 12, Change::relativeX},  // the amount comes from an included text
        {",Hgr1]", 13, 16, Change::relativeX},
        {",Hgr1]", -3, 0, Change::relativeX},
        {",Hgr-1]", 13, 0, Change::relativeX},
        {",Hga3]", 5, 24, Change::absoluteX | Change::xSetByH},
        {",Hpa7,Hpr2]", 0, 9, Change::absoluteX | Change::xSetByH},
        {",Hta5]", 0, 384, Change::absoluteX | Change::xSetByH},
        {",Htr1]", 86, 278, Change::relativeX},
        {",Htr-1]", 86, 20, Change::relativeX},
    };
    for (const Case& c : cases) {
        load(22);
        // The position is set after loading, and y gets a value other than 0 so that a horizontal
        // item that disturbs it is noticed.
        position = {c.x, 5};
        const Parsed parsed = parse(c.code);
        EXPECT_EQ(parsed.result, kHandedBack) << c.code;
        EXPECT_EQ(position.x, c.movedX) << c.code << " from " << c.x;
        EXPECT_EQ(position.y, 5) << c.code;
        EXPECT_EQ(parsed.mask, c.mask) << c.code;
    }
    load(22);
    EXPECT_EQ(parse(",Hta6]").result, Code::badH) << "stop 6 is the end marker";
    EXPECT_EQ(parse(",Hpr0]").result, Code::badH);
    position = {30, 40};
    // Items work from left to right: 40 - 4 = 36, then two lines of 8 pixels give 52. Pn also
    // returns x to 0, which is reported as an absolute change in x.
    const Parsed down = parse(",Vpr-4,Pn2]");
    EXPECT_EQ(down.result, kHandedBack);
    EXPECT_EQ(position.y, 36 + 2 * (7 + 1)) << "two lines of the font's height and gap";
    EXPECT_EQ(position.x, 0);
    EXPECT_EQ(down.mask, Change::relativeY | Change::absoluteX);
    // No load comes before this, so y still stands at 52 and the 0 below is a real move to the
    // first line.
    const Parsed first = parse(",Pf]");
    EXPECT_EQ(first.mask, Change::absoluteY | Change::firstLine | Change::absoluteX);
    EXPECT_EQ(position.y, 0);
}

TEST_F(TextviewTest, TabRecordsTakeGridUnitsSetsAndSingleStops) {
    load(22);
    // The new grid width already holds for the next item of the same code: 2 cells of 10 pixels
    // put x at 20.
    EXPECT_EQ(parse(",Gh10,Hga2]").result, kHandedBack);
    EXPECT_EQ(position.x, 20);
    EXPECT_EQ(parse(",Rh0,Th0s50,Th1s70]").result, kHandedBack);
    EXPECT_EQ(tabs.horizontal.stops[0], 50);
    EXPECT_EQ(tabs.horizontal.stops[1], 70);
    EXPECT_EQ(tabs.horizontal.stops[2], kTabStopsEnd) << "the stops stay ended";
    // A deleted stop keeps its slot under a marker, so the stop behind it keeps its number, and
    // the relative step in the same code has to pass over it.
    EXPECT_EQ(parse(",Th0d0,Htr1]").result, kHandedBack);
    EXPECT_EQ(tabs.horizontal.stops[0], kDeletedTabStop);
    // The end marker is in slot 2, so a stop in slot 3 would lie where a search that ends at the
    // marker cannot reach it.
    EXPECT_EQ(parse(",Th3s5]").result, Code::badTabStop) << "behind the end marker";
    EXPECT_EQ(parse(",Th32s5]").result, Code::badTabStop);
    EXPECT_EQ(parse(",Rh3]").result, Code::tabSetRange);
    // A tab set can be loaded only into a valid tab record; the same item with a valid record
    // differs just in the last argument of parse().
    EXPECT_EQ(parse(",Rh1]", kSpecialInstance, false).result, Code::tabRecordNeeded);
    EXPECT_EQ(parse(",Gh0]").result, Code::badG);
}

TEST_F(TextviewTest, MalformedItemsAreRefusedWithTheirCodes) {
    struct Case {
        const char* code;
        Result result;
    };
    // The length limit counts characters, not the size of the number: the long Hpr item means no
    // more than 2 and is still refused. Letters are case-sensitive, so a is as unknown as M.
    const std::vector<Case> cases{
        {",M1]", Code::badLetter},        {",a1]", Code::badLetter},     {",A]", Code::letterWithoutParameters},
        {",Aa99999]", Code::badNumber},   {",Aa-]", Code::badNumber},    {",Hpr00000000000000002]", Code::itemTooLong},
        {",Ax1]", Code::badA},            {",Bq]", Code::badB},          {",Cf-1]", Code::badC},
        {",Ez]", Code::badE},             {",Fq]", Code::badF},          {",Jhq]", Code::badJ},
        {",Kab]", Code::badK},            {",Lbq1]", Code::badL},        {",Pq]", Code::badP},
        {",Sh200]", Code::badS},          {",Th1x3]", Code::badT},       {",Uq]", Code::badU},
        {",Vpq1]", Code::badV},           {",Wq]", Code::badDOrW},       {",Dq]", Code::badDOrW},
        {",Iq]", Code::badI},
    };
    for (const Case& c : cases) {
        load(0);
        EXPECT_EQ(parse(c.code).result, c.result) << c.code;
    }
    // Two rows end in badLetter, M and a. Another row with that result raises this count.
    EXPECT_EQ(reports(Code::badLetter, "Textview - ParseView"), 2);
}

TEST_F(TextviewTest, TabStepsGoToNeighbouringStopsAndStopAtTheOutermost) {
    std::array<std::int16_t, kTabStops> stops{};
    stops.fill(0);
    // Slots behind the end marker hold 0, which must not be taken for stops.
    const std::array<std::int16_t, 5> set{20, kDeletedTabStop, 86, 278, kTabStopsEnd};
    std::copy(set.begin(), set.end(), stops.begin());
    struct Case {
        std::int16_t x;
        std::int16_t n;
        std::int16_t stop;
    };
    // A step of 0 stays on a stop that x meets exactly and otherwise goes to the next one, so from
    // 100 both 0 and 1 lead to 278. Steps that are too large end at the outermost stop, -1 from 86
    // passes the deleted slot to reach 20, and x beyond the last stop gives 32767.
    const std::vector<Case> cases{
        {86, 1, 278}, {86, -1, 20}, {86, 0, 86}, {100, 1, 278}, {100, 0, 278},
        {86, 5, 278}, {86, -5, 20}, {300, 0, 32767}, {300, 1, 32767},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textview_stepTab(stops, c.n, c.x), c.stop) << c.x << " by " << c.n;
    }
}

TEST_F(TextviewTest, GetViewNeedsAnInstalledViewAndARecord) {
    TextViewGetRequest request{&record, &tabs, 0};
    EXPECT_EQ(textview_getView(kSpecialInstance, argumentOf(&request)), Code::getViewSpecial);
    EXPECT_EQ(textview_getView(kWholeModule, argumentOf(&request)), Code::wholeModule);
    EXPECT_EQ(textview_getView(24, argumentOf(&request)), Code::viewRange);
    EXPECT_EQ(textview_getView(3, kNoArgument), Code::noArgument);
    // Removing view 3 affects that view alone: it is then refused as not installed, while view 4
    // still loads and becomes the current one.
    ASSERT_EQ(textview_remove(3, kNoArgument), kDone);
    EXPECT_EQ(textview_getView(3, argumentOf(&request)), Code::viewNotInstalled);
    ASSERT_EQ(textview_getView(4, argumentOf(&request)), kHandedBack);
    EXPECT_EQ(record.font, 1);
    ASSERT_EQ(textview_getView(kCurrentInstance, argumentOf(&request)), kHandedBack) << "the current view is 4";
    EXPECT_EQ(textviewDescriptor.highestMethod, 7);
}

}  // namespace textview_test
}  // namespace input::testing
