// What the store tells the interface besides values: the begin and end of
// measurement frames, heard by the one registered diagram, and system
// errors, filed in the error store.

#include <cstring>

#include "kernel/core/call_message.h"
#include "kernel/core/error_store.h"
#include "paramdb/screen_parameters/parameter_state.h"
#include "paramdb/store/userbase_protocol.h"

namespace paramdb {

using namespace detail;

namespace {

// Keeps one shared DiagramRegistration in ram() and passes measurement frames on to it. A start
// fills the record, a frame reads it to call the owner's routine, and an end clears its active
// flag, so frames reach the owner only between the two. Starting and ending a diagram need the
// running state, while frames are also taken in the states isRunFromRunning accepts. System errors
// take a separate path that touches no registration: the message is read, range-checked and filed
// as two error records. The diagram and frame workers return plain codes, which their public
// wrappers hand to reportAs with a label.
Result diagramChecks(Instance instance, Argument argument) {
    if (!isRunning()) {
        return ParameterCode::notUsable;
    }
    if (argument == kernel::kNoArgument) {
        return ParameterCode::noArgument;
    }
    return isScreenParameter(instance) ? kernel::kDone : Result{ParameterCode::parameterRange};
}

Result startDiagram(Instance instance, Argument argument) {
    if (const Result r = diagramChecks(instance, argument); r != kernel::kDone) {
        return r;
    }
    const auto& order = kernel::recordAt<const ParameterDiagramOrder>(argument);
    // An order without a routine is refused here, which is what lets measureFrame call
    // diagram.frameRoutine without testing it.
    if (order.frameRoutine == kernel::kNobodyAnswered) {
        return ParameterCode::noFrameRoutine;
    }
    DiagramRegistration& diagram = ram().diagram;
    // A second start never replaces the first, not even from the same owner; the code returned
    // tells the caller whether it or someone else holds the registration.
    if (diagram.active != 0) {
        return diagram.owner == order.owner ? Result{ParameterCode::sameDiagramOwner}
                                            : Result{ParameterCode::otherDiagramOwner};
    }
    diagram = {1, order.owner, instance, order.frameRoutine};
    return kernel::kDone;
}

Result endDiagram(Instance instance, Argument argument) {
    if (const Result r = diagramChecks(instance, argument); r != kernel::kDone) {
        return r;
    }
    DiagramRegistration& diagram = ram().diagram;
    const auto& order = kernel::recordAt<const ParameterDiagramOrder>(argument);
    // Owner and screen parameter must both match the start, so one interface cannot end another's
    // diagram. Ending clears the active flag alone and leaves the old owner and routine in the
    // record, so a reader must test active first.
    if (diagram.active == 0 || diagram.owner != order.owner || diagram.screenParameter != instance) {
        return ParameterCode::noDiagram;
    }
    diagram.active = 0;
    return kernel::kDone;
}

Result measureFrame(Instance instance, Argument argument) {
    const std::int16_t s = ram().moduleState;
    if (s != ParameterState::running && !isRunFromRunning(s)) {
        return ParameterCode::notUsable;
    }
    if (const Result r = checkParameterCall(instance, argument); r != kernel::kDone) {
        return r;
    }
    std::uint16_t code = 0;
    // The message is read from kCallArgumentOffset bytes before the argument, so the argument must
    // lie inside a whole call message and not point to a free-standing record.
    if (!readFrameMark(argument - static_cast<std::intptr_t>(kernel::kCallArgumentOffset), code) ||
        (code != kFrameBegin && code != kFrameEnd)) {
        return ParameterCode::frameCodeRefused;
    }
    const DiagramRegistration& diagram = ram().diagram;
    // A frame nobody listens to, or one for another screen parameter, counts as done and not as an
    // error.
    if (diagram.active == 0 || diagram.screenParameter != instance) {
        return kernel::kDone;
    }
    // The routine gets the address of this local byte, 1 for begin and 0 for end, so it must read
    // it before it returns.
    std::uint8_t begins = code == kFrameBegin ? 1 : 0;
    return diagram.frameRoutine(diagram.owner, kernel::argumentOf(&begins)) == kernel::kDone
               ? kernel::kDone
               : Result{ParameterCode::frameRoutineFailed};
}

// The severity marks a fatal error by its class bits 2 to 4 all set and
// its code 1 in bits 5 to 9.
std::uint8_t severityByte(std::uint16_t severity) {
    // For example, 0x3C gives 7 in bits 2 to 4 and 1 in bits 5 to 9, hence 1; 0x5C has the same
    // class but code 2, hence 0. The other bits have no influence.
    return ((severity >> 2) & 0x7) == 0x7 && ((severity >> 5) & 0x1F) == 1 ? 1 : 0;
}

Result systemError(Instance instance, Argument argument) {
    constexpr const char* label = "Parameter - SystemError";
    if (instance != kernel::kWholeModule) {
        return kernel::report(ParameterCode::notForModule, {kParameterSource, label}, instance, argument);
    }
    SystemErrorEntry entry{};
    if (argument == kernel::kNoArgument ||
        !readMessage(argument - static_cast<std::intptr_t>(kernel::kCallArgumentOffset), entry)) {
        return kernel::report(ParameterCode::noArgument, {kParameterSource, label}, instance, argument);
    }
    // Both bounds are valid codes: 1000 and 29999 pass, 999 and 30000 are refused.
    if (entry.code < 1000 || entry.code > 29999) {
        return kernel::report(ParameterCode::systemErrorCode, {kParameterSource, label}, instance, argument);
    }
    const std::uint8_t byte = severityByte(entry.severity);
    // The record borrows the source and label text from entry, so entry must stay alive until the
    // store call below is over.
    const kernel::ErrorRecord theirs{entry.code,  byte,           entry.source.data(), entry.line,
                                     entry.label.data(), entry.instance, static_cast<std::intptr_t>(entry.extra)};
    kernel::returns_storeSystemError(kernel::kWholeModule, kernel::argumentOf(&theirs));
    // The second record repeats code and severity but names this function and its own argument, so
    // the store shows the sender's place first and then where the message came in.
    const kernel::ErrorRecord ours{entry.code, byte, kParameterSource, __LINE__, label, kernel::kWholeModule, argument};
    kernel::returns_storeSystemError(kernel::kWholeModule, kernel::argumentOf(&ours));
    // A filed error also returns its own code, so a caller sees kDone in no case.
    return entry.code;
}

}  // namespace

Result parameter_startDiagram(Instance instance, Argument argument) {
    return reportAs(startDiagram(instance, argument), "Parameter - StartDiagram", instance, argument);
}

Result parameter_endDiagram(Instance instance, Argument argument) {
    return reportAs(endDiagram(instance, argument), "Parameter - EndDiagram", instance, argument);
}

Result parameter_measureFrame(Instance instance, Argument argument) {
    return reportAs(measureFrame(instance, argument), "Parameter - MeasureFrame", instance, argument);
}

Result parameter_systemError(Instance instance, Argument argument) { return systemError(instance, argument); }

}  // namespace paramdb
