// The captions of the screens' stored pictures written by the real graphics
// and text modules: each caption lies wholly within the window of its
// context, else its text output fails and with it the picture and the
// construction of the menu that starts it.

#include <map>
#include <set>
#include <vector>

#include "data/screens/navigation/menu_definitions.h"
#include "data/screens/navigation/menu_task_lists.h"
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

// The full-screen windows (0, and 1 of the digital scan) end in the softkey
// row, which starts under the rule in row 53: a caption of a page's picture
// that reaches below the rule runs into the softkey labels.
constexpr std::int16_t kSoftkeyRule = 53;
constexpr std::uint8_t kNoBackground = 3;

bool isFullScreenWindow(std::int16_t window) { return window == 0 || window == 1; }

// The remote-control screens (pictures 50 to 54) label SK1 and SK2, keys
// without a label of their own, with their marks in the softkey row.
bool isKeyMark(std::uint16_t picture, std::int16_t text) {
    return picture >= 50 && picture <= 54 && (text == 250 || text == 251);
}

TEST_F(FieldTest, NoCaptionOfAFullScreenPictureReachesIntoTheSoftkeyRow) {
    withFields([] {
        int captions = 0;
        for (std::uint16_t picture = 2; picture <= 62; ++picture) {
            std::map<Instance, std::int16_t> windowOf;  // context -> window
            for (const PictureCall& call : textCallsOf(picture)) {
                if (call.call == kContextInstall) {
                    windowOf[call.instance] = static_cast<std::int16_t>(byteorder::load_be16(call.arguments.data() + 1));
                }
                if (call.call != kTextOutLite) continue;
                const auto word = [&](std::size_t at) {
                    return static_cast<std::int16_t>(byteorder::load_be16(call.arguments.data() + at));
                };
                if (!isFullScreenWindow(windowOf[word(0)]) || isKeyMark(picture, word(2))) continue;
                graphics::TextExtentQuery query{};
                query.source = {-6,      graphics::TextOutFlag::textNumber | graphics::TextOutFlag::view |
                                             graphics::TextOutFlag::position,
                                nullptr, word(2), word(4), -1, nullptr, word(6), word(8), 0};
                query.limit = {0, 0, 240, 64};
                ASSERT_EQ(graphics::typograph_queryTextExtent(kernel::kWholeModule, kernel::argumentOf(&query)), 1)
                    << "picture " << picture << " text " << word(2);
                EXPECT_LT(query.extent.y + query.extent.height - 1, kSoftkeyRule)
                    << "picture " << picture << " text " << word(2) << " ends in row "
                    << query.extent.y + query.extent.height - 1;
                ++captions;
            }
        }
        EXPECT_GT(captions, 10) << "the pictures were read";
    });
}

// A field on a full-screen menu's window (its menu's, window 0 or 1) ends
// above the softkey row and its rule; the choice lists' items (375 on)
// stand on their pop-ups' windows, the softkey labels in the row. A scale
// image ends in a line that draws the rule again, and a field without
// background draws nothing over it.
TEST(StoredFieldPlaces, NoFieldOfAFullScreenMenuReachesIntoTheSoftkeyRow) {
    constexpr std::size_t kFirstListItem = 375;
    // The remote pages name their selected element in the places of the
    // fifth and sixth softkeys' labels, which they leave free.
    const std::set<std::size_t> inTheSoftkeyRow{271, 272, 273, 274};
    for (std::size_t n = 1; n < kFirstListItem; ++n) {
        if (inTheSoftkeyRow.contains(n)) continue;
        const FieldDefinition& d = romdata::kFieldDefinitions[n];
        const FieldStyle& style = romdata::kFieldStyleTable[d.styles[0]];
        if (style.image >= 0 || backgroundKind(style) == kNoBackground) continue;
        if (hasOwnWindow(d) || !(d.window == -6 || isFullScreenWindow(d.window))) continue;
        EXPECT_LT(d.y + d.height - 1, kSoftkeyRule) << "field " << n << " ends in row " << d.y + d.height - 1;
    }
}

// A value whose page picture names it: the caption stands in the value's
// rows left of it, or above it within its columns (a column of states); a
// unit the value's view leaves out stands in its rows right of it.
// The frequency page's three knob progressions (in use, kept for CW and
// SSB, kept for the others) and the test page's module states each have
// their own caption and show their own parameter.
enum class Placement : std::uint8_t { beside, above, after };
struct CaptionedValue {
    std::uint16_t picture;
    std::int16_t text;
    std::size_t field;
    std::int16_t parameter;
    std::uint16_t element;
    Placement placement;
};

// Whether a menu whose picture it is builds the field.
bool builtWithPicture(std::uint16_t picture, std::size_t field) {
    constexpr kernel::CallIdentifier kFieldControl{13, 6};
    for (std::size_t menu = 0; menu < romdata::kMenuDefinitions.size(); ++menu) {
        if (romdata::kMenuDefinitions[menu].constructMacro != static_cast<std::int16_t>(picture)) continue;
        const MenuTaskList& list = romdata::kMenuTaskLists[menu];
        for (std::uint16_t i = 0; i < list.count; ++i) {
            if (list.tasks[i].callIdentifier == kFieldControl && list.tasks[i].instance == static_cast<std::int16_t>(field)) {
                return true;
            }
        }
    }
    return false;
}

TEST(StoredPictureCaptions, EachCaptionedValueShowsItsParameterWhereItsCaptionNamesIt) {
    const std::vector<CaptionedValue> values{
        {42, 574, 298, 125, 0, Placement::beside}, {42, 451, 300, 126, 0, Placement::beside},
        {42, 452, 302, 127, 0, Placement::beside}, {35, 453, 245, 8, 12, Placement::above},
        {35, 454, 247, 8, 14, Placement::above},   {35, 455, 248, 8, 15, Placement::above},
        {35, 456, 250, 8, 17, Placement::above},   {35, 457, 251, 8, 18, Placement::above},
        {35, 458, 252, 8, 19, Placement::above},
        {38, 495, 295, 49, 0, Placement::beside},  {38, 498, 297, 31, 0, Placement::beside},
        {38, 496, 294, 134, 0, Placement::beside}, {38, 497, 296, 135, 0, Placement::beside},
        {41, 418, 311, 103, 0, Placement::beside}, {41, 417, 312, 102, 0, Placement::beside},
        {41, 389, 313, 104, 0, Placement::beside},
        {46, 574, 331, 125, 0, Placement::beside}, {46, 575, 332, 128, 0, Placement::beside},
        {46, 253, 332, 128, 0, Placement::after},  {46, 577, 333, 131, 0, Placement::beside},
        {46, 578, 334, 132, 0, Placement::beside},
    };
    for (const CaptionedValue& v : values) {
        SCOPED_TRACE(::testing::Message() << "picture " << v.picture << " text " << v.text << " field " << v.field);
        const FieldDefinition& d = romdata::kFieldDefinitions[v.field];
        EXPECT_TRUE(builtWithPicture(v.picture, v.field));
        EXPECT_EQ(d.primaryParameter, v.parameter);
        EXPECT_EQ(d.elementIndex, v.element);
        int found = 0;
        for (const PictureCall& call : textCallsOf(v.picture)) {
            const auto word = [&](std::size_t at) {
                return static_cast<std::int16_t>(byteorder::load_be16(call.arguments.data() + at));
            };
            if (call.call != kTextOutLite || word(2) != v.text) continue;
            ++found;
            const std::int16_t left = word(6);
            const auto top = static_cast<std::int16_t>(word(8) - 6);  // the caption's baseline lies 6 below its top
            if (v.placement == Placement::beside) {
                EXPECT_EQ(top, d.y);
                EXPECT_LT(left, d.x);
            } else if (v.placement == Placement::after) {
                EXPECT_EQ(top, d.y);
                EXPECT_GE(left, d.x + d.width);
            } else {
                EXPECT_LT(top, d.y);
                EXPECT_GE(left, d.x);
                EXPECT_LT(left, d.x + d.width);
            }
        }
        EXPECT_EQ(found, 1);
    }
}

}  // namespace screen_picture_text_test
}  // namespace screens::field_testing
