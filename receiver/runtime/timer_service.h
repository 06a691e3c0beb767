#pragma once
// The internal timer service: 16 timers with a resolution far below the
// kernel's tick, on the 16 RISC timers of the communication processor. A
// timer is started with a period in microseconds and delivers its expiry
// as a TimerExpiry message to a process (usually to an active object) or
// by calling a function. The interrupt process "IntTimeServer" serves the
// RISC timers' interrupt and delivers the expiries.
//
// The hardware counts ticks of 1024 system clocks (about 39.71 us at
// 25,788 kHz); a 16-bit count covers at most 65,536 ticks (about 2.6 s),
// so a longer period is counted as chunks of 65,536 ticks followed by the
// rest. A period is converted to ticks as
//     ((period x SystemClockKhz) >> 10, truncated to 32 bits) / 1000,
// which holds for periods up to 170,546,242 us (about 170 s); a longer
// period would wrap, so the start operations refuse it.
//
// A timer handle is (record number << 16) | sequence number, the sequence
// number counting every successful start, so that the handle of a record
// that has since been reused no longer matches. kNoTimer (record 17, which
// does not exist) stands for no timer.
//
// The records are changed with external interrupts disabled, because the
// interrupt process changes them too. Callback functions run inside the
// interrupt process: they must be short and must not wait.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/board/bus/register_space.h"
#include "platform/ose/ose.h"
#include "receiver/runtime/generic_message.h"

namespace receiver {

class CGeneric;

using TimerHandle = std::uint32_t;
using TimerCallback = void (*)();

inline constexpr unsigned kTimerRecords = 16;
inline constexpr TimerHandle kNoTimer = 0x110000;

namespace TimerCode {
inline constexpr std::uint32_t noFreeTimer = 0x50002;  // also: a period that does not convert
inline constexpr std::uint32_t badHandle = 0x50003;
}  // namespace TimerCode

enum class TimerMode : std::uint8_t {
    oneShot = 0,     // the record is freed when the expiry is delivered
    periodic = 1,    // re-arms itself after every expiry
    keepRecord = 2,  // one-shot that keeps its record for RestartTimer
    keepIdle = 3,    // like keepRecord, but a period of one count is armed only by RestartTimer
};

struct TimerRecord {
    std::uint8_t inUse;
    std::uint32_t remaining;  // ticks still to count beyond the current chunk
    ose::PROCESS receiver;    // no_process: the expiry calls `callback`
    ose::SIGSELECT signalNumber;
    TimerCallback callback;
    TimerHandle handle;
    std::uint32_t period;  // ticks
    TimerMode mode;        // never keepIdle: stored as keepRecord
    std::uint8_t fired;
};

// The expiry message sent to a timer's receiver process.
struct TimerExpiry : CGenericMessage {
    TimerExpiry(ose::SIGSELECT signal, TimerHandle expired) : CGenericMessage(signal), handle(expired) {}
    TimerHandle handle;
};

// The one object that drives the RISC timers, through the processor's
// internal registers.
class TimerDriver {
public:
    static constexpr ose::OSVECTOR kVector = 113;
    static constexpr std::size_t kServerStack = 1024;
    static constexpr ose::OSPRIORITY kServerPriority = 3;
    static constexpr const char* kServerName = "IntTimeServer";

    // The processor's bus, with its internal registers at 0xF0000000,
    // must outlive the driver.
    explicit TimerDriver(board::RegisterSpace& registers) : registers_(registers) {}
    virtual ~TimerDriver() = default;
    TimerDriver(const TimerDriver&) = delete;
    TimerDriver& operator=(const TimerDriver&) = delete;

    // Frees every record, sets up the timer hardware, creates
    // "IntTimeServer" for the RISC timers' vector, publishes its process
    // and switches the timers on. Called once, by the board start-up.
    virtual void InitTimeServer();
    // Loads timer n with a count of ticks (0 counts 65,536).
    virtual void Arm(unsigned timer, std::uint16_t count, bool periodic);
    virtual void Disarm(unsigned timer);

    // The body of "IntTimeServer": serves every expired timer.
    void TimeServerBody();

private:
    void setTimer(std::uint32_t command);
    void clearEvent(unsigned timer);

    board::RegisterSpace& registers_;
};

// The driver every caller of the start operations uses, published by the
// board start-up; nullptr before.
TimerDriver* PublishedTimerDriver();
void PublishTimerDriver(TimerDriver* driver);
// The process of "IntTimeServer", for callers that wait for an expiry with
// receive_from; no_process before InitTimeServer.
ose::PROCESS TimeServerProcess();

// Starts a timer of `periodUs` microseconds; its expiry goes to `receiver`
// as a TimerExpiry with `userWord` as signal number. Answers 0 with the
// handle written, or TimerCode::noFreeTimer with kNoTimer written when all
// 16 records are in use or the period does not convert.
std::uint32_t StartTimer(TimerDriver& driver, TimerHandle* handle, std::uint32_t periodUs, TimerMode mode,
                         ose::PROCESS receiver, ose::SIGSELECT userWord);
// StartTimer in mode periodic or one-shot.
std::uint32_t StartTimerSignal(TimerDriver& driver, TimerHandle* handle, std::uint32_t periodUs, bool periodic,
                               ose::PROCESS receiver, ose::SIGSELECT signalNumber);
// StartTimer for an active object: the expiry reaches its HandleSignal as
// `messageNumber` stamped with its index.
std::uint32_t StartObjectTimer(TimerDriver& driver, TimerHandle* handle, std::uint32_t periodUs, TimerMode mode,
                               const CGeneric& object, ose::SIGSELECT messageNumber);
// StartTimer whose expiry calls `callback` in the interrupt process.
std::uint32_t StartTimerCallback(TimerDriver& driver, TimerHandle* handle, std::uint32_t periodUs, TimerMode mode,
                                 TimerCallback callback);
// Stops the timer and frees its record, also after a one-shot expired, as
// long as the record still carries the handle. Answers 0 or
// TimerCode::badHandle.
std::uint32_t CancelTimer(TimerDriver& driver, TimerHandle handle);
// Starts the timer again with `periodUs` (0: its stored period) and the
// same handle. Answers 0, or TimerCode::badHandle for a stale handle or a
// free record and TimerCode::noFreeTimer for a period that does not
// convert, changing nothing.
std::uint32_t RestartTimer(TimerDriver& driver, TimerHandle handle, std::uint32_t periodUs);
// The microseconds a timer really lasts for `periodUs`: whole ticks and
// back, rounded up to the next whole microsecond.
std::uint32_t RoundToTimerResolution(std::uint32_t periodUs);
// The ticks a period converts to; none for a period whose conversion would
// wrap.
std::optional<std::uint32_t> TimerTicks(std::uint32_t periodUs);

// The record of timer n, for reading.
const TimerRecord& TimerRecordAt(unsigned timer);

}  // namespace receiver
