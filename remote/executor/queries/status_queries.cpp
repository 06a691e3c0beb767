// The queries of the status system and of the common commands: the
// status part answers the register queries and the error queue into the
// session's response itself; *OPC? and *TST? are answered here.

#include <cstdio>

#include "receiver/request/param_request.h"
#include "remote/executor/command_executor.h"
#include "remote/status/scpi_status.h"
#include "remote/status/status_signals.h"

namespace remote {

namespace {

// The added registers, whose numbers the status part chose when it built
// its register tree.
constexpr std::int32_t kSweeping = -7;
constexpr std::int32_t kTrace = -8;
constexpr std::int32_t kExtension = -9;

// The five queries of a STATus register, in the order of their ids:
// EVENt, CONDition, ENABle, PTRansition, NTRansition.
constexpr std::uint8_t kRegisterParts[] = {kPartEvent, kPartCondition, kPartEnable, kPartPositive, kPartNegative};

struct RegisterQueries {
    std::int16_t firstId;
    std::int32_t registerNumber;
};

constexpr RegisterQueries kRegisterQueries[] = {
    {46, kOperationRegister}, {51, kSweeping}, {56, kQuestionableRegister}, {61, kExtension}, {66, kTrace},
};

// The common queries that read one part of one register.
struct CommonRegisterQuery {
    std::int16_t id;
    std::int32_t registerNumber;
    std::uint8_t part;
};

constexpr CommonRegisterQuery kCommonRegisterQueries[] = {
    {2, kStandardEventRegister, kPartEnable},   // *ESE?
    {3, kStandardEventRegister, kPartEvent},    // *ESR?
    {8, kParallelPollRegister, kPartEnable},    // *PRE?
    {10, kStatusByteRegister, kPartEnable},     // *SRE?
    {11, kStatusByteRegister, kPartEvent},      // *STB?
};

}  // namespace

bool CCommandExecutor::answerStatusQuery(std::int16_t id, receiver::StatusRecord& result) {
    for (const CommonRegisterQuery& query : kCommonRegisterQueries) {
        if (query.id == id) {
            queryRegister(query.registerNumber, query.part);
            return true;
        }
    }
    for (const RegisterQueries& queries : kRegisterQueries) {
        if (id < queries.firstId || id >= queries.firstId + 5) {
            continue;
        }
        std::int32_t number = queries.registerNumber;
        if (number == kSweeping) number = status_->sweepingRegister();
        if (number == kTrace) number = status_->traceRegister();
        if (number == kExtension) number = status_->extensionRegister();
        queryRegister(number, kRegisterParts[id - queries.firstId]);
        return true;
    }
    switch (id) {
    case 5:
        sendStatusMessage(receiver::NewMessage<StatusMessage>(SIG_STATUS_IST_QUERY));
        return true;
    case 6:
        respond("1");
        return true;
    case 12:
        // The self test runs while the request is applied and leaves its
        // result in the request.
        request().SetSelftest(1);
        result = Commit();
        if (result.errorIndex == 0) {
            std::sprintf(response_.data(), "%hd", request().TestResult());
            respond(response_.data());
        }
        return true;
    case 20:
    case 44:
        sendStatusMessage(receiver::NewMessage<StatusMessage>(SIG_STATUS_ERROR_QUERY));
        return true;
    default:
        return false;
    }
}

void CCommandExecutor::queryRegister(std::int32_t registerNumber, std::uint8_t part) {
    sendStatusMessage(receiver::NewMessage<StatusQueryMessage>(static_cast<std::uint8_t>(registerNumber), part));
}

}  // namespace remote
