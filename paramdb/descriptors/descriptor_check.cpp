// Install-time checks of the receiver parameter descriptor table.

#include "paramdb/descriptors/descriptor_check.h"

#include <array>

namespace paramdb {

namespace {

constexpr std::uint16_t kShortestMessage = 25;
constexpr std::uint16_t kLongestValueMessage = 240;

// Lists the accepted types by name, so a type added to ValueType is refused until it is entered
// here.
bool isStoredType(ValueType type) {
    switch (type) {
    case ValueType::Int32:
    case ValueType::Double:
    case ValueType::FixedPoint:
    case ValueType::Int16:
    case ValueType::Text:
    case ValueType::ByteString:
    case ValueType::Boolean:
    case ValueType::Int8:
    case ValueType::Word16:
    case ValueType::UInt32:
        return true;
    default:
        return false;
    }
}

bool isRomDrain(const Drain& drain) {
    const bool classAllowed =
        drain.drainClass == DrainClass::Process || drain.drainClass == DrainClass::None;
    // Any negative instance other than kNoInstance is refused. A Process drain without an instance
    // still passes here; valueDrainConsistent refuses it for the value drain.
    return classAllowed && (drain.instance == kNoInstance || drain.instance >= 0);
}

bool hasBasicShape(const UserParameterDescriptor& d, std::size_t index) {
    // The number must equal the record's position, so a gap, a repeat or a swapped pair in the
    // table fails at the first record out of place.
    return d.number == index && isStoredType(d.valueType) && d.elementCount != 0 &&
           isRomDrain(d.valueDrain) && isRomDrain(d.limitDrain) && isRomDrain(d.checkDrain);
}

// Answers 0 or the code of a wrong element size.
std::int16_t checkElementSize(const UserParameterDescriptor& d, std::uint16_t longestElement) {
    // Text and byte strings may have any size that fits one message: with a message length of 272
    // the longest element is 255 bytes.
    const bool withinMessage = d.elementSize >= 1 && d.elementSize <= longestElement;
    if (d.valueType == ValueType::Text) {
        return withinMessage ? 0 : kErrorTextElementSize;
    }
    if (d.valueType == ValueType::ByteString) {
        return withinMessage ? 0 : kErrorByteStringElementSize;
    }
    std::uint16_t typeSize = 0;
    const bool sized = valuetype_size(&typeSize, codeOf(d.valueType)) == 0;
    // Types of fixed size must match exactly; typeSize is compared only if valuetype_size
    // succeeded.
    return sized && typeSize == d.elementSize ? 0 : kErrorDescriptorInconsistent;
}

bool dataApartFromStorage(const UserParameterDescriptor& d) {
    // Default or reset data that shared the storage would change with the value. The null test
    // comes first because a constant has neither storage nor reset data, and two null pointers
    // would compare as equal.
    return d.storage == nullptr || (d.defaultData != d.storage && d.resetData != d.storage);
}

bool screenSideConsistent(const UserParameterDescriptor& d) {
    // A variable must report and name a screen parameter; every other storage class must carry the
    // empty marks for report, screen and unit.
    if (d.storageClass == StorageClass::Variable) {
        return d.reportKind != 0 && d.screenParameter >= 0 &&
               d.screenParameter <= kHighestScreenParameter;
    }
    return d.reportKind == 0 && d.screenParameter == kNoScreenParameter && d.unit == kNoUnit;
}

bool storageConsistent(const UserParameterDescriptor& d) {
    // A constant lives in its default data alone, so storage, reset data or a nonvolatile area
    // would contradict it. Every other class needs storage.
    if (d.storageClass == StorageClass::Constant) {
        return d.storage == nullptr && d.defaultData != nullptr && d.resetData == nullptr &&
               d.nonvolatileArea == kNoNonvolatileArea;
    }
    return d.storage != nullptr;
}

bool notifiesOnlyProgramChanges(std::uint32_t notifyKind) {
    return notifyKind == 0 || notifyKind == 3 || notifyKind == 6;
}

// A parameter the interface cannot change may be told of program changes
// only, and has nobody to ask for limits or checks.
bool changeRightsConsistent(const UserParameterDescriptor& d) {
    // Kind 0 falls in here too, so the rule also covers records that are not variables.
    if (d.reportKind <= 2) {
        return notifiesOnlyProgramChanges(d.notifyKind) && isNone(d.limitDrain) &&
               isNone(d.checkDrain);
    }
    if (d.reportKind <= 5) {
        // Report kinds 3 to 5 need a notify kind other than 0, 3 and 6, or else a nonvolatile
        // area. Report kind 4 with notify kind 3 fails without an area and passes with area 0.
        // Higher kinds are not restricted.
        return !notifiesOnlyProgramChanges(d.notifyKind) ||
               d.nonvolatileArea != kNoNonvolatileArea;
    }
    return true;
}

bool valueDrainConsistent(const UserParameterDescriptor& d) {
    const bool hasDrain = d.valueDrain.drainClass != DrainClass::None &&
                          d.valueDrain.instance != kNoInstance;
    // Works both ways: a drain without notification is as wrong as a notification without a
    // complete drain.
    return d.notifyKind == 0 ? isNone(d.valueDrain) : hasDrain;
}

bool nonvolatileConsistent(const UserParameterDescriptor& d) {
    // Without an area, a reserve or save delay would have nothing to apply to, so both must be 0.
    if (d.nonvolatileArea == kNoNonvolatileArea) {
        return d.nonvolatileReserve == 0 && d.saveDelay == 0;
    }
    return d.nonvolatileArea == 0 || d.nonvolatileArea == 1;
}

std::int16_t checkRecord(const UserParameterDescriptor& d, std::size_t index,
                         std::uint16_t longestElement) {
    // The shape is tested first, so the size check sees only stored types. Size errors come next
    // and keep their own codes for text and byte strings; the remaining tests share one code.
    if (!hasBasicShape(d, index)) {
        return kErrorDescriptorInconsistent;
    }
    if (const std::int16_t sizeResult = checkElementSize(d, longestElement); sizeResult != 0) {
        return sizeResult;
    }
    const bool consistent = dataApartFromStorage(d) && screenSideConsistent(d) &&
                            storageConsistent(d) && changeRightsConsistent(d) &&
                            valueDrainConsistent(d) && nonvolatileConsistent(d);
    return consistent ? 0 : kErrorDescriptorInconsistent;
}

}  // namespace

std::int16_t checkDescriptorTable(std::span<const UserParameterDescriptor> table,
                                  std::uint16_t maximumMessageLength) {
    // The subtraction is done in int, so a short length goes negative instead of wrapping. The
    // smallest length accepted is 257, since 257 - 17 = 240.
    if (maximumMessageLength < kShortestMessage ||
        maximumMessageLength - kMessageOverhead < kLongestValueMessage) {
        return kErrorMessageLengthTooSmall;
    }
    const auto longestElement = static_cast<std::uint16_t>(maximumMessageLength - kMessageOverhead);
    // The first failing record decides the result; an empty table passes.
    for (std::size_t index = 0; index < table.size(); ++index) {
        if (const std::int16_t result = checkRecord(table[index], index, longestElement);
            result != 0) {
            return result;
        }
    }
    return 0;
}

std::int16_t checkScreenParameters(std::span<const UserParameterDescriptor> table) {
    // One flag for each screen parameter from 0 to the highest, hence the + 1.
    std::array<bool, kHighestScreenParameter + 1> named{};
    for (const UserParameterDescriptor& d : table) {
        // Any number of records may go without a screen parameter, so these are neither
        // range-checked nor counted as repeats.
        if (d.screenParameter == kNoScreenParameter) {
            continue;
        }
        // The range test must come before the lookup, as the value is used as an index into named.
        if (d.screenParameter < 0 || d.screenParameter > kHighestScreenParameter) {
            return kErrorScreenParameterRange;
        }
        // If two records name parameter 5, the first sets the flag and the second is reported
        // here.
        if (named[static_cast<std::size_t>(d.screenParameter)]) {
            return kErrorScreenParameterTwice;
        }
        named[static_cast<std::size_t>(d.screenParameter)] = true;
    }
    return 0;
}

}  // namespace paramdb
