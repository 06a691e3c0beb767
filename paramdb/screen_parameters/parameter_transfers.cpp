// Transfer: local changes of a screen parameter sent to the store by a
// transfer machine, in parts of at most 253 value bytes, merged into a
// stalled transfer of the same parameter when one waits for room, and the
// store's answer with the read-back of a value it did not take as sent.

#include <algorithm>
#include <cstring>

#include "kernel/core/memory_blocks.h"
#include "paramdb/store/element_byte_order.h"
#include "paramdb/screen_parameters/parameter_state.h"
#include "paramdb/store/userbase_protocol.h"

namespace paramdb {

using namespace detail;

namespace {

// Limits the value bytes of one part. Numbers are packed whole, so a 4-byte type gets 253 / 4 = 63
// elements into a part and an 8-byte type gets 31.
constexpr std::uint16_t kTransferValueBytes = 253;

bool hasFixedUnit(const ScreenParameterDescriptor& d) { return (d.flags & ScreenFlag::fixedReceiverUnit) != 0; }

// How the values of one part leave the module. The request has room for a single unit and a single
// attribute, so elements that may differ in either must travel alone, which oneElement demands.
struct PartLayout {
    std::uint8_t type;
    std::int16_t unit;
    bool oneElement;
};

// Type, unit and whether the part carries one element only.
Result layoutOf(const ScreenParameterDescriptor& d, std::uint16_t element, PartLayout& layout) {
    layout.type = (d.flags & ScreenFlag::fixedReceiverType) != 0 ? d.receiverType : d.valueType;
    // Each element has its own attribute here and a part names just one, so two elements cannot
    // share a part.
    layout.oneElement = attributeKindOf(d) == ScreenFlag::attributePerElement;
    switch (unitKindOf(d)) {
    case ScreenFlag::unitNone:
        layout.unit = kNoScreenReference;
        return kernel::kDone;
    case ScreenFlag::unitBorrowed:
        // With a fixed receiver unit the borrowed unit is not sent at all, so its source is not
        // checked either.
        if (hasFixedUnit(d)) {
            layout.unit = kNoScreenReference;
            return kernel::kDone;
        }
        // The source must be checked before storedUnit reads the unit through it.
        if (const Result r = checkUnitSource(d); r != kernel::kDone) {
            return r;
        }
        layout.unit = storedUnit(d, element);
        // The unit was looked up for this element alone, so the part must not carry a second one.
        layout.oneElement = true;
        return kernel::kDone;
    case ScreenFlag::unitPerElement:
        // With a fixed receiver unit the values are converted to that unit and may share a part.
        // Without one, each keeps its own unit and goes alone.
        layout.oneElement = layout.oneElement || !hasFixedUnit(d);
        break;
    default:
        break;
    }
    layout.unit = hasFixedUnit(d) ? d.receiverUnit : storedUnit(d, element);
    return kernel::kDone;
}

// Writes the next part of the machine's range into its block, then moves element and count past
// what was written. Values are taken from the parameter at this moment, not when the transfer was
// asked for. A failure returns before the machine's range is touched.
Result writeTransferPart(Instance index) {
    RequestMachine& machine = machineAt(index);
    const std::int16_t p = machine.parameter;
    const ScreenParameterDescriptor& d = descriptorOf(p);
    const bool string = isString(d.valueType);
    PartLayout layout{};
    if (const Result r = layoutOf(d, machine.element, layout); r != kernel::kDone) {
        return r;
    }
    // Numbers are measured in the type that is sent, not in the type they are stored in, because
    // the conversion below already writes the sent type.
    const std::uint16_t size = string ? d.elementSize : parameter_typeSize(layout.type);
    // A string is never split over parts, so one longer than a part cannot be sent.
    if (string && size > kTransferValueBytes) {
        return ParameterCode::elementTooLarge;
    }
    std::uint16_t receiverFirst = machine.element;
    std::uint16_t count = machine.count;
    if (isWindowed(d)) {
        // A windowed parameter shows a piece of a ring of receiver elements. With receiverCount
        // 100 and windowStart 95, element 3 is receiver element 98, and the part is cut to 100 -
        // 98 = 2 elements. The next part starts with element 5, which is receiver element (5 + 95)
        // % 100 = 0.
        receiverFirst = static_cast<std::uint16_t>((machine.element + stateOf(p).windowStart) % d.receiverCount);
        count = std::min<std::uint16_t>(count, static_cast<std::uint16_t>(d.receiverCount - receiverFirst));
    }
    if (string || layout.oneElement) {
        count = 1;
    }
    // A range of 200 four-byte numbers leaves as parts of 63, 63, 63 and 11 elements.
    count = std::min<std::uint16_t>(count, static_cast<std::uint16_t>(kTransferValueBytes / size));
    alignas(8) std::array<std::uint8_t, kTransferValueBytes + kLargestNumber> values{};
    for (std::uint16_t i = 0; i < count; ++i) {
        const auto element = static_cast<std::uint16_t>(machine.element + i);
        const std::uint8_t* from = elementAddress(d, element);
        // A string is copied unchanged. A number is converted from its stored type and unit, and
        // one failed conversion gives up the whole part before anything is written to the block.
        if (string) {
            std::memcpy(values.data(), from, size);
        } else if (convertElement(d, element, storedUnit(d, element), d.valueType, from, layout.unit, layout.type,
                                  values.data() + std::size_t{i} * size) != kernel::kDone) {
            return ParameterCode::conversionFailed;
        }
    }
    // Source and destination are the same buffer, so the values are turned to big-endian in place.
    elementsToBigEndian(static_cast<ValueType>(layout.type), size, values.data(), values.data(), count);
    // Must be worked out before machine.count is lowered below. The store learns from the mode
    // whether further parts follow.
    const bool last = machine.count == count;
    // Only answer mode 1 asks for the answer by drain. Modes 0 and 2 both use the answered-at-once
    // modes, so a transfer nobody waits for is still answered by the store.
    const bool drainAnswered = machine.answerMode == 1;
    const std::uint8_t mode = drainAnswered
                                  ? (last ? TransferMode::lastAnsweredByDrain : TransferMode::partOfDrainAnswered)
                                  : (last ? TransferMode::lastAnsweredAtOnce : TransferMode::partOfAnsweredAtOnce);
    // The machine index travels as the instance of the answer, which is how transferAnswer finds
    // the machine again.
    const AnswerHead head{0, {kParameterModule, ParameterMethod::transferResult}, index};
    // For a string the count field holds its length in bytes, not the number of elements, which is
    // 1.
    writeRequest(kernel::blockOf(machine.block), head,
                 TransferRequest{mode, p, layout.type, layout.unit, storedAttribute(d, machine.element), receiverFirst,
                                 string ? size : count,
                                 std::span<std::uint8_t>(values.data(), std::size_t{size} * count)});
    // Remembered so that mergeIntoStalled can take this part back while it is still unsent.
    machine.partCount = count;
    machine.element = static_cast<std::uint16_t>(machine.element + count);
    machine.count = static_cast<std::uint16_t>(machine.count - count);
    return kernel::kDone;
}

// In these two states a part is written but has not gone out, so its block may still be rewritten.
bool isStalled(const RequestMachine& m) {
    return m.isTransfer != 0 && (m.state == MachineState::takeBlock || m.state == MachineState::send);
}

// Merges a new transfer into a stalled one of the same parameter, whose
// request is written again with the newest values; true when it did.
Result mergeIntoStalled(Instance index, bool& merged) {
    ModuleRam& module = ram();
    RequestMachine& machine = machineAt(index);
    merged = false;
    // A transfer with an answer mode of its own is not merged, because its requester is owed a
    // separate answer. The counter saves the search when nothing is stalled.
    if (module.stalledTransfers == 0 || machine.answerMode != 0) {
        return kernel::kDone;
    }
    for (std::int16_t i = module.highestMachine; i >= 0; --i) {
        RequestMachine& other = machineAt(i);
        // The stalled transfer must have no requester waiting either, since its range is about to
        // change.
        const bool quiet = other.answerMode == 0 || other.answerAddress.answerRoutine == kernel::kNobodyAnswered;
        if (i == index || !isStalled(other) || other.parameter != machine.parameter || !quiet) {
            continue;
        }
        // The part already written is written again, widened.
        other.element = static_cast<std::uint16_t>(other.element - other.partCount);
        // Undoes the advance made by writeTransferPart. With element 10, count 5 and partCount 10,
        // the machine is back at element 0 with count 15 before the new range is merged in.
        other.count = static_cast<std::uint16_t>(other.count + other.partCount);
        parameter_mergeRange(other.element, other.count, machine.element, machine.count);
        // The merged range spans the whole transfer and does not shrink as parts go out.
        // writtenRanges relies on it to keep store reports off elements that are still being sent.
        parameter_mergeRange(other.mergedElement, other.mergedCount, machine.mergedElement, machine.mergedCount);
        // The stalled machine now carries these elements, so the new machine is given up. A caller
        // that sees merged set must return without driving it further.
        parameter_releaseMachine(index);
        merged = true;
        // The stalled machine keeps its state and goes on later with the rewritten block.
        return writeTransferPart(i);
    }
    return kernel::kDone;
}

// Leaves the machine waiting for a block or for room to send. Each parking raises the counter
// once, and parameter_transferMachine lowers it when the machine is entered again.
Result parkTransfer(RequestMachine& machine) {
    ++ram().stalledTransfers;
    // Elements that are left are read only when their part is written. Taking the idle flag away
    // makes Place and Transfer refuse the parameter meanwhile, so the parts do not mix old and new
    // values.
    if (machine.count > 0) {
        setIdle(machine.parameter, false);
    }
    return kernel::kAnswerFollows;
}

}  // namespace

namespace detail {

// Drives one transfer through its states until it has to wait or ends. It hands itself to
// takeBlock and sendBlock as the routine to continue with, and transferAnswer enters it again when
// the store has answered. The state field alone decides where it resumes.
Result parameter_transferMachine(Instance index, Argument argument) {
    RequestMachine& machine = machineAt(index);
    // Being entered in one of these states means the machine was parked, so it leaves the stalled
    // count. If it has to wait again, parkTransfer counts it again.
    if ((machine.state == MachineState::takeBlock || machine.state == MachineState::send) &&
        ram().stalledTransfers > 0) {
        --ram().stalledTransfers;
    }
    for (;;) {
        switch (machine.state) {
        case MachineState::start: {
            bool merged = false;
            // After a merge this machine is already released, so the result must be returned at
            // once.
            if (const Result r = mergeIntoStalled(index, merged); merged || r != kernel::kDone) {
                return r;
            }
            if (const Result r = writeTransferPart(index); r != kernel::kDone) {
                return r;
            }
            machine.state = MachineState::takeBlock;
            break;
        }
        case MachineState::takeBlock: {
            // The spare block is taken before the written one is sent, so that useSpareBlock can
            // give the machine a block for its next part.
            const Result r = takeBlock(index, parameter_transferMachine, machine.spareBlock);
            if (r == kernel::kGoesOnLater) {
                return parkTransfer(machine);
            }
            // Success is kHandedBack here, not kDone.
            if (r != kernel::kHandedBack) {
                return ParameterCode::noBlock;
            }
            machine.state = MachineState::send;
            break;
        }
        case MachineState::send: {
            const Result r = sendBlock(index, parameter_transferMachine, false);
            if (r == kernel::kGoesOnLater) {
                return parkTransfer(machine);
            }
            if (r != kernel::kDone) {
                return r;
            }
            useSpareBlock(machine);
            // Remaining elements go through start again, so the rest of a long transfer may also
            // merge into a stalled one.
            if (machine.count > 0) {
                machine.state = MachineState::start;
                break;
            }
            // Reached only after the last part, so the whole transfer waits for one answer.
            machine.state = MachineState::waitTransfer;
            parameter_requestSent(machine);
            return kernel::kAnswerFollows;
        }
        case MachineState::waitTransfer:
            parameter_answerArrived(machine);
            parameter_releaseMachine(index);
            // In mode 0 there is no requester to tell. Otherwise the parameter becomes idle before
            // its requester gets the result.
            if (machine.answerMode == 0) {
                return kernel::kDone;
            }
            setIdle(machine.parameter, true);
            return answerRequester(machine, machine.result, 0, argument);
        default:
            return ParameterCode::wrongMachineState;
        }
    }
}

Result startTransferMachine(std::int16_t p, std::uint16_t first, std::uint16_t count, std::uint8_t answerMode,
                            const kernel::AnswerAddress& answerAddress) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    std::int16_t index = 0;
    if (const Result r = parameter_takeMachine(index); r != kernel::kDone) {
        return r;
    }
    // The machine is already taken at this point and has to be released before returning.
    if (answerMode > 2) {
        parameter_releaseMachine(index);
        return ParameterCode::answerModeRange;
    }
    RequestMachine& machine = machineAt(index);
    // A mode the descriptor does not permit is not an error. It falls back to 0, and the caller
    // then gets kDone instead of kAnswerFollows.
    const bool allowed = (answerMode == 1 && (d.flags & ScreenFlag::answerMode1) != 0) ||
                         (answerMode == 2 && (d.flags & ScreenFlag::answerMode2) != 0);
    machine.state = MachineState::start;
    machine.kind = MachineKind::transfer;
    machine.isTransfer = 1;
    machine.parameter = p;
    machine.answerMode = allowed ? answerMode : 0;
    // Both ranges start out equal. Element and count shrink with each part, while the merged pair
    // keeps the full extent.
    machine.element = machine.mergedElement = first;
    machine.count = machine.mergedCount = count;
    machine.partCount = 0;
    machine.answerOwed = 0;
    machine.answerAddress = answerAddress;
    const Result r = parameter_transferMachine(index, kernel::kNoArgument);
    if (r != kernel::kDone && r != kernel::kAnswerFollows) {
        return ParameterCode::machineDidNotStart;
    }
    stateOf(p).stateFlags &= static_cast<std::uint8_t>(~StateFlag::handedOut);
    return machine.answerMode == 0 ? kernel::kDone : kernel::kAnswerFollows;
}

}  // namespace detail

namespace {

Result startTransfer(Instance instance, Argument argument) {
    const ParameterTransferOrder& order = kernel::recordAt<const ParameterTransferOrder>(argument);
    std::int16_t p = instance;
    ElementRange range{order.first, order.count};
    // Checked against the parameter that was named. followIndirection may replace both p and the
    // range, so the range is checked again below against the parameter reached.
    if (range.first != kAllScreenElements && range.first >= descriptorOf(p).elementCount) {
        return ParameterCode::elementRange;
    }
    if (const Result r = followIndirection(p, range); r != kernel::kDone) {
        return r;
    }
    const ScreenParameterDescriptor& d = descriptorOf(p);
    // There is no counterpart in the store to send to, so the order counts as done.
    if (isInterfaceOnly(d)) {
        return kernel::kDone;
    }
    if (!isVariable(d)) {
        return ParameterCode::notChangeable;
    }
    if (range.first == kAllScreenElements) {
        range = {0, d.elementCount};
    } else if (range.first >= d.elementCount) {
        return ParameterCode::elementRange;
    } else if (range.count == 0 || range.first + range.count > d.elementCount) {
        return ParameterCode::rangeBeyond;  // no elements would be a part of none, which the store refuses
    }
    // While the module runs, a busy parameter is an error. In other usable states the order is
    // dropped and reported as done.
    if ((stateOf(p).stateFlags & StateFlag::idle) == 0) {
        return isRunning() ? Result{ParameterCode::notIdle} : kernel::kDone;
    }
    return startTransferMachine(p, range.first, range.count, order.answerMode, order.answerAddress);
}

// The refused value is read again from the store.
Result readBack(std::int16_t p) {
    // Reads p back through an install machine whose first and last parameter are both p, so no
    // other parameter is touched. With the status at not installed, Transfer answers notValid
    // until the parameter is valid again.
    std::int16_t index = 0;
    if (const Result r = takeMachineFor(MachineKind::install, {parameter_passResult, kernel::kNotAModule, p, 0}, index);
        r != kernel::kDone) {
        return r;
    }
    RequestMachine& machine = machineAt(index);
    machine.parameter = machine.firstParameter = machine.lastParameter = p;
    stateOf(p).status = kStatusNotInstalled;
    return parameter_installMachine(index, kernel::kNoArgument);
}

Result transferAnswer(Instance index, Argument argument) {
    if (!isMachineIndex(index)) {
        return ParameterCode::machineRange;
    }
    if (argument == kernel::kNoArgument) {
        return ParameterCode::noArgument;
    }
    if (!isUsableState(ram().moduleState)) {
        return ParameterCode::notUsable;
    }
    RequestMachine& machine = machineAt(index);
    Answer answer{};
    Result r = readAnswer(argument, AnswerKind::status, answer) ? kernel::kDone : Result{ParameterCode::rangeBeyond};
    if (r == kernel::kDone) {
        r = machine.isTransfer != 0 ? parameter_checkAnswer(index, answer) : Result{ParameterCode::noAnswerExpected};
    }
    // An answer nobody expects must not drive the machine, which may be free or busy with
    // something else.
    if (r == ParameterCode::noAnswerExpected) {
        return r;
    }
    // The machine is still driven on a bad answer, so that it can end, release itself and pass the
    // failure to its requester.
    if (r != kernel::kDone) {
        machine.result = r;
        parameter_transferMachine(index, argument);
        return r;
    }
    // The parameter and the need to read back are noted first, because the call of
    // parameter_transferMachine below may release the machine.
    const std::int16_t p = machine.parameter;
    // Only the two low bits count: flags 6 gives 6 & 3 = 2 and is a refusal, flags 3 is not.
    const bool refused = (answer.flags & 3) == 2;
    const bool readAgain = refused && machine.answerMode == 0;
    machine.result = refused ? Result{ParameterCode::notTakenAsSent} : kernel::kDone;
    if (refused) {
        ScreenParameterState& state = stateOf(p);
        state.stateFlags = static_cast<std::uint8_t>((state.stateFlags | StateFlag::refused) & ~StateFlag::placed);
    }
    r = parameter_transferMachine(index, argument);
    // Without a requester the module fetches the store's value itself. With an answer mode the
    // requester gets notTakenAsSent and decides. A read that has started counts as done here.
    if (readAgain) {
        const Result back = readBack(p);
        return back == kernel::kAnswerFollows ? kernel::kDone : back;
    }
    return r;
}

}  // namespace

// The checks run in this order because stateOf may be asked only once the instance is known to be
// a screen parameter.
Result parameter_transfer(Instance instance, Argument argument) {
    constexpr const char* label = "Parameter - Transfer";
    Result r = kernel::kDone;
    if (!isUsableState(ram().moduleState)) {
        r = ParameterCode::wrongStateForAll;
    } else if (instance == kernel::kWholeModule) {
        r = ParameterCode::wholeModule;
    } else if (argument == kernel::kNoArgument) {
        r = ParameterCode::noArgument;
    } else if (!isScreenParameter(instance)) {
        r = ParameterCode::parameterRange;
    } else if (stateOf(instance).status != kStatusValid) {
        r = ParameterCode::notValid;
    } else {
        r = startTransfer(instance, argument);
    }
    return reportAs(r, label, instance, argument);
}

// The instance is the index of a request machine here, not a parameter.
Result parameter_transferResult(Instance instance, Argument argument) {
    return reportAs(transferAnswer(instance, argument), "Parameter - TransferResult", instance, argument);
}

}  // namespace paramdb
