// Userbase: the non-volatile parameter memory. The store lays the two
// areas out from the descriptor table, has the Nonvolatile driver test
// them, rebuilds an area from the default data when its test fails, loads
// the stored values, and writes every change (at once, or deferred by a
// timer). A record holds the parameter number (the driver's field
// identifier), the attribute bytes and the elements, big-endian.
//
// An area that the driver finds damaged later (a block whose checksum
// fails) is wiped by the driver; the store then writes the area anew from
// the values in RAM, so that changes made afterwards are kept too.

#include <algorithm>

#include "kernel/core/agency.h"
#include "kernel/core/queues.h"
#include "paramdb/store/element_byte_order.h"
#include "paramdb/store/userbase_lock.h"
#include "paramdb/store/userbase_state.h"

namespace paramdb {

namespace userbase_detail {

namespace {

constexpr std::uint8_t kRequestKind = 0x42;
constexpr std::uint32_t kImageHeaderWord = 0x00961128;
constexpr std::size_t kChunkBytes = 256;
constexpr std::uint8_t kZeroFill = 0;

NonvolatileLayout layout{};
std::array<std::uint8_t, kChunkBytes> chunk{};

Instance areaOf(std::int16_t p) { return descriptorOf(p).nonvolatileArea; }

kernel::NonvolatileImageCheck imageCheck(std::size_t area) {
    return {kRequestKind, kImageHeaderWord, static_cast<std::uint16_t>(ub.areaParameters[area]),
            &ub.directory[ub.areaFirstEntry[area]]};
}

Result noteWipe(Instance area, Result answer) {
    if (answer == kernel::NonvolatileCode::imageDamaged) {
        ub.areaWiped[static_cast<std::size_t>(area)] = true;
    }
    return answer;
}

// Bytes of a record before its elements.
std::uint32_t elementsOffset(std::int16_t p) {
    return kRecordIdentifierBytes + stateOf(p).nonvolatileAttributes;
}

Result writeField(std::int16_t p, std::uint32_t offset, const std::uint8_t* source, std::size_t length) {
    const bool fill = source == nullptr;
    kernel::NonvolatileWriteRequest request{kRequestKind,
                                            p,
                                            stateOf(p).recordOffset,
                                            static_cast<std::uint16_t>(offset),
                                            static_cast<std::uint8_t>(fill ? 1 : 0),
                                            fill ? &kZeroFill : source,
                                            static_cast<std::uint16_t>(length)};
    return noteWipe(areaOf(p), kernel::nonvolatile_outputDriver(areaOf(p), kernel::argumentOf(&request)));
}

Result readField(std::int16_t p, std::uint32_t offset, std::uint8_t* destination, std::size_t length) {
    kernel::NonvolatileReadRequest request{kRequestKind,
                                           p,
                                           stateOf(p).recordOffset,
                                           static_cast<std::uint16_t>(offset),
                                           destination,
                                           static_cast<std::uint16_t>(length)};
    return noteWipe(areaOf(p), kernel::nonvolatile_inputDriver(areaOf(p), kernel::argumentOf(&request)));
}

std::uint16_t elementsPerChunk(std::int16_t p) {
    return static_cast<std::uint16_t>(std::max<std::size_t>(1, kChunkBytes / descriptorOf(p).elementSize));
}

// Writes elements first..first+count-1 from host-order values, or zeros
// without values, a chunk at a time.
Result writeElements(std::int16_t p, const std::uint8_t* values, std::uint16_t first, std::uint16_t count) {
    const UserParameterDescriptor& d = descriptorOf(p);
    for (std::uint32_t done = 0; done < count;) {
        const auto n = static_cast<std::uint16_t>(std::min<std::uint32_t>(elementsPerChunk(p), count - done));
        const std::uint32_t element = first + done;
        const std::uint8_t* source = nullptr;
        if (values != nullptr) {
            elementsToBigEndian(d.valueType, d.elementSize, values + std::size_t{d.elementSize} * element,
                                chunk.data(), n);
            source = chunk.data();
        }
        const Result written = writeField(p, elementsOffset(p) + d.elementSize * element, source,
                                          std::size_t{d.elementSize} * n);
        if (written != kernel::kDone) {
            return written;
        }
        done += n;
    }
    return kernel::kDone;
}

// Reads elements into the storage and turns them into host order; answers
// 1 when all could be read.
Result readElements(std::int16_t p, std::uint16_t first, std::uint16_t count) {
    const UserParameterDescriptor& d = descriptorOf(p);
    std::uint8_t* elements = d.storage + attributeCount(d);
    for (std::uint32_t done = 0; done < count;) {
        const auto n = static_cast<std::uint16_t>(std::min<std::uint32_t>(elementsPerChunk(p), count - done));
        std::uint8_t* destination = elements + std::size_t{d.elementSize} * (first + done);
        const Result read = readField(p, elementsOffset(p) + d.elementSize * (first + done), destination,
                                      std::size_t{d.elementSize} * n);
        if (read != kernel::kHandedBack) {
            return read;
        }
        elementsFromBigEndian(d.valueType, d.elementSize, destination, destination, n);
        done += n;
    }
    return kernel::kHandedBack;
}

Result readAttributes(std::int16_t p, std::uint16_t first, std::uint16_t count) {
    const UserParameterDescriptor& d = descriptorOf(p);
    switch (d.attributeKind) {
    case AttributeKind::Whole:
        return readField(p, kRecordIdentifierBytes, d.storage, 1);
    case AttributeKind::PerElement:
        return readField(p, kRecordIdentifierBytes + first, d.storage + first, count);
    default:
        return kernel::kHandedBack;
    }
}

Result writeAttributes(std::int16_t p, std::uint16_t first, std::uint16_t count) {
    const UserParameterDescriptor& d = descriptorOf(p);
    switch (d.attributeKind) {
    case AttributeKind::Whole:
        return writeField(p, kRecordIdentifierBytes, d.storage, 1);
    case AttributeKind::PerElement:
        return writeField(p, kRecordIdentifierBytes + first, d.storage + first, count);
    default:
        return kernel::kDone;
    }
}

// Loads a range; data that cannot be read are replaced by the defaults.
void loadNonvolatile(std::int16_t p, std::uint16_t first, std::uint16_t count) {
    if (readAttributes(p, first, count) == kernel::kHandedBack && readElements(p, first, count) == kernel::kHandedBack) {
        return;
    }
    const ParameterState& s = stateOf(p);
    storeData(p, s.defaultAttributes, s.defaultValues, first, count);
}

Result writeDefaultRecord(std::int16_t p) {
    const ParameterState& s = stateOf(p);
    Result written = kernel::kDone;
    if (s.attributeCount > 0) {
        written = writeField(p, kRecordIdentifierBytes, s.defaultAttributes, s.attributeCount);
    }
    if (written == kernel::kDone) {
        written = writeElements(p, s.defaultValues, 0, descriptorOf(p).elementCount);
    }
    if (written == kernel::kDone || written == kernel::NonvolatileCode::imageDamaged) {
        return kernel::kDone;
    }
    return UserbaseCode::writeRefused;
}

// Calls `work` for every parameter of the area, in directory order.
template <typename Work>
Result forEachRecord(std::size_t area, Work work) {
    for (std::int16_t i = 0; i < ub.areaParameters[area]; ++i) {
        const std::int16_t p = ub.directory[ub.areaFirstEntry[area] + static_cast<std::size_t>(i)].identifier;
        if (!isParameter(p)) {
            return UserbaseCode::currentNotParameter;
        }
        if (stateOf(p).state == kNotInstalled) {
            return UserbaseCode::notInstalled;
        }
        if (const Result failure = work(p); failure != kernel::kDone) {
            return failure;
        }
    }
    return kernel::kDone;
}

Result formatNonvolatile(std::size_t area) {
    if (ub.areaParameters[area] == 0) {
        return UserbaseCode::formatWithoutParameters;
    }
    kernel::NonvolatileImageCheck check = imageCheck(area);
    const Result formatted = kernel::nonvolatile_outctlDriver(static_cast<Instance>(area), kernel::argumentOf(&check));
    if (formatted == kernel::NonvolatileCode::imageDamaged) {
        return kernel::kDone;
    }
    if (kernel::isFailure(formatted)) {
        return formatted;
    }
    return forEachRecord(area, writeDefaultRecord);
}

Result testNonvolatile() {
    for (std::size_t area = 0; area < kNonvolatileAreaCount; ++area) {
        if (ub.areaParameters[area] == 0) {
            continue;
        }
        kernel::NonvolatileImageCheck check = imageCheck(area);
        if (kernel::nonvolatile_testDriver(static_cast<Instance>(area), kernel::argumentOf(&check)) == kernel::kDone) {
            continue;
        }
        if (const Result failure = formatNonvolatile(area); failure != kernel::kDone) {
            return failure;
        }
    }
    return kernel::kDone;
}

// Writes a wiped area anew: a fresh image holding the values in RAM.
Result rebuildArea(std::size_t area) {
    ub.rebuildHeld = true;
    kernel::NonvolatileImageCheck check = imageCheck(area);
    Result rebuilt = failureOf(kernel::nonvolatile_outctlDriver(static_cast<Instance>(area), kernel::argumentOf(&check)));
    if (rebuilt == kernel::kDone) {
        rebuilt = forEachRecord(area, [](std::int16_t p) {
            return saveNonvolatile(p, 0, descriptorOf(p).elementCount);
        });
    }
    ub.areaWiped[area] = false;
    ub.rebuildHeld = false;
    return rebuilt;
}

Result rebuildWipedAreas() {
    for (std::size_t area = 0; area < kNonvolatileAreaCount; ++area) {
        if (ub.areaWiped[area]) {
            if (const Result failure = rebuildArea(area); failure != kernel::kDone) {
                return failure;
            }
        }
    }
    return kernel::kDone;
}

void loadWithoutArea(std::int16_t p) {
    const UserParameterDescriptor& d = descriptorOf(p);
    if (d.storageClass == StorageClass::Constant) {
        return;
    }
    const ParameterState& s = stateOf(p);
    storeData(p, s.defaultAttributes, s.defaultValues, 0, d.elementCount);
}

std::int16_t countReportedParameters() {
    std::int16_t count = 0;
    for (const UserParameterDescriptor& d : table()) {
        if (d.storageClass == StorageClass::Variable && d.screenParameter != kNoScreenParameter) {
            ++count;
        }
    }
    return count;
}

Result startDeferredSave(std::int16_t p, Range range) {
    ParameterState& s = stateOf(p);
    const std::uint16_t delay = descriptorOf(p).saveDelay;
    s.deferredSave = range;
    // The timer posts its argument, the parameter number, to queue 14.
    kernel::AgencyTimerRequest timer{static_cast<std::uint16_t>(delay == 0xFFFF ? delay : delay + 1),
                                     kernel::TimerKind::singlePost, kernel::queue_post, kernel::kUserbaseTimerQueue,
                                     p};
    return kernel::agency_setTime(kernel::kTimerList, kernel::argumentOf(&timer));
}

Result checkStartupStep(Instance instance, Argument argument, std::uint32_t requiredState) {
    if (ub.ready != -1) {
        return UserbaseCode::notInitialised;
    }
    if (instance != kernel::kWholeModule) {
        return UserbaseCode::badInstance;
    }
    if (argument != kernel::kNoArgument) {
        return UserbaseCode::argumentNotNone;
    }
    return ub.systemState == requiredState ? kernel::kDone : Result{UserbaseCode::outOfOrder};
}

}  // namespace

bool hasArea(std::int16_t parameter) { return areaOf(parameter) != kNoNonvolatileArea; }

Result layoutAreas() {
    if (const Result failure = layoutNonvolatile(table(), &layout); failure != kernel::kDone) {
        return failure;
    }
    ub.areaParameters = layout.parameterCount;
    ub.areaFirstEntry = layout.firstEntry;
    for (std::size_t i = 0; i < kDirectoryEntryCount; ++i) {
        ub.directory[i] = {layout.directory[i].identifier, layout.directory[i].position};
    }
    for (std::int16_t p = 0; p < static_cast<std::int16_t>(kParameterCount); ++p) {
        stateOf(p).recordOffset = layout.recordOffset[static_cast<std::size_t>(p)];
        stateOf(p).nonvolatileAttributes = layout.attributeLength[static_cast<std::size_t>(p)];
    }
    ub.areaWiped.fill(false);
    return kernel::kDone;
}

void installNonvolatile(std::int16_t parameter) { stateOf(parameter).deferredSave = kNoRange; }

Result saveNonvolatile(std::int16_t parameter, std::uint16_t first, std::uint16_t count) {
    Result written = writeAttributes(parameter, first, count);
    if (written == kernel::kDone) {
        written = writeElements(parameter, stateOf(parameter).values, first, count);
    }
    if (written == kernel::NonvolatileCode::imageDamaged) {
        return ub.rebuildHeld ? kernel::kDone : rebuildArea(static_cast<std::size_t>(areaOf(parameter)));
    }
    return written == kernel::kDone ? kernel::kDone : Result{UserbaseCode::writeRefused};
}

Result saveChanged(std::int16_t parameter, std::uint16_t first, std::uint16_t count) {
    if (descriptorOf(parameter).saveDelay == 0) {
        return saveNonvolatile(parameter, first, count);
    }
    ParameterState& s = stateOf(parameter);
    const Range range{first, static_cast<std::uint16_t>(first + count - 1)};
    if (s.deferredSave.first == kNoElement) {
        return startDeferredSave(parameter, range);
    }
    widen(s.deferredSave, range);
    return kernel::kDone;
}

}  // namespace userbase_detail

using namespace userbase_detail;

Result userbase_testRam(Instance instance, Argument argument) {
    UserbaseHold hold;
    const kernel::OperationName name{kUserbaseSource, "Userbase - TestRam"};
    Result failure = checkStartupStep(instance, argument, SystemState::installed);
    if (failure == kernel::kDone) {
        failure = testNonvolatile();
    }
    return enterSystemState(failure, SystemState::tested, name, instance, argument);
}

Result userbase_reload(Instance instance, Argument argument) {
    UserbaseHold hold;
    const kernel::OperationName name{kUserbaseSource, "Userbase - Reload"};
    if (const Result failure = checkStartupStep(instance, argument, SystemState::tested); failure != kernel::kDone) {
        return kernel::report(failure, name, instance, argument);
    }
    ub.reportedCount = countReportedParameters();
    // A damaged area found while loading is written anew once every value
    // is in RAM, so that the values read before the damage are kept.
    ub.rebuildHeld = true;
    for (std::int16_t p = 0; p < static_cast<std::int16_t>(kParameterCount); ++p) {
        if (hasArea(p)) {
            loadNonvolatile(p, 0, descriptorOf(p).elementCount);
        } else {
            loadWithoutArea(p);
        }
        stateOf(p).state = kLoaded;
    }
    ub.rebuildHeld = false;
    return enterSystemState(rebuildWipedAreas(), SystemState::startup, name, instance, argument);
}

Result userbase_enterTimerEvent(Instance instance, Argument argument) {
    UserbaseHold hold;
    const kernel::OperationName name{kUserbaseSource, "Userbase - EnterTimerEvent"};
    if (instance != kernel::kSpecialInstance) {
        return kernel::report(UserbaseCode::badInstance, name, instance, argument);
    }
    if (argument == kernel::kNoArgument) {
        return kernel::report(UserbaseCode::noArgument, name, instance, argument);
    }
    const auto p = static_cast<std::int16_t>(kernel::recordAt<const kernel::QueueEntry>(argument) & 0xFFFF);
    if (!isParameter(p)) {
        return kernel::report(UserbaseCode::badInstance, name, instance, argument);
    }
    if (!isLoaded(p) || isShuttingDown()) {
        return kernel::kDone;
    }
    ParameterState& s = stateOf(p);
    if (s.deferredSave.first == kNoElement) {
        return kernel::report(UserbaseCode::noDeferredRange, name, instance, argument);
    }
    const Range range = s.deferredSave;
    if (const Result failure = saveNonvolatile(p, range.first, static_cast<std::uint16_t>(range.last - range.first + 1));
        failure != kernel::kDone) {
        return kernel::report(failure, name, instance, argument);
    }
    s.deferredSave = kNoRange;
    return kernel::kDone;
}

}  // namespace paramdb
