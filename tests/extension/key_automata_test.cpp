// The screens' key automata: the stored table checked against the modules
// and screens it names, and the calls that keys make through Automat on the
// stacks of automata that the screens stand on.

#include <algorithm>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "data/screens/objects/editor_definitions.h"
#include "data/screens/objects/field_definitions.h"
#include "data/screens/objects/grouping_definitions.h"
#include "data/screens/navigation/key_automata.h"
#include "data/screens/navigation/menu_definitions.h"
#include "data/screens/navigation/menu_task_lists.h"
#include "extension/framework_modules.h"
#include "graphics/display/display_driver.h"
#include "kernel/drivers/nonvolatile_driver.h"
#include "kernel/machines/automaton.h"
#include "kernel/startup/system_module.h"
#include "tests/kernel/framework_fixture.h"

namespace extension {
namespace key_automata_test {

using namespace kernel;
using kernel::testing::FrameworkTest;

constexpr CallIdentifier kBackTrack{kAutomatModule, 13};

// The transitions a slot of an automaton holds.
std::vector<AutomatonTransition> transitionsOf(const AutomatonDispatch& dispatch, std::size_t slot) {
    if (dispatch.kind == DispatchKind::passes) return {};
    std::size_t count = 1;
    if (dispatch.kind != DispatchKind::oneTransition) {
        for (const AutomatonGroup& group : AutomatonGroupTable) {
            if (group.slot == slot) count = group.transitions;
        }
    }
    return {dispatch.transitions, dispatch.transitions + count};
}

// The instances each screen module's transitions may name.
bool isInstanceOf(const AutomatonTransition& transition) {
    const Instance instance = transition.instance;
    switch (transition.callIdentifier.module) {
    case 19:
        return instance >= 0 && instance <= 27;
    case 21:
        return instance >= 0 && instance <= 104;
    case 23:
        return instance == -1 || (instance >= 0 && instance <= 34);
    case 29:
        return instance == -1 || (instance >= 0 && instance <= 59);
    case 27:
    case 37:
        return instance == kSpecialInstance;
    default:
        return true;
    }
}

// The modules the firmware enters above the kernel, taken out again after
// each test.
constexpr std::uint8_t kUpperModules[] = {1,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 19, 21,
                                          23, 25, 29, 31, 33, 37, 41, 53, 60, 66, 76, 129};

class KeyAutomataTableTest : public ::testing::Test {
protected:
    void SetUp() override { registerFrameworkModules(); }
    void TearDown() override {
        for (const std::uint8_t module : kUpperModules) registerModule(module, nullptr);
        registerDriver(kNonvolatileDriver, nullptr);
        system_useDisplayDriver(nullptr);
    }
};

TEST_F(KeyAutomataTableTest, EveryTransitionNamesARegisteredMethodAndAnInstanceOfItsModule) {
    std::set<std::uint8_t> modules;
    for (std::size_t a = 0; a < kAutomata; ++a) {
        ASSERT_NE(romdata::kKeyAutomata[a], nullptr) << a;
        for (std::size_t slot = 0; slot < kDispatchSlots; ++slot) {
            for (const AutomatonTransition& transition : transitionsOf((*romdata::kKeyAutomata[a])[slot], slot)) {
                SCOPED_TRACE(::testing::Message() << "automaton " << a << " slot " << slot << " call {"
                                                  << int{transition.callIdentifier.module} << ", "
                                                  << int{transition.callIdentifier.method} << "}");
                CallIdentifier call = transition.callIdentifier;
                EXPECT_EQ(translator_checkCallId(argumentOf(&call)), kDone);
                EXPECT_TRUE(isInstanceOf(transition)) << transition.instance;
                modules.insert(call.module);
            }
        }
    }
    EXPECT_EQ(modules, (std::set<std::uint8_t>{19, 21, 23, 27, 29, 37, 129}));
}

// A full-screen page maps all six softkeys, so that the main screen's keys
// in the hard-key layer below never show through; and every key page that a
// menu, an editor or a grouping names is one of the automata.
TEST_F(KeyAutomataTableTest, KeyPagesExistAndFullScreenPagesTakeAllSixSoftkeys) {
    constexpr std::size_t kSoftkeySlot = 7;
    std::vector<std::int16_t> pages;
    for (std::size_t menu = 0; menu < romdata::kMenuDefinitions.size(); ++menu) {
        const screens::MenuDefinition& definition = romdata::kMenuDefinitions[menu];
        if (definition.keyPage < 0) continue;
        pages.push_back(definition.keyPage);
        if (definition.kind != screens::MenuKind::fullScreen) continue;
        ASSERT_LT(definition.keyPage, static_cast<std::int16_t>(kAutomata));
        const AutomatonDispatch& softkeys = (*romdata::kKeyAutomata[static_cast<std::size_t>(definition.keyPage)])[kSoftkeySlot];
        const std::vector<AutomatonTransition> transitions = transitionsOf(softkeys, kSoftkeySlot);
        ASSERT_FALSE(transitions.empty()) << "menu " << menu;
        for (std::size_t position = 0; position < 6; ++position) {
            const AutomatonTransition& taken = transitions[softkeys.kind == DispatchKind::oneTransition ? 0 : position];
            EXPECT_FALSE(taken.callIdentifier == kBackTrack) << "menu " << menu << " SK" << position + 1;
        }
    }
    for (const input::EditorDefinition& editor : romdata::kEditorDefinitions) pages.push_back(editor.keyAutomaton);
    for (const screens::GroupingDefinition& grouping : romdata::kGroupingDefinitions) pages.push_back(grouping.keyPage);
    for (const std::int16_t page : pages) {
        if (page == kNone) continue;
        EXPECT_GE(page, 0);
        EXPECT_LT(page, static_cast<std::int16_t>(kAutomata));
    }
}

// On every full-screen page a softkey is pressed where its label stands:
// the automaton starts each key of the page's list from the position of
// the label's box (k0, which climbs and replays the key, has no label).
TEST_F(KeyAutomataTableTest, EverySoftkeyOfAPageIsPressedUnderItsLabel) {
    constexpr std::size_t kSoftkeySlot = 7;
    constexpr CallIdentifier kStartOperation{21, 6};
    constexpr CallIdentifier kSoftkeyControl{21, 14};
    constexpr std::int16_t kLabelBox = 40;
    for (std::size_t menu = 0; menu < romdata::kMenuDefinitions.size(); ++menu) {
        const screens::MenuDefinition& definition = romdata::kMenuDefinitions[menu];
        if (definition.kind != screens::MenuKind::fullScreen || definition.keyPage < 0) continue;
        const AutomatonDispatch& softkeys = (*romdata::kKeyAutomata[static_cast<std::size_t>(definition.keyPage)])[kSoftkeySlot];
        const std::vector<AutomatonTransition> transitions = transitionsOf(softkeys, kSoftkeySlot);
        const screens::MenuTaskList& list = romdata::kMenuTaskLists[menu];
        for (const screens::MenuTask& task : std::span(list.tasks, list.count)) {
            if (!(task.callIdentifier == kSoftkeyControl) || task.instance == 0) continue;
            const auto pressed = std::find_if(transitions.begin(), transitions.end(), [&](const AutomatonTransition& t) {
                return t.callIdentifier == kStartOperation && t.instance == task.instance;
            });
            ASSERT_NE(pressed, transitions.end()) << "menu " << menu << " key " << task.instance;
            const auto position = static_cast<std::int16_t>(pressed - transitions.begin());
            const std::int16_t labelX = romdata::kFieldDefinitions[static_cast<std::size_t>(404 + task.instance)].x;
            EXPECT_EQ(labelX / kLabelBox, position) << "menu " << menu << " key " << task.instance;
        }
    }
}

// ---- Keys through Automat ----

struct MadeCall {
    std::uint8_t module;
    std::uint8_t method;
    Instance instance;
    std::int16_t value;
    friend bool operator==(const MadeCall&, const MadeCall&) = default;
};
std::vector<MadeCall> madeCalls;

// Every module a key reaches records the call and the value it was handed:
// a transition's value, or the number of the user error Automat shows.
constexpr std::uint8_t kNotice = 37;
constexpr std::uint8_t kShowUserError = 5;
template <std::uint8_t Module, std::uint8_t Slot>
Result recordCall(Instance instance, Argument argument) {
    const bool userError = Module == kNotice && Slot == kShowUserError;
    const std::int16_t value =
        userError ? recordAt<const std::int16_t>(argument) : recordAt<const AutomatonCallArgs>(argument).value;
    madeCalls.push_back({Module, Slot, instance, value});
    return kDone;
}
template <std::uint8_t Module, std::size_t... Slots>
constexpr std::array<kernel::Method, sizeof...(Slots)> recordingSlots(std::index_sequence<Slots...>) {
    return {recordCall<Module, static_cast<std::uint8_t>(Slots)>...};
}
template <std::uint8_t Module>
constexpr auto kRecordingSlots = recordingSlots<Module>(std::make_index_sequence<70>{});
template <std::uint8_t Module>
const ModuleDescriptor kRecorder = describeModule(kModuleKind, kAllMethodsLocked, kRecordingSlots<Module>);

constexpr std::uint8_t kReachedModules[] = {19, 21, 23, 29, 37, 129};
const ModuleDescriptor* const kRecorders[] = {&kRecorder<19>, &kRecorder<21>, &kRecorder<23>,
                                              &kRecorder<29>, &kRecorder<37>, &kRecorder<129>};

// A screen as the automata see it: the key pages on the menus' stack from
// the bottom up, and the automata at other search positions.
struct Screen {
    const char* name;
    std::vector<std::int16_t> pages;
    std::vector<std::pair<std::uint16_t, std::int16_t>> above;  // search position, automaton
};

const Screen kNothingBut0{"automaton 0 alone", {0}, {}};
const Screen kStartUp{"start-up", {0, 1, 2}, {}};
const Screen kMain{"main screen", {0, 1, 3, 3, 3}, {{2, 10}}};
const Screen kFrequencyScan{"F-SCAN", {0, 1, 3, 3, 3, 27}, {{2, 10}}};
const Screen kAntennaPage{"antenna page", {0, 1, 3, 3, 3, 38, 39}, {{2, 10}}};
const Screen kDeleteAll{"delete-all box", {0, 1, 3, 3, 3, 27, 28, 29, 30}, {{2, 10}}};
const Screen kNumberEntry{"number entry", {0, 1, 3, 3, 3}, {{2, 10}, {2, 4}}};
const Screen kBandwidthList{"bandwidth list", {0, 1, 3, 3, 3, 21}, {{2, 10}, {2, 12}}};
const Screen kNoticeShown{"notice on show", {0, 1, 3, 3, 3}, {{2, 10}, {1, 73}}};
const Screen kRemote{"remote screen", {0, 1, 3, 3, 3}, {{0, 72}}};
const Screen kPasswordBox{"password box", {0, 1, 3, 3, 3, 38, 43, 44}, {{2, 10}, {2, 19}}};
const Screen kFieldInEdit{"a field in edit", {0, 1, 3, 3, 3, 38, 42}, {{2, 8}}};
const Screen* const kScreens[] = {&kStartUp,     &kMain,          &kFrequencyScan, &kAntennaPage, &kDeleteAll,
                                  &kNumberEntry, &kBandwidthList, &kNoticeShown,   &kRemote,      &kPasswordBox,
                                  &kFieldInEdit};

// The keys of the front panel as the key input hands them on.
AutomatonKey panelKey(std::int16_t code) {
    if (code >= '0' && code <= '9') return {code, 0, static_cast<std::uint16_t>(code - '0'), 0};
    if (code == '.') return {code, 3, 5, 0};
    if (code == 320 || code == 321) return {code, 12, static_cast<std::uint16_t>(code - 320), 0};
    if (code >= 410 && code <= 441) return {code, 16, static_cast<std::uint16_t>(code - 410), 0};
    return {code, 17, static_cast<std::uint16_t>(code - 442), 0};
}
AutomatonKey knob(std::uint16_t roll) { return {1, 20, roll, 0}; }

constexpr std::int16_t SK(int n) { return static_cast<std::int16_t>(409 + n); }
constexpr std::int16_t kEnter = 320;
constexpr std::int16_t kEscape = 321;

std::vector<AutomatonKey> everyPanelKeyAndKnob() {
    std::vector<AutomatonKey> keys;
    for (std::int16_t code = '0'; code <= '9'; ++code) keys.push_back(panelKey(code));
    for (const std::int16_t code : {std::int16_t{'.'}, kEnter, kEscape}) keys.push_back(panelKey(code));
    for (std::int16_t code = 410; code <= 415; ++code) keys.push_back(panelKey(code));
    for (std::int16_t code = 426; code <= 432; ++code) keys.push_back(panelKey(code));
    for (std::int16_t code = 442; code <= 453; ++code) {
        if (code != 451) keys.push_back(panelKey(code));
    }
    keys.push_back(knob(0));
    keys.push_back(knob(1));
    return keys;
}

class KeyAutomataRunTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        for (std::size_t i = 0; i < std::size(kReachedModules); ++i) registerModule(kReachedModules[i], kRecorders[i]);
        automat_useDefinitions(romdata::kKeyAutomata);
        ASSERT_EQ(automat_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(automat_install(kWholeModule, kNoArgument), kDone);
    }
    void TearDown() override {
        for (const std::uint8_t module : kReachedModules) registerModule(module, nullptr);
        FrameworkTest::TearDown();
    }

    static void standOn(const Screen& screen) {
        ASSERT_EQ(automat_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(automat_install(kWholeModule, kNoArgument), kDone);
        for (const std::int16_t page : screen.pages) {
            AutomatonGoSubRecord record{4, {}};
            ASSERT_EQ(automat_goSubSpecial(page, argumentOf(&record)), kHandedBack);
        }
        for (const auto& [position, automaton] : screen.above) {
            AutomatonGoSubRecord record{position, {}};
            ASSERT_EQ(automat_goSubSpecial(automaton, argumentOf(&record)), kHandedBack);
        }
    }

    // The calls one key makes, and what Automat answers.
    std::pair<std::vector<MadeCall>, Result> press(AutomatonKey key) {
        madeCalls.clear();
        const Result answer = inCall([&key] { return automat_input(kSpecialInstance, argumentOf(&key)); });
        return {madeCalls, answer};
    }
};

struct KeyCase {
    const Screen* screen;
    AutomatonKey key;
    std::vector<MadeCall> calls;  // none: the key is taken and does nothing
};

TEST_F(KeyAutomataRunTest, KeysMakeTheCallsOfTheScreenTheyArePressedOn) {
    const MadeCall undefinedKey{37, 5, kSpecialInstance, 100};
    const KeyCase cases[] = {
        {&kNothingBut0, panelKey(SK(1)), {undefinedKey}},
        {&kStartUp, panelKey(SK(1)), {}},
        {&kStartUp, panelKey(448), {}},
        {&kStartUp, knob(0), {}},
        {&kMain, panelKey(SK(1)), {{21, 6, 40, 0}}},
        {&kMain, panelKey(SK(6)), {{21, 6, 46, 0}}},
        {&kMain, panelKey(427), {{129, 26, 9, 263}}},
        {&kMain, panelKey(442), {{129, 26, 13, 263}}},
        {&kMain, panelKey('7'), {{129, 12, kSpecialInstance, 0}}},
        {&kMain, panelKey(430), {{21, 6, 6, 0}}},
        {&kMain, panelKey(445), {{129, 8, 35, -1}}},
        {&kMain, panelKey(449), {{129, 24, -6, 449}}},
        {&kMain, panelKey(447), {{129, 10, 167, 0}}},
        {&kMain, panelKey(453), {}},
        {&kMain, panelKey(kEnter), {}},
        {&kMain, knob(0), {{23, 18, 5, 0}}},
        {&kMain, panelKey(443), {{23, 19, 5, 263}}},
        {&kFrequencyScan, panelKey(SK(2)), {{21, 6, 11, 0}}},
        {&kFrequencyScan, panelKey(kEscape), {{21, 6, 16, 0}}},
        {&kFrequencyScan, panelKey(426), {{129, 26, 10, 263}}},
        {&kAntennaPage, panelKey(SK(1)), {{21, 6, 53, 0}}},
        // ANT ACT under SK3, clear of SK2, SK4 and SK5, the name edit's keys.
        {&kAntennaPage, panelKey(SK(2)), {}},
        {&kAntennaPage, panelKey(SK(3)), {{21, 6, 54, 0}}},
        {&kAntennaPage, panelKey(452), {{19, 30, 7, 286}}},
        {&kAntennaPage, panelKey(kEnter), {{19, 30, 7, 320}}},
        {&kAntennaPage, panelKey(kEscape), {{29, 24, -1, -24}}},
        {&kDeleteAll, panelKey(SK(2)), {{21, 6, 21, 0}}},
        // The box leaves SK1 in sight: the key closes it and is replayed.
        {&kDeleteAll, panelKey(SK(1)), {{129, 31, 17, 0}}},
        {&kDeleteAll, panelKey(kEscape), {{21, 6, 22, 0}}},
        {&kDeleteAll, panelKey(SK(4)), {}},
        {&kNumberEntry, panelKey('5'), {{129, 14, kSpecialInstance, 0}}},
        {&kNumberEntry, panelKey(SK(2)), {{129, 15, kSpecialInstance, 279}}},
        {&kNumberEntry, panelKey(kEnter), {{129, 15, kSpecialInstance, 320}}},
        {&kNumberEntry, panelKey(SK(1)), {{21, 6, 1, 0}}},
        // ESCAPE is SK6's and SK5's, under its label; a list's key closes
        // the entry and is replayed for the screen below.
        {&kNumberEntry, panelKey(SK(5)), {{21, 6, 10, 0}}},
        {&kNumberEntry, panelKey(SK(6)), {{21, 6, 10, 0}}},
        {&kNumberEntry, panelKey(427), {{129, 31, 7, 0}}},
        {&kNumberEntry, panelKey(442), {{129, 31, 7, 0}}},
        {&kBandwidthList, panelKey(427), {{129, 28, 8, 263}}},
        {&kBandwidthList, panelKey(SK(1)), {{129, 31, 9, 0}}},
        {&kBandwidthList, knob(0), {{23, 18, 8, 0}}},
        {&kNoticeShown, panelKey(SK(1)), {{37, 6, kSpecialInstance, 500}}},
        {&kNoticeShown, panelKey(kEnter), {{37, 6, kSpecialInstance, 503}}},
        {&kNoticeShown, panelKey(kEscape), {{37, 6, kSpecialInstance, 504}}},
        {&kNoticeShown, knob(0), {}},
        {&kRemote, panelKey(SK(1)), {}},
        {&kRemote, panelKey(447), {{29, 29, -1, -24}}},
        {&kPasswordBox, panelKey('4'), {{23, 19, 32, '4'}}},
        {&kPasswordBox, panelKey('.'), {{23, 19, 32, '.'}}},
        {&kPasswordBox, panelKey(kEnter), {{129, 43, kSpecialInstance, kEnter}}},
        {&kPasswordBox, panelKey(kEscape), {{129, 43, kSpecialInstance, kEscape}}},
        // The page's labels stay in sight beside the box: a softkey closes the
        // box that sets or deletes the password and is replayed for the page.
        {&kPasswordBox, panelKey(SK(1)), {{129, 31, kSpecialInstance, 0}}},
        {&kFieldInEdit, panelKey(kEnter), {{129, 21, kSpecialInstance, kEnter}}},
        {&kFieldInEdit, panelKey(kEscape), {{129, 21, kSpecialInstance, kEscape}}},
        {&kFieldInEdit, knob(0), {{129, 21, kSpecialInstance, 0}}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen->name << ", key " << c.key.keyCode << " group "
                                          << int{c.key.keyGroup});
        standOn(*c.screen);
        const auto [calls, answer] = press(c.key);
        EXPECT_EQ(answer, kDone);
        EXPECT_EQ(calls, c.calls);
    }
}

// No key of the panel and neither knob passes every automaton of a screen:
// each is answered, so that none ends as a system error.
TEST_F(KeyAutomataRunTest, EveryPanelKeyAndKnobIsTakenOnEveryScreen) {
    for (const Screen* screen : kScreens) {
        standOn(*screen);
        for (const AutomatonKey& key : everyPanelKeyAndKnob()) {
            EXPECT_EQ(press(key).second, kDone) << screen->name << ", key " << key.keyCode;
        }
    }
}

}  // namespace key_automata_test
}  // namespace extension
