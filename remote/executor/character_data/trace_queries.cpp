// The trace queries with character data (a session trace, a suppress
// table, a trace's feed, fill limit and size), the subscription limits of
// TRACe:UDP, and the self-test query.

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/byteorder/byte_order.h"
#include "receiver/device/device.h"
#include "receiver/device/remote_control_links.h"
#include "receiver/device/suppress_table.h"
#include "receiver/request/param_request.h"
#include "remote/executor/character_data/character_data_rows.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/listener/default_listener.h"
#include "remote/responses/response_formatting.h"
#include "remote/session/remote_session.h"
#include "remote/status/scpi_status.h"
#include "remote/status/status_signals.h"

namespace remote {

namespace {

using namespace character_data;
using receiver::StatusRecord;

// Answers queries whose parameters are keywords, one parameter per call: a separator of ','
// announces another parameter, and selector_ carries the first one over to the next call. Session
// traces are read through the session or the listener, while the suppress tables are written out
// here from a device copy, in pieces that share the response_ buffer. The self-test commits the
// request before it reads the outcome, and a UDP destination is read from a table requested from
// the device. Refusals go back in result, so a return of true means only that the command id was
// recognised.
constexpr std::size_t kFeedControlNames = 18;

// The suppress-table bits of the TRACe status register: a table has
// been read.
constexpr std::uint16_t kSuppressStartRead = 0x40;
// The two tables have separate bits, so reading the start frequencies leaves the stop table's bit
// alone, and the reverse.
constexpr std::uint16_t kSuppressStopRead = 0x80;

// The ASCii suppress table is written out in pieces while this much is
// pending.
constexpr std::size_t kPendingLimit = 236;

// The answers of TRACe:UDP? MINimum, MAXimum and DEFault: the
// destinations a subscription can be given, by value.
constexpr const char* kUdpDestinationLimits[] = {"0", "3", "0"};

// TEST?'s lengths.
constexpr std::int32_t kLongTest = 1;

// The parameter is unsigned, so a negative selector_ cast for this test becomes a huge number and
// fails it.
bool isSessionTrace(std::uint32_t trace) { return trace < kTraceCount; }

StatusRecord invalidCharacterData() { return ScpiFailure(ScpiError::invalidCharacterData); }
StatusRecord parameterNotAllowed() { return ScpiFailure(ScpiError::parameterNotAllowed); }

}  // namespace

bool CCommandExecutor::answerTraceQuery(std::int16_t id, std::uint16_t position, std::uint8_t group,
                                        std::uint32_t value, char separator, StatusRecord& result) {
    const bool last = separator != ',';
    // True for a query with exactly one parameter; a first parameter followed by a comma has
    // position 1 but is not the last.
    const bool only = position == 1 && last;
    switch (id) {
    case kTraceData:
        if (!only) {
            result = parameterNotAllowed();
        } else if (isSessionTrace(value)) {
            // The last argument is a swap flag, the inverse of the setting: byteOrder 0 (SWAPped)
            // passes 1, and 1 (NORMal) passes 0.
            session_->SendTrace(value, formats_.data, formats_.byteOrder == 0 ? 1 : 0);
        } else {
            answerSuppressTable(value);
        }
        return true;
    case kTraceFeed:
        if (!isSessionTrace(value)) {
            result = invalidCharacterData();
        } else {
            respond(value == kTraceItrace ? "\"FREQ\"" : "\"SENS\"");
        }
        return true;
    case kTraceFeedControl:
        if (!only) {
            result = parameterNotAllowed();
        } else if (!isSessionTrace(value)) {
            result = invalidCharacterData();
        } else {
            // The listener's feed value is turned into a name from enumeration table 18, in its
            // short form.
            RespondEnumName(listener_->Feed(value), kFeedControlNames, false, false);
        }
        return true;
    case kTraceLimit:
    case kTracePoints:
        if (position == 1 && !last) {
            if (id == kTraceLimit && !isSessionTrace(value)) {
                result = invalidCharacterData();
            } else {
                // Nothing is answered yet: the trace waits in selector_ for MINimum or MAXimum. A
                // trace followed by MAXimum arrives as position 1 with ',' and then as position 2
                // without it, and only the second call answers. The limit query has already
                // refused other traces here, so its second call need not check selector_ again.
                selector_ = static_cast<std::int32_t>(value);
            }
        } else if (only) {
            if (isSessionTrace(value)) {
                if (id == kTraceLimit) {
                    session_->QueryTraceLimit(static_cast<std::uint16_t>(value));
                } else {
                    // The second argument selects the figure: -1 when no limit keyword was given,
                    // and in the two-parameter form below 0 for MINimum and 1 for MAXimum.
                    session_->QueryTracePoints(static_cast<std::uint16_t>(value), -1);
                }
            } else if (id == kTracePoints) {
                // A suppress table has a fixed size, so its current, smallest and largest number
                // of points are all 100.
                respond("100");
            } else {
                result = invalidCharacterData();
            }
        } else if (position == 2 && last) {
            if (group != kMinimum && group != kMaximum) {
                result = invalidCharacterData();
            } else if (id == kTraceLimit) {
                respond(group == kMinimum ? "0" : "100");
            } else if (isSessionTrace(static_cast<std::uint32_t>(selector_))) {
                session_->QueryTracePoints(static_cast<std::uint16_t>(selector_), group == kMinimum ? 0 : 1);
            } else {
                respond("100");
            }
        } else {
            result = parameterNotAllowed();
        }
        return true;
    case kTracePointsAuto:
        RespondFlag(isSessionTrace(value) ? 1 : 0);
        return true;
    case kTraceValue:
        // The setting's handler serves the query too: it accepts only a suppress table followed by
        // a comma, stores it in selector_, and refuses keywords in later positions.
        return executeTrace(id, position, group, value, separator, result);
    case kTraceUdp:
        // The keyword's value is the index: 0 gives "0", 1 gives "3" and 2 gives "0". The "3" must
        // stay one below kDestinations in answerUdpDestination.
        if (value < std::size(kUdpDestinationLimits)) {
            respond(kUdpDestinationLimits[value]);
        } else {
            result = invalidCharacterData();
        }
        return true;
    default:
        return false;
    }
}

// The 100 start or stop frequencies of the suppressed ranges, entry 0
// first, as a 400-byte block or as a list of numbers; reading a table
// clears its bit of the TRACe status register.
void CCommandExecutor::answerSuppressTable(std::uint32_t trace) {
    // The list is built from one copy, which this method owns and must delete after the last
    // frequencyAt call.
    receiver::CSuppressTable* table = device_->CopySuppressTable();
    const auto frequencyAt = [&](std::size_t i) {
        std::uint32_t start = 0;
        std::uint32_t stop = 0;
        table->GetRange(i, start, stop);
        return trace == kSuppressStartTrace ? start : stop;
    };
    char* const text = response_.data();
    std::size_t pending = 0;
    bool continued = false;
    // The first piece opens the answer and later ones continue it. Resetting pending lets the next
    // entries overwrite the buffer, so respondBytes must be finished with the bytes when it
    // returns.
    const auto flush = [&] {
        respondBytes(text, pending, continued);
        continued = true;
        pending = 0;
    };
    if (formats_.data == 0) {
        // The header announces only the data, 100 * 4 = 400 bytes, and takes the front of the
        // buffer, so the entries start behind it.
        pending = WriteBlockHeader(text, static_cast<std::uint32_t>(receiver::kSuppressRanges * 4));
    }
    for (std::size_t i = 0; i < receiver::kSuppressRanges; ++i) {
        if (formats_.data == 0) {
            auto* bytes = reinterpret_cast<std::uint8_t*>(text + pending);
            // Big-endian is the NORMal order, and OrderBytes32 reverses it in place when SWAPped:
            // 100000000 is stored as 05 F5 E1 00 or as 00 E1 F5 05.
            byteorder::store_be32(bytes, frequencyAt(i));
            OrderBytes32(bytes);
            pending += 4;
        } else {
            pending += static_cast<std::size_t>(std::sprintf(text + pending, "%s%" PRIu32, i == 0 ? "" : ",",
                                                             frequencyAt(i)));
        }
        // The check covers both formats and keeps the 256-byte buffer from overflowing. At most
        // 235 bytes are pending before an entry; a comma, ten digits and the NUL bring that to
        // 247.
        if (pending >= kPendingLimit) {
            flush();
        }
    }
    // Sends the remainder; if the last entry has just caused a flush, this piece has length 0.
    flush();
    receiver::DeleteMessage(table);
    const StatusUpdate read{static_cast<std::int8_t>(status_->traceRegister()), 0,
                            trace == kSuppressStartTrace ? kSuppressStartRead : kSuppressStopRead, 0};
    sendStatusMessage(receiver::NewMessage<StatusUpdateMessage>(read));
}

// TEST? SHORt|LONG,REPort|QUIet runs the test through the request and
// answers what the test reported: 0 ran, 1 refused or failed.
bool CCommandExecutor::answerSelfTest(std::int16_t id, std::uint16_t position, std::uint32_t value, char separator,
                                      StatusRecord& result) {
    if (id != kSelfTest) {
        return false;
    }
    const bool last = separator != ',';
    if (position == 1) {
        if (last) {
            result = ScpiFailure(ScpiError::missingParameter);
        } else {
            // The length keyword is only remembered; the test starts once the report keyword has
            // arrived as position 2.
            selector_ = static_cast<std::int32_t>(value);
        }
        return true;
    }
    if (position != 2 || !last) {
        result = parameterNotAllowed();
        return true;
    }
    const auto report = static_cast<std::int16_t>(value);
    if (selector_ == kLongTest) {
        request().SetTestStart(report);
    } else {
        request().SetSelftest(report);
    }
    // The commit also applies settings queued earlier in the same message. It must come before
    // TestResult, which is read only when the returned record holds no error; otherwise the error
    // leaves through result and no number is sent.
    result = Commit();
    if (result.errorIndex == 0) {
        std::sprintf(response_.data(), "%d", static_cast<int>(request().TestResult()));
        respond(response_.data());
    }
    return true;
}

// TRACe:UDP? n. The destination table belongs to the receiver object's
// trace sender; without one the subscriptions are not active.
void CCommandExecutor::answerUdpDestination(std::int32_t destination, StatusRecord& result) {
    constexpr std::int32_t kDestinations = 4;
    if (destination < 0 || destination >= kDestinations) {
        result = ScpiFailure(ScpiError::dataOutOfRange);
        return;
    }
    receiver::CUdpTraceTable* table = device_->RequestTraceDestinations();
    // The null test has to come first, because At reads from the table. A table marked as not
    // available gets the same text as no table.
    if (table == nullptr || table->At(receiver::CUdpTraceTable::kNotAvailableByte) != 0) {
        respond("datagram not activated");
    } else {
        answerTraceDestination(*table, static_cast<std::size_t>(destination), false);
    }
    // Both branches meet here, so the requested table is released whichever answer was given; an
    // out-of-range destination returned before requesting one.
    receiver::DeleteMessage(table);
}

}  // namespace remote
