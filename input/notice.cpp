#include "input/notice.h"

#include <array>
#include <cstdio>

#include "kernel/dispatcher_loop.h"
#include "kernel/translator.h"

namespace input {
namespace {

using namespace kernel;
namespace Code = NoticeCode;

constexpr const char* kSource = "NOTICE";
constexpr OperationName kInitName{kSource, "Notice - Init"};
constexpr OperationName kInstallName{kSource, "Notice - Install"};
constexpr OperationName kShowSystemErrorName{kSource, "Notice - ShowSystemError"};
constexpr OperationName kErrorName{kSource, "Notice - Error"};

constexpr std::int16_t kReady = -1;
constexpr std::int16_t kInstalled = -1;

// The system errors waiting to be shown. The one on show has left the
// ring; the ring is full when one more record would make the write index
// reach the read index.
struct SystemErrorRing {
    std::array<SystemErrorRecord, kSystemErrorSlots> records;
    std::uint16_t read;
    std::uint16_t write;
    bool showing;  // a system error is on show
};

struct NoticeState {
    std::int16_t state;  // kReady after Init
    std::array<std::int16_t, kNotices> installed;
    SystemErrorRing systemErrors;
};

NoticeState notice{};

bool isReady() { return notice.state == kReady; }

std::uint16_t nextSlot(std::uint16_t slot) { return static_cast<std::uint16_t>((slot + 1) % kSystemErrorSlots); }

bool isRingFull() { return nextSlot(notice.systemErrors.write) == notice.systemErrors.read; }

// The notice window is not built yet: each notice is one line on standard
// error.
void display(const SystemErrorRecord& record, const char* state) {
    std::fprintf(stderr, "system error %d%s\n", record.code, state);
    std::fflush(stderr);
}

void displayTooMany() {
    std::fprintf(stderr, "SORRY, TOO MANY SYSTEM ERRORS !\n");
    std::fflush(stderr);
}

// A system error goes on show unless one is on show already, which stays
// until the operator answers it; until then the others wait in the ring.
void queueSystemError(const SystemErrorRecord& record) {
    SystemErrorRing& ring = notice.systemErrors;
    if (!ring.showing) {
        ring.showing = true;
        display(record, "");
        return;
    }
    ring.records[ring.write] = record;
    ring.write = nextSlot(ring.write);
    display(record, " (waiting)");
}

Result showSystemError(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (instance != kSpecialInstance) return Code::instanceNotSpecial;
    if (argument == kNoArgument) return Code::noArgument;
    if (isRingFull()) {
        displayTooMany();
        dispatcher_exitLoop(kWholeModule, kNoArgument);
        return Code::ringFull;
    }
    queueSystemError(recordAt<const SystemErrorRecord>(argument));
    return kDone;
}

bool isNotice(Instance instance) { return instance >= 0 && instance < static_cast<Instance>(kNotices); }
std::int16_t& installedFlag(Instance instance) { return notice.installed[static_cast<std::size_t>(instance)]; }

Result install(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (argument != kNoArgument) return Code::argumentNotNone;
    if (instance == kWholeModule) {
        notice.installed.fill(kInstalled);
        return kDone;
    }
    if (!isNotice(instance)) return Code::badNotice;
    if (installedFlag(instance) == kInstalled) return Code::alreadyInstalled;
    installedFlag(instance) = kInstalled;
    return kDone;
}

constexpr std::array<Method, 19> makeNoticeSlots() {
    std::array<Method, 19> slots{};
    slots.fill(notice_error);
    slots[0] = notice_init;
    slots[1] = notice_install;
    slots[4] = notice_showSystemError;
    return slots;
}
constexpr std::array<Method, 19> noticeSlots = makeNoticeSlots();

}  // namespace

const ModuleDescriptor noticeDescriptor = describeModule(kSpecialModuleKind, kAllMethodsLocked, noticeSlots);

Result notice_init(Instance instance, Argument argument) {
    notice.state = 0;
    if (instance != kWholeModule) return report(Code::instanceNotWhole, kInitName, instance, argument);
    if (argument != kNoArgument) return report(Code::argumentNotNone, kInitName, instance, argument);
    notice.installed.fill(0);
    notice.systemErrors = SystemErrorRing{};
    notice.state = kReady;
    return kDone;
}

Result notice_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result notice_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

Result notice_showSystemError(Instance instance, Argument argument) {
    return report(showSystemError(instance, argument), kShowSystemErrorName, instance, argument);
}

}  // namespace input
