// Editor sessions from start to end through the editor machine, driven by a
// scripted subclass that puts exact values and flags into the record (a
// value no key could type, a mark set by hand) to reach each of the Editor's
// paths, with a parameter stand-in that answers at once or later and a
// notice that asks the user. The real subclasses' sessions are in
// number_entry_test.cpp and text_entry_test.cpp.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "input/editing/editor.h"
#include "input/editing/editor_machine.h"
#include "input/editing/editor_state.h"
#include "input/editing/editor_subclass.h"
#include "input/editing/entry_subclasses.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/error_store.h"
#include "kernel/machines/memory_list.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/protection/protection_orders.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "screens/screen_object.h"
#include "tests/input/fake_modules.h"

namespace input::testing {
namespace editor_session_test {

using namespace kernel;

// start() passes this number as the request's first field. The other requests leave kNone there,
// except the hand-over, which puts the target editor in the same field.
constexpr std::int16_t kEditedParameter = 200;
constexpr Instance kNumberEditor = 8;  // checks, asks corrections, transfer answered later
constexpr std::int16_t kDigitKey = '7';
constexpr std::int16_t kSaveKey = 13;

// The scripted subclass: a digit key makes the value 1234, the save key asks
// the Editor to save.
struct Script {
    // Filled by init and read by process, and by the limit check test, which calls checkLimits
    // through it directly from its hook.
    static inline const EditorServiceTable* services = nullptr;
    // Static, so a changed value outlives the test that set it. SetUp and TearDown leave it alone,
    // which is why each test or path that sets 700 puts 1234 back at its end.
    static inline std::int32_t typed = 1234;
    // Runs on the digit key in place of typing, when set.
    static inline std::function<void(EditRecord&)> onDigit;

    static Result init(const EditorSubclassSlot&, const EditorServiceTable* table) {
        services = table;
        return kDone;
    }
    static Result install(const EditorSubclassSlot&, EditRecord& record) {
        // The limit record lives in the session's own area, not in the script. A null pointer
        // means the area had no room, and it is turned into areaFull so that the failure reaches
        // the Editor as a result.
        record.limits = static_cast<LimitRecord*>(editor_reserveArea(record, sizeof(LimitRecord)));
        return record.limits == nullptr ? Result{EditorCode::areaFull} : kDone;
    }
    static Result remove(const EditorSubclassSlot&, EditRecord&) { return kDone; }
    static Result test(const EditorSubclassSlot&, EditRecord&, const KeyEvent&) { return 10; }
    static Result process(const EditorSubclassSlot&, EditRecord& record, const KeyEvent& key) {
        // The hook takes the place of typing altogether: with onDigit set, neither the value nor
        // the changed mark is touched here, so the hook has to write whatever its test needs.
        if (key.keyCode == kDigitKey && onDigit) {
            onDigit(record);
        } else if (key.keyCode == kDigitKey) {
            // Written straight into the record with no check, so a value such as 1234 can stand
            // above the upper limit of 1000 until a save or a stop looks at it.
            record.value.value.integer = typed;
            record.editFlags |= EditFlag::changed;
        }
        // The result of saveValue is handed on unchanged. A transfer that answers later therefore
        // shows up as kAnswerFollows at the caller of the key method.
        if (key.keyCode == kSaveKey) return services->saveValue(record.context);
        return kDone;
    }
};
// The same do-nothing remove routine fills two slots, since the script keeps nothing that would
// need clearing, and the last slot stays empty.
constexpr EditorSubclassDescriptor kScript{Script::init,   Script::install, Script::remove,
                                           Script::remove, Script::test,    Script::process, nullptr};

// The answers the requesters got: the requester's instance and the kind.
struct Answers {
    std::vector<std::uint8_t> kinds;
    std::vector<Instance> requesters;
};
// Global because requesterRoutine is a plain function with no access to the fixture. SetUp empties
// it, so a test sees only the answers of its own sessions.
Answers requesterAnswers;

Result requesterRoutine(Instance instance, Argument argument) {
    // Both lists grow together, so the same index in kinds and requesters belongs to one answer.
    // Comparing a whole list also shows that no second answer came.
    requesterAnswers.kinds.push_back(recordAt<const AnswerRecord>(argument).kind);
    requesterAnswers.requesters.push_back(instance);
    return kDone;
}

class EditorSessionTest : public InputModuleTest {
public:
    void SetUp() override {
        InputModuleTest::SetUp();
        requesterAnswers = {};
        // TearDown takes the same three numbers out again; a module added here has to be added to
        // its list too.
        for (const std::uint8_t module : {std::uint8_t{13}, std::uint8_t{27}, std::uint8_t{29}}) {
            registerModule(module, &kernel::testing::probeDescriptor<kernel::testing::testProbe>);
        }
        fake(fakeParameter, 26) = [this](Instance, Argument argument) {
            auto& access = recordAt<ParameterReadAccess>(argument);
            // Read from the fixture at each call, so a test can set 0x20 to have a start refused
            // and set 0 again to let the next one through.
            access.attribute = attribute;
            if (access.valueType == 4) {
                std::strncpy(static_cast<char*>(access.buffer), "ANT1", access.bufferSize);
            } else {
                std::memcpy(access.buffer, &stored, sizeof stored);
            }
            return kDone;
        };
        fake(fakeParameter, 27) = [](Instance, Argument argument) {
            recordAt<ParameterReferences>(argument).elementSize = 20;
            return kDone;
        };
        // Limits 0 and 1000 (upper first) in the kind asked for.
        fake(fakeParameter, 33) = [](Instance, Argument argument) {
            auto& order = recordAt<paramdb::ParameterLimitOrder>(argument);
            order.result = 0;
            // The limits are raw bytes, and the index counts in units of the value's own size. For
            // a 32-bit integer 1000 goes to byte 0 and 0 to byte 4; for a double the second limit
            // starts at byte 8.
            const auto put = [&](std::size_t at, const auto& value) {
                std::memcpy(order.limits.data() + at * sizeof value, &value, sizeof value);
            };
            if (order.valueType == 0) {
                put(0, std::int32_t{1000});
                put(1, std::int32_t{0});
            } else if (order.valueType == 1) {
                put(0, 1000.0);
                put(1, 0.0);
            } else {
                put(0, FixedPoint{1000, 0});
                put(1, FixedPoint{0, 0});
            }
            // kHandedBack says that the answer already stands in the order, so no later call to
            // editor_paramAnswer is due for it.
            return kHandedBack;
        };
        // The corrected value is filled in whatever the verdict says. Whether the Editor uses it
        // depends on the verdict's class: with class 0 and a corrected value of 650, a typed 700
        // is still placed as 700.
        fake(fakeParameter, 32) = [this](Instance, Argument argument) {
            auto& order = recordAt<paramdb::ParameterCheckOrder>(argument);
            order.verdict = static_cast<std::int16_t>(verdict);
            std::memcpy(order.resultValue.data(), &corrected, sizeof corrected);
            // With checkLater set the session stays in state 20 until the test calls
            // answerParameter(41).
            return checkLater ? kAnswerFollows : kHandedBack;
        };
        // Keeps the last value written and counts the writes, so a test can tell a value that was
        // not placed from one that was placed twice.
        fake(fakeParameter, 23) = [this](Instance, Argument argument) {
            const auto& place = recordAt<const paramdb::ParameterPlaceAccess>(argument);
            std::memcpy(&placed, place.value, sizeof placed);
            ++places;
            return kDone;
        };
        // The transfer is left open each time. After a value is placed the session stands in state
        // 21 until the test calls answerParameter(50).
        fake(fakeParameter, 31) = [](Instance, Argument) { return kAnswerFollows; };
        // Notes the error number and leaves the question open. The test plays the user and answers
        // through answerNotice.
        kernel::testing::probes[kernel::testing::noticeProbe].methods[5] = [this](Instance, Argument argument) {
            shownErrors.push_back(recordAt<const UserErrorRequest>(argument).userError);
            return kAnswerFollows;
        };
        editor_useSubclass(SubclassKind::number, &kScript);
        ASSERT_EQ(editor_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(editor_install(kWholeModule, kNoArgument), kDone);
    }

    void TearDown() override {
        // A session that is merely editing holds no keys, so sessions may still run here. What
        // must not be left is an open question, an outstanding check or an outstanding transfer,
        // since each of these holds the keys.
        EXPECT_EQ(held(), 0) << "every session gives the keys back";
        // The hook is static and may refer to local variables of the test that set it, so it must
        // not outlive that test.
        Script::onDigit = nullptr;
        // The subclass choice is also kept outside the fixture, so the real number subclass is put
        // back for the tests that follow.
        editor_useSubclass(SubclassKind::number, &numberEntryDescriptor);
        for (const std::uint8_t module : {std::uint8_t{13}, std::uint8_t{27}, std::uint8_t{29}}) {
            registerModule(module, nullptr);
        }
        InputModuleTest::TearDown();
    }

    // Answers to this request go to requesterRoutine with the given requester instance. That
    // number comes back in requesterAnswers and tells whose request was answered.
    static EditorSessionRequest request(std::int16_t first = kNone, std::int16_t key = 0, Instance requester = 0) {
        return EditorSessionRequest{{}, first, kNone, KeyEvent{key, 0, 0, 0}, {requesterRoutine, 8, requester, 0}};
    }
    Result start(Instance editor = kNumberEditor) {
        EditorSessionRequest r = request(kEditedParameter);
        return editor_startSession(editor, argumentOf(&r));
    }
    // The requester can be set apart from the default 0, so that a test can see whether a refused
    // key displaced the requester already waiting.
    Result key(std::int16_t code, Instance editor = kNumberEditor, Instance requester = 0) {
        EditorSessionRequest r = request(kNone, code, requester);
        return editor_inputKey(editor, argumentOf(&r));
    }
    // Runs any session method that takes the common request. The last argument is needed only for
    // a hand-over, where it names the editor that takes the session.
    Result call(Method session, Instance editor = kNumberEditor, std::int16_t first = kNone) {
        EditorSessionRequest r = request(first);
        return session(editor, argumentOf(&r));
    }
    // The kind is the user's choice: 1 refuses the correction and goes on editing, 2 ends the
    // entry, 3 takes the corrected value.
    static Result answerNotice(std::uint8_t kind, Instance editor = kNumberEditor) {
        AnswerRecord answer{kDone, 63, kind, kNoAnswerData};
        return editor_userErrorAnswer(editor, argumentOf(&answer));
    }
    // The step says which order is being answered: 41 is the parameter check and 50 the transfer.
    // It must match what the session waits for; an answer to an order that is not open leaves the
    // state as it is.
    static Result answerParameter(std::uint16_t step, Instance editor = kNumberEditor) {
        AnswerRecord answer{kDone, step, 10, kNoAnswerData};
        return editor_paramAnswer(editor, argumentOf(&answer));
    }
    // A count and not a flag: 1 means that one hold on the keys is open, 0 that keys flow again.
    static std::uint8_t held() { return dispatcher_disableCount(kSpecialInstance); }

    std::uint8_t attribute = 0;
    std::int32_t stored = 500;
    std::int32_t placed = 0;
    int places = 0;
    bool checkLater = false;
    std::uint16_t verdict = 0;
    std::int32_t corrected = 0;
    std::vector<std::int16_t> shownErrors;
};

// Verdict is 0 here, so the parameter check has no objection and error 120 comes from the Editor's
// own limit check. The stop finds 1234 above 1000, asks, and on answer 3 places 1000. The session
// then waits in state 21 and becomes free with the transfer's answer.
TEST_F(EditorSessionTest, AValueAboveItsLimitIsCorrectedOnTheUsersWordPlacedAndTransferred) {
    ASSERT_EQ(start(), kDone);
    EXPECT_EQ(editor_machineState(kNumberEditor), EditorMachineState::editing);
    ASSERT_EQ(key(kDigitKey), kDone);
    ASSERT_EQ(call(editor_stopSession), kAnswerFollows) << "1234 lies above the upper limit 1000";
    EXPECT_EQ(shownErrors, std::vector<std::int16_t>{120});
    EXPECT_EQ(held(), 1) << "keys wait while the question is open";
    ASSERT_EQ(answerNotice(3), kDone) << "the user takes the corrected value";
    EXPECT_EQ(placed, 1000);
    EXPECT_EQ(editor_machineState(kNumberEditor), 21) << "waiting for the transfer's answer";
    ASSERT_EQ(answerParameter(50), kDone);
    EXPECT_EQ(editor_machineState(kNumberEditor), EditorMachineState::free);
    // Exactly one answer for the whole session: neither the start nor the key leaves an answer of
    // its own behind.
    EXPECT_EQ(requesterAnswers.kinds, std::vector<std::uint8_t>{EditorAnswerKind::done});
    EXPECT_EQ(held(), 0);
}

// The key automata call the key method with their own call record.
TEST_F(EditorSessionTest, AKeyFromTheKeyAutomatonReachesTheSession) {
    ASSERT_EQ(start(), kDone);
    // This is another type than the request key() sends, yet the key method has to find the key
    // code in it. If it did not, no 1234 would be typed and the stop below would raise no
    // question.
    const kernel::AutomatonCallArgs fromAutomaton{kNone, kNone, kernel::AutomatonKey{kDigitKey, 0, 0, 0},
                                                  {kernel::kNobodyAnswered, 0, 0, 0}, 3};
    ASSERT_EQ(editor_inputKey(kNumberEditor, argumentOf(&fromAutomaton)), kDone);
    ASSERT_EQ(call(editor_stopSession), kAnswerFollows) << "the digit typed 1234, above the upper limit";
    EXPECT_EQ(shownErrors, std::vector<std::int16_t>{120});
    // Answer 1 only closes the question and returns to editing, so a break is still needed to end
    // the session.
    ASSERT_EQ(answerNotice(1), kDone);
    ASSERT_EQ(call(editor_breakSession), kDone);
}

// One path: the steps to run, then the state of editor 8 and the number of placed values expected
// after them. The steps check for themselves whatever concerns other editors or states on the way.
struct PathCase {
    const char* what;
    std::function<void(EditorSessionTest&)> steps;
    std::uint16_t endState;
    int places;
};

// The parameter is an index into pathCases(), not the case itself, so the table and the range at
// the instantiation have to agree in length.
class EditorPathTest : public EditorSessionTest, public ::testing::WithParamInterface<std::size_t> {};

const std::vector<PathCase>& pathCases() {
    static const std::vector<PathCase> cases{
        {"a stop before any input saves nothing",
         [](EditorSessionTest& t) {
             // No key came, so the changed mark is not set. The stop has nothing to place and
             // returns kDone at once instead of kAnswerFollows.
             ASSERT_EQ(t.start(), kDone);
             ASSERT_EQ(t.call(editor_stopSession), kDone);
         },
         EditorMachineState::free, 0},
        {"a value inside the limits is saved by the subclass's own request",
         [](EditorSessionTest& t) {
             // 700 lies between 0 and 1000, so no question comes up. A save asked for by the
             // subclass leaves the session editing after the transfer's answer, whereas a stop
             // would end it.
             Script::typed = 700;
             ASSERT_EQ(t.start(), kDone);
             ASSERT_EQ(t.key(kDigitKey), kDone);
             ASSERT_EQ(t.key(kSaveKey), kAnswerFollows) << "the transfer answers later";
             ASSERT_EQ(t.answerParameter(50), kDone);
             Script::typed = 1234;
         },
         EditorMachineState::editing, 1},
        {"the user refuses the correction and goes on editing",
         [](EditorSessionTest& t) {
             ASSERT_EQ(t.start(), kDone);
             ASSERT_EQ(t.key(kDigitKey), kDone);
             ASSERT_EQ(t.call(editor_stopSession), kAnswerFollows);
             ASSERT_EQ(t.answerNotice(1), kDone);
         },
         EditorMachineState::editing, 0},
        {"keys are ignored while suspended; the session resumes",
         [](EditorSessionTest& t) {
             Script::typed = 700;
             ASSERT_EQ(t.start(), kDone);
             ASSERT_EQ(t.key(kDigitKey), kDone);
             ASSERT_EQ(t.call(editor_suspendSession), kDone);
             EXPECT_EQ(editor_machineState(kNumberEditor), EditorMachineState::suspended);
             // A suspended session takes the key with kDone and does nothing with it, while a key
             // during an open question is refused with inputRefused. The value typed before the
             // suspension survives, so the stop after the resume places it once.
             ASSERT_EQ(t.key(kDigitKey), kDone);
             ASSERT_EQ(t.call(editor_resumeSession), kDone);
             ASSERT_EQ(t.call(editor_stopSession), kAnswerFollows);
             ASSERT_EQ(t.answerParameter(50), kDone);
             Script::typed = 1234;
         },
         EditorMachineState::free, 1},
        {"a break while the check answer is outstanding drops the late answer",
         [](EditorSessionTest& t) {
             Script::typed = 700;
             // The check leaves its answer open, so the stop halts in state 20, where a suspend is
             // not allowed. The break frees the editor at once but the hold on the keys stays
             // until step 41 arrives, and that late answer places nothing.
             t.checkLater = true;
             ASSERT_EQ(t.start(), kDone);
             ASSERT_EQ(t.key(kDigitKey), kDone);
             ASSERT_EQ(t.call(editor_stopSession), kAnswerFollows);
             EXPECT_EQ(editor_machineState(kNumberEditor), 20);
             EXPECT_EQ(t.call(editor_suspendSession), MachineCode::inputOutOfRange);
             ASSERT_EQ(t.call(editor_breakSession), kDone);
             EXPECT_EQ(t.held(), 1) << "keys wait for the late answer";
             ASSERT_EQ(t.answerParameter(41), kDone);
             Script::typed = 1234;
         },
         EditorMachineState::free, 0},
        {"a session handed over is stopped through its starter and ends there",
         [](EditorSessionTest& t) {
             ASSERT_EQ(t.start(13), kDone);
             // The session moves from editor 13 to editor 14, and 13 becomes free. A break sent to
             // 13 still finds its way to 14. The end state in this row concerns editor 8, which is
             // not started here, so the steps check 13 and 14 themselves.
             ASSERT_EQ(t.call(editor_switchSession, 13, 14), kDone);
             EXPECT_EQ(editor_machineState(14), EditorMachineState::editing);
             EXPECT_EQ(editor_machineState(13), EditorMachineState::free);
             ASSERT_EQ(t.call(editor_breakSession, 13), kDone);
             EXPECT_EQ(editor_machineState(14), EditorMachineState::free);
         },
         EditorMachineState::free, 0},
        {"a parameter that cannot be changed is refused with a notice",
         [](EditorSessionTest& t) {
             t.attribute = 0x20;
             // The refusal is complete when start returns: the notice needs no answer, the editor
             // is free and the keys are not held.
             ASSERT_EQ(t.start(), kRefusedWithUserError);
             EXPECT_EQ(t.shownErrors, std::vector<std::int16_t>{125});
         },
         EditorMachineState::free, 0},
    };
    return cases;
}

TEST_P(EditorPathTest, RunsFromStartToItsEndAndGivesTheKeysBack) {
    const PathCase& path = pathCases()[GetParam()];
    SCOPED_TRACE(path.what);
    path.steps(*this);
    EXPECT_EQ(editor_machineState(kNumberEditor), path.endState);
    EXPECT_EQ(places, path.places);
    // Paths that end while editing are broken off here, after their state has been compared, so
    // that the checks below hold for each path alike.
    if (path.endState == EditorMachineState::editing) {
        ASSERT_EQ(call(editor_breakSession), kDone);
    }
    EXPECT_EQ(held(), 0);
    // The path with the unchangeable parameter leaves 0x20 behind, which would have the five
    // starts below refused.
    attribute = 0;
    // Every record went back to its pool: five sessions can run at once.
    for (Instance editor = 8; editor < 13; ++editor) EXPECT_EQ(start(editor), kDone) << editor;
}

// The end of the range is the number of rows in pathCases(), now seven. A row added there does not
// run until this number grows with it.
INSTANTIATE_TEST_SUITE_P(Paths, EditorPathTest, ::testing::Range<std::size_t>(0, 7));

TEST_F(EditorSessionTest, TheMachineTablePassesTheMachinesCheckAndRequestsOutsideTheTableAreRefused) {
    ASSERT_EQ(start(), kDone);
    // Each refusal up to the break leaves the running session in place, so the requests can follow
    // one another without a new start.
    EXPECT_EQ(call(editor_resumeSession), EditorCode::inputRefused) << "resume of a session that runs";
    EXPECT_EQ(editor_remove(kNumberEditor, kNoArgument), EditorCode::busy);
    EXPECT_EQ(start(1), EditorCode::notPrepared) << "editor 1 starts only once prepared";
    screens::ControlArgument control{8, kNone, kNone, {}, 3, 2, 0, kNone, 0};
    EXPECT_EQ(editor_control(kNumberEditor, argumentOf(&control)), EditorCode::controlReserved);
    // Code 0 builds the editor for its menu, and only then does the construct kind matter; the
    // order above was refused for its code 8 already.
    control.code = 0;
    control.constructKind = 4;
    EXPECT_EQ(editor_control(kNumberEditor, argumentOf(&control)), EditorCode::badConstructKind);
    ASSERT_EQ(call(editor_breakSession), kDone);
    EXPECT_EQ(held(), 0);
}


namespace {

// The limit check as the number subclass asks for it: limits 0..1000.
struct LimitCase {
    const char* what;
    // The editor is chosen for its roll settings: 8 does not roll, 9 wraps round, 16 marks the
    // lower limit, 17 the upper one and 18 either.
    Instance editor;
    std::int32_t value;
    std::uint32_t editFlags;
    // The value's status before the check. Bit 0x08 marks the upper limit and 0x10 the lower one;
    // 0x18 sets both.
    std::uint8_t status;
    Result result;
    std::int32_t corrected;
    // Set only when a roll wraps: 1 after passing the upper limit, 2 after passing the lower one.
    std::uint8_t limitHit;
    std::uint8_t marks;
};

// The roll flag alone means a step down; a step up needs rolledUp as well.
constexpr std::uint32_t kRoll = EditFlag::rollStep;
constexpr std::uint32_t kRollUp = EditFlag::rollStep | EditFlag::rolledUp;

}  // namespace

TEST_F(EditorSessionTest, TheLimitCheckCorrectsWrapsAndMarksByTheEditorsFlags) {
    // A value of -5 with the roll flag shows the difference between editors. Editor 9 wraps it to
    // 1000 and notes limit hit 2; editor 16 corrects it to 0 and sets mark 0x10. Both report 120.
    // A value that already carries a mark, such as 5000 with 0x18 on editor 8, passes without a
    // limit check.
    const LimitCase cases[] = {
        {"inside", 8, 500, 0, 0, kDone, 0, 0, 0},
        {"at the upper limit", 8, 1000, 0, 0, kDone, 0, 0, 0},
        {"above", 8, 1234, 0, 0, 120, 1000, 0, 0},
        {"below", 8, -5, 0, 0, 120, 0, 0, 0},
        {"a marked value is not checked", 8, 5000, 0, 0x18, kDone, 0, 0, 0x18},
        {"a roll below wraps to the upper limit", 9, -5, kRoll, 0, 120, 1000, 2, 0},
        {"a roll above wraps to the lower limit", 9, 1005, kRollUp, 0, 120, 0, 1, 0},
        {"a plain roll below marks the lower limit", 16, -5, kRoll, 0, 120, 0, 0, 0x10},
        {"a plain roll above marks nothing for a lower mark", 16, 1005, kRollUp, 0, 120, 1000, 0, 0},
        {"a plain roll above marks the upper limit", 17, 1005, kRollUp, 0, 120, 1000, 0, 0x08},
        {"either mark, below", 18, -5, kRoll, 0, 120, 0, 0, 0x10},
        {"either mark, above", 18, 1005, kRollUp, 0, 120, 1000, 0, 0x08},
        {"a typed value clears a mark the editor names", 16, 500, 0, 0x10, kDone, 0, 0, 0},
        {"a roll inside with a mark goes to the upper limit", 18, 500, kRoll, 0x08, kDone, 0, 0, 0},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The -1 stays if the hook does not run, so a key that fails to reach the script is not
        // taken for a check that passed.
        Result result = -1;
        EditRecord seen{};
        LimitRecord limits{};
        Script::onDigit = [&](EditRecord& record) {
            record.value.value.integer = c.value;
            record.value.status = c.status;
            record.editFlags |= c.editFlags;
            // Calls the service directly instead of stopping the session, so no question is opened
            // and the plain result of the limit check can be compared.
            result = Script::services->checkLimits(record.context, record);
            seen = record;
            // Copied apart from the record, because the record holds only a pointer to its limits,
            // and that area goes back to the pool when the session ends.
            limits = *record.limits;
        };
        ASSERT_EQ(start(c.editor), kDone);
        ASSERT_EQ(key(kDigitKey, c.editor), kDone);
        EXPECT_EQ(result, c.result);
        // The corrected value counts only when the check reports 120; the 0 in the other rows is a
        // filler.
        if (c.result == 120) {
            EXPECT_EQ(seen.corrected.value.integer, c.corrected);
        }
        EXPECT_EQ(limits.limitHit, c.limitHit);
        EXPECT_EQ(seen.value.status & 0x18, c.marks);
        // This row is recognised by its text, so renaming it would drop the check. The roll starts
        // at 500 with the upper mark set: the check clears the mark, writes 1000 into the value
        // itself and reports kDone, not a correction.
        if (std::string(c.what).find("roll inside") != std::string::npos) {
            EXPECT_EQ(seen.value.value.integer, 1000);
        }
        EXPECT_EQ(seen.editFlags & EditFlag::rollStep, 0u) << "the roll mark is used up";
        ASSERT_EQ(call(editor_breakSession, c.editor), kDone);
    }
    EXPECT_EQ(held(), 0);
}

// What a check answer does, by its class and the editor's question flag.
struct CheckCase {
    const char* what;
    Instance editor;
    // The refused underflow shows the packing: (1 << 5) | (5 << 2) is 52, which is reason 1 and
    // class 5, and gives notice 106. Class 7 with reason 0 is 28 and gives notice 105.
    std::uint16_t verdict;  // class in bits 2-4, reason in bits 5-9
    std::vector<std::int16_t> notices;
    int places;
    std::int32_t placed;
    std::uint16_t state;  // after the stop
};

TEST_F(EditorSessionTest, ACheckAnswerIsTakenAskedOrRefusedByItsClass) {
    // 700 lies inside the limits, so the Editor's own check stays silent and only the verdict
    // decides. 650 differs from both 700 and the stored 500, so the placed value shows which one
    // was taken.
    Script::typed = 700;
    corrected = 650;
    const CheckCase cases[] = {
        {"accepted", 8, 0, {}, 1, 700, 21},
        {"corrected silently", 8, 1 << 2, {}, 1, 650, 21},
        {"corrected with a message is asked", 8, 2 << 2, {129}, 0, 0, 22},
        {"correctable is asked", 8, 3 << 2, {137}, 0, 0, 22},
        {"without the question flag it is accepted unchanged", 21, 3 << 2, {}, 1, 700, 21},
        {"refused, underflow", 8, (1 << 5) | (5 << 2), {106}, 0, 0, 22},
        {"a dependence", 8, 4 << 2, {136}, 0, 0, 22},
        {"class 7 is refused", 8, 7 << 2, {105}, 0, 0, 22},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        verdict = c.verdict;
        // The rows share one fixture, so the traces of the row before have to be cleared before
        // each stop.
        places = 0;
        placed = 0;
        shownErrors.clear();
        ASSERT_EQ(start(c.editor), kDone);
        ASSERT_EQ(key(kDigitKey, c.editor), kDone);
        // The stop returns kAnswerFollows in each row, whether a transfer or a question is open.
        // The state tells them apart: 21 waits for the transfer, 22 for the user.
        EXPECT_EQ(call(editor_stopSession, c.editor), kAnswerFollows);
        EXPECT_EQ(shownErrors, c.notices);
        EXPECT_EQ(places, c.places);
        if (c.places != 0) {
            EXPECT_EQ(placed, c.placed);
        }
        EXPECT_EQ(editor_machineState(c.editor), c.state);
        if (c.state == 21) {
            ASSERT_EQ(answerParameter(50, c.editor), kDone);
        } else {
            ASSERT_EQ(answerNotice(2, c.editor), kDone) << "the user ends the entry";
        }
        EXPECT_EQ(editor_machineState(c.editor), EditorMachineState::free);
        EXPECT_EQ(held(), 0);
    }
    Script::typed = 1234;
}

TEST_F(EditorSessionTest, ARequestTheWaitingSessionRefusesLeavesItsRequesterAndFlagsAlone) {
    ASSERT_EQ(start(), kDone);
    ASSERT_EQ(key(kDigitKey), kDone);
    ASSERT_EQ(call(editor_stopSession), kAnswerFollows);
    // The key comes from requester 5 while the stop of requester 0 still waits for its answer. If
    // the refused key had entered its own requester, the final answer would go to 5 and the list
    // below would not be {0}.
    EXPECT_EQ(key(kDigitKey, kNumberEditor, 5), EditorCode::inputRefused) << "a key while the question is open";
    ASSERT_EQ(answerNotice(3), kDone);
    ASSERT_EQ(answerParameter(50), kDone);
    EXPECT_EQ(requesterAnswers.requesters, std::vector<Instance>{0}) << "the stop's requester is answered";
    EXPECT_EQ(requesterAnswers.kinds, std::vector<std::uint8_t>{EditorAnswerKind::done});
}

// Orders, keys and answers that come after their session ended (a list's
// step behind its time-out, a menu taken down after its edit, a transfer's
// answer behind a stop) find nothing to act on: they are dropped without a
// report, the keys come back once every answer has come, and the editor
// takes the next session.
struct LateCase {
    const char* what;
    std::function<void(EditorSessionTest&)> steps;
};

// The codes used here are 0 to build, 1 to take down, 2 to show, 3 to hide and 7 to end the edit.
// Construct kind 2 only builds the editor, while kind 7 also starts the session for the edited
// parameter.
screens::ControlArgument controlOrder(std::uint8_t code, std::int16_t constructKind = 2) {
    return {code, kNone, kNone, {}, 3, constructKind, 0, kEditedParameter, 0};
}

TEST_F(EditorSessionTest, WhatComesAfterItsSessionEndedIsDroppedWithoutAReport) {
    // Builds the steps for a session ended by the given action while its transfer is still open.
    // The action is copied into the returned steps, because they run only later, in the loop over
    // the cases. 700 is placed without a question, so the stop goes straight to state 21.
    const auto stopWhileTransferred = [](std::function<Result()> end) {
        return [end](EditorSessionTest& t) {
            ASSERT_EQ(t.start(), kDone);
            ASSERT_EQ(t.key(kDigitKey), kDone);
            ASSERT_EQ(t.call(editor_stopSession), kAnswerFollows);
            ASSERT_EQ(editor_machineState(kNumberEditor), 21) << "the value is sent, its transfer answers later";
            ASSERT_EQ(end(), kDone);
            EXPECT_EQ(editor_machineState(kNumberEditor), EditorMachineState::free);
            // The editor is free at once, but the hold on the keys belongs to the open transfer
            // and goes only with the answer to step 50.
            EXPECT_EQ(t.held(), 1) << "keys wait for the transfer's answer";
            ASSERT_EQ(t.answerParameter(50), kDone);
        };
    };
    const LateCase cases[] = {
        {"a second stop while the transfer is answered",
         stopWhileTransferred([this] { return call(editor_stopSession); })},
        {"the menu ends the edit while the transfer is answered", stopWhileTransferred([] {
             screens::ControlArgument end = controlOrder(7);
             return editor_control(kNumberEditor, argumentOf(&end));
         })},
        {"keys, a stop and a break after the session ended",
         [](EditorSessionTest& t) {
             ASSERT_EQ(t.start(), kDone);
             ASSERT_EQ(t.call(editor_breakSession), kDone);
             // On a free editor these requests return kDone and not a refusal, so a sender that is
             // late by one step need not know that the session is gone.
             EXPECT_EQ(t.key(kDigitKey), kDone);
             EXPECT_EQ(t.call(editor_stopSession), kDone);
             EXPECT_EQ(t.call(editor_stopSessionPreInput), kDone);
             EXPECT_EQ(t.call(editor_breakSession), kDone);
         }},
        {"answers after the session ended prepare and start nothing",
         [](EditorSessionTest& t) {
             ASSERT_EQ(t.start(), kDone);
             ASSERT_EQ(t.call(editor_breakSession), kDone);
             // In a waiting session kind 1 would lead back to editing. Here no session is left, so
             // the editor must stay free after each answer.
             for (const std::uint8_t kind : {std::uint8_t{1}, std::uint8_t{2}}) {
                 EXPECT_EQ(t.answerNotice(kind), kDone);
                 EXPECT_EQ(editor_machineState(kNumberEditor), EditorMachineState::free) << int{kind};
             }
             for (const std::uint16_t step : {std::uint16_t{39}, std::uint16_t{41}, std::uint16_t{50}}) {
                 EXPECT_EQ(t.answerParameter(step), kDone);
                 EXPECT_EQ(editor_machineState(kNumberEditor), EditorMachineState::free) << step;
             }
             screens::ControlArgument destruct = controlOrder(1);
             EXPECT_EQ(editor_control(kNumberEditor, argumentOf(&destruct)), kDone) << "its menu goes";
         }},
        {"a transfer's answer for a session that has gone on",
         [](EditorSessionTest& t) {
             ASSERT_EQ(t.start(), kDone);
             // No transfer is open, so the answer is swallowed, and the session must neither end
             // nor change its state.
             EXPECT_EQ(t.answerParameter(50), kDone);
             EXPECT_EQ(editor_machineState(kNumberEditor), EditorMachineState::editing);
             ASSERT_EQ(t.call(editor_breakSession), kDone);
         }},
        {"a menu told by the ending edit takes itself down at once",
         [](EditorSessionTest& t) {
             constexpr std::uint8_t kRegisterTermination = 37;
             screens::ControlArgument construct = controlOrder(0, 7);
             construct.owner = 9;
             ASSERT_EQ(editor_control(kNumberEditor, argumentOf(&construct)), kDone);
             // The probe sends the take-down order from inside the break, before the break has
             // returned. The editor must cope with this nested call and end up free; without the
             // order it would go back to the constructed state.
             kernel::testing::probes[kernel::testing::testProbe].methods[kRegisterTermination] = [](Instance,
                                                                                                   Argument) {
                 screens::ControlArgument destruct = controlOrder(1);
                 return editor_control(kNumberEditor, argumentOf(&destruct));
             };
             EXPECT_EQ(t.call(editor_breakSession), kDone);
             // Taken out again so that the sessions of later rows are not taken down by it.
             kernel::testing::probes[kernel::testing::testProbe].methods[kRegisterTermination] = nullptr;
         }},
        {"a menu hidden, shown and taken down after its editor's start was refused",
         [](EditorSessionTest& t) {
             t.attribute = 0x20;
             screens::ControlArgument construct = controlOrder(0, 7);
             ASSERT_EQ(editor_control(kNumberEditor, argumentOf(&construct)), kRefusedWithUserError);
             // The start was refused, and the hide, show and take-down orders that follow must
             // still return kDone. The attribute is cleared here so that the next session after
             // the case can start.
             t.attribute = 0;
             for (const std::uint8_t code : {std::uint8_t{3}, std::uint8_t{2}, std::uint8_t{1}}) {
                 screens::ControlArgument order = controlOrder(code);
                 EXPECT_EQ(editor_control(kNumberEditor, argumentOf(&order)), kDone) << int{code};
             }
         }},
    };
    Script::typed = 700;
    for (const LateCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The write index moves when an error is stored, so an equal index after the steps shows
        // that nothing was reported.
        const std::uint16_t errorsBefore = errorStore().writeIndex;
        c.steps(*this);
        EXPECT_EQ(errorStore().writeIndex, errorsBefore) << "no system error";
        EXPECT_EQ(editor_machineState(kNumberEditor), EditorMachineState::free);
        EXPECT_EQ(held(), 0);
        // A state of free alone would not show a record or a mark left behind, so a new session is
        // started after each case.
        ASSERT_EQ(start(), kDone) << "the editor takes the next session";
        ASSERT_EQ(call(editor_breakSession), kDone);
    }
    Script::typed = 1234;
}

TEST_F(EditorSessionTest, AStopOfAnEditorThatHoldsNoRecordBreaksItOff) {
    // Construct kind 2 builds the editor without starting a session, so a stop finds no value to
    // save. It takes the editor directly to free, not back to constructed.
    screens::ControlArgument control{0, kNone, kNone, {}, 3, 2, 0, kNone, 0};
    ASSERT_EQ(editor_control(kNumberEditor, argumentOf(&control)), kDone);
    EXPECT_EQ(editor_machineState(kNumberEditor), EditorMachineState::constructed);
    ASSERT_EQ(call(editor_stopSession), kDone);
    EXPECT_EQ(editor_machineState(kNumberEditor), EditorMachineState::free);
}

TEST_F(EditorSessionTest, ASessionStartedByItsMenuReturnsToItWhenItEnds) {
    screens::ControlArgument control{0, kNone, kNone, {}, 3, 7, 0, kEditedParameter, 0};
    ASSERT_EQ(editor_control(kNumberEditor, argumentOf(&control)), kDone);
    EXPECT_EQ(editor_machineState(kNumberEditor), EditorMachineState::editing);
    ASSERT_EQ(call(editor_breakSession), kDone);
    // The menu built the editor, so the end of the session only returns to the constructed state.
    // The take-down order with code 1 makes it free.
    EXPECT_EQ(editor_machineState(kNumberEditor), EditorMachineState::constructed);
    control.code = 1;
    ASSERT_EQ(editor_control(kNumberEditor, argumentOf(&control)), kDone);
    EXPECT_EQ(editor_machineState(kNumberEditor), EditorMachineState::free);
}

TEST_F(EditorSessionTest, AFailingLimitRequestEndsTheStartAndGivesTheRecordBack) {
    // The start asks for the limits once its record is taken. The error has to come through as the
    // result of the start, with that record given back.
    fake(fakeParameter, 33) = [](Instance, Argument) { return Result{1199}; };
    EXPECT_EQ(start(), 1199);
    EXPECT_EQ(editor_machineState(kNumberEditor), EditorMachineState::free);
    fake(fakeParameter, 33) = nullptr;
    for (Instance editor = 8; editor < 13; ++editor) EXPECT_EQ(start(editor), kDone) << editor;
    // Five sessions started after the failure show that the failed start kept no unit, and the
    // sixth refusal shows that the pool holds no more than five.
    EXPECT_EQ(start(13), kRefusedWithUserError) << "a sixth session finds no record";
    EXPECT_EQ(editor_machineState(13), EditorMachineState::free);
    for (Instance editor = 8; editor < 13; ++editor) ASSERT_EQ(call(editor_breakSession, editor), kDone);
}

// Sessions that run side by side hold what a start needs: every unit of the
// record pool (five number sessions), or the one text buffer (another text
// session). The start is refused with the notice before anything of it is
// built, nothing is reported, and once the others have ended the pool and
// the buffer are whole again.
TEST_F(EditorSessionTest, AStartThatFindsNoRoomIsRefusedWithANoticeAndNothingReported) {
    constexpr Instance kAntennaName = 34;
    struct Case {
        const char* what;
        std::vector<Instance> running;
        bool textBufferHeld;
        Instance refused;
    };
    const std::vector<Case> cases{
        {"every record unit held", {8, 9, 10, 11, 12}, false, 13},
        {"every record unit held, a text session", {8, 9, 10, 11, 12}, false, kAntennaName},
        {"the text buffer held", {}, true, kAntennaName},
    };
    kernel::MemList& textBuffers = editorModule().stringBlocks.list;
    for (const Case& c : cases) {
        shownErrors.clear();
        for (const Instance editor : c.running) ASSERT_EQ(start(editor), kDone) << c.what;
        std::uint16_t buffer = 0;
        std::uint16_t units = 0;
        if (c.textBufferHeld) {
            // Takes the only text buffer straight from its list, which stands for another text
            // session without the need to run one.
            ASSERT_EQ(kernel::memlist_getMem(textBuffers, 1, buffer, units), kDone);
        }
        // Read after the setup, so that only what the refused start itself reports would count.
        const std::uint16_t errorsBefore = errorStore().writeIndex;
        EXPECT_EQ(start(c.refused), kRefusedWithUserError) << c.what;
        EXPECT_EQ(shownErrors, std::vector<std::int16_t>{101}) << c.what;
        EXPECT_EQ(editor_machineState(c.refused), EditorMachineState::free) << c.what;
        EXPECT_EQ(editorModule().editors[static_cast<std::size_t>(c.refused)].record, kNone) << c.what;
        EXPECT_EQ(held(), 0) << c.what;
        EXPECT_EQ(errorStore().writeIndex, errorsBefore) << c.what << ": no system error";
        for (const Instance editor : c.running) ASSERT_EQ(call(editor_breakSession, editor), kDone) << c.what;
        if (c.textBufferHeld) kernel::memlist_freeMem(textBuffers, buffer);
        // The largest block is compared, not only the free count: 5 means that the units lie side
        // by side again as one piece. For the text session refused for want of a buffer it also
        // shows that no record was kept.
        EXPECT_EQ(kernel::memlist_room(editorModule().records.list).largestBlock, 5) << c.what << ": all back";
        EXPECT_EQ(kernel::memlist_room(textBuffers).freeUnits, 1) << c.what;
    }
}

// The number editors take one unit of the five, the text editors (the
// password entry, the antenna name) two: records given back must join
// again, or the text editors find none once five number sessions have run
// side by side.
TEST_F(EditorSessionTest, RecordsGivenBackJoinAgainSoATwoUnitRecordIsStillFound) {
    for (Instance editor = 8; editor < 13; ++editor) ASSERT_EQ(start(editor), kDone) << editor;
    for (Instance editor = 8; editor < 13; ++editor) ASSERT_EQ(call(editor_breakSession, editor), kDone);
    std::uint16_t handle = 0;
    std::uint16_t units = 0;
    // Asks the list itself for two units side by side. Five free units that had stayed separate
    // pieces would fail here, although each single-unit start would still succeed.
    EXPECT_EQ(kernel::memlist_getMem(editorModule().records.list, 2, handle, units), kDone);
}

// Number sessions hold one unit each: with the second and the fourth held,
// three units are free but no two side by side, so the password entry's
// two-unit record has no room. Its start is refused before anything of the
// session is built, with a notice that answers nobody, and nothing is
// reported; once a unit beside a free one comes back the record is found.
TEST_F(EditorSessionTest, ATextSessionWhoseUnitsLieApartIsRefusedWithANoticeAndNothingReported) {
    constexpr Instance kPasswordEntry = 32;
    // Editors 8 to 11 take the first four units and the fifth stays free. Ending 8 and 10 leaves
    // units 1, 3 and 5 free, with 9 and 11 between them. Once 9 ends, units 1 to 3 form one piece
    // and two units can be found.
    for (Instance editor = 8; editor < 12; ++editor) ASSERT_EQ(start(editor), kDone) << editor;
    ASSERT_EQ(call(editor_breakSession, 8), kDone);
    ASSERT_EQ(call(editor_breakSession, 10), kDone);
    const std::uint16_t errorsBefore = errorStore().writeIndex;
    EXPECT_EQ(start(kPasswordEntry), kRefusedWithUserError);
    EXPECT_EQ(shownErrors, std::vector<std::int16_t>{101});
    EXPECT_EQ(editor_machineState(kPasswordEntry), EditorMachineState::free);
    // The refused editor must not keep a record handle, or a later stop or break would act on a
    // record it does not own.
    EXPECT_EQ(editorModule().editors[kPasswordEntry].record, kNone);
    EXPECT_EQ(errorStore().writeIndex, errorsBefore) << "no system error";
    ASSERT_EQ(call(editor_breakSession, 9), kDone);
    std::uint16_t handle = 0;
    std::uint16_t units = 0;
    EXPECT_EQ(kernel::memlist_getMem(editorModule().records.list, 2, handle, units), kDone);
    kernel::memlist_freeMem(editorModule().records.list, handle);
    ASSERT_EQ(call(editor_breakSession, 11), kDone);
}

}  // namespace editor_session_test
}  // namespace input::testing
