/*
 * Lets a test start parameter processes directly and look at what they send. An event built by
 * eventFor or systemEvent goes through calculate to the engine, which runs the body in the
 * process's slot; what the body reports to the store lands in the vectors of FakeStore. The fake
 * and the scripts are static because the method and body tables hold plain functions, so their
 * contents outlive a test and SetUp must clear them. Time and queues are moved on by the test
 * itself, with tick, takeEntries and serveProcessQueue.
 */
#pragma once
// The process engine brought up as the start-up list brings it up (Init,
// then Install of every process) with the ROM process table, on the kernel
// modules of the framework fixture. A fake stands in for the parameter
// store's method table (module 66), keeping values and recording what the
// processes hand it; the store's own reference look-up serves the bodies'
// event check. A test can give a body slot a script in place of the
// standard body.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "data/parameters/parameter_process_table.h"
#include "data/parameters/receiver_parameter_table.h"
#include "kernel/core/agency.h"
#include "kernel/core/call_message.h"
#include "kernel/core/queues.h"
#include "paramdb/processes/prcsim.h"
#include "paramdb/processes/prcsimlib.h"
#include "paramdb/store/userbase.h"
#include "tests/kernel/framework_fixture.h"

namespace paramdb::testing {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

// A result the store received, with copies of its data.
struct SentResult {
    std::int16_t parameter;
    // The data pointers in here are the sender's and may no longer be valid after the call.
    // Compare them with null at most and read the bytes from the two vectors.
    DrainResult result;
    std::vector<std::uint8_t> firstData;
    std::vector<std::uint8_t> secondData;
};

// The texts are held in strings of their own, so a test can compare them after the sender's record
// is gone.
struct SentSystemError {
    std::int16_t parameter;
    Result code;
    std::string source;
    std::string label;
    Instance instance;
};

struct SentChange {
    std::int16_t parameter;
    std::uint16_t first;
    // Already resolved: kAllElements has been replaced by the number of elements from first to the
    // end.
    std::uint16_t count;
    std::uint8_t flags;
    std::vector<std::uint8_t> values;  // count elements, none without a value buffer
};

// The store's method table as the processes call it.
struct FakeStore {
    static inline std::map<std::int16_t, std::vector<std::uint8_t>> values;
    static inline std::vector<SentResult> results;
    static inline std::vector<SentSystemError> systemErrors;
    static inline std::vector<SentChange> changes;

    // Indexes the ROM table without a check, so the number must be that of a real parameter. The
    // negative number of an event without a parameter would turn into a huge index.
    static const UserParameterDescriptor& descriptor(Instance parameter) {
        return romdata::kReceiverParameterTable[static_cast<std::size_t>(parameter)];
    }

    // Creates the bytes on first use, filled with zeros, and leaves existing ones as they are
    // because the size of a parameter does not change. The reference stays valid when other
    // parameters are added, since a map does not move its entries.
    static std::vector<std::uint8_t>& valuesOf(Instance parameter) {
        std::vector<std::uint8_t>& bytes = values[parameter];
        const UserParameterDescriptor& d = descriptor(parameter);
        bytes.resize(std::size_t{d.elementSize} * d.elementCount);
        return bytes;
    }

    // Overwrites the caller's record with what the ROM table says about the parameter.
    static Result getReference(Instance parameter, Argument argument) {
        const UserParameterDescriptor& d = descriptor(parameter);
        kernel::recordAt<ParameterReference>(argument) = {codeOf(d.valueType), d.elementSize,    d.elementCount,
                                                          attributeCount(d),   d.screenParameter, d.unit,
                                                          {0, 7, 2}};
        return kernel::kHandedBack;
    }

    // Takes the count as it stands, unlike changeValue, so the caller must pass a real number of
    // elements and a buffer that holds them. First 2, count 3 and size 4 copy 12 bytes from offset
    // 8.
    static Result getValue(Instance parameter, Argument argument) {
        const ValueDescriptor& v = kernel::recordAt<const ValueDescriptor>(argument);
        const std::size_t size = descriptor(parameter).elementSize;
        std::memcpy(v.values, valuesOf(parameter).data() + v.first * size, v.count * size);
        return kernel::kHandedBack;
    }

    static Result changeValue(Instance parameter, Argument argument) {
        const ValueDescriptor& v = kernel::recordAt<const ValueDescriptor>(argument);
        const UserParameterDescriptor& d = descriptor(parameter);
        // A change of all elements starts at first: with 10 elements and first 2 the count becomes
        // 8.
        const std::uint16_t count = v.count == kAllElements ? static_cast<std::uint16_t>(d.elementCount - v.first)
                                                            : v.count;
        SentChange change{parameter, v.first, count, v.flags, {}};
        if (v.values != nullptr) {
            change.values.assign(v.values, v.values + std::size_t{count} * d.elementSize);
            // Without the store flag the change is recorded, but getValue goes on handing out the
            // old bytes.
            if ((v.flags & ChangeFlag::store) != 0) {
                std::memcpy(valuesOf(parameter).data() + v.first * d.elementSize, v.values,
                            change.values.size());
            }
        }
        changes.push_back(change);
        return kernel::kDone;
    }

    static Result sendResult(Instance parameter, Argument argument) {
        const DrainResult& r = kernel::recordAt<const DrainResult>(argument);
        SentResult sent{parameter, r, {}, {}};
        // Copied during the call, so that later use of the process's buffers cannot alter the
        // record. Both buffers have the same dataSize; a null one leaves its vector empty.
        if (r.firstData != nullptr) {
            sent.firstData.assign(r.firstData, r.firstData + r.dataSize);
        }
        if (r.secondData != nullptr) {
            sent.secondData.assign(r.secondData, r.secondData + r.dataSize);
        }
        results.push_back(sent);
        return kernel::kDone;
    }

    static Result sendSystemError(Instance parameter, Argument argument) {
        const kernel::ErrorRecord& r = kernel::recordAt<const kernel::ErrorRecord>(argument);
        systemErrors.push_back({parameter, r.code, r.source, r.label, r.instance});
        return kernel::kDone;
    }

    static void reset() {
        values.clear();
        results.clear();
        systemErrors.clear();
        changes.clear();
    }
};

// An entry's position is its method number, so the order must not change: 5 hands out the
// reference, 6 reads values, 8 changes them, 11 takes results and 12 takes system errors. The
// remaining slots go to the kernel's translator_error.
inline const std::array<kernel::Method, 13> fakeStoreSlots{
    kernel::translator_error, kernel::translator_error, kernel::translator_error,  kernel::translator_error,
    kernel::translator_error, FakeStore::getReference,  FakeStore::getValue,       kernel::translator_error,
    FakeStore::changeValue,   kernel::translator_error, kernel::translator_error,  FakeStore::sendResult,
    FakeStore::sendSystemError};
inline const kernel::ModuleDescriptor fakeStoreDescriptor =
    kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, fakeStoreSlots);

using Script = std::function<Result(const DrainEvent&, ProcessControl&, const ProcessSettings&, Scratch&)>;

// Bodies that run the script of their slot, or the standard body without
// one.
struct Scripts {
    static inline std::array<Script, kProcessBodyCount> scripts{};

    // A body is a plain function pointer and cannot carry its slot number, so there is one
    // instance of this function per slot. The script is looked up at the call, which lets a test
    // set or replace it after SetUp has installed the processes.
    template <std::size_t B>
    static Result run(const DrainEvent* event, ProcessControl* control, const ProcessSettings* settings,
                      Scratch* scratch) {
        return scripts[B] ? scripts[B](*event, *control, *settings, *scratch)
                          : kStandardBodies[B](event, control, settings, scratch);
    }

    // Expands to run<0>, run<1> and so on, so that an entry's index is the slot whose script it
    // looks up.
    template <std::size_t... B>
    static constexpr BodyTable table(std::index_sequence<B...>) {
        return {run<B>...};
    }
};

inline const BodyTable scriptedBodies = Scripts::table(std::make_index_sequence<kProcessBodyCount>{});

// Ends the event of the running process with no data.
inline Result answerEmpty() {
    const ProcessAnswer empty{nullptr, {0, 0, 0}, 0, nullptr, nullptr, 0};
    // A script must pass this result on as its own, because the engine refuses a body whose result
    // does not fit what it did.
    return prcsim_return(&empty);
}

class PrcsimTest : public kernel::testing::FrameworkTest {
protected:
    // The order matters. The real store is initialised first, for its reference look-up, and the
    // fake then takes over its module number. The table with the scripted bodies must be in place
    // before Init and Install, which work on the processes it lists.
    void SetUp() override {
        FrameworkTest::SetUp();
        FakeStore::reset();
        Scripts::scripts = {};
        ASSERT_EQ(userbase_init(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(userbase_install(kernel::kWholeModule, kernel::kNoArgument), 0);
        kernel::registerModule(kUserbaseModule, &fakeStoreDescriptor);
        kernel::registerModule(kPrcsimModule, &prcsimDescriptor);
        prcsim_useTable(romdata::kParameterProcessTable, scriptedBodies);
        ASSERT_EQ(prcsim_init(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(prcsim_install(kernel::kWholeModule, kernel::kNoArgument), 0);
    }

    // Registrations and the body table are global, so they are undone here; otherwise a later test
    // would still meet the fake and the scripts.
    void TearDown() override {
        kernel::registerModule(kUserbaseModule, nullptr);
        kernel::registerModule(kPrcsimModule, nullptr);
        prcsim_useTable(romdata::kParameterProcessTable, kStandardBodies);
    }

    // The script belongs to a body slot, not to one process: every process that runs this body
    // gets it, and the script can ask for the current process to tell them apart.
    static Script& script(ProcessBody body) { return Scripts::scripts[static_cast<std::size_t>(body)]; }

    // An event of the store for a parameter's element range.
    static DrainEvent eventFor(std::int16_t parameter, std::uint8_t kind, std::uint16_t first = 0,
                               std::uint16_t last = 0) {
        // Zeroed first, so the event has neither a proposed value nor an answer routine until a
        // test adds one. The element size comes from the ROM table, so an event without a
        // parameter is built from a real number, which the test replaces afterwards.
        DrainEvent event{};
        event.parameter = parameter;
        event.first = first;
        event.last = last;
        event.elementSize = FakeStore::descriptor(parameter).elementSize;
        event.kind = kind;
        event.subInstance = kRomSubInstance;
        event.answerModule = kUserbaseModule;
        event.answerInstance = parameter;
        event.answerTag = AnswerTag::programChange;
        return event;
    }

    // Built without eventFor, as a system event has no entry in the parameter table. Its element
    // size stays 0 and its range is open-ended.
    static DrainEvent systemEvent(std::uint8_t kind) {
        DrainEvent event{};
        event.parameter = kSystemEventParameter;
        event.last = kAllElements;
        event.kind = kind;
        event.subInstance = kRomSubInstance;
        event.answerModule = kUserbaseModule;
        event.answerInstance = kSystemEventParameter;
        event.answerTag = AnswerTag::interface;
        return event;
    }

    // Tests pass temporary events even to processes that park, so this relies on the engine
    // keeping the event in its own process state.
    static Result calculate(std::int16_t process, const DrainEvent& event) {
        return prcsim_calculateEvent(process, kernel::argumentOf(&event));
    }

    // The offset is element * sizeof(T), so T must have the parameter's element size, and the
    // element must lie below its element count.
    template <typename T>
    static void setValue(std::int16_t parameter, std::uint16_t element, T value) {
        std::memcpy(FakeStore::valuesOf(parameter).data() + element * sizeof(T), &value, sizeof(T));
    }

    template <typename T>
    static T elementOf(const std::vector<std::uint8_t>& bytes, std::size_t element = 0) {
        // Copied with memcpy because the bytes in the vector need not be aligned for T.
        T value{};
        std::memcpy(&value, bytes.data() + element * sizeof(T), sizeof(T));
        return value;
    }

    // Advances the Agency by one tick.
    static void tick() {
        // Assigned, not added, so that a call stands for one tick whatever was pending before.
        kernel::testing::FakeTimer::pendingTicks = 1;
        kernel::agency_tick(0, kernel::kNoArgument);
    }

    // Takes every entry waiting in a queue, oldest first.
    static std::vector<kernel::QueueEntry> takeEntries(Instance queue) {
        std::vector<kernel::QueueEntry> entries;
        kernel::QueueEntry entry = 0;
        // kHandedBack means that an entry was written; any other result is taken as an empty queue
        // and ends the loop.
        while (kernel::queue_accept(queue, kernel::argumentOf(&entry)) == kernel::kHandedBack) {
            entries.push_back(entry);
        }
        return entries;
    }

    // Serves queue 15 as the dispatcher loop does.
    static void serveProcessQueue() {
        // The waiting entries are all taken before the first one is served. What a process posts
        // meanwhile stays in the queue for the next call.
        for (kernel::QueueEntry entry : takeEntries(kernel::kPrcsimQueue)) {
            prcsim_translateQueueEvent(kernel::kSpecialInstance, kernel::argumentOf(&entry));
        }
    }
};

}  // namespace paramdb::testing
