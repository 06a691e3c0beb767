/*
 * Keeps a fixed table of counting semaphores that callers create, kill, signal, wait on and read
 * by number. The methods share one state: whether Init has succeeded, the current number and a
 * record per semaphore. Init has to succeed first, then Install, before Tick, Pend or Test get
 * through to the operating system. These three find their record through installedRecord, while
 * Install and Remove walk the table with forRange.
 */
#include "kernel/core/semaphores.h"

namespace kernel {
namespace {

constexpr const char* kSource = "SEMAPHOR";

struct SemaphorState {
    std::int16_t installed;
    Instance current;
    std::array<SemaphoreRecord, kSemaphoreCount> records;
};

SemaphorState state{};

bool isNumber(Instance number) { return number >= 0 && number < static_cast<Instance>(kSemaphoreCount); }

// The checks every method but Init shares: resolves -1, stores any other
// number as the current one, and answers 0 or the code to report.
Result resolve(Instance& number, bool allowAll) {
    if (number == kCurrentInstance) {
        number = state.current;
    } else {
        // Stored before the checks, so a number that is refused below still becomes the one that
        // -1 stands for.
        state.current = number;
    }
    if (state.installed != -1) {
        return SemaphorCode::notInitialised;
    }
    if (!isNumber(number) && !(allowAll && number == kWholeModule)) {
        return SemaphorCode::badSemaphore;
    }
    return kDone;
}

// The installed semaphore named by `number`, or the failure to report.
Result installedRecord(Instance& number, SemaphoreRecord*& record) {
    if (const Result failure = resolve(number, false); failure != kDone) {
        return failure;
    }
    // The index is within 0 to 4 here, because resolve ran without allowAll. The pointer is set
    // even for a free record, so callers use it only after kDone.
    record = &state.records[static_cast<std::size_t>(number)];
    return record->state == -1 ? kDone : Result{SemaphorCode::badSemaphore};
}

// wantedState is the state in which a record needs no change: for a single semaphore it gives
// singleFailure, in a run over the table it is skipped. With 0 and 2 installed, installing the
// whole module creates 1, 3 and 4 and answers kDone.
template <typename Change>
Result forRange(Instance number, bool single, std::int16_t wantedState, Result singleFailure,
                Change change) {
    const Instance first = single ? number : 0;
    const Instance last = single ? number : static_cast<Instance>(kSemaphoreCount - 1);
    for (Instance n = first; n <= last; ++n) {
        SemaphoreRecord& record = state.records[static_cast<std::size_t>(n)];
        if (record.state == wantedState) {
            if (single) {
                return singleFailure;
            }
            continue;
        }
        change(record);
    }
    return kDone;
}

constexpr std::array<Method, 6> semaphorSlots{semaphor_init, semaphor_install, semaphor_remove,
                                              semaphor_tick, semaphor_pend,    semaphor_test};

}  // namespace

const ModuleDescriptor semaphorDescriptor =
    describeModule(kSpecialModuleKind, kAllMethodsLocked, semaphorSlots);

Result semaphor_init(Instance instance, Argument argument) {
    // Cleared first, so that a refused Init leaves the module uninitialised.
    state.installed = 0;
    if (instance != kWholeModule) {
        return report(SemaphorCode::badInitInstance, {kSource, "Semaphor - Init"}, instance,
                      argument);
    }
    // Until a number is named, -1 now means the whole module: Install and Remove accept that,
    // while Tick, Pend and Test answer badSemaphore.
    state.current = kWholeModule;
    for (SemaphoreRecord& record : state.records) {
        record = SemaphoreRecord{0, nullptr};
    }
    state.installed = -1;
    return kDone;
}

Result semaphor_install(Instance instance, Argument argument) {
    const OperationName name{kSource, "Semaphor - Install"};
    Instance number = instance;
    if (const Result failure = resolve(number, true); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    const Result result =
        forRange(number, number != kWholeModule, -1, SemaphorCode::alreadyInstalled,
                 [](SemaphoreRecord& record) {
                     // Starts with a count of 0, so a Pend waits until a Tick has come.
                     record.handle = ose::create_sem(0);
                     record.state = -1;
                 });
    return report(result, name, instance, argument);
}

Result semaphor_remove(Instance instance, Argument argument) {
    const OperationName name{kSource, "Semaphor - Remove"};
    Instance number = instance;
    if (const Result failure = resolve(number, true); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    const Result result = forRange(number, number != kWholeModule, 0, SemaphorCode::badSemaphore,
                                   [](SemaphoreRecord& record) {
                                       ose::kill_sem(record.handle);
                                       // Drops the killed handle and marks the record free in one
                                       // step, so installedRecord refuses it from here on.
                                       record = SemaphoreRecord{0, nullptr};
                                   });
    return report(result, name, instance, argument);
}

Result semaphor_tick(Instance instance, Argument argument) {
    Instance number = instance;
    SemaphoreRecord* record = nullptr;
    if (const Result failure = installedRecord(number, record); failure != kDone) {
        return report(failure, {kSource, "Semaphor - Tick"}, instance, argument);
    }
    ose::signal_sem(record->handle);
    return kDone;
}

Result semaphor_pend(Instance instance, Argument argument) {
    Instance number = instance;
    SemaphoreRecord* record = nullptr;
    if (const Result failure = installedRecord(number, record); failure != kDone) {
        return report(failure, {kSource, "Semaphor - Pend"}, instance, argument);
    }
    // Can block the caller. The record's state is checked before the wait and not again after it.
    ose::wait_sem(record->handle);
    return kDone;
}

Result semaphor_test(Instance instance, Argument argument) {
    Instance number = instance;
    SemaphoreRecord* record = nullptr;
    if (const Result failure = installedRecord(number, record); failure != kDone) {
        return report(failure, {kSource, "Semaphor - Test"}, instance, argument);
    }
    // Success is kHandedBack instead of kDone, because the argument now carries an answer.
    recordAt<std::int16_t>(argument) = static_cast<std::int16_t>(ose::get_sem(record->handle));
    return kHandedBack;
}

}  // namespace kernel
