// The screens' stored pictures read element by element: every line,
// rectangle and text is drawn through a context that the picture installed
// on a window, keeps within that window, and every context the picture
// installs is removed again by its end (a context left installed would
// refuse the picture's next run).

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "data/screens/objects/window_definitions.h"
#include "data/sequences/stored_sequences.h"
#include "platform/byteorder/byte_order.h"

namespace romdata {
namespace screen_pictures_test {

using kernel::CallIdentifier;

// One stored call, decoded from its bytes in pictureElements; arguments holds only what follows
// the instance, so the offsets passed to word count from there.
struct PictureElement {
    CallIdentifier call;
    std::int16_t instance;
    std::vector<std::uint8_t> arguments;

    // Joins two bytes, high byte first, into a signed value. The offset may be odd, as after a
    // leading one-byte argument, but offset + 2 must not exceed the argument count, which is not
    // checked here.
    std::int16_t word(std::size_t offset) const {
        return static_cast<std::int16_t>(byteorder::load_be16(arguments.data() + offset));
    }
};

std::vector<PictureElement> pictureElements(std::uint16_t instance) {
    const kernel::SequenceDefinition& definition = kStoredSequences[instance];
    std::vector<PictureElement> elements;
    // The length field counts from byte 2, so the arguments run from byte 7 up to byte 2 + length.
    // A length of 12 gives 7 argument bytes.
    for (std::size_t offset = 0; offset < definition.size;) {
        const std::uint8_t* at = definition.elements + offset;
        const std::uint16_t length = byteorder::load_be16(at);
        PictureElement element{{at[3], at[4]}, static_cast<std::int16_t>(byteorder::load_be16(at + 5)), {}};
        element.arguments.assign(at + 7, at + 2 + length);
        elements.push_back(element);
        // The step covers the length field's own two bytes and two more after the arguments: with
        // length 12 the next element starts 16 bytes on.
        offset += length + 4u;
    }
    return elements;
}

constexpr CallIdentifier kInstall{14, 1};
constexpr CallIdentifier kRemove{14, 2};
constexpr CallIdentifier kLine{14, 18};
constexpr CallIdentifier kRectangle{14, 23};
constexpr CallIdentifier kText{41, 9};

TEST(ScreenPictures, EveryDrawingKeepsWithinTheWindowOfAContextThePictureInstalledAndRemoves) {
    int drawings = 0;
    for (std::uint16_t picture = 2; picture <= 62; ++picture) {
        std::map<std::int16_t, graphics::ScreenRect> open;  // context -> its window's rectangle
        for (const PictureElement& element : pictureElements(picture)) {
            SCOPED_TRACE(::testing::Message() << "picture " << picture << " call {" << int{element.call.module}
                                              << ", " << int{element.call.method} << "}");
            // Calls to module 14 name their context as the instance; a text goes to module 41 and
            // carries it in its first argument word.
            const std::int16_t context = element.call == kText ? element.word(0) : element.instance;
            if (element.call == kInstall) {
                const std::int16_t window = element.word(1);
                // An assertion that ends the test, because the number indexes WindowDefinitions
                // below.
                ASSERT_TRUE(window >= 0 && window < static_cast<std::int16_t>(graphics::kWindows));
                EXPECT_FALSE(open.contains(context)) << "installed twice";
                open[context] = WindowDefinitions[static_cast<std::size_t>(window)].defaultRect;
                continue;
            }
            if (element.call.module != 14 && !(element.call == kText)) continue;
            // Holds for each remaining module 14 call, including those whose coordinates are not
            // compared, and for removal, so a second removal fails too.
            ASSERT_TRUE(open.contains(context)) << "context " << context << " is not installed";
            const graphics::ScreenRect& window = open.at(context);
            if (element.call == kRemove) {
                open.erase(context);
            } else if (element.call == kLine) {
                // The arguments are two x, y pairs at bytes 0 and 4. End points are pixels, hence
                // the strict comparison: in a width of 240 the last valid x is 239.
                for (const std::size_t point : {0u, 4u}) {
                    EXPECT_TRUE(element.word(point) >= 0 && element.word(point) < window.width);
                    EXPECT_TRUE(element.word(point + 2) >= 0 && element.word(point + 2) < window.height);
                }
                ++drawings;
            } else if (element.call == kRectangle) {
                // A leading byte shifts x, y, width and height to bytes 1, 3, 5 and 7. The sum may
                // equal the window's size: x 0 with width 200 just fills 200 pixels.
                EXPECT_TRUE(element.word(1) >= 0 && element.word(1) + element.word(5) <= window.width);
                EXPECT_TRUE(element.word(3) >= 0 && element.word(3) + element.word(7) <= window.height);
                ++drawings;
            } else if (element.call == kText) {
                // Only the text's starting point is compared, not how far its characters reach.
                EXPECT_TRUE(element.word(6) >= 0 && element.word(6) < window.width);
                EXPECT_TRUE(element.word(8) >= 0 && element.word(8) < window.height);
                ++drawings;
            }
        }
        EXPECT_TRUE(open.empty()) << "picture " << picture << " leaves a context installed";
    }
    // Without a count the test would pass on pictures that yield no drawing at all.
    EXPECT_GT(drawings, 0) << "the pictures were read";
}

}  // namespace screen_pictures_test
}  // namespace romdata
