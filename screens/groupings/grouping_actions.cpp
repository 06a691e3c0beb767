// The state actions of the groupings' job machine: each runs its steps
// (drawing, element calls, commits), turns a failing step into the error
// input, and moves the machine on with the input it decided. The finish
// actions end the job: they answer the callers, schedule the grouping's
// next order or serve the keys again, and commit the job state.

#include <array>

#include "data/screens/objects/grouping_machine.h"
#include "graphics/windows/window.h"
#include "screens/groupings/grouping_state.h"
#include "screens/navigation/menu.h"

namespace screens::grouping_internal {
namespace {

using namespace kernel;

// Used both for the termination registered with the owner menu and for the terminate call to the
// element, so the two carry the same code.
constexpr std::uint8_t kTerminateCode = 6;

// The running action: its grouping, its label and the input it will feed.
struct Step {
    Ctx c;
    const char* label;
    // Only goes into the error reports; the steps themselves get nothing but the context.
    Argument argument;
    // Starts at the action's default, 1 or 5 here, and may be replaced by a test or element call
    // before feed() hands it to the machine.
    std::uint8_t input;

    // Passes a step's result through the error input; true when the action
    // must end with `failure`.
    bool failed(Result result, Result& failure) const {
        // The verdict falls on what recognizeOnError gives back, not on the raw result, and that
        // returned value is also what gets reported.
        const Result r = recognizeOnError(c, result);
        if (!isFailure(r)) return false;
        failure = report(r, OperationName{kGroupingSource, label}, c.g, argument);
        return true;
    }
    // A result that is reported but not fed as the error input.
    bool failedUnfed(Result result, Result& failure) const {
        if (!isFailure(result)) return false;
        failure = report(result, OperationName{kGroupingSource, label}, c.g, argument);
        return true;
    }
    // The success value is returned only if the machine accepted the input; actions whose call has
    // a telling result pass it here so that it reaches the machine's caller instead of kDone.
    Result feed(Result success = kDone) const {
        const Result r = machine_recognize(machineTable(), c.s.machine, input);
        return isFailure(r) ? report(r, OperationName{kGroupingSource, label}, c.g, argument) : success;
    }
};

using StepFunction = Result (*)(const Ctx& c);

// Runs the steps in order; the first failure ends the action.
bool runSteps(const Step& step, std::initializer_list<StepFunction> functions, Result& failure) {
    // Steps after a failing one do not run, so the order in each list matters: a commit or
    // finishJob placed last is reached only when all before it succeeded.
    for (const StepFunction f : functions) {
        if (step.failed(f(step.c), failure)) return true;
    }
    return false;
}

// Gives planRedraw, whose outcome is not looked at, the signature that a step list needs.
Result plan(const Ctx& c) {
    planRedraw(c);
    return kDone;
}

// The drawing sequence D1 to D14, from D1 or from D5.
bool drawFrom(const Step& step, bool fromStart, Result& failure) {
    // A calcPresentation failure is reported without feeding the error input, while the later
    // steps do feed it. Starting from D5 skips exactly the part that stateOpticInitHideApp runs by
    // itself, so those two actions together make up one full drawing.
    if (fromStart) {
        if (step.failedUnfed(calcPresentation(step.c), failure)) return true;
        if (runSteps(step, {plan, eraseOldInversion, eraseOldFrame}, failure)) return true;
    }
    return runSteps(step,
                    {deselectCursorElement, hideAllElements, eraseOldFill, clearOldArea, notifyCursorChange,
                     reinstallGraphic, clearArea, fillArea, selectAllElements, selectCursorElement},
                    failure);
}

Step stepOf(const MachineContext* context, Argument argument, const char* label, std::uint8_t input) {
    return {contextOf(context->instance), label, argument, input};
}

// ---- Finishing a job ----

Result answerSession(const Ctx& c) {
    // Must run before answerMethod, which empties the method address that the caller comparison
    // below needs.
    GroupingState& s = c.s;
    if (!any(s.controlFlags, Control::sessionAnswerDue)) return kDone;
    clearFlags(s.controlFlags, Control::sessionAnswerDue);
    const AnswerAddress& a = s.session.address;
    // The tag is left out of the comparison on purpose of the test: one caller waiting for both
    // the method and the session gets one answer, the one answerMethod sends.
    const bool sameCaller = a.module == s.method.address.module && a.instance == s.method.address.instance;
    if (!isEmpty(a) && !sameCaller) {
        // leaveGrouping has already marked an end by key; every other end that gets here counts as
        // the session ending by itself.
        if (s.session.message.kind != AnswerKind::endedWithKey) s.session.message.kind = AnswerKind::endedByItself;
        s.session.message.tag = a.tag;
        if (const Result r = answerTo(a, s.session.message); isFailure(r)) return r;
    }
    // After leaveGrouping the message data points at handedKey, so the key has to stay filled
    // until answerTo has been called.
    s.handedKey = kEmptyKey;
    return kDone;
}

// The due flag is cleared only after the answer went out, so after a failed answerTo the abort
// path still finds it owed. The record is reset even when no answer was due, which keeps an old
// address from being answered by a later job.
Result answerMethod(const Ctx& c) {
    GroupingState& s = c.s;
    if (any(s.controlFlags, Control::methodAnswerDue)) {
        if (!isEmpty(s.method.address)) {
            s.method.message.tag = s.method.address.tag;
            if (const Result r = answerTo(s.method.address, s.method.message); isFailure(r)) return r;
        }
        clearFlags(s.controlFlags, Control::methodAnswerDue);
    }
    s.method = {kNoAnswerAddress, kDefaultAnswer};
    return kDone;
}

// A grouping that ended by itself posts the answer order to itself, which answerCause takes up;
// reportTermination stays set in that case. Otherwise the flag is used up even if the job did not
// end at the application level, and only at that level is the owner menu told.
Result reportOwnEnd(const Ctx& c) {
    GroupingState& s = c.s;
    if (any(s.controlFlags, Control::endedByItself)) {
        return orderPost(c, {GroupingSlot::answer, c.g, 0, kNoArgument});
    }
    if (!any(s.controlFlags, Control::reportTermination)) return kDone;
    clearFlags(s.controlFlags, Control::reportTermination);
    if (s.jobState != GState::application) return kDone;
    // This record lives on the stack, so the pointer to it is good only during the call.
    SessionEnd termination{kGroupingModule, c.g, kTerminateCode};
    return menu_registerTermination(s.ownerMenu, argumentOf(&termination));
}

// Does nothing unless the job's mode asks for showing and a window is set; a negative number means
// there is none.
Result bringToDisplay(const Ctx& c) {
    if (c.s.mode != kDrawAndShow || c.s.window < 0) return kDone;
    std::array<std::uint8_t, 3> record{0xFF, 0xFF, 0};  // all following windows
    const Result r = graphics::window_update(c.s.window, argumentOf(record.data()));
    return isFailure(r) ? r : kDone;
}

// Serves the keys again when nothing of the grouping waits; else keeps
// them held and has the next order taken.
Result releaseOrContinue(const Ctx& c) {
    // Busy is cleared only after the dispatcher was enabled, so a failure there leaves the
    // grouping marked as busy. With an order waiting, the flag stays set across the jobs, and the
    // keys are held before the next execution is posted.
    if (c.s.orderHead == kNoOrder) {
        if (const Result r = enableDispatcher(c); isFailure(r)) return r;
        clearFlags(c.s.controlFlags, Control::busy);
        return bringToDisplay(c);
    }
    if (const Result r = disableDispatcher(c); isFailure(r)) return r;
    return postExecute(c);
}

// The order is fixed by shared state: the session answer needs the method address, the method
// answer then clears it, and the queue is looked at twice because reportOwnEnd may post an order
// in between.
Result finishJob(const Ctx& c) {
    GroupingState& s = c.s;
    s.changeFlags = 0;
    if (const Result r = answerSession(c); isFailure(r)) return r;
    s.session.message = kDefaultAnswer;
    // At these targets no session is left, so its caller is forgotten. At the session and
    // application levels, and their hidden counterparts, the address stays for the answer that is
    // given when the session ends.
    if (s.target == GState::notConstructed || s.target == GState::visible || s.target == GState::hidden) {
        s.session.address = kNoAnswerAddress;
    }
    if (const Result r = answerMethod(c); isFailure(r)) return r;
    // The own end is reported only when no order waits; otherwise its flags stay set for a later
    // finish.
    if (s.orderHead == kNoOrder) {
        if (const Result r = reportOwnEnd(c); isFailure(r)) return r;
    }
    if (const Result r = releaseOrContinue(c); isFailure(r)) return r;
    // Written last, so a failure in any step above leaves the state of the previous job, which
    // releaseAbortedJob compares with the machine's state.
    s.state = s.jobState;
    return kDone;
}

// ---- The actions ----

Result stateNop(const MachineContext* context, Argument argument) {
    return stepOf(context, argument, "GROUPING - StateNop", 1).feed();
}

// The outcome of testWaitFlag is taken only through the input; if the test leaves it alone, 1 is
// fed.
Result stateTestImplTerm(const MachineContext* context, Argument argument) {
    Step step = stepOf(context, argument, "GROUPING - StateTestImplTerm", 1);
    testWaitFlag(step.c, step.input);
    return step.feed();
}

Result stateInitQuery(const MachineContext* context, Argument argument) {
    Step step = stepOf(context, argument, "GROUPING - StateInitQuery", 1);
    Result failure = kDone;
    if (step.failed(installGraphic(step.c), failure)) return failure;
    // A result that is no failure is passed on through feed(), so the machine's caller can see how
    // the query went.
    const Result query = initStateParameter(step.c, step.input);
    if (step.failed(query, failure)) return failure;
    return step.feed(query);
}

Result stateDestState(const MachineContext* context, Argument argument) {
    Step step = stepOf(context, argument, "GROUPING - StateDestState", 1);
    Result failure = kDone;
    if (step.failed(calcDestState(step.c, step.input), failure)) return failure;
    return step.feed();
}

Result stateInsertAutomatPage(const MachineContext* context, Argument argument) {
    Step step = stepOf(context, argument, "GROUPING - StateInsertAutomatPage", 1);
    Result failure = kDone;
    if (step.failedUnfed(automatGoSub(step.c), failure)) return failure;
    return step.feed();
}

Result stateOpticInitVisibleMacro(const MachineContext* context, Argument argument) {
    Step step = stepOf(context, argument, "GROUPING - StateOpticInitVisibleMacro", 1);
    Result failure = kDone;
    if (drawFrom(step, true, failure)) return failure;
    testVisibleMacro(step.c, step.input);
    return step.feed();
}

Result stateOpticInitApplication(const MachineContext* context, Argument argument) {
    Step step = stepOf(context, argument, "GROUPING - StateOpticInitApplication", 1);
    Result failure = kDone;
    if (drawFrom(step, true, failure)) return failure;
    // The page call comes after the whole drawing, and its failure is reported without the error
    // input, as in stateInsertAutomatPage.
    if (step.failedUnfed(automatGoSub(step.c), failure)) return failure;
    testNewJobState(step.c, step.input);
    return step.feed();
}

// Runs only D1 to D4 and then lets testOldCursor choose the input; the rest of the drawing is left
// to stateOpticApplication, which starts at D5.
Result stateOpticInitHideApp(const MachineContext* context, Argument argument) {
    Step step = stepOf(context, argument, "GROUPING - StateOpticInitHideApp", 1);
    Result failure = kDone;
    if (step.failedUnfed(calcPresentation(step.c), failure)) return failure;
    if (runSteps(step, {plan, eraseOldInversion, eraseOldFrame}, failure)) return failure;
    testOldCursor(step.c, step.input);
    return step.feed();
}

Result stateOpticInitSelVisActVis(const MachineContext* context, Argument argument) {
    Step step = stepOf(context, argument, "GROUPING - StateOpticInitSelVisActVis", 1);
    Result failure = kDone;
    // Wraps commitPresentation as a step. It must stay without captures, since only such a lambda
    // converts to the plain function pointer of a step list.
    const auto commit = [](const Ctx& c) {
        commitPresentation(c);
        return Result{kDone};
    };
    // Completes the drawing already made with its frame and inversion and commits the
    // presentation, then draws once more from D1, so the second calcPresentation runs after that
    // commit.
    if (runSteps(step, {drawFrame, invertArea, commit}, failure)) return failure;
    if (drawFrom(step, true, failure)) return failure;
    testVisibleMacro(step.c, step.input);
    return step.feed();
}

Result stateOpticInitTestImplTerm(const MachineContext* context, Argument argument) {
    Step step = stepOf(context, argument, "GROUPING - StateOpticInitTestImplTerm", 1);
    Result failure = kDone;
    if (drawFrom(step, true, failure)) return failure;
    testWaitFlag(step.c, step.input);
    return step.feed();
}

Result stateOpticVisibleMacro(const MachineContext* context, Argument argument) {
    Step step = stepOf(context, argument, "GROUPING - StateOpticVisibleMacro", 1);
    testVisibleMacro(step.c, step.input);
    return step.feed();
}

Result stateOpticApplication(const MachineContext* context, Argument argument) {
    Step step = stepOf(context, argument, "GROUPING - StateOpticApplication", 1);
    Result failure = kDone;
    if (drawFrom(step, false, failure)) return failure;
    testNewJobState(step.c, step.input);
    return step.feed();
}

Result commitAll(const Ctx& c) {
    commitGeometry(c);
    commitPresentation(c);
    commitParentContext(c);
    return kDone;
}

// The finish: its steps, then the end of the job, which feeds 1.
Result finishWith(Step step, std::initializer_list<StepFunction> steps) {
    // The machine gets its input only after all steps, finishJob included, so the callers have
    // been answered and the state written before the machine moves on.
    Result failure = kDone;
    if (runSteps(step, steps, failure)) return failure;
    return step.feed();
}

Result stateInvisibleFinish(const MachineContext* context, Argument argument) {
    Step step = stepOf(context, argument, "GROUPING - StateInvisibleFinish", 1);
    Result failure = kDone;
    if (step.failedUnfed(calcPresentation(step.c), failure)) return failure;
    // The old area is cleared before commitAll, while the stored values are still those from
    // before the job.
    return finishWith(step, {plan, hideAllElements, clearOldArea, commitAll, commitCursorParameter,
                             commitStateParameter, updateKeyPage, finishJob});
}

Result stateVisibleFinish(const MachineContext* context, Argument argument) {
    return finishWith(stepOf(context, argument, "GROUPING - StateVisibleFinish", 1),
                      {drawFrame, invertArea, commitAll, commitCursorParameter, commitStateParameter, updateKeyPage,
                       finishJob});
}

// The only finish that neither draws the frame nor updates the key page; it passes on the cursor
// change and reinstalls the graphic before the commits.
Result stateChangeFinish(const MachineContext* context, Argument argument) {
    return finishWith(stepOf(context, argument, "GROUPING - StateChangeFinish", 1),
                      {notifyCursorChange, reinstallGraphic, commitAll, commitCursorParameter, commitStateParameter,
                       finishJob});
}

Result stateLogDestFinish(const MachineContext* context, Argument argument) {
    Step step = stepOf(context, argument, "GROUPING - StateLogDestFinish", 1);
    Result failure = kDone;
    if (step.failedUnfed(calcPresentation(step.c), failure)) return failure;
    // Here updateKeyPage follows finishJob, unlike in the other finishes, so it runs when the
    // grouping's state already holds the job's new value and the callers have been answered. The
    // graphic is released before the state parameter is reset.
    return finishWith(step, {plan, hideAllElements, clearOldArea, commitAll, releaseGraphic, commitCursorParameter,
                             resetStateParameter, finishJob, updateKeyPage});
}

// The sub-states: one element call each; the call decides the input.
template <typename Call>
Result subState(const MachineContext* context, Argument argument, const char* label, std::uint8_t start, Call call) {
    // The start value is fed if the call leaves the input alone. The call's own result is returned
    // on success, so it is not flattened to kDone.
    Step step = stepOf(context, argument, label, start);
    Result failure = kDone;
    const Result r = call(step.c, step.input);
    if (step.failed(r, failure)) return failure;
    return step.feed(r);
}

Result stateSubVisibleMacro(const MachineContext* context, Argument argument) {
    Step step = stepOf(context, argument, "GROUPING - StateSubVisibleMacro", 1);
    Result failure = kDone;
    const Result r = startVisibleMacro(step.c, step.input);
    if (step.failed(r, failure)) return failure;
    // 2 means that the macro is still running and the job waits for its answer.
    if (step.input == 2) return step.feed(r);
    // A macro that completed at once is done: the job goes on as if its
    // answer had come, through the wait state.
    step.input = 2;
    // For example, when the input is still 1 after the start, 2 is fed first, which brings the
    // machine to the wait state, and only then is it entered with 5. Entering without the feed
    // would start from the wrong state.
    if (const Result fed = step.feed(); isFailure(fed)) return fed;
    return machine_enter(machineTable(), step.c.s.machine, 5, *context, argument);
}

Result stateSubTDApplication(const MachineContext* context, Argument argument) {
    return subState(context, argument, "GROUPING - StateSubTDApplication", 5,
                    [](const Ctx& c, std::uint8_t& input) { return callTerminate(c, kTerminateCode, input); });
}

Result stateSubStartApplication(const MachineContext* context, Argument argument) {
    return subState(context, argument, "GROUPING - StateSubStartApplication", 1, [](const Ctx& c, std::uint8_t& input) {
        // A failed start skips the session call. Both calls share one input, so a value set by the
        // session call replaces the one chosen by callStart.
        if (const Result r = callStart(c, input); isFailure(r)) return r;
        return callSubApplication(c, GroupingSlot::startSession, input);
    });
}

// Binds the slot at compile time, which gives each session method its own function of the form
// that subState calls.
template <std::uint8_t Method>
Result sessionCall(const Ctx& c, std::uint8_t& input) {
    return callSubApplication(c, Method, input);
}

Result stateSubStopApplication(const MachineContext* context, Argument argument) {
    return subState(context, argument, "GROUPING - StateSubStopApplication", 5, sessionCall<GroupingSlot::stopSession>);
}
Result stateSubBreakApplication(const MachineContext* context, Argument argument) {
    return subState(context, argument, "GROUPING - StateSubBreakApplication", 5, sessionCall<GroupingSlot::breakSession>);
}
Result stateSubSuspendApplication(const MachineContext* context, Argument argument) {
    return subState(context, argument, "GROUPING - StateSubSuspendApplication", 5,
                    sessionCall<GroupingSlot::suspendSession>);
}
Result stateSubResumeApplication(const MachineContext* context, Argument argument) {
    return subState(context, argument, "GROUPING - StateSubResumeApplication", 5,
                    sessionCall<GroupingSlot::resumeSession>);
}

// The position is the numeric value of GroupingAction, which actionOf uses directly as the index,
// so entries must keep the order of that enumeration. One entry too many does not compile, but a
// missing one does and leaves an empty entry at the end.
constexpr std::array<MachineAction, 24> kActionTable{
    kWaitingState,
    stateNop,
    stateTestImplTerm,
    stateInitQuery,
    stateDestState,
    stateInsertAutomatPage,
    stateOpticInitVisibleMacro,
    stateOpticInitApplication,
    stateOpticInitHideApp,
    stateOpticInitSelVisActVis,
    stateOpticInitTestImplTerm,
    stateOpticVisibleMacro,
    stateOpticApplication,
    stateInvisibleFinish,
    stateVisibleFinish,
    stateChangeFinish,
    stateLogDestFinish,
    stateSubVisibleMacro,
    stateSubTDApplication,
    stateSubStartApplication,
    stateSubStopApplication,
    stateSubBreakApplication,
    stateSubSuspendApplication,
    stateSubResumeApplication,
};

// Answers the callers an aborted job owed an answer, with the failure.
void answerOwedCallers(const Ctx& c, Result cause) {
    // Runs on the abort path, where the job already has its failure, so the results of answerTo
    // are ignored. The caller comparison must be made before the method record is reset below.
    GroupingState& s = c.s;
    const bool ended = s.state == GState::notConstructed;
    if (any(s.controlFlags, Control::methodAnswerDue) && !isEmpty(s.method.address)) {
        AnswerRecord failure{cause, s.method.address.tag, kernel::kAnswerKindDone, kNoAnswerData};
        answerTo(s.method.address, failure);
    }
    const AnswerAddress& a = s.session.address;
    const bool sameCaller = a.module == s.method.address.module && a.instance == s.method.address.instance;
    // Once the grouping is back at notConstructed its session cannot go on, so its caller is told
    // even if no answer was marked as due. In other states an unflagged session stays open and
    // keeps its address.
    if ((ended || any(s.controlFlags, Control::sessionAnswerDue)) && !isEmpty(a) && !sameCaller) {
        AnswerRecord failure{cause, a.tag, AnswerKind::endedByItself, kNoAnswerData};
        answerTo(a, failure);
    }
    s.method = {kNoAnswerAddress, kDefaultAnswer};
    if (ended) s.session = {kNoAnswerAddress, kDefaultAnswer};
    clearFlags(s.controlFlags, Control::methodAnswerDue | Control::sessionAnswerDue | Control::queryWaits |
                                   Control::reportTermination);
}

// What a grouping that was taken back to state 0 no longer holds.
void releaseConstruction(const Ctx& c) {
    // In any other state the grouping still owns its graphic and parameter watches, and nothing
    // may be given up.
    if (c.s.state != GState::notConstructed) return;
    if (c.s.graphicContext != kNone) releaseGraphic(c);
    // Both are reset before updateKeyPage, which thus runs on a grouping that no longer aims at
    // any level.
    c.s.jobState = GState::notConstructed;
    c.s.target = GState::notConstructed;
    unwatchCursorParameter(c);
    unwatchStateParameter(c);
    updateKeyPage(c);
}

}  // namespace

MachineAction actionOf(GroupingAction action) { return kActionTable[static_cast<std::size_t>(action)]; }

Result releaseAbortedJob(const Ctx& c, Result cause) {
    GroupingState& s = c.s;
    // A job that stopped in a state with an action, or on its way between
    // states, would refuse every later entry: the machine starts again
    // from the beginning.
    if (s.machine.current >= kGroupingEntryStates || s.machine.current != static_cast<std::uint16_t>(s.state)) {
        machine_reset(machineTable(), s.machine);
        s.state = GState::notConstructed;
    }
    s.changeFlags = 0;
    // Has to follow the reset above, because it and answerOwedCallers both decide by whether the
    // state is now notConstructed.
    releaseConstruction(c);
    answerOwedCallers(c, cause);
    if (s.orderHead != kNoOrder) {
        // If both calls succeed, the waiting orders still get their turn and busy stays set. If
        // either fails, nothing would take them, so they are dropped and the keys are served
        // again.
        if (!isFailure(disableDispatcher(c)) && !isFailure(postExecute(c))) return cause;
        dropOrders(c);
    }
    clearFlags(s.controlFlags, Control::busy | Control::executePosted);
    enableDispatcher(c);
    // The caller gets the original cause on every path, whatever happened during the clean-up.
    return cause;
}

}  // namespace screens::grouping_internal
