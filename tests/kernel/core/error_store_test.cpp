/*
 * Checks the system error store: which codes it keeps, what an entry holds, and how its ten slots
 * fill up and freeze. Tests write either straight through the store helper or through the
 * framework's report call, which lets a narrower range of codes pass. They then read the entries
 * back directly or as a list of codes. A frozen store takes nothing more until it is reset.
 */
#include <cstring>
#include <string>

#include "tests/kernel/framework_fixture.h"

namespace kernel::testing {
namespace {

using Codes = std::vector<Result>;

class ErrorStoreTest : public FrameworkTest {
protected:
    static Result store(Result code, const char* source = "TEST", const char* label = "Test - Store") {
        const ErrorRecord record{code, 0, source, 7, label, 3, 0x1234};
        return returns_storeSystemError(kWholeModule, argumentOf(&record));
    }
};

TEST_F(ErrorStoreTest, ReportKeepsSourceLabelCodeInstanceExtraAndTheReportingLine) {
    // The expected line is the one directly below. Nothing may be put between this line and the
    // report, or the comparison fails.
    const int line = __LINE__ + 1;
    report(1503, {"QUEUE", "Queue - Jam"}, 4, 0x55);
    const ErrorStoreEntry& entry = errorStore().entries[0];
    EXPECT_EQ(entry.code, 1503);
    EXPECT_STREQ(entry.source.data(), "QUEUE");
    EXPECT_STREQ(entry.label.data(), "Queue - Jam");
    EXPECT_EQ(entry.instance, 4);
    EXPECT_EQ(entry.extra, 0x55);
    EXPECT_EQ(entry.line, static_cast<std::uint32_t>(line));
}

// The helper hands the code back unchanged whether it reports it or not. Its upper limit lies
// below the store's own: 30000 is dropped here, but the store accepts it when called directly.
TEST_F(ErrorStoreTest, OnlyCodesFrom1000To29999AreReportedByTheFrameworkHelper) {
    for (const Result code : {Result{99}, Result{999}, Result{30000}, Result{1001}, Result{29999}}) {
        EXPECT_EQ(report(code, {"TEST", "Test - Report"}, 0, 0), code);
    }
    EXPECT_EQ(storedCodes(), (Codes{1001, 29999}));
}

TEST_F(ErrorStoreTest, NineReportsFillTheRingAndTheTenthFreezesItWithTheOverflowEntry) {
    for (Result code = 2001; code <= 2009; ++code) {
        EXPECT_EQ(store(code), kDone);
    }
    // The record has a name because the overflow entry keeps its address as extra. The codes 2001
    // to 2009 take slots 0 to 8; the tenth report puts 25001 into slot 9 in place of 2010 and
    // freezes the store.
    const ErrorRecord tenth{2010, 0, "TEST", 1, "Test - Tenth", 0, 0};
    EXPECT_EQ(returns_storeSystemError(kWholeModule, argumentOf(&tenth)), ReturnsCode::notStored);
    EXPECT_EQ(store(2011), ReturnsCode::notStored);

    EXPECT_EQ(storedCodes(), (Codes{2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 25001}));
    const ErrorStoreEntry& overflow = errorStore().entries[9];
    EXPECT_STREQ(overflow.label.data(), "Returns - StoreSystemError");
    EXPECT_STREQ(overflow.source.data(), "RETURNS");
    EXPECT_EQ(overflow.instance, kWholeModule);
    EXPECT_EQ(overflow.extra, argumentOf(&tenth));
}

// Range and ignore list count before the frozen state. So 999, 30001 and the ignored codes answer
// kDone, while 30000, the last code that can be stored, answers notStored.
TEST_F(ErrorStoreTest, CodesOutsideTheStoredRangeAndIgnoredCodesAnswer0EvenWhenFrozen) {
    for (Result code = 2001; code <= 2010; ++code) {
        store(code);
    }
    ASSERT_EQ(errorStore().frozen, 1);
    for (const Result code : ErrorIgnoreList) {
        EXPECT_EQ(store(code), kDone) << code;
    }
    EXPECT_EQ(store(999), kDone);
    EXPECT_EQ(store(30001), kDone);
    EXPECT_EQ(store(30000), ReturnsCode::notStored);
}

TEST_F(ErrorStoreTest, IgnoredCodesAreNotStoredAndTheirNeighboursAre) {
    for (const Result code : ErrorIgnoreList) {
        store(code);
    }
    store(1001);
    store(1723);
    store(30000);
    EXPECT_EQ(storedCodes(), (Codes{1001, 1723, 30000}));
}

// Both texts are longer than their fields. The lengths found show that each field is used up to
// its limit and still ends in a zero.
TEST_F(ErrorStoreTest, LongTextsAreCutAndStayTerminated) {
    const std::string source(100, 's');
    const std::string label(150, 'l');
    store(2001, source.c_str(), label.c_str());
    const ErrorStoreEntry& entry = errorStore().entries[0];
    EXPECT_EQ(std::strlen(entry.source.data()), kSourceNameCharacters);
    EXPECT_EQ(std::strlen(entry.label.data()), kLabelCharacters);
}

// An empty store answers kDone and a filled one kHandedBack with the code. Peeking twice gives
// 2001 both times, so the entry stays.
TEST_F(ErrorStoreTest, PeekGivesTheOldestCodeWithoutRemovingIt) {
    Result code = 0;
    EXPECT_EQ(returns_peekError(kWholeModule, argumentOf(&code)), kDone);
    store(2001);
    store(2002);
    EXPECT_EQ(returns_peekError(kWholeModule, argumentOf(&code)), kHandedBack);
    EXPECT_EQ(code, 2001);
    EXPECT_EQ(returns_peekError(kWholeModule, argumentOf(&code)), kHandedBack);
    EXPECT_EQ(code, 2001);
}

TEST_F(ErrorStoreTest, ResetOpensAFrozenStoreAndTheNextReportGoesToSlot0) {
    for (Result code = 2001; code <= 2010; ++code) {
        store(code);
    }
    EXPECT_EQ(returns_reset(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(store(2020), kDone);
    EXPECT_EQ(storedCodes(), (Codes{2020}));
}

// Each call breaks one rule: an instance where the whole module is expected, an argument where
// none belongs, or none where one is needed. Slot 4 holds no operation and answers with its own
// code.
TEST_F(ErrorStoreTest, WrongArgumentsAnswer25004AndTheErrorSlots25005) {
    Result code = 0;
    EXPECT_EQ(returns_init(0, kNoArgument), ReturnsCode::wrongArguments);
    EXPECT_EQ(returns_reset(kWholeModule, 5), ReturnsCode::wrongArguments);
    EXPECT_EQ(returns_storeSystemError(kWholeModule, kNoArgument), ReturnsCode::wrongArguments);
    EXPECT_EQ(returns_peekError(3, argumentOf(&code)), ReturnsCode::wrongArguments);
    EXPECT_EQ(returnsDescriptor.slots[4](kWholeModule, kNoArgument), ReturnsCode::noOperation);
    EXPECT_EQ(returnsDescriptor.highestMethod, 8);
}

}  // namespace
}  // namespace kernel::testing
