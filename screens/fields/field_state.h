#pragma once
// The Field module's RAM and the operations its files share: one state per
// field, the module variables, the field handle with its entry checks, the
// life-cycle steps the drawing and the editor services call, and drawing.

#include <array>
#include <cstdint>
#include <string_view>

#include "data/screens/objects/field_definitions.h"
#include "input/views/numview.h"
#include "kernel/core/framework_call.h"
#include "screens/fields/field.h"
#include "screens/fields/field_graphics.h"

namespace screens::detail {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

using FieldRectangle = Rect;

inline constexpr std::size_t kEditRoom = 256;

struct FieldState {
    std::int16_t installed;  // kFieldInstalled or 0
    std::int16_t graphicContext;
    std::int16_t primaryParameter;
    std::uint16_t elementIndex;
    std::int16_t cachedValue;
    std::int16_t shownText;
    std::int16_t numericView;
    std::int16_t unit;  // kViewOwnUnit: the numeric view's own unit
    std::int16_t textCursor;
    std::int16_t scrollX;
    std::int16_t scrollY;
    FieldRectangle rectangle;
    std::uint8_t presentation;
    // What an editor gave the field, copied.
    bool hasShownValue;
    input::NumberValue shownValue;
    bool hasEditString;
    std::array<char, kEditRoom> editString;
    std::uint16_t editLength;
    // The element an editor converts and edits in a field that shows every
    // element of its parameter; kAllElements: none.
    std::uint16_t editedElement = kAllElements;
    std::int16_t window;
    bool asleep;
    std::uint8_t currentStyle;  // display style 0 to 5
    std::uint8_t drawingLevel;  // 0 nothing, 1 requested, 2 in the window, 3 on the display
    std::uint8_t objectState;   // ObjectState
    bool actionsRegistered;
    bool textCursorOn;
    bool opticInstalled;  // window (if own), graphic context and text cursor exist
    bool constructDrawing;
    std::uint8_t pendingGeometry;  // bits 0 x, 1 y, 2 width, 3 height
    std::int16_t blinkLink;        // next field on the blink list, kEndOfList at the end
};

namespace ObjectState {
enum : std::uint8_t { installed = 0, hiddenOffline = 1, hiddenOnline = 2, shownOffline = 3, shownOnline = 4 };
}

inline constexpr std::int16_t kFieldInstalled = -1;
inline constexpr std::int16_t kModuleReady = -1;
inline constexpr std::int16_t kEndOfList = -6;
inline constexpr std::int16_t kNoneNumber = -6;
inline constexpr Instance kNoCurrentField = -2;

struct FieldModule {
    std::int16_t ready;            // kModuleReady after Init
    Instance currentField;         // the field of the latest call naming one; kNoCurrentField
    std::uint8_t blinkPhase;       // 0 or 1
    std::int16_t blinkListHead;    // kEndOfList: empty
    bool blinkTimerStarted;
    const FieldDefinitionTable* definitions;
    std::array<FieldState, kFields> states;
};

FieldModule& fieldModule();

inline constexpr const char* kFieldSource = "FIELD";

struct FieldHandle {
    Instance field;
    const FieldDefinition* definition;
    FieldState* state;
};

bool isField(Instance instance);
FieldHandle handleOf(Instance field);
void forgetCurrentField();

// What the argument of a method must be.
enum class ArgumentRule { needed, none, either };

// The instance checks that open every single-field method, in their order:
// 2310, 2311, 2312, 2313, 2301 or 2302, the handle, 2315.
Result enterField(Instance instance, Argument argument, ArgumentRule rule, FieldHandle& handle);
Result checkMethodAllowed(std::uint8_t slot, std::uint8_t code, std::uint8_t state, std::int16_t kind,
                          std::uint8_t mode);

const FieldStyle& styleNumbered(std::uint16_t number);
const FieldStyle& currentStyle(const FieldHandle& h);
bool blinkPhaseMatches(const FieldHandle& h);

// Life cycle (field_life_cycle.cpp, field_actions.cpp).
Result readCachedValue(const FieldHandle& h);
Result calcSelection(const FieldHandle& h, std::uint8_t& style);
Result calcNumview(const FieldHandle& h, std::int16_t& view);
Result applySelect(const FieldHandle& h, std::uint8_t mode, std::uint8_t code);
Result actionInstall(const FieldHandle& h);
Result actionRemove(const FieldHandle& h);
Result opticInstall(const FieldHandle& h);
Result opticRemove(const FieldHandle& h);
Result eraseRectangle(const FieldHandle& h, const Rect& area);
// Takes the text cursor off the picture (it may stand outside the field's
// rectangle, an underline below the text) and gives it back.
Result removeTextCursor(FieldState& s);

// Drawing (field_drawing.cpp).
Rect drawingRectangle(const FieldHandle& h);
Rect textPosition(const FieldHandle& h);  // x, y of the text; width and height unused
Result showSingle(const FieldHandle& h, std::uint8_t mode);
Result showBackground(const FieldHandle& h);
Result showSelection(const FieldHandle& h, const Rect* valueRectangle);
Result shortenOutput(const FieldHandle& h, std::string_view text, Rect& drawn);
// A number its view printed (`printed` kDone) or could not print (4353).
Result drawNumber(const FieldHandle& h, Result printed, std::string_view number, Rect& drawn);
// The value or text given from outside, drawn. Called as a method they
// make the field shown; from a redraw of a hidden field they leave it
// hidden and off the display.
Result showValueNow(const FieldHandle& h, std::uint8_t mode, bool asMethod);
Result showTextNow(const FieldHandle& h, std::uint8_t mode, bool asMethod);
Result drawEditString(const FieldHandle& h);
// What an edit string shows in its field: in a field that shows every
// element of its parameter, the string stands in the edited element's place
// among the others, padded to that element's width; `cursorShift` is what
// the string's cursor index moves by. Otherwise the string itself.
struct EditPicture {
    std::array<char, kEditRoom> room{};
    std::string_view text;
    int cursorShift = 0;
};
Result editPictureOf(const FieldHandle& h, std::string_view edit, EditPicture& picture);
Result viewDescription(const FieldHandle& h, input::NumericViewRecord& description, bool& ownView);

// The rules of drawing, apart from the drawing.
// The view request text of a value: "view,Pparameter,Xelement[,Awbase][,Uwunit]]".
std::size_t viewRequestText(int view, int parameter, int element, bool withTextBase, int textBase, int unit,
                            std::array<char, 48>& text);
// Whether the mark is inverted: inverse differs from (inverse blinks in the
// matching blink phase).
constexpr bool markInverted(std::uint8_t styleFlags, bool phaseMatches) {
    const bool inverse = (styleFlags & StyleFlag::inverse) != 0;
    const bool blinking = (styleFlags & StyleFlag::inverseBlinks) != 0 && phaseMatches;
    return inverse != blinking;
}
// Where an image of the given size lies in the field by its alignment.
void alignImage(const Rect& field, std::int16_t width, std::int16_t height, std::uint8_t alignment, std::int16_t& x,
                std::int16_t& y);
// The scroll position that keeps the cursor in view. The cursor at (cx, cy)
// from the text's start, cw by ch; the text tw by th; the field W by H.
struct ScrollGeometry {
    int cx, cy, cw, ch, tw, th, W, H;
};
void computeScroll(const ScrollLimits& limits, const ScrollGeometry& g, std::int16_t& sx, std::int16_t& sy);

}  // namespace screens::detail
