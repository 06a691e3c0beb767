// The catalogues: the trace names, the UDP trace destinations with what
// each has subscribed to, and the files of the file store.

#include <cstdio>
#include <cstring>

#include "receiver/device/device.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/queries/query_values.h"
#include "remote/language/function_names.h"

namespace remote {

namespace {

namespace Names = queries::Names;
constexpr const char* kTraceCatalogue = "\"MTRACE\", \"ITRACE\", \"IFPAN\", \"SSTART\", \"SSTOP\", \"UDP\"";

}  // namespace

bool CCommandExecutor::answerCatalogue(std::int16_t id, receiver::StatusRecord& result) {
    switch (id) {
    case 84:
        respond(kTraceCatalogue);
        return true;
    case 92:
        answerTraceDestinations();
        return true;
    case 113:
        answerFileCatalogue(result);
        return true;
    default:
        return false;
    }
}

// Every destination on a line of its own.
void CCommandExecutor::answerTraceDestinations() {
    receiver::CUdpTraceTable* table = device_->RequestTraceDestinations();
    if (table == nullptr || table->At(receiver::CUdpTraceTable::kNotAvailableByte) != 0) {
        respond("datagram not activated");
        receiver::DeleteMessage(table);
        return;
    }
    for (std::size_t destination = 0; destination < receiver::CUdpTraceTable::kDestinations; ++destination) {
        if (destination > 0) respond("\n", true);
        answerTraceDestination(*table, destination, destination > 0);
    }
    receiver::DeleteMessage(table);
}

// One destination: its label and, for one in use, its address and port,
// the names of its trace kinds and, in double quotes, of its measurement
// values and flags.
void CCommandExecutor::answerTraceDestination(const receiver::CUdpTraceTable& table, std::size_t destination,
                                              bool continued) {
    char* const text = response_.data();
    table.Format(destination, text, response_.size(), -1);
    respond(text, continued);
    if (table.Port(destination) == 0) return;
    bool first = true;
    const auto item = [&](const char* before, const char* name, const char* after) {
        std::snprintf(text, response_.size(), "%s%s%s%s", first ? "" : ", ", before, name, after);
        respond(text, true);
        first = false;
    };
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        if ((table.Tags(destination) >> bit & 1) != 0) {
            char name[16];
            EnumName(name, static_cast<std::int32_t>(1u << bit), Names::traceTag, false);
            item("", name, "");
        }
    }
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        if ((table.Flags(destination) >> bit & 1) != 0) {
            char name[kFunctionTextSize] = "";
            FunctionToText(1u << bit, name);
            item("\"", name, "\"");
        }
    }
}

}  // namespace remote
