/*
 * Runs sixteen timer records, each bound to the hardware timer of the same number. The start
 * functions all end in startRecord, which converts the period, claims a record and has the driver
 * load the timer. The interrupt process then counts long periods down part by part and finally
 * sends a message or calls a function. InitTimeServer must run before the first start, since it
 * clears the records and creates that process.
 */
#include "receiver/runtime/timer_service.h"

#include "receiver/runtime/generic.h"
#include "receiver/runtime/time_base.h"

namespace receiver {

namespace {

// The processor's registers of the communication processor's RISC timers.
namespace Registers {
constexpr board::Address kCisr = 0xF000094C;
constexpr board::Address kCimr = 0xF0000948;
constexpr board::Address kCpcr = 0xF00009C0;
constexpr board::Address kRccr = 0xF00009C4;
constexpr board::Address kRter = 0xF00009D6;
constexpr board::Address kRtmr = 0xF00009DA;
constexpr board::Address kTimerBase = 0xF0003DB0;
constexpr board::Address kTimerCommand = 0xF0003DB8;
constexpr board::Address kTimerCount = 0xF0003DBC;
constexpr std::uint32_t kRiscTimerSource = 0x00020000;
}  // namespace Registers

constexpr std::uint32_t kChunk = 0x10000;  // ticks of one full hardware count
constexpr std::uint32_t kTimerValid = 0x80000000u;
constexpr std::uint32_t kTimerRestart = 0x40000000u;
constexpr std::uint16_t kSetTimerCommand = 0x0851;
constexpr std::uint16_t kCommandFlag = 0x0001;
constexpr std::uint16_t kTimerPrescale = 0x3F00;
constexpr std::uint16_t kTimersOn = 0x8000;
constexpr std::uint16_t kTimerTable = 0x0900;
constexpr std::uint16_t kAllEvents = 0xFFFF;
constexpr std::uint32_t kMicrosecondKilohertzPerClock = 1000;  // 1 us x 1 kHz = 1/1000 of a clock
constexpr std::uint32_t kClocksPerTick = 1024;

struct TimerService {
    std::array<TimerRecord, kTimerRecords> records;
    std::uint16_t sequence;
    TimerDriver* driver;
    ose::PROCESS server;
};

TimerService service{};

// Interrupts disabled for a scope: the interrupt process changes the
// records too. A kill may unwind the process from the restore.
class InterruptsDisabled {
public:
    // Keeps the earlier state, so that a scope entered with interrupts already off leaves them
    // off.
    InterruptsDisabled() : wereEnabled_(ose::disable_interrupts()) {}
    ~InterruptsDisabled() noexcept(false) { ose::restore_interrupts(wereEnabled_); }
    InterruptsDisabled(const InterruptsDisabled&) = delete;
    InterruptsDisabled& operator=(const InterruptsDisabled&) = delete;

private:
    bool wereEnabled_;
};

TimerRecord freeRecord() { return {0, 0, ose::no_process, 0, nullptr, kNoTimer, 0, TimerMode::oneShot, 0}; }

constexpr unsigned recordOf(TimerHandle handle) { return handle >> 16; }

// Arms the record's first (or only) part: a period of more than one count
// is counted in periodic chunks until its rest fits one count.
void armPeriod(TimerDriver& driver, unsigned n, TimerRecord& record, bool armShortPeriod) {
    // A period of 150,000 ticks has 84,464 left after the first chunk and 18,928 after the second;
    // TimeServerBody then arms those 18,928 as the last part.
    if (record.period > kChunk) {
        record.remaining = record.period;
        driver.Arm(n, 0, true);
        return;
    }
    record.remaining = 0;
    if (armShortPeriod) {
        // Exactly 65,536 ticks are not split: the remainder 0 is a full count.
        driver.Arm(n, static_cast<std::uint16_t>(record.period % kChunk), record.mode == TimerMode::periodic);
    }
}

// Runs in the interrupt process. The message carries the handle, so that the receiver can tell
// which start it belongs to.
void deliver(const TimerRecord& record) {
    if (record.receiver == ose::no_process) {
        record.callback();
        return;
    }
    ose::Signal* expiry = signalOf(NewMessage<TimerExpiry>(record.signalNumber, record.handle));
    ose::send(&expiry, record.receiver);
}

struct Delivery {
    ose::PROCESS receiver;
    ose::SIGSELECT signalNumber;
    TimerCallback callback;
};

// Claims the lowest free record with interrupts disabled throughout, so that no other caller takes
// the same one and the handle is written before the expiry can be delivered.
std::uint32_t startRecord(TimerDriver& driver, TimerHandle* handle, std::uint32_t periodUs, TimerMode mode,
                          const Delivery& delivery) {
    const std::optional<std::uint32_t> ticks = TimerTicks(periodUs);
    InterruptsDisabled disabled;
    unsigned n = 0;
    while (n < kTimerRecords && service.records[n].inUse != 0) ++n;
    if (!ticks || n == kTimerRecords) {
        *handle = kNoTimer;
        return TimerCode::noFreeTimer;
    }
    TimerRecord& record = service.records[n];
    record.inUse = 1;
    record.receiver = delivery.receiver;
    record.signalNumber = delivery.signalNumber;
    record.callback = delivery.callback;
    // Record 3 with sequence 5 gives 0x30005. The first start after InitTimeServer gets 0, so zero
    // is a real handle.
    record.handle = (n << 16) | service.sequence;
    *handle = record.handle;
    ++service.sequence;
    record.period = *ticks;
    // The record forgets keepIdle, so whether a short period is armed must be decided from the
    // argument below.
    record.mode = mode == TimerMode::keepIdle ? TimerMode::keepRecord : mode;
    record.fired = 0;
    armPeriod(driver, n, record, mode != TimerMode::keepIdle);
    return 0;
}

}  // namespace

std::optional<std::uint32_t> TimerTicks(std::uint32_t periodUs) {
    // The product needs 64 bits. One second gives 1,000,000 x 25,788 / 1024 = 25,183,593, and the
    // division by 1000 leaves 25,183 ticks; both divisions round down.
    const std::uint64_t scaled = (std::uint64_t{periodUs} * SystemClockKhz) / kClocksPerTick;
    if (scaled > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(scaled) / kMicrosecondKilohertzPerClock;
}

std::uint32_t RoundToTimerResolution(std::uint32_t periodUs) {
    // A refused period counts as 0 ticks and answers 0. One second becomes 25,183 ticks, which
    // answer 999,977 microseconds.
    const std::uint64_t ticks = TimerTicks(periodUs).value_or(0);
    const std::uint64_t clocks = ticks * kClocksPerTick * kMicrosecondKilohertzPerClock;
    return static_cast<std::uint32_t>((clocks + SystemClockKhz - 1) / SystemClockKhz);
}

void TimerDriver::InitTimeServer() {
    service.records.fill(freeRecord());
    service.sequence = 0;
    registers_.write16(Registers::kRccr, registers_.read16(Registers::kRccr) & ~kTimerPrescale);
    registers_.write16(Registers::kTimerBase, kTimerTable);
    registers_.write32(Registers::kTimerCount, 0);
    registers_.write16(Registers::kRter, kAllEvents);
    registers_.write16(Registers::kRtmr, 0);
    const ose::PROCESS server = ose::create_process(ose::ProcessType::interrupt, kServerName,
                                                    [this] { TimeServerBody(); }, kServerStack, kServerPriority,
                                                    0, 0, nullptr, kVector);
    ose::start(server);
    service.server = server;
    // The interrupt is let through only now that a started process stands behind its vector; the
    // timers are switched on last.
    registers_.write32(Registers::kCimr, registers_.read32(Registers::kCimr) | Registers::kRiscTimerSource);
    registers_.write16(Registers::kRccr, kTimersOn);
}

void TimerDriver::Arm(unsigned timer, std::uint16_t count, bool periodic) {
    // Timer 3, periodic, with count 1000 gives the command 0xC00303E8. An event left from earlier
    // use is cleared before the mask bit is set, or it would pass for an expiry of the new period.
    setTimer(kTimerValid | (periodic ? kTimerRestart : 0) | (timer << 16) | count);
    clearEvent(timer);
    registers_.write16(Registers::kRtmr, static_cast<std::uint16_t>(registers_.read16(Registers::kRtmr) | (1u << timer)));
}

void TimerDriver::Disarm(unsigned timer) {
    // Masked first, so that an expiry during the stop raises no interrupt; the event it may leave
    // is cleared last.
    registers_.write16(Registers::kRtmr,
                       static_cast<std::uint16_t>(registers_.read16(Registers::kRtmr) & ~(1u << timer)));
    setTimer(timer << 16);
    clearEvent(timer);
}

// The command word goes to the timer parameter area; the communication
// processor takes it with SET TIMER once it has finished its last command.
void TimerDriver::setTimer(std::uint32_t command) {
    registers_.write32(Registers::kTimerCommand, command);
    while ((registers_.read16(Registers::kCpcr) & kCommandFlag) != 0) {
    }
    registers_.write16(Registers::kCpcr, kSetTimerCommand);
    // Waiting after the command too keeps the next call from overwriting the command word before
    // it has been taken.
    while ((registers_.read16(Registers::kCpcr) & kCommandFlag) != 0) {
    }
}

void TimerDriver::clearEvent(unsigned timer) { registers_.write16(Registers::kRter, static_cast<std::uint16_t>(1u << timer)); }

// A long period counts down chunk by chunk with nothing delivered; its
// rest, which may be a whole count, is armed once it fits one count. A
// complete period frees, re-arms or keeps its record by its mode and is
// delivered.
void TimerDriver::TimeServerBody() {
    for (unsigned n = 0; n < kTimerRecords; ++n) {
        const std::uint16_t events = registers_.read16(Registers::kRter);
        if (events == 0) break;
        if ((events & (1u << n)) == 0) continue;
        // Cleared before the work, so that an expiry during delivery sets the bit again and is not
        // lost.
        clearEvent(n);
        TimerRecord& record = service.records[n];
        // Whenever remaining is not 0 here it is above 65,536, so the subtraction cannot wrap.
        if (record.remaining > 0) {
            record.remaining -= kChunk;
            if (record.remaining <= kChunk) {
                // Replaces the periodic chunk with a one-shot rest; a rest of 65,536 goes out as
                // count 0. Arm's mask bit still stands.
                setTimer(kTimerValid | (n << 16) | (record.remaining % kChunk));
                record.remaining = 0;
            }
            continue;
        }
        // A short periodic timer restarts in hardware and a keepRecord timer stays stopped, so
        // neither needs a step here. A freed one-shot keeps its handle, which CancelTimer
        // therefore still accepts.
        if (record.mode == TimerMode::oneShot) {
            record.inUse = 0;
        } else if (record.mode == TimerMode::periodic && record.period > kChunk) {
            record.remaining = record.period;
            setTimer(kTimerValid | kTimerRestart | (n << 16));
        }
        deliver(record);
        record.fired = 1;
    }
    registers_.write32(Registers::kCisr, Registers::kRiscTimerSource);
}

TimerDriver* PublishedTimerDriver() { return service.driver; }

void PublishTimerDriver(TimerDriver* driver) { service.driver = driver; }

ose::PROCESS TimeServerProcess() { return service.server; }

std::uint32_t StartTimer(TimerDriver& driver, TimerHandle* handle, std::uint32_t periodUs, TimerMode mode,
                         ose::PROCESS receiver, ose::SIGSELECT userWord) {
    return startRecord(driver, handle, periodUs, mode, {receiver, userWord, nullptr});
}

std::uint32_t StartTimerSignal(TimerDriver& driver, TimerHandle* handle, std::uint32_t periodUs, bool periodic,
                               ose::PROCESS receiver, ose::SIGSELECT signalNumber) {
    return StartTimer(driver, handle, periodUs, periodic ? TimerMode::periodic : TimerMode::oneShot, receiver,
                      signalNumber);
}

std::uint32_t StartObjectTimer(TimerDriver& driver, TimerHandle* handle, std::uint32_t periodUs, TimerMode mode,
                               const CGeneric& object, ose::SIGSELECT messageNumber) {
    // Owner process and index are read now, so the object must already be attached; later changes
    // do not reach the timer.
    return StartTimer(driver, handle, periodUs, mode, object.OwnerProcess(),
                      stampedWith(messageNumber, object.ObjectIndex()));
}

std::uint32_t StartTimerCallback(TimerDriver& driver, TimerHandle* handle, std::uint32_t periodUs, TimerMode mode,
                                 TimerCallback callback) {
    return startRecord(driver, handle, periodUs, mode, {ose::no_process, 0, callback});
}

std::uint32_t CancelTimer(TimerDriver& driver, TimerHandle handle) {
    const unsigned n = recordOf(handle);
    InterruptsDisabled disabled;
    // inUse is not tested, so that an expired one-shot can still be cancelled. An expiry already
    // sent is not taken back.
    if (n >= kTimerRecords || service.records[n].handle != handle) return TimerCode::badHandle;
    driver.Disarm(n);
    service.records[n].inUse = 0;
    return 0;
}

std::uint32_t RestartTimer(TimerDriver& driver, TimerHandle handle, std::uint32_t periodUs) {
    const unsigned n = recordOf(handle);
    const std::optional<std::uint32_t> ticks = TimerTicks(periodUs);
    InterruptsDisabled disabled;
    if (n >= kTimerRecords || service.records[n].handle != handle || service.records[n].inUse == 0) {
        return TimerCode::badHandle;
    }
    if (!ticks) return TimerCode::noFreeTimer;
    TimerRecord& record = service.records[n];
    // Only a keepRecord timer that has fired is known to be stopped; another may still be
    // counting.
    if (record.mode != TimerMode::keepRecord || record.fired == 0) driver.Disarm(n);
    if (periodUs != 0) record.period = *ticks;
    record.fired = 0;
    armPeriod(driver, n, record, true);
    return 0;
}

// Throws for 16 and above. The reference shows the live record, which the interrupt process may
// change meanwhile.
const TimerRecord& TimerRecordAt(unsigned timer) { return service.records.at(timer); }

}  // namespace receiver
