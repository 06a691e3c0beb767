#pragma once
// Stored call sequences on the framework: Code and Automat registered, and
// recording fakes in place of the modules that sequences call. A fake
// records each call with its instance and argument bytes, and answers 0 or
// what the test tells it; one that "answers later" keeps the stored
// AnswerAddress of its argument and answers 6.

#include <map>
#include <utility>
#include <vector>

#include "kernel/machines/automaton.h"
#include "kernel/sequences/sequence_builder.h"
#include "kernel/sequences/stored_answer_address.h"
#include "kernel/sequences/stored_sequence.h"
#include "tests/kernel/framework_fixture.h"

namespace kernel::testing {

struct RecordedCall {
    CallIdentifier call;
    Instance instance;
    std::vector<std::uint8_t> arguments;  // as many bytes as the test asked to keep

    bool operator==(const RecordedCall& other) const {
        return call == other.call && instance == other.instance && arguments == other.arguments;
    }
};

inline std::ostream& operator<<(std::ostream& out, const RecordedCall& recorded) {
    out << "{" << int{recorded.call.module} << ", " << int{recorded.call.method} << "} " << recorded.instance << " [";
    for (const std::uint8_t byte : recorded.arguments) {
        out << " " << int{byte};
    }
    return out << " ]";
}

struct Recorder {
    using Key = std::pair<std::uint8_t, std::uint8_t>;
    std::vector<RecordedCall> calls;
    std::map<Key, std::size_t> argumentBytes;  // per method: argument bytes to keep
    std::map<Key, Behaviour> behaviours;
    std::vector<AnswerAddress> pendingAnswers;

    Result record(std::uint8_t module, std::uint8_t method, Instance instance, Argument argument) {
        const Key key{module, method};
        RecordedCall recorded{{module, method}, instance, {}};
        if (argument != kNoArgument && argumentBytes.contains(key)) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(argument);
            recorded.arguments.assign(bytes, bytes + argumentBytes[key]);
        }
        calls.push_back(recorded);
        const auto behaviour = behaviours.find(key);
        return behaviour != behaviours.end() ? behaviour->second(instance, argument) : kDone;
    }

    // The method keeps `bytes` argument bytes, takes the stored
    // AnswerAddress at `offset` of them and answers 6.
    void answersLater(CallIdentifier method, std::size_t bytes, std::size_t offset = 0) {
        argumentBytes[{method.module, method.method}] = bytes;
        behaviours[{method.module, method.method}] = [this, offset](Instance, Argument argument) {
            pendingAnswers.push_back(decodeAnswerAddress(reinterpret_cast<const std::uint8_t*>(argument) + offset));
            return kAnswerFollows;
        };
    }
};

inline Recorder* recorder = nullptr;

template <std::uint8_t Module, std::size_t Slot>
Result recordedSlot(Instance instance, Argument argument) {
    return recorder->record(Module, static_cast<std::uint8_t>(Slot), instance, argument);
}

template <std::uint8_t Module, std::size_t... Slot>
constexpr std::array<Method, sizeof...(Slot)> recordedSlots(std::index_sequence<Slot...>) {
    return {recordedSlot<Module, Slot>...};
}

template <std::uint8_t Module>
inline constexpr std::array<Method, 48> recordedTable = recordedSlots<Module>(std::make_index_sequence<48>{});

template <std::uint8_t Module>
inline const ModuleDescriptor recordedModule = describeModule(kModuleKind, kAllMethodsLocked, recordedTable<Module>);

// The modules whose methods the sequences call.
inline constexpr std::array<std::uint8_t, 10> kRecordedModules{1, 13, 14, 15, 16, 19, 29, 37, 41, 129};

class SequenceTest : public FrameworkTest {
protected:
    explicit SequenceTest(bool tickProcess = false) : FrameworkTest(tickProcess) {}

    void SetUp() override {
        FrameworkTest::SetUp();
        recorder = &calls;
        registerModule(kCodeModule, &codeDescriptor);
        registerModule(kAutomatModule, &automatDescriptor);
        registerRecorded(std::make_index_sequence<kRecordedModules.size()>{});
        ASSERT_EQ(automat_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(automat_install(kWholeModule, kNoArgument), kDone);
        for (std::uint16_t instance = 0; instance < table.size(); ++instance) {
            table[instance] = kEmpty.definition(instance);
        }
    }

    template <std::size_t... I>
    static void registerRecorded(std::index_sequence<I...>) {
        (registerModule(kRecordedModules[I], &recordedModule<kRecordedModules[I]>), ...);
    }

    void TearDown() override {
        for (const std::uint8_t module : kRecordedModules) {
            registerModule(module, nullptr);
        }
        registerModule(kCodeModule, nullptr);
        registerModule(kAutomatModule, nullptr);
        recorder = nullptr;
    }

    // Initialises Code and installs every instance of the table.
    Result install(const SequenceTable& sequences) {
        code_useSequenceTable(sequences);
        EXPECT_EQ(code_init(kWholeModule, kNoArgument), kDone);
        return code_install(kWholeModule, kNoArgument);
    }

    Result install() { return install(table); }

    Result start(Instance instance, AnswerAddress answer = kNoAnswer) {
        return inCall([&] { return code_start(instance, argumentOf(&answer)); });
    }

    // Delivers an answer as the answering module would, from a later call.
    Result answer(const AnswerAddress& address, Result result = kDone) {
        return inCall([&] { return answerTo(address, AnswerRecord{result, address.tag, kAnswerKindDone, -1}); });
    }

    // Answers the oldest pending answer.
    Result answerNext() {
        const AnswerAddress address = calls.pendingAnswers.front();
        calls.pendingAnswers.erase(calls.pendingAnswers.begin());
        return answer(address);
    }

    static constexpr AnswerAddress kNoAnswer{kNobodyAnswered, 0xFF, kNone, 0};
    static constexpr auto kEmpty = SequenceImage<16>{}.element(0, kCodeNop, kWholeModule, {}, SEQ_LAST);

    Recorder calls;
    SequenceTable table{};
};

}  // namespace kernel::testing
