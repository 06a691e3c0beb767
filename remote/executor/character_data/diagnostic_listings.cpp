// The diagnostic listings of the fitted modules' test points: the module
// states, the monitor listing in ASCii or PACKed form, and one test
// point's value. ALL lists every module 0 to 19 in order; a module
// without test points is left out.

#include <cstdio>
#include <cstring>

#include "platform/byteorder/byte_order.h"
#include "receiver/device/device.h"
#include "receiver/device_only/test_point_list.h"
#include "remote/executor/character_data/character_data_rows.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/responses/response_formatting.h"
#include "remote/session/remote_session.h"

namespace remote {

namespace {

using namespace character_data;
using receiver::StatusRecord;
using receiver::TestPointInfo;
using receiver::TestPointRecord;

constexpr std::size_t kModuleNames = 13;
constexpr std::uint32_t kAllModules = 20;
constexpr std::uint32_t kModuleCount = 20;

// A PACKed monitor record: the module's name in its first two bytes, two
// zero bytes, the rest of the test point's name, its value, state, limits
// flag and limits.
constexpr std::size_t kPackedRecordBytes = 22;
constexpr std::size_t kPackedNameStart = 4;
constexpr std::size_t kPackedValue = 14;
constexpr std::size_t kPackedState = 16;
constexpr std::size_t kPackedHasLimits = 17;
constexpr std::size_t kPackedLower = 18;
constexpr std::size_t kPackedUpper = 20;

char stateCharacter(std::uint8_t state) {
    switch (state) {
    case 0: return ' ';
    case 1: return 'v';
    case 2: return '^';
    default: return '?';
    }
}

// The modules a module name stands for.
struct ModuleRange {
    std::uint32_t first;
    std::uint32_t end;
};

ModuleRange modulesOf(std::uint32_t module) {
    return module == kAllModules ? ModuleRange{0, kModuleCount} : ModuleRange{module, module + 1};
}

}  // namespace

bool CCommandExecutor::answerDiagnostics(std::int16_t id, std::uint16_t testPoint, std::uint32_t module,
                                         StatusRecord& result) {
    switch (id) {
    case kModuleState: answerModuleStates(module); return true;
    case kMonitor:
        if (formats_.monitor != 0) {
            answerMonitorText(module);
        } else {
            answerMonitorPacked(module);
        }
        return true;
    case kTestPoint: answerTestPoint(testPoint, module, result); return true;
    default: return false;
    }
}

void CCommandExecutor::answerModuleStates(std::uint32_t module) {
    TestPointInfo list{};
    bool continued = false;
    const ModuleRange modules = modulesOf(module);
    for (std::uint32_t m = modules.first; m < modules.end; ++m) {
        receiver::CollectTestPoints(list, m);
        if (list.count == 0) {
            continue;
        }
        char* text = response_.data();
        std::size_t length = 0;
        if (continued) {
            text[length++] = ',';
        }
        EnumName(text + length, static_cast<std::int32_t>(m), kModuleNames, true);
        length += std::strlen(text + length);
        std::sprintf(text + length, ",%d",
                     static_cast<int>(device_->GetModuleStatus(static_cast<std::int16_t>(m), nullptr)));
        respond(text, continued);
        continued = true;
    }
    if (!continued) {
        respond("");
    }
}

// One line per test point: module, name, state and value, and the limits
// when the point has them.
void CCommandExecutor::answerMonitorText(std::uint32_t module) {
    TestPointInfo list{};
    bool continued = false;
    const ModuleRange modules = modulesOf(module);
    for (std::uint32_t m = modules.first; m < modules.end; ++m) {
        receiver::CollectTestPoints(list, m);
        for (std::uint16_t i = 0; i < list.count; ++i) {
            const TestPointRecord& point = list.records[i];
            char* text = response_.data();
            EnumName(text, static_cast<std::int32_t>(m), kModuleNames, true);
            std::size_t length = std::strlen(text);
            length += static_cast<std::size_t>(std::sprintf(text + length, "\t%-11.11s %c %6d", point.name.data(),
                                                            stateCharacter(point.state), point.value));
            if (point.hasLimits != 0) {
                length += static_cast<std::size_t>(
                    std::sprintf(text + length, "   ( %6d / %6d )", point.lower, point.upper));
            }
            std::strcpy(text + length, "\r\n");
            respond(text, continued);
            continued = true;
        }
    }
    if (!continued) {
        respond("");
    }
}

// One definite-length block of 22 bytes per test point. The records are
// counted first and then written out in pieces, so that a listing of
// every module's test points is never held in one buffer.
void CCommandExecutor::answerMonitorPacked(std::uint32_t module) {
    TestPointInfo list{};
    std::uint32_t records = 0;
    const ModuleRange modules = modulesOf(module);
    for (std::uint32_t m = modules.first; m < modules.end; ++m) {
        receiver::CollectTestPoints(list, m);
        records += list.count;
    }
    char* const text = response_.data();
    if (records == 0) {
        respond("#110");
        return;
    }
    std::size_t pending = WriteBlockHeader(text, records * static_cast<std::uint32_t>(kPackedRecordBytes));
    bool continued = false;
    for (std::uint32_t m = modules.first; m < modules.end; ++m) {
        receiver::CollectTestPoints(list, m);
        char name[16];
        EnumName(name, static_cast<std::int32_t>(m), kModuleNames, true);
        for (std::uint16_t i = 0; i < list.count; ++i) {
            if (pending + kPackedRecordBytes > response_.size()) {
                respondBytes(text, pending, continued);
                continued = true;
                pending = 0;
            }
            const TestPointRecord& point = list.records[i];
            auto* record = reinterpret_cast<std::uint8_t*>(text + pending);
            std::memset(record, 0, kPackedRecordBytes);
            record[0] = static_cast<std::uint8_t>(name[0]);
            record[1] = static_cast<std::uint8_t>(name[1]);
            std::memcpy(record + kPackedNameStart, point.name.data() + 2, kPackedValue - kPackedNameStart);
            byteorder::store_be16(record + kPackedValue, static_cast<std::uint16_t>(point.value));
            OrderBytes16(record + kPackedValue);
            record[kPackedState] = point.state;
            record[kPackedHasLimits] = point.hasLimits;
            byteorder::store_be16(record + kPackedLower, static_cast<std::uint16_t>(point.lower));
            OrderBytes16(record + kPackedLower);
            byteorder::store_be16(record + kPackedUpper, static_cast<std::uint16_t>(point.upper));
            OrderBytes16(record + kPackedUpper);
            pending += kPackedRecordBytes;
        }
    }
    respondBytes(text, pending, continued);
}

void CCommandExecutor::respondBytes(const char* bytes, std::size_t length, bool continued) {
    if (continued) {
        session_->RespondMore(bytes, length);
    } else {
        session_->Respond(bytes, length);
    }
}

// DIAGnostic:TPOint<n>? module: the value of the module's test point n.
void CCommandExecutor::answerTestPoint(std::uint16_t testPoint, std::uint32_t module, StatusRecord& result) {
    if (module == kAllModules) {
        result = ScpiFailure(ScpiError::invalidCharacterData);
        return;
    }
    TestPointInfo list{};
    receiver::CollectTestPoints(list, module);
    if (testPoint < 1 || testPoint > list.count) {
        result = ScpiFailure(ScpiError::suffixOutOfRange);
        return;
    }
    std::sprintf(response_.data(), "%d", static_cast<int>(list.records[testPoint - 1U].value));
    respond(response_.data());
}

}  // namespace remote
