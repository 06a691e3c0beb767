/*
 * Holds the one table of module methods that the parameter actions call through, filled with the
 * real methods at start-up. Installing another table redirects later calls made through
 * actionOutputs.
 */
#include "extension/actions/action_outputs.h"

#include "graphics/display/colour.h"
#include "graphics/display/sheet.h"
#include "graphics/windows/window.h"
#include "input/notice/notice.h"
#include "input/text/text.h"
#include "kernel/core/agency.h"
#include "screens/fields/field.h"

namespace extension {
namespace {

ActionOutputs activeOutputs = extension_standardActionOutputs();

}  // namespace

ActionOutputs extension_standardActionOutputs() {
    // The entries are matched to the struct's fields by position, and since all have the same type
    // a swapped pair still compiles.
    return {graphics::colour_changeSet,     graphics::colour_setColour, graphics::sheet_updateColours,
            graphics::sheet_updateBgColour, screens::field_show,        screens::field_hide,
            screens::field_construct,       screens::field_destruct,    graphics::window_move,
            graphics::window_active,        graphics::window_hidden,    kernel::agency_setTime,
            kernel::agency_resetTime,       kernel::agency_removeTime,  input::notice_setTimerValue,
            input::notice_setBehaviour,     input::text_stripString};
}

// The table is copied, so the caller's own need not outlive the call.
void extension_useActionOutputs(const ActionOutputs& outputs) { activeOutputs = outputs; }

const ActionOutputs& actionOutputs() { return activeOutputs; }

}  // namespace extension
