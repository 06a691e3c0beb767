// The key automata. Automata are stacked: a key is offered to the notices'
// automaton, then to the editors' (the knob session's among them), then to
// the key pages of the menus and groupings from the top down; automaton 0
// lies at the bottom and answers every key that nobody above takes with the
// user error "UNDEFINED KEY!", so that no key is ever left without an
// answer.
//
// Every full-screen page maps all six softkeys (an unused position does
// nothing), so that the main screen's keys in the hard-key layer below never
// show through. Settings pages move their grouping's selection with the ANT
// key (as move key 286) and edit the selected element with ENTER; ESC
// climbs to the parent page, and in a confirmation box it is the box's NO.
// The boxes that cover the softkey row (the confirmations, the memory
// delete box) take the keys under them, where their labels stand.

#include "data/screens/navigation/key_automata.h"

#include <array>
#include <cstdint>

namespace romdata {
namespace {

using kernel::AutomatonDefinition;
using kernel::AutomatonDefinitionTable;
using kernel::AutomatonDispatch;
using kernel::AutomatonTransition;
using kernel::DispatchKind;
using kernel::kAutomata;
using kernel::kDispatchSlots;

constexpr std::int16_t kAnyInstance = -4;
constexpr std::int16_t kCurrentMenu = -1;

constexpr AutomatonTransition call(std::uint8_t module, std::uint8_t method, std::int16_t instance,
                                   std::int16_t value = 0) {
    return {{module, method}, instance, value};
}

// Automat's own transitions.
constexpr AutomatonTransition kNothing = call(kernel::kAutomatModule, 12, kAnyInstance);
constexpr AutomatonTransition kUndefinedKey = call(kernel::kAutomatModule, 12, kAnyInstance, 100);
constexpr AutomatonTransition kPassOn = call(kernel::kAutomatModule, 13, kAnyInstance);

// The screen modules' methods.
constexpr AutomatonTransition softkey(std::int16_t key) { return call(21, 6, key); }
constexpr AutomatonTransition grouping(std::int16_t number, std::int16_t key) { return call(19, 30, number, key); }
// Menu's up and local read the value as their order kind: up one menu.
constexpr std::int16_t kUpOneMenu = -24;
constexpr AutomatonTransition kMenuUp = call(29, 24, kCurrentMenu, kUpOneMenu);
constexpr AutomatonTransition kMenuLocal = call(29, 29, kCurrentMenu, kUpOneMenu);
constexpr AutomatonTransition editorInputKey(std::int16_t editor) { return call(23, 18, editor); }
constexpr AutomatonTransition editorModify(std::int16_t editor, std::int16_t key = 0) {
    return call(23, 19, editor, key);
}
constexpr AutomatonTransition editorStop(std::int16_t editor) { return call(23, 9, editor); }
constexpr AutomatonTransition editorBreak(std::int16_t editor) { return call(23, 11, editor); }
constexpr AutomatonTransition notice(std::int16_t answerKey) { return call(37, 6, kAnyInstance, answerKey); }
constexpr AutomatonTransition extension(std::uint8_t method, std::int16_t instance, std::int16_t value = 0) {
    return call(129, method, instance, value);
}

// Extension methods by their slots.
constexpr std::uint8_t kCheckAndPlace = 8;
constexpr std::uint8_t kSwitchRemoteType = 10;
constexpr std::uint8_t kSwitchInternalState = 11;
constexpr std::uint8_t kStartPopEditor = 12;
constexpr std::uint8_t kInputPopEditor = 14;
constexpr std::uint8_t kStopPopEditor = 15;
constexpr std::uint8_t kModifyGrpEditor = 21;
constexpr std::uint8_t kRollkeySelect = 24;
constexpr std::uint8_t kInitPopupMenu = 26;
constexpr std::uint8_t kModifyAndResetTime = 28;
constexpr std::uint8_t kStopMenuForwardKey = 31;
constexpr std::uint8_t kSetDisplayOnOff = 41;
constexpr std::uint8_t kInputKeyPwEditor = 43;
constexpr std::uint8_t kStartApplyWarning = 47;
constexpr std::uint8_t kShowUserError = 69;

constexpr AutomatonTransition kStartNumberEntry = extension(kStartPopEditor, kAnyInstance);
constexpr std::int16_t kNumberEntryMenu = 7;

// Key codes.
constexpr std::int16_t kEnter = 320;
constexpr std::int16_t kEscape = 321;
constexpr std::int16_t kFirstSoftkey = 410;
constexpr std::int16_t kDemodulation = 426;
constexpr std::int16_t kBandwidth = 427;
constexpr std::int16_t kAttenuator = 428;
constexpr std::int16_t kAfc = 429;
constexpr std::int16_t kManualGain = 430;
constexpr std::int16_t kSquelch = 431;
constexpr std::int16_t kTone = 432;
constexpr std::int16_t kLevel = 442;
constexpr std::int16_t kStepUp = 443;
constexpr std::int16_t kStepDown = 444;
constexpr std::int16_t kStore = 445;
constexpr std::int16_t kRecall = 446;
constexpr std::int16_t kLocal = 447;
constexpr std::int16_t kKnobLock = 448;
constexpr std::int16_t kFrequency = 449;
constexpr std::int16_t kMemory = 450;
constexpr std::int16_t kAntenna = 452;
constexpr std::int16_t kLocalReleased = 453;
constexpr std::int16_t kStepUpKey = 263;
constexpr std::int16_t kStepDownKey = 264;
constexpr std::int16_t kMoveDown = 286;
constexpr std::int16_t kMoveUpByGrouping = 0x11D;
constexpr std::int16_t kMoveDownByGrouping = 0x11E;
constexpr std::int16_t kFirstUnit = 279;
constexpr std::int16_t kSecondUnit = 280;
constexpr std::int16_t kAnswerAnyKey = 500;
constexpr std::int16_t kAnswerEnter = 503;
constexpr std::int16_t kAnswerEscape = 504;

constexpr std::int16_t softkeyCode(int position) { return static_cast<std::int16_t>(kFirstSoftkey + position - 1); }

// Dispatch slots and the transitions a slot table of each holds.
namespace Slot {
constexpr std::size_t digits = 0;
constexpr std::size_t marks = 1;
constexpr std::size_t editKeys = 2;
constexpr std::size_t moveKeys = 3;
constexpr std::size_t blockKeys = 4;
constexpr std::size_t termination = 5;
constexpr std::size_t group15 = 6;
constexpr std::size_t softkeysAndHardKeys = 7;
constexpr std::size_t panelKeys = 8;
constexpr std::size_t pcKeys = 9;
constexpr std::size_t knobs = 10;
}  // namespace Slot
constexpr std::array<std::uint16_t, kDispatchSlots> kSlotTransitions{10, 3, 8, 8, 2, 3, 1, 20, 12, 7, 2};
constexpr std::size_t kLongestSlotTable = 20;
constexpr std::array<std::size_t, 6> kFrontPanelSlots{Slot::digits, Slot::marks, Slot::termination,
                                                      Slot::softkeysAndHardKeys, Slot::panelKeys, Slot::knobs};

struct KeyPlace {
    std::size_t slot;
    std::uint16_t transition;
};

// Where a key of the front panel lands among the slots.
constexpr KeyPlace placeOf(std::int16_t code) {
    const auto at = [](std::size_t slot, int transition) {
        return KeyPlace{slot, static_cast<std::uint16_t>(transition)};
    };
    if (code >= '0' && code <= '9') return at(Slot::digits, code - '0');
    if (code == ' ') return at(Slot::marks, 0);
    if (code == '-') return at(Slot::marks, 1);
    if (code == '.') return at(Slot::marks, 2);
    if (code >= kEnter && code <= 322) return at(Slot::termination, code - kEnter);
    if (code >= kFirstSoftkey && code <= 419) return at(Slot::softkeysAndHardKeys, code - kFirstSoftkey);
    if (code >= kDemodulation && code <= 435) return at(Slot::softkeysAndHardKeys, code - 416);
    if (code >= kLevel && code <= kLocalReleased) return at(Slot::panelKeys, code - kLevel);
    throw "a key that no automaton table holds";
}

struct SlotPlan {
    DispatchKind kind = DispatchKind::passes;
    std::array<AutomatonTransition, kLongestSlotTable> table{};  // [0] alone for oneTransition
};

// One automaton as it is written down: every slot passes until told
// otherwise.
class Plan {
public:
    // Every slot makes one call.
    constexpr Plan& everySlot(const AutomatonTransition& transition) {
        for (std::size_t slot = 0; slot < kDispatchSlots; ++slot) this->slot(slot, transition);
        return *this;
    }
    constexpr Plan& slots(std::initializer_list<std::size_t> numbers, const AutomatonTransition& transition) {
        for (const std::size_t slot : numbers) this->slot(slot, transition);
        return *this;
    }
    constexpr Plan& slot(std::size_t slot, const AutomatonTransition& transition) {
        slots_[slot] = SlotPlan{};
        slots_[slot].kind = DispatchKind::oneTransition;
        slots_[slot].table[0] = transition;
        return *this;
    }
    constexpr Plan& passes(std::size_t slot) {
        slots_[slot] = SlotPlan{};
        return *this;
    }
    constexpr Plan& key(std::int16_t code, const AutomatonTransition& transition) {
        const KeyPlace place = placeOf(code);
        return entry(place.slot, place.transition, transition);
    }
    constexpr Plan& keys(std::initializer_list<std::int16_t> codes, const AutomatonTransition& transition) {
        for (const std::int16_t code : codes) key(code, transition);
        return *this;
    }
    // A key that hands its own code on as the call's value.
    constexpr Plan& keysWithTheirCodes(std::initializer_list<std::int16_t> codes, AutomatonTransition transition) {
        for (const std::int16_t code : codes) {
            transition.value = code;
            key(code, transition);
        }
        return *this;
    }
    constexpr Plan& knob(std::uint16_t roll, const AutomatonTransition& transition) {
        return entry(Slot::knobs, roll, transition);
    }
    constexpr Plan& entry(std::size_t slot, std::uint16_t index, const AutomatonTransition& transition) {
        SlotPlan& plan = slots_[slot];
        if (plan.kind != DispatchKind::byIndex) {
            const AutomatonTransition before = plan.kind == DispatchKind::passes ? kPassOn : plan.table[0];
            for (std::size_t i = 0; i < kSlotTransitions[slot]; ++i) plan.table[i] = before;
            plan.kind = DispatchKind::byIndex;
        }
        plan.table[index] = transition;
        return *this;
    }
    // The six softkeys; a position given as kUnused does nothing.
    constexpr Plan& softkeys(const std::array<std::int16_t, 6>& keys) {
        for (int position = 1; position <= 6; ++position) {
            const std::int16_t key = keys[static_cast<std::size_t>(position - 1)];
            this->key(softkeyCode(position), key < 0 ? kNothing : softkey(key));
        }
        return *this;
    }

    constexpr const SlotPlan& at(std::size_t slot) const { return slots_[slot]; }

private:
    std::array<SlotPlan, kDispatchSlots> slots_{};
};

constexpr std::int16_t kUnused = -1;
constexpr std::int16_t kNoGrouping = -1;
using Softkeys = std::array<std::int16_t, 6>;

// A page of the screens: its softkeys, the grouping whose selection the ANT
// key moves and whose element ENTER edits, and what ESC does.
constexpr Plan page(const Softkeys& keys, std::int16_t pageGrouping = kNoGrouping,
                    const AutomatonTransition& escape = kMenuUp) {
    Plan plan;
    plan.softkeys(keys).key(kEscape, escape);
    if (pageGrouping == kNoGrouping) {
        plan.key(kEnter, kNothing);
    } else {
        plan.key(kAntenna, grouping(pageGrouping, kMoveDown)).key(kEnter, grouping(pageGrouping, kEnter));
    }
    return plan;
}

// A main-level screen with a receiver mode: ESC goes back to the main screen
// through its MAIN key, so that the operating mode follows.
constexpr std::int16_t kMainKey = 16;
constexpr Plan modeScreen(const Softkeys& keys) { return Plan{}.softkeys(keys).key(kEscape, softkey(kMainKey)); }

// A scan set-up page: the unused positions and SK1 hold key 0, which climbs
// back and replays the key that was pressed, so that it acts as the scan
// screen's key in its place.
constexpr std::int16_t kClimbAndReplay = 0;
constexpr Plan setUpPage(Softkeys keys, std::int16_t pageGrouping) {
    for (std::int16_t& key : keys) key = key < 0 ? kClimbAndReplay : key;
    return Plan{}
        .softkeys(keys)
        .key(kAntenna, grouping(pageGrouping, kMoveDown))
        .key(kEnter, grouping(pageGrouping, kEnter))
        .key(kEscape, kMenuUp);
}

// A confirmation box over a page: its keys where its labels stand, ESC its
// NO; a softkey whose place it leaves uncovered (kUncovered), where the
// page's label still stands, closes the box and is replayed for the page,
// so that the label there says what the key does.
constexpr std::int16_t kUncovered = -2;
constexpr Plan box(std::int16_t menu, const Softkeys& keys, std::int16_t no) {
    Plan plan = page(keys, kNoGrouping, softkey(no));
    for (int position = 1; position <= 6; ++position) {
        if (keys[static_cast<std::size_t>(position - 1)] == kUncovered) {
            plan.key(softkeyCode(position), extension(kStopMenuForwardKey, menu));
        }
    }
    return plan;
}

// A pop-up choice list: its own key steps the list's editor; the other
// keys of the panel close the list, and are replayed for the screen below.
constexpr Plan choiceList(std::int16_t menu, std::int16_t editor, std::int16_t ownKey) {
    return Plan{}
        .slots({Slot::digits, Slot::marks, Slot::termination, Slot::softkeysAndHardKeys, Slot::panelKeys},
               extension(kStopMenuForwardKey, menu))
        .key(ownKey, extension(kModifyAndResetTime, editor, kStepUpKey));
}

// An editor of a knob session: the knob steps its value, STEP up and down
// step it by the step keys.
constexpr Plan knobSession(std::int16_t editor) {
    return Plan{}
        .knob(0, editorInputKey(editor))
        .key(kStepUp, editorModify(editor, kStepUpKey))
        .key(kStepDown, editorModify(editor, kStepDownKey));
}

// A grouping of the remote-interface page: softkeys 1 and 2 move the
// selection, ENTER edits, ESC asks whether the changes apply.
constexpr Plan remoteGrouping(std::int16_t number) {
    return Plan{}
        .key(softkeyCode(1), grouping(number, kMoveUpByGrouping))
        .key(softkeyCode(2), grouping(number, kMoveDownByGrouping))
        .key(kEnter, grouping(number, kEnter))
        .key(kEscape, extension(kStartApplyWarning, kAnyInstance));
}

// The number and text editors that stop with ENTER and break with ESC.
constexpr Plan digitEditor(std::int16_t editor) {
    return Plan{}.slot(Slot::digits, editorModify(editor)).key(kEnter, editorStop(editor)).key(kEscape, editorBreak(editor));
}

constexpr std::array<Plan, kAutomata> makePlans() {
    std::array<Plan, kAutomata> a{};
    // 0: the bottom of every stack search.
    a[0].everySlot(kUndefinedKey);
    // 1: the keys that act on every screen.
    a[1].key(kLocal, extension(kSwitchRemoteType, 167))
        .keysWithTheirCodes({kKnobLock, kFrequency, kMemory, kAntenna}, extension(kRollkeySelect, -6))
        .key(kLocalReleased, kNothing)
        .entry(Slot::pcKeys, 0, extension(kShowUserError, 0))
        .entry(Slot::pcKeys, 1, extension(kSwitchInternalState, kAnyInstance))
        .entry(Slot::pcKeys, 2, extension(kSetDisplayOnOff, 1))
        .slot(Slot::knobs, kNothing);
    // 2: the start-up screen takes the front panel's keys and lets the knobs through.
    a[2].slots({Slot::digits, Slot::marks, Slot::editKeys, Slot::moveKeys, Slot::blockKeys, Slot::termination,
                Slot::group15, Slot::softkeysAndHardKeys, Slot::panelKeys},
               kNothing);
    // 3: the hard-key layer of the main screen and its two bars.
    a[3].slot(Slot::digits, kStartNumberEntry)
        .key('.', kStartNumberEntry)
        .softkeys({40, 41, 42, 43, 44, 46})
        .key(kDemodulation, extension(kInitPopupMenu, 10, kStepUpKey))
        .key(kBandwidth, extension(kInitPopupMenu, 9, kStepUpKey))
        .key(kAttenuator, extension(kInitPopupMenu, 11, kStepUpKey))
        .key(kAfc, extension(kInitPopupMenu, 12, kStepUpKey))
        .key(kLevel, extension(kInitPopupMenu, 13, kStepUpKey))
        .key(kManualGain, softkey(6))
        .key(kSquelch, softkey(7))
        .key(kTone, softkey(8))
        .key(kStore, extension(kCheckAndPlace, 35, -1))
        .key(kRecall, extension(kCheckAndPlace, 36, -1))
        .keys({kEnter, kEscape}, kNothing);
    // 4: typed numbers (editor 0 in menu 7). ESCAPE is SK6's, and SK5's as
    // well: the entry's window ends five columns into SK6's place, so its
    // label stands over SK5. A choice list's key closes the entry, the
    // typed number dropped, and opens its list: the list's window lies
    // under the entry's, where it would stand hidden.
    a[4].slots({Slot::digits, Slot::editKeys}, extension(kInputPopEditor, kAnyInstance))
        .key('.', extension(kInputPopEditor, kAnyInstance))
        .keysWithTheirCodes({kEnter, kManualGain, kSquelch, kTone, kStore, kRecall, kFrequency, kMemory},
                            extension(kStopPopEditor, kAnyInstance))
        .key(kEscape, extension(kStopPopEditor, kAnyInstance, kEscape))
        .keys({kDemodulation, kBandwidth, kAttenuator, kAfc, kLevel}, extension(kStopMenuForwardKey, kNumberEntryMenu))
        .softkeys({1, kUnused, kUnused, 9, 10, 10})
        .key(softkeyCode(2), extension(kStopPopEditor, kAnyInstance, kFirstUnit))
        .key(softkeyCode(3), extension(kStopPopEditor, kAnyInstance, kSecondUnit));
    // 5 to 7: the thresholds that knob 2 adjusts (editors 2 to 4).
    for (std::int16_t editor = 2; editor <= 4; ++editor) {
        a[static_cast<std::size_t>(editor + 3)].knob(1, editorInputKey(editor));
    }
    // 8: the grouping editors 13 to 30.
    a[8].knob(0, extension(kModifyGrpEditor, kAnyInstance))
        .key(kStepUp, extension(kModifyGrpEditor, kAnyInstance, kStepUpKey))
        .key(kStepDown, extension(kModifyGrpEditor, kAnyInstance, kStepDownKey))
        .slot(Slot::digits, kStartNumberEntry)
        .key('.', kStartNumberEntry)
        .keysWithTheirCodes({kEnter, kEscape}, extension(kModifyGrpEditor, kAnyInstance));
    // 9 to 11: the knob sessions of editors 6, 5 and 7.
    a[9] = knobSession(6);
    a[10] = knobSession(5);
    a[11] = knobSession(7);
    // 12 to 16: the choice lists' editors 8 to 12.
    for (std::int16_t editor = 8; editor <= 12; ++editor) {
        a[static_cast<std::size_t>(editor + 4)].knob(0, editorInputKey(editor));
    }
    // 17: the antenna name (editor 34): a typed character goes in as its
    // own code; ENTER keeps the name, ESC drops the edit, as on the other
    // fields of a settings page.
    a[17].knob(0, editorInputKey(34))
        .keysWithTheirCodes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.'}, editorModify(34))
        .keysWithTheirCodes({softkeyCode(2), softkeyCode(4), softkeyCode(5), kAntenna, kEnter, kEscape},
                            extension(kModifyGrpEditor, kAnyInstance));
    // 18 to 20: the password editors 31 to 33; 32 is the entry of the lock box.
    a[18] = digitEditor(31);
    a[20] = digitEditor(33);
    // The text editor takes a typed character as the key code it is given.
    // The page's softkeys stay in sight under the box that sets or deletes
    // the password: such a key closes the box, the typed digits with it, and
    // acts as its label says (-4 names that box; the lock box over the
    // start-up screen, which has no labels, keeps them).
    a[19].everySlot(kNothing)
        .keysWithTheirCodes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.'}, editorModify(32))
        .knob(0, editorInputKey(32))
        .keysWithTheirCodes({kEnter, kEscape}, extension(kInputKeyPwEditor, kAnyInstance));
    for (int position = 1; position <= 6; ++position) {
        a[19].key(softkeyCode(position), extension(kStopMenuForwardKey, kAnyInstance));
    }
    // 21 to 25: the choice lists (menus 9 to 13).
    a[21] = choiceList(9, 8, kBandwidth);
    a[22] = choiceList(10, 9, kDemodulation);
    a[23] = choiceList(11, 10, kAttenuator);
    a[24] = choiceList(12, 11, kAfc);
    a[25] = choiceList(13, 12, kLevel);
    // 26: the lock box of the start-up takes every key its editor leaves.
    a[26].everySlot(kNothing);
    // The scans: frequency scan (menus 14 to 17), memory scan (18 to 20),
    // digital scan (21, 24).
    a[27] = modeScreen({kMainKey, 11, 12, 13, 14, 15});
    a[28] = setUpPage({kUnused, 17, kUnused, kUnused, kUnused, kUnused}, 1);
    a[29] = page({kMainKey, 19, 20, 18, kUnused, kUnused}, 2);
    a[30] = box(17, {kUncovered, 21, 22, kUnused, kUnused, kUnused}, 22);
    a[31] = modeScreen({kMainKey, 24, 25, 26, 23, 27});
    a[32] = setUpPage({kUnused, 28, 29, 45, kUnused, kUnused}, 3);
    a[33] = box(20, {kUncovered, kUncovered, kUncovered, 30, 31, 32}, 32);
    a[34] = modeScreen({kMainKey, 33, 34, 35, 36, 37});
    a[35] = page({kMainKey, 33, 34, 38, 36, 39}, 6);  // BW ZOOM where the scan screen has it
    // 36, 37: the digital scan's groupings 4 and 5.
    a[36].key(kEnter, grouping(4, kEnter)).key(kAntenna, grouping(4, kMoveDown));
    a[37].key(kEnter, grouping(5, kEnter)).key(kAntenna, grouping(5, kMoveDown));
    // Receiver configuration (menus 25 to 31, 36 to 39).
    a[38] = page({47, 48, 49, 50, 51, 52});
    // ANT ACT under SK3: the antenna name's edit takes SK2, SK4 and SK5.
    a[39] = page({53, kUnused, 54, kUnused, kUnused, kUnused}, 7);
    a[40] = page({55, 56, 57, kUnused, kUnused, kUnused}, 8);
    a[41] = page({58, 59, kUnused, kUnused, kUnused, kUnused}, 9);
    a[42] = page({60, 61, 62, kUnused, kUnused, kUnused}, 19);
    a[43] = page({63, 64, kUnused, kUnused, kUnused, kUnused});
    a[44] = page({65, 66, kUnused, kUnused, kUnused, kUnused});
    // 45, 46: menus 34 and 35, which no screen builds.
    a[45].everySlot(kNothing);
    a[46].everySlot(kNothing);
    a[47] = box(36, {kUncovered, 67, 68, kUnused, kUnused, kUnused}, 68);
    a[48] = page({69, 70, kUnused, kUnused, kUnused, kUnused});
    a[49] = page({kUnused, kUnused, kUnused, kUnused, kUnused, kUnused}, 10);
    // Display (menus 40 to 49).
    a[50] = page({71, 72, 73, 74, 75, 76});
    a[51] = page({77, 78, kUnused, kUnused, kUnused, kUnused}, 11);
    a[52] = page({79, 80, 81, 82, kUnused, kUnused}, 12);
    a[53] = page({83, kUnused, kUnused, kUnused, kUnused, kUnused}, 13);
    a[54] = page({kUnused, 59, kUnused, kUnused, kUnused, kUnused}, 14);
    a[55] = page({kMainKey, 84, 85, 86, 87, 76});
    a[56] = page({kUnused, kUnused, kUnused, kUnused, kUnused, kUnused}, 15);
    a[57] = page({kUnused, kUnused, 62, kUnused, kUnused, kUnused}, 19);
    a[58] = page({88, kUnused, kUnused, kUnused, kUnused, kUnused}, 16);
    a[59] = page({kUnused, kUnused, kUnused, kUnused, kUnused, kUnused});
    // Set-up (menus 50 to 57).
    a[60] = page({89, 90, 91, 92, 93, 94});
    a[61] = page({kUnused, kUnused, kUnused, kUnused, kUnused, kUnused}, 17);
    a[62] = page({95, 96, kUnused, kUnused, kUnused, kUnused}, 18);
    a[63] = page({97, kUnused, kUnused, kUnused, kUnused, kUnused}, 20);
    a[64] = page({98, kUnused, kUnused, kUnused, kUnused, kUnused}, 22);
    // MAIN at SK1, where its label stands on every page that shows it.
    a[65] = page({kMainKey, 99, kUnused, kUnused, kUnused, kUnused}, 23);
    // The remote page: SK1 and SK2 move its grouping's selection (68 to 71),
    // APPLY, then STANDARD and PPP; SK6's place names the selected setting.
    a[66] = page({kUnused, kUnused, 102, 100, 101, kUnused}, kNoGrouping,
                 extension(kStartApplyWarning, kAnyInstance));
    a[67] = box(57, {kUncovered, 103, 104, kUnused, kUnused, kUnused}, 104);
    // 68 to 71: the remote interfaces' groupings 24 to 27.
    for (std::int16_t number = 24; number <= 27; ++number) {
        a[static_cast<std::size_t>(number + 44)] = remoteGrouping(number);
    }
    // 72: the remote screen; only LOCAL hands the panel back.
    a[72].everySlot(kNothing).key(kLocal, kMenuLocal);
    // 73: a notice holds the keys; ENTER and ESC answer it.
    a[73].everySlot(notice(kAnswerAnyKey))
        .slot(Slot::knobs, kNothing)
        .key(kEnter, notice(kAnswerEnter))
        .key(kEscape, notice(kAnswerEscape));
    return a;
}

constexpr std::array<Plan, kAutomata> kPlans = makePlans();

constexpr AutomatonDefinition definitionOf(const Plan& plan) {
    AutomatonDefinition definition{};
    for (std::size_t slot = 0; slot < kDispatchSlots; ++slot) {
        const SlotPlan& slotPlan = plan.at(slot);
        definition[slot] = AutomatonDispatch{
            slotPlan.kind, slotPlan.kind == DispatchKind::passes ? nullptr : slotPlan.table.data()};
    }
    return definition;
}

constexpr std::array<AutomatonDefinition, kAutomata> makeDefinitions() {
    std::array<AutomatonDefinition, kAutomata> definitions{};
    for (std::size_t a = 0; a < kAutomata; ++a) definitions[a] = definitionOf(kPlans[a]);
    return definitions;
}

constexpr std::array<AutomatonDefinition, kAutomata> kDefinitions = makeDefinitions();

constexpr AutomatonDefinitionTable makeTable() {
    AutomatonDefinitionTable table{};
    for (std::size_t a = 0; a < kAutomata; ++a) table[a] = &kDefinitions[a];
    return table;
}

}  // namespace

const AutomatonDefinitionTable kKeyAutomata = makeTable();

}  // namespace romdata
