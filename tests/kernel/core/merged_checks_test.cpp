// Refusals of the kernel operations that share their entry checks: the
// area and pool walks of Install and Remove, the association lookup of the
// Dispatcher's operations with a record, the block calls of Ram, the
// operations that serve one kind of queue only and the Translator's context
// and identifier checks. Each row is a call with its instance, with or
// without a record, the code it answers and the label it is stored under.

#include <string>

#include "kernel/drivers/nonvolatile_driver.h"
#include "tests/kernel/framework_fixture.h"

namespace kernel::testing {
namespace {

// Rows run against the same kernel, so the rows answering kDone also bring it into the state for
// which a later row is refused. The label decides how the store is checked: with a text there must
// be exactly one report, with nullptr none. The call text only appears in the trace of a failing
// row.
struct Refusal {
    const char* call;
    Method method;
    Instance instance;
    bool withRecord;
    Result code;
    const char* label;  // nullptr: the store keeps nothing (silent, ignored, or no failure)
};

class MergedChecksTest : public FrameworkTest {
protected:
    // Runs the rows in order on an emptied store each; a stored report
    // carries the instance as the caller gave it.
    void expectRefusals(const std::vector<Refusal>& rows) {
        // Only the error store and the record start afresh for each row. Installed, removed and
        // current instances carry over, so moving a row can change the answers after it: pool 8,
        // for example, has to be removed before Alloc can refuse it as not installed.
        for (const Refusal& row : rows) {
            // The checks below are the same source lines for every row, so this trace is what
            // tells a failing row from its neighbours.
            SCOPED_TRACE(std::string(row.call) + " with instance " + std::to_string(row.instance));
            returns_reset(kWholeModule, kNoArgument);
            // An operation may write into the record, so it is cleared to give the next row zeros
            // again. The Install refused for a block count of 0 depends on this.
            record_.fill(0);
            const Argument argument = row.withRecord ? argumentOf(record_.data()) : kNoArgument;
            EXPECT_EQ(row.method(row.instance, argument), row.code);
            const std::vector<ErrorStoreEntry> stored = storedEntries();
            if (row.label == nullptr) {
                EXPECT_TRUE(stored.empty());
                continue;
            }
            // This is an ASSERT because the lines below read stored[0]. A failure returns from
            // this function and skips the remaining rows of the table.
            ASSERT_EQ(stored.size(), 1u);
            EXPECT_EQ(stored[0].code, row.code);
            EXPECT_STREQ(stored[0].label.data(), row.label);
            // A call made with kCurrentInstance must be stored with kCurrentInstance, not with the
            // number it was resolved to.
            EXPECT_EQ(stored[0].instance, row.instance);
        }
    }

private:
    // One buffer serves as the record of all operations in the tables, whatever type each of them
    // reads it as. It has to be at least as large as the largest of those records.
    std::array<std::intptr_t, 16> record_{};
};

// These two names stand for the bare true and false of withRecord, which would be hard to read in
// the long rows.
constexpr bool kRecord = true;
constexpr bool kNoRecord = false;

// The driver has the areas 0 and 1, and kWholeModule names both. Naming one area is strict about
// its state, while naming both skips an area that is already in the wanted state and still answers
// kDone.
TEST_F(MergedChecksTest, NonvolatileInstallAndRemoveNameOneAreaOrBoth) {
    std::int16_t driverIndex = 9;
    ASSERT_EQ(nonvolatile_initDriver(kWholeModule, argumentOf(&driverIndex)), kDone);
    using namespace NonvolatileCode;
    constexpr const char* install = "Nonvolatile - InstallDriver";
    constexpr const char* remove = "Nonvolatile - RemoveDriver";
    // The order of the checks shows where two faults meet: area 0 is installed and a record is
    // given, yet the answer is badInstance, so the area is checked before the argument. The last
    // row gets as far as the record only because area 1 was removed earlier and is free to be
    // installed.
    expectRefusals({
        {"Install", nonvolatile_installDriver, 2, kNoRecord, badInstance, install},
        {"Install", nonvolatile_installDriver, -3, kNoRecord, badInstance, install},
        {"Install of both with a record", nonvolatile_installDriver, kWholeModule, kRecord, argumentNotNone, install},
        {"Install of both", nonvolatile_installDriver, kWholeModule, kNoRecord, kDone, nullptr},
        {"Install of both again skips them", nonvolatile_installDriver, kWholeModule, kNoRecord, kDone, nullptr},
        {"Install of an installed area", nonvolatile_installDriver, 0, kNoRecord, badInstance, install},
        {"Install of the current area 0 with a record", nonvolatile_installDriver, kCurrentInstance, kRecord,
         badInstance, install},
        {"Remove with a record", nonvolatile_removeDriver, 0, kRecord, argumentNotNone, remove},
        {"Remove", nonvolatile_removeDriver, 5, kNoRecord, badInstance, remove},
        {"Remove", nonvolatile_removeDriver, 1, kNoRecord, kDone, nullptr},
        {"Remove of a removed area", nonvolatile_removeDriver, 1, kNoRecord, removeNotInstalled, remove},
        {"Remove of both skips area 1", nonvolatile_removeDriver, kWholeModule, kNoRecord, kDone, nullptr},
        {"Install of the current (both) with a record", nonvolatile_installDriver, kCurrentInstance, kRecord,
         argumentNotNone, install},
        {"Install with a record of block count 0", nonvolatile_installDriver, 1, kRecord, badConfiguration, install},
    });
}

TEST_F(MergedChecksTest, DispatcherOperationsWithARecordNeedAnInstalledAssociation) {
    // Association 12 is in range but removed from here on. No row installs it again, so
    // notInstalled holds for each operation of the loop.
    ASSERT_EQ(dispatcher_remove(12, kNoArgument), kDone);
    struct Operation {
        Method method;
        const char* label;
    };
    // The label is used twice for each operation, as the call text of the trace and as the text
    // expected in the store.
    const std::vector<Operation> operations{
        {dispatcher_setPriority, "Dispatcher - SetPriority"},
        {dispatcher_withTimeout, "Dispatcher - WithTimeout"},
        {dispatcher_setTimeout, "Dispatcher - SetTimeout"},
        {dispatcher_getAssociation, "Dispatcher - GetAssociation"},
        {dispatcher_unlock, "Dispatcher - Unlock"},
    };
    using namespace DispatcherCode;
    // Each operation gets its own call of expectRefusals, so a failed ASSERT cuts short only the
    // rows of that operation.
    for (const Operation& operation : operations) {
        // The first four rows supply a record, which leaves the association as the only thing to
        // refuse: 13 is out of range, kWholeModule names no single association, and 12 is removed.
        // The last row turns this round with an association in range and no record.
        expectRefusals({
            {operation.label, operation.method, 13, kRecord, badAssociation, operation.label},
            {operation.label, operation.method, kWholeModule, kRecord, badAssociation, operation.label},
            {operation.label, operation.method, 12, kRecord, notInstalled, operation.label},
            {"the current association, the one Remove named", operation.method, kCurrentInstance, kRecord,
             notInstalled, operation.label},
            {operation.label, operation.method, 3, kNoRecord, noArgument, operation.label},
        });
    }
}

// Pools 0 to 8 exist and 9 is the first bad number. AllocOrWait stores its refusals under a label,
// while Alloc and GetFree give the same codes without a report.
TEST_F(MergedChecksTest, RamInstallRemoveAndBlockCallsCheckPoolAndArgument) {
    using namespace RamCode;
    constexpr const char* install = "Ram - Install";
    constexpr const char* remove = "Ram - Remove";
    constexpr const char* wait = "Ram - AllocOrWait";
    // Install of pool 0 with a record answers argumentNotNone although the pool is installed, so
    // here the argument is checked before the state. Alloc on 9 is refused but still makes 9 the
    // current pool, which the next row relies on. Pool 8 stays removed for the Alloc and GetFree
    // rows, and the last row shows that a removed pool can be installed again.
    expectRefusals({
        {"Install", ram_install, 9, kNoRecord, badPool, install},
        {"Install with a record", ram_install, 0, kRecord, argumentNotNone, install},
        {"Install of an installed pool", ram_install, 0, kNoRecord, poolInstalled, install},
        {"Install of all skips installed pools", ram_install, kWholeModule, kNoRecord, kDone, nullptr},
        {"Remove", ram_remove, 9, kNoRecord, badPool, remove},
        {"Remove with a record", ram_remove, 0, kRecord, argumentNotNone, remove},
        {"Remove", ram_remove, 8, kNoRecord, kDone, nullptr},
        {"Remove of a removed pool", ram_remove, 8, kNoRecord, poolNotInstalled, remove},
        {"Alloc", ram_alloc, kWholeModule, kRecord, wholeModuleInstance, nullptr},
        {"Alloc", ram_alloc, 0, kNoRecord, noArgument, nullptr},
        {"Alloc from a removed pool", ram_alloc, 8, kRecord, poolNotInstalled, nullptr},
        {"Alloc", ram_alloc, 9, kRecord, badPool, nullptr},
        {"Alloc from the current pool 9", ram_alloc, kCurrentInstance, kRecord, badPool, nullptr},
        {"AllocOrWait", ram_allocOrWait, kWholeModule, kRecord, wholeModuleInstance, wait},
        {"AllocOrWait", ram_allocOrWait, 0, kNoRecord, noArgument, wait},
        {"AllocOrWait", ram_allocOrWait, 9, kRecord, badPool, wait},
        {"AllocOrWait on a pool that recovers", ram_allocOrWait, 0, kRecord, wrongWakerKind, wait},
        {"GetFree", ram_getFree, kWholeModule, kRecord, wholeModuleInstance, nullptr},
        {"GetFree", ram_getFree, 0, kNoRecord, noArgument, nullptr},
        {"GetFree", ram_getFree, 9, kRecord, badPool, nullptr},
        {"GetFree of a removed pool", ram_getFree, 8, kRecord, poolNotInstalled, nullptr},
        {"Install", ram_install, 8, kNoRecord, kDone, nullptr},
    });
}

TEST_F(MergedChecksTest, QueueOperationsServeOneKindOfQueueOnly) {
    constexpr Instance messageQueue = 13;
    constexpr Instance valueQueue = 14;
    // Queue 12 is a valid number that this test does not have to remove first, unlike association
    // 12 of the dispatcher test.
    constexpr Instance neverInstalled = 12;
    // otherKind is an installed queue of the kind the operation does not serve, and otherKindCode
    // is the refusal expected for it.
    struct Operation {
        Method method;
        const char* label;
        Instance otherKind;
        Result otherKindCode;
    };
    const std::vector<Operation> operations{
        {queue_deleteEntry, "Queue - DeleteEntry", valueQueue, QueueCode::notAMessageQueue},
        {queue_calculateBlock, "Queue - CalculateBlock", valueQueue, QueueCode::notAMessageQueue},
        {queue_calculateData, "Queue - CalculateData", messageQueue, QueueCode::notAValueQueue},
        {queue_deleteData, "Queue - DeleteData", messageQueue, QueueCode::notAValueQueue},
    };
    // The three rows separate the reasons for a refusal: the wrong kind on an installed queue, the
    // number 17 just behind the last queue 16, and a valid number without an installed queue.
    for (const Operation& operation : operations) {
        expectRefusals({
            {operation.label, operation.method, operation.otherKind, kRecord, operation.otherKindCode,
             operation.label},
            {operation.label, operation.method, 17, kRecord, QueueCode::badQueue, operation.label},
            {operation.label, operation.method, neverInstalled, kRecord, QueueCode::notInstalled, operation.label},
        });
    }
}

// GetId and FreeId work for the whole module only and need a record, so an instance of 0 or 3 and
// a missing record all end in badArgument.
TEST_F(MergedChecksTest, TranslatorContextsAndIdentifiers) {
    using namespace TranslatorCode;
    constexpr const char* install = "Translator - Install";
    constexpr const char* remove = "Translator - Remove";
    constexpr const char* getId = "Translator - GetId";
    constexpr const char* freeId = "Translator - FreeId";
    // Install on 9 is refused but leaves 9 as the current context for the second row. Remove of
    // all answers kDone without removing a context, so context 7 can still be removed on its own.
    // After that it answers contextRemoved for good, by number or as the current one, whereas a
    // removed Ram pool can be installed again.
    expectRefusals({
        {"Install", translator_install, 9, kNoRecord, badContext, install},
        {"Install of the current context 9", translator_install, kCurrentInstance, kNoRecord, badContext, install},
        {"Install of an installed context", translator_install, 3, kNoRecord, alreadyInstalled, install},
        {"Install of all skips installed contexts", translator_install, kWholeModule, kNoRecord, kDone, nullptr},
        {"Remove", translator_remove, 9, kNoRecord, badRemoveContext, remove},
        {"Remove", translator_remove, -3, kNoRecord, badRemoveContext, remove},
        {"Remove of all removes nothing", translator_remove, kWholeModule, kNoRecord, kDone, nullptr},
        {"Remove", translator_remove, 7, kNoRecord, kDone, nullptr},
        {"Install of the current context, the one just removed", translator_install, kCurrentInstance, kNoRecord,
         contextRemoved, install},
        {"Install of a removed context", translator_install, 7, kNoRecord, contextRemoved, install},
        {"GetId", translator_getId, 0, kRecord, badArgument, getId},
        {"GetId", translator_getId, kWholeModule, kNoRecord, badArgument, getId},
        {"FreeId", translator_freeId, 3, kRecord, badArgument, freeId},
        {"FreeId", translator_freeId, kWholeModule, kNoRecord, badArgument, freeId},
        {"FreeId of an identifier not taken", translator_freeId, kWholeModule, kRecord, identifierNotTaken, nullptr},
    });
}

// The fixture has initialised the modules, as the other tests show. An Init that is refused
// withdraws that, and from then on notInitialised comes before the other checks: Install of
// context 3, answered with alreadyInstalled above, now stops earlier.
TEST_F(MergedChecksTest, SharedChecksRefuseBeforeInit) {
    // The four refused calls are the setup of this test, so each must fail with its own code
    // before the rows mean anything.
    ASSERT_EQ(ram_init(0, kNoArgument), RamCode::badFreeInstance);
    ASSERT_EQ(queue_init(0, kNoArgument), QueueCode::badInitInstance);
    ASSERT_EQ(dispatcher_init(0, kNoArgument), DispatcherCode::badInstance);
    ASSERT_EQ(translator_init(0, kNoArgument), TranslatorCode::badArgument);
    // The rows use queues of the right kind and give a record where one is needed, so that nothing
    // but the missing initialisation is left to refuse. The reports still reach the store, which
    // does not depend on these modules being initialised.
    expectRefusals({
        {"Ram - Install", ram_install, kWholeModule, kNoRecord, RamCode::notInitialised, "Ram - Install"},
        {"Ram - Remove", ram_remove, 0, kNoRecord, RamCode::notInitialised, "Ram - Remove"},
        {"Alloc", ram_alloc, 0, kRecord, RamCode::notInitialised, nullptr},
        {"Ram - AllocOrWait", ram_allocOrWait, 0, kRecord, RamCode::notInitialised, "Ram - AllocOrWait"},
        {"GetFree", ram_getFree, 0, kRecord, RamCode::notInitialised, nullptr},
        {"Queue - DeleteEntry", queue_deleteEntry, 13, kRecord, QueueCode::notInitialised, "Queue - DeleteEntry"},
        {"Queue - DeleteData", queue_deleteData, 14, kRecord, QueueCode::notInitialised, "Queue - DeleteData"},
        {"Dispatcher - SetPriority", dispatcher_setPriority, 3, kRecord, DispatcherCode::notInitialised,
         "Dispatcher - SetPriority"},
        {"Dispatcher - Unlock", dispatcher_unlock, 3, kRecord, DispatcherCode::notInitialised,
         "Dispatcher - Unlock"},
        {"Translator - Install", translator_install, 3, kNoRecord, TranslatorCode::notInitialised,
         "Translator - Install"},
        {"Translator - Remove", translator_remove, 3, kNoRecord, TranslatorCode::notInitialised,
         "Translator - Remove"},
        {"Translator - GetId", translator_getId, kWholeModule, kRecord, TranslatorCode::notInitialised,
         "Translator - GetId"},
        {"Translator - FreeId", translator_freeId, kWholeModule, kRecord, TranslatorCode::notInitialised,
         "Translator - FreeId"},
    });
}

}  // namespace
}  // namespace kernel::testing
