// Drawing into the notice windows through Graphic, Typograph and Window.

#include <array>

#include "graphics/text/typograph.h"
#include "graphics/windows/window.h"
#include "input/notice/notice_actions.h"
#include "platform/byteorder/byte_order.h"

namespace input::detail {
namespace {

using namespace kernel;

constexpr CallIdentifier kGraphicClear{14, 16};
constexpr CallIdentifier kTextOut{graphics::kTypographModule, 8};
constexpr CallIdentifier kWindowUpdate{graphics::kWindowModule, graphics::WindowMethod::update};
constexpr CallIdentifier kWindowHidden{graphics::kWindowModule, graphics::WindowMethod::hidden};
// Text view 0: font 0, left-justified, the start point on the baseline.
constexpr std::int16_t kNoticeView = 0;
// These two values go into the third byte of the update record and are the only difference between
// showWindow and redrawWindow.
constexpr std::uint8_t kShowHidden = 1;
constexpr std::uint8_t kLeaveHidden = 0;

// Both text routines end here. Any result that is not a failure becomes kDone, as in the other
// helpers of this file, so callers can simply compare with kDone.
Result textOut(graphics::TextSource source) {
    graphics::TextOutRequest request{source, 0, 0, {}};
    const Result drawn = callRegistered(kTextOut, kWholeModule, argumentOf(&request));
    return isFailure(drawn) ? drawn : kDone;
}

}  // namespace

Result clearContext(std::int16_t context) {
    const Result cleared = callRegistered(kGraphicClear, context, kNoArgument);
    return isFailure(cleared) ? cleared : kDone;
}

Result drawUserErrorText(std::int16_t context, std::int16_t userError) {
    using graphics::TextOutFlag::textNumber;
    using graphics::TextOutFlag::view;
    // Without the position flag the two zero coordinates are not a start point. User error 100 is
    // drawn as text 752.
    return textOut({context, static_cast<std::uint8_t>(view | textNumber), nullptr,
                    static_cast<std::int16_t>(userError + kUserErrorTextBase), kNoticeView, -1, nullptr, 0, 0, 0});
}

Result drawText(std::int16_t context, std::int16_t text, const char* string, std::int16_t x, std::int16_t y) {
    using namespace graphics::TextOutFlag;
    // A string takes precedence: if one is given, the text number is passed along but not flagged
    // as the source. The parameter hides the flag of the same name, so the flag has to be written
    // with its full namespace.
    const std::uint8_t source = string != nullptr ? std::uint8_t{graphics::TextOutFlag::string} : std::uint8_t{textNumber};
    return textOut({context, static_cast<std::uint8_t>(view | position | source), nullptr, text, kNoticeView, -1,
                    string, x, y, 0});
}

Result updateWindow(std::int16_t window, std::uint8_t showHidden) {
    // The record is built byte by byte, a big-endian 16-bit zero followed by the flag, so its
    // layout depends neither on the host's byte order nor on struct padding.
    std::array<std::uint8_t, 3> record{};
    byteorder::store_be16(record.data(), 0);
    record[2] = showHidden;
    const Result updated = callRegistered(kWindowUpdate, window, argumentOf(record.data()));
    return isFailure(updated) ? updated : kDone;
}

// A hidden window is shown as passive and brought to the display.
Result showWindow(std::int16_t window) { return updateWindow(window, kShowHidden); }

Result redrawWindow(std::int16_t window) { return updateWindow(window, kLeaveHidden); }

Result hideWindow(std::int16_t window) {
    // This record has only the 16-bit word, with no flag byte after it.
    std::array<std::uint8_t, 2> alone{};
    byteorder::store_be16(alone.data(), 0);
    const Result hidden = callRegistered(kWindowHidden, window, argumentOf(alone.data()));
    return isFailure(hidden) ? hidden : kDone;
}

}  // namespace input::detail
