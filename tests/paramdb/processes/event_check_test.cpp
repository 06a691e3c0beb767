// The check a parameter process body makes on an event it has received,
// against its expectations and against the parameter the event names.

#include "paramdb/processes/event_check.h"
#include "tests/paramdb/userbase_fixture.h"

namespace paramdb::testing {
namespace {

// Runs on a started store, because the check asks it for the type, element size and element count
// of the parameter in the event.
class UserbaseEventCheckTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        startStore();
    }

    // The element size is the test's own and is not looked up, so that a case can name one that
    // does not belong to the parameter.
    static DrainEvent eventFor(std::int16_t parameter, std::uint8_t kind, std::uint16_t first, std::uint16_t last,
                               std::uint16_t elementSize) {
        return {parameter, first, last, elementSize, 0, nullptr, kind, 0, nullptr, kUserbaseModule, parameter, 8};
    }

    // The state of a process that handles an event and has not waited or been called again. Tests
    // copy it and change single fields.
    ProcessControl fresh_{kHandlesEvent, 0, 0, 0, 0, 0, 0};
};

// A null mask stands for a body that names no accepted types.
struct EventCase {
    const char* name;
    DrainEvent event;
    const std::uint32_t* mask;
    std::int16_t expected;
};

// The expected code tells which part of the check refused the event. System and queue events have
// no parameter to be held against, so range 0 to 0xFFFE with element size 0 passes; a type mask
// makes no sense for them and is refused.
TEST_F(UserbaseEventCheckTest, EventMustFitTheParameterItNames) {
    static const std::uint32_t numeric = kMaskNumeric;
    static const std::uint32_t allButBoolean = kMaskAllButBoolean;
    // What it holds is irrelevant: the check case needs a value pointer that is not null.
    static const std::uint8_t proposed[2] = {};
    DrainEvent checkWithValue = eventFor(PAR_ATTENUATOR, EventKind::check, 0, 0, 2);
    checkWithValue.value = proposed;
    const EventCase cases[] = {
        {"text refused by a numeric body", eventFor(PAR_MODULE_LABELS, 1, 0, 0, 15), &numeric, kErrorTypeNotAccepted},
        {"text accepted by a body of all types", eventFor(PAR_MODULE_LABELS, 1, 0, 19, 15), &allButBoolean, 0},
        {"last element equal to the count passes", eventFor(PAR_MEMORY_STATE, 1, 0, 1000, 2), nullptr, 0},
        {"range beyond the parameter", eventFor(PAR_MEMORY_STATE, 1, 0, 1001, 2), nullptr, kErrorEventRange},
        {"reversed range", eventFor(PAR_MEMORY_STATE, 1, 5, 4, 2), nullptr, kErrorEventRange},
        {"element size of another type", eventFor(PAR_FREQUENCY, 1, 0, 0, 2), nullptr, kErrorEventElementSize},
        {"check without a value", eventFor(PAR_ATTENUATOR, EventKind::check, 0, 0, 2), nullptr,
         kErrorCheckWithoutValue},
        {"check with a value", checkWithValue, nullptr, 0},
        {"parameter the store does not know", eventFor(193, 1, 0, 0, 2), nullptr, kErrorReferenceRefused},
        {"system event", eventFor(kSystemEventParameter, EventKind::setDefault, 0, 0xFFFE, 0), nullptr, 0},
        {"system event with a type mask", eventFor(kSystemEventParameter, EventKind::setDefault, 0, 0, 0), &numeric,
         kErrorMaskWithoutValue},
        {"value change as a system event", eventFor(kSystemEventParameter, 1, 0, 0, 0), nullptr,
         kErrorKindForParameter},
        {"queue event without parameter", eventFor(kNoParameter, EventKind::queueEvent, 0, 0, 0), nullptr, 0},
        {"value change without parameter", eventFor(kNoParameter, 1, 0, 0, 0), nullptr, kErrorKindForParameter},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The null pointers after the state leave the expected kind and the expected resume reason
        // open, so that the event itself decides the result.
        EXPECT_EQ(valuetype_checkEvent(&c.event, &fresh_, nullptr, nullptr, c.mask), c.expected);
    }
}

// The first four calls break one expectation apiece: the kind, the reason for being called again,
// the call mode and the wait count.
TEST_F(UserbaseEventCheckTest, EventMustComeWhereTheBodyExpectsIt) {
    const DrainEvent value = eventFor(PAR_FREQUENCY, 1, 0, 0, 4);
    const std::uint8_t limit = EventKind::limitQuery;
    const std::uint32_t afterWait = 4;
    EXPECT_EQ(valuetype_checkEvent(&value, &fresh_, &limit, nullptr, nullptr), kErrorUnexpectedKind);
    EXPECT_EQ(valuetype_checkEvent(&value, &fresh_, nullptr, &afterWait, nullptr), kErrorUnexpectedReason);
    ProcessControl condition = fresh_;
    condition.callMode = kAnswersCondition;
    EXPECT_EQ(valuetype_checkEvent(&value, &condition, nullptr, nullptr, nullptr), kErrorCallModeMixed);
    ProcessControl waited = fresh_;
    // One counted wait contradicts a body that expects its first call. The same count passes
    // below, once the state holds reason 4 and the body expects just that.
    waited.waitCount = 1;
    EXPECT_EQ(valuetype_checkEvent(&value, &waited, nullptr, nullptr, nullptr), kErrorWaitCount);
    waited.resumeReason = afterWait;
    EXPECT_EQ(valuetype_checkEvent(&value, &waited, nullptr, &afterWait, nullptr), 0);
}

}  // namespace
}  // namespace paramdb::testing
