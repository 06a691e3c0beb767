// Edit registrations of screen parameters: an editor registers its edit
// (announced to the store for parameters that ask for it), may hand it to
// another instance, ends it, and can be broken off through the routine it
// named.

#include <cstring>

#include "kernel/core/memory_blocks.h"
#include "paramdb/screen_parameters/parameter_state.h"
#include "paramdb/store/userbase_protocol.h"

namespace paramdb {

using namespace detail;

namespace detail {

// Keeps a table of running edits in the module's shared state and ties a parameter to its entry by
// a slot number, with -1 for none. Start, switch and finish share one set of checks, which walks
// an indirect parameter to the end of its chain, so the registration sits on that last parameter.
// Start and finish first pass the editor's bytes to a request machine, which writes them into a
// block and sends it, and change the registration only once that call has succeeded. Breaking
// reads the entry and calls its routine with its instance.
void clearRegistrations() {
    for (EditRegistration& entry : ram().edits) {
        entry = {kernel::kNobodyAnswered, kernel::kNone};
    }
    ram().diagram = {0, kernel::kNone, kNoScreenReference, kernel::kNobodyAnswered};
}

// Writes the edit-start or edit-end request with the editor's bytes, takes
// a spare block and sends; no answer is awaited.
Result parameter_editMachine(Instance index, Argument argument) {
    if (argument != kernel::kNoArgument) {
        return ParameterCode::argumentNotNone;
    }
    RequestMachine& machine = machineAt(index);
    switch (machine.state) {
    case MachineState::writeEditStart:
    case MachineState::writeEditEnd: {
        kernel::MemoryBlock& block = kernel::blockOf(machine.block);
        const std::uint8_t code =
            machine.state == MachineState::writeEditStart ? RequestCode::editStart : RequestCode::editEnd;
        writeRequest(block, AnswerHead{0, {kParameterModule, ParameterMethod::breakEditor}, machine.parameter}, code);
        // block.length counts from the start of the block, so the editor's bytes go directly
        // behind the head just written. The sum is taken in size_t: 20 plus 65530 is compared as
        // 65550, not as a 16-bit 14.
        if (block.length + std::size_t{machine.requestLength} > kernel::kBlockDataBytes) {
            return ParameterCode::elementTooLarge;
        }
        std::memcpy(reinterpret_cast<std::uint8_t*>(machine.block) + block.length,
                    reinterpret_cast<const void*>(machine.requestData), machine.requestLength);
        block.length = static_cast<std::uint16_t>(block.length + machine.requestLength);
        // The state moves on before the wait, because this routine is also the continuation given
        // to takeBlock: a later call enters at that case and does not write the request twice.
        machine.state = MachineState::takeBlock;
        [[fallthrough]];
    }
    case MachineState::takeBlock: {
        const Result r = takeBlock(index, parameter_editMachine, machine.spareBlock);
        if (r == kernel::kGoesOnLater) {
            return kernel::kDone;
        }
        if (r != kernel::kHandedBack) {
            return ParameterCode::noBlock;
        }
        machine.state = MachineState::send;
        [[fallthrough]];
    }
    case MachineState::send: {
        const Result r = sendBlock(index, parameter_editMachine, false);
        if (r == kernel::kGoesOnLater) {
            return kernel::kDone;
        }
        if (r != kernel::kDone) {
            return r;
        }
        // The spare block has to be in place before the release, since a freed machine may be
        // taken again and its next user writes straight into machine.block.
        useSpareBlock(machine);
        parameter_releaseMachine(index);
        return kernel::kDone;
    }
    default:
        return ParameterCode::wrongMachineState;
    }
}

}  // namespace detail

namespace {

// Leaves in p the parameter at the end of the chain: if 4 is indirect with step 9 and 9 is not
// indirect, p ends as 9. Each parameter on the way must be in range and valid, and range is tested
// first because the state is looked up by number.
Result editChecks(Instance instance, Argument argument, std::int16_t& p) {
    if (instance == kernel::kWholeModule) {
        return ParameterCode::wholeModule;
    }
    if (!isRunning()) {
        return ParameterCode::notUsable;
    }
    if (argument == kernel::kNoArgument) {
        return ParameterCode::noArgument;
    }
    p = instance;
    for (;;) {
        if (!isScreenParameter(p)) {
            return ParameterCode::parameterRange;
        }
        if (stateOf(p).status != kStatusValid) {
            return ParameterCode::notValid;
        }
        if (!isIndirect(descriptorOf(p))) {
            return kernel::kDone;
        }
        p = descriptorOf(p).stepParameter;
    }
}

// Finds the lowest free entry without claiming it; startEdit claims it by writing an instance into
// it. 0xFFFF means that the table is full.
std::uint16_t parameter_takeEditSlot() {
    for (std::size_t i = 0; i < kEditEntries; ++i) {
        if (ram().edits[i].instance == kernel::kNone) {
            return static_cast<std::uint16_t>(i);
        }
    }
    return 0xFFFF;
}

// Announces the start or end of an edit to the store when the parameter
// asks for it.
Result announce(std::int16_t p, std::int16_t state, std::uint16_t length, const void* data) {
    // The flag is a negative one: when set, the store is skipped and success returned, so the edit
    // is still registered locally.
    if ((descriptorOf(p).flags & ScreenFlag::editNotAnnounced) != 0) {
        return kernel::kDone;
    }
    // Nobody waits for the store's answer to an announcement, so a machine
    // that the watchdog fails answers no one.
    constexpr kernel::AnswerAddress kNobody{kernel::kNobodyAnswered, kernel::kNotAModule, kernel::kNone, 0};
    std::int16_t index = 0;
    if (const Result r = takeMachineFor(MachineKind::editAnnouncement, kNobody, index); r != kernel::kDone) {
        return r;
    }
    RequestMachine& machine = machineAt(index);
    machine.requestData = reinterpret_cast<std::intptr_t>(data);
    machine.requestLength = length;
    machine.state = state;
    machine.parameter = p;
    // The first call copies the data into the block before it can wait, so the machine needs the
    // caller's bytes only until this returns. Having to wait for a block also comes back as kDone.
    if (parameter_editMachine(index, kernel::kNoArgument) != kernel::kDone) {
        parameter_releaseMachine(index);
        return ParameterCode::machineDidNotStart;
    }
    return kernel::kDone;
}

Result startEdit(Instance instance, Argument argument) {
    std::int16_t p = 0;
    if (const Result r = editChecks(instance, argument, p); r != kernel::kDone) {
        return r;
    }
    ScreenParameterState& state = stateOf(p);
    if (state.editSlot != -1) {
        return ParameterCode::editRegistered;
    }
    const std::uint16_t slot = parameter_takeEditSlot();
    if (slot == 0xFFFF) {
        return ParameterCode::noEditSlot;
    }
    const auto& order = kernel::recordAt<const ParameterEditOrder>(argument);
    // Announced before anything is recorded, so a failure leaves the slot free and the parameter
    // without an edit.
    if (const Result r = announce(p, MachineState::writeEditStart, order.length, order.data); r != kernel::kDone) {
        return r;
    }
    state.editSlot = static_cast<std::int16_t>(slot);
    ram().edits[slot] = {order.breakRoutine, order.instance};
    return kernel::kDone;
}

Result registeredEdit(Instance instance, Argument argument, std::int16_t& p) {
    if (const Result r = editChecks(instance, argument, p); r != kernel::kDone) {
        return r;
    }
    return stateOf(p).editSlot == -1 ? Result{ParameterCode::noEdit} : kernel::kDone;
}

// Replaces only the instance; the break routine named at the start stays and is later called with
// the new instance.
Result switchEdit(Instance instance, Argument argument) {
    std::int16_t p = 0;
    if (const Result r = registeredEdit(instance, argument, p); r != kernel::kDone) {
        return r;
    }
    ram().edits[static_cast<std::size_t>(stateOf(p).editSlot)].instance =
        kernel::recordAt<const ParameterEditSwitch>(argument).instance;
    return kernel::kDone;
}

Result finishEdit(Instance instance, Argument argument) {
    std::int16_t p = 0;
    if (const Result r = registeredEdit(instance, argument, p); r != kernel::kDone) {
        return r;
    }
    const auto& order = kernel::recordAt<const ParameterEditEnd>(argument);
    // If the end cannot be announced, the registration stays as it was and the editor can try to
    // finish again.
    if (const Result r = announce(p, MachineState::writeEditEnd, order.length, order.data); r != kernel::kDone) {
        return r;
    }
    ScreenParameterState& state = stateOf(p);
    // Both sides of the link are undone: kNone frees the table entry, -1 frees the parameter. The
    // break routine left in the entry is overwritten when the slot is next used.
    ram().edits[static_cast<std::size_t>(state.editSlot)].instance = kernel::kNone;
    state.editSlot = -1;
    return kernel::kDone;
}

// Takes the instance as it stands, without following indirection. That fits the edit requests,
// which name the resolved parameter, the one whose state holds the slot.
Result breakEditor(Instance instance, Argument argument) {
    const std::int16_t s = ram().moduleState;
    if (s != ParameterState::running && !isRunFromRunning(s)) {
        return ParameterCode::notUsable;
    }
    if (const Result r = checkParameterCall(instance, argument); r != kernel::kDone) {
        return r;
    }
    if ((descriptorOf(instance).flags & ScreenFlag::breakRefused) != 0) {
        return ParameterCode::breakRefused;
    }
    const std::int16_t slot = stateOf(instance).editSlot;
    // With no edit registered there is nothing to break off, which counts as success.
    if (slot == -1) {
        return kernel::kDone;
    }
    const EditRegistration& entry = ram().edits[static_cast<std::size_t>(slot)];
    return entry.breakRoutine(entry.instance, argument);
}

}  // namespace

Result parameter_startEdit(Instance instance, Argument argument) {
    return reportAs(startEdit(instance, argument), "Parameter - StartEdit", instance, argument);
}

Result parameter_switchEdit(Instance instance, Argument argument) {
    return reportAs(switchEdit(instance, argument), "Parameter - SwitchEdit", instance, argument);
}

Result parameter_finishEdit(Instance instance, Argument argument) {
    return reportAs(finishEdit(instance, argument), "Parameter - FinishEdit", instance, argument);
}

Result parameter_breakEditor(Instance instance, Argument argument) {
    return reportAs(breakEditor(instance, argument), "Parameter - BreakEditor", instance, argument);
}

}  // namespace paramdb
