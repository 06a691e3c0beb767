// An editor session against the real screen parameters and parameter
// store: the limits, the check and the transfer are answered by the store
// through the dispatcher loop, and the typed value ends in the store, where
// the receiver side's drain hears it.

#include <array>
#include <cstring>

#include "input/editing/editor.h"
#include "input/editing/editor_subclass.h"
#include "input/editing/entry_subclasses.h"
#include "kernel/machines/automaton.h"
#include "paramdb/units/unit.h"
#include "tests/paramdb/screen_parameter_store_fixture.h"

namespace input::testing {
namespace editor_store_test {

using namespace kernel;
using paramdb::testing::StoreAnswers;

constexpr std::int16_t kTypedKey = '3';
constexpr Instance kEditor = 8;
constexpr std::int16_t kElement = 7;

// Types 3 on its key.
struct TypingSubclass {
    static Result init(const EditorSubclassSlot&, const EditorServiceTable*) { return kDone; }
    static Result install(const EditorSubclassSlot&, EditRecord& record) {
        // The limit record is taken from the edit record's area, so each install reserves it anew
        // and remove has nothing to give back.
        record.limits = static_cast<LimitRecord*>(editor_reserveArea(record, sizeof(LimitRecord)));
        return kDone;
    }
    static Result remove(const EditorSubclassSlot&, EditRecord&) { return kDone; }
    static Result test(const EditorSubclassSlot&, EditRecord&, const KeyEvent&) { return 10; }
    static Result process(const EditorSubclassSlot&, EditRecord& record, const KeyEvent& key) {
        // A key other than 3 is answered kDone with the record untouched, so value and changed
        // flag are set together or not at all.
        if (key.keyCode == kTypedKey) {
            record.value.value.integer = 3;
            record.editFlags |= EditFlag::changed;
        }
        return kDone;
    }
};
constexpr EditorSubclassDescriptor kTyping{TypingSubclass::init,   TypingSubclass::install, TypingSubclass::remove,
                                           TypingSubclass::remove, TypingSubclass::test,    TypingSubclass::process, nullptr};

// The receiver side's drains: limits 0 to 3, every proposed value taken,
// every change heard and answered.
std::vector<paramdb::DrainEvent> changesHeard;

// One callback serves as limit, check and value drain and tells the three apart by event->kind. A
// change is noted and answered at once; a limit query gets the two limits; a check falls through
// with the proposed value handed back unaltered, which accepts it.
std::int16_t answerDrain(std::int16_t, const paramdb::DrainEvent* event) {
    if (event->kind == paramdb::EventKind::valueChanged) {
        changesHeard.push_back(*event);
        paramdb::DrainResult heard{event->kind, event->first, event->last, 0, 0, nullptr, nullptr, 0, 0, 0};
        return paramdb::userbase_sendResult(event->parameter, argumentOf(&heard));
    }
    // The limits are static because the result carries bare pointers to their bytes, and these
    // must stay valid after this call has returned.
    static const std::array<std::int16_t, 2> limits{0, 3};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(limits.data());
    // The size 2 is that of one std::int16_t element, and event->value as first data returns what
    // was proposed.
    paramdb::DrainResult result{event->kind, event->first, event->last, 0, 2, event->value, nullptr, 0, 0, 0};
    if (event->kind == paramdb::EventKind::limitQuery) {
        result.firstData = bytes;
        // The lower limit 0 lies at byte 0 and the upper limit 3 at byte 2, so the typed 3 sits
        // exactly on the upper limit and must still be accepted.
        result.secondData = bytes + 2;
    }
    return paramdb::userbase_sendResult(event->parameter, argumentOf(&result));
}

// Adds the Editor's needs to the store fixture: a probe for the automaton module and the small
// typing subclass in place of the real number subclass. Both are process-wide settings, so
// TearDown puts them back before the base fixture is taken down.
class EditorThroughStore : public paramdb::testing::ScreenParameterThroughStore {
protected:
    void SetUp() override {
        ScreenParameterThroughStore::SetUp();
        registerModule(kAutomatModule, &kernel::testing::probeDescriptor<kernel::testing::testProbe>);
        editor_useSubclass(SubclassKind::number, &kTyping);
    }
    void TearDown() override {
        // Without this the typing subclass would stay in force for whichever test of the program
        // runs next.
        editor_useSubclass(SubclassKind::number, &numberEntryDescriptor);
        registerModule(kAutomatModule, nullptr);
        ScreenParameterThroughStore::TearDown();
    }

    // With no arguments the request names no parameter and key 0, which is the form used for
    // stopping; starting fills in the parameter and typing fills in the key.
    EditorSessionRequest request(std::int16_t first = kNone, std::int16_t key = 0) const {
        return {{}, first, kNone, KeyEvent{key, 0, 0, 0}, answerAddress};
    }
};

// The session runs as a chain of answers. The install answer sets up the drains and starts the
// session, the limits' answer runs started, and the answer to check and transfer runs stopped.
// StoreAnswers::next is the link, so each step sets it before the call whose late answer it waits
// for.
TEST_F(EditorThroughStore, ATypedValueIsLimitedCheckedAndTransferredToTheStore) {
    std::vector<std::int16_t> stored;
    std::vector<paramdb::DrainEvent> drained;
    std::vector<Result> results;
    // A start value of 0xFF keeps a stopped step that never ran from passing for a disable count
    // of 0.
    std::uint8_t heldAtEnd = 0xFF;
    EditorSessionRequest start = request(static_cast<std::int16_t>(PAR_MEMORY_STATE));
    EditorSessionRequest typed = request(kNone, kTypedKey);
    EditorSessionRequest stop = request();
    // The session is prepared for element 7, which is why the store is read at that element and
    // the drain must report it as the first one changed.
    EditorPrepareRecord prepare{0, kElement, 0, 0, kNone, kNone, 0, kNone};
    // Everything to be judged is copied out while the loop still runs; the expectations after the
    // loop work on these copies.
    const auto stopped = [&](const AnswerRecord&) {
        stored = get<std::int16_t>(PAR_MEMORY_STATE, kElement);
        drained = changesHeard;
        heldAtEnd = dispatcher_disableCount(kSpecialInstance);
        endLoop();
    };
    const auto started = [&](const AnswerRecord&) {
        results.push_back(editor_inputKey(kEditor, argumentOf(&typed)));
        // The typed key was answered at once and needed no link in the chain; stopping is what
        // answers later, so next changes only here.
        StoreAnswers::next = stopped;
        results.push_back(editor_stopSession(kEditor, argumentOf(&stop)));
    };
    StoreAnswers::next = [&](const AnswerRecord& installed) {
        // A failed install must end the loop itself, as no later step would. The results then stay
        // empty and the comparison after the loop reports it.
        if (installed.result != 0) {
            endLoop();
            return;
        }
        const paramdb::Drain drain{paramdb::DrainClass::Callback, answerDrain, 0, 0};
        ASSERT_EQ(paramdb::userbase_setLimitDrain(PAR_MEMORY_STATE, argumentOf(&drain)), kDone);
        ASSERT_EQ(paramdb::userbase_setCheckDrain(PAR_MEMORY_STATE, argumentOf(&drain)), kDone);
        ASSERT_EQ(paramdb::userbase_setValueDrain(PAR_MEMORY_STATE, argumentOf(&drain)), kDone);
        // The vector is shared by both tests, so it is emptied before the session starts and holds
        // only what this session changes.
        changesHeard.clear();
        ASSERT_EQ(editor_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(editor_install(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(editor_prepareSession(kEditor, argumentOf(&prepare)), kDone);
        StoreAnswers::next = started;
        results.push_back(editor_startSession(kEditor, argumentOf(&start)));
    };
    runFrameworkProcess([&] {
        ASSERT_EQ(paramdb::parameter_install(kWholeModule, argumentOf(&installOrder)), kAnswerFollows);
    });
    EXPECT_EQ(results, (std::vector<Result>{kAnswerFollows, kDone, kAnswerFollows}))
        << "the limits, then the check and the transfer are answered later";
    EXPECT_EQ(stored, std::vector<std::int16_t>{3}) << "stored by the store";
    ASSERT_FALSE(drained.empty()) << "the receiver side's drain heard the change";
    EXPECT_EQ(drained.back().first, kElement);
    EXPECT_EQ(editor_machineState(kEditor), 0);
    EXPECT_EQ(heldAtEnd, 0) << "key input is served again";
}


// The receiver side of the frequency: limits 10 kHz to 3 GHz in Hz, every
// proposed value taken, every change heard.
std::int16_t frequencyDrain(std::int16_t, const paramdb::DrainEvent* event) {
    if (event->kind == paramdb::EventKind::valueChanged) {
        changesHeard.push_back(*event);
        paramdb::DrainResult heard{event->kind, event->first, event->last, 0, 0, nullptr, nullptr, 0, 0, 0};
        return paramdb::userbase_sendResult(event->parameter, argumentOf(&heard));
    }
    // The limits are unsigned because 3000000000 is beyond the signed 32-bit maximum of
    // 2147483647. Each takes 4 bytes, so the upper one starts at byte 4.
    static const std::array<std::uint32_t, 2> limits{10000, 3000000000u};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(limits.data());
    paramdb::DrainResult result{event->kind, event->first, event->last, 0, 4, event->value, nullptr, 0, 0, 0};
    if (event->kind == paramdb::EventKind::limitQuery) {
        result.firstData = bytes;
        result.secondData = bytes + 4;
    }
    return paramdb::userbase_sendResult(event->parameter, argumentOf(&result));
}

TEST_F(EditorThroughStore, TheKnobStepsTheFrequencyByItsStepIntoTheStore) {
    constexpr Instance kFrequencyKnob = 6;  // fixed point in kHz, saves every step
    // SetUp has put in the typing subclass; stepping needs the real one, and it has to be in place
    // before editor_init runs in the loop.
    editor_useSubclass(SubclassKind::number, &numberEntryDescriptor);
    // The step is kept in Hz and taken in kHz.
    registerModule(paramdb::kUnitModule, &paramdb::unitDescriptor);
    std::vector<std::uint32_t> stored;
    std::vector<Result> results;
    EditorSessionRequest start = request(static_cast<std::int16_t>(PAR_FREQUENCY));
    // For the roll group the key code is the count of steps, so this is one turn by three and not
    // a digit 3.
    EditorSessionRequest knob{{}, kNone, kNone, KeyEvent{3, KeyGroup::roll, 0, 0}, answerAddress};
    EditorSessionRequest stop = request();
    // The store is read before the session is stopped, which shows that the step itself was
    // transferred. Nothing is then left to transfer, so stopping answers kDone at once, unlike in
    // the typing test.
    const auto stepped = [&](const AnswerRecord&) {
        stored = get<std::uint32_t>(PAR_FREQUENCY);
        results.push_back(editor_stopSession(kFrequencyKnob, argumentOf(&stop)));
        endLoop();
    };
    const auto started = [&](const AnswerRecord&) {
        StoreAnswers::next = stepped;
        results.push_back(editor_inputKey(kFrequencyKnob, argumentOf(&knob)));
    };
    StoreAnswers::next = [&](const AnswerRecord& installed) {
        if (installed.result != 0) {
            endLoop();
            return;
        }
        const paramdb::Drain drain{paramdb::DrainClass::Callback, frequencyDrain, 0, 0};
        ASSERT_EQ(paramdb::userbase_setLimitDrain(PAR_FREQUENCY, argumentOf(&drain)), kDone);
        ASSERT_EQ(paramdb::userbase_setCheckDrain(PAR_FREQUENCY, argumentOf(&drain)), kDone);
        ASSERT_EQ(paramdb::userbase_setValueDrain(PAR_FREQUENCY, argumentOf(&drain)), kDone);
        changesHeard.clear();
        ASSERT_EQ(editor_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(editor_install(kWholeModule, kNoArgument), kDone);
        StoreAnswers::next = started;
        results.push_back(editor_startSession(kFrequencyKnob, argumentOf(&start)));
    };
    runFrameworkProcess([&] {
        ASSERT_EQ(paramdb::parameter_install(kWholeModule, argumentOf(&installOrder)), kAnswerFollows);
    });
    EXPECT_EQ(results, (std::vector<Result>{kAnswerFollows, kAnswerFollows, kDone}))
        << "the limits, then the step's check and transfer answer later";
    EXPECT_EQ(stored, std::vector<std::uint32_t>{100075000}) << "100 MHz and three steps of 25 kHz";
    EXPECT_FALSE(changesHeard.empty()) << "the receiver side heard the new frequency";
    EXPECT_EQ(editor_machineState(kFrequencyKnob), 0);
    // Only this test registers the real unit module, so it is taken out here and not in TearDown.
    registerModule(paramdb::kUnitModule, nullptr);
}

}  // namespace editor_store_test
}  // namespace input::testing
