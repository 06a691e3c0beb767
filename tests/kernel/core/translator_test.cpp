/*
 * Drives the translator's entry points directly and checks what each call leaves behind: its
 * result, the count of free memory blocks, the reported system errors and the events sent.
 * Typically a test plants a lambda as a numbered method, builds a message naming that method and
 * passes it to translator_call with a context number; the lambda then runs inside that context and
 * may call back into the translator. Messages come from a block pool, so comparing freeBlocks()
 * before and after shows who owns the message at the end. The list systemErrors accumulates, so a
 * test that provokes errors in several steps clears it between them.
 */
#include "tests/kernel/framework_fixture.h"

#include <algorithm>

namespace kernel::testing {
namespace {

using Codes = std::vector<Result>;

class TranslatorTest : public FrameworkTest {
protected:
    // Reads back the result a context has kept from its last call. The start value -1 differs from
    // the answers in the result table, so a read that hands nothing back cannot pass for one of
    // them.
    static Result keptResult(Instance context) {
        Result kept = -1;
        EXPECT_EQ(translator_getResult(context, argumentOf(&kept)), kHandedBack);
        return kept;
    }
};

// One row of the table: the method returns answer, translator_call must then return callResult,
// and freed tells whether the message block is back in its pool afterwards.
struct ResultCase {
    Result answer;
    Result callResult;
    bool freed;
    Codes systemErrors;
};

TEST_F(TranslatorTest, ResultTableDecidesWhatFollowsFromTheResultOfAnUnlockedCall) {
    // Answers 0 to 3, 5 and 100 end the call quietly. 101 and 2400 are reported as system errors,
    // yet the call still returns 0 and frees its message. Answer 4, given without a lock, is the
    // exception: the call returns 1305 and the message stays allocated.
    const ResultCase cases[] = {
        {0, 0, true, {}},      {1, 0, true, {}},       {2, 0, true, {}},
        {3, 0, true, {}},      {5, 0, true, {}},       {100, 0, true, {}},
        {4, 1305, false, {4}}, {101, 0, true, {101}}, {2400, 0, true, {2400}},
    };
    for (const ResultCase& c : cases) {
        systemErrors.clear();
        method(1) = [&c](Instance, Argument) { return c.answer; };
        // Counted before the message is allocated, so an equal count after the call means that the
        // call itself freed the block.
        const std::int16_t before = freeBlocks();
        const std::intptr_t message = callMessage(kMessagePool, 1, 0);
        EXPECT_EQ(translator_call(2, message), c.callResult) << c.answer;
        EXPECT_EQ(freeBlocks() == before, c.freed) << c.answer;
        EXPECT_EQ(systemErrors, c.systemErrors) << c.answer;
        if (c.answer != 4) {
            EXPECT_EQ(keptResult(2), c.answer);
        }
    }
}

TEST_F(TranslatorTest, CallOfAMethodBeyondTheTableIsReportedShownAndAnsweredWithAnErrorAnswer) {
    RamRequest request{kTestModule, 0, 0};
    ram_alloc(kMessagePool, argumentOf(&request));
    // The message is written by hand because it must name {5, 30}, whereas callMessage names a
    // method of kTestModule.
    writeCall(blockOf(request.data), 0, {5, 30}, 0);
    // Counted after the allocation here, so the freed message shows as one block more, not as an
    // equal count.
    const std::int16_t before = freeBlocks();
    EXPECT_EQ(translator_call(0, request.data), kDone);
    EXPECT_EQ(systemErrors, (Codes{1312}));
    EXPECT_EQ(freeBlocks(), before + 1);
    EXPECT_EQ(storedLabels().front(), "Translator - InternalCall");
}

// Nothing installs the error answers' queue, so a failed call shows one
// system error, not a second one for the answer that cannot be posted.
TEST_F(TranslatorTest, AnErrorAnswerIsPostedOnlyWhenItsQueueIsInstalledAndIsOtherwiseDropped) {
    method(1) = [](Instance, Argument) { return Result{2400}; };
    const std::int16_t before = freeBlocks();
    EXPECT_EQ(translator_call(2, callMessage(kMessagePool, 1, 0)), kDone);
    EXPECT_EQ(systemErrors, (Codes{2400}));
    EXPECT_EQ(freeBlocks(), before);
    EXPECT_EQ(std::ranges::count(storedLabels(), "Queue - PostOrWait"), 0);

    systemErrors.clear();
    // From here on the error answer has somewhere to go; the same failing call is made again to
    // show the difference.
    ASSERT_EQ(queue_install(kErrorAnswerQueue, kNoArgument), kDone);
    const std::intptr_t message = callMessage(kMessagePool, 1, 0);
    EXPECT_EQ(translator_call(2, message), kDone);
    EXPECT_EQ(systemErrors, (Codes{2400}));
    QueueEntry answer = 0;
    ASSERT_EQ(queue_accept(kErrorAnswerQueue, argumentOf(&answer)), kHandedBack);
    EXPECT_EQ(answer, message) << "the failed call's own message carries its error answer";
    EXPECT_EQ(callMessageAt(answer).callIdentifier, (CallIdentifier{kTestModule, 1}));
    // The accepted entry is the message block itself and now belongs to the test. Without this
    // free the count would stay one below before.
    ram_free(kWholeModule, answer);
    EXPECT_EQ(freeBlocks(), before);
}

TEST_F(TranslatorTest, FailingStaticMessageIsNeitherFreedNorOverwrittenByItsErrorAnswer) {
    // This message lives in a local variable and not in a pool, so the translator must not hand it
    // to the pool when the call fails. The unchanged length and identifier below show that no
    // error answer was written over it either.
    MemoryBlock message = staticBlock(0xFF, kWholeModule);
    writeCall(message, 0, {kTestModule, 1}, 0);
    method(1) = [](Instance, Argument) { return Result{200}; };
    const std::int16_t before = freeBlocks();
    EXPECT_EQ(translator_call(3, dataAddressOf(message)), kDone);
    EXPECT_EQ(systemErrors, (Codes{200}));
    EXPECT_EQ(freeBlocks(), before);
    EXPECT_EQ(message.length, kCallHeaderBytes);
    EXPECT_EQ(callMessageAt(dataAddressOf(message)).callIdentifier, (CallIdentifier{kTestModule, 1}));
}

TEST_F(TranslatorTest, LockedContextKeepsItsMessageUntilTheLastRelease) {
    // Locks are counted: two locks need two releases. The first release leaves the message
    // allocated (before - 1), the second frees it (before), and a third is refused because no lock
    // is left.
    method(1) = [](Instance, Argument) {
        translator_lockContext(kCurrentInstance, kNoArgument);
        translator_lockContext(kCurrentInstance, kNoArgument);
        return kGoesOnLater;
    };
    const std::int16_t before = freeBlocks();
    EXPECT_EQ(translator_call(5, callMessage(kMessagePool, 1, 0)), kGoesOnLater);
    EXPECT_EQ(freeBlocks(), before - 1);
    EXPECT_TRUE(systemErrors.empty());

    const std::intptr_t refused = callMessage(kMessagePool, 1, 0);
    EXPECT_EQ(translator_call(5, refused), TranslatorCode::contextLocked);
    EXPECT_EQ(systemErrors, (Codes{1331}));
    // A refused call leaves its message with the caller. If it were not freed here, the counts
    // after the releases would be one too low.
    ram_free(kWholeModule, refused);

    EXPECT_EQ(translator_releaseContext(5, kNoArgument), kDone);
    EXPECT_EQ(freeBlocks(), before - 1);
    EXPECT_EQ(translator_releaseContext(5, kNoArgument), kDone);
    EXPECT_EQ(freeBlocks(), before);
    EXPECT_EQ(keptResult(5), kGoesOnLater);
    EXPECT_EQ(translator_releaseContext(5, kNoArgument), TranslatorCode::contextNotLocked);
}

TEST_F(TranslatorTest, ACallIntoItsOwnBusyContextIsRefused) {
    Result inner = 0;
    method(1) = [&](Instance, Argument) {
        const std::intptr_t again = callMessage(kMessagePool, 2, 0);
        // Runs while context 4 is still inside method 1, so the call is refused as busy. The
        // message stays with the lambda, which frees it.
        inner = translator_call(4, again);
        ram_free(kWholeModule, again);
        return kDone;
    };
    translator_call(4, callMessage(kMessagePool, 1, 0));
    EXPECT_EQ(inner, TranslatorCode::contextBusy);
    EXPECT_EQ(systemErrors, (Codes{1333}));
}

TEST_F(TranslatorTest, SubCallsNeedACallRunningInTheContext) {
    // The call record is well formed, so the three refusals come from the context alone: 0 has no
    // call running, the whole module is not a single context, and 9 is one past the highest
    // context, 8.
    SubroutineCall call{{kTestModule, 2}, 0, kNoArgument};
    EXPECT_EQ(translator_callSubroutine(0, argumentOf(&call)), TranslatorCode::holdsNoCall);
    EXPECT_EQ(translator_callSubroutine(kWholeModule, argumentOf(&call)), TranslatorCode::badArgument);
    EXPECT_EQ(translator_callSubroutine(9, argumentOf(&call)), TranslatorCode::badContext);
}

TEST_F(TranslatorTest, EventCopiesTheDataIntoABlockTaggedWithTheRunningCall) {
    struct Request {
        std::uint8_t replyNumber;
        std::uint16_t word;
    } data{0, 0x1234};
    // The first byte of the data is a slot for the reply number. It goes in as 0 and arrives as
    // 0x5A, the tag of the running call, while the word behind it stays 0x1234.
    method(1) = [&](Instance, Argument) {
        EventRequest request{argumentOf(&data), sizeof(data), kCopyIntoBlock, {}};
        return translator_event(kCurrentInstance, argumentOf(&request));
    };
    translator_call(6, callMessage(kMessagePool, 1, 0, 0x5A));
    ASSERT_EQ(events.size(), 1u);
    const MemoryBlock& block = blockOf(events[0]);
    EXPECT_EQ(block.pool, 1);
    EXPECT_EQ(block.kind, 3);
    EXPECT_EQ(block.value, 6);
    EXPECT_EQ(block.length, sizeof(data));
    EXPECT_EQ(recordAt<const Request>(events[0]).replyNumber, 0x5A);
    EXPECT_EQ(recordAt<const Request>(events[0]).word, 0x1234);
}

TEST_F(TranslatorTest, EventHandsOnABlockUnchangedAndErrorEventGoesBackToTheSender) {
    Instance errorEventInstance = 0;
    method(10) = [&](Instance instance, Argument) {
        errorEventInstance = instance;
        return kDone;
    };
    std::intptr_t handedOn = 0;
    method(1) = [&](Instance, Argument) {
        RamRequest block{kTestModule, 0, 0};
        ram_alloc(2, argumentOf(&block));
        // Kept for the comparison below: with kHandOnBlock the event must carry this very block,
        // not a copy of it.
        handedOn = block.data;
        EventRequest request{block.data, 8, kHandOnBlock, {}};
        translator_event(kCurrentInstance, argumentOf(&request));
        EventRequest back{block.data, 8, kHandOnBlock, {}};
        return translator_errorEvent(kCurrentInstance, argumentOf(&back));
    };
    // The 33 given with the allocation comes back as the instance method 10 is called with. That
    // is how an error event finds the sender of the running call.
    RamRequest request{kTestModule, 33, 0};
    ram_alloc(kMessagePool, argumentOf(&request));
    writeCall(blockOf(request.data), 0, {kTestModule, 1}, 0);
    translator_call(1, request.data);
    EXPECT_EQ(events, (std::vector<std::intptr_t>{handedOn}));
    EXPECT_EQ(errorEventInstance, 33);
}

TEST_F(TranslatorTest, BadEventRequestsAreRefused) {
    std::vector<Result> answers;
    method(1) = [&](Instance, Argument) {
        std::uint8_t data[4]{};
        // Each request has one defect: no data, length 0, a kind that is neither copy nor hand-on,
        // and one byte more than a block holds. The last must be refused before any copying, since
        // data has just 4 bytes.
        const EventRequest requests[] = {
            {kNoArgument, 4, kCopyIntoBlock, {}},
            {argumentOf(data), 0, kCopyIntoBlock, {}},
            {argumentOf(data), 4, 3, {}},
            {argumentOf(data), kBlockDataBytes + 1, kCopyIntoBlock, {}},
        };
        for (const EventRequest& r : requests) {
            answers.push_back(translator_event(kCurrentInstance, argumentOf(&r)));
        }
        return kDone;
    };
    translator_call(0, callMessage(kMessagePool, 1, 0));
    EXPECT_EQ(answers, (Codes{1320, 1320, 1320, 1320}));
    std::uint8_t data[4]{};
    // A request without defects, made after the call in context 0 has ended, so the refusal is due
    // to the missing call.
    EventRequest request{argumentOf(data), 4, kCopyIntoBlock, {}};
    EXPECT_EQ(translator_event(0, argumentOf(&request)), TranslatorCode::holdsNoCall);
    EXPECT_TRUE(events.empty());
}

TEST_F(TranslatorTest, IdentifiersAreHandedOutLowestFirstUpTo128) {
    std::uint16_t id = 0;
    for (const int expected : {0, 1, 2}) {
        ASSERT_EQ(translator_getId(kWholeModule, argumentOf(&id)), kHandedBack);
        EXPECT_EQ(id, expected);
    }
    // With 0, 1 and 2 taken, freeing 1 makes it the lowest free identifier, so the next request
    // gets 1 again and not 3. Freeing it twice is refused.
    id = 1;
    EXPECT_EQ(translator_freeId(kWholeModule, argumentOf(&id)), kDone);
    EXPECT_EQ(translator_freeId(kWholeModule, argumentOf(&id)), TranslatorCode::identifierNotTaken);
    ASSERT_EQ(translator_getId(kWholeModule, argumentOf(&id)), kHandedBack);
    EXPECT_EQ(id, 1);
    for (int i = 3; i < 128; ++i) {
        ASSERT_EQ(translator_getId(kWholeModule, argumentOf(&id)), kHandedBack);
    }
    EXPECT_EQ(id, 127);
    EXPECT_EQ(translator_getId(kWholeModule, argumentOf(&id)), TranslatorCode::noFreeIdentifier);
    // Two calls were refused in this test, but the store holds a single code.
    EXPECT_EQ(storedCodes(), (Codes{1321}));
}

TEST_F(TranslatorTest, RemoveOfAllLeavesTheContextsAndABadNumberIsRefused) {
    // Removing the whole module succeeds yet leaves the contexts installed, which the refused
    // install of 0 shows. Removing context 8 by its own number does take effect, and it cannot be
    // installed again afterwards.
    EXPECT_EQ(translator_remove(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(translator_install(0, kNoArgument), TranslatorCode::alreadyInstalled);
    EXPECT_EQ(translator_remove(9, kNoArgument), TranslatorCode::badRemoveContext);
    EXPECT_EQ(translator_remove(8, kNoArgument), kDone);
    EXPECT_EQ(translator_install(8, kNoArgument), TranslatorCode::contextRemoved);
}

TEST_F(TranslatorTest, NoContextCanInherit) {
    Codes answers;
    method(1) = [&](Instance, Argument) {
        for (Instance target = 0; target < 9; ++target) {
            answers.push_back(translator_inheritContext(0, argumentOf(&target)));
        }
        return kDone;
    };
    translator_call(0, callMessage(kMessagePool, 1, 0));
    // The parentheses matter: they build nine copies of the code, one for each target 0 to 8,
    // where braces would build a list of two elements.
    EXPECT_EQ(answers, Codes(9, TranslatorCode::noInheritTarget));
}

TEST_F(TranslatorTest, InitRefusesContextsWhoseTargetsDoNotExist) {
    // Registering a null table takes away the methods that context definitions point to, so init
    // fails, and install then refuses to run on the failed init.
    registerModule(kExtensionModule, nullptr);
    EXPECT_EQ(translator_init(kWholeModule, kNoArgument), TranslatorCode::badDefinition);
    EXPECT_EQ(translator_install(kWholeModule, kNoArgument), TranslatorCode::notInitialised);
}

}  // namespace
}  // namespace kernel::testing
