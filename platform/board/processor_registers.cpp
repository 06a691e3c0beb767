/*
 * Keeps the processor's registers as big-endian bytes and acts on writes to some of them. Commands
 * and configuration go on to the RISC timers, whose expiry comes back through riscTimerExpired as
 * an event bit. updateCpmInterrupt then derives the pending bit and raises the vector. The events,
 * masks and in-service bits live in the register bytes themselves, so a change to one of them has
 * to be followed by updateCpmInterrupt.
 */
#include "platform/board/processor_registers.h"

#include <bit>

#include "platform/byteorder/byte_order.h"

namespace board {

namespace {

constexpr std::uint16_t kCommandFlag = 0x0001;
constexpr unsigned kSetTimer = 8;
constexpr unsigned kTimerChannel = 5;
constexpr std::uint16_t kTimersOn = 0x8000;
constexpr std::uint16_t kTimerPrescale = 0x3F00;
constexpr InterruptVector kCpmVectorBase = 96;

constexpr InterruptVector cpmVectorOf(std::uint32_t source) {
    // The source's bit number is added to the base: a source of 0x00020000, bit 17, gets vector
    // 113.
    return kCpmVectorBase + static_cast<InterruptVector>(std::countr_zero(source));
}
static_assert(cpmVectorOf(ProcessorRegisters::kRiscTimerSource) == ProcessorRegisters::kRiscTimerVector);

}  // namespace

// The expiry callback holds this, so the object must stay where it was built.
ProcessorRegisters::ProcessorRegisters(InterruptVectors& vectors, std::uint32_t systemClockKhz)
    : vectors_(vectors), riscTimers_(systemClockKhz, [this](unsigned timer) { riscTimerExpired(timer); }) {}

std::uint8_t* ProcessorRegisters::at(Address address, unsigned width) {
    if (address < base || address - base + width / 8 > size) throw BusError("processor registers", address, width);
    return memory_.data() + (address - base);
}

std::uint32_t ProcessorRegisters::load(Address address, unsigned width) {
    const std::uint8_t* bytes = at(address, width);
    if (width == 8) return *bytes;
    return width == 16 ? byteorder::load_be16(bytes) : byteorder::load_be32(bytes);
}

void ProcessorRegisters::store(Address address, unsigned width, std::uint32_t value) {
    std::uint8_t* bytes = at(address, width);
    if (width == 8) {
        *bytes = static_cast<std::uint8_t>(value);
    } else if (width == 16) {
        byteorder::store_be16(bytes, static_cast<std::uint16_t>(value));
    } else {
        byteorder::store_be32(bytes, value);
    }
}

std::uint8_t ProcessorRegisters::read8(Address address) { return static_cast<std::uint8_t>(load(address, 8)); }

std::uint16_t ProcessorRegisters::read16(Address address) { return static_cast<std::uint16_t>(load(address, 16)); }

std::uint32_t ProcessorRegisters::read32(Address address) { return load(address, 32); }

void ProcessorRegisters::write8(Address address, std::uint8_t value) { write(address, 8, value); }

void ProcessorRegisters::write16(Address address, std::uint16_t value) { write(address, 16, value); }

void ProcessorRegisters::write32(Address address, std::uint32_t value) { write(address, 32, value); }

// The event and in-service registers clear the bits written as 1; the
// others take the value, and the command, configuration and mask
// registers act on it.
void ProcessorRegisters::write(Address address, unsigned width, std::uint32_t value) {
    // The special effects depend on the exact address and width; other accesses to these bytes are
    // plain loads and stores.
    if (address == kRter && width == 16) {
        clearBits(kRter, 16, value);
        return;
    }
    if (address == kCisr && width == 32) {
        clearBits(kCisr, 32, value);
        return;
    }
    // Stored before acting, because the actions load their registers from memory again.
    store(address, width, value);
    if (address == kCpcr && width == 16) {
        executeCommand();
    } else if (address == kRccr && width == 16) {
        configureRiscController();
    } else if ((address == kRtmr && width == 16) || (address == kCimr && width == 32)) {
        updateCpmInterrupt();
    }
}

void ProcessorRegisters::clearBits(Address address, unsigned width, std::uint32_t bits) {
    // Writing 0x0001 over events 0x0005 leaves 0x0004, and the update keeps the source pending if
    // the mask lets that event through.
    store(address, width, load(address, width) & ~bits);
    updateCpmInterrupt();
}

// A command is taken when its flag is written set; the flag clears when
// the command has been carried out, at once here.
void ProcessorRegisters::executeCommand() {
    const std::uint32_t command = load(kCpcr, 16);
    if ((command & kCommandFlag) == 0) return;
    const unsigned opcode = (command >> 8) & 0xF;
    const unsigned channel = (command >> 4) & 0xF;
    // A command of 0x0851 has the flag set, opcode 8 and channel 5, so it loads a timer and reads
    // back as 0x0850. Other commands only have their flag cleared.
    if (opcode == kSetTimer && channel == kTimerChannel) riscTimers_.setTimer(load(kTimerCommand, 32));
    store(kCpcr, 16, command & ~std::uint32_t{kCommandFlag});
}

void ProcessorRegisters::configureRiscController() {
    const std::uint32_t rccr = load(kRccr, 16);
    // A value of 0x8300 switches the timers on with a prescale of 3.
    riscTimers_.configure((rccr & kTimersOn) != 0, (rccr & kTimerPrescale) >> 8);
}

void ProcessorRegisters::riscTimerExpired(unsigned timer) {
    // The event is recorded even when masked; the mask decides only about the interrupt.
    store(kRter, 16, load(kRter, 16) | (1u << timer));
    updateCpmInterrupt();
}

void ProcessorRegisters::updateCpmInterrupt() {
    const bool pending = (load(kRter, 16) & load(kRtmr, 16)) != 0;
    const std::uint32_t cipr = load(kCipr, 32);
    store(kCipr, 32, pending ? cipr | kRiscTimerSource : cipr & ~kRiscTimerSource);
    const std::uint32_t cisr = load(kCisr, 32);
    // A vector is raised only if the source is pending, enabled in CIMR and not yet in service.
    // The in-service bit set below holds back further vectors until it is cleared by a write to
    // CISR, which comes through here again and raises the next one if an unmasked event remains.
    if (!pending || (load(kCimr, 32) & kRiscTimerSource) == 0 || (cisr & kRiscTimerSource) != 0) return;
    store(kCisr, 32, cisr | kRiscTimerSource);
    vectors_.raise(kRiscTimerVector);
}

}  // namespace board
