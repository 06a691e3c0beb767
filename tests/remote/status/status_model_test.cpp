// The status registers and the error queue of a session's status part:
// the power-on state, transitions and summaries up to the status byte and
// service requests, clear and preset, answers in the three formats, and
// the error queue with its overflow entry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/status/scpi_status.h"
#include "tests/remote/host_kernel.h"
#include "tests/remote/recording_session.h"

namespace remote::testing {
namespace {

using Strings = std::vector<std::string>;

// Checks the status part from outside: a test sends it query, setting, update and plain signals
// and reads the results from a RecordingSession that keeps the answers, the service requests and
// the individual status. An update changes a condition, the transition filters decide whether an
// event is latched, the enable mask passes the event on as a summary bit, and the status byte in
// turn may request service. Reading an event consumes it, so the order of queries within a test
// matters. GoogleTest builds a new fixture for each test, so registers and queue start afresh.
class StatusPart : public ::testing::Test, protected HostKernel {
protected:
    StatusPart() {
        status.SetSession(&session);
        attachToHost(status);
        // Whatever was requested while attaching is dropped here, so tests that expect an empty
        // list or exactly one request count only their own.
        session.serviceRequests.clear();
    }

    // Returns the answer recorded last. ServeSignal gives 1 for a message it handles and 0 for a
    // number it doesn't know. Asking for kPartEvent also clears the event, so a repeated query
    // gives a different answer.
    std::string query(std::uint8_t reg, std::uint8_t part) {
        StatusQueryMessage message(reg, part);
        EXPECT_EQ(status.ServeSignal(&message), 1);
        return session.responses.back();
    }
    void set(std::uint8_t reg, std::uint8_t part, std::uint16_t value) {
        StatusSettingMessage message(reg, part, value);
        status.ServeSignal(&message);
    }
    // The order decides what happens to a bit that is in both masks: 1 sets first and then clears,
    // which leaves a pulse; 0 clears first and then sets, which leaves the condition at 1.
    void update(std::int32_t reg, std::uint16_t setBits, std::uint16_t clearBits, std::uint16_t order) {
        StatusUpdateMessage message(StatusUpdate{static_cast<std::int8_t>(reg), setBits, clearBits, order});
        status.ServeSignal(&message);
    }
    void signal(ose::SIGSELECT number) {
        StatusMessage message(number);
        status.ServeSignal(&message);
    }
    // Takes the oldest entry out of the queue, so successive calls walk through the errors in the
    // order they were pushed.
    std::string nextError() {
        signal(SIG_STATUS_ERROR_QUERY);
        return session.responses.back();
    }
    // Looks at the condition directly, so no answer is added to the session's responses.
    std::uint16_t statusByte() { return status.Register(kStatusByteRegister)->condition; }

    RecordingSession session;
    CScpiStatus status;
};

TEST_F(StatusPart, StartsWithThePowerOnEventOnly) {
    EXPECT_EQ(query(kStatusByteRegister, kPartCondition), "0");
    // 128 is bit 7, power on, of the IEEE 488.2 standard event register. The first read consumes
    // it, hence the 0 on the next line.
    EXPECT_EQ(query(kStandardEventRegister, kPartEvent), "128");
    EXPECT_EQ(query(kStandardEventRegister, kPartEvent), "0");
    EXPECT_EQ(nextError(), "0,\"No error\"");
    // The three added registers follow the fixed ones. AddRegister hands out 7 first, as
    // AddsAtMostFiftyRegisters shows.
    EXPECT_EQ(status.sweepingRegister(), 7);
    EXPECT_EQ(status.traceRegister(), 8);
    EXPECT_EQ(status.extensionRegister(), 9);
}

TEST_F(StatusPart, KeepsNineteenErrorsAndThenTheOverflowEntry) {
    for (std::int16_t row = 1; row <= 21; ++row) {
        // Rows 1 to 19 are stored as they are. Row 20 still returns 0, but its place is taken by
        // the overflow entry; row 21 finds the queue full and returns 1.
        EXPECT_EQ(status.PushError(row, nullptr), row <= 20 ? 0 : 1);
    }
    EXPECT_EQ(statusByte() & kErrorQueueNotEmpty, kErrorQueueNotEmpty);
    EXPECT_EQ(nextError(), "-100,\"Command error\"");
    // Skips rows 2 to 18. With row 1 before them and row 19 and the overflow entry after them,
    // that makes twenty entries.
    for (int i = 2; i <= 18; ++i) {
        nextError();
    }
    EXPECT_EQ(nextError(), "-131,\"Invalid suffix\"");  // row 19, the last one kept
    EXPECT_EQ(nextError(), "-350,\"Queue overflow\"");
    EXPECT_EQ(statusByte() & kErrorQueueNotEmpty, 0);
    EXPECT_EQ(nextError(), "0,\"No error\"");
    // Once drained, the queue accepts errors again: the overflow leaves no lasting state behind.
    EXPECT_EQ(status.PushError(3, nullptr), 0);
    EXPECT_EQ(nextError(), "-102,\"Syntax error\"");
}

TEST_F(StatusPart, WritesDetailsIntoTheErrorString) {
    status.PushError(11, "SYST:FOO 5");
    status.PushError(11, "");
    status.PushError(11, "SYST:FOO\r");
    status.PushError(11, std::string(50, 'x').c_str());
    EXPECT_EQ(nextError(), "-113,\"Undefined header;SYST:FOO 5\"");
    // An empty detail is not the same as none: it is written as one doubled quote after the
    // semicolon, and the third quote closes the string. A null detail leaves out the semicolon
    // too, as QueuesTheErrorMessagesItReceives shows.
    EXPECT_EQ(nextError(), "-113,\"Undefined header;\"\"\"");
    EXPECT_EQ(nextError(), "-113,\"Undefined header;SYST:FOO\"");
    // Of the 50 characters 45 are kept and three dots follow. The carriage return at the end of
    // the detail before this one is dropped.
    EXPECT_EQ(nextError(), "-113,\"Undefined header;" + std::string(45, 'x') + "...\"");
}

// A double quote in a detail used to end the error string early; it is
// doubled, and the detail is cut between whole pairs.
TEST_F(StatusPart, DoublesTheQuotesOfADetail) {
    status.PushError(26, "LAB \"x");
    // The quote comes after 44 characters and needs two places once doubled, 46 in all and so
    // beyond the 45 that fit. The cut therefore falls before the pair, and 44 characters remain.
    status.PushError(26, (std::string(44, 'y') + "\"z").c_str());
    EXPECT_EQ(nextError(), "-151,\"Invalid string data;LAB \"\"x\"");
    EXPECT_EQ(nextError(), "-151,\"Invalid string data;" + std::string(44, 'y') + "...\"");
}

TEST_F(StatusPart, PulsesTheStandardEventBitOfEachErrorClass) {
    set(kStandardEventRegister, kPartEnable, 0);
    // Consumes the power-on event, which would otherwise add 128 to the first answer in the loop.
    query(kStandardEventRegister, kPartEvent);
    // One row or more for each error class: 32 is a command error, 16 an execution error, 4 a
    // query error and 8 a device-dependent error, the bits IEEE 488.2 gives them.
    const std::pair<std::int16_t, const char*> cases[] = {{3, "32"}, {35, "16"}, {54, "4"}, {48, "8"}, {58, "8"}};
    for (const auto& [row, event] : cases) {
        status.PushError(row, nullptr);
        // The read also clears the event, so each row starts from an empty register. The enable
        // mask of 0 holds back the summary but not the latching.
        EXPECT_EQ(query(kStandardEventRegister, kPartEvent), event) << row;
        // The bit is set and cleared again at once, so it stays visible as an event but never as a
        // lasting condition.
        EXPECT_EQ(query(kStandardEventRegister, kPartCondition), "0") << row;
    }
}

TEST_F(StatusPart, AnswersInTheChosenFormat) {
    set(kStandardEventRegister, kPartEnable, 0x20);
    status.PushError(1, nullptr);
    // 36 is 0x20, the summary of the standard events enabled by 0x20, plus 0x04 for the filled
    // error queue. The two other formats write the same value with four hexadecimal or sixteen
    // binary digits.
    EXPECT_EQ(query(kStatusByteRegister, kPartCondition), "36");
    status.SetRegisterFormat(kRegisterHexadecimal);
    EXPECT_EQ(query(kStatusByteRegister, kPartCondition), "#H0024");
    status.SetRegisterFormat(kRegisterBinary);
    EXPECT_EQ(query(kStatusByteRegister, kPartCondition), "#B0000000000100100");
}

TEST_F(StatusPart, ClearEmptiesQueueAndEventsButKeepsMessageAvailable) {
    status.SetCondition(kStatusByteRegister, kMessageAvailable, true);
    status.PushError(1, nullptr);
    // Together with the error this puts two summaries and the queue bit into the status byte, so
    // the clear has something to remove on each path.
    update(status.traceRegister(), 0x1, 0, 1);
    signal(SIG_STATUS_CLEAR);
    // Compared whole, not masked, so a summary bit left behind would fail the test. Message
    // available reports waiting output, not a latched event, and therefore stays.
    EXPECT_EQ(statusByte(), kMessageAvailable);
    EXPECT_EQ(nextError(), "0,\"No error\"");
    EXPECT_EQ(query(static_cast<std::uint8_t>(status.traceRegister()), kPartEvent), "0");
    EXPECT_EQ(query(kStandardEventRegister, kPartEvent), "0");
}

TEST_F(StatusPart, PresetsTheFiltersAndEnables) {
    set(kOperationRegister, kPartEnable, 0x10);
    set(kOperationRegister, kPartPositive, 0);
    signal(SIG_STATUS_PRESET);
    EXPECT_EQ(query(kOperationRegister, kPartEnable), "0");
    // With the positive filter fully open and the negative one closed, rising conditions latch
    // events and falling ones don't. OPERation's enable closes, while the TRACe register's opens
    // fully.
    EXPECT_EQ(query(kOperationRegister, kPartPositive), "65535");
    EXPECT_EQ(query(kOperationRegister, kPartNegative), "0");
    EXPECT_EQ(query(static_cast<std::uint8_t>(status.traceRegister()), kPartEnable), "65535");
}

// The preset's enables used to leave every summary as it was: an event
// latched behind enable 0 stayed away from the status byte once the
// preset opened the enable, and one that OPERation or QUEStionable had
// passed on stayed in it once the preset closed theirs.
TEST_F(StatusPart, PresetPassesWhatIsLatchedThroughItsNewEnables) {
    const auto sweeping = static_cast<std::uint8_t>(status.sweepingRegister());
    const auto trace = static_cast<std::uint8_t>(status.traceRegister());
    const auto extension = static_cast<std::uint8_t>(status.extensionRegister());
    for (const std::uint8_t reg : {sweeping, trace, extension}) {
        set(reg, kPartEnable, 0);
        // Set, then clear: the condition is back at 0 but the event stays latched, held away from
        // the status byte by the enable of 0.
        update(reg, 0x1, 0x1, 1);
    }
    set(kOperationRegister, kPartEnable, 0x10);
    update(kOperationRegister, 0x10, 0x10, 1);
    set(kQuestionableRegister, kPartEnable, 0x1);
    update(kQuestionableRegister, 0x1, 0x1, 1);
    set(kStatusByteRegister, kPartEnable, 0x03);
    // 0x80 is OPERation's summary and 0x08 QUEStionable's. The service enable 0x03 covers neither,
    // so no request may have gone out yet.
    ASSERT_EQ(statusByte(), 0x88);
    ASSERT_TRUE(session.serviceRequests.empty());

    signal(SIG_STATUS_PRESET);
    EXPECT_EQ(query(kOperationRegister, kPartCondition), "8");  // SWEeping's summary
    EXPECT_EQ(statusByte(), 0x03 | kRequestService);           // TRACe and EXTension, not OPERation nor QUEStionable
    ASSERT_FALSE(session.serviceRequests.empty());
    // The mask keeps the service request and the two lowest summaries and ignores the bits of
    // OPERation and QUEStionable.
    EXPECT_EQ(session.serviceRequests.back() & 0x43, 0x03 | kRequestService);
    set(kOperationRegister, kPartEnable, 0x08);
    // SWEeping's summary rose during the preset and was latched in OPERation as event 0x08.
    // Opening the enable passes it on at once, without a new transition.
    EXPECT_EQ(statusByte() & 0x80, 0x80);
}

TEST_F(StatusPart, ReadingAnEventClearsItAndItsSummaryBit) {
    update(status.traceRegister(), 0x1, 0, 1);
    EXPECT_EQ(statusByte() & 0x02, 0x02);
    EXPECT_EQ(query(static_cast<std::uint8_t>(status.traceRegister()), kPartEvent), "1");
    EXPECT_EQ(statusByte() & 0x02, 0);
    // Only the event is consumed by reading; the condition still shows the present state.
    EXPECT_EQ(query(static_cast<std::uint8_t>(status.traceRegister()), kPartCondition), "1");
}

TEST_F(StatusPart, RequestsServiceForAnEnabledSummary) {
    set(kStatusByteRegister, kPartEnable, 2);
    // Enabling alone requests nothing, because TRACe's summary is still 0.
    EXPECT_TRUE(session.serviceRequests.empty());
    update(status.traceRegister(), 0x8, 0, 1);
    ASSERT_EQ(session.serviceRequests.size(), 1u);
    // 0x42 is the service request bit 0x40 plus TRACe's summary 0x02.
    EXPECT_EQ(session.serviceRequests.back(), 0x42);
    EXPECT_EQ(statusByte() & kRequestService, kRequestService);
}

// A cleared event used to leave its summary set, so that the register's
// next event never reached the status byte and no service was requested.
TEST_F(StatusPart, RequestsServiceAgainAfterAClear) {
    set(kStatusByteRegister, kPartEnable, 0x80);
    set(kOperationRegister, kPartEnable, 0x10);
    update(kOperationRegister, 0x10, 0, 1);
    ASSERT_EQ(session.serviceRequests.size(), 1u);
    signal(SIG_STATUS_CLEAR);
    // The condition has to fall first: the next update must be a change from 0 to 1 to latch a new
    // event.
    update(kOperationRegister, 0, 0x10, 0);
    update(kOperationRegister, 0x10, 0, 1);
    EXPECT_EQ(statusByte() & 0xC0, 0xC0);
    EXPECT_EQ(session.serviceRequests.back() & 0xC0, 0xC0);
}

TEST_F(StatusPart, LatchesEventsThroughTheTransitionFilters) {
    set(kQuestionableRegister, kPartPositive, 0);
    set(kQuestionableRegister, kPartNegative, 0x1);
    // A rise with the positive filter closed latches nothing; the fall two lines on does, through
    // the negative filter.
    update(kQuestionableRegister, 0x1, 0, 1);
    EXPECT_EQ(query(kQuestionableRegister, kPartEvent), "0");
    update(kQuestionableRegister, 0, 0x1, 0);
    EXPECT_EQ(query(kQuestionableRegister, kPartEvent), "1");
    set(kQuestionableRegister, kPartPositive, 0x2);
    update(kQuestionableRegister, 0x2, 0x2, 1);  // a pulse: set, then clear
    // The answer is 2 and not 3 because the query before consumed bit 0. The event comes from the
    // rise, as the negative filter holds 0x1 only.
    EXPECT_EQ(query(kQuestionableRegister, kPartEvent), "2");
    EXPECT_EQ(query(kQuestionableRegister, kPartCondition), "0");
    update(kQuestionableRegister, 0x2, 0x2, 0);  // clear, then set: lasts
    EXPECT_EQ(query(kQuestionableRegister, kPartCondition), "2");
}

TEST_F(StatusPart, CarriesSweepingIntoOperation) {
    set(static_cast<std::uint8_t>(status.sweepingRegister()), kPartEnable, 0x4);
    update(status.sweepingRegister(), 0x4, 0, 1);
    // SWEeping's summary arrives as bit 3 of OPERation's condition, value 8. OPERation's own
    // enable plays no part in reading its condition.
    EXPECT_EQ(query(kOperationRegister, kPartCondition), "8");
}

TEST_F(StatusPart, AnswersTheIndividualStatus) {
    set(kParallelPollRegister, kPartEnable, kErrorQueueNotEmpty);
    signal(SIG_STATUS_IST_QUERY);
    EXPECT_EQ(session.responses.back(), "0");
    status.PushError(1, nullptr);
    // The session learns of the change as soon as the error is pushed, before anyone queries it.
    // The value is 1 because the queue bit is set in both the status byte and the parallel poll
    // enable.
    EXPECT_EQ(session.ist, 1);
    signal(SIG_STATUS_IST_QUERY);
    EXPECT_EQ(session.responses.back(), "1");
}

TEST_F(StatusPart, QueuesTheErrorMessagesItReceives) {
    CErrorMessage error(11, "SYST:FOO");
    EXPECT_EQ(status.ServeSignal(&error), 1);
    CErrorMessage plain(11, nullptr);
    status.ServeSignal(&plain);
    EXPECT_EQ(nextError(), "-113,\"Undefined header;SYST:FOO\"");
    EXPECT_EQ(nextError(), "-113,\"Undefined header\"");
    StatusMessage other(0x110009);
    EXPECT_EQ(status.ServeSignal(&other), 0);
}

TEST_F(StatusPart, IgnoresRegistersThatDoNotExist) {
    // 60 lies above 56, the highest number AddRegister can hand out; -1 covers the other end of
    // the signed register number.
    update(60, 0xFFFF, 0, 1);
    update(-1, 0xFFFF, 0, 1);
    set(60, kPartEnable, 1);
    // An unknown register still gets an answer, "0", so the asking side isn't left without a
    // response.
    EXPECT_EQ(query(60, kPartCondition), "0");
    EXPECT_EQ(statusByte(), 0);
    EXPECT_EQ(status.WriteRegister(kOperationRegister, 9, 1), -1);
    // An unknown part reads as 0xFFFF, which is also a valid register value, so this result alone
    // doesn't prove an error.
    EXPECT_EQ(status.ReadRegister(kOperationRegister, 9), 0xFFFF);
}

TEST(StatusModel, AddsAtMostFiftyRegisters) {
    CStatusModel model;
    for (int i = 0; i < 50; ++i) {
        // Numbers run on from 7, so the fifty additions give 7 to 56. The next one is refused with
        // -1.
        EXPECT_EQ(model.AddRegister(0x1, 0), 7 + i);
    }
    EXPECT_EQ(model.AddRegister(0x1, 0), -1);
}

}  // namespace
}  // namespace remote::testing
