#include <gtest/gtest.h>

#include <vector>

#include "kernel/sequences/stored_answer_address.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "screens/navigation/menu.h"
#include "screens/navigation/operation_argument.h"
#include "screens/screen_modules.h"
#include "tests/kernel/framework_fixture.h"
#include "tests/paramdb/screen_parameter_fixture.h"

namespace screens {
namespace {

using kernel::kNoArgument;
using kernel::kWholeModule;
using kernel::testing::kTestModule;

constexpr std::uint8_t kAnswerSlot = 3;
constexpr std::uint8_t kStopSlot = 4;

// A menu order as stored sequences pass it, with an answer to the test
// module's answer slot when `tag` is given.
OperationArgumentBytes menuOrder(std::int16_t kind, std::optional<std::uint16_t> tag) {
    OperationArgumentBytes bytes{0xFF, 0xFA, 0xFF, 0xFA, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00};
    bytes[0] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(kind) >> 8);
    bytes[1] = static_cast<std::uint8_t>(kind);
    const kernel::StoredAnswerAddress answer =
        tag ? kernel::storedAnswerAddress({kTestModule, kAnswerSlot}, 12, *tag)
            : kernel::storedAnswerAddress(kernel::kStoredNobodyAnswered, 0xFF, kernel::kNone, 0);
    std::copy(answer.begin(), answer.end(), bytes.begin() + 11);
    bytes[20] = 3;
    return bytes;
}

struct Answer {
    Instance instance;
    kernel::AnswerRecord record;
    bool beforeLoop;
};

class MenuOrderTest : public kernel::testing::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        registerScreenModules();
        answers.clear();
        loopRunning = false;
        method(kAnswerSlot) = [this](Instance instance, Argument argument) {
            answers.push_back({instance, kernel::recordAt<const kernel::AnswerRecord>(argument), !loopRunning});
            return kernel::kDone;
        };
        method(kStopSlot) = [](Instance, Argument) { return kernel::dispatcher_exitLoop(kWholeModule, kNoArgument); };
    }

    // Runs `orders` in the framework process, then the loop until a stop
    // posted behind the orders' continuations (queue 7 is served after 6).
    void runOrders(const std::function<void()>& orders) {
        runLoop([&] {
            ASSERT_EQ(menu_init(kWholeModule, kNoArgument), 0);
            orders();
            ASSERT_EQ(postCall(7, kStopSlot), 0);
            loopRunning = true;
        });
    }

    std::vector<Answer> answers;
    bool loopRunning = false;
};

TEST_F(MenuOrderTest, GoToWithAnAnswerRoutineAnswersWhenTheOrderIsDone) {
    OperationArgumentBytes order = menuOrder(MenuOrderKind::push, 0x1234);
    Result result = -1;
    runOrders([&] { result = menu_goTo(1, kernel::argumentOf(order.data())); });
    EXPECT_EQ(result, kernel::kAnswerFollows);
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_FALSE(answers[0].beforeLoop) << "the order is done later, not inside the call";
    EXPECT_EQ(answers[0].instance, 12);
    EXPECT_EQ(answers[0].record.result, 0);
    EXPECT_EQ(answers[0].record.tag, 0x1234);
    EXPECT_EQ(answers[0].record.kind, kernel::kAnswerKindDone);
    EXPECT_EQ(answers[0].record.data, kernel::kNoAnswerData);
    EXPECT_EQ(menu_currentMenu(), 1);
    EXPECT_TRUE(menu_isIdle());
}

TEST_F(MenuOrderTest, OrdersRunOneAtATimeAndBuildTheChainInRingOrder) {
    OperationArgumentBytes silent = menuOrder(MenuOrderKind::push, std::nullopt);
    std::vector<Result> results;
    runOrders([&] {
        results.push_back(menu_goTo(0, kernel::argumentOf(silent.data())));
        results.push_back(menu_goTo(1, kNoArgument));
        results.push_back(menu_controlOrder(2, kNoArgument));
        EXPECT_FALSE(menu_isIdle());
        EXPECT_EQ(menu_currentMenu(), kernel::kNone);
    });
    EXPECT_EQ(results, (std::vector<Result>{0, 0, 0}));
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(menu_currentMenu(), 1);
    EXPECT_EQ(menu_previousMenu(1), 0);
    EXPECT_EQ(menu_constructionState(2), 1U) << "a pop-up menu is built but stays out of the chain";
    EXPECT_TRUE(menu_isIdle());
    EXPECT_TRUE(systemErrors.empty());
}

TEST_F(MenuOrderTest, RefusesMenusOutsideTheTableAndUnknownKinds) {
    ASSERT_EQ(menu_init(kWholeModule, kNoArgument), 0);
    EXPECT_EQ(menu_goTo(60, kNoArgument), MenuCode::menuRange);
    EXPECT_EQ(menu_goTo(-1, kNoArgument), MenuCode::menuRange);
    OperationArgumentBytes unknown = menuOrder(-7, 1);
    EXPECT_EQ(menu_goTo(3, kernel::argumentOf(unknown.data())), MenuCode::unknownKind);
    EXPECT_TRUE(menu_isIdle());
    EXPECT_EQ(menu_error(0, kNoArgument), MenuCode::noSuchMethod);
}

// The menu's actions on screen parameters 0 and 7, over the Parameter
// module with every parameter installed.
class MenuActionTest : public paramdb::testing::ScreenParameterTest {
protected:
    void SetUp() override {
        ScreenParameterTest::SetUp();
        registerScreenModules();
        method(kStopSlot) = [](Instance, Argument) { return kernel::dispatcher_exitLoop(kWholeModule, kNoArgument); };
    }

    static Result place(std::int16_t parameter, std::uint16_t element, std::int16_t value) {
        paramdb::ParameterPlaceAccess access{3, kernel::kNone, 0, element, &value, 2, 0};
        return paramdb::parameter_place_update(parameter, kernel::argumentOf(&access));
    }

    void runLoopUntilStopped() {
        ASSERT_EQ(postCall(7, kStopSlot), 0);
        kernel::dispatcher_start(kWholeModule, kNoArgument);
    }
};

TEST_F(MenuActionTest, AWriteOfTheGoToParameterBuildsThatMenu) {
    inFrameworkProcess([&] {
        ASSERT_NO_FATAL_FAILURE(installAll());
        ASSERT_EQ(menu_init(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(menu_install(kWholeModule, kNoArgument), 0);
        ASSERT_LT(place(PAR_GOTO_MENU, 0, 6), 100);
        EXPECT_FALSE(menu_isIdle());
        runLoopUntilStopped();
    });
    EXPECT_EQ(menu_currentMenu(), 6);
    EXPECT_TRUE(menu_isIdle());
}

TEST_F(MenuActionTest, ANewMenuStateBuildsTheMenuOfThatState) {
    inFrameworkProcess([&] {
        ASSERT_NO_FATAL_FAILURE(installAll());
        ASSERT_EQ(menu_init(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(menu_install(kWholeModule, kNoArgument), 0);
        ASSERT_LT(place(PAR_MENU_SELECTION, 0, 2), 100);
        EXPECT_TRUE(menu_isIdle()) << "element 0 alone is the menu's own wish";
        ASSERT_LT(place(PAR_MENU_SELECTION, 1, 2), 100);
        runLoopUntilStopped();
    });
    EXPECT_EQ(menu_currentMenu(), 14);
    EXPECT_EQ(menu_install(3, kNoArgument), MenuCode::installInstance);
}

}  // namespace
}  // namespace screens
