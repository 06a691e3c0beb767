// The control elements of stored sequences: tests that set the condition
// register of their level, absolute and computed jumps, switches over a
// screen parameter's value, and Compile, which assembles a call from
// constant bytes and current screen-parameter values and makes it.

#include <array>
#include <bit>
#include <cstring>

#include "kernel/calculation/calculation.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "kernel/sequences/sequence_runtime.h"
#include "kernel/core/translator.h"
#include "platform/byteorder/byte_order.h"

namespace kernel {
namespace {

// Until code_useScreenParameters installs a reader, getValue, getReferences and getArray all lead
// to translator_error. This keeps screenParameters from being null, so the elements below call
// through it without a check.
ScreenParameterReader unreadable{translator_error, translator_error, translator_error};
const ScreenParameterReader* screenParameters = &unreadable;

}  // namespace

// Keeps the address, not a copy, so the reader has to outlive every later run of a control
// element. The switch takes effect with the next read.
void code_useScreenParameters(const ScreenParameterReader& reader) { screenParameters = &reader; }

namespace sequence {
namespace {

namespace Element = SequenceElementMethod;

constexpr const char* kSource = "CODE";
// These numbers are stored in sequences and index kValueSizes. They have to stay 0 to 3 without
// gaps, because testParameter accepts a kind by checking only that it is not above
// kValueTypeInt16.
constexpr std::uint8_t kValueTypeInt32 = 0;
constexpr std::uint8_t kValueTypeDouble = 1;
constexpr std::uint8_t kValueTypeFixedPoint = 2;
constexpr std::uint8_t kValueTypeInt16 = 3;
// Eight bytes hold the widest entry of kValueSizes, a double or a fixed-point pair.
constexpr std::size_t kValueBufferBytes = 8;

// --- Reading screen parameters ---

using ValueBuffer = std::array<std::uint8_t, kValueBufferBytes>;

// One delivered value with the outcome of its read. The bytes are in the machine's own order,
// unlike the big-endian bytes of stored arguments, and they count only when result is kDone.
struct Reading {
    Result result;  // 0, 4449 or 4453
    ValueBuffer value;
};

// Reads one element; an attribute bit under `mask` refuses the value.
Reading readElement(std::int16_t parameter, std::uint8_t type, std::int16_t unit, std::uint16_t element,
                    std::uint8_t mask) {
    // The buffer starts zeroed, so a type narrower than eight bytes leaves zeros behind its value.
    Reading reading{kDone, {}};
    // The reader writes through this record: the value lands directly in the returned Reading, and
    // the attribute comes back in access.
    ParameterReadAccess access{type, unit, element, kValueBufferBytes, 0, 0, 0, reading.value.data()};
    if (isFailure(screenParameters->getValue(parameter, argumentOf(&access)))) {
        // The attribute is looked at only after a successful read. A mask of 0 can refuse nothing,
        // which is how computedJump and switchBegin accept a value whatever its attribute.
        reading.result = CodeCode::readFailed;
    } else if ((access.attribute & mask) != 0) {
        reading.result = CodeCode::attributeSet;
    }
    return reading;
}

// Takes the first two bytes in native order, so it fits only a value that was read as
// kValueTypeInt16. The copy avoids reading a number through a byte pointer.
std::int16_t asInt16(const ValueBuffer& value) {
    std::int16_t number = 0;
    std::memcpy(&number, value.data(), sizeof number);
    return number;
}

// The counterpart for values read as kValueTypeInt32; after a 16-bit read the upper half would not
// be part of the number.
std::int32_t asInt32(const ValueBuffer& value) {
    std::int32_t number = 0;
    std::memcpy(&number, value.data(), sizeof number);
    return number;
}

// Reads an element as a 16-bit integer without unit.
Reading readIndex(std::int16_t parameter, std::uint16_t element, std::uint8_t mask) {
    return readElement(parameter, kValueTypeInt16, kNone, element, mask);
}

// --- Tests ---

struct Relation {
    bool less;
    bool equal;
    bool greater;
};

// For integers exactly one of the three flags is set. For doubles a NaN on either side sets none,
// so compare then answers true for comparison 3 and false for the other valid codes.
template <typename Number>
Relation relationOf(Number left, Number right) {
    return {left < right, left == right, left > right};
}

// Turns the stored comparison code into one of the six usual relations. With 3 on the left and 5
// on the right only less is set, so codes 1, 3 and 5 give true and 2, 4 and 6 give false. An
// unknown code leaves outcome untouched.
Result compare(std::uint8_t comparison, const Relation& relation, bool& outcome) {
    switch (comparison) {
    case 1: outcome = relation.less; break;
    case 2: outcome = relation.equal; break;
    case 3: outcome = !relation.equal; break;
    case 4: outcome = relation.greater; break;
    case 5: outcome = relation.less || relation.equal; break;
    case 6: outcome = relation.greater || relation.equal; break;
    default: return CodeCode::badComparison;
    }
    return kDone;
}

// The frame every test element shares: the register rule, the test's own
// outcome, then the combination with the register.
template <typename Test>
Result combine(StackEntry& entry, std::uint8_t combination, Test test) {
    // An undefined register has nothing to combine with, so only 0 (take the outcome) and 1 (take
    // its opposite) may come first. It becomes false before the test runs and stays false if the
    // test then fails.
    if (entry.condition == kUndefined) {
        if (combination > 1) {
            return CodeCode::undefinedCombination;
        }
        entry.condition = kFalse;
    }
    bool outcome = false;
    // A failing test returns here, before the register is written, so an already defined condition
    // survives the error.
    if (const Result result = test(outcome); result != kDone) {
        return result;
    }
    const bool held = entry.condition == kTrue;
    // 2 is and, 3 is or, 4 is exclusive or. With a true register and a true outcome, 2 and 3 keep
    // it true while 4 makes it false. A code above 4 is refused only here, after the test has
    // already run.
    switch (combination) {
    case 0: break;
    case 1: outcome = !outcome; break;
    case 2: outcome = outcome && held; break;
    case 3: outcome = outcome || held; break;
    case 4: outcome = outcome != held; break;
    default: return CodeCode::badCombination;
    }
    entry.condition = outcome ? kTrue : kFalse;
    return kDone;
}

// Argument bytes: 0 and 1 the result to compare with, 2 the comparison, 3 the combination.
// callElement overwrites entry.result only after this test has returned, so the comparison sees
// the value from before the test.
Result testResult(StackEntry& entry, const ElementView& element) {
    const std::uint8_t* argument = element.arguments;
    const auto value = static_cast<Result>(byteorder::load_be16(argument));
    return combine(entry, argument[3], [&](bool& outcome) {
        return compare(argument[2], relationOf(entry.result, value), outcome);
    });
}

// Argument bytes: 0 and 1 the parameter, 2 and 3 the unit, 4 and 5 the element, 6 the attribute
// mask, 7 the type, 8 the combination.
Result testEnable(StackEntry& entry, const ElementView& element) {
    const std::uint8_t* argument = element.arguments;
    // readElement is no use here, because it turns a set attribute bit into an error, whereas this
    // test needs that bit as its outcome.
    return combine(entry, argument[8], [&](bool& outcome) {
        ParameterReadAccess access{argument[7], static_cast<std::int16_t>(byteorder::load_be16(argument + 2)),
                                   byteorder::load_be16(argument + 4), kValueBufferBytes, 0, 0, 0, nullptr};
        // The delivered value is thrown away, but the read still needs a buffer to write to.
        ValueBuffer value{};
        access.buffer = value.data();
        const auto parameter = static_cast<std::int16_t>(byteorder::load_be16(argument));
        if (isFailure(screenParameters->getValue(parameter, argumentOf(&access)))) {
            return static_cast<Result>(CodeCode::readFailed);
        }
        outcome = (access.attribute & argument[6]) != 0;
        return kDone;
    });
}

// The relation of a value read in `kind` to the stored 8-byte constant.
Result relationInKind(std::uint8_t kind, const ValueBuffer& value, const std::uint8_t* constant, Relation& relation) {
    // The constant always occupies eight bytes, and a narrower kind uses only its first two or
    // four. It is stored big-endian and converted before comparing, while the value is already in
    // native order.
    switch (kind) {
    case kValueTypeInt32:
        relation = relationOf(asInt32(value), static_cast<std::int32_t>(byteorder::load_be32(constant)));
        return kDone;
    case kValueTypeInt16:
        relation = relationOf(asInt16(value), static_cast<std::int16_t>(byteorder::load_be16(constant)));
        return kDone;
    case kValueTypeDouble: {
        double number = 0;
        std::memcpy(&number, value.data(), sizeof number);
        relation = relationOf(number, std::bit_cast<double>(byteorder::load_big<std::uint64_t>(constant)));
        return kDone;
    }
    // Reached for fixed point alone, since testParameter has already refused kinds above 3 and the
    // other three have their own cases.
    default: {
        FixedPoint left{};
        std::memcpy(&left, value.data(), sizeof left);
        const FixedPoint right{static_cast<std::int32_t>(byteorder::load_be32(constant)),
                               static_cast<std::int32_t>(byteorder::load_be32(constant + 4))};
        std::uint8_t code = 0;
        // Success of this call is kHandedBack, not kDone; testing for kDone would turn good
        // comparisons into errors.
        if (calculation_compareFixpoint(&left, &right, &code) != kHandedBack) {
            return CodeCode::fixpointCompareFailed;
        }
        relation = {code == kRelationLess, code == kRelationEqual, code == kRelationGreater};
        return kDone;
    }
    }
}

// Argument bytes: 0 and 1 the parameter, 2 and 3 the unit, 4 and 5 the element, 6 the attribute
// mask, 7 the kind, 8 to 15 the constant, 16 the comparison, 17 the combination.
Result testParameter(StackEntry& entry, const ElementView& element) {
    const std::uint8_t* argument = element.arguments;
    return combine(entry, argument[17], [&](bool& outcome) {
        const auto parameter = static_cast<std::int16_t>(byteorder::load_be16(argument));
        const std::uint8_t kind = argument[7];
        // Checked before any read, because relationInKind treats every kind it has no case for as
        // fixed point.
        if (kind > kValueTypeInt16) {
            return static_cast<Result>(CodeCode::badKind);
        }
        ParameterReferences references{};
        if (isFailure(screenParameters->getReferences(parameter, argumentOf(&references)))) {
            return static_cast<Result>(CodeCode::referencesFailed);
        }
        // The parameter's own receiver type has to be one of the four comparable types as well,
        // whatever kind the element asks for.
        if (references.receiverType > kValueTypeInt16) {
            return static_cast<Result>(CodeCode::badReceiverType);
        }
        const auto unit = static_cast<std::int16_t>(byteorder::load_be16(argument + 2));
        const Reading reading = readElement(parameter, kind, unit, byteorder::load_be16(argument + 4), argument[6]);
        if (reading.result != kDone) {
            return reading.result;
        }
        Relation relation{};
        if (const Result result = relationInKind(kind, reading.value, argument + 8, relation); result != kDone) {
            return result;
        }
        return compare(argument[16], relation, outcome);
    });
}

// Byte 0 is the value, any nonzero byte meaning true, and byte 1 the combination. The bytes 1, 4
// therefore invert a defined register, while 0, 0 clears it even when it is undefined.
Result setCondition(StackEntry& entry, const ElementView& element) {
    const std::uint8_t* argument = element.arguments;
    return combine(entry, argument[1], [&](bool& outcome) {
        outcome = argument[0] != 0;
        return kDone;
    });
}

// --- Jumps ---

// Answers whether `target` is the start of an element of the level's
// sequence or its end.
bool isElementBoundary(const StackEntry& entry, const std::uint8_t* target) {
    // Elements differ in length, so the boundaries can be found only by walking from the start. An
    // element without arguments, as SequenceImage writes it, takes 9 bytes: after it offset 9 is a
    // boundary, but for offset 5 the walk steps from 0 to 9 and answers false. The target must not
    // lie beyond the sequence end, or the walk would read past it.
    const std::uint8_t* element = sequenceStart(entry);
    while (element < target) {
        element = elementAt(element).next;
    }
    return element == target;
}

Result jump(StackEntry& entry, const ElementView& element) {
    const std::uint32_t offset = byteorder::load_be32(element.arguments);
    // The size check has to come first, as it keeps the boundary walk inside the sequence. An
    // offset equal to the size is allowed and leaves no element to run.
    if (offset > entry.definition->size || !isElementBoundary(entry, sequenceStart(entry) + offset)) {
        return CodeCode::jumpOutside;
    }
    entry.nextElement = sequenceStart(entry) + offset;
    return kDone;
}

// Bytes 0 and 1 name the parameter, 2 and 3 its element, 4 and 5 the highest value allowed. The
// value is the number of elements to skip: 0 goes on with the next element, 2 passes over two.
Result computedJump(StackEntry& entry, const ElementView& element) {
    const std::uint8_t* argument = element.arguments;
    const Reading reading = readIndex(static_cast<std::int16_t>(byteorder::load_be16(argument)),
                                      byteorder::load_be16(argument + 2), 0);
    if (reading.result != kDone) {
        return reading.result;
    }
    const std::int16_t value = asInt16(reading.value);
    if (value < 0 || value > static_cast<std::int16_t>(byteorder::load_be16(argument + 4))) {
        return CodeCode::jumpValueOutOfRange;
    }
    for (std::int16_t skipped = 0; skipped < value; ++skipped) {
        // Landing exactly on the sequence end is allowed; only a further skip from there fails.
        // The check also keeps elementAt from reading behind the last element.
        if (entry.nextElement >= sequenceEnd(entry)) {
            return CodeCode::jumpOutside;
        }
        entry.nextElement = elementAt(entry.nextElement).next;
    }
    return kDone;
}

// --- Switches ---

bool isControlElement(const ElementView& element, std::uint8_t method) {
    return element.callIdentifier.module == kCodeModule && element.callIdentifier.method == method;
}

// Both label kinds count, so a SwitchCase directly followed by a SwitchDefault shares one body.
bool isLabel(const ElementView& element) {
    return isControlElement(element, Element::SwitchCase) || isControlElement(element, Element::SwitchDefault);
}

// Continues after the label at `label`, past any labels that follow it.
void enterCase(StackEntry& entry, const std::uint8_t* label) {
    const std::uint8_t* element = elementAt(label).next;
    while (element < sequenceEnd(entry) && isLabel(elementAt(element))) {
        element = elementAt(element).next;
    }
    entry.nextElement = element;
    // The flag marks a running case body, which switchBreak requires and switchBegin refuses.
    // Labels that run up to the sequence end have no body, so the flag stays 0.
    entry.switchFlag = element < sequenceEnd(entry) ? 1 : 0;
}

Result switchBegin(StackEntry& entry, const ElementView& element) {
    if (!endsWithLast(*entry.definition)) {
        return CodeCode::noLastFlag;
    }
    // A level has a single switch flag, so a second switch cannot begin inside a running body. The
    // scan below refuses a SwitchBegin it meets among the labels for the same reason.
    if (entry.switchFlag == 1) {
        return CodeCode::nestedSwitch;
    }
    const Reading reading = readElement(static_cast<std::int16_t>(byteorder::load_be16(element.arguments)),
                                        kValueTypeInt32, kNone, byteorder::load_be16(element.arguments + 2), 0);
    if (reading.result != kDone) {
        return reading.result;
    }
    const std::int32_t value = asInt32(reading.value);
    const std::uint8_t* match = nullptr;
    const std::uint8_t* fallback = nullptr;
    const std::uint8_t* end = nullptr;
    // The first matching case ends the scan, and so does SwitchEnd, so labels of a later switch
    // are not considered. A default is only remembered: with SwitchDefault before SwitchCase 3,
    // the value 3 still reaches the case.
    for (const std::uint8_t* at = entry.nextElement; at < sequenceEnd(entry) && match == nullptr && end == nullptr;) {
        const ElementView scanned = elementAt(at);
        if (isControlElement(scanned, Element::SwitchBegin)) {
            return CodeCode::nestedSwitch;
        }
        if (isControlElement(scanned, Element::SwitchEnd)) {
            end = at;
        } else if (isControlElement(scanned, Element::SwitchCase) &&
                   static_cast<std::int32_t>(byteorder::load_be32(scanned.arguments)) == value) {
            match = at;
        } else if (isControlElement(scanned, Element::SwitchDefault)) {
            fallback = at;
        }
        at = scanned.next;
    }
    // A label is enough here; whether a SwitchEnd follows matters only to switchBreak.
    if (match != nullptr || fallback != nullptr) {
        enterCase(entry, match != nullptr ? match : fallback);
        return kDone;
    }
    if (end == nullptr) {
        return CodeCode::noSwitchLabel;
    }
    // With neither match nor default, execution goes on at the SwitchEnd element itself, and no
    // case body was marked as running.
    entry.nextElement = end;
    return kDone;
}

Result switchBreak(StackEntry& entry, const ElementView&) {
    if (entry.switchFlag != 1) {
        return CodeCode::breakOutsideSwitch;
    }
    if (!endsWithLast(*entry.definition)) {
        return CodeCode::noLastFlag;
    }
    // Searches forward only, from the element after the break. The flag is cleared here already,
    // although the SwitchEnd that runs next clears it again.
    for (const std::uint8_t* at = entry.nextElement; at < sequenceEnd(entry); at = elementAt(at).next) {
        if (isControlElement(elementAt(at), Element::SwitchEnd)) {
            entry.nextElement = at;
            entry.switchFlag = 0;
            return kDone;
        }
    }
    return CodeCode::noSwitchLabel;
}

// Clears the flag for a body that reached the end without a break; otherwise the next SwitchBegin
// on this level would be refused as nested.
Result switchEnd(StackEntry& entry, const ElementView&) {
    entry.switchFlag = 0;
    return kDone;
}

// Labels matter only to the scan in switchBegin. When a body without a break runs into one, it
// passes through to the following body.
Result doNothing(StackEntry&, const ElementView&) { return kDone; }

// --- Compile ---

// Bytes a value of each type takes in a compiled message; 0 for none.
constexpr std::array<std::uint8_t, 13> kValueSizes{4, 8, 8, 2, 0, 0, 4, 1, 1, 2, 1, 2, 4};

// 0 covers types 4 and 5 as well as anything beyond the table. Both appendElement and appendRun
// refuse it before a value is read.
std::uint8_t valueSize(std::uint8_t type) { return type < kValueSizes.size() ? kValueSizes[type] : 0; }

// The call message being compiled in the call buffer.
class CompiledMessage {
public:
    // The buffer is shared with other calls, so it is cleared first. Without this, a message too
    // short to contain its length word would take one from an earlier call; now it reads 0, which
    // compile refuses.
    CompiledMessage() { std::memset(callBuffer(), 0, kCallBufferBytes); }

    // Appends everything or nothing: the check runs before the copy, so size_ never exceeds
    // kCallBufferBytes.
    Result append(const std::uint8_t* bytes, std::size_t count) {
        if (size_ + count > kCallBufferBytes) {
            return CodeCode::compiledTooLong;
        }
        std::memcpy(callBuffer() + size_, bytes, count);
        size_ += count;
        return kDone;
    }

    // Appends a value as a screen parameter delivered it, in the big-endian
    // order of every stored argument.
    Result appendValue(std::uint8_t type, const std::uint8_t* native) {
        // The size must not be 0, since the default branch below would then read eight bytes for a
        // type that has none. The callers check this.
        const std::uint8_t size = valueSize(type);
        std::array<std::uint8_t, kValueBufferBytes> bytes{};
        switch (size) {
        case 1: bytes[0] = native[0]; break;
        case 2: byteorder::store_be16(bytes.data(), load<std::uint16_t>(native)); break;
        case 4: byteorder::store_be32(bytes.data(), load<std::uint32_t>(native)); break;
        default:
            // A fixed-point value is two 32-bit words, each converted on its own. Converting all
            // eight bytes as one number would exchange the two words on a little-endian machine.
            if (type == kValueTypeFixedPoint) {
                byteorder::store_be32(bytes.data(), load<std::uint32_t>(native));
                byteorder::store_be32(bytes.data() + 4, load<std::uint32_t>(native + 4));
            } else {
                byteorder::store_big(bytes.data(), load<std::uint64_t>(native));
            }
            break;
        }
        return append(bytes.data(), size);
    }

private:
    // Copies the bytes because native may point anywhere in an array of packed values, with no
    // alignment for Word.
    template <typename Word>
    static Word load(const std::uint8_t* native) {
        Word word = 0;
        std::memcpy(&word, native, sizeof word);
        return word;
    }

    std::size_t size_ = 0;
};

// Layout of the descriptor kinds that read screen parameters, after the
// 4-byte kind.
struct ValueDescriptor {
    std::int16_t parameter;
    std::int16_t unit;
    std::uint8_t mask;
    std::uint8_t type;
};

// Reads six bytes: parameter, unit, mask, type. appendDescriptor has already checked that the
// descriptor is long enough for its kind.
ValueDescriptor valueDescriptorAt(const std::uint8_t* fields) {
    return {static_cast<std::int16_t>(byteorder::load_be16(fields)),
            static_cast<std::int16_t>(byteorder::load_be16(fields + 2)), fields[4], fields[5]};
}

Result appendElement(CompiledMessage& message, const ValueDescriptor& value, std::uint16_t element) {
    if (valueSize(value.type) == 0) {
        return CodeCode::typeWithoutSize;
    }
    const Reading reading = readElement(value.parameter, value.type, value.unit, element, value.mask);
    if (reading.result != kDone) {
        return reading.result;
    }
    return message.appendValue(value.type, reading.value.data());
}

// Both bounds are inclusive. They are 32 bits wide so that the unsigned stored bounds of kind 4
// and the signed values read for kind 5 both fit, and a negative one can still be recognised.
Result appendRun(CompiledMessage& message, const ValueDescriptor& value, std::int32_t first, std::int32_t last) {
    const std::uint8_t size = valueSize(value.type);
    if (size == 0) {
        return CodeCode::typeWithoutSize;
    }
    if (first < 0 || last < first) {
        return CodeCode::badElementRange;
    }
    // Elements 2 to 4 of a two-byte type give a count of 3 and 6 bytes.
    const auto count = static_cast<std::size_t>(last - first + 1);
    // Refused before the read, because values has room for only kCallBufferBytes. The space
    // already used in the message is checked separately by each append.
    if (count * size > kCallBufferBytes) {
        return CodeCode::compiledTooLong;
    }
    std::array<std::uint8_t, kCallBufferBytes> values{};
    ParameterArrayRead read{value.type,
                            value.unit,
                            static_cast<std::uint16_t>(first),
                            static_cast<std::uint16_t>(count),
                            static_cast<std::uint16_t>(values.size()),
                            0,
                            nullptr,
                            0,
                            values.data(),
                            0};
    if (isFailure(screenParameters->getArray(value.parameter, argumentOf(&read)))) {
        return CodeCode::arrayReadFailed;
    }
    // Values go in one at a time, as each needs its own conversion to big-endian. If one no longer
    // fits, those before it stay in the buffer, but compile then gives up without making the call.
    for (std::size_t index = 0; index < count; ++index) {
        if (const Result result = message.appendValue(value.type, values.data() + index * size); result != kDone) {
            return result;
        }
    }
    return kDone;
}

// The two bounds are not checked here; appendRun refuses a negative or reversed pair.
Result appendIndexedRun(CompiledMessage& message, const std::uint8_t* fields) {
    const ValueDescriptor value = valueDescriptorAt(fields);
    const Reading first = readIndex(value.parameter, byteorder::load_be16(fields + 9), fields[8]);
    if (first.result != kDone) {
        return first.result;
    }
    const Reading last = readIndex(value.parameter, byteorder::load_be16(fields + 14), fields[13]);
    if (last.result != kDone) {
        return last.result;
    }
    return appendRun(message, value, asInt16(first.value), asInt16(last.value));
}

Result appendIndexedElement(CompiledMessage& message, const std::uint8_t* fields) {
    const ValueDescriptor value = valueDescriptorAt(fields);
    const Reading index = readIndex(value.parameter, byteorder::load_be16(fields + 9), fields[8]);
    if (index.result != kDone) {
        return index.result;
    }
    return appendElement(message, value, static_cast<std::uint16_t>(asInt16(index.value)));
}

// Bytes each descriptor kind needs after its 4-byte kind.
constexpr std::array<std::uint8_t, 16> kDescriptorFields{7, 9, 8, 11, 10, 16, 4, 4, 4, 2, 1, 4, 2, 1, 8, 8};
// Has to equal the number of entries in kDescriptorFields, since the kind indexes that table right
// after being compared with this.
constexpr std::uint32_t kDescriptorKinds = 16;
constexpr std::size_t kKindBytes = 4;

Result appendDescriptor(CompiledMessage& message, const ElementView& element) {
    if (element.argumentBytes < kKindBytes) {
        return CodeCode::noArgument;
    }
    const std::uint32_t kind = byteorder::load_be32(element.arguments);
    if (kind >= kDescriptorKinds) {
        return CodeCode::badCompileKind;
    }
    const std::uint8_t fields = kDescriptorFields[kind];
    // Guards every fixed offset the branches below read. Bytes beyond the required ones are
    // ignored.
    if (element.argumentBytes < kKindBytes + fields) {
        return CodeCode::noArgument;
    }
    const std::uint8_t* at = element.arguments + kKindBytes;
    switch (kind) {
    case 2: return appendElement(message, valueDescriptorAt(at), byteorder::load_be16(at + 6));
    case 3: return appendIndexedElement(message, at);
    case 4:
        return appendRun(message, valueDescriptorAt(at), byteorder::load_be16(at + 6), byteorder::load_be16(at + 8));
    case 5: return appendIndexedRun(message, at);
    // The remaining kinds carry constants, copied unchanged because stored bytes are already
    // big-endian. Kind 6, for example, appends 4 bytes and kind 0 appends 7, as many as the
    // message has before its arguments.
    default: return message.append(at, fields);
    }
}

bool isCompile(const ElementView& element) { return isControlElement(element, Element::Compile); }

// Consecutive Compile elements form one call: each appends its piece to the same message, and the
// call is made once after the last.
Result compile(StackEntry& entry, const ElementView& first) {
    CompiledMessage message;
    ElementView element = first;
    for (;;) {
        if (const Result result = appendDescriptor(message, element); result != kDone) {
            return result;
        }
        // The flags come first, so SEQ_COMPILE_END separates two calls whose Compile elements
        // stand side by side. The end check must precede elementAt, which would otherwise read
        // behind the sequence.
        if ((element.flags & (SEQ_LAST | SEQ_COMPILE_END)) != 0 || entry.nextElement >= sequenceEnd(entry) ||
            !isCompile(elementAt(entry.nextElement))) {
            break;
        }
        // The consumed elements are stepped over here, so that the level does not run them again
        // as calls of their own.
        entry.current = entry.nextElement;
        element = elementAt(entry.current);
        entry.nextElement = element.next;
    }
    const std::uint8_t* buffer = callBuffer();
    // The message has the layout of a stored element: length word, number, module, method,
    // instance, then arguments from byte 7. The length omits its own two bytes, so 5 means no
    // arguments and 9 means four argument bytes.
    const std::uint16_t length = byteorder::load_be16(buffer);
    constexpr std::uint16_t kShortest = 5;
    constexpr std::uint16_t kLongest = 252;
    if (length < kShortest || length > kLongest) {
        return CodeCode::badCompiledLength;
    }
    constexpr std::size_t kArgumentsStart = 7;
    // The argument points into the call buffer itself, so the buffer must stay untouched between
    // compiling and the call.
    SubroutineCall call{CallIdentifier{buffer[3], buffer[4]}, static_cast<Instance>(byteorder::load_be16(buffer + 5)),
                        length == kShortest ? kNoArgument : argumentOf(buffer + kArgumentsStart)};
    return translator_callSubroutine(kCurrentInstance, argumentOf(&call));
}

// --- Dispatch ---

struct ControlElement {
    const char* label;
    std::uint8_t argumentBytes;  // 0: the element takes none
    Result (*run)(StackEntry& entry, const ElementView& element);
};

// Methods 16 to 27.
constexpr std::array<ControlElement, 12> kControlElements{{
    {"Code - TestResult", 4, testResult},
    {"Code - TestEnable", 9, testEnable},
    {"Code - TestParameter", 18, testParameter},
    {"Code - setCondition", 2, setCondition},
    {"Code - Compile", kKindBytes, compile},
    {"Code - Jump", 4, jump},
    {"Code - ComputedJump", 6, computedJump},
    {"Code - SwitchBegin", 4, switchBegin},
    {"Code - SwitchCase", 4, doNothing},
    {"Code - SwitchDefault", 0, doNothing},
    {"Code - SwitchBreak", 0, switchBreak},
    {"Code - SwitchEnd", 0, switchEnd},
}};

// The stored size is a minimum, and it is what lets the element functions read fixed argument
// offsets unchecked. An element listed with 0 must have no arguments at all. Compile is checked
// for its kind only; appendDescriptor checks the rest.
Result checkArguments(const ControlElement& control, const ElementView& element) {
    if (element.instance != kWholeModule) {
        return CodeCode::instanceNotWhole;
    }
    if (control.argumentBytes == 0) {
        return element.arguments == nullptr ? kDone : Result{CodeCode::argumentNotNone};
    }
    return element.argumentBytes < control.argumentBytes ? Result{CodeCode::noArgument} : kDone;
}

}  // namespace

Result runControlElement(StackEntry& entry, const ElementView& element) {
    // The index has no bounds check. runBuiltIn passes on only methods from TestResult to
    // SwitchEnd, and the table must keep the order of those method numbers.
    const ControlElement& control = kControlElements[element.callIdentifier.method - Element::TestResult];
    Result result = checkArguments(control, element);
    if (result == kDone) {
        result = control.run(entry, element);
    }
    return report(result, OperationName{kSource, control.label}, element.instance,
                  element.arguments == nullptr ? kNoArgument : argumentOf(element.arguments));
}

}  // namespace sequence
}  // namespace kernel
