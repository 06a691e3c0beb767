// The choice lists in the dispatcher loop, on fast virtual time: a list
// left alone is stopped 2 s after its last step ended (the first is the
// key's that opened it), its key steps it to the next choice the receiver
// takes, and a key that closes a list reaches the key automata once, after
// the list has gone and before any key pressed meanwhile. CONFIG and the
// settings that close their page order the menus their parameter names.

#include <functional>
#include <string>
#include <vector>

#include "extension/core/entry_checks.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "extension/sessions/session_block.h"
#include "extension/sessions/session_calls.h"
#include "extension/sessions/sessions.h"
#include "data/screens/navigation/key_automata.h"
#include "input/editing/editor.h"
#include "input/editing/editor_machine.h"
#include "input/keys/character.h"
#include "kernel/core/agency.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/machines/automaton.h"
#include "kernel/sequences/stored_answer_address.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "screens/screen_object.h"
#include "tests/extension/services_fake.h"

namespace extension {
namespace {
namespace choice_lists_test {

using namespace kernel;
using kernel::testing::FrameworkTest;
using kernel::testing::probeSlot;
using kernel::testing::testProbe;
using testing::FakeServices;

constexpr std::int16_t kBandwidthList = 9;
constexpr std::int16_t kBandwidthEditor = 8;
constexpr std::int16_t kStepUpKey = 263;
constexpr std::int16_t kDemodulationKey = 426;
constexpr std::uint8_t kLaterSlot = 21;

// The bandwidth list's editor's machine state, as the time-out sees it.
std::uint16_t bandwidthEditorState = ::input::EditorMachineState::editing;
std::uint16_t editorState(Instance editor) {
    return editor == kBandwidthEditor ? bandwidthEditorState : std::uint16_t{::input::EditorMachineState::free};
}
bool asksNobody(Instance) { return false; }

// What the menus and the editors were asked, and the keys that reached the
// key automata, in order; each with the tick it came at.
std::vector<std::string> seen;
std::function<Result(Instance, Argument)> menuStop;

std::uint32_t firstTick = 0;
void note(const std::string& what) {
    seen.push_back(what + " @" + std::to_string(kernel::testing::FakeTimer::tickCount - firstTick));
}

template <std::uint8_t Slot>
Result menuCall(Instance instance, Argument argument) {
    if (Slot == 21 && menuStop) return menuStop(instance, argument);
    note("menu " + std::to_string(Slot) + " " + std::to_string(instance));
    if (Slot != 20) return kDone;
    // A list pushed is built at once, its editor's object last (the editor
    // of list 9 is 8).
    screens::ControlArgument control{};
    control.owner = static_cast<std::int16_t>(instance);
    return extension_controlKeyToPopupEditor(static_cast<Instance>(instance - 1), argumentOf(&control));
}
// A bandwidth placed: the value the bandwidth list's key stepped to.
Result placed(Instance parameter, Argument argument) {
    const Result r = FakeServices::placeUpdate(parameter, argument);
    if (parameter == PAR_BANDWIDTH_INDEX) note("bandwidth " + std::to_string(FakeServices::placed.back().value));
    return r;
}
Result replayedKey(Instance, Argument) {
    note("key " + std::to_string(extensionState().savedKeyEvent.keyCode));
    return kDone;
}

// The key-code table of the panel's function keys: group 16, indexed from
// the first softkey.
constexpr std::uint8_t kFunctionKeyGroup = 16;
constexpr std::int16_t kFirstSoftkey = 410;
Result groupOfKey(Instance, Argument argument) {
    auto& query = recordAt<::input::KeyGroupQuery>(argument);
    const bool digit = query.keyCode >= '0' && query.keyCode <= '9';
    query.group = digit ? std::uint8_t{0} : kFunctionKeyGroup;
    query.index = static_cast<std::uint16_t>(query.keyCode - (digit ? '0' : kFirstSoftkey));
    return kDone;
}

constexpr auto kMenuSlots = methodSlots<30>(menuCall<0>, {{20, menuCall<20>}, {21, menuCall<21>}, {24, menuCall<24>}});
const ModuleDescriptor kFakeMenu = describeModule(kModuleKind, kAllMethodsLocked, kMenuSlots);
constexpr auto kCharacterSlots = methodSlots<30>(menuCall<0>, {{14, groupOfKey}});
const ModuleDescriptor kFakeCharacter = describeModule(kModuleKind, kAllMethodsLocked, kCharacterSlots);

// The block a key automaton hands the Extension: its value first, the key.
screens::OperationArgumentBytes keyBlock(std::int16_t value, std::int16_t keyCode = 0) {
    sessions::SessionBlock block{testing::operationBlock(value)};
    block.setKeyEvent({keyCode, kFunctionKeyGroup, static_cast<std::uint16_t>(keyCode - kFirstSoftkey), 0});
    return block.bytes;
}

class ChoiceListTest : public FrameworkTest {
protected:
    ChoiceListTest() : FrameworkTest(true) {}
    void SetUp() override {
        FrameworkTest::SetUp();
        seen.clear();
        menuStop = nullptr;
        resetExtensionState();
        registerModule(29, &kFakeMenu);
        registerModule(::input::kCharacterModule, &kFakeCharacter);
        FakeServices::reset();
        ExtensionServices services = FakeServices::table();
        services.placeUpdate = placed;
        extension_useServices(services);
        bandwidthEditorState = ::input::EditorMachineState::editing;
        sessions::SessionCalls calls = sessions::standardSessionCalls();
        calls.editorState = editorState;
        calls.editorAsksUser = asksNobody;
        sessions::useSessionCalls(calls);
        extensionMethodsBefore = kernel::testing::probes[kernel::testing::extensionProbe].methods;
        automatBefore = &registeredModule(kAutomatModule);
        kernel::testing::probes[kernel::testing::extensionProbe].methods[32] = extension_stopMenuAnswer;
        kernel::testing::probes[kernel::testing::extensionProbe].methods[33] = replayedKey;
    }
    void TearDown() override {
        kernel::testing::probes[kernel::testing::extensionProbe].methods = extensionMethodsBefore;
        registerModule(kAutomatModule, automatBefore);
        registerModule(29, nullptr);
        registerModule(::input::kCharacterModule, nullptr);
        extension_useServices(extension_standardServices());
        sessions::useSessionCalls(sessions::standardSessionCalls());
        FrameworkTest::TearDown();
    }

    // Runs `work` as a call of the test module `ticks` from now.
    void at(std::uint16_t ticks, std::function<void()> work) {
        later.push_back(std::move(work));
        AgencyTimerRequest timer{ticks, TimerKind::singleCall, probeSlot<testProbe, kLaterSlot>, 0,
                                 static_cast<Argument>(later.size() - 1)};
        ASSERT_EQ(agency_setTime(kTimerList, argumentOf(&timer)), kDone);
    }
    // Runs the loop with `start` in it until the tick `end`.
    void runUntil(std::uint16_t end, const std::function<void()>& start) {
        method(kLaterSlot) = [this](Instance, Argument index) {
            later[static_cast<std::size_t>(index)]();
            return kDone;
        };
        runLoop([&] {
            firstTick = kernel::testing::FakeTimer::tickCount;
            start();
            at(end, [] { dispatcher_exitLoop(kWholeModule, kNoArgument); });
        });
    }
    static void openBandwidthList() {
        screens::OperationArgumentBytes block = keyBlock(kStepUpKey);
        EXPECT_EQ(extension_initPopupMenu(kBandwidthList, argumentOf(block.data())), kDone);
    }
    static void step() {
        AutomatonCallArgs call{kStepUpKey, kNone, {}, kExtensionMessageTemplate, 3};
        EXPECT_EQ(extension_modifyAndResetTime(kBandwidthEditor, argumentOf(&call)), kDone);
    }
    // The store's answer to the check it was asked last.
    static void answerCheck() {
        ASSERT_FALSE(FakeServices::checks.empty());
        paramdb::ParameterCheckOrder& order = *FakeServices::checks.back().order;
        FakeServices::decide(order);
        CheckResult result = checkResultOf(order);
        AnswerRecord answer{kDone, order.answerAddress.tag, kOwnAnswerKind, reinterpret_cast<std::intptr_t>(&result)};
        EXPECT_EQ(answerTo(order.answerAddress, answer), kDone);
    }

    std::vector<std::function<void()>> later;
    decltype(kernel::testing::probes[0].methods) extensionMethodsBefore;
    const ModuleDescriptor* automatBefore = nullptr;
};

// Three lists one after the other, each stepped by the key that opened it:
// left alone, stepped once more, stepped twice more.
TEST_F(ChoiceListTest, AListIsStoppedTwoSecondsAfterItOpenedOrWasLastStepped) {
    runUntil(1300, [&] {
        openBandwidthList();
        at(250, openBandwidthList);
        at(400, step);
        at(650, openBandwidthList);
        at(800, step);
        at(950, step);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "menu 20 9 @0", "bandwidth 1 @0", "menu 21 9 @200",                          // alone
                        "menu 20 9 @250", "bandwidth 2 @250", "bandwidth 3 @400", "menu 21 9 @600",  // one step
                        "menu 20 9 @650", "bandwidth 4 @650", "bandwidth 5 @800", "bandwidth 6 @950",  // two steps
                        "menu 21 9 @1150"}));
}

// A step that waits for the receiver's answer (behind a CW measurement)
// keeps its list up however long it waits, the first as the list opens and
// one by the list's key: the list stands 2 s from the step's end.
TEST_F(ChoiceListTest, AListStandsTwoSecondsFromTheEndOfAStepThatWaitedForTheReceiver) {
    FakeServices::checkMode = testing::CheckMode::later;
    runUntil(2000, [&] {
        openBandwidthList();
        at(500, answerCheck);
        at(600, step);
        at(1400, answerCheck);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"menu 20 9 @0", "bandwidth 1 @500", "bandwidth 2 @1400",
                                              "menu 21 9 @1600"}));
}

// Knob 1 steps a list through its editor, whose check of the step waits
// for the receiver behind a CW measurement: the time-out holds however
// long the editor waits, and the list stands 2 s from the step's end.
TEST_F(ChoiceListTest, AListStandsTwoSecondsFromTheEndOfAKnobStepThatWaitedForTheReceiver) {
    constexpr std::uint16_t kWaitsForTheCheck = 20;
    runUntil(1500, [&] {
        openBandwidthList();
        at(100, [] { bandwidthEditorState = kWaitsForTheCheck; });
        at(700, [] { bandwidthEditorState = ::input::EditorMachineState::editing; });
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"menu 20 9 @0", "bandwidth 1 @0", "menu 21 9 @900"}));
}

// The menu takes a list down while the keys wait, and answers later. A key
// pressed meanwhile waits on the key queue; the kept key goes first.
TEST_F(ChoiceListTest, AKeyThatClosesAListReachesTheKeysOnceAfterTheListAndBeforeLaterKeys) {
    constexpr std::uint8_t kLaterKeySlot = 22;
    method(kLaterKeySlot) = [](Instance, Argument) {
        note("key 5");
        return kDone;
    };
    menuStop = [this](Instance menu, Argument argument) {
        note("menu 21 " + std::to_string(menu));
        if (argument == kNoArgument) return kDone;
        const AnswerAddress caller = screens::readOperationArgument(argument).answerAddress;
        EXPECT_EQ(dispatcher_disable(kSpecialInstance, kNoArgument), kDone);
        at(5, [caller] {
            AnswerRecord done{kDone, caller.tag, kAnswerKindDone, kNoAnswerData};
            EXPECT_EQ(answerTo(caller, done), kDone);
            EXPECT_EQ(dispatcher_enable(kSpecialInstance, kNoArgument), kDone);
        });
        return kAnswerFollows;
    };
    const auto closeWith = [](std::int16_t menu, std::int16_t keyCode) {
        return [menu, keyCode] {
            // A softkey's or an automaton's block: nobody waits for the
            // menu's answer, so nobody is told to.
            screens::OperationArgumentBytes block = keyBlock(0, keyCode);
            EXPECT_EQ(extension_stopMenuForwardKey(menu, argumentOf(block.data())), kDone);
        };
    };
    runUntil(1000, [&] {
        openBandwidthList();
        at(100, closeWith(kBandwidthList, kDemodulationKey));
        at(102, [this] { postCall(3, kLaterKeySlot); });
        at(300, openBandwidthList);
        at(400, closeWith(kBandwidthList, 0));
        at(600, openBandwidthList);
        at(700, closeWith(15, kDemodulationKey));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "menu 20 9 @0", "bandwidth 1 @0", "menu 21 9 @100", "key 426 @105",  // no time-out
                        "key 5 @105",                                                       // follows
                        "menu 20 9 @300", "bandwidth 2 @300", "menu 21 9 @400",  // no key: none replayed
                        "menu 20 9 @600", "bandwidth 3 @600", "menu 24 -24 @700",  // a page up keeps the
                        "menu 21 9 @800"}));                                       // timer
}

// A softkey that climbs out of a page hands on its key code, with its
// operation index where a key's group stands: the key kept for the replay
// is the one the code names, not the digit 0.
TEST_F(ChoiceListTest, AKeyHandedOnByASoftkeyIsKeptAsTheKeyItsCodeNames) {
    runUntil(1, [] {
        for (std::int16_t position = 0; position < 6; ++position) {
            const auto code = static_cast<std::int16_t>(kFirstSoftkey + position);
            sessions::SessionBlock block{testing::operationBlock(0)};
            block.setKeyEvent({code, 0, 0, 0});
            EXPECT_EQ(extension_stopMenuForwardKey(15, block.argument()), kDone);
            const ::input::KeyEvent kept = extensionState().savedKeyEvent;
            EXPECT_EQ(kept.keyCode, code);
            EXPECT_EQ(kept.keyGroup, kFunctionKeyGroup);
            EXPECT_EQ(kept.index, static_cast<std::uint16_t>(position));
        }
    });
}

// A list opened while the timer of the list before runs on (over a page
// left one menu up) is stopped once, 2 s after it opened: the earlier
// timer neither takes it down early nor posts the time-out a second time.
// A step after the time-out, while the list goes down with its editor, is
// not taken and raises nothing.
TEST_F(ChoiceListTest, AListOpenedWhileTheTimerBeforeItRunsIsStoppedOnceTwoSecondsAfterItOpened) {
    runUntil(800, [&] {
        openBandwidthList();
        at(100, [] {
            screens::OperationArgumentBytes block = keyBlock(0);
            EXPECT_EQ(extension_stopMenuForwardKey(15, argumentOf(block.data())), kDone);
        });
        at(150, openBandwidthList);
        at(351, step);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"menu 20 9 @0", "bandwidth 1 @0", "menu 24 -24 @100", "menu 20 9 @150",
                                              "bandwidth 2 @150", "menu 21 9 @350"}));
    EXPECT_EQ(storedCodes(), std::vector<Result>{});
}

// The opening key is the list's first step, once, as the menu builds the
// list; the menu is told the object is done even though the step goes on
// later, or it would wait for an answer nobody sends.
TEST_F(ChoiceListTest, TheKeyThatOpenedAListIsItsFirstStepOnce) {
    FakeServices::checkMode = testing::CheckMode::later;
    runUntil(1, [] {
        openBandwidthList();
        for (const int code : {1, 0, 0}) {
            screens::ControlArgument control{};
            control.code = static_cast<std::uint8_t>(code);
            EXPECT_EQ(extension_controlKeyToPopupEditor(kBandwidthEditor, argumentOf(&control)), kDone);
        }
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"menu 20 9 @0"}));
    ASSERT_EQ(FakeServices::checks.size(), 1U);
    EXPECT_EQ(FakeServices::checks[0].parameter, PAR_BANDWIDTH_INDEX);
    EXPECT_EQ(FakeServices::checks[0].value, 1);
}

// A list's key steps it to the next choice the receiver takes: a refused
// choice is passed over, the one after it checked in its place (the
// demodulation from PULSE to IQ at a bandwidth too wide for CW, USB and
// LSB), past the last choice to the first where the list wraps. Only a
// step that finds none shows the refusal and places nothing; the last
// bandwidth, after which nothing follows, asks nothing. Key input waits
// for the checks and is let go after the last.
TEST_F(ChoiceListTest, AListsKeyPassesTheChoicesTheReceiverRefuses) {
    constexpr std::int16_t kDemodulationEditor = 9;
    constexpr std::int16_t kRefused = (14 << 5) | (5 << 2);
    struct Case {
        const char* what;
        std::int16_t editor;
        std::int16_t parameter;
        std::int16_t from;
        std::vector<std::int16_t> refused;
        std::vector<std::int16_t> checked;
        std::vector<std::int16_t> placed;
        std::vector<std::int16_t> shown;
    };
    const Case cases[] = {
        {"PULSE to IQ", kDemodulationEditor, PAR_DEMODULATION, 2, {3, 4, 5}, {3, 4, 5, 6}, {6}, {}},
        {"LSB to FM", kDemodulationEditor, PAR_DEMODULATION, 5, {6}, {6, 0}, {0}, {}},
        {"none taken", kDemodulationEditor, PAR_DEMODULATION, 2, {0, 1, 3, 4, 5, 6}, {3, 4, 5, 6, 0, 1}, {},
         {userErrorOf(kRefused)}},
        {"no wider bandwidth", kBandwidthEditor, PAR_BANDWIDTH_INDEX, 8, {9, 10, 11}, {9, 10, 11}, {},
         {userErrorOf(kRefused)}},
        {"the last bandwidth", kBandwidthEditor, PAR_BANDWIDTH_INDEX, 11, {}, {}, {}, {}},
    };
    // What a step asked and did: the proposals checked, the choice placed
    // and sent, the user errors shown, and the hold on key input while each
    // answer was awaited and after the last.
    const auto outcome = [](const std::vector<std::int16_t>& checked, const std::vector<std::int16_t>& placed,
                            std::size_t sent, const std::vector<std::int16_t>& shown, const std::vector<int>& held) {
        std::string text;
        const auto list = [&text](const char* name, const auto& values) {
            text += std::string(" ") + name + ":";
            for (const auto value : values) text += " " + std::to_string(value);
        };
        list("checked", checked);
        list("placed", placed);
        text += " sent: " + std::to_string(sent);
        list("shown", shown);
        list("held", held);
        return text;
    };
    std::vector<std::string> seenSteps;
    std::vector<std::string> wanted;
    runUntil(1, [&] {
        for (const bool answeredLater : {false, true}) {
            for (const Case& c : cases) {
                FakeServices::reset();
                FakeServices::checkMode = answeredLater ? testing::CheckMode::later : testing::CheckMode::atOnce;
                FakeServices::values[{c.parameter, 0}] = c.from;
                for (const std::int16_t refused : c.refused) FakeServices::verdictOf[refused] = kRefused;
                screens::OperationArgumentBytes block = keyBlock(kStepUpKey);
                EXPECT_EQ(extension_initPopupMenu(static_cast<Instance>(c.editor + 1), argumentOf(block.data())), kDone);
                // The store answers each check in turn; the step asks the
                // next as it takes the answer before.
                std::vector<int> held;
                for (std::size_t answered = 0; answeredLater && answered < FakeServices::checks.size(); ++answered) {
                    held.push_back(dispatcher_disableCount(kSpecialInstance));
                    paramdb::ParameterCheckOrder& order = *FakeServices::checks[answered].order;
                    FakeServices::decide(order);
                    CheckResult result = checkResultOf(order);
                    AnswerRecord answer{kDone, order.answerAddress.tag, kOwnAnswerKind,
                                        reinterpret_cast<std::intptr_t>(&result)};
                    EXPECT_EQ(answerTo(order.answerAddress, answer), kDone);
                }
                held.push_back(dispatcher_disableCount(kSpecialInstance));
                std::vector<std::int16_t> checked;
                for (const testing::Checked& check : FakeServices::checks) {
                    checked.push_back(check.parameter == c.parameter ? check.value : kNone);
                }
                std::vector<std::int16_t> placed;
                for (const testing::Placed& place : FakeServices::placed) {
                    placed.push_back(place.parameter == c.parameter ? place.value : kNone);
                }
                const std::string what = std::string(c.what) + (answeredLater ? ", answered later:" : ":");
                seenSteps.push_back(what + outcome(checked, placed, FakeServices::transfers.size(), FakeServices::shown, held));
                std::vector<int> wantedHeld = answeredLater ? std::vector<int>(c.checked.size(), 1) : std::vector<int>{};
                wantedHeld.push_back(0);
                wanted.push_back(what + outcome(c.checked, c.placed, c.placed.size(), c.shown, wantedHeld));
            }
        }
    });
    EXPECT_EQ(seenSteps, wanted);
}

// A list taken down while its key page stayed on the stack (over the main
// screen's keys): a key that reaches the page goes on once to the page
// below, the page is gone for the keys after it, and the menu is asked for
// nothing. The menu answers a stop at once, as it does for a menu that is
// not up; without the check the key would be replayed to the same page for
// good, which the bound on replays cuts short.
TEST_F(ChoiceListTest, AKeyPageLeftWithoutItsListPassesTheKeyOnOnceAndLeaves) {
    constexpr std::int16_t kDetectorList = 13;
    constexpr Instance kMainKeys = 3;
    constexpr Instance kDetectorPage = 25;
    constexpr int kMostReplays = 5;
    registerModule(kAutomatModule, &automatDescriptor);
    automat_useDefinitions(romdata::kKeyAutomata);
    ASSERT_EQ(automat_init(kWholeModule, kNoArgument), kDone);
    ASSERT_EQ(automat_install(kWholeModule, kNoArgument), kDone);
    for (const Instance page : {kMainKeys, kDetectorPage}) ASSERT_FALSE(isFailure(automat_goSub(page, kNoArgument)));
    FakeServices::takenDown.insert(kDetectorList);
    menuStop = [](Instance menu, Argument argument) {
        note("menu 21 " + std::to_string(menu));
        const AnswerAddress caller = screens::readOperationArgument(argument).answerAddress;
        AnswerRecord done{kDone, caller.tag, kAnswerKindDone, kNoAnswerData};
        EXPECT_EQ(answerTo(caller, done), kDone);
        return kAnswerFollows;
    };
    auto& extensionMethods = kernel::testing::probes[kernel::testing::extensionProbe].methods;
    extensionMethods[12] = [](Instance, Argument argument) {
        note("number entry " + std::to_string(int{recordAt<const AutomatonCallArgs>(argument).key.keyCode}));
        return kDone;
    };
    extensionMethods[31] = extension_stopMenuForwardKey;
    int replays = 0;
    extensionMethods[33] = [&replays](Instance instance, Argument argument) {
        return ++replays > kMostReplays ? kDone : extension_forwardKey(instance, argument);
    };
    // A digit key (the instance), as the key input hands it to the key automata.
    constexpr std::uint8_t kDigitSlot = 22;
    method(kDigitSlot) = [](Instance digit, Argument) {
        input::KeyEvent key{static_cast<std::int16_t>('0' + digit), 0, static_cast<std::uint16_t>(digit), 0};
        EXPECT_EQ(automat_input(kSpecialInstance, argumentOf(&key)), kDone);
        return kDone;
    };
    runUntil(10, [this] {
        at(1, [this] {
            for (const Instance digit : {Instance{5}, Instance{6}}) EXPECT_EQ(postCall(3, kDigitSlot, digit), kDone);
        });
    });
    EXPECT_EQ(replays, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"number entry 53 @1", "number entry 54 @1"}));
    EXPECT_EQ(storedCodes(), std::vector<Result>{});
}

// Keys faster than a person may fill the key input queue while a menu holds
// the keys back: the key kept for the replay is then dropped as the flood's
// own keys are, with no error, and those already queued go on.
TEST_F(ChoiceListTest, AKeyKeptForTheReplayIsDroppedWhenTheKeyInputQueueIsFull) {
    constexpr std::uint8_t kFloodKeySlot = 22;
    int floodKeys = 0;
    method(kFloodKeySlot) = [&floodKeys](Instance, Argument) {
        ++floodKeys;
        return kDone;
    };
    QueueInquiry inquiry{};
    runUntil(10, [&] {
        ASSERT_EQ(queue_inquiry(3, argumentOf(&inquiry)), kHandedBack);
        for (std::uint16_t n = 0; n < inquiry.freeEntries; ++n) {
            QueueEntry key = callMessage(kMessagePool, kFloodKeySlot, 0);
            ASSERT_EQ(queue_jam(3, argumentOf(&key)), kDone);
        }
        extensionState().savedKeyEvent = {kDemodulationKey, kFunctionKeyGroup, 0, 0};
        EXPECT_EQ(extension_stopMenuAnswer(kNone, kNoArgument), kDone);
        EXPECT_EQ(extensionState().savedKeyEvent.keyCode, 0);
    });
    EXPECT_EQ(floodKeys, inquiry.freeEntries);
    EXPECT_EQ(seen, std::vector<std::string>{}) << "no key replayed";
    EXPECT_EQ(storedLabels(), std::vector<std::string>{});
}

TEST_F(ChoiceListTest, ConfigOpensTheSetUpPageOfTheDisplayBodyShown) {
    runUntil(1, [] {
        for (std::int16_t body = 0; body <= 7; ++body) {
            FakeServices::values[{PAR_DISPLAY_MENU, 0}] = body;
            screens::OperationArgumentBytes block = keyBlock(kNone);
            EXPECT_EQ(extension_startConfigMenu(0, argumentOf(block.data())), kDone);
        }
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"menu 20 41 @0", "menu 20 42 @0", "menu 20 43 @0", "menu 20 44 @0",
                                              "menu 20 46 @0", "menu 20 47 @0", "menu 20 48 @0"}));
}

TEST_F(ChoiceListTest, ASettingIsSentAndClosesThePageItsParameterBelongsTo) {
    runUntil(1, [] {
        for (const std::int16_t parameter : {PAR_SUPPRESS_COMMAND, PAR_MEMORY_COMMAND, PAR_DSCAN_RUN}) {
            // A caller's answer address: the setting is answered to nobody.
            sessions::SessionBlock block{keyBlock(3)};
            block.setAnswerRoutine({extension::kExtensionModule, 32});
            EXPECT_EQ(extension_setParStopMenu(parameter, block.argument()), kDone);
        }
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"menu 21 17 @0", "menu 21 20 @0", "menu 21 36 @0"}));
    ASSERT_EQ(FakeServices::placed.size(), 3u);
    ASSERT_EQ(FakeServices::transfers.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(FakeServices::placed[i].value, 3);
        EXPECT_EQ(FakeServices::transfers[i].answer.answerRoutine, kNobodyAnswered);
    }
}

}  // namespace choice_lists_test
}  // namespace
}  // namespace extension
