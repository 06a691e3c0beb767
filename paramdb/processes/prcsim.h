#pragma once
// Prcsim: the engine of the parameter processes (framework module 76).
//
// A parameter process is a small state machine fixed in ROM that answers
// the drains of a receiver parameter when no other component has taken the
// drain over: the store hands it a DrainEvent and the process answers. Five
// further processes answer the store's system events. The engine runs a
// process by calling its body with the event; a body that has to wait parks
// its process (timed wait, granulation, suspension, sub-process) and the
// engine calls it again when the reason of the wait has ended. A process
// handles one event at a time and ends it with prcsim_return.
//
// Everything runs in the framework process: calls from the store, from the
// dispatcher loop (queue 15), from the Translator (queues 0 and 6) and from
// the bodies themselves, which may run other processes while they run.

#include <span>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "paramdb/processes/prcsim_records.h"

namespace paramdb {

inline constexpr char kPrcsimSource[] = "PRCSIM";

// The slots of the module's method table.
kernel::Result prcsim_init(kernel::Instance instance, kernel::Argument argument);
kernel::Result prcsim_install(kernel::Instance instance, kernel::Argument argument);
kernel::Result prcsim_remove(kernel::Instance instance, kernel::Argument argument);
kernel::Result prcsim_completeStartup(kernel::Instance instance, kernel::Argument argument);
kernel::Result prcsim_realizeReset(kernel::Instance instance, kernel::Argument argument);
kernel::Result prcsim_realizeSetdef(kernel::Instance instance, kernel::Argument argument);
kernel::Result prcsim_launchShutdown(kernel::Instance instance, kernel::Argument argument);
kernel::Result prcsim_acceptError(kernel::Instance instance, kernel::Argument argument);
kernel::Result prcsim_nop(kernel::Instance instance, kernel::Argument argument);
// Instance: -1 (the current process) or a process; argument: the address of
// a ConditionRequest. Answers 1 with the result in the request, or 6.
kernel::Result prcsim_calculateCondition(kernel::Instance instance, kernel::Argument argument);
// Instance: -1 or a process; argument: the address of a DrainEvent.
// Answers 0 when the event was answered, 6 when the answer follows.
kernel::Result prcsim_calculateEvent(kernel::Instance instance, kernel::Argument argument);
kernel::Result prcsim_returnFromWait(kernel::Instance instance, kernel::Argument argument);
kernel::Result prcsim_returnFromGranulate(kernel::Instance instance, kernel::Argument argument);
kernel::Result prcsim_resume(kernel::Instance instance, kernel::Argument argument);
// Instance -4 with the address of a queue entry naming the process in its
// low 16 bits, or a process with -1.
kernel::Result prcsim_translateQueueEvent(kernel::Instance instance, kernel::Argument argument);

// The answer routine of sub-process calls: instance the waiting caller
// process, argument the address of a ProcessReply.
kernel::Result prcsim_answerSubprocess(kernel::Instance instance, kernel::Argument argument);

extern const kernel::ModuleDescriptor prcsimDescriptor;

// Library routines that bodies call; they act on the process whose body
// runs now.
kernel::Result prcsim_return(const ProcessAnswer* answer);
kernel::Result prcsim_wait(std::uint16_t ticks);
kernel::Result prcsim_granulate();
kernel::Result prcsim_suspend();
kernel::Result prcsim_callSubCondition(std::int16_t subProcess);
kernel::Result prcsim_callSubEvent(std::int16_t subProcess);
kernel::Result prcsim_setTime(std::uint16_t ticks, const ProcessTimer* timer);
kernel::Result prcsim_deleteTime(const ProcessTimer* timer);
// Hands the event to every process from first to last whose descriptor
// names `control` as its control process, stopping at the first failure.
kernel::Result prcsim_distributeEvent(std::int16_t control, std::int16_t first, std::int16_t last,
                                      const DrainEvent* event);
// The same for the processes that the current process controls.
kernel::Result prcsim_distributeEventforMeasCtrl(const DrainEvent* event);
kernel::Result prcsim_getCurrentInstNo(std::int16_t* instance);

using ProcessTable = std::span<const ProcessDescriptor, kProcessCount>;

// The process table and the bodies the engine runs: the ROM table and the
// standard bodies unless others are named (a table built for a test). The
// states of the processes start again as at power-on.
void prcsim_useTable(ProcessTable table, const BodyTable& bodies);

// The state of a process, for read-out.
const ProcessState& prcsim_state(std::int16_t process);

}  // namespace paramdb
