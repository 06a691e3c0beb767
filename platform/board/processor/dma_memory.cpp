/*
 * Lends host buffers to the bus through a ring of address windows: LendToBus puts a buffer in the
 * next slot and returns that slot's address, and BytesAtBusAddress turns an address inside a
 * window back into a host pointer. Both use one table of loans under one lock.
 */
#include "platform/board/processor/dma_memory.h"

#include <array>
#include <mutex>

namespace board {
namespace {

constexpr Address kFirstWindow = 0x00700000;

struct Loan {
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

std::mutex loansLock;
std::array<Loan, kLoans> loans;
std::size_t nextLoan = 0;

}  // namespace

Address LendToBus(const void* buffer, std::size_t size) {
    if (size > kLoanWindowBytes) throw BusError("buffer loan", 0, static_cast<unsigned>(size));
    std::lock_guard<std::mutex> guard(loansLock);
    const std::size_t slot = nextLoan;
    // The ring wraps: after kLoans further loans this slot is taken again, and the old address
    // then leads to the newer buffer.
    nextLoan = (nextLoan + 1) % kLoans;
    loans[slot] = {static_cast<std::uint8_t*>(const_cast<void*>(buffer)), size};
    return kFirstWindow + static_cast<Address>(slot) * kLoanWindowBytes;
}

std::uint8_t* BytesAtBusAddress(Address address, std::size_t size) {
    std::lock_guard<std::mutex> guard(loansLock);
    const Address offset = address - kFirstWindow;
    const std::size_t slot = offset / kLoanWindowBytes;
    const std::size_t within = offset % kLoanWindowBytes;
    // A slot not yet lent has size 0, so it refuses every access of at least one byte.
    if (address < kFirstWindow || slot >= kLoans || within + size > loans[slot].size) {
        throw BusError("buffer loan", address, static_cast<unsigned>(size * 8));
    }
    return loans[slot].bytes + within;
}

}  // namespace board
