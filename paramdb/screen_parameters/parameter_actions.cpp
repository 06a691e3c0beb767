// Action registrations of screen parameters: routines that run when a
// parameter is shown or updated. An indirect parameter registers a
// forwarder on the parameter it indexes, so that a change of an indexed
// element reaches the actions of every element that stands for it.

#include "paramdb/screen_parameters/parameter_state.h"

namespace paramdb {

using namespace detail;

namespace {

Result actionChecks(Instance instance, Argument argument) {
    if (instance == kernel::kWholeModule) {
        return ParameterCode::wholeModule;
    }
    if (!isUsableState(ram().moduleState)) {
        return ParameterCode::notUsable;
    }
    return checkParameterCall(instance, argument);
}

Result forwardIndirectAction(Instance instance, Argument argument);

kernel::ActionRequest forwarderFor(std::int16_t p) { return {forwardIndirectAction, p, 0}; }

Result addAction(Instance instance, Argument argument) {
    if (const Result r = actionChecks(instance, argument); r != kernel::kDone) {
        return r;
    }
    const auto& request = kernel::recordAt<const kernel::ActionRequest>(argument);
    const ScreenParameterDescriptor& d = descriptorOf(instance);
    if (isIndirect(d)) {
        kernel::ActionRequest forwarder = forwarderFor(instance);
        forwarder.priority = request.priority;
        if (const Result r = parameter_addAction(d.stepParameter, kernel::argumentOf(&forwarder)); r != kernel::kDone) {
            return r;
        }
    }
    return kernel::action_addAction(stateOf(instance).actionList, request);
}

Result deleteAction(Instance instance, Argument argument) {
    if (const Result r = actionChecks(instance, argument); r != kernel::kDone) {
        return r;
    }
    kernel::ActionList& list = stateOf(instance).actionList;
    if (const Result r = kernel::action_deleteAction(list, kernel::recordAt<const kernel::ActionRequest>(argument));
        r != kernel::kDone) {
        return r;
    }
    const ScreenParameterDescriptor& d = descriptorOf(instance);
    if (isIndirect(d) && kernel::action_isListEmpty(list)) {
        kernel::ActionRequest forwarder = forwarderFor(instance);
        return parameter_deleteAction(d.stepParameter, kernel::argumentOf(&forwarder));
    }
    return kernel::kDone;
}

// Runs the actions of indirect parameter p for a change of the parameter
// it indexes: once per element standing for a changed single element, or
// once over all elements.
Result forwardIndirectAction(Instance instance, Argument argument) {
    if (!isRunning()) {
        return ParameterCode::notUsable;
    }
    if (const Result r = actionChecks(instance, argument); r != kernel::kDone) {
        return r;
    }
    const auto& change = kernel::recordAt<const kernel::ActionChange>(argument);
    const ScreenParameterDescriptor& d = descriptorOf(instance);
    if (change.count != 1) {
        const Result r = runActions(instance, 0, d.elementCount);
        return kernel::isFailure(r) ? r : kernel::kDone;
    }
    for (std::uint16_t i = 0; i < d.elementCount; ++i) {
        if (indexEntry(d, 0, i) != change.first) {
            continue;
        }
        if (const Result r = runActions(instance, i, 1); kernel::isFailure(r)) {
            return r;
        }
    }
    return kernel::kDone;
}

// The by-reference forms read the routine from the word they point to.
Result byReference(kernel::Method operation, Instance instance, Argument argument) {
    if (argument == kernel::kNoArgument) {
        return ParameterCode::noArgument;
    }
    const auto& reference = kernel::recordAt<const ParameterActionReference>(argument);
    kernel::ActionRequest request{*reference.routine, reference.instance, reference.priority};
    return operation(instance, kernel::argumentOf(&request));
}

}  // namespace

Result parameter_addAction(Instance instance, Argument argument) {
    return reportAs(addAction(instance, argument), "Parameter - AddAction", instance, argument);
}

Result parameter_deleteAction(Instance instance, Argument argument) {
    return reportAs(deleteAction(instance, argument), "Parameter - DeleteAction", instance, argument);
}

Result parameter_addActionRef(Instance instance, Argument argument) {
    return byReference(parameter_addAction, instance, argument);
}

Result parameter_deleteActionRef(Instance instance, Argument argument) {
    return byReference(parameter_deleteAction, instance, argument);
}

}  // namespace paramdb
