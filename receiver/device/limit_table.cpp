/*
 * Builds and serves limits_, which holds one descriptor per receiver parameter. Init obtains the
 * trace sender, fills the table from the parameter store's answers and the rules in
 * kReceiverLimitTable, and last loads start-up state that already needs the finished limits. The
 * Query methods ask the store on each call, while GetKind, the element getters, the generated
 * accessors and CheckRange read limits_ and depend on Init having filled it. Parameter numbers
 * index the tables directly, so they must lie in 0 to kReceiverParameterCount - 1.
 */
#include "receiver/device/limit_table.h"

#include <cstring>
#include <limits>

#include "data/receiver/receiver_limit_table.h"
#include "paramdb/store/userbase.h"
#include "receiver/device/bandwidth_table.h"
#include "receiver/device/device.h"

namespace receiver {

namespace {

constexpr std::int16_t kMemoryScanState = 3;

// The whole range of a kind's values; 0..0 for texts and unchecked kinds.
std::int64_t valueTypeLimit(LimitKind kind, std::int32_t selector) {
    const bool lower = selector == 0;
    switch (kind) {
        case LimitKind::i16:
            return lower ? std::numeric_limits<std::int16_t>::min() : std::numeric_limits<std::int16_t>::max();
        case LimitKind::u32:
            return lower ? 0 : std::numeric_limits<std::uint32_t>::max();
        case LimitKind::i32:
            return lower ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
        case LimitKind::text:
        case LimitKind::unchecked:
            break;
    }
    return 0;
}

// A 16-bit accessor answers the low 16 bits of a limit sign-extended, a
// 32-bit one its low 32 bits.
template <int Bits, typename T>
T limitAs(std::int64_t limit) {
    if constexpr (Bits == 16) {
        // A limit of 40,000 comes back as -25,536, while limits from -32,768 to 32,767 pass
        // unchanged.
        return static_cast<T>(static_cast<std::int16_t>(limit));
    } else {
        // Going through the unsigned type keeps the low 32 bits: -5 becomes 4,294,967,291 and is
        // -5 again as std::int32_t, while 3,000,000,000 survives only as std::uint32_t.
        return static_cast<T>(static_cast<std::uint32_t>(limit));
    }
}

// Copies the bytes instead of casting the pointer, so the value need not be aligned for T.
// Widening follows T's sign: bytes FF FF give -1 as std::int16_t.
template <typename T>
std::int64_t load(const void* value) {
    T stored{};
    std::memcpy(&stored, value, sizeof stored);
    return stored;
}

paramdb::ParameterReference referenceOf(std::int16_t parameter) {
    paramdb::ParameterReference reference{};
    paramdb::userbase_getReference(parameter, kernel::argumentOf(&reference));
    return reference;
}

}  // namespace

LimitKind KindOfValueType(std::uint8_t valueType) {
    switch (valueType) {
        case 3:
        case 9:
        case 11:
            return LimitKind::i16;
        case 12:
            return LimitKind::u32;
        case 0:
            return LimitKind::i32;
        case 4:
            return LimitKind::text;
        default:
            return LimitKind::unchecked;
    }
}

std::int32_t CDevice::QueryKind(std::int16_t parameter) {
    return static_cast<std::int32_t>(KindOfValueType(referenceOf(parameter).valueType));
}

std::uint32_t CDevice::QueryElementSize(std::int16_t parameter) { return referenceOf(parameter).elementSize; }

std::uint32_t CDevice::QueryElementCount(std::int16_t parameter) { return referenceOf(parameter).elementCount; }

std::int32_t CDevice::GetKind(std::int16_t parameter) const {
    return static_cast<std::int32_t>(limits_[static_cast<std::size_t>(parameter)].kind);
}

std::uint32_t CDevice::GetElementSize(std::int16_t parameter) const {
    return limits_[static_cast<std::size_t>(parameter)].elementSize;
}

std::uint32_t CDevice::GetElementCount(std::int16_t parameter) const {
    return limits_[static_cast<std::size_t>(parameter)].elementCount;
}

// Selector 0 asks for the lower limit, any other value for the upper one. Rows are found by
// position, so row n of the ROM table has to describe parameter n.
std::int64_t CDevice::GetLimit(std::int16_t parameter, std::int32_t selector) const {
    const LimitRow& row = romdata::kReceiverLimitTable[static_cast<std::size_t>(parameter)];
    const bool lower = selector == 0;
    switch (row.rule) {
        case LimitRule::constant:
            return lower ? row.lower : row.upper;
        case LimitRule::valueTypeRange:
            // Uses the kind already stored in limits_, which is why fillLimitTable sets the kind
            // before it asks for limits.
            return valueTypeLimit(limits_[static_cast<std::size_t>(parameter)].kind, selector);
        case LimitRule::ifBandwidthIndex:
            return lower ? IfBandwidthTable->FirstIndex() : IfBandwidthTable->LastIndex();
        case LimitRule::ifBandwidth:
            return lower ? IfBandwidthTable->MinBandwidth() : IfBandwidthTable->MaxBandwidth();
        case LimitRule::frequencyOffset: {
            // Integer division drops an odd unit: a widest bandwidth of 15,001 gives -7,500 to
            // 7,500.
            const std::int64_t half = IfBandwidthTable->MaxBandwidth() / 2;
            return lower ? -half : half;
        }
        case LimitRule::memoryBandwidth:
            return lower ? 0 : IfBandwidthTable->MaxBandwidth();
        case LimitRule::panoramaSpan:
            return lower ? IfPanoramaSpanTable->MinBandwidth() : IfPanoramaSpanTable->MaxBandwidth();
    }
    return 0;
}

// A negative element index is refused here like one beyond the count: the
// callers report the refusal to their client, where the store would
// refuse the access only after the caller had reported success.
std::int32_t CDevice::CheckRange(std::int16_t parameter, const void* value, std::int16_t element) const {
    const ParameterDescriptor& descriptor = limits_[static_cast<std::size_t>(parameter)];
    // Kinds up to i32 are the numeric ones, so the order of LimitKind matters here and in
    // fillLimitTable. With a null value only the element index is checked.
    if (value != nullptr && descriptor.kind <= LimitKind::i32) {
        std::int64_t checked = 0;
        if (descriptor.kind == LimitKind::i16) checked = load<std::int16_t>(value);
        if (descriptor.kind == LimitKind::u32) checked = load<std::uint32_t>(value);
        if (descriptor.kind == LimitKind::i32) checked = load<std::int32_t>(value);
        // Both limits are inclusive. When value and index are both wrong, the value's answer wins,
        // because the index is looked at later.
        if (checked < descriptor.lower) return RangeCheck::below;
        if (checked > descriptor.upper) return RangeCheck::above;
    }
    // Element 0 passes even when the count is 0. With a count of 4, elements 1 to 3 pass too and 4
    // is refused.
    if (element != 0 && (element < 0 || static_cast<std::int16_t>(descriptor.elementCount) <= element)) {
        return RangeCheck::badIndex;
    }
    return RangeCheck::accepted;
}

#define DEVICE_DEFINE_LIMIT_ACCESSORS(Name, Parameter, Bits, Type)                      \
    Type CDevice::GetMin##Name() const { return limitAs<Bits, Type>(limits_[Parameter].lower); } \
    Type CDevice::GetMax##Name() const { return limitAs<Bits, Type>(limits_[Parameter].upper); }
DEVICE_LIMIT_ACCESSORS(DEVICE_DEFINE_LIMIT_ACCESSORS)
#undef DEVICE_DEFINE_LIMIT_ACCESSORS

void CDevice::fillLimitTable() {
    for (std::int16_t p = 0; p < kReceiverParameterCount; ++p) {
        ParameterDescriptor& descriptor = limits_[static_cast<std::size_t>(p)];
        descriptor.kind = static_cast<LimitKind>(QueryKind(p));
        descriptor.elementSize = QueryElementSize(p);
        descriptor.elementCount = QueryElementCount(p);
        if (descriptor.kind <= LimitKind::i32) {
            descriptor.lower = GetLimit(p, 0);
            descriptor.upper = GetLimit(p, 1);
        }
    }
}

// The memory-scan flags and the suppressed ranges as the store holds them
// now that it has reloaded its values.
void CDevice::loadStartupState() {
    // Flags are indexed by the channel number itself, not by its distance from the lowest channel.
    // The bounds come from limits_, so the table must be filled first.
    for (std::int32_t c = GetMinMemoryChannel(); c <= GetMaxMemoryChannel(); ++c) {
        memoryScanFlags_[static_cast<std::size_t>(c)] =
            GetMemoryState(static_cast<std::int16_t>(c), nullptr) == kMemoryScanState ? 1 : 0;
    }
    std::uint32_t ranges = 0;
    for (std::int16_t i = 0; i < static_cast<std::int16_t>(kSuppressRanges); ++i) {
        const std::uint32_t stop = GetSuppressStop(i, nullptr);
        const std::uint32_t start = GetSuppressStart(i, nullptr);
        // Each answer replaces the last, so the count stored below is the one Add returns for the
        // final range.
        ranges = suppressTable_.Add(static_cast<std::size_t>(i), start, stop);
    }
    StoreSuppressCount(static_cast<std::int16_t>(ranges));
}

void CDevice::Init() {
    const RemoteControlLinks& links = GetRemoteControlLinks();
    if (links.createTraceSender != nullptr) traceSender_.reset(links.createTraceSender(*this));
    initialised_ = 1;
    fillLimitTable();
    if (traceSender_ != nullptr && links.demodulationNames != nullptr) {
        for (std::int32_t demodulation = 0; demodulation <= 6; ++demodulation) {
            for (const ScpiEnumEntry* entry = links.demodulationNames; entry->name[0] != '\0'; ++entry) {
                // The first entry with a matching value supplies the name; a value without an
                // entry sets no name in the sender.
                if (entry->value != demodulation) continue;
                traceSender_->SetDemodulationName(demodulation, *entry);
                break;
            }
        }
    }
    loadStartupState();
}

}  // namespace receiver
