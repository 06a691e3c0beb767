/*
 * Ties flow-control credits to message blocks and escapes the bytes of the serial line. A block
 * carries the semaphore its credit came from, and its destroy function signals that semaphore, so
 * whoever disposes of a block also returns the credit.
 */
#include "links/serial/serial_signals.h"

#include <cstring>

namespace links {
namespace {

template <typename Block>
void destroyCreditBlock(receiver::CGenericMessage* message) {
    // The semaphore is read first because free_buf releases the memory it is kept in. The signal
    // comes last, so a waiter wakes only after this buffer is free.
    ose::SEMAPHORE* semaphore = static_cast<Block*>(message)->semaphore;
    ose::Signal* signal = receiver::signalOf(message);
    ose::free_buf(&signal);
    if (semaphore != nullptr) ose::signal_sem(semaphore);
}

const receiver::MessageClass kTransmitBlockClass{destroyCreditBlock<SerialTransmitBlock>};
const receiver::MessageClass kReceiveBlockClass{destroyCreditBlock<SerialReceiveBlock>};

bool needsEscape(std::uint8_t byte) { return byte < 0x20 || byte == kEscapeByte; }

// Takes one credit with interrupts masked, only when one is left.
bool takeCreditNow(ose::SEMAPHORE* semaphore) {
    // Test and take must be one step: if another process took the last credit in between, wait_sem
    // would block. The former interrupt state is restored, so callers may already have interrupts
    // masked.
    const bool wereOn = ose::disable_interrupts();
    const bool taken = ose::get_sem(semaphore) > 0;
    if (taken) ose::wait_sem(semaphore);
    ose::restore_interrupts(wereOn);
    return taken;
}

}  // namespace

SerialTransmitBlock::SerialTransmitBlock() : receiver::CGenericMessage(SIG_SERIAL_TX_DATA, kTransmitBlockClass) {}
SerialReceiveBlock::SerialReceiveBlock() : receiver::CGenericMessage(SIG_SERIAL_RX_DATA, kReceiveBlockClass) {}

SerialTransmitBlock* TakeSemaphoreSafe(ose::SEMAPHORE* semaphore, std::int32_t wait) {
    if (semaphore != nullptr) {
        if (wait != 0) {
            ose::wait_sem(semaphore);
        } else if (!takeCreditNow(semaphore)) {
            return nullptr;
        }
    }
    SerialTransmitBlock* block = receiver::NewMessage<SerialTransmitBlock>();
    block->semaphore = semaphore;
    return block;
}

SerialReceiveBlock* TakeSemaphoreNoWait(SerialReceiveBlock* block, ose::SEMAPHORE* semaphore, std::int32_t wait) {
    if (wait != 0) {
        ose::wait_sem(semaphore);
    } else if (!takeCreditNow(semaphore)) {
        // The block stays the caller's and its semaphore field is unchanged, so disposing of it
        // returns no credit that was not taken here.
        return nullptr;
    }
    block->semaphore = semaphore;
    return block;
}

// A block longer than its capacity cannot be escaped in its room: only
// writers that keep to the capacity have it escaped.
void EscapeOutput(SerialTransmitBlock& block) {
    // A second pass would escape the escapes: 0x0D becomes 0x7D 0x2D, and that would become 0x7D
    // 0x5D 0x2D.
    if (block.escaped != 0 || block.length > block.capacity) return;
    // The copy in the upper half lets the text grow to twice its length: after i bytes at most 2i
    // are written, which never reaches an unread byte at capacity + i.
    std::uint8_t* scratch = block.data + block.capacity;
    std::memcpy(scratch, block.data, block.length);
    std::uint32_t out = 0;
    for (std::uint32_t i = 0; i < block.length; ++i) {
        const std::uint8_t byte = scratch[i];
        if (needsEscape(byte)) {
            block.data[out++] = kEscapeByte;
            block.data[out++] = static_cast<std::uint8_t>(byte ^ 0x20);
        } else {
            block.data[out++] = byte;
        }
    }
    block.length = out;
    block.escaped = 1;
}

std::size_t UnescapeInput(std::uint8_t* bytes, std::size_t n, std::uint8_t& pending) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Tested first, so the byte after an escape is decoded whatever it is. A piece ending in
        // 0x7D sets pending, and 0x2D at the start of the next piece gives 0x0D.
        if (pending != 0) {
            bytes[kept++] = static_cast<std::uint8_t>(bytes[i] ^ 0x20);
            pending = 0;
        } else if (bytes[i] == kEscapeByte) {
            pending = 1;
        } else {
            bytes[kept++] = bytes[i];
        }
    }
    return kept;
}

std::int32_t PostSignal(receiver::CGeneric* object, receiver::CGenericMessage* message) {
    object->Post(message);
    return 0;
}

}  // namespace links
