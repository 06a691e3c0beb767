// Refusals that the Parameter and Userbase operations share: the screen
// parameter named by a call (whole module, missing order, number out of
// range, not valid), a constant, a refused type, the request machines
// without a machine or a block, and the store's start-up steps taken out of
// order. Each row is a call with its instance
// and argument, the code it answers and the label it is reported under.

#include <gtest/gtest.h>

#include <string>

#include "paramdb/store/userbase.h"
#include "tests/paramdb/screen_parameter_fixture.h"
#include "tests/paramdb/userbase_fixture.h"

namespace paramdb::testing {
namespace merged_checks_test {

constexpr std::int16_t kPlainArray = 2;  // ten i16 elements, no unit

struct Refusal {
    const char* call;
    kernel::Method method;
    Instance instance;
    Argument argument;
    Result code;
    const char* label;
};

// Runs the rows on an emptied store each: every row answers its code and
// leaves one report of it under its label.
void expectRefusals(const std::vector<Refusal>& rows) {
    for (const Refusal& row : rows) {
        SCOPED_TRACE(std::string(row.call) + " with instance " + std::to_string(row.instance));
        kernel::returns_reset(kernel::kWholeModule, kernel::kNoArgument);
        EXPECT_EQ(row.method(row.instance, row.argument), row.code);
        EXPECT_EQ(kernel::testing::ErrorStoreReading::reports(row.code, row.label), 1)
            << ::testing::PrintToString(kernel::testing::ErrorStoreReading::storedLabels());
    }
}

class ParameterMergedChecks : public ScreenParameterTest {
protected:
    // A port whose block requests fail otherwise than by shortage.
    static Result refuseBlock(Instance, Argument) { return kernel::RamCode::poolNotInstalled; }

    // The store's last answer to an install of the plain array: all zeros.
    ResultReply plainArrayReply() {
        const ScreenParameterDescriptor& d = romdata::screenParameterTable()[kPlainArray];
        const std::int16_t unit = unitKindOf(d) == ScreenFlag::unitNone ? std::int16_t{-6} : d.receiverUnit;
        zeros_.assign(std::size_t{typeSize(d.receiverType)} * d.elementCount, 0);
        return ResultReply{0, kPlainArray, d.receiverType, unit, 0, 0, d.elementCount, zeros_};
    }

    std::array<std::intptr_t, 16> order_{};
    std::vector<std::uint8_t> zeros_;
};

TEST_F(ParameterMergedChecks, EveryCallThatNamesOneParameterChecksItFirst) {
    inFrameworkProcess([&] {
        installAll();
        constexpr std::int16_t removed = 5;
        ASSERT_EQ(parameter_remove(removed, kernel::kNoArgument), 0);
        const Argument order = kernel::argumentOf(order_.data());
        struct Operation {
            kernel::Method method;
            const char* label;
        };
        const std::vector<Operation> operations{
            {parameter_getValue, "Parameter - GetValue"},       {parameter_place, "Parameter - Place"},
            {parameter_addAction, "Parameter - AddAction"},     {parameter_breakEditor, "Parameter - BreakEditor"},
            {parameter_measureFrame, "Parameter - MeasureFrame"}, {parameter_get, "Parameter - Get"},
            {parameter_attachRemote, "Parameter - AttachRemote"},
        };
        for (const Operation& operation : operations) {
            expectRefusals({
                {operation.label, operation.method, kernel::kWholeModule, order, ParameterCode::wholeModule,
                 operation.label},
                {operation.label, operation.method, kPlainArray, kernel::kNoArgument, ParameterCode::noArgument,
                 operation.label},
                {operation.label, operation.method, kScreenParameterCount, order, ParameterCode::parameterRange,
                 operation.label},
                {operation.label, operation.method, kernel::kCurrentInstance, order, ParameterCode::parameterRange,
                 operation.label},
                {"a removed parameter", operation.method, removed, order, ParameterCode::notValid,
                 operation.label},
            });
        }
    });
}

TEST_F(ParameterMergedChecks, PlaceRefusesConstantsAndTypes) {
    inFrameworkProcess([&] {
        installAll();
        const std::int16_t one = 1;
        ParameterPlaceAccess number{kInt16, -6, 0, 0, &one, 2, 0};
        ParameterPlaceAccess text{kText, -6, 0, 0, &one, 2, 0};
        ASSERT_EQ(parameter_place(kPlainArray, kernel::argumentOf(&number)), 0);
        expectRefusals({
            {"a constant", parameter_place, 270, kernel::argumentOf(&number), ParameterCode::notChangeable,
             "Parameter - Place"},
            {"a text into numbers", parameter_place, kPlainArray, kernel::argumentOf(&text), ParameterCode::typeRefused,
             "Parameter - Place"},
        });
    });
}

TEST_F(ParameterMergedChecks, RequestMachinesWithoutAMachineOrABlock) {
    inFrameworkProcess([&] {
        installAll();
        ASSERT_EQ(parameter_remove(kPlainArray, kernel::kNoArgument), 0);
        ASSERT_EQ(parameter_install(kPlainArray, kernel::argumentOf(&installOrder)), kernel::kAnswerFollows);
        const Instance installing = RecordingPort::requests.back().head.instance;
        parameter_useRequestPort({refuseBlock, RecordingPort::send, RecordingPort::send});
        kernel::returns_reset(kernel::kWholeModule, kernel::kNoArgument);
        EXPECT_EQ(installAnswer(installing, plainArrayReply()), ParameterCode::noBlock);
        EXPECT_EQ(reports(ParameterCode::noBlock, "Parameter - InstallResult"), 1);
        parameter_useRequestPort({RecordingPort::allocate, RecordingPort::send, RecordingPort::send});

        constexpr std::int16_t removed = 5;
        ASSERT_EQ(parameter_remove(removed, kernel::kNoArgument), 0);
        ParameterGetOrder get{answerAddress, kDouble, -6, 0};
        int taken = 0;
        while (parameter_get(3, kernel::argumentOf(&get)) == kernel::kAnswerFollows && taken <= 60) {
            ++taken;
        }
        EXPECT_LE(taken, 60);
        expectRefusals({
            {"Get", parameter_get, 3, kernel::argumentOf(&get), ParameterCode::noMachine, "Parameter - Get"},
            {"Install", parameter_install, removed, kernel::argumentOf(&installOrder), ParameterCode::noMachine,
             "Parameter - Install"},
        });
    });
}

class UserbaseMergedChecks : public StoreTest {};

TEST_F(UserbaseMergedChecks, StartUpStepsTakenOutOfOrderLeaveTheSystemStateAlone) {
    constexpr const char* testRam = "Userbase - TestRam";
    constexpr const char* reload = "Userbase - Reload";
    ASSERT_EQ(userbase_init(kernel::kWholeModule, kernel::kNoArgument), 0);
    std::int16_t driverIndex = 9;
    ASSERT_EQ(kernel::nonvolatile_initDriver(kernel::kWholeModule, kernel::argumentOf(&driverIndex)), 0);
    ASSERT_EQ(userbase_install(kernel::kWholeModule, kernel::kNoArgument), 0);
    ASSERT_EQ(kernel::nonvolatile_installDriver(kernel::kWholeModule, kernel::kNoArgument), 0);
    std::int16_t record = 0;
    expectRefusals({
        {"Reload before TestRam", userbase_reload, kernel::kWholeModule, kernel::kNoArgument, UserbaseCode::outOfOrder,
         reload},
        {"TestRam", userbase_testRam, 0, kernel::kNoArgument, UserbaseCode::badInstance, testRam},
        {"TestRam", userbase_testRam, kernel::kWholeModule, kernel::argumentOf(&record),
         UserbaseCode::argumentNotNone, testRam},
    });
    ASSERT_EQ(userbase_testRam(kernel::kWholeModule, kernel::kNoArgument), 0);
    ASSERT_EQ(userbase_reload(kernel::kWholeModule, kernel::kNoArgument), 0);
    expectRefusals({
        {"TestRam after Reload", userbase_testRam, kernel::kWholeModule, kernel::kNoArgument,
         UserbaseCode::outOfOrder, testRam},
        {"Reload twice", userbase_reload, kernel::kWholeModule, kernel::kNoArgument, UserbaseCode::outOfOrder, reload},
    });
}

}  // namespace merged_checks_test
}  // namespace paramdb::testing
