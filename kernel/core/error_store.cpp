/*
 * Keeps copies of failure reports in a ring that one read and one write index describe. A report
 * passes the argument check, the code filter and the state check before it is copied under the
 * interrupt lock. Init must run before anything is stored; once the store has frozen, Init or
 * Reset makes it accept reports again.
 */
#include "kernel/core/error_store.h"

#include <cstring>

#include "kernel/core/interrupt_lock.h"

namespace kernel {
namespace {

constexpr const char* kSource = "RETURNS";
constexpr Result kLowestStoredCode = 1000;
constexpr Result kHighestStoredCode = 30000;

ErrorStore store{};

// Only the indices and the freeze flag change; old entries stay in their slots until overwritten.
void empty() {
    store.readIndex = 0;
    store.writeIndex = 0;
    store.frozen = 0;
}

bool isIgnored(Result code) {
    // The early exit needs ErrorIgnoreList in descending order. For 1500 the scan passes 1508,
    // meets 1407 and answers false; an entry out of order could be missed.
    for (const Result ignored : ErrorIgnoreList) {
        if (ignored < code) {
            return false;
        }
        if (ignored == code) {
            return true;
        }
    }
    return false;
}

// Equal indices mean an empty ring and give 10. After nine reports from index 0 the result is 10 -
// 9 + 0 = 1.
std::size_t freeSlots() {
    if (store.readIndex > store.writeIndex) {
        return store.readIndex - store.writeIndex;
    }
    return kErrorStoreSlots - store.writeIndex + store.readIndex;
}

template <std::size_t Size>
void copyText(std::array<char, Size>& field, const char* text) {
    field.fill('\0');
    // A null text is stored as an empty one. Copying at most Size - 1 characters leaves the last
    // NUL from the fill in place.
    if (text != nullptr) {
        std::strncpy(field.data(), text, Size - 1);
    }
}

void writeEntry(const ErrorRecord& record) {
    ErrorStoreEntry& entry = store.entries[store.writeIndex];
    entry.code = record.code;
    entry.reserved = record.reserved;
    copyText(entry.source, record.source);
    entry.line = record.line;
    copyText(entry.label, record.label);
    entry.instance = record.instance;
    entry.extra = record.extra;
}

Result checkCall(Instance instance, Argument argument, bool wantsRecord) {
    const bool argumentFits = wantsRecord ? argument != kNoArgument : argument == kNoArgument;
    return instance == kWholeModule && argumentFits ? kDone : Result{ReturnsCode::wrongArguments};
}

// The position is the method number: report() calls slot 6, so returns_storeSystemError must stay
// there.
constexpr std::array<Method, 9> returnsSlots{
    returns_init,  returns_install, returns_remove,           returns_reset,
    returns_error, returns_error,   returns_storeSystemError, returns_peekError,
    returns_registerRequest};

}  // namespace

const ModuleDescriptor returnsDescriptor =
    describeModule(kSpecialModuleKind, kAllMethodsLocked, returnsSlots);

Result returns_init(Instance instance, Argument argument) {
    if (const Result check = checkCall(instance, argument, false); check != kDone) {
        return check;
    }
    empty();
    store.installed = -1;
    return kDone;
}

Result returns_install(Instance instance, Argument argument) {
    return checkCall(instance, argument, false);
}

Result returns_remove(Instance instance, Argument argument) {
    return checkCall(instance, argument, false);
}

Result returns_reset(Instance instance, Argument argument) {
    if (const Result check = checkCall(instance, argument, false); check != kDone) {
        return check;
    }
    empty();
    return kDone;
}

Result returns_error(Instance, Argument) { return ReturnsCode::noOperation; }

Result returns_storeSystemError(Instance instance, Argument argument) {
    if (const Result check = checkCall(instance, argument, true); check != kDone) {
        return check;
    }
    const ErrorRecord& record = recordAt<const ErrorRecord>(argument);
    // Filtered codes answer kDone even when the store is frozen or not initialised.
    if (record.code < kLowestStoredCode || record.code > kHighestStoredCode ||
        isIgnored(record.code)) {
        return kDone;
    }
    if (store.installed != -1 || store.frozen != 0) {
        return ReturnsCode::notStored;
    }
    InterruptLockHold hold;
    // The last free slot takes the overflow entry, whose extra is the address of the rejected
    // report. The write index stays put, since advancing it would make it equal the read index and
    // the full ring look empty.
    if (freeSlots() <= 1) {
        const ErrorRecord overflow{ReturnsCode::notStored, 0,           kSource,
                                   __LINE__,               "Returns - StoreSystemError",
                                   kWholeModule,           argument};
        writeEntry(overflow);
        store.frozen = 1;
        return ReturnsCode::notStored;
    }
    writeEntry(record);
    store.writeIndex = static_cast<std::uint16_t>((store.writeIndex + 1) % kErrorStoreSlots);
    return kDone;
}

Result returns_peekError(Instance instance, Argument argument) {
    if (const Result check = checkCall(instance, argument, true); check != kDone) {
        return check;
    }
    // The read index does not move, so repeated calls hand back the same oldest code. With an
    // empty ring the caller's variable is left untouched.
    if (store.readIndex == store.writeIndex) {
        return kDone;
    }
    recordAt<Result>(argument) = store.entries[store.readIndex].code;
    return kHandedBack;
}

Result returns_registerRequest(Instance instance, Argument argument) {
    return checkCall(instance, argument, true);
}

const ErrorStore& errorStore() { return store; }

}  // namespace kernel
