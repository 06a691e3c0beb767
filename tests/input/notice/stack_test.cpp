// Stack: every operation's paths over small stacks of two-byte elements,
// written as letters (lower case: marked deleted).

#include "input/notice/stack.h"

#include <cctype>
#include <functional>
#include <string>

#include "tests/kernel/framework_fixture.h"

namespace input {
namespace {

using namespace kernel;
using StackCaseArea = StackArea<2, 10>;

// Element: the letter and its place in the starting stack.
using StackCaseElement = std::array<char, 2>;

// One row of the table: the stack to build, the operation to run on it, and what must hold
// afterwards. In `start` and `after` a lower-case letter still occupies its slot, so "Ab" counts
// two elements.
struct StackCase {
    const char* name;
    const char* start;  // bottom first
    // Written straight into the header once the stack is filled, so a row may start above the top,
    // as "AB" with position 2 does.
    std::uint16_t position;
    // The second parameter is where pop and read copy an element to; the other operations ignore
    // it.
    std::function<Result(StackHeader*, StackCaseElement&)> operation;
    Result result;
    const char* after;
    std::uint16_t positionAfter;
    // Rows that leave this at 0 still check something: the output element starts zeroed, so its
    // letter must then be untouched.
    char taken = 0;  // the letter copied out, if any
};

class StackCaseTest : public kernel::testing::FrameworkTest {
protected:
    StackCaseArea area{};

    // Builds the stack through init and push, then marks deleted slots by hand, so the starting
    // state does not depend on stack_delete. "Ab" becomes A0 and B1, with slot 1 marked. At most
    // ten letters fit the area, which also keeps the place within the digits 0 to 9.
    StackHeader* fill(const std::string& letters) {
        // These two numbers must agree with the template arguments of StackCaseArea, which
        // provides the memory.
        StackSetUp setUp{2, 10};
        EXPECT_EQ(stack_init(&area.header, argumentOf(&setUp)), kDone);
        for (std::size_t i = 0; i < letters.size(); ++i) {
            StackCaseElement element{static_cast<char>(std::toupper(letters[i])), static_cast<char>('0' + i)};
            EXPECT_EQ(stack_push(&area.header, argumentOf(&element)), kDone);
            // Index i is the slot just pushed, because init has emptied the stack and each push
            // adds one element on top.
            if (std::islower(letters[i]) != 0) area.flags[i] = kStackDeleted;
        }
        return &area.header;
    }

    // Reads the area directly instead of popping, so that looking at the stack does not change it.
    // Slots at or above the count are left out, and deleted ones below it show in lower case.
    std::string contents() const {
        std::string letters;
        for (std::uint16_t i = 0; i < area.header.count; ++i) {
            // Elements are two bytes wide, so the letter of slot i lies at byte 2 * i; the place
            // digit behind it is not compared.
            const char letter = static_cast<char>(area.elements[2u * i]);
            letters += (area.flags[i] & kStackDeleted) != 0 ? static_cast<char>(std::tolower(letter)) : letter;
        }
        return letters;
    }
};

// The step is signed so that a row can try a negative one; moving up by -2 must be refused with
// 10797.
Result moveStackPosition(StackHeader* stack, std::uint32_t mode, std::int16_t n) {
    StackMove record{mode, n};
    return stack_setBase(stack, argumentOf(&record));
}

// Adapts any operation that takes a StackCount to the signature of the table. The record is also
// read back after the call: freeing two of "ABCDE" must leave 3 in it, the number of elements
// remaining.
template <Result (*Operation)(StackHeader*, Argument)>
auto withCount(std::uint16_t n, std::uint16_t expectedBack = 0xFFFF) {
    return [n, expectedBack](StackHeader* stack, StackCaseElement&) {
        StackCount count{n};
        const Result result = Operation(stack, argumentOf(&count));
        // 0xFFFF means that the row makes no claim about the count, so that value itself cannot be
        // expected back.
        if (expectedBack != 0xFFFF) {
            EXPECT_EQ(count.n, expectedBack);
        }
        return result;
    };
}

Result pushX(StackHeader* stack, StackCaseElement&) {
    StackCaseElement element{'X', '9'};
    return stack_push(stack, argumentOf(&element));
}

Result writeX(StackHeader* stack, StackCaseElement&) {
    StackCaseElement element{'X', '9'};
    return stack_write(stack, argumentOf(&element));
}

Result popInto(StackHeader* stack, StackCaseElement& out) { return stack_pop(stack, argumentOf(&out)); }
Result readInto(StackHeader* stack, StackCaseElement& out) { return stack_read(stack, argumentOf(&out)); }

// The key is captured by value because the search record only points at its bytes; the copy inside
// the lambda keeps them alive during the call. The offset counts bytes within an element: 0 starts
// at the letter, 1 at the place digit, and 2 lies past the element and is refused with 10704.
auto searchFor(std::string key, std::uint16_t offset) {
    return [key, offset](StackHeader* stack, StackCaseElement&) {
        StackSearch search{key.data(), static_cast<std::uint16_t>(key.size()), offset};
        return stack_searchEqual(stack, argumentOf(&search));
    };
}

// The mode is a plain number, which lets a row pass 7 and expect the refusal 10703.
auto moveStackBy(std::uint32_t mode, std::int16_t n) {
    return [mode, n](StackHeader* stack, StackCaseElement&) { return moveStackPosition(stack, mode, n); };
}

TEST_F(StackCaseTest, EveryOperationOverItsCases) {
    // Deleted elements explain the less obvious rows. Popping "AbcD" hands back D and then drops C
    // and B as well, leaving "A". Freeing two of "ABcDe" counts only D and B, so A remains.
    // Inserting two at position 1 of "ABC" moves B and C up to slots 3 and 4, while slots 1 and 2
    // keep their old bytes, hence "ABCBC".
    const StackCase cases[] = {
        {"push onto a full stack", "ABCDEFGHIJ", 0, pushX, 10799, "ABCDEFGHIJ", 0},
        {"push keeps the position", "AB", 1, pushX, 0, "ABX", 1},
        {"pop of an empty stack", "", 0, popInto, 10798, "", 0},
        {"pop passes a deleted top", "Ab", 1, popInto, 1, "", 1, 'A'},
        {"pop drops deleted elements below", "AbcD", 0, popInto, 1, "A", 0, 'D'},
        {"pop of deleted elements only empties", "ab", 0, popInto, 10798, "", 0},
        {"position on an empty stack", "", 0, moveStackBy(StackMode::top, 0), 10798, "", 0},
        {"position at the top", "ABC", 0, moveStackBy(StackMode::top, 0), 0, "ABC", 2},
        {"position at the bottom", "ABC", 2, moveStackBy(StackMode::bottom, 0), 0, "ABC", 0},
        {"position down by 1 from the top", "ABC", 2, moveStackBy(StackMode::down, 1), 0, "ABC", 1},
        {"position down past the bottom", "ABC", 1, moveStackBy(StackMode::down, 3), 10797, "ABC", 1},
        {"position up to the top", "ABC", 0, moveStackBy(StackMode::up, 2), 0, "ABC", 2},
        {"position up past the top", "ABC", 1, moveStackBy(StackMode::up, 2), 10797, "ABC", 1},
        {"position up by a negative step", "ABC", 1, moveStackBy(StackMode::up, -2), 10797, "ABC", 1},
        {"position up skipping deleted", "AbcD", 0, moveStackBy(StackMode::upSkippingDeleted, 1), 0, "AbcD", 3},
        {"position up skipping reaches the top", "AbcD", 0, moveStackBy(StackMode::upSkippingDeleted, 2), 10797, "AbcD",
         0},
        {"position down skipping deleted", "AbcD", 3, moveStackBy(StackMode::downSkippingDeleted, 1), 0, "AbcD", 0},
        {"position down skipping below the bottom", "aBC", 1, moveStackBy(StackMode::downSkippingDeleted, 1), 10797,
         "aBC", 1},
        {"position skipping by 0", "ABC", 1, moveStackBy(StackMode::downSkippingDeleted, 0), 0, "ABC", 1},
        {"position at an index", "ABC", 0, moveStackBy(StackMode::at, 2), 0, "ABC", 2},
        {"position at the count", "ABC", 0, moveStackBy(StackMode::at, 3), 10797, "ABC", 0},
        {"position mode 7", "ABC", 0, moveStackBy(7, 0), 10703, "ABC", 0},
        {"read", "ABC", 1, readInto, 1, "ABC", 1, 'B'},
        {"read of a deleted element", "AbC", 1, readInto, 10790, "AbC", 1},
        {"read above the top", "AB", 2, readInto, 10794, "AB", 2},
        {"write clears the deleted mark", "AbC", 1, writeX, 0, "AXC", 1},
        {"write above the top", "AB", 2, writeX, 10794, "AB", 2},
        {"insert opens a gap at the position", "ABC", 1, withCount<stack_insert>(2), 0, "ABCBC", 1},
        {"insert beyond the free slots", "ABCDEFGHI", 0, withCount<stack_insert>(2), 10799, "ABCDEFGHI", 0},
        {"free of two", "ABCDE", 0, withCount<stack_free>(2, 3), 1, "ABC", 0},
        {"free passes deleted elements", "ABcDe", 0, withCount<stack_free>(2, 1), 1, "A", 0},
        {"free of more than are left", "ABCDE", 0, withCount<stack_free>(6), 10795, "ABCDE", 0},
        {"free of none", "ABC", 0, withCount<stack_free>(0, 3), 1, "ABC", 0},
        {"delete marks from the position", "ABCD", 1, withCount<stack_delete>(2), 0, "AbcD", 1},
        {"delete beyond the top", "ABCD", 2, withCount<stack_delete>(3), 10792, "ABCD", 2},
        {"remove closes the gap", "AbCD", 1, withCount<stack_remove>(2), 0, "AD", 1},
        {"remove beyond the top", "ABCD", 3, withCount<stack_remove>(2), 10796, "ABCD", 3},
        {"remove above the top", "AB", 2, withCount<stack_remove>(1), 10794, "AB", 2},
        {"compress keeps the order", "AbCd", 3, withCount<stack_compress>(0, 2), 0, "AC", 0},
        {"search from the position", "ABAB", 1, searchFor("A", 0), 0, "ABAB", 2},
        {"search skips deleted elements", "AaA", 0, searchFor("A2", 0), 0, "AaA", 2},
        {"search by an offset", "ABC", 0, searchFor("1", 1), 0, "ABC", 1},
        {"search without a match", "ABC", 1, searchFor("A", 0), 10791, "ABC", 1},
        {"search with an empty key", "ABC", 0, searchFor("", 0), 10791, "ABC", 0},
        {"search past the element", "ABC", 0, searchFor("1", 2), 10704, "ABC", 0},
    };
    // All rows share one area; fill initialises it again each time, so no row sees what an earlier
    // one left behind.
    for (const StackCase& c : cases) {
        SCOPED_TRACE(c.name);
        StackHeader* stack = fill(c.start);
        // Set directly because stack_setBase refuses a position equal to the count, which the rows
        // above the top need.
        stack->position = c.position;
        StackCaseElement out{};
        EXPECT_EQ(c.operation(stack, out), c.result);
        EXPECT_EQ(contents(), c.after);
        EXPECT_EQ(stack->position, c.positionAfter);
        EXPECT_EQ(out[0], c.taken);
    }
}

// Insert only makes room: "ABC" becomes "ABCBC" with the position still at 1. Writing does not
// advance the position, so the test moves up by one between X and Y; without that step Y would
// overwrite X.
TEST_F(StackCaseTest, InsertedSlotsAreFilledByWritingThem) {
    StackHeader* stack = fill("ABC");
    stack->position = 1;
    StackCount two{2};
    ASSERT_EQ(stack_insert(stack, argumentOf(&two)), kDone);
    StackCaseElement x{'X', '9'};
    StackCaseElement y{'Y', '9'};
    ASSERT_EQ(stack_write(stack, argumentOf(&x)), kDone);
    ASSERT_EQ(moveStackPosition(stack, StackMode::up, 1), kDone);
    ASSERT_EQ(stack_write(stack, argumentOf(&y)), kDone);
    EXPECT_EQ(contents(), "AXYBC");
}

// An empty stack (10798) is an expected outcome that the error store keeps
// out; the other refusals are stored.
TEST_F(StackCaseTest, RefusalsAreReportedUnderTheirLabels) {
    // One element is enough here: removing two from the bottom reaches beyond the top.
    StackHeader* stack = fill("A");
    StackCaseElement out{};
    EXPECT_EQ(stack_read(stack, kNoArgument), 10702);
    StackCount two{2};
    EXPECT_EQ(stack_remove(stack, argumentOf(&two)), 10796);
    // This comes last because a zero state makes the stack unusable. The push that follows has a
    // valid argument, so 10700 can only stem from the header.
    stack->state = 0;
    EXPECT_EQ(stack_push(stack, argumentOf(&out)), 10700);
    // Comparing the whole list also proves that init and the push in fill stored nothing.
    EXPECT_EQ(storedCodes(), (std::vector<Result>{10702, 10796, 10700}));
    // Labels are compared letter for letter; Push has a capital where read and remove do not.
    EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Stack - read", "Stack - remove", "Stack - Push"}));
}

}  // namespace
}  // namespace input
