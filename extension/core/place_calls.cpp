// Placing a value into a screen parameter for the menus, fields and the
// Extension's own steps: place only, place and update, or place, update and
// transfer. The self test and the test start are not transferred twice at
// a time: a transfer of the self test while its check runs is left to the
// check's answer, and test starts asked while one is outstanding are
// counted and sent one after the other as the answers come.

#include "extension/core/entry_checks.h"
#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "screens/navigation/operation_argument.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kPlaceName{kExtensionSource, "Extension - Place"};
constexpr OperationName kPlaceUpdateName{kExtensionSource, "Extension - PlaceUpdate"};
constexpr OperationName kPlaceUpdateTransferName{kExtensionSource, "Extension - PlaceUpdateTransfer"};



Result place(std::int16_t parameter, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const std::int16_t value = firstWordOf(argument);
    paramdb::ParameterPlaceAccess access{kInt16Value, kNone, 0, 0, &value, 0, 0};
    const Result r = paramdb::parameter_place(parameter, argumentOf(&access));
    return isFailure(r) ? r : kDone;
}

Result placeUpdate(std::int16_t parameter, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    return placeElement(parameter, 0, firstWordOf(argument));
}

Result placeSelftest(std::int16_t value, const AnswerAddress& answer) {
    ExtensionState& s = extensionState();
    if (s.selftestCheckState != CheckState::idle) {
        s.selftestCheckState = CheckState::transferAsked;
        return kDone;
    }
    if (const Result r = placeElement(PAR_SELFTEST, 0, value); isFailure(r)) return r;
    return transferElement(PAR_SELFTEST, 0, answer);
}

Result placeTestStart(std::int16_t value) {
    ExtensionState& s = extensionState();
    if (s.testStartCount == 0) {
        if (const Result r = placeElement(PAR_TEST_START, 0, value); isFailure(r)) return r;
        if (const Result r = transferElement(PAR_TEST_START, 0, testStartAnswer()); isFailure(r)) return r;
    }
    if (s.testStartCount < kMostTestStarts) ++s.testStartCount;
    return kDone;
}

Result placeUpdateTransfer(std::int16_t parameter, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const screens::OperationArgument block = screens::readOperationArgument(argument);
    return placeUpdateTransferValue(parameter, block.operationWord, block.answerAddress);
}

}  // namespace

Result placeUpdateTransferValue(std::int16_t parameter, std::int16_t value, const AnswerAddress& answer) {
    if (parameter == PAR_SELFTEST) return placeSelftest(value, answer);
    if (parameter == PAR_TEST_START) return placeTestStart(value);
    if (const Result r = placeElement(parameter, 0, value); isFailure(r)) return r;
    return transferElement(parameter, 0, answer);
}

Result extension_place(Instance instance, Argument argument) {
    return report(place(instance, argument), kPlaceName, instance, argument);
}

Result extension_placeUpdate(Instance instance, Argument argument) {
    return report(placeUpdate(instance, argument), kPlaceUpdateName, instance, argument);
}

Result extension_placeUpdateTransfer(Instance instance, Argument argument) {
    return report(placeUpdateTransfer(instance, argument), kPlaceUpdateTransferName, instance, argument);
}

}  // namespace extension
