#include "tools/gallery/softkey_check.h"

#include <algorithm>
#include <array>
#include <optional>

#include "data/screens/navigation/key_automata.h"
#include "data/screens/navigation/key_tables.h"
#include "data/screens/navigation/softkey_definitions.h"
#include "kernel/machines/automaton.h"

namespace gallery {
namespace {

using kernel::AutomatonTransition;
using kernel::CallIdentifier;

constexpr std::int16_t kFirstSoftkeyCode = 410;
constexpr int kSoftkeys = 6;
// Automat offers a key to the stacks in this order, each from its top.
constexpr std::array<std::size_t, kernel::kAutomatonStacks> kSearchOrder{4, 3, 2, 1, 0};
constexpr std::uint8_t kActiveEntry = 0x02;
constexpr CallIdentifier kNothing{kernel::kAutomatModule, 12};
constexpr CallIdentifier kPassOn{kernel::kAutomatModule, 13};
constexpr CallIdentifier kStartOperation{21, 6};
// A choice list closes on a foreign key and hands it on to the screen below.
constexpr CallIdentifier kCloseAndHandOn{129, 31};
// A notice takes every key as its answer.
constexpr std::uint8_t kNoticeModule = 37;

// What a key does: the call it makes (none when no automaton takes it),
// and whether a box of choices closes first and hands the key on, so that
// the label the box hid shows as the key takes effect.
struct KeyCall {
    std::optional<AutomatonTransition> call;
    bool handedOn = false;
};

KeyCall callOf(std::int16_t keyCode) {
    const input::KeyCodeEntry& key = romdata::kKeyCodeTable[static_cast<std::size_t>(keyCode)];
    const kernel::AutomatonGroup& group = kernel::AutomatonGroupTable[key.group];
    if (group.slot >= kernel::kDispatchSlots || key.index >= group.codes) return {};
    const std::uint16_t index = group.codeMap[key.index];
    if (index == kernel::kNoTransition) return {};
    bool handedOn = false;
    for (const std::size_t stack : kSearchOrder) {
        for (std::size_t entry = kernel::automat_stackDepth(stack); entry-- > 0;) {
            const std::int32_t at = kernel::automat_stackEntry(stack, entry);
            if (((at >> 16) & kActiveEntry) == 0) continue;
            const auto automaton = static_cast<std::size_t>(static_cast<std::uint16_t>(at));
            const kernel::AutomatonDispatch& dispatch = (*romdata::kKeyAutomata[automaton])[group.slot];
            if (dispatch.kind == kernel::DispatchKind::passes) continue;
            const AutomatonTransition& call =
                dispatch.transitions[dispatch.kind == kernel::DispatchKind::oneTransition ? 0 : index];
            handedOn = handedOn || call.callIdentifier == kCloseAndHandOn;
            if (call.callIdentifier == kPassOn || call.callIdentifier == kCloseAndHandOn) continue;
            return {call, handedOn};
        }
    }
    return {};
}

// A softkey that no menu has built (its label does not stand) does nothing.
bool acts(const std::optional<AutomatonTransition>& call) {
    if (!call || call->callIdentifier == kNothing) return false;
    if (call->callIdentifier != kStartOperation) return true;
    const screens::SoftkeyDefinition& d = romdata::kSoftkeyDefinitions[static_cast<std::size_t>(call->instance)];
    return d.labelInstance == kernel::kNone || isFieldStanding(d.labelInstance);
}

bool answersNotice(const std::optional<AutomatonTransition>& call) {
    return call && call->callIdentifier.module == kNoticeModule;
}

// The softkey the label field belongs to, or none.
std::optional<std::int16_t> softkeyOfLabel(const ScreenWord& word) {
    if (word.source.kind != ObjectKind::field || !isSoftkeyLabel(word.source.number)) return std::nullopt;
    return static_cast<std::int16_t>(word.source.number - kSoftkeyLabelBase);
}

// The key makes the call that the softkey's operation makes.
bool makesOperationOf(const AutomatonTransition& call, std::int16_t softkey) {
    const screens::SoftkeyDefinition& d = romdata::kSoftkeyDefinitions[static_cast<std::size_t>(softkey)];
    if (call.callIdentifier == kStartOperation) return call.instance == softkey;
    if (d.operations == nullptr) return false;
    const screens::SoftkeyOperation& op = d.operations[0];
    const std::int16_t word = op.operationWord != kernel::kNone ? op.operationWord : d.defaultOperationWord;
    return call.callIdentifier == CallIdentifier{op.module, op.methods[screens::kStartMethod]} && call.value == word;
}

std::string describeCall(const std::optional<AutomatonTransition>& call) {
    if (!acts(call)) return "nothing";
    if (call->callIdentifier == kStartOperation) return "softkey " + std::to_string(call->instance);
    return "call {" + std::to_string(call->callIdentifier.module) + "," + std::to_string(call->callIdentifier.method) +
           "} with " + std::to_string(call->value);
}

std::string keyName(int key) { return "SK" + std::to_string(key + 1); }

// The keys a word of the row stands for: the one under its middle, and,
// for a word set against the edge of a box that ends a few columns into a
// key's place (the number entry's window, five columns into SK6's), that
// key too, which the box leaves no room for a word of its own.
constexpr int kAgainstTheEdge = 4;
std::vector<int> keysOf(const ScreenWord& word) {
    std::vector<int> keys{std::clamp((word.ink.x + word.ink.width / 2) / kSoftkeyLabelWidth, 0, kSoftkeys - 1)};
    const int edge = windowPlace(word.window).right();
    const bool endsInsideAKey = edge % kSoftkeyLabelWidth != 0 && edge < kSoftkeys * kSoftkeyLabelWidth;
    const int beyond = edge / kSoftkeyLabelWidth;
    if (endsInsideAKey && word.ink.right() >= edge - kAgainstTheEdge && beyond != keys.front()) keys.push_back(beyond);
    return keys;
}

bool sameCall(const std::optional<AutomatonTransition>& a, const std::optional<AutomatonTransition>& b) {
    return a && b && a->callIdentifier == b->callIdentifier && a->instance == b->instance && a->value == b->value;
}

// A label stands over keys that start it. A word that a box with softkeys
// of its own writes in the row among their labels (the number entry's
// ESCAPE, which its picture draws) says what the keys under it do: each of
// them acts, and all alike.
void checkWord(const ScreenWord& word, const std::vector<int>& keys, std::vector<std::string>& faults) {
    const std::optional<std::int16_t> softkey = softkeyOfLabel(word);
    const bool boxWord = !softkey && word.menu != kNoMenu && takesTheKeys(word.menu) && buildsSoftkeys(word.menu);
    if (!softkey && !boxWord) return;
    const auto pressed = [](int key) { return callOf(static_cast<std::int16_t>(kFirstSoftkeyCode + key)).call; };
    const auto acting = std::find_if(keys.begin(), keys.end(), [&](int key) { return acts(pressed(key)); });
    for (const int key : keys) {
        const std::optional<AutomatonTransition> call = pressed(key);
        const bool sound = softkey ? acts(call) && makesOperationOf(*call, *softkey)
                                   : acts(call) && sameCall(call, pressed(*acting));
        if (sound) continue;
        const std::string what = softkey ? "the label \"" + word.characters + "\" of softkey " + std::to_string(*softkey)
                                         : "the word \"" + word.characters + "\" of the box of menu " + std::to_string(word.menu);
        faults.push_back(what + " stands over " + keyName(key) + ", which starts " + describeCall(call));
    }
}

}  // namespace

std::vector<std::string> softkeyFaults(const std::vector<ScreenWord>& softkeyRow) {
    std::vector<std::string> faults;
    std::array<bool, kSoftkeys> labelled{};
    for (const ScreenWord& word : softkeyRow) {
        const std::vector<int> keys = keysOf(word);
        for (const int key : keys) labelled[static_cast<std::size_t>(key)] = true;
        // A label of the screen under a box that covers part of the row
        // and leaves it in sight reads as the key's as well: the key must
        // still start it.
        checkWord(word, keys, faults);
    }
    for (int key = 0; key < kSoftkeys; ++key) {
        const KeyCall pressed = callOf(static_cast<std::int16_t>(kFirstSoftkeyCode + key));
        const std::optional<AutomatonTransition>& call = pressed.call;
        if (labelled[static_cast<std::size_t>(key)] || !acts(call) || answersNotice(call) || pressed.handedOn) continue;
        // A softkey without a label of its own (the key that climbs out of
        // a page and replays the key on the screen below) shows none.
        if (call->callIdentifier == kStartOperation &&
            romdata::kSoftkeyDefinitions[static_cast<std::size_t>(call->instance)].labelInstance == kernel::kNone) {
            continue;
        }
        faults.push_back(keyName(key) + " starts " + describeCall(call) + " but no label stands over it");
    }
    return faults;
}

}  // namespace gallery
