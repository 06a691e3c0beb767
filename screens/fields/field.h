#pragma once
// Field (module 13): the smallest screen object, one rectangle that shows a
// screen parameter as a number (through a numeric view), as a screen text
// (text base + value) or as a fixed label, in one of six display styles.
//
// The module validates and installs its 509 stored definitions, constructs
// a field's visible part (its window when it has one of its own, a graphic
// context and, while an editor works in it, a text cursor), shows, hides,
// takes it online (parameter actions keep it up to date) and offline,
// changes its geometry or parameter, selects its display style through the
// presentation byte, draws it in three layers (background, value, mark) and
// blinks the fields whose style blinks. Editors put a field to sleep, write
// and scroll their edit string in it with a text cursor, convert between
// strings and values through its numeric view and wake it again.
//
// What an editor hands over (a value to show, an edit string) is copied
// into the field's own state, so the caller's memory may go away.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "screens/fields/field_definitions.h"
#include "input/views/numview.h"
#include "screens/screen_object.h"

namespace screens {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kFieldModule = 13;
inline constexpr std::uint8_t kFieldToggle = 31;
// The blink timer: a toggle call every 40 Agency ticks, through this queue.
inline constexpr std::uint16_t kBlinkPeriod = 40;
inline constexpr Instance kBlinkQueue = 0;

namespace FieldCode {
enum : Result {
    initInstance = 2300,
    argumentMissing = 2301,
    argumentGiven = 2302,
    notInitialised = 2310,
    wholeModule = 2311,
    noCurrentField = 2312,
    instanceRange = 2313,
    badMode = 2314,
    notInstalled = 2315,
    alreadyInstalled = 2316,
    constructed = 2318,
    notShown = 2319,
    windowBackground = 2335,
    parameterChange = 2337,
    valueParameters = 2330,
    selectParameterKind = 2331,
    opticParameterKind = 2332,
    selectSource = 2333,
    opticSource = 2334,
    styleSequence = 2338,
    styleImage = 2339,
    labelText = 2340,
    secondaryParameter = 2342,
    selectParameter = 2343,
    window = 2344,
    primaryParameter = 2346,
    opticParameter = 2347,
    width = 2348,
    height = 2349,
    lineWidth = 2350,
    numericView = 2351,
    scrollParameter = 2352,
    imageMissing = 2354,
    imageAlignment = 2355,
    styleNumber = 2356,
    scrollRecord = 2357,
    scrollLimits = 2358,
    scrollTriggers = 2359,
    scrollSteps = 2360,
    badUnit = 2361,
    badSelectCode = 2362,
    notAllowed = 2363,
    unknownMethod = 2364,
    secondaryEdit = 2365,
    noString = 2366,
    undefinedMethod = 2370,
    undefinedWithBadInstance = 2371,
    noCurrentDefinition = 2375,
    noCurrentState = 2376,
    otherParameter = 2380,
    otherSelectParameter = 2381,
    nothingChanged = 2382,
    doesNotFit = 2390,
    outOfTable = 10907,
};
}

// The argument records of the editor services.
struct ShowValueArgument {
    std::uint8_t mode;
    const input::NumberValue* value;  // nullptr: show the parameter again
};
struct ShowTextArgument {
    std::uint8_t mode;
    std::int16_t text;  // -6: the label's own text, or none
};
struct SwitchUnitArgument {
    std::uint8_t mode;
    std::int16_t unit;  // 0 or more, or kViewOwnUnit
};
inline constexpr std::int16_t kViewOwnUnit = -1300;
// CheckSize: a string and its length; nullptr the stored edit string.
struct EditString {
    const char* string;
    std::uint16_t length;
};
struct WriteStringArgument {
    const char* string;  // nullptr: the stored edit string
    std::uint16_t length;
    std::uint8_t cursorKind;   // 1 a box, 2 an underline, other the font's cursor glyph
    std::int16_t cursorIndex;  // negative: no cursor
};
struct BinaryToStringArgument {
    const input::NumberValue* value;
    std::int16_t textParameter;  // -6 none
    // The text parameter's element; without one, in a field that shows
    // every element, the element the value belongs to.
    std::uint16_t element;
    char* output;
    input::NumberPositions* positions;  // nullptr none
    std::uint16_t size;                 // in: room; out: length written
};
struct StringToBinaryArgument {
    input::NumberValue* value;  // its value type is read, the value written
    const char* string;
    std::uint16_t length;
    std::int16_t unitChoice;  // -6: no unit text may follow
};
// GetViewInfo: the first eight special texts of the number format of the
// field's numeric view (mantissa plus and minus, exponent plus and minus,
// decimal point, group separator, exponent mark, skipped blank).
using ViewInfo = std::array<std::int16_t, 8>;

Result field_init(Instance instance, Argument argument);
Result field_install(Instance instance, Argument argument);
Result field_remove(Instance instance, Argument argument);
Result field_error(Instance instance, Argument argument);
Result field_control(Instance instance, Argument argument);      // ControlArgument
Result field_change(Instance instance, Argument argument);       // ChangeArgument
Result field_select(Instance instance, Argument argument);       // SelectArgument
Result field_show(Instance instance, Argument argument);         // {u8 mode}
Result field_hide(Instance instance, Argument argument);         // {u8 mode}
Result field_construct(Instance instance, Argument argument);    // ConstructArgument
Result field_destruct(Instance instance, Argument argument);     // {u8 mode}
Result field_online(Instance instance, Argument argument);       // {u8 mode}
Result field_offline(Instance instance, Argument argument);      // none
Result field_getScreenInfo(Instance instance, Argument argument);  // ScreenInfo, filled
Result field_showValue(Instance instance, Argument argument);    // ShowValueArgument
Result field_showText(Instance instance, Argument argument);     // ShowTextArgument
Result field_switchUnit(Instance instance, Argument argument);   // SwitchUnitArgument
Result field_sleep(Instance instance, Argument argument);        // none
Result field_wakeup(Instance instance, Argument argument);       // {u8 mode}
Result field_checkSize(Instance instance, Argument argument);    // EditString
Result field_writeString(Instance instance, Argument argument);  // WriteStringArgument
Result field_binaryToString(Instance instance, Argument argument);  // BinaryToStringArgument
Result field_stringToBinary(Instance instance, Argument argument);  // StringToBinaryArgument
Result field_getViewInfo(Instance instance, Argument argument);  // ViewInfo, filled
Result field_registerAgency(Instance instance, Argument argument);
Result field_toggle(Instance instance, Argument argument);
Result field_cursorToggle(Instance instance, Argument argument);
Result field_displayEvent(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor fieldDescriptor;

// The definitions the module works from at its next Init: the stored ones
// unless another table is named (a table built for a test).
void field_useDefinitions(const FieldDefinitionTable& definitions);
// The definitions the module works from.
const FieldDefinitionTable& field_definitions();

// For read-out.
std::uint8_t field_blinkPhase();
bool field_isInstalled(Instance field);
std::uint8_t field_currentStyle(Instance field);
std::int16_t field_numericView(Instance field);
std::int16_t field_cachedValue(Instance field);
std::uint8_t field_objectState(Instance field);
std::uint8_t field_drawingLevel(Instance field);
std::uint8_t field_presentation(Instance field);
bool field_actionsRegistered(Instance field);
std::int16_t field_graphicContext(Instance field);
std::int16_t field_scrollX(Instance field);

}  // namespace screens
