// Character: raw front-panel codes, knob steps and ready key codes become
// the KeyEvents its consumer receives; key entries move between the key
// queues while a notice holds the keys.

#include "input/keys/character.h"

#include <ostream>
#include <vector>

#include "kernel/core/call_message.h"
#include "kernel/core/translator.h"
#include "kernel/core/memory_blocks.h"
#include "tests/kernel/frontpanel_fixture.h"

namespace input {
namespace character_test {

using namespace kernel;
using kernel::testing::frontpanelTicks;
using kernel::testing::FrontpanelTest;
namespace Code = CharacterCode;

// The consumer, Extension method 40: records what it is handed.
struct RecordingConsumer {
    // Static because `take` is entered through a descriptor slot and has no object to write to.
    // The records therefore outlive a test, and the fixture's constructor has to empty them.
    static inline std::vector<KeyEvent> events;
    static inline std::vector<Instance> instances;
    static Result take(Instance instance, Argument argument) {
        instances.push_back(instance);
        // Copies the event, so that it can still be compared after the sender's record has gone.
        events.push_back(recordAt<const KeyEvent>(argument));
        return kDone;
    }
    // Slots 0 to 40 make 41 entries. Every slot but 40 holds translator_error, so a call to a
    // wrong consumer method does not pass as a delivery.
    static inline const std::array<Method, 41> slots = methodSlots<41>(kernel::translator_error, {{40, take}});
    static inline const ModuleDescriptor descriptor = describeModule(kSpecialModuleKind, kAllMethodsLocked, slots);
};

// A KeyEvent as the tests compare it.
struct Event {
    int code;
    int group;
    int index;
    int status;
    bool operator==(const Event&) const = default;
};
// GoogleTest prints mismatching events through this operator; without it a failure would show raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Event& event) {
    return out << "{" << event.code << ", " << event.group << ", " << event.index << ", " << event.status << "}";
}

class CharacterTest : public FrontpanelTest {
protected:
    CharacterTest() {
        RecordingConsumer::events.clear();
        RecordingConsumer::instances.clear();
        registerModule(kKeyConsumer.module, &RecordingConsumer::descriptor);
    }
    ~CharacterTest() override { registerModule(kKeyConsumer.module, nullptr); }

    // The driver as System - Install leaves it, then Character's start.
    void startCharacter() {
        // The serial driver is installed and initialised first, then the panel driver, then
        // Character. Character's init must precede its install, which otherwise answers
        // notInitialised. Each step is an ASSERT, so a failed one ends the start at once.
        links::channel::SmcUartInstall();
        ASSERT_EQ(smcuart_init(kWholeModule, kNoArgument), kDone);
        std::int16_t listIndex = 2;
        ASSERT_EQ(frontpanel_initDriver(kWholeModule, argumentOf(&listIndex)), kDone);
        ASSERT_EQ(character_init(kWholeModule, kNoArgument), kDone);
        // The whole-module instance installs the front panel and the PC keyboard together, so a
        // later install of one input alone finds it already installed.
        ASSERT_EQ(character_install(kWholeModule, kNoArgument), kDone);
        frontpanelTicks(2);
    }

    // Calls the protocol method directly, without a queue. The answer is the method's own; the
    // resulting event has to be looked up in RecordingConsumer.
    static Result receive(Instance input, std::uint16_t value, std::uint8_t kind) {
        FrontpanelInputCall call{value, kind};
        return character_receiveProtocol(input, argumentOf(&call));
    }

    // Empties the event list as it reads it, so each expectation sees just the events since the
    // last call. The recorded instances stay.
    static std::vector<Event> takeEvents() {
        std::vector<Event> taken;
        for (const KeyEvent& event : RecordingConsumer::events) {
            taken.push_back({event.keyCode, event.keyGroup, event.index, event.status});
        }
        RecordingConsumer::events.clear();
        return taken;
    }

    // Posts a key entry as its input's source would: the driver {102, 0}
    // for the front panel, {25, 0} for the PC keyboard.
    static void postEntry(Instance input, std::uint16_t value, std::uint8_t kind, Instance queue = 3) {
        // The block is requested under the module that would have sent the entry, so code that
        // looks at the owner sees the same as in real traffic.
        const bool panel = input == kFrontPanelInput;
        RamRequest request{panel ? kFrontpanelDriver : kCharacterModule, 0, 0};
        ASSERT_EQ(ram_alloc(3, argumentOf(&request)), kHandedBack);
        writeCall(blockOf(request.data), 0, {kCharacterModule, 17}, input, FrontpanelInputCall{value, kind});
        // The queue carries the block itself as its entry, not the call's contents. Whoever takes
        // the entry out takes over the block as well and has to see that it is freed.
        QueueEntry entry = request.data;
        ASSERT_EQ(queue_post(queue, argumentOf(&entry)), kDone);
    }

    // The entries waiting in a queue, taken out in order.
    static std::vector<std::pair<std::uint16_t, std::uint8_t>> drain(Instance queue) {
        std::vector<std::pair<std::uint16_t, std::uint8_t>> entries;
        // takeCall answers an empty optional once nothing waits, which ends the loop. It also
        // gives the block back: the notice test finds the free count restored after a drain.
        while (const auto call = takeCall(queue)) {
            const auto entry = call->argument<FrontpanelInputCall>();
            entries.emplace_back(entry.value, entry.kind);
        }
        return entries;
    }

    // Used as a difference against an earlier count, to prove that entries dropped on the way gave
    // their blocks back.
    static std::int16_t freeBlocks() {
        FreeBlockCount counts{};
        ram_getFree(0, argumentOf(&counts));
        return counts.area;
    }
};

TEST_F(CharacterTest, EveryPanelKeyOfTheGridBecomesItsKeyEvent) {
    struct Case {
        std::uint16_t raw;
        Event event;
    };
    // The index is the distance from the first code of the group: group 16 starts at 410, so code
    // 432 has index 432 - 410 = 22, and group 17 starts at 442, so 453 has index 11. The release
    // is 279 = 0x100 + 0x17: the key that gives 447 when pressed gives 453 when let go. The repeat
    // is 0x200 + 0x10 and gives the same event as the press 0x10.
    const std::vector<Case> grid{
        {0x00, {432, 16, 22, 0}}, {0x01, {431, 16, 21, 0}}, {0x02, {430, 16, 20, 0}}, {0x03, {429, 16, 19, 0}},
        {0x04, {428, 16, 18, 0}}, {0x05, {427, 16, 17, 0}}, {0x06, {426, 16, 16, 0}}, {0x10, {442, 17, 0, 0}},
        {0x11, {443, 17, 1, 0}},  {0x12, {444, 17, 2, 0}},  {0x13, {445, 17, 3, 0}},  {0x14, {446, 17, 4, 0}},
        {0x17, {447, 17, 5, 0}},  {0x20, {410, 16, 0, 0}},  {0x21, {411, 16, 1, 0}},  {0x22, {412, 16, 2, 0}},
        {0x23, {413, 16, 3, 0}},  {0x24, {414, 16, 4, 0}},  {0x25, {415, 16, 5, 0}},  {0x26, {321, 12, 1, 0}},
        {0x27, {452, 17, 10, 0}}, {0x30, {448, 17, 6, 0}},  {0x31, {'1', 0, 1, 0}},   {0x32, {'2', 0, 2, 0}},
        {0x33, {'3', 0, 3, 0}},   {0x34, {449, 17, 7, 0}},  {0x35, {'4', 0, 4, 0}},   {0x36, {'5', 0, 5, 0}},
        {0x37, {'6', 0, 6, 0}},   {0x41, {'7', 0, 7, 0}},   {0x42, {'8', 0, 8, 0}},   {0x43, {'9', 0, 9, 0}},
        {0x44, {450, 17, 8, 0}},  {0x45, {'.', 3, 5, 0}},   {0x46, {'0', 0, 0, 0}},   {0x47, {320, 12, 0, 0}},
        // The release of the key at row 1, column 7, and a repeat of 442.
        {279, {453, 17, 11, 0}},  {0x210, {442, 17, 0, 0}},
    };
    // Codes that must pass without an event: gaps inside the grid such as 0x15, rows and columns
    // beyond it such as 0x50 and 0x0C, and two codes with the release bit 0x100 other than 279.
    // They are still answered with kDone, so an unassigned position is no error.
    const std::vector<std::uint16_t> noKey{0x07, 0x15, 0x16, 0x40, 0x50, 0x77, 0x0C, 0x4F, 0x117 + 1, 0x180};
    runFramework([&] {
        startCharacter();
        for (const Case& c : grid) {
            EXPECT_EQ(receive(kFrontPanelInput, c.raw, kRawPanelCodeEntry), kDone) << c.raw;
            const std::vector<Event> taken = takeEvents();
            // Must be an ASSERT, as the next line reads element 0.
            ASSERT_EQ(taken.size(), 1u) << c.raw;
            EXPECT_EQ(taken[0], c.event) << "raw " << c.raw;
        }
        for (const std::uint16_t raw : noKey) {
            EXPECT_EQ(receive(kFrontPanelInput, raw, kRawPanelCodeEntry), kDone) << raw;
            EXPECT_TRUE(takeEvents().empty()) << raw;
        }
        // The consumer is addressed with the special instance, not with the number of the input
        // the key came from.
        EXPECT_EQ(RecordingConsumer::instances.front(), kSpecialInstance);
    });
}

TEST_F(CharacterTest, KnobStepsTakeTheDriversCountsAndARollOfZeroIsStillSent) {
    runFramework([&] {
        startCharacter();
        controller().turnKnob(1, 5);
        controller().turnKnob(1, 5);
        controller().turnKnob(2, -3);
        // Gives the driver's process time to post the three entries before they are taken out.
        ose::delay(20);
        // Each turn leaves an entry of its own, but the count is kept by the driver and fetched
        // when the entry is handled. The first entry of knob 1 therefore collects both turns and
        // the second one gets 0.
        for (int entry = 0; entry < 3; ++entry) {
            const auto call = takeCall(3);
            ASSERT_TRUE(call.has_value());
            const auto input = call->argument<FrontpanelInputCall>();
            EXPECT_EQ(character_receiveProtocol(call->instance, argumentOf(&input)), kDone);
        }
        // Accelerated, the two steps of 5 count 40; the second entry finds
        // them taken.
        const std::vector<Event> expected{{40, 20, 0, 0}, {0, 20, 0, 0}, {-3, 20, 1, 0}};
        EXPECT_EQ(takeEvents(), expected);
        // The same entry kind takes its count from a different place here: the value 7 in the
        // entry itself becomes the key code.
        EXPECT_EQ(receive(kPcKeyboardInput, 7, kSecondRollEntry), kDone) << "without a driver the entry carries the count";
        EXPECT_EQ(takeEvents(), (std::vector<Event>{{7, 20, 1, 0}}));
    });
}

TEST_F(CharacterTest, ReadyKeyCodesAreLookedUpAndCodesOutsideTheTableRefused) {
    runFramework([&] {
        startCharacter();
        // Both inputs must treat ready codes alike. Code 0 passes silently, while 600 is reported,
        // although the caller still gets kDone.
        for (const Instance input : {kPcKeyboardInput, kFrontPanelInput}) {
            EXPECT_EQ(receive(input, 320, kKeyCodeEntry), kDone);
            EXPECT_EQ(receive(input, 531, kKeyCodeEntry), kDone);
            EXPECT_EQ(receive(input, 0, kKeyCodeEntry), kDone) << "code 0 is no key";
            EXPECT_EQ(receive(input, 600, kKeyCodeEntry), kDone) << "the method drops what the event answers";
            EXPECT_EQ(takeEvents(), (std::vector<Event>{{320, 12, 0, 0}, {531, 19, 25, 0}}));
        }
        // One report for each of the two inputs, both from code 600; code 0 adds none.
        EXPECT_EQ(reports(Code::keyCodeRange, "character_protocol"), 2);
        // A scan code finds the empty plane of keyboard state 6.
        KeyboardCharacter scan{0, 28};
        EXPECT_EQ(character_inputFromKbrd(kPcKeyboardInput, argumentOf(&scan)), kDone);
        EXPECT_TRUE(takeEvents().empty());
        EXPECT_EQ(character_inputFromKbrd(kPcKeyboardInput, kNoArgument), Code::noKeyboardArgument);
    });
}

TEST_F(CharacterTest, GroupLookUpsCoverTheWholeTableAndNoMore) {
    struct Case {
        std::int16_t code;
        Result result;
        std::uint8_t group;
        std::uint16_t index;
    };
    // The last valid code is 531 and 532 is the first one refused, so the pair pins down the end
    // of the table; -1 checks that a negative code is not used as an index.
    const std::vector<Case> cases{
        {5, kHandedBack, 24, 5},   {'A', kHandedBack, 1, 26}, {255, kHandedBack, 7, 71},
        {531, kHandedBack, 19, 25}, {532, Code::keyCodeRange, 0, 0}, {-1, Code::keyCodeRange, 0, 0},
    };
    runFramework([&] {
        startCharacter();
        for (const Case& c : cases) {
            KeyGroupQuery query{c.code, 0, 0};
            EXPECT_EQ(character_getGroupId(kWholeModule, argumentOf(&query)), c.result) << c.code;
            // A refused code must leave the group and index at the zeros they were given.
            EXPECT_EQ(query.group, c.group) << c.code;
            EXPECT_EQ(query.index, c.index) << c.code;
        }
        KeyGroupQuery query{5, 0, 0};
        EXPECT_EQ(character_getGroupId(0, argumentOf(&query)), Code::initInstance);
        EXPECT_EQ(character_getGroupId(kWholeModule, kNoArgument), Code::noArgument);
        std::uint8_t flag = 1;
        EXPECT_EQ(character_activateTestKeys(kWholeModule, argumentOf(&flag)), kHandedBack);
    });
}

TEST_F(CharacterTest, ANoticeTakesOnlyKey453IntoTheAuxiliaryQueueAndBack) {
    using Entries = std::vector<std::pair<std::uint16_t, std::uint8_t>>;
    runFramework([&] {
        startCharacter();
        // Taken before the first entry is posted, as the base for the block counts below.
        const std::int16_t free = freeBlocks();
        postEntry(kFrontPanelInput, 0x10, kRawPanelCodeEntry);
        postEntry(kFrontPanelInput, 279, kRawPanelCodeEntry);
        postEntry(kFrontPanelInput, 0, kFirstRollEntry);
        postEntry(kPcKeyboardInput, 320, kKeyCodeEntry);
        postEntry(kFrontPanelInput, 453, kKeyCodeEntry);
        postEntry(kFrontPanelInput, 0x17, kRawPanelCodeEntry, 1);  // left in the auxiliary queue before
        ASSERT_EQ(character_switchToAuxiliaryInput(kWholeModule, kNoArgument), kDone);
        // Six entries were posted, five to queue 3 and one to queue 1. Just the raw release 279,
        // which stands for 453, and the ready code 453 move over. The press 0x10, the knob roll,
        // the PC key and the older entry in queue 1 are dropped, so two of the six blocks stay in
        // use.
        EXPECT_EQ(waiting(3), 0u);
        EXPECT_EQ(waiting(1), 2u);
        EXPECT_EQ(freeBlocks(), free - 2) << "the others are freed";

        ASSERT_EQ(character_switchToStandardInput(kWholeModule, kNoArgument), kDone);
        EXPECT_EQ(waiting(1), 0u);
        // The entries come back in their old order and form: 279 is still a raw code and has not
        // been turned into 453 on the way.
        EXPECT_EQ(drain(3), (Entries{{279, kRawPanelCodeEntry}, {453, kKeyCodeEntry}}));
        EXPECT_EQ(freeBlocks(), free);

        // The driver follows the switches.
        ASSERT_EQ(character_switchToAuxiliaryInput(kFrontPanelInput, kNoArgument), kDone);
        controller().pressKey(1);
        ose::delay(20);
        EXPECT_EQ(drain(1), (Entries{{0x10, kRawPanelCodeEntry}}));
        ASSERT_EQ(character_switchToStandardInput(kFrontPanelInput, kNoArgument), kDone);
        controller().pressKey(2);
        ose::delay(20);
        EXPECT_EQ(drain(3), (Entries{{0x20, kRawPanelCodeEntry}}));

        postEntry(kFrontPanelInput, 279, kRawPanelCodeEntry, 1);
        postEntry(kFrontPanelInput, 0x20, kRawPanelCodeEntry, 3);
        // Both queues hold an entry beforehand and both must be empty afterwards, the standard
        // queue too.
        ASSERT_EQ(character_deleteAuxQueueEntries(kWholeModule, kNoArgument), kDone);
        EXPECT_EQ(waiting(1) + waiting(3), 0u);
        EXPECT_EQ(freeBlocks(), free);
    });
}

TEST_F(CharacterTest, LayoutsOfTheWrongTypeAreRefusedAndTheOldOneKept) {
    runFramework([&] {
        startCharacter();
        // Layout 2 fits the front panel but not the PC keyboard, while 0 and 4 are refused for the
        // panel. After a refusal the key 0x47 must still give an event, which proves that the
        // earlier selection was not cleared.
        std::uint8_t layout = 0;
        EXPECT_EQ(character_select(kFrontPanelInput, argumentOf(&layout)), Code::wrongLayoutType);
        EXPECT_EQ(receive(kFrontPanelInput, 0x47, kRawPanelCodeEntry), kDone);
        EXPECT_EQ(takeEvents().size(), 1u) << "the panel layout is still selected";
        layout = 2;
        EXPECT_EQ(character_select(kFrontPanelInput, argumentOf(&layout)), kDone);
        EXPECT_EQ(character_select(kPcKeyboardInput, argumentOf(&layout)), Code::wrongLayoutType);
        layout = 4;
        EXPECT_EQ(character_select(kFrontPanelInput, argumentOf(&layout)), Code::wrongLayoutType);
        // Raw panel codes are accepted from the front panel alone; on the keyboard input they are
        // an error and not merely a key without meaning.
        EXPECT_EQ(receive(kPcKeyboardInput, 0x47, kRawPanelCodeEntry), Code::notAPanelInput);
    });
}

TEST_F(CharacterTest, InstallConnectsTheDriverToQueue3AndRemoveTakesItAway) {
    runFramework([&] {
        startCharacter();
        ASSERT_EQ(controller().acceptedFrames().size(), 1u);
        controller().pressKey(5);
        ose::delay(20);
        const auto call = takeCall(3);
        ASSERT_TRUE(call.has_value());
        // The driver's message names method 17 of Character and the panel input, the same call
        // that postEntry builds by hand.
        EXPECT_EQ(call->callIdentifier, (CallIdentifier{kCharacterModule, 17}));
        EXPECT_EQ(call->instance, kFrontPanelInput);
        EXPECT_EQ(character_install(kFrontPanelInput, kNoArgument), Code::alreadyInstalled);
        EXPECT_EQ(character_remove(kFrontPanelInput, kNoArgument), kDone);
        EXPECT_EQ(frontpanel_test(0, kNoArgument), FrontpanelCode::testNotInstalled);
        EXPECT_EQ(receive(kFrontPanelInput, 0, kFirstRollEntry), Code::badInput);
        // A removed input is an error when it is named itself, but a whole-module switch passes
        // over it and still succeeds.
        EXPECT_EQ(character_switchToAuxiliaryInput(kFrontPanelInput, kNoArgument), Code::badInput);
        EXPECT_EQ(character_switchToAuxiliaryInput(kWholeModule, kNoArgument), kDone) << "skips the removed input";
        EXPECT_EQ(character_remove(kWholeModule, kNoArgument), kDone);
        EXPECT_EQ(receive(kPcKeyboardInput, 320, kKeyCodeEntry), Code::badInput);
        // The keyboard input has been removed by now, yet the answer is badEntryKind and not
        // badInput, so the kind is checked before the input.
        EXPECT_EQ(receive(kPcKeyboardInput, 0, 4), Code::badEntryKind);
        EXPECT_EQ(receive(kPcKeyboardInput, 0, 9), Code::badEntryKind);
        EXPECT_EQ(reports(Code::badEntryKind, "Character - receiveProtocol"), 2);
        EXPECT_EQ(characterDescriptor.slots[3](kWholeModule, kNoArgument), Code::noOperation);
        // Method 17 is receiveProtocol, the target of the queue entries, and closes the method
        // table.
        EXPECT_EQ(characterDescriptor.highestMethod, 17);
    });
}

TEST_F(CharacterTest, NothingIsTakenBeforeInit) {
    runFramework([&] {
        // A refused init must leave the module uninitialised; the calls that follow rely on this
        // and have to be turned away with notInitialised.
        EXPECT_EQ(character_init(0, kNoArgument), Code::initInstance);
        EXPECT_EQ(reports(Code::initInstance, "Character - Init"), 1);
        EXPECT_EQ(character_install(kWholeModule, kNoArgument), Code::notInitialised);
        EXPECT_EQ(receive(kFrontPanelInput, 0, kKeyCodeEntry), Code::notInitialised);
        KeyGroupQuery query{5, 0, 0};
        EXPECT_EQ(character_getGroupId(kWholeModule, argumentOf(&query)), Code::notInitialised);
    });
}

}  // namespace character_test
}  // namespace input
