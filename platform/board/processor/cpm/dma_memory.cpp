/*
 * Maps 32-bit bus addresses to host buffers and back. Lending records a buffer's pointer and size
 * under a window and answers the window's address; BytesAtBusAddress finds the window from an
 * address and checks the range against the recorded size. Short loans, pins and descriptor buffers
 * have separate address regions that do not overlap, so the address alone tells which table to
 * search. One mutex covers the three tables during a call, but not the later use of the returned
 * bytes.
 */
#include "platform/board/processor/cpm/dma_memory.h"

#include <array>
#include <map>
#include <mutex>

namespace board {
namespace {

// Does not own the bytes: the lender must keep the buffer alive while its address is in use.
struct Loan {
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

// A ring of equal windows from a first address; the oldest loan is reused.
template <std::size_t Windows>
struct LoanRing {
    Address first;
    std::uint32_t windowBytes;
    std::array<Loan, Windows> loans{};
    std::size_t next = 0;

    Address lend(const void* buffer, std::size_t size) {
        if (size > windowBytes) throw BusError("buffer loan", 0, static_cast<unsigned>(size));
        const std::size_t slot = next;
        next = (next + 1) % Windows;
        loans[slot] = {static_cast<std::uint8_t*>(const_cast<void*>(buffer)), size};
        return first + static_cast<Address>(slot) * windowBytes;
    }

    // The lower bound is tested first, since the unsigned difference would wrap for smaller
    // addresses.
    bool covers(Address address) const { return address >= first && address - first < Windows * windowBytes; }

    std::uint8_t* bytesAt(Address address, std::size_t size) const {
        const Address offset = address - first;
        const Loan& loan = loans[offset / windowBytes];
        const std::size_t within = offset % windowBytes;
        // Checked against the lent size, not the window's: with 0x20 bytes lent, 8 bytes at offset
        // 0x1C are refused.
        if (within + size > loan.size) throw BusError("buffer loan", address, static_cast<unsigned>(size * 8));
        return loan.bytes + within;
    }
};

std::mutex loansLock;
LoanRing<kLoans> loans{0x00700000, kLoanWindowBytes};
LoanRing<kPins> pins{0x00600000, kPinWindowBytes};

constexpr Address kFirstDescriptorWindow = 0x01000000;
constexpr std::uint32_t kDualPortRamBytes = 0x2000;
constexpr std::uint32_t kRingDescriptorBytes = 8;
std::map<Address, Loan> descriptorLoans;

bool coversDescriptorWindow(Address address) {
    return address >= kFirstDescriptorWindow &&
           address - kFirstDescriptorWindow < (kDualPortRamBytes / kRingDescriptorBytes) * kDescriptorWindowBytes;
}

}  // namespace

Address LendToBus(const void* buffer, std::size_t size) {
    std::lock_guard<std::mutex> guard(loansLock);
    return loans.lend(buffer, size);
}

Address PinToBus(const void* buffer, std::size_t size) {
    std::lock_guard<std::mutex> guard(loansLock);
    return pins.lend(buffer, size);
}

Address LendThroughDescriptor(std::uint32_t descriptorOffset, const void* buffer, std::size_t size) {
    if (size > kDescriptorWindowBytes) throw BusError("descriptor buffer", descriptorOffset, static_cast<unsigned>(size));
    // Eight descriptor bytes share one window: offset 0x2010 folds to 0x10, which is window 2 at
    // 0x01020000.
    const Address window =
        kFirstDescriptorWindow + (descriptorOffset % kDualPortRamBytes) / kRingDescriptorBytes * kDescriptorWindowBytes;
    std::lock_guard<std::mutex> guard(loansLock);
    // A new buffer through the same descriptor replaces the earlier one.
    descriptorLoans[window] = {static_cast<std::uint8_t*>(const_cast<void*>(buffer)), size};
    return window;
}

std::uint8_t* HostAddressOfDescriptorBuffer(Address address) {
    std::lock_guard<std::mutex> guard(loansLock);
    // Finds a buffer by its window's first address only; an address further in gives nullptr.
    const auto found = descriptorLoans.find(address);
    return found == descriptorLoans.end() ? nullptr : found->second.bytes;
}

std::uint8_t* BytesAtBusAddress(Address address, std::size_t size) {
    std::lock_guard<std::mutex> guard(loansLock);
    if (coversDescriptorWindow(address)) {
        // Rounds down to the window's start, the key of the map.
        const Address window = address - (address - kFirstDescriptorWindow) % kDescriptorWindowBytes;
        const auto found = descriptorLoans.find(window);
        if (found != descriptorLoans.end() && address - window + size <= found->second.size) {
            return found->second.bytes + (address - window);
        }
        throw BusError("descriptor buffer", address, static_cast<unsigned>(size * 8));
    }
    if (loans.covers(address)) return loans.bytesAt(address, size);
    if (pins.covers(address)) return pins.bytesAt(address, size);
    throw BusError("buffer loan", address, static_cast<unsigned>(size * 8));
}

}  // namespace board
