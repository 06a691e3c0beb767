#include "input/notice/notice.h"

#include <cstdio>

#include "data/sequences/notice_tables.h"
#include "input/notice/notice_table_checks.h"
#include "input/notice/notice_state.h"
#include "kernel/core/dispatcher_loop.h"

namespace input {
namespace detail {

NoticeState& noticeState() {
    static NoticeState notice{};
    return notice;
}

}  // namespace detail

namespace {

using namespace kernel;
using namespace detail;
namespace Code = NoticeCode;

constexpr const char* kSource = "NOTICE";
constexpr OperationName kInitName{kSource, "Notice - Init"};
constexpr OperationName kInstallName{kSource, "Notice - Install"};
constexpr OperationName kShowSystemErrorName{kSource, "Notice - ShowSystemError"};
constexpr OperationName kErrorName{kSource, "Notice - Error"};
constexpr OperationName kInputName{kSource, "Notice - Input"};
constexpr std::uint16_t kNoticesSearchPosition = 1;
constexpr std::int16_t kFirstAnswerKey = 500;
constexpr std::int16_t kLastAnswerKey = 511;
constexpr std::uint32_t kAnyKey = 0x10;

std::uint16_t nextSlot(std::uint16_t slot) { return static_cast<std::uint16_t>((slot + 1) % kSystemErrorSlots); }

bool isRingFull() {
    const SystemErrorRing& ring = noticeState().systemErrors;
    return nextSlot(ring.write) == ring.read;
}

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

// The system error on show holds the keys: the notices' key automaton goes
// above the screens' and editors' automata, so that a key answers the
// notice instead of reaching a screen (whose failing calls would queue
// further system errors behind it).
void holdKeys() {
    AutomatonGoSubRecord record{kNoticesSearchPosition, {}};
    if (automat_goSubSpecial(kNoticeAutomaton, argumentOf(&record)) == kHandedBack) {
        noticeState().systemErrors.keyHold = automatonPosition(static_cast<std::uint16_t>(record.change.stack),
                                                               static_cast<std::uint16_t>(record.change.entry));
    }
}

void giveKeysBack() {
    SystemErrorRing& ring = noticeState().systemErrors;
    if (ring.keyHold == kOnNoStack) return;
    const auto place = static_cast<std::uint32_t>(ring.keyHold);
    AutomatonStackChange change{0, 0, static_cast<std::int16_t>(place >> 16), static_cast<std::int16_t>(place & 0xFFFF)};
    ring.keyHold = kOnNoStack;
    automat_rts(kSpecialInstance, argumentOf(&change));
}

// A system error goes on show unless one is on show already, which stays
// until the operator answers it; until then the others wait in the ring.
void queueSystemError(const SystemErrorRecord& record) {
    SystemErrorRing& ring = noticeState().systemErrors;
    if (!ring.showing) {
        ring.showing = true;
        display(record, "");
        holdKeys();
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

// The key mask of an answer key value: any key, and the value's own bit for
// the answer keys 500 to 511.
std::uint32_t keyMask(std::int16_t value) {
    if (value < kFirstAnswerKey || value > kLastAnswerKey) return kAnyKey;
    return kAnyKey | (std::uint32_t{1} << (value - kFirstAnswerKey + 4));
}

bool answersSystemError(std::int16_t value) {
    const std::uint32_t mask = keyMask(value);
    for (const std::uint32_t word : romdata::kNoticeDefinitions[kSystemErrorNotice].answerWords) {
        if ((word & mask) != 0) return true;
    }
    return false;
}

// An answered system error makes room for the next waiting one, which goes
// on show; with none waiting the keys go back to the screens.
void endShownSystemError() {
    SystemErrorRing& ring = noticeState().systemErrors;
    if (ring.read != ring.write) {
        display(ring.records[ring.read], "");
        ring.read = nextSlot(ring.read);
        return;
    }
    ring.showing = false;
    giveKeysBack();
}

// A key while a system error is on show answers it or is ignored; with no
// notice on show that takes keys the key is ignored.
Result input(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (instance != kSpecialInstance) return Code::instanceNotSpecial;
    if (argument == kNoArgument) return Code::noArgument;
    if (noticeState().systemErrors.showing && answersSystemError(recordAt<const AutomatonCallArgs>(argument).value)) {
        endShownSystemError();
    }
    return kDone;
}

Result init(Instance instance, Argument argument) {
    NoticeState& notice = noticeState();
    notice.state = kNotInitialised;
    if (instance != kWholeModule) return Code::instanceNotWhole;
    if (argument != kNoArgument) return Code::argumentNotNone;
    if (const Result checked = checkUserErrorClasses(romdata::kUserErrorClassTable, romdata::kUserErrorClassRecords);
        checked != kDone) {
        return checked;
    }
    notice = NoticeState{};
    notice.systemErrors.keyHold = kOnNoStack;
    notice.state = kReady;
    return kDone;
}

Result installNotice(std::size_t number) {
    const NoticeDefinition& definition = romdata::kNoticeDefinitions[number];
    if (const Result checked = checkNoticeDefinition(number, definition); checked != kDone) return checked;
    noticeState().notices[number] = {kInstalled, definition.behaviour};
    return kDone;
}

Result installAll() {
    for (std::size_t number = 0; number < kNoticeCount; ++number) {
        if (noticeState().notices[number].installed == kInstalled) continue;
        if (const Result installed = installNotice(number); installed != kDone) return installed;
    }
    return kDone;
}

Result install(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (argument != kNoArgument) return Code::argumentNotNone;
    if (instance != kWholeModule && !isNotice(instance)) return Code::badNotice;
    if (noticeState().window.stage != WindowStage::registered) return Code::windowNotRegistered;
    if (instance == kWholeModule) return installAll();
    const auto number = static_cast<std::size_t>(instance);
    if (noticeState().notices[number].installed == kInstalled) return Code::alreadyInstalled;
    return installNotice(number);
}

constexpr auto noticeSlots = methodSlots<19>(notice_error, {
    {0, notice_init},
    {1, notice_install},
    {kNoticeRegisterWindow, notice_registerWindow},
    {4, notice_showSystemError},
    {kNoticeShowUserError, notice_showUserError},
    {kNoticeInput, notice_input},
    {kNoticeRegisterAction, notice_registerAction},
});

}  // namespace

const ModuleDescriptor noticeDescriptor = describeModule(kSpecialModuleKind, kAllMethodsLocked, noticeSlots);

Result notice_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

Result notice_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result notice_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

Result notice_input(Instance instance, Argument argument) {
    return report(input(instance, argument), kInputName, instance, argument);
}

Result notice_showSystemError(Instance instance, Argument argument) {
    return report(showSystemError(instance, argument), kShowSystemErrorName, instance, argument);
}

}  // namespace input
