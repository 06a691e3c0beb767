#include "platform/board/processor/cpm/cpm_dsp_functions.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/board/processor/cpm/dma_memory.h"
#include "platform/byteorder/byte_order.h"

namespace board {
namespace {

constexpr std::uint32_t kInitDsp = 0xD;
constexpr std::uint32_t kStartDsp = 0xC;
constexpr std::uint32_t kChannelCodes[2] = {0x9, 0xD};
constexpr std::uint32_t kParameterAreas[2] = {0x1EC0, 0x1FC0};
constexpr std::uint8_t kLastDescriptor = 0x80;
constexpr std::uint8_t kEventOnEnd = 0x20;
constexpr unsigned kFunctionDescriptorBytes = 16;
// A chain that never ends is cut here.
constexpr unsigned kLongestChain = 64;
constexpr double kMultiplicationUs = 0.04;

std::uint32_t circularBase(std::uint32_t pointer, std::uint32_t sizeBytes) {
    return pointer & ~(std::bit_ceil(sizeBytes) - 1);
}

std::uint32_t advance(std::uint32_t pointer, std::int32_t bytes, std::uint32_t base, std::uint32_t sizeBytes) {
    const auto within = static_cast<std::int64_t>(pointer - base) + bytes;
    const auto size = static_cast<std::int64_t>(sizeBytes);
    // Most steps stay within the buffer or wrap once: no division for them.
    if (within >= 0 && within < size) return base + static_cast<std::uint32_t>(within);
    if (within >= size && within < 2 * size) return base + static_cast<std::uint32_t>(within - size);
    if (within < 0 && within >= -size) return base + static_cast<std::uint32_t>(within + size);
    return base + static_cast<std::uint32_t>(((within % size) + size) % size);
}

std::uint32_t largestMagnitude(const std::vector<std::int16_t>& values) {
    std::uint32_t largest = 0;
    for (const std::int16_t value : values) {
        largest = std::max(largest, static_cast<std::uint32_t>(std::abs(std::int32_t{value})));
    }
    return largest;
}

template <typename Sum>
Sum productSum(const std::int16_t* samples, const std::int16_t* taps, std::uint32_t count) {
    Sum sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) sum += static_cast<Sum>(std::int32_t{samples[i]} * taps[i]);
    return sum;
}

}  // namespace

CpmDspFunctions::CpmDspFunctions(InternalRegisterBlock& registers, CpmInterruptController& interrupts)
    : registers_(registers), interrupts_(interrupts) {
    registers_.attach(kSdsr, kSdsr, *this);
    registers_.attach(kSdmr, kSdmr, *this);
    registers_.attach(kCpcr, kCpcr + 1, *this);
}

void CpmDspFunctions::afterWrite(Address address) {
    switch (address - InternalRegisterBlock::kBase) {
        case kSdsr:  // the bits written as 1 clear their events
            events_ = static_cast<std::uint8_t>(events_ & ~registers_.peek(kSdsr, 8));
            updateInterrupt();
            break;
        case kSdmr:
            updateInterrupt();
            break;
        case kCpcr:
            command(registers_.peek(kCpcr, 16));
            break;
        default:
            break;
    }
}

void CpmDspFunctions::command(std::uint32_t word) {
    for (unsigned channel = 0; channel < 2; ++channel) {
        if (((word >> 4) & 0xF) != kChannelCodes[channel]) continue;
        if (((word >> 8) & 0xF) == kInitDsp) {
            firstDescriptor_[channel] = registers_.peek(kDualPortRam + kParameterAreas[channel], 32);
        } else if (((word >> 8) & 0xF) == kStartDsp) {
            start(channel);
        }
    }
}

void CpmDspFunctions::start(unsigned channel) {
    // A finished run's room is used again.
    if (finishedRuns_.empty()) finishedRuns_.emplace_back();
    runs_.splice(runs_.end(), finishedRuns_, finishedRuns_.begin());
    Run& run = runs_.back();
    run.writes.clear();
    run.channel = channel;
    std::uint64_t multiplications = 0;
    Address address = firstDescriptor_[channel];
    std::uint8_t control = 0;
    for (unsigned n = 0; n < kLongestChain; ++n, address += kFunctionDescriptorBytes) {
        control = runDescriptor(address, run, &multiplications);
        if ((control & kLastDescriptor) != 0) break;
    }
    run.event = (control & kEventOnEnd) != 0;
    const std::uint64_t time =
        runTimeUs_.value_or(static_cast<std::uint64_t>(static_cast<double>(multiplications) * kMultiplicationUs) + 1);
    run.timer.start(time, [this, &run] { finish(run); });
}

void CpmDspFunctions::finish(Run& run) {
    for (const Write& write : run.writes) setDualPort16(write.offset, write.value);
    if (run.event) events_ |= static_cast<std::uint8_t>(1u << run.channel);
    ++chainsRun_;
    const auto done = std::find_if(runs_.begin(), runs_.end(), [&run](const Run& r) { return &r == &run; });
    finishedRuns_.splice(finishedRuns_.end(), runs_, done);
    updateInterrupt();
}

// The input samples are taken once, in the order the filter walks them
// (from the input pointer backwards, circularly), and each output sums
// the coefficients against them.
std::uint8_t CpmDspFunctions::runDescriptor(Address address, Run& run, std::uint64_t* multiplications) {
    const std::uint8_t* d = BytesAtBusAddress(address, kFunctionDescriptorBytes);
    const std::uint8_t control = d[0];
    const std::uint32_t outputs = byteorder::load_be16(d + 2);
    const std::uint32_t coefficients = byteorder::load_be16(d + 4) + 1u;
    const std::uint32_t coefficientBuffer = byteorder::load_be16(d + 6);
    const std::uint32_t inputBytes = byteorder::load_be16(d + 8) + 1u;
    const std::uint32_t pointers = byteorder::load_be16(d + 10);
    const std::uint32_t outputBytes = byteorder::load_be16(d + 12) + 1u;
    *multiplications += std::uint64_t{outputs} * coefficients;
    std::uint32_t in = dualPort16(pointers);
    std::uint32_t out = dualPort16(pointers + 2);
    const std::uint32_t inBase = circularBase(in, inputBytes);
    const std::uint32_t outBase = circularBase(out, outputBytes);
    // Coefficient i meets the sample i steps before the newest: kept from
    // the last to the first, they meet the window's samples oldest first.
    std::vector<std::int16_t>& taps = taps_;
    taps.resize(coefficients);
    readDualPort(coefficientBuffer, coefficientBuffer, coefficients * 2, taps.data(), coefficients);
    std::reverse(taps.begin(), taps.end());
    // Sample k is the one k steps after the oldest the first output reads.
    const std::uint32_t span = coefficients - 1 + outputs;
    std::vector<std::int16_t>& samples = samples_;
    samples.resize(span);
    const std::uint32_t oldest = advance(in, -2 * static_cast<std::int32_t>(coefficients - 1), inBase, inputBytes);
    readDualPort(oldest, inBase, inputBytes, samples.data(), span);
    // Sums that cannot leave 32 bits (as with inputs scaled for the
    // filter, the usual case) are taken in 32 bits, several products at
    // once; others in 64. Both are exact.
    const bool fitsIn32 = std::uint64_t{largestMagnitude(taps)} * largestMagnitude(samples) * coefficients <=
                          std::uint64_t{std::numeric_limits<std::int32_t>::max()};
    const std::size_t firstWrite = run.writes.size();
    run.writes.resize(firstWrite + outputs);
    Write* const writes = run.writes.data() + firstWrite;
    for (std::uint32_t n = 0; n < outputs; ++n) {
        const std::int16_t* window = samples.data() + n;
        const std::int64_t sum = fitsIn32 ? productSum<std::int32_t>(window, taps.data(), coefficients)
                                          : productSum<std::int64_t>(window, taps.data(), coefficients);
        writes[n].value = static_cast<std::uint16_t>(std::clamp<std::int64_t>((sum + 0x4000) >> 15, -32768, 32767));
    }
    for (std::uint32_t n = 0; n < outputs; ++n, out = advance(out, 2, outBase, outputBytes)) writes[n].offset = out;
    in = advance(in, 2 * static_cast<std::int32_t>(outputs), inBase, inputBytes);
    // The pointers move on at once: the next descriptor of the chain reads on from there.
    setDualPort16(pointers, static_cast<std::uint16_t>(in));
    setDualPort16(pointers + 2, static_cast<std::uint16_t>(out));
    return control;
}

// Words at `at` and on, circularly within the `sizeBytes` from `base`
// (`at` lies there): runs that neither wrap nor leave dual-port RAM are
// taken whole.
void CpmDspFunctions::readDualPort(std::uint32_t at, std::uint32_t base, std::uint32_t sizeBytes,
                                   std::int16_t* words, std::uint32_t count) const {
    while (count > 0) {
        const std::uint32_t toWrap = (base + sizeBytes - at) / 2;
        const std::uint32_t toEnd = (kDualPortRamBytes - (at & (kDualPortRamBytes - 1))) / 2;
        const std::uint32_t run = at % 2 == 0 ? std::min({count, toWrap, toEnd}) : 0;
        if (run == 0) {
            *words++ = static_cast<std::int16_t>(dualPort16(at));
            at = advance(at, 2, base, sizeBytes);
            --count;
            continue;
        }
        registers_.peekWords(kDualPortRam + at % kDualPortRamBytes, reinterpret_cast<std::uint16_t*>(words), run);
        words += run;
        count -= run;
        at = advance(at, 2 * static_cast<std::int32_t>(run), base, sizeBytes);
    }
}

void CpmDspFunctions::updateInterrupt() {
    registers_.poke(kSdsr, 8, events_);
    interrupts_.setPending(kSdmaSource, (events_ & registers_.peek(kSdmr, 8) & 0x03) != 0);
}

std::uint16_t CpmDspFunctions::dualPort16(std::uint32_t offset) const {
    return static_cast<std::uint16_t>(registers_.peek(kDualPortRam + (offset & 0x1FFE), 16));
}

void CpmDspFunctions::setDualPort16(std::uint32_t offset, std::uint16_t value) {
    registers_.poke(kDualPortRam + (offset & 0x1FFE), 16, value);
}

}  // namespace board
