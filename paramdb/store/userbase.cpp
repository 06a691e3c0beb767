// Userbase: records, start-up, reading, changing and the replacement of
// drains and data.

#include "paramdb/store/userbase.h"

#include <algorithm>
#include <cstring>

#include "data/parameters/receiver_parameter_table.h"
#include "paramdb/descriptors/descriptor_check.h"
#include "paramdb/store/userbase_lock.h"
#include "paramdb/store/userbase_state.h"

namespace paramdb {

namespace userbase_detail {

// Starts zeroed, so ready is not -1 and the methods that test it refuse their work until
// userbase_init has run.
UserbaseGlobals ub{};

namespace {

// userbase_init copies the drains from this table and userbase_install reads the rest, so the
// table must not change between the two, or the store would mix the data of two tables.
DescriptorTable selectedTable{romdata::kReceiverParameterTable};

}  // namespace

DescriptorTable table() { return selectedTable; }

// There is no range test here or in stateOf. A negative number would become a huge index, so
// numbers from outside must pass isParameter first.
const UserParameterDescriptor& descriptorOf(std::int16_t parameter) {
    return selectedTable[static_cast<std::size_t>(parameter)];
}

ParameterState& stateOf(std::int16_t parameter) { return ub.parameters[static_cast<std::size_t>(parameter)]; }

bool isParameter(std::int32_t number) { return number >= 0 && number < static_cast<std::int32_t>(kParameterCount); }

// A parameter that is merely installed does not count: its pointers are set, but its current value
// may not be read, changed or reported yet.
bool isLoaded(std::int16_t parameter) {
    const std::int16_t state = stateOf(parameter).state;
    return state == kLoaded || state == kFetchedAtStartup;
}

bool isShuttingDown() {
    return ub.systemState == SystemState::shuttingDown || ub.systemState == SystemState::ended;
}

bool hasScreenParameter(std::int16_t parameter) {
    return isParameter(parameter) && descriptorOf(parameter).screenParameter != kNoScreenParameter;
}

// A kernel result can be neither kDone nor a failure, such as kAnswerFollows. Turning those into
// kDone lets callers compare with kDone alone and carry on.
Result failureOf(Result result) { return kernel::isFailure(result) ? result : kernel::kDone; }

// The state moves on only when all steps before it succeeded. After a failure the old state stays
// and the caller's source location goes into the report.
Result enterSystemState(Result failure, std::uint32_t next, const kernel::OperationName& name, Instance instance,
                        Argument argument, std::source_location where) {
    if (failure != kernel::kDone) {
        return kernel::report(failure, name, instance, argument, where);
    }
    ub.systemState = next;
    return kernel::kDone;
}

bool travelsOneToAMessage(const UserParameterDescriptor& descriptor) {
    return descriptor.valueType == ValueType::Text || descriptor.valueType == ValueType::ByteString;
}

// The last element is included, so 5 elements give 0 to 4. The element count must be at least 1,
// because 0 would wrap the end to 65535.
Range wholeParameter(std::int16_t parameter) {
    return {0, static_cast<std::uint16_t>(descriptorOf(parameter).elementCount - 1)};
}

// The result is one range that spans both, including elements between them that neither named: 2
// to 3 widened by 7 to 8 gives 2 to 8. A first element of kNoElement marks an empty range, which
// simply takes over the new one.
void widen(Range& range, Range by) {
    if (range.first == kNoElement) {
        range = by;
        return;
    }
    range.first = std::min(range.first, by.first);
    range.last = std::max(range.last, by.last);
}

// Both source pointers address the data of the whole parameter, and first is applied to source and
// target alike; storeAttributes and storeValues instead take bytes that begin at the range. A null
// source writes zeros. With 4 elements of 2 bytes and per-element attributes, first 1 and count 2
// write attribute bytes 1 to 2 and value bytes 6 to 9 of the storage.
void storeData(std::int16_t parameter, const std::uint8_t* attributes, const std::uint8_t* values,
               std::uint16_t first, std::uint16_t count) {
    const UserParameterDescriptor& d = descriptorOf(parameter);
    const std::uint16_t attributeBytes = attributeCount(d);
    switch (d.attributeKind) {
    case AttributeKind::Whole:
        // The one attribute byte belongs to the whole parameter, so it is written whatever the
        // range is.
        d.storage[0] = attributes != nullptr ? attributes[0] : 0;
        break;
    case AttributeKind::PerElement:
        if (attributes != nullptr) {
            std::memcpy(d.storage + first, attributes + first, count);
        } else {
            std::fill_n(d.storage + first, count, std::uint8_t{0});
        }
        break;
    default:
        break;
    }
    std::uint8_t* elements = d.storage + attributeBytes + std::size_t{d.elementSize} * first;
    const std::size_t bytes = std::size_t{d.elementSize} * count;
    if (values != nullptr) {
        std::memcpy(elements, values + std::size_t{d.elementSize} * first, bytes);
    } else {
        std::fill_n(elements, bytes, std::uint8_t{0});
    }
}

}  // namespace userbase_detail

using namespace userbase_detail;
using kernel::kDone;
using kernel::kHandedBack;
using kernel::kNoArgument;
using kernel::OperationName;
using kernel::recordAt;
using kernel::report;

namespace {

constexpr OperationName kInitName{kUserbaseSource, "Userbase - Init"};
constexpr OperationName kInstallName{kUserbaseSource, "Userbase - Install"};
constexpr OperationName kRemoveName{kUserbaseSource, "Userbase - Remove"};
constexpr OperationName kReferenceName{kUserbaseSource, "Userbase - GetReference"};
constexpr OperationName kGetValueName{kUserbaseSource, "Userbase - GetValue"};
constexpr OperationName kGetDefaultName{kUserbaseSource, "Userbase - GetDefault"};
constexpr OperationName kGetResetName{kUserbaseSource, "Userbase - GetReset"};
constexpr OperationName kChangeName{kUserbaseSource, "Userbase - ChangeValue"};
constexpr OperationName kBeginFrameName{kUserbaseSource, "Userbase - BeginMeasureFrame"};
constexpr OperationName kEndFrameName{kUserbaseSource, "Userbase - EndMeasureFrame"};
constexpr OperationName kValueDrainName{kUserbaseSource, "Userbase - SetValueDrain"};
constexpr OperationName kLimitDrainName{kUserbaseSource, "Userbase - SetLimitDrain"};
constexpr OperationName kCheckDrainName{kUserbaseSource, "Userbase - SetCheckDrain"};
constexpr OperationName kDefaultDataName{kUserbaseSource, "Userbase - SetDefaultData"};
constexpr OperationName kResetDataName{kUserbaseSource, "Userbase - SetResetData"};
constexpr OperationName kOverloadName{kUserbaseSource, "Userbase - TestOverload"};
constexpr OperationName kIrqEventName{kUserbaseSource, "Userbase - EnterIrqEvent"};

// ---- Common checks ----

Result checkReady() { return ub.ready == -1 ? kDone : Result{UserbaseCode::notInitialised}; }

// The parameter an instance names in a method that takes -1 for the
// current parameter; a failure code when there is none.
Result resolveParameter(Instance instance, std::int16_t& parameter) {
    if (instance == kernel::kCurrentInstance) {
        parameter = ub.current;
        return isParameter(parameter) ? kDone : Result{UserbaseCode::currentNotParameter};
    }
    ub.current = instance;
    parameter = instance;
    return isParameter(parameter) ? kDone : Result{UserbaseCode::badInstance};
}

// Ready, the parameter named (with -1 allowed) and an argument record.
Result enterWithRecord(Instance instance, Argument argument, std::int16_t& parameter) {
    // The order decides which code a caller with several mistakes sees, and also what is changed:
    // before init the current parameter stays untouched, while a missing argument is noticed only
    // after the instance has become current.
    if (const Result failure = checkReady(); failure != kDone) {
        return failure;
    }
    if (const Result failure = resolveParameter(instance, parameter); failure != kDone) {
        return failure;
    }
    return argument == kNoArgument ? Result{UserbaseCode::noArgument} : kDone;
}

Result checkNoArgument(Argument argument) {
    return argument == kNoArgument ? kDone : Result{UserbaseCode::argumentNotNone};
}

// ---- Data pointers ----

struct DataPointers {
    const std::uint8_t* attributes;
    const std::uint8_t* values;
};

// Data laid out as attribute bytes followed by the elements.
DataPointers pointersOf(const std::uint8_t* data, std::uint16_t attributeBytes) {
    // Without attribute bytes the data begins with the elements at once. Null data must give two
    // null pointers, since readers take a null values pointer to mean that there is no data.
    if (data == nullptr || attributeBytes == 0) {
        return {nullptr, data};
    }
    return {data, data + attributeBytes};
}

void placeDefaultData(std::int16_t parameter) {
    const UserParameterDescriptor& d = descriptorOf(parameter);
    const DataPointers data = pointersOf(d.defaultData, attributeCount(d));
    ParameterState& s = stateOf(parameter);
    s.defaultAttributes = data.attributes;
    s.defaultValues = data.values;
    // A constant parameter has no storage of its own: its current value is its default data. Both
    // pairs of pointers therefore move together, here and in replaceDefaultData.
    if (d.storageClass == StorageClass::Constant) {
        s.attributes = data.attributes;
        s.values = data.values;
    }
}

void placeResetData(std::int16_t parameter) {
    const UserParameterDescriptor& d = descriptorOf(parameter);
    const DataPointers data = pointersOf(d.resetData, attributeCount(d));
    ParameterState& s = stateOf(parameter);
    s.resetAttributes = data.attributes;
    s.resetValues = data.values;
}

// Current values lie in the storage of the descriptor, except for a constant parameter, whose
// pointers placeDefaultData sets. Running this again points default and reset data back to the
// descriptor, which is why installParameter clears the replaced flags right after it.
void placeStorage(std::int16_t parameter) {
    const UserParameterDescriptor& d = descriptorOf(parameter);
    ParameterState& s = stateOf(parameter);
    s.attributeCount = attributeCount(d);
    if (d.storageClass != StorageClass::Constant) {
        const DataPointers data = pointersOf(d.storage, s.attributeCount);
        s.attributes = data.attributes;
        s.values = data.values;
    }
    placeDefaultData(parameter);
    placeResetData(parameter);
}

// ---- Install ----

Result mapScreenParameter(std::int16_t parameter) {
    const std::int16_t screen = descriptorOf(parameter).screenParameter;
    if (screen == kNoScreenParameter) {
        return kDone;
    }
    if (screen < 0 || screen > kHighestScreenParameter) {
        return UserbaseCode::screenParameterRange;
    }
    // kNoScreenParameter marks a free entry. The map goes from screen parameter to parameter, so
    // two parameters may not share one screen number. userbase_init frees all entries and
    // removeOne frees the one it gives up.
    std::int16_t& entry = ub.screenMap[static_cast<std::size_t>(screen)];
    if (entry != kNoScreenParameter) {
        return UserbaseCode::screenParameterTwice;
    }
    entry = parameter;
    return kDone;
}

// Puts the drain bookkeeping at rest. The drain state, pending count and outstanding answer set
// here are among the things isQuiet looks at before a remove.
void installDrainState(ParameterState& s) {
    s.drainState = kDrainIdle;
    s.pendingCount = 0;
    s.answerOutstanding = 0;
    s.replyKind = 0;
    s.pending = kNoRange;
    s.interfaceChangeMarker = 0;
    s.interfaceChange = kNoRange;
    s.autoAnswer = 0;
}

// The state becomes kInstalled as the last step. If the screen number is out of range or taken,
// the parameter stays not installed and a later userbase_install tries it again.
Result installParameter(std::int16_t parameter) {
    ParameterState& s = stateOf(parameter);
    placeStorage(parameter);
    s.replaced = 0;
    if (const Result failure = mapScreenParameter(parameter); failure != kDone) {
        return failure;
    }
    installDrainState(s);
    installReplies(parameter);
    installNonvolatile(parameter);
    // Since install goes through the parameters in rising order, this keeps the lowest one that
    // reports program changes. The reset and set-default answers use it when they have only an end
    // mark to send.
    if (ub.firstReported == kNoParameter && reportsProgramChanges(descriptorOf(parameter).reportKind)) {
        ub.firstReported = parameter;
    }
    s.state = kInstalled;
    return kDone;
}

// ---- Reading ----

enum class Source { current, defaults, reset };

DataPointers sourceData(std::int16_t parameter, Source source) {
    const ParameterState& s = stateOf(parameter);
    switch (source) {
    case Source::defaults:
        return {s.defaultAttributes, s.defaultValues};
    case Source::reset:
        return {s.resetAttributes, s.resetValues};
    default:
        return {s.attributes, s.values};
    }
}

// The sum is made in 32 bits so that it cannot wrap. With 20 elements, first 10 and count 65530
// give 65540 and are refused, where a 16-bit sum would be 4 and pass. A count of 0 passes as long
// as first is a valid element.
bool rangeInside(std::int16_t parameter, std::uint16_t first, std::uint32_t count) {
    const std::uint16_t elements = descriptorOf(parameter).elementCount;
    return first < elements && std::uint32_t{first} + count <= elements;
}

void copyAttributesOut(std::int16_t parameter, const std::uint8_t* attributes, const ValueDescriptor& v) {
    switch (descriptorOf(parameter).attributeKind) {
    case AttributeKind::Whole:
        // The caller gets one attribute byte per element in any case, so the single byte of the
        // parameter is repeated over the range.
        std::fill_n(v.attributes, v.count, attributes != nullptr ? attributes[0] : std::uint8_t{0});
        break;
    case AttributeKind::PerElement:
        if (attributes != nullptr) {
            std::memcpy(v.attributes, attributes + v.first, v.count);
            break;
        }
        // Per-element attributes without a source read as zeros, the same as a parameter that has
        // no attributes.
        [[fallthrough]];
    default:
        std::fill_n(v.attributes, v.count, std::uint8_t{0});
    }
}

// Serves the three read methods, which differ in the source alone. The record is both input, with
// range, size and target buffers, and the place the answer goes. Either buffer may be null to
// leave that part out, and success is answered with kHandedBack.
Result readValues(Instance instance, Argument argument, Source source) {
    std::int16_t p = 0;
    if (const Result failure = enterWithRecord(instance, argument, p); failure != kDone) {
        return failure;
    }
    const std::int16_t state = stateOf(p).state;
    // Default and reset data are there as soon as the parameter is installed, but the current
    // value must have been loaded first.
    if (source == Source::current && !isLoaded(p)) {
        return UserbaseCode::notLoaded;
    }
    if (state == kNotInstalled) {
        return UserbaseCode::notInstalled;
    }
    if (isShuttingDown()) {
        return UserbaseCode::shuttingDown;
    }
    const ValueDescriptor& v = recordAt<const ValueDescriptor>(argument);
    const UserParameterDescriptor& d = descriptorOf(p);
    if (!rangeInside(p, v.first, v.count)) {
        return UserbaseCode::rangeOutside;
    }
    const std::uint32_t bytes = std::uint32_t{v.count} * d.elementSize;
    // The size must match exactly: 3 elements of 4 bytes need 12. A read of the attributes alone
    // passes no value buffer and a size of 0.
    if (v.values != nullptr ? v.size != bytes : v.size != 0) {
        return UserbaseCode::sizeMismatch;
    }
    DataPointers data = sourceData(p, source);
    // Attributes count only together with values, so a source without values reads as zeros
    // throughout, even if an attribute pointer were set.
    if (data.values == nullptr) {
        data.attributes = nullptr;
    }
    if (v.attributes != nullptr) {
        copyAttributesOut(p, data.attributes, v);
    }
    if (v.values != nullptr) {
        if (data.values != nullptr) {
            std::memcpy(v.values, data.values + std::size_t{d.elementSize} * v.first, bytes);
        } else {
            std::fill_n(v.values, bytes, std::uint8_t{0});
        }
    }
    return kHandedBack;
}

// ---- Changing ----

Result checkChange(Instance instance, Argument argument, std::int16_t& p) {
    if (const Result failure = enterWithRecord(instance, argument, p); failure != kDone) {
        return failure;
    }
    if (!isLoaded(p)) {
        return UserbaseCode::notLoaded;
    }
    if (isShuttingDown()) {
        return UserbaseCode::shuttingDown;
    }
    const ValueDescriptor& v = recordAt<const ValueDescriptor>(argument);
    const UserParameterDescriptor& d = descriptorOf(p);
    // An empty range would end at first - 1, which wraps to the last of all
    // 16-bit element numbers in what is stored, reported and notified.
    const bool inside =
        v.count == kAllElements ? v.first < d.elementCount : v.count != 0 && rangeInside(p, v.first, v.count);
    if (!inside) {
        return UserbaseCode::rangeOutside;
    }
    const std::uint32_t bytes = std::uint32_t{v.count} * d.elementSize;
    // A buffer longer than needed is accepted here, while readValues wants the exact size. Without
    // values the size must be 0, which is how a change of attributes or a mere notification comes
    // in.
    if (v.values != nullptr ? v.size < bytes : v.size != 0) {
        return UserbaseCode::sizeMismatch;
    }
    // A constant parameter is refused whatever the flags ask, so it can be neither reported nor
    // notified through a change.
    return d.storageClass == StorageClass::Constant ? Result{UserbaseCode::notAllowed} : kDone;
}

// The given bytes are the attribute bytes of the range.
Result storeAttributes(std::int16_t p, const std::uint8_t* given, std::uint16_t first, std::uint16_t count) {
    const UserParameterDescriptor& d = descriptorOf(p);
    switch (d.attributeKind) {
    case AttributeKind::Whole:
        // Of the given bytes the first alone counts, since one byte stands for the whole
        // parameter; an empty range has no byte to read.
        if (count > 0) {
            d.storage[0] = given[0];
        }
        return kDone;
    case AttributeKind::PerElement:
        std::memcpy(d.storage + first, given, count);
        return kDone;
    default:
        // A parameter without attribute bytes has nowhere to keep them. Zeros are accepted because
        // they lose nothing: reading the attributes back gives zeros as well.
        return std::all_of(given, given + count, [](std::uint8_t b) { return b == 0; })
                   ? kDone
                   : Result{UserbaseCode::attributeNotZero};
    }
}

void storeValues(std::int16_t p, const std::uint8_t* given, std::uint16_t first, std::uint16_t count) {
    const UserParameterDescriptor& d = descriptorOf(p);
    std::uint8_t* elements = d.storage + attributeCount(d) + std::size_t{d.elementSize} * first;
    std::memcpy(elements, given, std::size_t{d.elementSize} * count);
    if (d.valueType == ValueType::Text) {
        // A stored text always ends within its element.
        for (std::uint16_t e = 1; e <= count; ++e) {
            elements[std::size_t{d.elementSize} * e - 1] = 0;
        }
    }
}

// Attributes go first because they can be refused; in that case the values have not been touched.
Result store(std::int16_t p, const ValueDescriptor& v, std::uint16_t count) {
    if (v.attributes != nullptr) {
        if (const Result failure = storeAttributes(p, v.attributes, v.first, count); failure != kDone) {
            return failure;
        }
    }
    if (v.values != nullptr) {
        storeValues(p, v.values, v.first, count);
    }
    return kDone;
}

// The default case stands for both flags set. Neither flag set would end there too, but
// passOnChange does not call in that case.
std::uint32_t reportKindOf(std::uint8_t flags) {
    switch (flags & ChangeFlag::writeAndShow) {
    case ChangeFlag::write:
        return SequenceKind::write;
    case ChangeFlag::show:
        return SequenceKind::show;
    default:
        return SequenceKind::writeAndShow;
    }
}

Result reportChange(std::int16_t p, std::uint8_t flags, Range range) {
    // These two refusals are failures of the change as a whole, so a caller must not ask for a
    // report of a parameter that has no screen number or does not report program changes.
    if (!hasScreenParameter(p)) {
        return UserbaseCode::noScreenParameter;
    }
    if (!reportsProgramChanges(descriptorOf(p).reportKind)) {
        return UserbaseCode::notAllowed;
    }
    return sendReport(p, reportKindOf(flags), range);
}

// Save, report and notify, as the flags ask.
Result passOnChange(std::int16_t p, std::uint8_t flags, std::uint16_t first, std::uint16_t count) {
    const UserParameterDescriptor& d = descriptorOf(p);
    // The range includes its last element: first 4 and count 3 give 4 to 6. The count must not be
    // 0, which checkChange makes sure of.
    const Range range{first, static_cast<std::uint16_t>(first + count - 1)};
    if ((flags & ChangeFlag::save) != 0 && hasArea(p)) {
        if (const Result failure = failureOf(saveChanged(p, first, count)); failure != kDone) {
            return failure;
        }
    }
    if ((flags & ChangeFlag::writeAndShow) != 0) {
        if (const Result failure = failureOf(reportChange(p, flags, range)); failure != kDone) {
            return failure;
        }
    }
    // A digit of 0 means that the program's own changes are not notified for this kind, so the
    // notify flag is then passed over without a failure.
    const std::uint32_t digit = programNotifyDigit(d.notifyKind);
    if ((flags & ChangeFlag::notify) != 0 && digit != 0) {
        return failureOf(notifyChange(p, range, AnswerTag::programChange, kDrainProgramChange, digit));
    }
    return kDone;
}

// ---- Drains ----

bool isAcceptableDrain(const Drain& drain) {
    const bool classKnown = drain.drainClass == DrainClass::Process || drain.drainClass == DrainClass::Callback ||
                            drain.drainClass == DrainClass::None;
    return classKnown && (drain.instance >= 0 || drain.instance == kNoInstance);
}

enum class DrainKind { value, limit, check };

// Describes one kind of drain by its field in the parameter state, its field in the descriptor and
// its replaced flag. setDrain works through these member pointers, so one body serves all three
// kinds.
struct DrainSlot {
    Drain ParameterState::*field;
    Drain UserParameterDescriptor::*rom;
    std::uint16_t flag;
};

DrainSlot slotOf(DrainKind kind) {
    switch (kind) {
    case DrainKind::limit:
        return {&ParameterState::limitDrain, &UserParameterDescriptor::limitDrain, Replaced::limitDrain};
    case DrainKind::check:
        return {&ParameterState::checkDrain, &UserParameterDescriptor::checkDrain, Replaced::checkDrain};
    default:
        return {&ParameterState::valueDrain, &UserParameterDescriptor::valueDrain, Replaced::valueDrain};
    }
}

// Whether the parameter may take the drain: a value drain exactly when it
// is told of changes, a limit or check drain when the interface may change
// it.
bool fitsParameter(const UserParameterDescriptor& d, DrainKind kind, const Drain& drain) {
    if (kind == DrainKind::value) {
        const bool notified = d.notifyKind != 0;
        // A value drain has its class and instance either both set or both absent. A half-set one
        // is neither none nor some and is refused for every parameter.
        const bool none = drain.drainClass == DrainClass::None && drain.instance == kNoInstance;
        const bool some = drain.drainClass != DrainClass::None && drain.instance != kNoInstance;
        return notified ? some : none;
    }
    return interfaceMayChange(d.reportKind) || isNone(drain);
}

// An argument replaces the drain and sets its flag; no argument copies the drain of the descriptor
// back and clears the flag. The installed state is not asked for, as the drains are in place from
// userbase_init on.
Result setDrain(Instance instance, Argument argument, DrainKind kind, const OperationName& name) {
    if (const Result failure = checkReady(); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    if (!isParameter(instance)) {
        return report(UserbaseCode::badInstance, name, instance, argument);
    }
    const UserParameterDescriptor& d = descriptorOf(instance);
    ParameterState& s = stateOf(instance);
    const DrainSlot slot = slotOf(kind);
    if (argument == kNoArgument) {
        s.*slot.field = d.*slot.rom;
        s.replaced = static_cast<std::uint16_t>(s.replaced & ~slot.flag);
        return kDone;
    }
    const Drain& drain = recordAt<const Drain>(argument);
    // Both tests come before the assignment, so a refused drain leaves the old one at work.
    if (!isAcceptableDrain(drain) || !fitsParameter(d, kind, drain)) {
        return report(UserbaseCode::drainNotAcceptable, name, instance, argument);
    }
    s.*slot.field = drain;
    s.replaced = static_cast<std::uint16_t>(s.replaced | slot.flag);
    return kDone;
}

// ---- Data replacement ----

Result checkReplacement(std::int16_t p, const DataReplacement& data) {
    const bool constant = descriptorOf(p).storageClass == StorageClass::Constant;
    const std::uint16_t attributes = stateOf(p).attributeCount;
    // Attributes must come exactly when they are needed: with values, for a parameter that has
    // attribute bytes. Passing neither pointer is allowed and makes the data read as zeros, except
    // for a constant parameter, which would be left without a value.
    const bool attributesFit = data.attributes != nullptr ? data.values != nullptr && attributes > 0
                                                          : data.values == nullptr || attributes == 0;
    const bool constantHasValue = !constant || data.values != nullptr;
    return attributesFit && constantHasValue ? kDone : Result{UserbaseCode::drainNotAcceptable};
}

// Replacing data needs an installed parameter, because install sets the attribute count that
// checkReplacement reads and would set the data pointers anew.
Result checkInstalledParameter(Instance instance) {
    if (const Result failure = checkReady(); failure != kDone) {
        return failure;
    }
    if (!isParameter(instance)) {
        return UserbaseCode::badInstance;
    }
    return stateOf(instance).state == kNotInstalled ? Result{UserbaseCode::notInstalled} : kDone;
}

Result replaceDefaultData(Instance instance, Argument argument) {
    if (const Result failure = checkInstalledParameter(instance); failure != kDone) {
        return failure;
    }
    ParameterState& s = stateOf(instance);
    if (argument == kNoArgument) {
        placeDefaultData(instance);
        s.replaced = static_cast<std::uint16_t>(s.replaced & ~Replaced::defaultData);
        return kDone;
    }
    const DataReplacement& data = recordAt<const DataReplacement>(argument);
    if (const Result failure = checkReplacement(instance, data); failure != kDone) {
        return failure;
    }
    // The pointers are kept, not the bytes, so the caller's data must stay in place for as long as
    // the replacement holds.
    s.defaultAttributes = data.attributes;
    s.defaultValues = data.values;
    if (descriptorOf(instance).storageClass == StorageClass::Constant) {
        s.attributes = data.attributes;
        s.values = data.values;
    }
    s.replaced = static_cast<std::uint16_t>(s.replaced | Replaced::defaultData);
    return kDone;
}

Result replaceResetData(Instance instance, Argument argument) {
    if (const Result failure = checkInstalledParameter(instance); failure != kDone) {
        return failure;
    }
    ParameterState& s = stateOf(instance);
    // Restoring comes before the test for a constant parameter, so it is accepted for any
    // installed parameter; giving new reset data to a constant one is not.
    if (argument == kNoArgument) {
        placeResetData(instance);
        s.replaced = static_cast<std::uint16_t>(s.replaced & ~Replaced::resetData);
        return kDone;
    }
    if (descriptorOf(instance).storageClass == StorageClass::Constant) {
        return UserbaseCode::resetDataForConstant;
    }
    const DataReplacement& data = recordAt<const DataReplacement>(argument);
    if (const Result failure = checkReplacement(instance, data); failure != kDone) {
        return failure;
    }
    s.resetAttributes = data.attributes;
    s.resetValues = data.values;
    s.replaced = static_cast<std::uint16_t>(s.replaced | Replaced::resetData);
    return kDone;
}

// ---- Remove ----

bool isQuiet(std::int16_t p) {
    const ParameterState& s = stateOf(p);
    return s.drainState == kDrainIdle && s.pendingCount == 0 && s.answerOutstanding == 0 && !isListed(p) &&
           ub.sequence.parameter != p;
}

Result removeOne(std::int16_t p) {
    ParameterState& s = stateOf(p);
    if (!isQuiet(p)) {
        return UserbaseCode::removeBusy;
    }
    const std::int16_t screen = descriptorOf(p).screenParameter;
    // The screen entry is freed so that a later install can map the number again; otherwise that
    // install would fail with screenParameterTwice.
    if (screen != kNoScreenParameter) {
        ub.screenMap[static_cast<std::size_t>(screen)] = kNoScreenParameter;
    }
    s.state = kNotInstalled;
    return kDone;
}

// Stops at the first busy parameter. Those before it stay removed and the rest stay installed, so
// a later call passes over the removed ones and goes on from there.
Result removeAll() {
    for (std::int16_t p = 0; p < static_cast<std::int16_t>(kParameterCount); ++p) {
        if (stateOf(p).state == kNotInstalled) {
            continue;
        }
        if (const Result failure = removeOne(p); failure != kDone) {
            return failure;
        }
    }
    return kDone;
}

Result removeSingle(Instance instance) {
    const std::int16_t p = instance == kernel::kCurrentInstance ? ub.current : instance;
    // The named instance becomes current before it is checked, as in resolveParameter, but a
    // number out of range gets a failure code of its own here.
    if (instance != kernel::kCurrentInstance) {
        ub.current = instance;
    }
    if (!isParameter(p)) {
        return UserbaseCode::removeRange;
    }
    if (stateOf(p).state == kNotInstalled) {
        return UserbaseCode::removeNotInstalled;
    }
    return removeOne(p);
}

// ---- Measurement frames ----

Result checkFrameParameter(Instance instance, Argument argument) {
    if (const Result failure = checkReady(); failure != kDone) {
        return failure;
    }
    if (!isParameter(instance)) {
        return UserbaseCode::badInstance;
    }
    if (const Result failure = checkNoArgument(argument); failure != kDone) {
        return failure;
    }
    if (!isLoaded(instance)) {
        return UserbaseCode::notLoaded;
    }
    if (isShuttingDown()) {
        return UserbaseCode::shuttingDown;
    }
    if (!hasScreenParameter(instance)) {
        return UserbaseCode::noScreenParameter;
    }
    return reportsProgramChanges(descriptorOf(instance).reportKind) ? kDone : Result{UserbaseCode::notAllowed};
}

// ---- TestOverload ----

std::uint16_t replaceableOf(const UserParameterDescriptor& d) {
    // The mask of a constant parameter lacks bit 0x40, which the others have. The limit and check
    // drain flags are added under the same condition on which fitsParameter lets such a drain be
    // set.
    std::uint16_t replaceable = d.storageClass == StorageClass::Constant ? 0x1BF : 0x1FF;
    if (interfaceMayChange(d.reportKind)) {
        replaceable = static_cast<std::uint16_t>(replaceable | Replaced::limitDrain | Replaced::checkDrain);
    }
    return replaceable;
}

}  // namespace

// Has to come before userbase_init, which copies the drains of the table into the parameter
// states; a table chosen later would leave the old drains in place.
void userbase_useTable(DescriptorTable table) { selectedTable = table; }

std::uint32_t userbase_systemState() { return ub.systemState; }

// A number outside the table answers false instead of reading a descriptor that does not exist.
bool userbase_interfaceMayChange(std::int16_t parameter) {
    return isParameter(parameter) && interfaceMayChange(descriptorOf(parameter).reportKind);
}

Result userbase_init(Instance instance, Argument argument) {
    if (instance != kernel::kWholeModule) {
        return report(UserbaseCode::badInstance, kInitName, instance, argument);
    }
    if (argument != kNoArgument) {
        return report(UserbaseCode::argumentNotNone, kInitName, instance, argument);
    }
    // The lock must exist before the hold below can take it. The other methods begin with a hold,
    // so init has to be the first method called.
    userbase_createLock();
    UserbaseHold hold;
    ub.current = kernel::kWholeModule;
    ub.systemState = SystemState::initial;
    ub.resetPending = 0;
    ub.setdefPending = 0;
    ub.firstReported = kNoParameter;
    initReplies();
    ub.screenMap.fill(kNoScreenParameter);
    initSystemDrains();
    for (std::int16_t p = 0; p < static_cast<std::int16_t>(kParameterCount); ++p) {
        ParameterState& s = stateOf(p);
        const UserParameterDescriptor& d = descriptorOf(p);
        s.state = kNotInstalled;
        s.valueDrain = d.valueDrain;
        s.limitDrain = d.limitDrain;
        s.checkDrain = d.checkDrain;
    }
    // Set as the last step, since -1 opens the other methods, which rely on the cleared screen map
    // and the drains above.
    ub.ready = -1;
    return kDone;
}

Result userbase_install(Instance instance, Argument argument) {
    UserbaseHold hold;
    Result failure = checkReady();
    if (failure == kDone && instance != kernel::kWholeModule) {
        failure = UserbaseCode::badInstance;
    }
    if (failure == kDone) {
        failure = checkNoArgument(argument);
    }
    if (failure != kDone) {
        return report(failure, kInstallName, instance, argument);
    }
    ub.current = kernel::kWholeModule;
    // The longest message a memory block carries as a call: it bounds the
    // text and byte-string elements, which travel one to a message.
    ub.maximumMessageLength = kMessageRoom;
    // The table check and the area layout come before the first parameter is touched, so a bad
    // table leaves all parameters as they were.
    if (const Result checked = checkDescriptorTable(table(), ub.maximumMessageLength); checked != kDone) {
        return report(checked, kInstallName, instance, argument);
    }
    if (const Result laidOut = layoutAreas(); laidOut != kDone) {
        return report(laidOut, kInstallName, instance, argument);
    }
    ub.frameworkProcess = ose::current_process();
    for (std::int16_t p = 0; p < static_cast<std::int16_t>(kParameterCount); ++p) {
        // Parameters that are already installed are passed over, keeping their values and state.
        // After a remove or a failed install, a second call thus adds just the missing ones.
        if (stateOf(p).state != kNotInstalled) {
            continue;
        }
        if (const Result installed = installParameter(p); installed != kDone) {
            // The parameters before the failing one stay installed, and the system state does not
            // move to installed.
            return report(installed, kInstallName, instance, argument);
        }
    }
    ub.systemState = SystemState::installed;
    return kDone;
}

Result userbase_remove(Instance instance, Argument argument) {
    UserbaseHold hold;
    Result failure = checkReady();
    if (failure == kDone) {
        failure = checkNoArgument(argument);
    }
    if (failure == kDone) {
        // The whole-module instance removes all parameters; another instance names one, or the
        // current one with -1.
        failure = instance == kernel::kWholeModule ? removeAll() : removeSingle(instance);
    }
    return report(failure, kRemoveName, instance, argument);
}

Result userbase_getReference(Instance instance, Argument argument) {
    UserbaseHold hold;
    std::int16_t p = 0;
    if (const Result failure = enterWithRecord(instance, argument, p); failure != kDone) {
        return report(failure, kReferenceName, instance, argument);
    }
    if (stateOf(p).state == kNotInstalled) {
        return report(UserbaseCode::notInstalled, kReferenceName, instance, argument);
    }
    const UserParameterDescriptor& d = descriptorOf(p);
    // The argument is purely an output here: the whole record is overwritten and nothing in it is
    // read beforehand.
    recordAt<ParameterReference>(argument) = {
        codeOf(d.valueType), d.elementSize, d.elementCount, attributeCount(d), d.screenParameter, d.unit, {0, 7, 2}};
    return kHandedBack;
}

Result userbase_getValue(Instance instance, Argument argument) {
    UserbaseHold hold;
    return report(readValues(instance, argument, Source::current), kGetValueName, instance, argument);
}

Result userbase_getDefault(Instance instance, Argument argument) {
    UserbaseHold hold;
    return report(readValues(instance, argument, Source::defaults), kGetDefaultName, instance, argument);
}

Result userbase_getReset(Instance instance, Argument argument) {
    UserbaseHold hold;
    return report(readValues(instance, argument, Source::reset), kGetResetName, instance, argument);
}

Result userbase_changeValue(Instance instance, Argument argument) {
    UserbaseHold hold;
    std::int16_t p = 0;
    if (const Result failure = checkChange(instance, argument, p); failure != kDone) {
        return report(failure, kChangeName, instance, argument);
    }
    const ValueDescriptor& v = recordAt<const ValueDescriptor>(argument);
    // All elements means from the first one given to the end: with 10 elements and first 4, the
    // count becomes 6. Everything after this line works with the resolved count.
    const std::uint16_t count =
        v.count == kAllElements ? static_cast<std::uint16_t>(descriptorOf(p).elementCount - v.first) : v.count;
    // Without the store flag nothing is written, but saving, reporting and notifying still run on
    // the value already in place. userbase_enterIrqEvent relies on this.
    if ((v.flags & ChangeFlag::store) != 0) {
        if (const Result failure = store(p, v, count); failure != kDone) {
            return report(failure, kChangeName, instance, argument);
        }
    }
    return report(passOnChange(p, v.flags, v.first, count), kChangeName, instance, argument);
}

Result userbase_beginMeasureFrame(Instance instance, Argument argument) {
    UserbaseHold hold;
    if (const Result failure = checkFrameParameter(instance, argument); failure != kDone) {
        return report(failure, kBeginFrameName, instance, argument);
    }
    // Frames nest, and the outermost one alone is marked on the screen: begin, begin, end, end
    // sends one begin mark at depth 1 and one end mark on the return to 0. The depth is raised
    // before the mark is sent, so it stays raised if sending fails.
    if (++stateOf(instance).frameDepth != 1) {
        return kDone;
    }
    return report(failureOf(sendFrameMark(instance, SequenceKind::frameBegin)), kBeginFrameName, instance, argument);
}

Result userbase_endMeasureFrame(Instance instance, Argument argument) {
    UserbaseHold hold;
    if (const Result failure = checkFrameParameter(instance, argument); failure != kDone) {
        return report(failure, kEndFrameName, instance, argument);
    }
    ParameterState& s = stateOf(instance);
    // Tested before the count goes down, because an end without a begin would otherwise drop the
    // depth below 0.
    if (s.frameDepth == 0) {
        return report(UserbaseCode::noOpenFrame, kEndFrameName, instance, argument);
    }
    if (--s.frameDepth != 0) {
        return kDone;
    }
    return report(failureOf(sendFrameMark(instance, SequenceKind::frameEnd)), kEndFrameName, instance, argument);
}

Result userbase_setValueDrain(Instance instance, Argument argument) {
    UserbaseHold hold;
    return setDrain(instance, argument, DrainKind::value, kValueDrainName);
}

Result userbase_setLimitDrain(Instance instance, Argument argument) {
    UserbaseHold hold;
    return setDrain(instance, argument, DrainKind::limit, kLimitDrainName);
}

Result userbase_setCheckDrain(Instance instance, Argument argument) {
    UserbaseHold hold;
    return setDrain(instance, argument, DrainKind::check, kCheckDrainName);
}

Result userbase_setDefaultData(Instance instance, Argument argument) {
    UserbaseHold hold;
    return report(replaceDefaultData(instance, argument), kDefaultDataName, instance, argument);
}

Result userbase_setResetData(Instance instance, Argument argument) {
    UserbaseHold hold;
    return report(replaceResetData(instance, argument), kResetDataName, instance, argument);
}

Result userbase_testOverload(Instance instance, Argument argument) {
    UserbaseHold hold;
    Result failure = checkReady();
    if (failure == kDone && argument == kNoArgument) {
        failure = UserbaseCode::noArgument;
    }
    if (failure == kDone && instance != kernel::kWholeModule) {
        failure = checkInstalledParameter(instance);
    }
    if (failure != kDone) {
        return report(failure, kOverloadName, instance, argument);
    }
    OverloadWords& words = recordAt<OverloadWords>(argument);
    if (instance == kernel::kWholeModule) {
        // The first word is the number to ask for next, here parameter 0. A caller can start with
        // the whole module and follow that word through the parameters until kNoParameter ends the
        // walk.
        words = {0, 0, 0, ub.replacedSystemDrains};
        return kHandedBack;
    }
    const bool last = instance == static_cast<Instance>(kParameterCount - 1);
    // The other words are the flags that may be replaced, those that are replaced now for this
    // parameter, and the events with a replaced drain, which are the same for all parameters.
    words = {last ? static_cast<std::uint16_t>(kNoParameter) : static_cast<std::uint16_t>(instance + 1),
             replaceableOf(descriptorOf(instance)), stateOf(instance).replaced, ub.replacedSystemDrains};
    return kHandedBack;
}

namespace {

// Methods are told apart by their place in this array alone, so entries must keep their positions:
// moving one would make callers that use a slot number reach a different method.
constexpr std::array<kernel::Method, 26> kUserbaseSlots{
    userbase_init,           userbase_install,        userbase_testRam,          userbase_reload,
    userbase_remove,         userbase_getReference,   userbase_getValue,         userbase_getDefault,
    userbase_changeValue,    userbase_beginMeasureFrame, userbase_endMeasureFrame, userbase_sendResult,
    userbase_sendSystemError, userbase_shutdown,      userbase_receiveProtocol,  userbase_enterTimerEvent,
    userbase_recover,        userbase_setValueDrain,  userbase_setLimitDrain,    userbase_setCheckDrain,
    userbase_setSpecialDrain, userbase_setDefaultData, userbase_setResetData,    userbase_testOverload,
    userbase_enterIrqEvent,  userbase_getReset};

}  // namespace

const kernel::ModuleDescriptor userbaseDescriptor =
    kernel::describeModule(kernel::kSpecialModuleKind, kernel::kAllMethodsLocked, kUserbaseSlots);

// Tells the value drain of the whole parameter, without changing it.
Result userbase_enterIrqEvent(Instance instance, Argument argument) {
    if (argument == kNoArgument) {
        return report(UserbaseCode::noArgument, kIrqEventName, instance, argument);
    }
    // The low 16 bits of the word carry the parameter number and the rest is ignored: 0x0001002A
    // names parameter 42.
    const auto parameter = static_cast<Instance>(recordAt<const std::uint32_t>(argument) & 0xFFFF);
    // Null pointers with size 0 pass the size check, and notify as the only flag skips storing,
    // saving and reporting. The record is a local, which is enough because the call below has
    // finished with it when it returns.
    ValueDescriptor whole{0, kAllElements, nullptr, nullptr, 0, ChangeFlag::notify};
    return report(userbase_changeValue(parameter, kernel::argumentOf(&whole)), kIrqEventName, instance, argument);
}

}  // namespace paramdb
