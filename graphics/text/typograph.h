#pragma once
// Typograph (module 41): text output. textOutLite lays a numbered screen
// text out from a start point on its baseline and draws it on a graphic
// context: it reads the text through Text (module 12) with its includes
// expanded, breaks it into lines at the new-line codes "%n" and "%c" (one
// line pitch down: font height plus line gap), places "%%" as one percent
// sign, skips the other codes (view and number codes up to their "]"; a
// number prints nothing) and aligns every line by the view's horizontal
// justification: left, centred on the start x, or ending at it.
//
// The views are the 24 predefined text views by their font and horizontal
// justification, the default view (view 1) kept by LoadDefaults; Textview
// does not yet hand them over. Built: Init, LoadDefaults (slot 6),
// textOutLite (9) and the Error slots. Not built: instances (Install,
// Remove), textOut and queryTextExtent as methods, the text cursor, boxes,
// wrapping and truncating, view and number codes, alignment at a fill
// character (justification 2 is laid out left), vertical justification.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace graphics {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kTypographModule = 41;

namespace TypographCode {
enum : Result {
    notInitialised = 5100,
    notInstalled = 5101,
    noArgument = 5102,
    argumentGiven = 5103,
    notWholeModule = 5107,
    badCode = 5124,
    bufferFull = 5125,
    noDefaults = 5134,
    tooManySegments = 5137,
    noOperation = 5138,
    beyondTable = 10907,
};
}

Result typograph_init(Instance instance, Argument argument);
Result typograph_loadDefaults(Instance instance, Argument argument);
// Instance -2; argument: 10 bytes {i16 graphic context; i16 screen text;
// i16 view, -6 the default; i16 x; i16 y of the baseline}.
Result typograph_textOutLite(Instance instance, Argument argument);
Result typograph_error(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor typographDescriptor;

}  // namespace graphics
