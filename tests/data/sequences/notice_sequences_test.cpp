// The stored sequences of the notice and pop-up windows (63 to 72), read
// element by element: every call is a drawing or window operation with the
// argument record it takes, and the windows keep within the display and
// within the bitmaps they were installed with.

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "data/sequences/stored_sequences.h"
#include "platform/byteorder/byte_order.h"

namespace romdata {
namespace {

using kernel::CallIdentifier;

// One decoded element of a stored sequence. The argument bytes are a copy, so an element stays
// usable apart from the table it was read from.
struct Element {
    CallIdentifier call;
    std::int16_t instance;
    std::vector<std::uint8_t> arguments;
    std::uint16_t flags;

    // Reads the signed big-endian 16-bit value at bytes 2 * index and 2 * index + 1, so word(4) is
    // bytes 8 and 9. There is no bounds check, and it only suits fields at even offsets.
    std::int16_t word(std::size_t index) const {
        return static_cast<std::int16_t>(byteorder::load_be16(arguments.data() + 2 * index));
    }
};

constexpr CallIdentifier kWindowInstall{15, 1};
constexpr CallIdentifier kWindowMove{15, 7};
constexpr CallIdentifier kWindowResize{15, 8};
constexpr CallIdentifier kGraphicInstall{14, 1};
constexpr CallIdentifier kGraphicMoveto{14, 8};
constexpr CallIdentifier kGraphicClear{14, 16};
constexpr CallIdentifier kTypographTextOutLite{41, 9};

// The operations the notice pictures may call, with their argument sizes.
const std::map<std::pair<std::uint8_t, std::uint8_t>, std::size_t> kArgumentBytes{
    {{15, 1}, 12}, {{15, 7}, 7}, {{15, 8}, 5},  {{14, 1}, 7},  {{14, 8}, 4},
    {{14, 16}, 0}, {{14, 18}, 8}, {{14, 23}, 9}, {{14, 25}, 9}, {{41, 9}, 10},
};

// Splits a stored sequence, found by using the instance number as the table index, into its
// elements. Each starts with a big-endian length that counts neither itself nor the two flag bytes
// at the end.
std::vector<Element> elementsOf(std::uint16_t instance) {
    const kernel::SequenceDefinition& definition = kStoredSequences[instance];
    std::vector<Element> elements;
    std::size_t offset = 0;
    while (offset < definition.size) {
        const std::uint8_t* at = definition.elements + offset;
        const std::uint16_t length = byteorder::load_be16(at);
        Element element{{at[3], at[4]}, static_cast<std::int16_t>(byteorder::load_be16(at + 5)), {}, 0};
        // The length covers five bytes before the arguments, so it must be at least 5. With four
        // argument bytes it is 9: the arguments are bytes 7 to 10, the flags 11 and 12, and the
        // next element starts at 13.
        element.arguments.assign(at + 7, at + 2 + length);
        element.flags = byteorder::load_be16(at + 2 + length);
        elements.push_back(element);
        offset += length + 4u;
    }
    // The loop also ends when a wrong length carries the offset past the end, so only an exact
    // match shows that the lengths add up.
    EXPECT_EQ(offset, definition.size) << instance;
    return elements;
}

bool isWindowCall(CallIdentifier call) { return call.module == 15; }
bool isGraphicCall(CallIdentifier call) { return call.module == 14; }

TEST(NoticeSequences, EveryElementCallsADrawingOperationWithItsArgumentRecord) {
    for (std::uint16_t instance = 63; instance <= 72; ++instance) {
        const std::vector<Element> elements = elementsOf(instance);
        // Must stop the test here, since back() needs at least one element.
        ASSERT_FALSE(elements.empty()) << instance;
        EXPECT_NE(elements.back().flags & kernel::SEQ_LAST, 0) << instance;
        if (instance != 64 && instance != 65) {
            EXPECT_EQ(elements.back().call, kGraphicMoveto) << instance << " ends at the current position";
        }
        for (const Element& element : elements) {
            // A call missing from the table fails the test at once, because the size is read
            // through the iterator afterwards.
            const auto size = kArgumentBytes.find({element.call.module, element.call.method});
            ASSERT_NE(size, kArgumentBytes.end()) << instance << ": {" << int{element.call.module} << ", "
                                                   << int{element.call.method} << "}";
            EXPECT_EQ(element.arguments.size(), size->second) << instance;
            if (isWindowCall(element.call)) {
                EXPECT_TRUE(element.instance >= 27 && element.instance <= 29) << instance;
            } else if (isGraphicCall(element.call)) {
                EXPECT_TRUE(element.instance >= 63 && element.instance <= 65) << instance;
            } else {
                // Only the text call is left here. It is addressed to the module as a whole, so
                // the graphic context is checked in its first argument word instead.
                EXPECT_EQ(element.instance, kernel::kWholeModule) << instance;
                EXPECT_TRUE(element.word(0) >= 63 && element.word(0) <= 65) << instance;
            }
        }
    }
}

TEST(NoticeSequences, RegistrationSequencesOpenContexts63To65OnWindows28To29) {
    // Maps each sequence to the window it installs and the graphic context it opens on it; 64 goes
    // with window 27, not 28.
    const std::map<std::uint16_t, std::pair<std::int16_t, std::int16_t>> opened{
        {63, {28, 63}}, {64, {27, 64}}, {65, {29, 65}}};
    for (const auto& [instance, windowAndContext] : opened) {
        const std::vector<Element> elements = elementsOf(instance);
        ASSERT_GE(elements.size(), 2u);
        EXPECT_EQ(elements[0].call, kWindowInstall);
        EXPECT_EQ(elements[0].instance, windowAndContext.first);
        EXPECT_EQ(elements[0].word(4), -2512) << "no neighbour";
        EXPECT_EQ(elements[1].call, kGraphicInstall);
        EXPECT_EQ(elements[1].instance, windowAndContext.second);
        EXPECT_EQ(elements[1].arguments[0], 1) << "on a window";
        // A single byte comes first in this record, so the window number sits at odd offset 1,
        // where word() cannot read it.
        EXPECT_EQ(static_cast<std::int16_t>(byteorder::load_be16(&elements[1].arguments[1])), windowAndContext.first);
        EXPECT_TRUE(byteorder::load_be16(&elements[1].arguments[3]) <= 3) << "an attribute set that exists";
    }
}

// A window stays on the 240 by 64 display, and a resize never asks for more
// than the bitmap the window was installed with.
TEST(NoticeSequences, WindowsKeepWithinTheDisplayAndTheirBitmaps) {
    // Installed width and height by window number, filled from 63 to 65 before the later sequences
    // are compared with them.
    std::map<std::int16_t, std::pair<std::int16_t, std::int16_t>> bitmaps;
    for (std::uint16_t instance = 63; instance <= 65; ++instance) {
        const Element install = elementsOf(instance)[0];
        const std::int16_t x = install.word(0), y = install.word(1), width = install.word(2), height = install.word(3);
        // The far edges are exclusive: x 200 with width 40 gives 240 and still fits.
        EXPECT_TRUE(x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= 240 && y + height <= 64) << instance;
        bitmaps[install.instance] = {width, height};
    }
    for (std::uint16_t instance = 66; instance <= 72; ++instance) {
        const std::vector<Element> elements = elementsOf(instance);
        EXPECT_EQ(elements[0].call, kGraphicClear) << instance;
        // Holds the latest resize in this sequence. Until there is one it is zero, and a move is
        // then checked for its top left corner only.
        std::pair<std::int16_t, std::int16_t> size{};
        int changes = 0;
        for (const Element& element : elements) {
            if (element.call == kWindowResize) {
                size = {element.word(0), element.word(1)};
                // at() throws for a window that none of the three registration sequences
                // installed, which fails the test.
                const auto& bitmap = bitmaps.at(element.instance);
                EXPECT_TRUE(size.first > 0 && size.first <= bitmap.first) << instance;
                EXPECT_TRUE(size.second > 0 && size.second <= bitmap.second) << instance;
                ++changes;
            } else if (element.call == kWindowMove) {
                EXPECT_TRUE(element.word(0) >= 0 && element.word(0) + size.first <= 240) << instance;
                EXPECT_TRUE(element.word(1) >= 0 && element.word(1) + size.second <= 64) << instance;
                ++changes;
            }
        }
        // Resizes and moves are counted together, so the total is two whatever their mix; sequence
        // 70 must leave its window's size and place alone.
        EXPECT_EQ(changes, instance == 70 ? 0 : 2) << instance;
    }
}

}  // namespace
}  // namespace romdata
