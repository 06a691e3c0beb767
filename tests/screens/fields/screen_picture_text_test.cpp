// The captions of the screens' stored pictures written by the real graphics
// and text modules: each caption lies wholly within the window of its
// context, else its text output fails and with it the picture and the
// construction of the menu that starts it.

#include <vector>

#include "data/sequences/stored_sequences.h"
#include "platform/byteorder/byte_order.h"
#include "tests/screens/fields/field_fixture.h"

namespace screens::field_testing {
namespace screen_picture_text_test {

constexpr kernel::CallIdentifier kContextInstall{14, 1};
constexpr kernel::CallIdentifier kContextRemove{14, 2};
constexpr kernel::CallIdentifier kTextOutLite{41, 9};

struct PictureCall {
    kernel::CallIdentifier call;
    Instance instance;
    std::vector<std::uint8_t> arguments;
    Result run() { return method()(instance, arguments.empty() ? kNoArgument : kernel::argumentOf(arguments.data())); }
    kernel::Method method() const {
        if (call == kContextInstall) return graphics::graphic_install;
        return call == kContextRemove ? graphics::graphic_remove : graphics::typograph_textOutLite;
    }
};

// The picture's context installs, text outputs and context removals.
std::vector<PictureCall> textCallsOf(std::uint16_t picture) {
    const kernel::SequenceDefinition& definition = romdata::kStoredSequences[picture];
    std::vector<PictureCall> calls;
    for (std::size_t offset = 0; offset < definition.size;) {
        const std::uint8_t* at = definition.elements + offset;
        const std::uint16_t length = byteorder::load_be16(at);
        const PictureCall call{{at[3], at[4]}, static_cast<Instance>(byteorder::load_be16(at + 5)),
                               std::vector<std::uint8_t>(at + 7, at + 2 + length)};
        if (call.call == kContextInstall || call.call == kContextRemove || call.call == kTextOutLite) {
            calls.push_back(call);
        }
        offset += length + 4u;
    }
    return calls;
}

bool writesText(const std::vector<PictureCall>& calls) {
    for (const PictureCall& call : calls) {
        if (call.call == kTextOutLite) return true;
    }
    return false;
}

std::vector<std::int16_t> windowsOf(const std::vector<PictureCall>& calls) {
    std::vector<std::int16_t> windows;
    for (const PictureCall& call : calls) {
        if (call.call != kContextInstall) continue;
        const auto window = static_cast<std::int16_t>(byteorder::load_be16(call.arguments.data() + 1));
        if (window != 0) windows.push_back(window);
    }
    return windows;
}

TEST_F(FieldTest, EveryCaptionOfTheStoredPicturesLiesWithinItsWindow) {
    withFields([] {
        int captions = 0;
        for (std::uint16_t picture = 2; picture <= 62; ++picture) {
            std::vector<PictureCall> calls = textCallsOf(picture);
            if (!writesText(calls)) continue;
            SCOPED_TRACE(::testing::Message() << "picture " << picture);
            const std::vector<std::int16_t> windows = windowsOf(calls);
            for (const std::int16_t window : windows) ASSERT_EQ(graphics::window_install(window, kNoArgument), 0);
            for (PictureCall& call : calls) {
                const Result result = call.run();
                EXPECT_EQ(result, 0)
                    << "call {" << int{call.call.module} << ", " << int{call.call.method} << "}";
                captions += call.call == kTextOutLite ? 1 : 0;
            }
            for (const std::int16_t window : windows) EXPECT_EQ(graphics::window_remove(window, kNoArgument), 0);
        }
        EXPECT_GT(captions, 10) << "the pictures were read";
    });
}

}  // namespace screen_picture_text_test
}  // namespace screens::field_testing
