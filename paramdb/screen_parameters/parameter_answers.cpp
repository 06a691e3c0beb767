// The store's answers as the request machines take them: read from the
// message into host order, checked against what the machine expects,
// stored into the screen parameter, or converted into the type and unit
// the requester wants and written back into the message.

#include <algorithm>
#include <cstring>

#include "paramdb/store/element_byte_order.h"
#include "paramdb/screen_parameters/parameter_state.h"
#include "paramdb/store/userbase_protocol.h"

namespace paramdb::detail {

namespace {

// The argument lies kCallArgumentOffset beyond the start of its message. readAnswer and
// rewriteAnswer both step back through here, so they address the same message.
std::intptr_t messageOf(Argument argument) {
    return argument - static_cast<std::intptr_t>(kernel::kCallArgumentOffset);
}

// Bytes per element of an answer's values.
std::uint16_t answerElementSize(const Answer& a) {
    // A text is one element whose count is its length in bytes. For the other types count is a
    // number of elements and the size comes from the type.
    return isString(a.valueType) ? a.count : parameter_typeSize(a.valueType);
}

// Copies the values into the answer in host order. False means they would run past the message
// bytes or past the answer's own storage; nothing has been copied then.
bool takeValues(Answer& a, std::span<const std::uint8_t> bytes, std::uint16_t elements) {
    const std::uint16_t size = answerElementSize(a);
    // Widened before multiplying, so that large 16-bit factors cannot overflow. Three 4-byte
    // elements need 12 bytes; a message holding 10 is refused.
    const std::size_t needed = std::size_t{size} * elements;
    if (needed > bytes.size() || needed > a.values.size()) {
        return false;
    }
    elementsFromBigEndian(static_cast<ValueType>(a.valueType), size, bytes.data(), a.values.data(), elements);
    return true;
}

// The returned span views the caller's buffer, so the buffer has to live until the message is
// written.
std::span<const std::uint8_t> bigEndianValues(const Answer& a, std::uint16_t elements,
                                              std::array<std::uint8_t, 2 * kernel::kBlockDataBytes>& buffer) {
    const std::uint16_t size = answerElementSize(a);
    elementsToBigEndian(static_cast<ValueType>(a.valueType), size, a.values.data(), buffer.data(), elements);
    return {buffer.data(), std::size_t{size} * elements};
}

}  // namespace

// Brings the four message forms into one Answer, so that the later checks need not know the form.
// False means the message could not be read or its values do not fit; the fields may be partly
// filled by then.
bool readAnswer(Argument argument, AnswerKind kind, Answer& a) {
    // Clears what an earlier answer left behind. The status form fills just flags and parameter
    // and relies on the defaults for the rest.
    a = Answer{};
    a.kind = kind;
    const std::intptr_t message = messageOf(argument);
    switch (kind) {
    case AnswerKind::result: {
        ResultReply r{};
        if (!readMessage(message, r)) {
            return false;
        }
        a = {kind, r.flags, r.screenParameter, r.valueType, r.unit, r.attribute, r.first, r.count, {}};
        // A text is taken as one element because its count is already the element size. A 12-byte
        // text needs 12 x 1 bytes; passing the count as elements would ask for 144.
        return isString(a.valueType) ? takeValues(a, r.elements, 1) : takeValues(a, r.elements, a.count);
    }
    case AnswerKind::status: {
        StatusReply r{};
        if (!readMessage(message, r)) {
            return false;
        }
        a.flags = r.status;
        a.screenParameter = r.screenParameter;
        return true;
    }
    case AnswerKind::check: {
        CheckReply r{};
        if (!readMessage(message, r)) {
            return false;
        }
        // The check form's flag and element go into attribute and first, where the common checks
        // and rewriteAnswer look for them.
        a = {kind, r.status, r.screenParameter, r.valueType, r.unit, r.flag, r.element, r.count, {}};
        return takeValues(a, r.value, isString(a.valueType) ? std::uint16_t{1} : a.count);
    }
    case AnswerKind::limit: {
        LimitReply r{};
        if (!readMessage(message, r)) {
            return false;
        }
        // The count of 2 stands for the low and the high value, which are handled as two
        // neighbouring elements from here on.
        a = {kind, r.status, r.screenParameter, r.valueType, r.unit, r.flag, r.element, 2, {}};
        if (isString(a.valueType)) {
            return true;  // refused by the type rule
        }
        // The message holds the two limits apart, but takeValues needs one run. With 4-byte halves
        // the low value goes to bytes 0 to 3 and the high value to bytes 4 to 7. Halves of unequal
        // length, or longer than the largest number, are refused.
        std::array<std::uint8_t, 2 * kLargestNumber> both{};
        const std::size_t half = r.low.size();
        if (half > kLargestNumber || r.high.size() != half) {
            return false;
        }
        std::copy(r.low.begin(), r.low.end(), both.begin());
        std::copy(r.high.begin(), r.high.end(), both.begin() + static_cast<std::ptrdiff_t>(half));
        return takeValues(a, {both.data(), 2 * half}, 2);
    }
    }
    return false;
}

// Counterpart of readAnswer: writes the answer back over the message it came from, with the values
// returned to big-endian order. The head is read first and written again unchanged, so that just
// the body differs.
void rewriteAnswer(Argument argument, const Answer& a) {
    const std::intptr_t message = messageOf(argument);
    const AnswerHead head = messageHead(message);
    std::array<std::uint8_t, 2 * kernel::kBlockDataBytes> buffer{};
    const std::uint16_t elements = isString(a.valueType) ? std::uint16_t{1} : a.count;
    switch (a.kind) {
    case AnswerKind::result:
        writeMessage(message, head,
                     ResultReply{a.flags, a.screenParameter, a.valueType, a.unit, a.attribute, a.first, a.count,
                                 bigEndianValues(a, elements, buffer)});
        break;
    case AnswerKind::check:
        writeMessage(message, head,
                     CheckReply{a.flags, a.screenParameter, a.valueType, a.unit, a.attribute, a.first, a.count,
                                bigEndianValues(a, elements, buffer)});
        break;
    case AnswerKind::limit: {
        // Splits the pair in the middle again. After a conversion to an 8-byte type the run is 16
        // bytes long and each limit gets 8.
        const std::span<const std::uint8_t> both = bigEndianValues(a, 2, buffer);
        writeMessage(message, head,
                     LimitReply{a.flags, a.screenParameter, a.valueType, a.unit, a.attribute, a.first,
                                both.first(both.size() / 2), both.subspan(both.size() / 2)});
        break;
    }
    // A status answer has no values to convert, so its message stays as it is.
    case AnswerKind::status:
        break;
    }
}

namespace {

// The states in which a machine has asked for something. In other states parameter_checkAnswer
// refuses the answer before it looks at the parameter.
bool isAwaitingState(std::int16_t s) {
    using namespace MachineState;
    return s == waitInstall || s == waitGet || s == waitTransfer || s == waitCheck || s == waitLimit ||
           s == waitReset || s == waitSetDefault || s == waitDefault;
}

Result checkAnsweredParameter(const RequestMachine& m, const Answer& a) {
    using namespace MachineState;
    // An install run expects the parameter it has reached, which advanceRun moves forward. Reset
    // and set-default go by the machine's order instead: it must concern the whole module, and
    // then the answer may name any parameter in range. The other states want exactly the machine's
    // own parameter.
    const bool ours = m.state == waitInstall                              ? a.screenParameter == m.firstParameter
                      : m.state == waitReset || m.state == waitSetDefault ? m.parameter == kernel::kWholeModule
                                                                          : a.screenParameter == m.parameter;
    if (!ours) {
        return ParameterCode::otherParameter;
    }
    // A parameter being installed need not be valid yet, so its status is not asked for in that
    // state.
    if (m.state != waitInstall && stateOf(a.screenParameter).status != kStatusValid) {
        return ParameterCode::notValid;
    }
    return kernel::kDone;
}

Result checkFlags(const RequestMachine& m, const Answer& a) {
    using namespace MachineState;
    // Bits 0 and 1 tell the part, bits 2 to 4 the result class. Flags of 0x0D give part 1 and
    // class 3, which an install accepts. Part 1 announces further answers, part 2 is accepted for
    // a transfer alone, and the remaining states want part 0.
    const std::uint16_t part = a.flags & 3;
    const std::uint16_t resultClass = (a.flags >> 2) & 7;
    switch (m.state) {
    case waitInstall:
    case waitReset:
    case waitSetDefault:
        return part <= 1 && resultClass <= 4 ? kernel::kDone : Result{ParameterCode::flagsRefused};
    case waitTransfer:
        return part == 0 || part == 2 ? kernel::kDone : Result{ParameterCode::flagsRefused};
    default:
        return part == 0 ? kernel::kDone : Result{ParameterCode::flagsRefused};
    }
}

// The end of a run is compared, not just its count, where the answer chooses its own range. Limits
// are not tested here, since readAnswer sets their count to 2 itself.
Result checkRange(const RequestMachine& m, const Answer& a, const ScreenParameterDescriptor& d) {
    using namespace MachineState;
    const bool string = isString(d.valueType);
    bool inRange = true;
    switch (m.state) {
    case waitInstall:
        // A text must fill the element exactly during an install, whereas the other states accept
        // a shorter one. A windowed parameter is bounded by the count requested.
        inRange = string        ? a.count == d.elementSize
                  : isWindowed(d) ? a.count <= m.count
                                  : a.first + a.count <= d.elementCount;
        break;
    case waitGet:
    case waitCheck:
        inRange = string ? a.count <= d.elementSize : a.count == m.count;
        break;
    case waitReset:
    case waitSetDefault:
    case waitDefault:
        // A windowed parameter is numbered by receiver elements in the answer, so the end is held
        // against the receiver's count and not the smaller screen side.
        inRange = string          ? a.count <= d.elementSize
                  : isWindowed(d) ? a.first + a.count <= d.receiverCount
                                  : a.first + a.count <= d.elementCount;
        break;
    default:
        break;
    }
    return inRange ? kernel::kDone : Result{ParameterCode::rangeBeyond};
}

// A fixed receiver type takes precedence over the requester's type; parameter_convertAnswer can
// still bring the value into the wanted type. Without a fixed type, check and limit answers must
// come in the requester's type, while other answers may differ.
Result checkType(const RequestMachine& m, const Answer& a, const ScreenParameterDescriptor& d) {
    using namespace MachineState;
    const bool typeFixed = (d.flags & ScreenFlag::fixedReceiverType) != 0;
    bool accepted = true;
    if (m.state == waitLimit && isString(a.valueType)) {
        accepted = false;
    } else if (typeFixed) {
        accepted = a.valueType == d.receiverType;
    } else if ((m.state == waitCheck || m.state == waitLimit) && a.valueType != m.requesterType) {
        accepted = false;
    }
    // Tested last and able to refuse only, so a text parameter demands its own type whether or not
    // the receiver type is fixed.
    if (isString(d.valueType) && a.valueType != d.valueType) {
        accepted = false;
    }
    return accepted ? kernel::kDone : Result{ParameterCode::typeRefused};
}

// The unit an answer may carry by the parameter's unit kind.
bool unitFitsKind(const ScreenParameterDescriptor& d, std::int16_t unit) {
    switch (unitKindOf(d)) {
    case ScreenFlag::unitNone:
        return unit == kNoScreenReference;
    case ScreenFlag::unitBorrowed:
        // The unit belongs to another parameter here, so this descriptor gives nothing to compare
        // it with.
        return true;
    default:
        return unit != kNoScreenReference &&
               ((d.flags & ScreenFlag::fixedReceiverUnit) == 0 || unit == d.receiverUnit);
    }
}

Result checkUnit(const RequestMachine& m, const Answer& a, const ScreenParameterDescriptor& d) {
    using namespace MachineState;
    bool accepted = true;
    if (m.state == waitInstall) {
        // An install answer for a borrowed unit must carry no unit, although unitFitsKind would
        // let any unit through for that kind.
        accepted = unitKindOf(d) == ScreenFlag::unitBorrowed ? a.unit == kNoScreenReference : unitFitsKind(d, a.unit);
    } else if (m.state == waitCheck && (d.flags & ScreenFlag::fixedReceiverUnit) == 0 &&
               unitKindOf(d) != ScreenFlag::unitBorrowed) {
        // The value was checked in the unit the requester named, so the answer has to repeat that
        // unit.
        accepted = a.unit == m.requesterUnit;
    } else {
        accepted = unitFitsKind(d, a.unit);
    }
    return accepted ? kernel::kDone : Result{ParameterCode::unitRefused};
}

// The progress of an install run (state 6).
Result advanceRun(RequestMachine& m, const Answer& a, const ScreenParameterDescriptor& d) {
    // Reached is the element after the last one answered. A parameter of 10 elements answered in
    // runs of 4, 4 and 2 gives 4, 8 and 10; the first two set expectedElement for the next answer,
    // the third completes the parameter. A text counts as one element whatever its length.
    const std::uint16_t elements = isString(d.valueType) ? std::uint16_t{1} : a.count;
    const auto reached = static_cast<std::uint32_t>(a.first + elements);
    const bool more = (a.flags & 3) == 1;
    bool runComplete = false;
    if (isWindowed(d)) {
        // A windowed run ends with its requested range and does not go on to a further parameter:
        // from element 100 with count 20 it is complete at 120.
        runComplete = reached >= std::uint32_t{m.element} + m.count;
    } else if (reached >= d.elementCount) {
        runComplete = m.firstParameter == m.lastRequested;
        if (!runComplete) {
            // The flags must agree with the machine's own count. With parameters still to come, an
            // answer marked as the last one is refused before the machine is changed.
            if (!more) {
                return ParameterCode::lastBeforeCompletion;
            }
            m.expectedElement = 0;
            ++m.firstParameter;
            return kernel::kDone;
        }
    }
    // The opposite disagreement: everything requested has arrived, yet the answer announces more.
    if (runComplete) {
        return more ? Result{ParameterCode::moreAtCompletion} : kernel::kDone;
    }
    if (!more) {
        return ParameterCode::lastBeforeCompletion;
    }
    m.expectedElement = static_cast<std::uint16_t>(reached);
    return kernel::kDone;
}

}  // namespace

// Checks an answer read by readAnswer against the machine that waits for it. The order matters:
// index, state and parameter range come before the lookups that depend on them. Besides checking,
// it may replace the answer's unit and, during an install, moves the machine on.
Result parameter_checkAnswer(Instance index, Answer& a) {
    using namespace MachineState;
    if (!isMachineIndex(index)) {
        return ParameterCode::machineRange;
    }
    RequestMachine& m = machineAt(index);
    if (!isAwaitingState(m.state)) {
        return ParameterCode::noAnswerExpected;
    }
    if (!isScreenParameter(a.screenParameter)) {
        return ParameterCode::parameterRange;
    }
    const ScreenParameterDescriptor& d = descriptorOf(a.screenParameter);
    // The placeholder is replaced in the answer itself, so that checkUnit as well as later placing
    // and converting see an actual unit.
    if (a.unit == kReceiverUnit) {
        a.unit = d.receiverUnit;
    }
    if (const Result r = checkAnsweredParameter(m, a); r != kernel::kDone) {
        return r;
    }
    if (const Result r = checkFlags(m, a); r != kernel::kDone) {
        return r;
    }
    const bool elementExpected = m.state == waitInstall || m.state == waitGet || m.state == waitCheck ||
                                 m.state == waitLimit || m.state == waitDefault;
    // Keeps the runs of an answer in sequence: a repeated or skipped run does not start at the
    // expected element. Reset, set-default and transfer answers are left out of this test.
    if (elementExpected && a.first != m.expectedElement) {
        return ParameterCode::otherElement;
    }
    if (m.state == waitTransfer) {
        return kernel::kDone;
    }
    if (const Result r = checkRange(m, a, d); r != kernel::kDone) {
        return r;
    }
    if (const Result r = checkType(m, a, d); r != kernel::kDone) {
        return r;
    }
    if (const Result r = checkUnit(m, a, d); r != kernel::kDone) {
        return r;
    }
    // Comes after the other checks because it changes the machine. The values of an install answer
    // are not checked here.
    if (m.state == waitInstall) {
        return advanceRun(m, a, d);
    }
    return parameter_checkValues(d, a.kind == AnswerKind::limit ? std::uint16_t{2} : a.count, a.valueType,
                                 a.values.data());
}

namespace {

// Where answered receiver elements land on the screen side.
std::uint16_t screenRanges(std::int16_t p, const Answer& a, std::array<ElementRange, 2>& ranges) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    const std::uint16_t elements = isString(d.valueType) ? std::uint16_t{1} : a.count;
    if (!isWindowed(d)) {
        ranges[0] = {a.first, elements};
        return 1;
    }
    // A result of kDone here means that no answered element lies in the window. Other results have
    // filled one or two ranges, and an empty second one is not counted.
    if (parameter_mapWindowRange(p, a.first, elements, ranges[0], ranges[1]) == kernel::kDone) {
        return 0;
    }
    return ranges[1].count == 0 ? 1 : 2;
}

// Position of screen element e's value in the answer.
std::uint16_t answerPosition(std::int16_t p, const Answer& a, std::uint16_t element) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    if (!isWindowed(d)) {
        return static_cast<std::uint16_t>(element - a.first);
    }
    // Turns the screen element into its receiver element, then into the distance from the answer's
    // first one; both wrap. With 100 receiver elements, a window starting at 95 and an answer from
    // 98, screen element 7 is receiver element 2 and takes value 4, after those for 98, 99, 0 and
    // 1.
    const auto receiverElement = static_cast<std::uint16_t>((element + stateOf(p).windowStart) % d.receiverCount);
    return static_cast<std::uint16_t>((receiverElement + d.receiverCount - a.first) % d.receiverCount);
}

Result storeAnsweredElement(std::int16_t p, const Answer& a, std::uint16_t element, std::int16_t unit,
                            std::uint8_t type, const std::uint8_t* value) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    setAttribute(d, element, a.attribute);
    std::uint8_t* destination = elementAddress(d, element);
    if (isString(d.valueType)) {
        // Clearing first keeps the tail of a longer old text from showing behind a shorter new
        // one. A text longer than the element is cut to its size.
        std::memset(destination, 0, d.elementSize);
        std::memcpy(destination, value, std::min(a.count, d.elementSize));
        return kernel::kDone;
    }
    std::int16_t storeIn = unit;
    switch (unitKindOf(d)) {
    // With a unit per element the value keeps the unit it came in, and the element's unit word is
    // changed to match.
    case ScreenFlag::unitPerElement:
        setUnitWord(d, element, unit);
        break;
    case ScreenFlag::unitSingle:
        // The first answer settles the shared unit. Later values are converted into it, because
        // changing the word would give the elements already stored a wrong unit.
        if (d.unitStorage[0] == kNoScreenReference) {
            d.unitStorage[0] = unit;
        }
        storeIn = d.unitStorage[0];
        break;
    default:
        storeIn = storedUnit(d, element);
        break;
    }
    return convertElement(d, element, unit, type, value, storeIn, d.valueType, destination);
}

}  // namespace

// Stores an answer that has passed parameter_checkAnswer. Elements outside the window are skipped;
// when a conversion fails, elements stored before it remain.
Result parameter_placeAnswer(const Answer& a) {
    const std::int16_t p = a.screenParameter;
    const ScreenParameterDescriptor& d = descriptorOf(p);
    std::array<ElementRange, 2> ranges{};
    const std::uint16_t n = screenRanges(p, a, ranges);
    if (n > 0 && (ranges[0].count > 0 || ranges[1].count > 0)) {
        stateOf(p).resultChanged = 1;
    }
    // A 32-bit unsigned frequency in Hz does not fit a fixed-point value in
    // Hz; it is kept in the next larger unit.
    constexpr std::int16_t kHertz = 10;
    constexpr std::int16_t kKilohertz = 11;
    const bool widened = a.valueType == codeOf(ValueType::UInt32) && a.unit == kHertz &&
                         d.valueType == codeOf(ValueType::FixedPoint);
    // Widening reads from the untouched answer and writes into this copy. In place, the first
    // 8-byte result would overwrite the second 4-byte value before it was read.
    Answer converted = a;
    if (widened) {
        // Each value grows from 4 to 8 bytes, so three values need 24 bytes of storage.
        if (std::size_t{8} * a.count > converted.values.size()) {
            return ParameterCode::rangeBeyond;
        }
        for (std::uint16_t i = 0; i < a.count; ++i) {
            const std::size_t from = std::size_t{4} * i;
            const std::size_t to = std::size_t{8} * i;
            if (convertValue(kHertz, a.valueType, a.values.data() + from, kKilohertz, d.valueType,
                             converted.values.data() + to) != kernel::kDone) {
                return ParameterCode::conversionFailed;
            }
        }
        converted.valueType = d.valueType;
        converted.unit = kKilohertz;
    }
    // Taken from the converted answer: after widening the values lie 8 bytes apart, not 4.
    const std::uint16_t size = answerElementSize(converted);
    for (std::uint16_t r = 0; r < n; ++r) {
        for (std::uint16_t i = 0; i < ranges[r].count; ++i) {
            const auto element = static_cast<std::uint16_t>(ranges[r].first + i);
            const std::uint16_t position = isString(d.valueType) ? std::uint16_t{0} : answerPosition(p, a, element);
            const std::uint8_t* value = converted.values.data() + std::size_t{size} * position;
            if (storeAnsweredElement(p, converted, element, converted.unit, converted.valueType, value) !=
                kernel::kDone) {
                return ParameterCode::conversionFailed;
            }
        }
    }
    return kernel::kDone;
}

// Converts one value, or both limits, in place into the requester's type and unit. Type and unit
// of the answer are changed after the last value, since each step still reads the old ones.
Result parameter_convertAnswer(const RequestMachine& m, Answer& a) {
    if (a.valueType == m.requesterType && a.unit == m.requesterUnit) {
        return kernel::kDone;
    }
    const ScreenParameterDescriptor& d = descriptorOf(a.screenParameter);
    const std::uint16_t values = a.kind == AnswerKind::limit ? std::uint16_t{2} : std::uint16_t{1};
    const std::uint16_t fromSize = parameter_typeSize(a.valueType);
    const std::uint16_t toSize = parameter_typeSize(m.requesterType);
    auto element = a.first;
    if (isWindowed(d)) {
        // Conversion wants the screen element, while the answer counts receiver elements. With 100
        // receiver elements and a window starting at 95, receiver element 2 is screen element 7.
        element = static_cast<std::uint16_t>((a.first + d.receiverCount - stateOf(a.screenParameter).windowStart) %
                                             d.receiverCount);
    }
    // From the last value to the first when the wanted type is larger, so
    // that no value is overwritten before it is read.
    for (std::uint16_t k = 0; k < values; ++k) {
        // Limits growing from 4 to 8 bytes: value 1 moves from bytes 4-7 to 8-15 first, then value
        // 0 from 0-3 to 0-7. When shrinking, the forward order is the one that keeps unread values
        // intact.
        const std::uint16_t i = toSize > fromSize ? static_cast<std::uint16_t>(values - 1 - k) : k;
        std::array<std::uint8_t, kLargestNumber> out{};
        if (convertElement(d, element, a.unit, a.valueType, a.values.data() + std::size_t{fromSize} * i,
                           m.requesterUnit, m.requesterType, out.data()) != kernel::kDone) {
            return ParameterCode::conversionFailed;
        }
        std::memcpy(a.values.data() + std::size_t{toSize} * i, out.data(), toSize);
    }
    a.valueType = m.requesterType;
    a.unit = m.requesterUnit;
    return kernel::kDone;
}

}  // namespace paramdb::detail
