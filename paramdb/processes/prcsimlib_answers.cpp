// The bodies that answer at once: value changes, system events, limit
// queries, checks of proposed values, and the menu-selection query.

#include <array>
#include <cstring>

#include "paramdb/processes/prcsim_store.h"
#include "paramdb/processes/prcsimlib.h"
#include "paramdb/processes/prcsimlib_body.h"

namespace paramdb {

using kernel::Result;

namespace {

using namespace body;

// Size of the local value buffers. Event values are copied into them, so checkElementSize holds
// the event's element size to this bound.
constexpr std::size_t kLongestElement = 8;
using Element = std::array<std::uint8_t, kLongestElement>;

// ---- Value changes and system events ----

Result acceptChange(const DrainEvent* event, ProcessControl* control) {
    constexpr std::uint8_t kind = EventKind::valueChanged;
    constexpr std::uint32_t mask = kMaskAllButBoolean;
    if (const Result failure = checkEvent(event, control, &kind, &mask); failure != kernel::kDone) {
        return failure;
    }
    // The change is accepted without reading or altering the value; the event ends with an answer
    // that carries no data.
    return answerEmpty();
}

// A system event is acknowledged on its first call, or when its process is
// called again after a granulation or a wait.
Result acknowledge(const DrainEvent* event, const ProcessControl* control, std::uint8_t kind) {
    // Just the kind is handed over here, whereas the value bodies pass a type mask as well.
    if (const Result failure = valuetype_checkEvent(event, control, &kind, nullptr, nullptr);
        failure != kernel::kDone) {
        return failure;
    }
    switch (control->resumeReason) {
    case 0:
    case 2:
    case 4:
        return answerEmpty();
    // Any other reason fails without ending the event, so the engine gets a failure code instead
    // of an answer.
    default:
        return BodyCode::badResumeReason;
    }
}

// ---- Limits and checks ----

Result checkNumericEvent(const DrainEvent* event, ProcessControl* control, std::uint8_t kind,
                         ParameterReference& reference, std::uint16_t& size) {
    // Common start of the limit and check bodies. The order matters: the event is checked first,
    // then the reference is fetched, and its value type yields the size that the answer later
    // gives as dataSize.
    constexpr std::uint32_t mask = kMaskNumeric;
    if (const Result failure = checkEvent(event, control, &kind, &mask); failure != kernel::kDone) {
        return failure;
    }
    // The store answers 1 on success, not kDone, so the result is tested with isFailure; a
    // comparison with kDone would turn every good answer into an early return.
    if (const Result failure = store::getReference(event->parameter, &reference); kernel::isFailure(failure)) {
        return failure;
    }
    return valuetype_size(&size, reference.valueType);
}

Result answerLimits(const DrainEvent* event, ProcessControl* control, const ProcessSettings* settings) {
    ParameterReference reference{};
    std::uint16_t size = 0;
    if (const Result failure = checkNumericEvent(event, control, EventKind::limitQuery, reference, size);
        failure != kernel::kDone) {
        return failure;
    }
    Element low{};
    Element high{};
    // Limits are kept as doubles in the settings, while the answer carries raw bytes in the
    // parameter's own type, so both are converted before anything is answered.
    if (const Result failure = valuetype_storeDouble(settings->lowLimit, low.data(), reference.valueType);
        failure != kernel::kDone) {
        return failure;
    }
    if (const Result failure = valuetype_storeDouble(settings->highLimit, high.data(), reference.valueType);
        failure != kernel::kDone) {
        return failure;
    }
    // Low goes first and high second. Both pointers lead to local buffers, so prcsim_return has to
    // be called before this function ends.
    const ProcessAnswer answer{nullptr, {0, 0, 0}, 0, low.data(), high.data(), size};
    return prcsim_return(&answer);
}

Result checkElementSize(const DrainEvent* event) {
    return event->elementSize <= kLongestElement ? kernel::kDone : Result{BodyCode::elementSizeAboveEight};
}

// Reads the proposed value from the event, runs it through the range check as a double and answers
// with the checked value in the parameter's type.
Result answerCheck(const DrainEvent* event, ProcessControl* control, const ProcessSettings* settings) {
    ParameterReference reference{};
    std::uint16_t size = 0;
    if (const Result failure = checkNumericEvent(event, control, EventKind::check, reference, size);
        failure != kernel::kDone) {
        return failure;
    }
    // Must come before the copy: an element of 9 bytes would run past the 8-byte buffer.
    if (const Result failure = checkElementSize(event); failure != kernel::kDone) {
        return failure;
    }
    Element element{};
    // The local copy spares the conversion from depending on how the event's bytes are aligned;
    // bytes beyond the element's size stay zero.
    std::memcpy(element.data(), event->value, event->elementSize);
    double value = 0;
    if (const Result failure = valuetype_toDouble(element.data(), &value, reference.valueType);
        failure != kernel::kDone) {
        return failure;
    }
    double checked = 0;
    ProcessAnswer answer{nullptr, {0, 0, 0}, 0, nullptr, nullptr, size};
    // Flag and status are written straight into the answer, which is why it is set up before the
    // check. Its first data pointer is still null at this point.
    valuetype_checkRange(value, &checked, &answer.flag, answer.status.data(), settings);
    Element result{};
    if (const Result failure = valuetype_storeDouble(checked, result.data(), reference.valueType);
        failure != kernel::kDone) {
        return failure;
    }
    // Set once the conversion has succeeded. The second pointer stays null, as a check answer
    // carries one value.
    answer.firstData = result.data();
    return prcsim_return(&answer);
}

// ---- The menu-selection query: element 1 follows element 0 ----

Result followElementZero(const DrainEvent* event, ProcessControl* control, const ProcessSettings* settings) {
    constexpr std::uint8_t kind = EventKind::valueChanged;
    constexpr std::uint32_t mask = kMaskInt16Only;
    if (const Result failure = checkEvent(event, control, &kind, &mask); failure != kernel::kDone) {
        return failure;
    }
    // Only a change of element 0 alone is taken. A change over elements 0 to 1 is refused, and so
    // is one of element 1, the element written below.
    if (event->first != 0 || event->last != 0) {
        return BodyCode::notElementZero;
    }
    ParameterReference reference{};
    if (const Result failure = store::getReference(event->parameter, &reference); kernel::isFailure(failure)) {
        return failure;
    }
    if (const Result failure = checkElementSize(event); failure != kernel::kDone) {
        return failure;
    }
    Element element{};
    // The value is read from the store, not from the event, so this relies on the store already
    // holding the new element 0.
    ValueDescriptor read{0, 1, nullptr, element.data(), reference.elementSize, 0};
    if (const Result failure = store::getValue(event->parameter, &read); kernel::isFailure(failure)) {
        return failure;
    }
    double value = 0;
    if (const Result failure = valuetype_toDouble(element.data(), &value, reference.valueType);
        failure != kernel::kDone) {
        return failure;
    }
    double limited = 0;
    std::uint8_t flag = 0;
    std::array<std::uint16_t, 3> status{};
    // Flag and status are required by the call but not used afterwards; only the limited value
    // goes on.
    valuetype_checkRange(value, &limited, &flag, status.data(), settings);
    // Overwrites the buffer that held element 0, so from here on it holds the limited value meant
    // for element 1.
    if (const Result failure = valuetype_storeDouble(limited, element.data(), reference.valueType);
        failure != kernel::kDone) {
        return failure;
    }
    constexpr std::uint8_t kStoreSaveAndReport = ChangeFlag::store | ChangeFlag::save | ChangeFlag::writeAndShow;
    // Writes to element 1. Element 0 is not written back, so the two can differ when the range
    // check alters the value.
    ValueDescriptor change{1, 1, nullptr, element.data(), event->elementSize, kStoreSaveAndReport};
    if (const Result failure = store::changeValue(event->parameter, &change); kernel::isFailure(failure)) {
        return failure;
    }
    // The event is ended only after the store has taken the change; a refusal above goes back as
    // the body's failure code instead.
    return answerEmpty();
}

// Source file and label under which each body reports its failures, one pair for each body defined
// below.
const kernel::OperationName kNoResponse{"SL_VNNNN", "prcsimlib_simulateValueNoResponse()"};
const kernel::OperationName kLimit{"SL_LVNNN", "prcsimlib_simulateLimitEventNumericValue()"};
const kernel::OperationName kCheck{"SL_CVNNN", "prcsimlib_simulateCheckEventNumericValue()"};
const kernel::OperationName kQuery{"SL_QVNNN", "prcsimlib_simulateQuery()"};
const kernel::OperationName kStartup{"SL_START", "prcsimlib_simulateCompleteStartup()"};
const kernel::OperationName kReset{"SL_RESET", "prcsimlib_simulateReset()"};
const kernel::OperationName kSetDefault{"SL_SETDE", "prcsimlib_simulateSetDef()"};
const kernel::OperationName kShutdown{"SL_SHUTD", "prcsimlib_simulateShutDown()"};
const kernel::OperationName kError{"SL_ERROR", "prcsimlib_simulateError()"};

}  // namespace

// Settings and scratch area are unused but stay in the signature, since the routine must fit
// BodyRoutine to stand in the body table.
Result prcsimlib_simulateValueNoResponse(const DrainEvent* event, ProcessControl* control,
                                         const ProcessSettings*, Scratch*) {
    // The parameter is read from the event whatever the check decides, so a body must not be
    // called with a null event.
    return answered(acceptChange(event, control), kNoResponse, event->parameter);
}

Result prcsimlib_simulateLimitEventNumericValue(const DrainEvent* event, ProcessControl* control,
                                                const ProcessSettings* settings, Scratch*) {
    return answered(answerLimits(event, control, settings), kLimit, event->parameter);
}

Result prcsimlib_simulateCheckEventNumericValue(const DrainEvent* event, ProcessControl* control,
                                                const ProcessSettings* settings, Scratch*) {
    return answered(answerCheck(event, control, settings), kCheck, event->parameter);
}

// Nothing is kept in the scratch area: each call starts from the stored element 0 and the
// settings.
Result prcsimlib_simulateQuery(const DrainEvent* event, ProcessControl* control, const ProcessSettings* settings,
                               Scratch*) {
    return answered(followElementZero(event, control, settings), kQuery, event->parameter);
}

// The five system-event bodies, from here to the end, share acknowledge and differ only in the
// event kind they accept and the name they report under. A body given another system event's kind
// relies on valuetype_checkEvent to refuse it.
Result prcsimlib_simulateCompleteStartup(const DrainEvent* event, ProcessControl* control, const ProcessSettings*,
                                         Scratch*) {
    return answered(acknowledge(event, control, EventKind::startupComplete), kStartup, event->parameter);
}

Result prcsimlib_simulateReset(const DrainEvent* event, ProcessControl* control, const ProcessSettings*, Scratch*) {
    return answered(acknowledge(event, control, EventKind::reset), kReset, event->parameter);
}

Result prcsimlib_simulateSetDef(const DrainEvent* event, ProcessControl* control, const ProcessSettings*,
                                Scratch*) {
    return answered(acknowledge(event, control, EventKind::setDefault), kSetDefault, event->parameter);
}

Result prcsimlib_simulateShutDown(const DrainEvent* event, ProcessControl* control, const ProcessSettings*,
                                  Scratch*) {
    return answered(acknowledge(event, control, EventKind::shutdown), kShutdown, event->parameter);
}

Result prcsimlib_simulateError(const DrainEvent* event, ProcessControl* control, const ProcessSettings*,
                               Scratch*) {
    return answered(acknowledge(event, control, EventKind::error), kError, event->parameter);
}

}  // namespace paramdb
