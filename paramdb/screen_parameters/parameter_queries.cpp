// The request machines that ask the store about one element and hand its
// answer to the requester: Get (the current value), Check and Limit (the
// verdict on a proposed value, the limits) and the default value, with
// their result methods and the front end of Get.

#include <algorithm>
#include <cstring>

#include "kernel/core/memory_blocks.h"
#include "paramdb/store/element_byte_order.h"
#include "paramdb/screen_parameters/parameter_state.h"
#include "paramdb/store/userbase_protocol.h"

namespace paramdb {

using namespace detail;

namespace {

// Runs each query as a small state machine kept in a RequestMachine: it writes the request into a
// block, takes a spare block, sends, and then waits. A step that cannot finish leaves its state in
// place, and a later call resumes there. The store's answer enters through a result method, which
// checks and converts it, leaves the verdict in machine.result and runs the machine once more to
// answer the requester and release the machine. Get, Check and Limit share the sending and
// finishing steps, while the default value has its own, because its answer is also written into
// the requester's order.
constexpr std::uint16_t kCheckValueBytes = 254;

// The machine index travels in the head as the instance to answer, which is how a result method
// finds the machine its answer belongs to.
AnswerHead headFor(Instance index, std::uint8_t method) { return {0, {kParameterModule, method}, index}; }

bool hasFixedType(const ScreenParameterDescriptor& d) { return (d.flags & ScreenFlag::fixedReceiverType) != 0; }
bool hasFixedUnit(const ScreenParameterDescriptor& d) { return (d.flags & ScreenFlag::fixedReceiverUnit) != 0; }

// The screen element a machine's receiver element stands for.
std::uint16_t screenElementOf(std::int16_t p, std::uint16_t element) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    if (!isWindowed(d)) {
        return element;
    }
    // Adding receiverCount before subtracting keeps an element below windowStart from going
    // negative. With 10 receiver elements and a window starting at 7, element 7 gives screen
    // element 0 and element 2 gives (2 + 10 - 7) % 10 = 5.
    return static_cast<std::uint16_t>((element + d.receiverCount - stateOf(p).windowStart) % d.receiverCount);
}

// Runs a machine whose request is written: spare block, send, wait.
// `sending` and `waiting` are the machine's states for the two steps.
Result sendWithSpare(Instance index, kernel::Method self, std::int16_t sending, std::int16_t waiting,
                     bool callback) {
    RequestMachine& machine = machineAt(index);
    // The state equals sending only once the spare block is in hand, so a call resumed after a
    // parked send does not take a second one.
    if (machine.state != sending) {
        const Result r = takeBlock(index, self, machine.spareBlock);
        // The state is not advanced here, so the recovery call comes back to this step and tries
        // the block again.
        if (r == kernel::kGoesOnLater) {
            return kernel::kAnswerFollows;
        }
        if (r != kernel::kHandedBack) {
            return ParameterCode::noBlock;
        }
        machine.state = sending;
    }
    const Result r = sendBlock(index, self, callback);
    if (r == kernel::kGoesOnLater) {
        return kernel::kAnswerFollows;
    }
    if (r != kernel::kDone) {
        return r;
    }
    // The spare is put to use only after a send that went through. From then on the state is
    // waiting, so the next run of the machine is taken as the arrival of the answer.
    useSpareBlock(machine);
    machine.state = waiting;
    parameter_requestSent(machine);
    return kernel::kAnswerFollows;
}

Result finishQuery(Instance index, Argument answer) {
    parameter_answerArrived(machineAt(index));
    // The machine is released before the requester is answered, yet its result and answer address
    // are read afterwards. parameter_releaseMachine must therefore leave those fields intact.
    parameter_releaseMachine(index);
    return answerRequester(machineAt(index), machineAt(index).result, 0, answer);
}

}  // namespace

// ---- Get ----

namespace detail {

Result parameter_getMachine(Instance index, Argument argument) {
    RequestMachine& machine = machineAt(index);
    switch (machine.state) {
    // The request is written once, in this state; moving on to takeBlock before falling through
    // keeps a resumed call from writing it again.
    case MachineState::start:
        writeRequest(kernel::blockOf(machine.block), headFor(index, ParameterMethod::getResult),
                     InstallRequest{machine.parameter, 1, machine.element, machine.count});
        machine.expectedElement = machine.element;
        machine.state = MachineState::takeBlock;
        [[fallthrough]];
    // Both states go to the same helper, which tells from machine.state whether the spare block is
    // still to be taken.
    case MachineState::takeBlock:
    case MachineState::send:
        return sendWithSpare(index, parameter_getMachine, MachineState::send, MachineState::waitGet, false);
    case MachineState::waitGet:
        return finishQuery(index, argument);
    default:
        return ParameterCode::wrongMachineState;
    }
}

}  // namespace detail

namespace {

// Every check on the order comes before takeMachineFor, so a refused Get ties up no machine.
Result startGet(Instance instance, Argument argument) {
    if (!isRunning()) {
        return ParameterCode::notUsable;
    }
    if (const Result r = checkParameterCall(instance, argument); r != kernel::kDone) {
        return r;
    }
    const ParameterGetOrder& order = kernel::recordAt<const ParameterGetOrder>(argument);
    const ScreenParameterDescriptor& d = descriptorOf(instance);
    // A windowed parameter is addressed by receiver element, so receiverCount bounds it instead of
    // elementCount. This test must precede screenElementOf: a receiverCount of 0 refuses every
    // element here and so never becomes the divisor there.
    if (order.element >= (isWindowed(d) ? d.receiverCount : d.elementCount)) {
        return ParameterCode::elementRange;
    }
    if (isInterfaceOnly(d)) {
        return ParameterCode::interfaceOnly;
    }
    if (const Result r = checkUnitAndType(d, screenElementOf(instance, order.element), order.unit, order.valueType,
                                          d.receiverType);
        r != kernel::kDone) {
        return r;
    }
    std::int16_t index = 0;
    if (const Result r = takeMachineFor(MachineKind::get, order.answerAddress, index); r != kernel::kDone) {
        return r;
    }
    RequestMachine& machine = machineAt(index);
    machine.parameter = machine.firstParameter = machine.lastRequested = instance;
    machine.requesterType = order.valueType;
    machine.requesterUnit = order.unit;
    machine.element = order.element;
    machine.count = 1;
    const Result r = parameter_getMachine(index, kernel::kNoArgument);
    // Whatever code the machine stopped with, the starter sees machineDidNotStart; kAnswerFollows
    // is the one result passed through.
    return r == kernel::kAnswerFollows ? r : Result{ParameterCode::machineDidNotStart};
}

// Checks an answer and, when the requester wants another type or unit,
// converts it in its message; the machine's result says how it went.
Result takeConvertedAnswer(Instance index, Argument argument, AnswerKind kind) {
    RequestMachine& machine = machineAt(index);
    Answer answer{};
    // Each later step runs only while r is kDone, so the first failure skips the rest and ends up
    // in machine.result. An unreadable answer is thus also told to the requester, as rangeBeyond.
    Result r = readAnswer(argument, kind, answer) ? kernel::kDone : Result{ParameterCode::rangeBeyond};
    if (r == kernel::kDone) {
        r = parameter_checkAnswer(index, answer);
    }
    // An answer the machine does not wait for must leave machine.result alone; the callers also
    // stop on this code, so the machine is not run on by it.
    if (r == ParameterCode::noAnswerExpected) {
        return r;
    }
    if (r == kernel::kDone) {
        r = parameter_convertAnswer(machine, answer);
    }
    if (r == kernel::kDone) {
        // The message itself is changed, because the machine later hands this same argument to the
        // requester.
        rewriteAnswer(argument, answer);
    }
    // In machine.result success is kHandedBack, not kDone, since this value goes to the requester
    // as the result of its query.
    machine.result = r == kernel::kDone ? kernel::kHandedBack : r;
    return r;
}

Result resultChecks(Instance index, Argument argument) {
    // The index comes from the message, so it must be checked before machineAt uses it.
    if (!isMachineIndex(index)) {
        return ParameterCode::machineRange;
    }
    return argument == kernel::kNoArgument ? Result{ParameterCode::noArgument} : kernel::kDone;
}

Result getAnswer(Instance index, Argument argument) {
    if (!isRunning()) {
        return ParameterCode::notUsable;
    }
    if (const Result r = resultChecks(index, argument); r != kernel::kDone) {
        return r;
    }
    const Result taken = takeConvertedAnswer(index, argument, AnswerKind::result);
    if (taken == ParameterCode::noAnswerExpected) {
        return taken;
    }
    // The machine runs even when the answer was refused, since only this step releases it and
    // tells the requester. The refusal then takes precedence over the machine's own result.
    const Result r = parameter_getMachine(index, argument);
    return taken != kernel::kDone ? taken : r;
}

}  // namespace

Result parameter_get(Instance instance, Argument argument) {
    return reportAs(startGet(instance, argument), "Parameter - Get", instance, argument);
}

Result parameter_getResult(Instance instance, Argument argument) {
    return reportAs(getAnswer(instance, argument), "Parameter - GetResult", instance, argument);
}

// ---- Check and Limit ----

namespace {

// The request's type and unit: the receiver's when the descriptor fixes
// them, else the requester's.
std::uint8_t requestType(const RequestMachine& m, const ScreenParameterDescriptor& d) {
    return hasFixedType(d) ? d.receiverType : m.requesterType;
}
std::int16_t requestUnit(const RequestMachine& m, const ScreenParameterDescriptor& d) {
    return hasFixedUnit(d) ? d.receiverUnit : m.requesterUnit;
}

// Builds the proposed value in a local buffer and writes it into the machine's block. A string is
// laid over the stored one; a number is converted from the requester's type and unit to those of
// the request.
Result writeCheckRequest(Instance index) {
    RequestMachine& machine = machineAt(index);
    const ScreenParameterDescriptor& d = descriptorOf(machine.parameter);
    const auto& order = kernel::recordAt<const ParameterCheckOrder>(machine.requestData);
    const std::uint16_t element = screenElementOf(machine.parameter, machine.element);
    const std::uint8_t type = requestType(machine, d);
    const std::int16_t unit = requestUnit(machine, d);
    alignas(8) std::array<std::uint8_t, kCheckValueBytes> value{};
    std::uint16_t size = 0;
    if (isString(d.valueType)) {
        size = d.elementSize;
        // This bound covers both copies below, which write at most size bytes into the buffer; 254
        // itself still fits.
        if (size > kCheckValueBytes) {
            return ParameterCode::elementTooLarge;
        }
        // The given characters, then the rest of the stored string.
        std::memcpy(value.data(), elementAddress(d, element), size);
        // The stored string must be copied first, as the given characters overwrite its start.
        // With an element size of 8, a given length of 3 replaces bytes 0 to 2 and keeps stored
        // bytes 3 to 7; a given length of 10 is cut to 8, and for Text byte 7 then becomes 0,
        // leaving 7 characters.
        std::memcpy(value.data(), order.value, std::min(order.length, size));
        if (d.valueType == codeOf(ValueType::Text) && order.length >= size) {
            value[size - 1u] = 0;
        }
    } else {
        // The size follows the request's type, which may differ from the requester's, because that
        // is the form the converted number has in the buffer.
        size = parameter_typeSize(type);
        if (convertElement(d, element, machine.requesterUnit, machine.requesterType, order.value, unit, type,
                           value.data()) != kernel::kDone) {
            return ParameterCode::conversionFailed;
        }
        // The bytes are turned in place and only after the conversion, which works in the
        // machine's own order. Strings need no such step.
        elementsToBigEndian(static_cast<ValueType>(type), size, value.data(), value.data(), 1);
    }
    // For a string the count is its full element size in characters, even if fewer were given; a
    // number counts as 1.
    const std::uint16_t count = isString(d.valueType) ? size : std::uint16_t{1};
    writeRequest(kernel::blockOf(machine.block), headFor(index, ParameterMethod::checkResult),
                 CheckRequest{machine.parameter, type, unit, order.attribute, machine.element, count,
                              std::span<std::uint8_t>(value.data(), size)});
    machine.expectedElement = machine.element;
    machine.count = count;
    return kernel::kDone;
}

// Asks for the limits in the same type and unit a check would use; takeConvertedAnswer brings them
// into the requester's form when they arrive.
void writeLimitRequest(Instance index) {
    RequestMachine& machine = machineAt(index);
    const ScreenParameterDescriptor& d = descriptorOf(machine.parameter);
    writeRequest(kernel::blockOf(machine.block), headFor(index, ParameterMethod::limitResult),
                 LimitRequest{machine.parameter, requestType(machine, d), requestUnit(machine, d), machine.element});
    machine.expectedElement = machine.element;
}

}  // namespace

namespace detail {

// Holds two separate chains that never cross: writeCheck leads to waitCheck and writeLimit to
// waitLimit. The state the machine is started in decides which query runs.
Result parameter_checkLimitMachine(Instance index, Argument argument) {
    using namespace MachineState;
    if (!isMachineIndex(index)) {
        return ParameterCode::machineRange;
    }
    if (!isRunning()) {
        return ParameterCode::notUsable;
    }
    RequestMachine& machine = machineAt(index);
    switch (machine.state) {
    case writeCheck:
        // A value that cannot be written ends the call with the state still at writeCheck, and
        // nothing has been sent.
        if (const Result r = writeCheckRequest(index); r != kernel::kDone) {
            return r;
        }
        machine.state = spareForCheck;
        [[fallthrough]];
    case spareForCheck:
    case sendCheck:
        return sendWithSpare(index, parameter_checkLimitMachine, sendCheck, waitCheck, true);
    case writeLimit:
        writeLimitRequest(index);
        machine.state = spareForLimit;
        [[fallthrough]];
    case spareForLimit:
    case sendLimit:
        return sendWithSpare(index, parameter_checkLimitMachine, sendLimit, waitLimit, true);
    case waitCheck:
    case waitLimit:
        // By now checkOrLimitAnswer has converted the message and set machine.result, so both
        // queries end the same way.
        return finishQuery(index, argument);
    default:
        return ParameterCode::wrongMachineState;
    }
}

}  // namespace detail

namespace {

// Serves both queries; kind tells the reader which answer layout to expect, and the machine's own
// state picks the matching wait.
Result checkOrLimitAnswer(Instance index, Argument argument, AnswerKind kind) {
    if (const Result r = resultChecks(index, argument); r != kernel::kDone) {
        return r;
    }
    const Result taken = takeConvertedAnswer(index, argument, kind);
    if (taken == ParameterCode::noAnswerExpected) {
        return taken;
    }
    const Result r = parameter_checkLimitMachine(index, argument);
    return taken != kernel::kDone ? taken : r;
}

}  // namespace

Result parameter_checkResult(Instance instance, Argument argument) {
    constexpr const char* label = "Parameter - CheckResult";
    if (!isRunning()) {
        return reportAs(ParameterCode::notUsable, label, instance, argument);
    }
    return reportAs(checkOrLimitAnswer(instance, argument, AnswerKind::check), label, instance, argument);
}

Result parameter_limitResult(Instance instance, Argument argument) {
    return reportAs(checkOrLimitAnswer(instance, argument, AnswerKind::limit), "Parameter - LimitResult", instance,
                    argument);
}

// ---- Default value ----

namespace {

Result endDefault(Instance index, Result result, std::uint8_t kind, std::intptr_t data) {
    RequestMachine& machine = machineAt(index);
    parameter_releaseMachine(index);
    if (machine.answerOwed == 0) {
        return kernel::kDone;
    }
    // The address is copied out and its routine cleared before the call, so the machine no longer
    // holds it while the requester is being answered.
    const kernel::AnswerAddress address = machine.answerAddress;
    machine.answerAddress.answerRoutine = kernel::kNobodyAnswered;
    return kernel::answerTo(address, {result, address.tag, kind, data});
}

// The result of a parked step: 0 when the starter was answered 6 already.
Result parkedDefault(RequestMachine& machine) {
    // The first call that parks or sends returns kAnswerFollows and notes that an answer is owed.
    // If the machine parks on the block and is resumed later, that later call finds the mark set
    // and returns kDone, so the starter is told once.
    if (machine.answerOwed != 0) {
        return kernel::kDone;
    }
    machine.answerOwed = 1;
    return kernel::kAnswerFollows;
}

}  // namespace

namespace detail {

// Started with the address of the GetDefault order; the answer arrives as
// the argument of state 16. The recovery calls of a parked machine carry
// no argument and resume it where it stopped.
Result parameter_defaultMachine(Instance index, Argument argument) {
    RequestMachine& machine = machineAt(index);
    if (machine.kind != MachineKind::defaults) {
        return ParameterCode::wrongMachineState;
    }
    // Only these two states can be parked, so only they may be entered without an argument. The
    // start needs its order and the wait needs the answer.
    const bool resumes = machine.state == MachineState::takeBlock || machine.state == MachineState::send;
    if (argument == kernel::kNoArgument && !resumes) {
        return ParameterCode::noArgument;
    }
    switch (machine.state) {
    case MachineState::start:
        machine.state = MachineState::write;
        [[fallthrough]];
    case MachineState::write:
        writeRequest(kernel::blockOf(machine.block), headFor(index, ParameterMethod::defaultResult),
                     DefaultRequest{machine.parameter, machine.element, 1});
        machine.state = MachineState::takeBlock;
        [[fallthrough]];
    case MachineState::takeBlock: {
        const Result r = takeBlock(index, parameter_defaultMachine, machine.spareBlock);
        if (r == kernel::kGoesOnLater) {
            return parkedDefault(machine);
        }
        if (r != kernel::kHandedBack) {
            return ParameterCode::noBlock;
        }
        machine.state = MachineState::send;
        [[fallthrough]];
    }
    // A call resumed in this state jumps past takeBlock, as the spare is already in hand, and
    // repeats only the send.
    case MachineState::send: {
        const Result r = sendBlock(index, parameter_defaultMachine, false);
        if (r == kernel::kGoesOnLater) {
            return parkedDefault(machine);
        }
        if (r != kernel::kDone) {
            return r;
        }
        parameter_requestSent(machine);
        machine.state = MachineState::waitDefault;
        return parkedDefault(machine);
    }
    case MachineState::waitDefault:
        parameter_answerArrived(machine);
        useSpareBlock(machine);
        // defaultAnswer sets machine.result before it runs this state. A refused answer reaches
        // the requester as that code with no data attached.
        if (machine.result != kernel::kHandedBack) {
            return endDefault(index, machine.result, 14, kernel::kNoAnswerData);
        }
        // The argument goes out as it was received; the value in the requester's type and unit
        // stands in its order, where deliverDefault put it.
        return endDefault(index, kernel::kHandedBack, kernel::kAnswerKindDone, argument);
    default:
        return ParameterCode::wrongMachineState;
    }
}

}  // namespace detail

namespace {

// The default answer in the type and unit the requester wants, written
// into its GetDefault order.
Result deliverDefault(RequestMachine& machine, Answer& answer) {
    // The order is written when the answer arrives, long after the query began, so the requester
    // must keep it alive until then.
    auto& order = kernel::recordAt<ParameterDefaultOrder>(machine.requestData);
    const bool string = isString(answer.valueType);
    // Strings are never converted. A number is converted when its type or its unit differs, so
    // equal types with different units still go through parameter_convert.
    if (!string && (answer.valueType != machine.requesterType || answer.unit != machine.requesterUnit)) {
        std::array<std::uint8_t, kLargestNumber> converted{};
        ParameterConvertOrder convert{{kernel::kNobodyAnswered, kernel::kNotAModule, 0, 0},
                                      answer.first,
                                      answer.valueType,
                                      machine.requesterType,
                                      answer.unit,
                                      machine.requesterUnit,
                                      answer.values.data(),
                                      converted.data()};
        // The convert order names no answer routine and points to local buffers, so the value must
        // be ready when the call returns; any result but kHandedBack is a failure. The requester's
        // order has not been touched at that point.
        if (parameter_convert(machine.parameter, kernel::argumentOf(&convert)) != kernel::kHandedBack) {
            return ParameterCode::defaultNotConverted;
        }
        // The whole buffer is copied back whatever the type; it starts zeroed, so bytes beyond a
        // shorter number are 0 unless the conversion wrote them.
        std::memcpy(answer.values.data(), converted.data(), converted.size());
        answer.valueType = machine.requesterType;
        answer.unit = machine.requesterUnit;
    }
    order.result = 0;
    order.screenParameter = answer.screenParameter;
    order.valueType = answer.valueType;
    order.unit = answer.unit;
    order.attribute = answer.attribute;
    order.element = answer.first;
    order.length = string ? answer.count : std::uint16_t{1};
    const std::size_t bytes = string ? answer.count : parameter_typeSize(answer.valueType);
    // A 4-byte number copies 4 bytes and a string of 20 characters copies 20; the minimum keeps a
    // longer string from running past the order's value array.
    std::memcpy(order.value.data(), answer.values.data(), std::min(bytes, order.value.size()));
    return kernel::kDone;
}

Result defaultAnswer(Instance index, Argument argument) {
    if (const Result r = resultChecks(index, argument); r != kernel::kDone) {
        return r;
    }
    if (!isUsableState(ram().moduleState)) {
        return ParameterCode::notUsable;
    }
    RequestMachine& machine = machineAt(index);
    Answer answer{};
    if (!readAnswer(argument, AnswerKind::result, answer)) {
        return ParameterCode::rangeBeyond;
    }
    if (answer.flags != 0) {
        return ParameterCode::flagsNotZero;
    }
    // For a string, count is its number of characters and may be anything; a number must come
    // alone, because the order has room for one value.
    if (!isString(answer.valueType) && answer.count != 1) {
        return ParameterCode::rangeBeyond;
    }
    Result r = parameter_checkAnswer(index, answer);
    if (r == ParameterCode::noAnswerExpected) {
        return r;
    }
    if (r == kernel::kDone) {
        r = deliverDefault(machine, answer);
    }
    // The verdict must be stored before the machine runs, since its waitDefault state chooses
    // between the value and the error by it.
    machine.result = r == kernel::kDone ? kernel::kHandedBack : r;
    const Result run = parameter_defaultMachine(index, argument);
    // A refusal of the answer is returned ahead of the machine's result, which here only tells how
    // answering the requester went.
    return r != kernel::kDone ? r : run;
}

}  // namespace

Result parameter_defaultResult(Instance instance, Argument argument) {
    return reportAs(defaultAnswer(instance, argument), "Parameter - DefaultResult", instance, argument);
}

}  // namespace paramdb
