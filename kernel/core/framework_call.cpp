/*
 * Delivers an answer to the routine named in its address, and hands reportable failure codes to
 * the error store.
 */
#include "kernel/core/framework_call.h"

#include "kernel/core/error_store.h"

namespace kernel {
namespace {

// Reporters reach the error store through slot 6 of its method table.
constexpr std::size_t kStoreSystemErrorSlot = 6;

}  // namespace

Result answerTo(const AnswerAddress& address, const AnswerRecord& record) {
    if (address.answerRoutine == kNobodyAnswered) {
        return kDone;
    }
    return address.answerRoutine(address.instance, argumentOf(&record));
}

Result report(Result result, const OperationName& operation, Instance instance, Argument extra,
              std::source_location where) {
    if (isReportable(result)) {
        const ErrorRecord record{result,       0,        operation.source,
                                 where.line(), operation.label, instance,
                                 extra};
        // The store's own answer is dropped, so the caller gets its code back even if nothing was
        // stored. The local record suffices because the store copies it, texts included.
        returnsDescriptor.slots[kStoreSystemErrorSlot](kWholeModule, argumentOf(&record));
    }
    return result;
}

}  // namespace kernel
