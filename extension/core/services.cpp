// The Extension's way to the modules its value operations use.

#include "extension/core/services.h"

#include "input/editing/editor.h"
#include "input/notice/notice.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/machines/automaton.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/store/userbase.h"
#include "paramdb/units/unit.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "screens/navigation/menu.h"
#include "screens/navigation/operation_argument.h"

namespace extension {
namespace {

using namespace kernel;

// Holds the real modules until extension_useServices puts another table in. The helpers below and
// the operations that ask extensionServices() read their entry at the time of the call, so a
// replacement takes effect from the next call on.
ExtensionServices activeServices = extension_standardServices();

}  // namespace

ExtensionServices extension_standardServices() {
    // The entries are matched to the fields of ExtensionServices by position alone. Nearly all
    // have the type kernel::Method, so two swapped entries still compile and call the wrong
    // module; a new field needs its entry at the same place here.
    return {paramdb::parameter_check,    paramdb::parameter_limit,   paramdb::parameter_place_update,
            paramdb::parameter_transfer, paramdb::parameter_getValue, dispatcher_disable,
            dispatcher_enable,           input::notice_showUserError, input::notice_closeUserError,
            dispatcher_exitLoop,         paramdb::unit_convert,       paramdb::userbase_getValue,
            paramdb::userbase_changeValue, input::editor_startSession, input::editor_stopSession,
            input::editor_breakSession,    screens::menu_controlOrder, screens::menu_stopSession,
            screens::menu_up,              screens::menu_isBuilt,      screens::menu_keyPage};
}

// The table is copied whole, so the caller's own may go out of scope, and an entry left null there
// is null for every later call.
void extension_useServices(const ExtensionServices& services) { activeServices = services; }

const ExtensionServices& extensionServices() { return activeServices; }

std::int16_t firstWordOf(Argument argument) { return screens::readOperationArgument(argument).operationWord; }

// The answer comes back through the reference, and a result that is no failure is folded into
// kDone. A caller therefore tests for failure first and uses the value only after that.
Result readElement(std::int16_t parameter, std::uint16_t element, std::int16_t& value) {
    ParameterReadAccess read{kInt16Value, kNone, element, sizeof value, 0, 0, 0, &value};
    const Result r = activeServices.getValue(parameter, argumentOf(&read));
    return isFailure(r) ? r : kDone;
}

Result placeElement(std::int16_t parameter, std::uint16_t element, std::int16_t value) {
    // The block points at this function's own copy of the value, which lives only until the call
    // returns.
    paramdb::ParameterPlaceAccess place{kInt16Value, kNone, 0, element, &value, 0, 0};
    const Result r = activeServices.placeUpdate(parameter, argumentOf(&place));
    return isFailure(r) ? r : kDone;
}

// Hands the result on unchanged, unlike the read and the place: shutdownFrom has to tell
// kAnswerFollows from a finished transfer to know whether to wait for the answer.
Result transferElement(std::int16_t parameter, std::uint16_t element, const AnswerAddress& answer,
                       std::uint8_t answerMode) {
    paramdb::ParameterTransferOrder order{answer, element, 1, answerMode};
    return activeServices.transfer(parameter, argumentOf(&order));
}

Result holdKeyInput() { return activeServices.disableInput(kSpecialInstance, kNoArgument); }

Result releaseKeyInput() { return activeServices.enableInput(kSpecialInstance, kNoArgument); }

bool panelMayChange(std::int16_t parameter) {
    // The userbase is asked only about numbers below kReceiverParameterCount; from that number on
    // the answer is true without a look at the store.
    return parameter >= static_cast<std::int16_t>(kReceiverParameterCount) || paramdb::userbase_interfaceMayChange(parameter);
}

// Returns what showing the notice gave, not the user error itself. toggleOption ends with this
// result, so a refused key counts as handled once the notice is accepted.
Result showUserError(std::int16_t userError) {
    UserErrorRequest request{userError, kExtensionMessageTemplate, 0, {}, {}};
    return activeServices.showUserError(kSpecialInstance, argumentOf(&request));
}

}  // namespace extension
