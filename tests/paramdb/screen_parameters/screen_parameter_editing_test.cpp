// Edit registrations, action routines, measurement diagrams, system errors
// and the request watchdog's timer of the screen parameters.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "kernel/machines/action_list.h"
#include "data/parameters/screen_parameter_table.h"
#include "kernel/core/error_store.h"
#include "tests/paramdb/screen_parameter_fixture.h"

namespace paramdb::testing {
namespace {

// Calls the parameter routines directly and compares their return codes with what the callbacks
// here recorded. The callbacks are plain functions with no object of their own, so they write to
// static lists that the fixture empties before a test starts. Each test body runs inside
// inFrameworkProcess and installs all parameters first, then provokes refusals between the
// successful steps to show which state the module is in. Answers from the store are imitated by
// filling a block, passing it to the routine and freeing it again.
struct Calls {
    static inline std::vector<std::pair<Instance, std::uint8_t>> frames;
    static inline std::vector<kernel::ActionChange> changes;
    // Reads a single byte from the argument: the diagram test expects 1 for a frame begin and 0
    // for a frame end.
    static Result frame(Instance owner, Argument argument) {
        frames.emplace_back(owner, kernel::recordAt<const std::uint8_t>(argument));
        return kernel::kDone;
    }
    // Stores a copy of the change, so the record can be checked after the update call has
    // returned.
    static Result action(Instance, Argument argument) {
        changes.push_back(kernel::recordAt<const kernel::ActionChange>(argument));
        return kernel::kDone;
    }
    static Result breakOff(Instance, Argument) { return kernel::kDone; }
};

class ScreenParameterEditing : public ScreenParameterTest {
protected:
    // The lists are static and outlive a test object; without clearing them the exact counts below
    // would include calls from an earlier test.
    void SetUp() override {
        ScreenParameterTest::SetUp();
        Calls::frames.clear();
        Calls::changes.clear();
    }

    // A frame mark as the store sends it.
    static Result frame(std::int16_t p, std::uint16_t code) {
        const std::intptr_t block = answerBlock();
        writeFrameMark(block, AnswerHead{0, {kParameterModule, ParameterMethod::measureFrame}, p}, code);
        const Result r = parameter_measureFrame(p, kernel::callArgument(block));
        kernel::ram_free(kernel::kWholeModule, block);
        return r;
    }
};

// A second start on parameter 3 gets 1175, while switching or finishing on parameter 5, which has
// no registration, gets 1177. The last start succeeds only because finishEdit released the
// registration.
TEST_F(ScreenParameterEditing, EditsAreRegisteredOncePerParameterAndNeverBrokenOffInThisTable) {
    inFrameworkProcess([&] {
        installAll();
        const char bytes[] = "ab";
        ParameterEditOrder start{Calls::breakOff, 9, 2, bytes};
        ASSERT_EQ(parameter_startEdit(3, kernel::argumentOf(&start)), 0);
        EXPECT_EQ(parameter_startEdit(3, kernel::argumentOf(&start)), 1175);
        ParameterEditSwitch other{10};
        EXPECT_EQ(parameter_switchEdit(3, kernel::argumentOf(&other)), 0);
        EXPECT_EQ(parameter_switchEdit(5, kernel::argumentOf(&other)), 1177);
        ParameterEditEnd end{2, bytes};
        EXPECT_EQ(parameter_finishEdit(5, kernel::argumentOf(&end)), 1177);
        ASSERT_EQ(parameter_finishEdit(3, kernel::argumentOf(&end)), 0);
        EXPECT_EQ(parameter_startEdit(3, kernel::argumentOf(&start)), 0) << "free again";
        // The request list is not cleared after installAll, so back() still has an element to look
        // at although the edits sent nothing.
        EXPECT_TRUE(RecordingPort::requests.back().code != RequestCode::editStart) << "no row announces edits";
        std::int16_t any = 0;
        // Parameter 3 has an open registration at this point and the others have none, yet all
        // five get 1178: the refusal does not depend on a registration.
        for (const Instance p : std::array<Instance, 5>{0, 3, 192, 230, 280}) {
            EXPECT_EQ(parameter_breakEditor(p, kernel::argumentOf(&any)), 1178) << p;
        }
    });
}

TEST_F(ScreenParameterEditing, ActionsRunWhenTheParameterIsUpdated) {
    inFrameworkProcess([&] {
        installAll();
        kernel::ActionRequest request{Calls::action, 4, 1};
        ASSERT_EQ(parameter_addAction(230, kernel::argumentOf(&request)), 0);
        // First element 1 and count 2, so the action must be told of elements 1 and 2 and not of
        // the whole parameter.
        ParameterRange range{1, 2};
        ASSERT_EQ(parameter_update(230, kernel::argumentOf(&range)), 0);
        ASSERT_EQ(Calls::changes.size(), 1u);
        EXPECT_EQ(Calls::changes[0].parameter, 230);
        EXPECT_EQ(Calls::changes[0].first, 1);
        EXPECT_EQ(Calls::changes[0].count, 2);
        // A parameter cannot be removed while an action is still registered, so actions have to be
        // deleted first.
        EXPECT_EQ(parameter_remove(230, kernel::kNoArgument), 1122) << "its action list is not empty";
        // The reference form takes the address of a variable holding the routine. It finds the
        // entry that parameter_addAction made, by the same routine and the same numbers 4 and 1.
        const kernel::Method routine = Calls::action;
        ParameterActionReference byReference{&routine, 4, 1};
        ASSERT_EQ(parameter_deleteActionRef(230, kernel::argumentOf(&byReference)), 0);
        EXPECT_EQ(parameter_update(230, kernel::argumentOf(&range)), 0);
        // The count is still 1 from the first update, which shows that the deleted action did not
        // run again.
        EXPECT_EQ(Calls::changes.size(), 1u);
        // Compares the number of stored errors before and after, because 1105 must only be
        // returned and not filed as well.
        const auto before = storedCodes().size();
        EXPECT_EQ(parameter_addActionRef(230, kernel::kNoArgument), 1105);
        EXPECT_EQ(storedCodes().size(), before) << "reported by nobody";
    });
}

TEST_F(ScreenParameterEditing, OneDiagramAtATimeHearsTheFramesOfItsParameter) {
    inFrameworkProcess([&] {
        installAll();
        ParameterDiagramOrder five{5, Calls::frame};
        ASSERT_EQ(parameter_startDiagram(39, kernel::argumentOf(&five)), 0);
        // The same diagram on the same parameter gives 1116, a different one gives 1113.
        EXPECT_EQ(parameter_startDiagram(39, kernel::argumentOf(&five)), 1116);
        ParameterDiagramOrder six{6, Calls::frame};
        EXPECT_EQ(parameter_startDiagram(39, kernel::argumentOf(&six)), 1113);
        // This order would also meet the occupied parameter, but gets 1118 instead of 1113: the
        // missing routine is noticed first.
        ParameterDiagramOrder none{6, kernel::kNobodyAnswered};
        EXPECT_EQ(parameter_startDiagram(39, kernel::argumentOf(&none)), 1118);

        EXPECT_EQ(frame(39, kFrameBegin), 0);
        EXPECT_EQ(frame(39, kFrameEnd), 0);
        // A code that is neither begin nor end is refused with 1123 and adds nothing to the
        // recorded frames.
        EXPECT_EQ(frame(39, 0x0001), 1123);
        // Parameter 41 has no diagram, so its frame is accepted but nobody hears it; the list
        // below stays at the two frames of parameter 39.
        EXPECT_EQ(frame(41, kFrameBegin), 0);
        EXPECT_EQ(Calls::frames, (std::vector<std::pair<Instance, std::uint8_t>>{{5, 1}, {5, 0}}));

        // A diagram can only be ended on the parameter it was started on. The failed attempt
        // leaves it running, so the next line can still end it.
        EXPECT_EQ(parameter_endDiagram(41, kernel::argumentOf(&five)), 1120);
        EXPECT_EQ(parameter_endDiagram(39, kernel::argumentOf(&five)), 0);
        EXPECT_EQ(parameter_startDiagram(41, kernel::argumentOf(&six)), 0);
    });
}

TEST_F(ScreenParameterEditing, SystemErrorsAreFiledTwiceWithTheirFatalMark) {
    inFrameworkProcess([&] {
        installAll();
        // Severity 60 must set the mark byte to 1 and severity 28 must leave it 0.
        for (const auto& [severity, byte] : std::vector<std::pair<std::uint16_t, std::uint8_t>>{{60, 1}, {28, 0}}) {
            // Empties the error store; otherwise the second pass would find four entries instead
            // of its own two.
            kernel::returns_init(kernel::kWholeModule, kernel::kNoArgument);
            SystemErrorEntry entry{};
            entry.severity = severity;
            entry.code = 7651;
            // The lengths include the terminating zero: 8 letters plus 1 here, 17 characters plus
            // 1 for the label.
            std::memcpy(entry.source.data(), "USERBASE", 9);
            std::memcpy(entry.label.data(), "Userbase - Change", 18);
            const std::intptr_t block = answerBlock();
            writeMessage(block, AnswerHead{0, {kParameterModule, ParameterMethod::systemError}, -2}, entry);
            // The routine returns the reported error's own code, so a nonzero result here means
            // the message was handled.
            EXPECT_EQ(parameter_systemError(kernel::kWholeModule, kernel::callArgument(block)), 7651);
            kernel::ram_free(kernel::kWholeModule, block);
            EXPECT_EQ(storedCodes(), (std::vector<Result>{7651, 7651}));
            EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Userbase - Change", "Parameter - SystemError"}));
            const kernel::ErrorStore& store = kernel::errorStore();
            EXPECT_EQ(store.entries[store.readIndex].reserved, byte) << severity;
        }
        // These slots are called through the descriptor with an installed parameter, so 1199 comes
        // from the slot and not from a bad instance.
        for (const std::size_t slot : {5u, 6u, 7u, 8u}) {
            EXPECT_EQ(parameterDescriptor.slots[slot](3, kernel::kNoArgument), 1199);
        }
    });
}

TEST_F(ScreenParameterEditing, TheWatchdogTimerIsStartedAndStopped) {
    inFrameworkProcess([&] {
        installAll();
        // The timer belongs to the whole module: a single parameter gives 1103, and an argument
        // where none is expected gives 1106. Neither refusal starts a timer, as the successful
        // install afterwards shows.
        EXPECT_EQ(parameter_installTimer(3, kernel::kNoArgument), 1103);
        std::int16_t any = 0;
        EXPECT_EQ(parameter_installTimer(kernel::kWholeModule, kernel::argumentOf(&any)), 1106);
        ASSERT_EQ(parameter_installTimer(kernel::kWholeModule, kernel::kNoArgument), 0);
        EXPECT_EQ(parameter_removeTimer(kernel::kWholeModule, kernel::kNoArgument), 0);
        EXPECT_EQ(parameter_removeTimer(kernel::kWholeModule, kernel::kNoArgument), 1190) << "no timer left";
    });
}

// A machine that announces an edit to the store answers nobody when the
// watchdog fails it while it waits for room, even when its last user was a
// transfer with a caller.
TEST_F(ScreenParameterEditing, TheWatchdogFailsAWaitingEditAnnouncementWithoutAnsweringAFormerCaller) {
    std::array<ScreenParameterDescriptor, kScreenParameterCount> table{};
    std::ranges::copy(romdata::screenParameterTable(), table.begin());
    // Clearing this flag in a copy of row 3 makes startEdit send an announcement, which the usual
    // table suppresses.
    table[3].flags = static_cast<std::uint16_t>(table[3].flags & ~ScreenFlag::editNotAnnounced);
    parameter_useTable(table);
    inFrameworkProcess([&] {
        installAll();
        kernel::AnswerAddress formerCaller = answerAddress;
        // Tag 99 tells this caller apart from the fixture's tag 7 in the answers checked at the
        // end.
        formerCaller.tag = 99;
        ParameterTransferOrder answered{formerCaller, 4, 1, 2};
        ASSERT_EQ(parameter_transfer(2, kernel::argumentOf(&answered)), kernel::kAnswerFollows);
        const Instance machine = RecordingPort::requests.back().head.instance;
        ParameterTransferOrder outstanding{answerAddress, 5, 1, 2};
        ASSERT_EQ(parameter_transfer(2, kernel::argumentOf(&outstanding)), kernel::kAnswerFollows);
        // Answering the first transfer frees its machine while the second stays outstanding. The
        // answer to tag 99 is then cleared, so a later record with that tag could only come from
        // the watchdog.
        ASSERT_EQ(answer(parameter_transferResult, ParameterMethod::transferResult, machine, StatusReply{0, 2}), 0);
        Answers::records.clear();

        // From here on a request is parked instead of sent, yet startEdit still succeeds because
        // the registration does not wait for the announcement.
        RecordingPort::shortOfRoom = true;
        const char bytes[] = "ab";
        ParameterEditOrder start{Calls::breakOff, 9, 2, bytes};
        ASSERT_EQ(parameter_startEdit(3, kernel::argumentOf(&start)), 0);
        ASSERT_EQ(RecordingPort::parked.size(), 1u) << "the announcement waits for room";
        EXPECT_EQ(parameter_timeoutFct(kernel::kWholeModule, kernel::kNoArgument), 0);
        EXPECT_EQ(parameter_timeoutFct(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(Answers::records.size(), 1u) << "only the outstanding transfer's caller is failed";
        EXPECT_EQ(Answers::records[0].tag, 7);
        EXPECT_EQ(Answers::records[0].result, 1182);
        RecordingPort::shortOfRoom = false;
        RecordingPort::parked.clear();
    });
    // The table is local to this test, so the usual one goes back before it leaves scope. A failed
    // ASSERT inside the lambda leaves only the lambda.
    parameter_useTable(romdata::screenParameterTable());
}

}  // namespace
}  // namespace paramdb::testing
