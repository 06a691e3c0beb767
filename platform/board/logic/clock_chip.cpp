/*
 * Plays the chip's side of the serial port: latchWritten turns latch changes into edges,
 * risingEdge shifts command and digit bits, and endTransfer commits a write. The data line
 * combines two levels, driverData_ taken from port writes and chipData_ set by the chip. Digits
 * move through a snapshot taken when the command is complete, so a transfer works on one moment
 * even if the host clock ticks meanwhile.
 */
#include "platform/board/logic/clock_chip.h"

namespace board {
namespace {

constexpr std::uint8_t kReadOperation = 0xC;
constexpr std::uint8_t kWriteOperation = 0x3;
constexpr unsigned kCommandBits = 8;

int digitAt(const std::array<std::uint8_t, ClockChip::kRegisters>& digits, int tens, int units) {
    return 10 * digits[static_cast<std::size_t>(tens)] + digits[static_cast<std::size_t>(units)];
}

}  // namespace

ClockChip::ClockChip(InternalRegisterBlock& registers) : registers_(registers) {
    registers_.attach(kPortBData, kPortBData + 3, *this);
}

std::time_t ClockChip::now() const { return std::time(nullptr) + offset_; }

std::array<std::uint8_t, ClockChip::kRegisters> ClockChip::digitsOf(std::time_t time) const {
    std::tm calendar{};
    gmtime_r(&time, &calendar);
    const int year = calendar.tm_year % 100;
    const int fields[] = {calendar.tm_sec, calendar.tm_min, calendar.tm_hour, calendar.tm_mday, calendar.tm_mon + 1, year};
    std::array<std::uint8_t, kRegisters> digits{};
    for (std::size_t i = 0; i < 6; ++i) {
        // Units go to even registers and tens to odd ones: 47 seconds gives 7 in register 0 and 4
        // in register 1.
        digits[2 * i] = static_cast<std::uint8_t>(fields[i] % 10);
        digits[2 * i + 1] = static_cast<std::uint8_t>(fields[i] / 10);
    }
    digits[12] = static_cast<std::uint8_t>(calendar.tm_wday);
    return digits;
}

void ClockChip::beforeRead(Address) {
    const std::uint32_t pins = registers_.peek(kPortBData, 32);
    // With an open-drain line either side can pull it low, so it reads high only while both
    // release it.
    const bool line = driverData_ && chipData_;
    registers_.poke(kPortBData, 32, line ? pins | kDataPin : pins & ~kDataPin);
}

void ClockChip::afterWrite(Address) {
    const std::uint32_t pins = registers_.peek(kPortBData, 32);
    driverData_ = (pins & kDataPin) != 0;
    const bool resetLow = (pins & kResetPin) == 0;
    if (resetLow && !resetLow_) {
        ++resets_;
        endTransfer();
    }
    resetLow_ = resetLow;
}

void ClockChip::latchWritten(std::uint8_t latch) {
    // Edges are found against the previous latch value, so latch_ is replaced only afterwards. A
    // select change takes precedence over a clock rise in the same write, which then shifts no
    // bit.
    const bool selectRises = (latch & kSelect) != 0 && (latch_ & kSelect) == 0;
    const bool selectFalls = (latch & kSelect) == 0 && (latch_ & kSelect) != 0;
    const bool clockRises = (latch & kClock) != 0 && (latch_ & kClock) == 0;
    latch_ = latch;
    if (selectRises) {
        bit_ = 0;
        command_ = 0;
        operation_ = Operation::none;
        written_ = false;
    } else if (selectFalls) {
        endTransfer();
    } else if (clockRises && (latch & kSelect) != 0 && !resetLow_) {
        risingEdge();
    }
}

void ClockChip::risingEdge() {
    if (bit_ < kCommandBits) {
        if (driverData_) command_ = static_cast<std::uint8_t>(command_ | (1u << bit_));
        if (++bit_ < kCommandBits) return;
        // Command 0x2C means register 2 and operation 0xC, a read.
        register_ = command_ >> 4;
        const std::uint8_t operation = command_ & 0x0F;
        operation_ = operation == kReadOperation    ? Operation::read
                     : operation == kWriteOperation ? Operation::write
                                                    : Operation::none;
        // A write starts from the current time too, so digits the controller does not send keep
        // their snapshot values.
        digits_ = digitsOf(now());
        return;
    }
    const unsigned dataBit = (bit_ - kCommandBits) % 4;
    const bool inRange = register_ < kRegisters;
    // The remainder only keeps the index valid; inRange stops registers from 13 up from being
    // used, and reading them gives ones.
    auto& digit = digits_[static_cast<std::size_t>(register_ % kRegisters)];
    if (operation_ == Operation::read) {
        chipData_ = !inRange || ((digit >> dataBit) & 1) != 0;
    } else if (operation_ == Operation::write && inRange) {
        digit = static_cast<std::uint8_t>(driverData_ ? digit | (1u << dataBit) : digit & ~(1u << dataBit));
        written_ = true;
    }
    ++bit_;
    if (dataBit == 3) ++register_;
}

// A write takes effect when the chip is deselected: the digits written
// become the time, and the chip runs on from there.
void ClockChip::endTransfer() {
    chipData_ = true;
    if (operation_ == Operation::write && written_) {
        std::tm calendar{};
        calendar.tm_sec = digitAt(digits_, 1, 0);
        calendar.tm_min = digitAt(digits_, 3, 2);
        calendar.tm_hour = digitAt(digits_, 5, 4);
        calendar.tm_mday = digitAt(digits_, 7, 6);
        calendar.tm_mon = digitAt(digits_, 9, 8) - 1;
        calendar.tm_year = 100 + digitAt(digits_, 11, 10);
        // The fields are taken as UTC, matching gmtime_r in digitsOf. The weekday digit is not
        // used, since the date determines it.
        offset_ = timegm(&calendar) - std::time(nullptr);
    }
    operation_ = Operation::none;
    written_ = false;
}

}  // namespace board
