// Character: the front-panel input installs the Frontpanel driver on its
// key queue, and the key and knob calls that come back are taken.

#include "input/editing/character.h"

#include "tests/kernel/frontpanel_fixture.h"

namespace input {
namespace {

using namespace kernel;
using kernel::testing::frontpanelTicks;
using kernel::testing::FrontpanelTest;

// Puts Character on top of the real front-panel driver and a simulated controller. The tests run
// inside runFramework because they wait for the driver to work.
class CharacterTest : public FrontpanelTest {
protected:
    // The driver as System - Install leaves it, then Character's start.
    void startCharacter() {
        // The order is required: the serial port and its driver come first, then the front-panel
        // driver, then Character, whose install refuses to run before its init. A failed ASSERT
        // leaves only this helper, and the calling test goes on.
        port.uart.install();
        ASSERT_EQ(smcuart_init(kWholeModule, kNoArgument), kDone);
        std::int16_t listIndex = 2;
        ASSERT_EQ(frontpanel_initDriver(kWholeModule, argumentOf(&listIndex)), kDone);
        ASSERT_EQ(character_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(character_install(kWholeModule, kNoArgument), kDone);
        // Gives the driver time to reach the controller; the first test finds exactly one accepted
        // frame after this.
        frontpanelTicks(2);
    }

    // The call is taken by value, so a test can write {value, kind} in place, and its address
    // stays good until the method returns.
    static Result receive(Instance input, FrontpanelInputCall call) {
        return character_receiveProtocol(input, argumentOf(&call));
    }

    // Asks the driver directly, past Character. Knobs count from 0 here and from 1 in the
    // controller, so knob 1 is the one turned by turnKnob(2, ...).
    static std::int32_t knobSteps(std::uint8_t knob) {
        KnobReading reading{knob, 0};
        EXPECT_EQ(frontpanel_inputDriver(0, argumentOf(&reading)), kHandedBack);
        return reading.steps;
    }
};

TEST_F(CharacterTest, InstallConnectsTheFrontPanelWhoseKeysComeBackThroughQueue3) {
    runFramework([&] {
        startCharacter();
        ASSERT_EQ(controller().acceptedFrames().size(), 1u);
        // Key 5 arrives as value 0x50 of the raw kind, in a call to Character's method 17 on queue
        // 3. The test takes the call off the queue and delivers it itself, which shows that
        // Character accepts what the driver sent.
        controller().pressKey(5);
        ose::delay(20);
        const auto call = takeCall(3);
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(call->callIdentifier, (CallIdentifier{kCharacterModule, 17}));
        EXPECT_EQ(call->instance, kFrontPanelInput);
        const auto key = call->argument<FrontpanelInputCall>();
        EXPECT_EQ(key.value, 0x50);
        EXPECT_EQ(key.kind, kRawPanelCodeEntry);
        EXPECT_EQ(receive(kFrontPanelInput, key), kDone);
    });
}

TEST_F(CharacterTest, AKnobStepTakesTheStepsThatTheDriverCountedForItsKnob) {
    runFramework([&] {
        startCharacter();
        controller().turnKnob(1, 5);
        controller().turnKnob(2, -3);
        ose::delay(20);
        // The entry carries no steps; it only says that a knob was turned, and Character fetches
        // the count from the driver. The first roll entry empties knob 0 and leaves the -3 of knob
        // 1 alone.
        EXPECT_EQ(receive(kFrontPanelInput, {0, kFirstRollEntry}), kDone);
        EXPECT_EQ(knobSteps(0), 0);
        EXPECT_EQ(knobSteps(1), -3);
        controller().turnKnob(2, 2);
        ose::delay(20);
        EXPECT_EQ(receive(kFrontPanelInput, {0, kSecondRollEntry}), kDone);
        EXPECT_EQ(knobSteps(1), 0);
    });
}

// The value is the same in each case, so only input and kind decide. Raw panel codes are accepted
// from the front panel alone; key codes and rolls also from the PC keyboard.
TEST_F(CharacterTest, EntriesAreTakenByKindAndInput) {
    struct Case {
        Instance input;
        std::uint8_t kind;
        Result expected;
    };
    const Case cases[] = {
        {kFrontPanelInput, kRawPanelCodeEntry, kDone},
        {kFrontPanelInput, kKeyCodeEntry, kDone},
        {kPcKeyboardInput, kKeyCodeEntry, kDone},
        {kPcKeyboardInput, kFirstRollEntry, kDone},
        {kPcKeyboardInput, kRawPanelCodeEntry, CharacterCode::notAPanelInput},
        {kFrontPanelInput, 4, CharacterCode::badEntryKind},
        {kFrontPanelInput, 9, CharacterCode::badEntryKind},
        {2, kRawPanelCodeEntry, CharacterCode::badInput},
    };
    runFramework([&] {
        startCharacter();
        for (const Case& c : cases) {
            // The kind is widened to int, because a std::uint8_t would be printed as a character.
            EXPECT_EQ(receive(c.input, {0x47, c.kind}), c.expected) << c.input << " kind " << int{c.kind};
        }
        // A missing argument counts as a bad kind. With the two table cases, kinds 4 and 9, that
        // makes the three reports expected next.
        EXPECT_EQ(character_receiveProtocol(kFrontPanelInput, kNoArgument), CharacterCode::badEntryKind);
        EXPECT_EQ(reports(CharacterCode::badEntryKind, "Character - receiveProtocol"), 3);
        EXPECT_EQ(reports(CharacterCode::notAPanelInput, "Character - Input"), 1);
    });
}

TEST_F(CharacterTest, RemoveTakesTheDriverAwayAndTheInputRefusesItsCalls) {
    runFramework([&] {
        startCharacter();
        // Installing the whole module already covered this input, so installing it singly is
        // refused.
        EXPECT_EQ(character_install(kFrontPanelInput, kNoArgument), CharacterCode::alreadyInstalled);
        EXPECT_EQ(character_remove(kFrontPanelInput, kNoArgument), kDone);
        // Removing the input also took its driver away, so the driver's own test finds nothing
        // installed.
        EXPECT_EQ(frontpanel_test(0, kNoArgument), FrontpanelCode::testNotInstalled);
        EXPECT_EQ(receive(kFrontPanelInput, {0, kFirstRollEntry}), CharacterCode::badInput);
        EXPECT_EQ(character_remove(kFrontPanelInput, kNoArgument), CharacterCode::badInput);
        // Removal of the whole module succeeds although one input is already gone, and it takes
        // the PC keyboard too.
        EXPECT_EQ(character_remove(kWholeModule, kNoArgument), kDone);
        EXPECT_EQ(receive(kPcKeyboardInput, {0, kKeyCodeEntry}), CharacterCode::badInput);
        EXPECT_EQ(characterDescriptor.slots[3](kWholeModule, kNoArgument), CharacterCode::noOperation);
        EXPECT_EQ(characterDescriptor.highestMethod, 17);
    });
}

// Does without startCharacter, since a successful Init there would hide what is checked here.
TEST_F(CharacterTest, NothingIsTakenBeforeInit) {
    runFramework([&] {
        // A refused Init leaves the module as it is before any Init.
        EXPECT_EQ(character_init(0, kNoArgument), CharacterCode::initInstance);
        EXPECT_EQ(reports(CharacterCode::initInstance, "Character - Init"), 1);
        EXPECT_EQ(character_install(kWholeModule, kNoArgument), CharacterCode::notInitialised);
        EXPECT_EQ(receive(kFrontPanelInput, {0, kKeyCodeEntry}), CharacterCode::notInitialised);
    });
}

}  // namespace
}  // namespace input
