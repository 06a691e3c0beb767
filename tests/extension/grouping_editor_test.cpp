// The grouping editor: the editor a field's value kind and entry bits
// choose, the two plain number editors taking turns, the knob session
// parked while a grouping edits and given back when it ends, the end of
// an edit, and the keys put into the editor's terms.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "extension/core/state.h"
#include "extension/sessions/grouping_editor_choice.h"
#include "extension/sessions/session_calls.h"
#include "extension/sessions/sessions.h"
#include "input/editing/editor.h"
#include "input/editing/editor_machine.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "screens/screen_object.h"
#include "tests/extension/services_fake.h"

namespace extension::testing {
namespace grouping_editor_test {

using kernel::argumentOf;
using kernel::AutomatonCallArgs;
using kernel::kDone;
using kernel::kNone;
using sessions::SessionCalls;

// Screen parameters that the tests read back: 243 is 1 while a frequency is edited and 0
// otherwise, 240 is 1 while a grouping holds the knob.
constexpr std::int16_t kUnitKeys = 243;
constexpr std::int16_t kKnobParked = 240;
constexpr std::int16_t kHertz = 10;
constexpr std::int16_t kKilohertz = 11;
constexpr std::int16_t kSeconds = 53;
// Value kinds as the parameter's references give them. For plain number entry kShort leads to the
// editor pair 13 and 14, kFixed to 22 and 23, and kText to editor 34.
constexpr std::uint8_t kFixed = 2;
constexpr std::uint8_t kShort = 3;
constexpr std::uint8_t kText = 4;
// Entry bits from the flag word's low byte: with 0x01 a number goes to whichever editor of its
// pair is next, with 0x02 a short value goes to editor 15.
constexpr std::int16_t kPlainNumber = 0x01;
constexpr std::int16_t kStepped = 0x02;

// One recorded call. The defaulted comparison lets a test compare whole lists, which checks the
// order of the calls as well as their contents.
struct Call {
    std::string what;
    kernel::Instance instance;
    std::int16_t first;  // the request's first word, the prepared element, the grouping's value
    bool operator==(const Call&) const = default;
};

// Recording stand-ins for the editors, the groupings and the parameters'
// references.
struct FakeSessionCalls {
    static inline std::vector<Call> calls;
    static inline std::map<std::int16_t, kernel::ParameterReferences> references;
    static inline std::map<kernel::Instance, std::uint16_t> editorStates;
    static inline kernel::Result groupingResult = kDone;
    static inline kernel::Result startResult = kDone;
    static inline kernel::Result stopResult = kDone;
    // The editors whose notice waits for the user's answer.
    static inline std::set<kernel::Instance> asking;
    static inline std::vector<std::int16_t> knobModes;
    static inline input::EditorPrepareRecord prepared{};
    static inline kernel::AnswerAddress startAnswer{};

    // Everything but the references.
    static void clearCalls() {
        // Also withdraws the planned results, editor states and waiting notices, so a test that
        // clears in mid-course must set those again afterwards. The references stay because they
        // describe the parameters, not one phase of a test.
        calls.clear();
        knobModes.clear();
        editorStates.clear();
        groupingResult = kDone;
        startResult = kDone;
        stopResult = kDone;
        asking.clear();
        prepared = {};
        startAnswer = {};
    }
    static std::int16_t firstOf(kernel::Argument argument) {
        return kernel::recordAt<const input::EditorSessionRequest>(argument).first;
    }
    static kernel::Result prepare(kernel::Instance e, kernel::Argument argument) {
        // Only the latest record is kept. The tests read its word 1 as the edited element and its
        // word 4 as the unit.
        prepared = kernel::recordAt<const input::EditorPrepareRecord>(argument);
        calls.push_back({"prepare", e, prepared[1]});
        return kDone;
    }
    static kernel::Result start(kernel::Instance e, kernel::Argument argument) {
        // Kept so that a test can see whom the editor was told to answer.
        startAnswer = kernel::recordAt<const input::EditorSessionRequest>(argument).answer;
        calls.push_back({"start", e, firstOf(argument)});
        return startResult;
    }
    static kernel::Result stop(kernel::Instance e, kernel::Argument argument) {
        calls.push_back({"stop", e, firstOf(argument)});
        return stopResult;
    }
    static kernel::Result breakOff(kernel::Instance e, kernel::Argument argument) {
        calls.push_back({"break", e, firstOf(argument)});
        return kDone;
    }
    static kernel::Result inputKey(kernel::Instance e, kernel::Argument argument) {
        calls.push_back({"inputKey", e, firstOf(argument)});
        return kDone;
    }
    static kernel::Result modifyInput(kernel::Instance e, kernel::Argument argument) {
        calls.push_back({"modifyInput", e, firstOf(argument)});
        return kDone;
    }
    static kernel::Result getReferences(kernel::Instance p, kernel::Argument argument) {
        // A parameter without references set by the test gets a default entry, because the map's
        // operator[] inserts one. A missing setup therefore shows as an odd choice of editor, not
        // as an error.
        kernel::recordAt<kernel::ParameterReferences>(argument) = references[static_cast<std::int16_t>(p)];
        return kDone;
    }
    static kernel::Result copy(kernel::Instance p, kernel::Argument argument) {
        // The order packs two words high byte first: bytes 0 and 1 give the element, bytes 2 and 3
        // the destination. Destination bytes 0 and 252 make (0 << 8) | 252 = 252, and the element
        // is recorded as the call's first word.
        const auto& order = kernel::recordAt<const paramdb::ParameterCopyOrder>(argument);
        calls.push_back({"copy " + std::to_string(p) + " to " + std::to_string((order[2] << 8) | order[3]), p,
                         static_cast<std::int16_t>((order[0] << 8) | order[1])});
        return kDone;
    }
    static kernel::Result startGrouping(kernel::Instance g, kernel::Argument argument) {
        const auto& call = kernel::recordAt<const AutomatonCallArgs>(argument);
        calls.push_back({"startGrouping mode " + std::to_string(call.mode), g, call.value});
        return groupingResult;
    }
    static kernel::Result groupingModifyInput(kernel::Instance g, kernel::Argument argument) {
        calls.push_back({"groupingModifyInput", g, kernel::recordAt<const AutomatonCallArgs>(argument).value});
        return kDone;
    }
    static std::uint16_t editorState(kernel::Instance e) {
        // An editor without a planned state counts as editing, so a test names only the editors
        // that should be free, prepared or waiting.
        const auto at = editorStates.find(e);
        return at == editorStates.end() ? std::uint16_t{input::EditorMachineState::editing} : at->second;
    }
    static bool asksUser(kernel::Instance e) { return asking.contains(e); }
    static kernel::Result sendKnobMode(std::int16_t mode) {
        knobModes.push_back(mode);
        return kDone;
    }
    static SessionCalls table() {
        // The entries are matched by position, and many of them share one signature, so two
        // swapped names would still compile and record the wrong calls. Keep the order of the
        // SessionCalls members.
        return {prepare, start, stop, breakOff, inputKey, modifyInput, getReferences, copy, startGrouping,
                groupingModifyInput, editorState, asksUser, sendKnobMode};
    }
};

// The two addresses differ in every field after the handler, so a test can tell whether the
// grouping's or the menu's address was passed on.
constexpr kernel::AnswerAddress kGroupingAnswer{extension_noOperation, 19, 9, 2};
constexpr kernel::AnswerAddress kMenuAnswer{extension_noOperation, 29, 28, 0};

AutomatonCallArgs groupingCall(std::int16_t flags) { return {flags, 28, {0, 0, 0, 0}, kGroupingAnswer, 3}; }
// The key is given twice, as the first word and in the packed words next to its group, because the
// restart test passes only the packed part. Group 17 is the default; other groups take a different
// way to the editor.
AutomatonCallArgs keyCall(std::int16_t key, std::uint8_t group = 17) {
    return {key, kNone, {key, group, 0, 0}, kExtensionMessageTemplate, 3};
}

class GroupingEditorTest : public ExtensionServicesTest {
protected:
    // The order matters: the base fixture comes first, and the audio balance gets its references
    // after the map has been cleared. Most tests edit this parameter as their ordinary short value
    // without a unit.
    void SetUp() override {
        ExtensionServicesTest::SetUp();
        FakeSessionCalls::references.clear();
        FakeSessionCalls::clearCalls();
        sessions::useSessionCalls(FakeSessionCalls::table());
        resetExtensionState();
        references(PAR_AUDIO_BALANCE, kShort, kNone);
    }
    // The call table and the extension state are global, so both are put back before the base
    // fixture goes; other tests would otherwise run against the recorders.
    void TearDown() override {
        sessions::useSessionCalls(sessions::standardSessionCalls());
        resetExtensionState();
        ExtensionServicesTest::TearDown();
    }
    static void references(std::int16_t parameter, std::uint8_t kind, std::int16_t unit) {
        kernel::ParameterReferences r{};
        r.valueType = kind;
        r.defaultUnit = unit;
        FakeSessionCalls::references[parameter] = r;
    }
    // Mode 0 locks the knob, and then a field starts no editor, so tests that want an edit set
    // another mode first. In the knob cases mode 1 goes with the frequency, 2 with the memory
    // channel and 3 with the antenna table index.
    static void tuningMode(std::int16_t mode) { FakeServices::values[{PAR_TUNING_MODE, 0}] = mode; }
    // Writes the knob session straight into the state, without starting its editor, so no call is
    // recorded for it.
    static void knob(std::int16_t editor, std::int16_t parameter) {
        extensionState().knobEditor = editor;
        extensionState().knobParameter = parameter;
    }
    static kernel::Result start(std::int16_t parameter, std::int16_t flags) {
        AutomatonCallArgs call = groupingCall(flags);
        return extension_startGrpEditor(parameter, argumentOf(&call));
    }
    static kernel::Result stop() {
        AutomatonCallArgs call = groupingCall(kNone);
        return extension_stopGrpEditor(kNone, argumentOf(&call));
    }
    // By default this is the destruct code, which ends the grouping and gives the knob back.
    // Passing construct checks that another control code leaves the knob parked.
    static kernel::Result groupingEnds(std::uint8_t code = screens::ControlCode::destruct) {
        screens::ControlArgument control{code, 26, kNone, kMenuAnswer, 3, 10, 0, kNone, -1};
        return extension_resetGrpInfo(26, argumentOf(&control));
    }
    static std::int16_t value(std::int16_t parameter) { return FakeServices::values[{parameter, 0}]; }
    // Reduces the record to the started editors, in order, leaving out the prepare, stop and break
    // calls around them.
    static std::vector<Call> startedEditors() {
        std::vector<Call> started;
        for (const Call& c : FakeSessionCalls::calls) {
            if (c.what == "start") started.push_back(c);
        }
        return started;
    }
};

// Needs no fixture: the choice depends only on the kind, the flags and the two slots in the state
// passed in, so each case builds its own state.
TEST(GroupingEditorChoice, TheValueKindAndTheEntryBitsChooseTheEditor) {
    struct Case {
        std::uint8_t kind;
        std::uint16_t flags;
        // The two slots say which editor of each pair is next. With plain entry, kind 3 follows
        // numberSlot and kind 2 follows wideSlot.
        std::int16_t numberSlot;
        std::int16_t wideSlot;
        std::optional<std::int16_t> editor;
    };
    // The higher entry bits win over plain entry: kind 2 with 0x0D has bit 0x01 set, yet gets
    // editor 27 and not wide slot 23. Bit 0x40 changes the choice as well, so kind 3 gets 15 for
    // 0x02 but 21 for 0x42. Kinds 1, 5 and 12 get no editor, whatever the bits.
    const std::vector<Case> cases{
        {0, 0x01, 13, 22, 13}, {3, 0x01, 14, 22, 14}, {3, 0x00, 13, 22, 13},  {2, 0x01, 13, 23, 23},
        {4, 0x01, 14, 23, 34}, {3, 0x02, 14, 22, 15}, {2, 0x02, 13, 23, 24},  {3, 0x42, 13, 22, 21},
        {3, 0x40, 13, 22, 19}, {3, 0x44, 13, 22, 20}, {2, 0x48, 13, 22, 28},  {3, 0x04, 14, 22, 16},
        {3, 0x08, 13, 22, 17}, {3, 0x0C, 13, 22, 18}, {2, 0x0D, 13, 23, 27},  {1, 0x01, 13, 22, std::nullopt},
        {5, 0x01, 13, 22, std::nullopt},               {12, 0x02, 13, 22, std::nullopt},
    };
    for (const Case& c : cases) {
        ExtensionState state{};
        state.numberEditorSlot = c.numberSlot;
        state.wideNumberEditorSlot = c.wideSlot;
        EXPECT_EQ(sessions::groupEditorFor(c.kind, c.flags, state), c.editor)
            << "kind " << int{c.kind} << ", flags " << c.flags;
    }
}

// Each pair keeps its own turn. Three short edits use 13, 14 and 13, which leaves 14 next; the two
// wide edits use 22 and 23, and the stepped edit uses 15. None of these moves the short pair's
// turn, so the last plain edit gets 14.
TEST_F(GroupingEditorTest, PlainNumberEditsEndedByTheGroupingTakeTurnsBetweenTwoEditors) {
    references(PAR_FSCAN_START, kFixed, kHertz);
    std::int16_t wideUnit = 0;
    std::int16_t wideUnitKeys = 0;
    inFramework([&] {
        tuningMode(1);
        for (int edit = 0; edit < 3; ++edit) {
            // Inside a lambda, ASSERT leaves only the lambda. The checks after inFramework still
            // run then and see whatever was recorded up to that point.
            ASSERT_EQ(start(PAR_AUDIO_BALANCE, kPlainNumber), kDone);
            ASSERT_EQ(stop(), kDone);
        }
        for (int edit = 0; edit < 2; ++edit) {
            ASSERT_EQ(start(PAR_FSCAN_START, kPlainNumber), kDone);
            // Both values are read between start and stop, because the stop sets the unit keys
            // back to 0.
            wideUnit = FakeSessionCalls::prepared[4];
            wideUnitKeys = value(kUnitKeys);
            ASSERT_EQ(stop(), kDone);
        }
        ASSERT_EQ(start(PAR_AUDIO_BALANCE, kStepped), kDone);
        ASSERT_EQ(stop(), kDone);
        ASSERT_EQ(start(PAR_AUDIO_BALANCE, kPlainNumber), kDone);
    });
    EXPECT_EQ(startedEditors(), (std::vector<Call>{{"start", 13, PAR_AUDIO_BALANCE},
                                                   {"start", 14, PAR_AUDIO_BALANCE},
                                                   {"start", 13, PAR_AUDIO_BALANCE},
                                                   {"start", 22, PAR_FSCAN_START},
                                                   {"start", 23, PAR_FSCAN_START},
                                                   {"start", 15, PAR_AUDIO_BALANCE},
                                                   {"start", 14, PAR_AUDIO_BALANCE}}));
    EXPECT_EQ(FakeSessionCalls::startAnswer.module, kGroupingAnswer.module) << "the editor answers the grouping";
    EXPECT_EQ(wideUnit, kKilohertz) << "a fixed-point value in Hz is edited in kHz";
    EXPECT_EQ(wideUnitKeys, 1) << "frequency unit keys while the scan start is edited";
    // One mode is sent for each of the seven starts and none for the stops; only the two edits of
    // the scan start send 1.
    EXPECT_EQ(FakeSessionCalls::knobModes, (std::vector<std::int16_t>{0, 0, 0, 1, 1, 0, 0}))
        << "the scan start is turned with the tuning knob's progression";
}

// The edited element: the suppressed range the index names, the antenna
// whose name is copied into the edit buffer, else the flag word's high byte.
TEST_F(GroupingEditorTest, TheEditedElementFollowsTheIndexOrTheFlagWord) {
    references(PAR_SUPPRESS_START, kFixed, kHertz);
    references(PAR_ANTENNA_NAMES, kText, kNone);
    references(PAR_LAN_ADDRESS, kShort, kNone);
    inFramework([] {
        tuningMode(1);
        FakeServices::values[{PAR_SUPPRESS_INDEX, 0}] = 4;
        FakeServices::values[{PAR_ANTENNA_NUMBER, 0}] = 2;
        // The three parameters cover the three sources of the element: suppress index 4, antenna
        // number 2, and for the LAN address the flag word 0x0301, whose high byte gives element 3
        // while its low byte 0x01 asks for plain entry.
        for (const auto& [parameter, flags] : std::vector<std::pair<std::int16_t, std::int16_t>>{
                 {PAR_SUPPRESS_START, kPlainNumber}, {PAR_ANTENNA_NAMES, kPlainNumber}, {PAR_LAN_ADDRESS, 0x0301}}) {
            ASSERT_EQ(start(parameter, flags), kDone);
            ASSERT_EQ(extensionState().groupEditElement, FakeSessionCalls::prepared[1]);
            ASSERT_EQ(stop(), kDone);
        }
    });
    std::vector<Call> prepared;
    for (const Call& c : FakeSessionCalls::calls) {
        if (c.what == "prepare" || c.what.starts_with("copy")) prepared.push_back(c);
    }
    // For the antenna the copy has to come before the prepare, since the editor works on the name
    // in parameter 252. The other two fields are prepared without a copy.
    EXPECT_EQ(prepared, (std::vector<Call>{{"prepare", 22, 4},
                                           {"copy 98 to 252", PAR_ANTENNA_NAMES, 2},
                                           {"prepare", 34, 2},
                                           {"prepare", 13, 3}}));
}

// A value kind that no editor takes (1, above 4) is refused before anything
// changes: the grouping stays in its session, the knob keeps turning.
TEST_F(GroupingEditorTest, AFieldOfAValueKindWithoutAnEditorIsRefusedWithNothingChanged) {
    // What a refused start could have changed, taken right after it: the calls made, the services'
    // placed entries, the knob session and the grouping's edit.
    struct Seen {
        kernel::Result result;
        std::size_t calls;
        std::size_t placed;
        std::int16_t knobEditor;
        std::int16_t groupEditor;
        std::int16_t groupEditParameter;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    inFramework([&] {
        tuningMode(1);
        for (const std::uint8_t kind : {std::uint8_t{1}, std::uint8_t{5}, std::uint8_t{12}}) {
            references(PAR_AUDIO_BALANCE, kind, kSeconds);
            // The knob and the grouping's editor get recognisable values before each start, so a
            // refusal that cleared or replaced either one would show.
            knob(6, PAR_FREQUENCY);
            extensionState().groupEditor = 14;
            const kernel::Result result = start(PAR_AUDIO_BALANCE, kPlainNumber);
            const ExtensionState& state = extensionState();
            seen.push_back({result, FakeSessionCalls::calls.size(), FakeServices::placed.size(), state.knobEditor,
                            state.groupEditor, state.groupEditParameter});
        }
    });
    // The same picture for all three kinds: result 8, no calls, knob editor 6 and group editor 14
    // still in place. The call record is not cleared between the kinds, so a call made for one
    // would also spoil the later counts.
    EXPECT_EQ(seen, std::vector<Seen>(3, Seen{8, 0, 0, 6, 14, kNone}));
}

// A number whose parameter names no step is refused by its editor (3394):
// the grouping is told that nothing runs, so that its job goes on.
TEST_F(GroupingEditorTest, AFieldItsEditorRefusesLeavesTheGroupingInItsSession) {
    std::vector<kernel::Result> results;
    inFramework([&] {
        tuningMode(1);
        for (const kernel::Result started : {kernel::Result{3394}, kernel::kAnswerFollows, kDone}) {
            FakeSessionCalls::startResult = started;
            results.push_back(start(PAR_AUDIO_BALANCE, kPlainNumber));
        }
    });
    // Only the editor's refusal is turned into 8, the same result as for a kind without an editor.
    // kAnswerFollows and kDone pass through unchanged.
    EXPECT_EQ(results, (std::vector<kernel::Result>{8, kernel::kAnswerFollows, kDone}));
}

// Each case is looked at twice: after the grouping has taken the knob, when its editor is stopped
// but its parameter is remembered, and after the grouping's end, when a knob editor is started
// again and the tuning mode is transferred with the menu's answer address.
TEST_F(GroupingEditorTest, AGroupingEditParksTheKnobAndTheGroupingsEndGivesItBack) {
    struct Seen {
        std::int16_t knobEditor;
        std::int16_t knobParameter;
        std::int16_t parkedMark;  // screen parameter 240
        std::vector<Call> knobCalls;
        std::int16_t tuningMode;
        std::int16_t unitKeys;
        std::vector<std::int16_t> transferred;
        kernel::Instance answered;  // the instance of the transfer's answer address
        std::vector<std::int16_t> knobModes;
        bool operator==(const Seen&) const = default;
    };
    struct Case {
        std::int16_t editor;
        std::int16_t parameter;
        Seen parked;
        Seen back;
    };
    // Not every session comes back as it was. The antenna table index (editor 7, mode 3) returns
    // as the frequency on editor 6 in mode 1, while the memory channel returns to editor 5 in mode
    // 2. Unit keys and knob mode are 1 only where the frequency is taken up again.
    const std::vector<Case> cases{
        {6, PAR_FREQUENCY, {kNone, PAR_FREQUENCY, 1, {{"stop", 6, kNone}}, 1, 0, {}, 0, {0}},
         {6, PAR_FREQUENCY, 0, {{"start", 6, PAR_FREQUENCY}}, 1, 1, {PAR_TUNING_MODE}, kMenuAnswer.instance, {1}}},
        {7, PAR_ANTENNA_TABLE_INDEX, {kNone, PAR_ANTENNA_TABLE_INDEX, 1, {{"stop", 7, kNone}}, 3, 0, {}, 0, {0}},
         {6, PAR_FREQUENCY, 0, {{"start", 6, PAR_FREQUENCY}}, 1, 1, {PAR_TUNING_MODE}, kMenuAnswer.instance, {1}}},
        {5, PAR_MEMORY_CHANNEL, {kNone, PAR_MEMORY_CHANNEL, 1, {{"stop", 5, kNone}}, 2, 0, {}, 0, {0}},
         {5, PAR_MEMORY_CHANNEL, 0, {{"start", 5, PAR_MEMORY_CHANNEL}}, 2, 0, {PAR_TUNING_MODE}, kMenuAnswer.instance,
          {0}}},
    };
    // Takes the picture and then empties the record, so that the second picture holds only what
    // the grouping's end caused. The knob modes are copied first because clearCalls wipes them.
    const auto seenNow = [] {
        const ExtensionState& state = extensionState();
        std::vector<Call> knobCalls;
        for (const Call& c : FakeSessionCalls::calls) {
            // Editors 5 to 7 are the knob's editors in these cases; the filter drops the calls to
            // the grouping's own editor.
            if (c.instance >= 5 && c.instance <= 7) knobCalls.push_back(c);
        }
        std::vector<std::int16_t> transferred;
        kernel::Instance answered = 0;
        for (const Transferred& t : FakeServices::transfers) {
            transferred.push_back(t.parameter);
            answered = t.answer.instance;
        }
        const std::vector<std::int16_t> knobModes = FakeSessionCalls::knobModes;
        FakeSessionCalls::clearCalls();
        FakeServices::transfers.clear();
        return Seen{state.knobEditor, state.knobParameter, value(kKnobParked), knobCalls, value(PAR_TUNING_MODE),
                    value(kUnitKeys),  transferred,          answered,           knobModes};
    };
    std::vector<Seen> parked;
    std::vector<Seen> back;
    inFramework([&] {
        for (const Case& c : cases) {
            resetExtensionState();
            tuningMode(c.parked.tuningMode);
            knob(c.editor, c.parameter);
            ASSERT_EQ(start(PAR_AUDIO_BALANCE, kPlainNumber), kDone);
            // The construct code must not give the knob back: if it did, the parked picture would
            // contain a start and a cleared mark.
            ASSERT_EQ(groupingEnds(screens::ControlCode::construct), kDone);
            parked.push_back(seenNow());
            ASSERT_EQ(groupingEnds(), kDone);
            back.push_back(seenNow());
        }
    });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // at() is used because a failed ASSERT inside the lambda can leave these lists shorter
        // than the cases; it throws where plain indexing would read past the end.
        EXPECT_EQ(parked.at(i), cases[i].parked) << "knob editor " << cases[i].editor;
        EXPECT_EQ(back.at(i), cases[i].back) << "knob editor " << cases[i].editor;
    }
}

// The knob's editor refuses the start that gives the knob back (other edits
// hold its room; its notice tells the user): the knob is left untaken, so
// that the end of the next page that borrows it starts it again.
TEST_F(GroupingEditorTest, AKnobStartItsEditorRefusesIsMadeAgainAtTheNextGroupingsEnd) {
    std::int16_t refusedKnob = 0;
    std::vector<Call> startedNext;
    std::int16_t knobNext = 0;
    inFramework([&] {
        tuningMode(1);
        knob(6, PAR_FREQUENCY);
        ASSERT_EQ(start(PAR_AUDIO_BALANCE, kPlainNumber), kDone);
        // Set only after the field's own start, which would otherwise be refused as well. The
        // clearCalls below puts the result back to kDone, so the second end can start the knob.
        FakeSessionCalls::startResult = input::kRefusedWithUserError;
        ASSERT_EQ(groupingEnds(), kDone);
        refusedKnob = extensionState().knobEditor;
        FakeSessionCalls::clearCalls();
        ASSERT_EQ(groupingEnds(), kDone);
        startedNext = startedEditors();
        knobNext = extensionState().knobEditor;
    });
    EXPECT_EQ(refusedKnob, kNone);
    EXPECT_EQ(startedNext, (std::vector<Call>{{"start", 6, PAR_FREQUENCY}}));
    EXPECT_EQ(knobNext, 6);
}

// A knob session that waits, for the user's answer to a question about its
// value or for a parameter's answer, refuses a stop: a grouping that takes
// the knob breaks it off instead, which settles what it waits for. A stop
// that asks the user again (a value the receiver refused, which the user
// went on editing) is broken off too: the session must not outlive the knob.
TEST_F(GroupingEditorTest, AGroupingThatTakesTheKnobBreaksOffAKnobSessionThatWaits) {
    // Pairs the state of the knob's editor and its reaction to a stop with the calls that must end
    // it, in order.
    struct Case {
        std::uint16_t knobState;
        bool stopAsks;
        std::vector<std::string> ends;
    };
    // States 23 and 21 are waiting states, so the session is broken off without trying a stop. In
    // the last case the editor looks ordinary, and only its answer to the stop shows that it asks
    // the user, so a break follows the stop.
    const std::vector<Case> cases{{input::EditorMachineState::editing, false, {"stop"}},
                                  {23, false, {"break"}},
                                  {21, false, {"break"}},
                                  {input::EditorMachineState::editing, true, {"stop", "break"}}};
    std::vector<std::vector<Call>> knobCalls;
    std::vector<std::int16_t> knobEditors;
    inFramework([&] {
        for (const Case& c : cases) {
            resetExtensionState();
            // Must come before the planned state and the waiting notice are set below, as it would
            // wipe them.
            FakeSessionCalls::clearCalls();
            tuningMode(1);
            knob(6, PAR_FREQUENCY);
            FakeSessionCalls::editorStates[6] = c.knobState;
            if (c.stopAsks) {
                // Two signs are planned together: the stop answers that its result follows, and
                // the editor reports a notice waiting for the user.
                FakeSessionCalls::stopResult = kernel::kAnswerFollows;
                FakeSessionCalls::asking.insert(6);
            }
            ASSERT_EQ(start(PAR_AUDIO_BALANCE, kPlainNumber), kDone);
            knobCalls.emplace_back();
            for (const Call& call : FakeSessionCalls::calls) {
                if (call.instance == 6) knobCalls.back().push_back(call);
            }
            knobEditors.push_back(extensionState().knobEditor);
        }
    });
    // Guards the indexing below, since a failed ASSERT in the lambda does not end the test.
    ASSERT_EQ(knobCalls.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<Call> wanted;
        for (const std::string& end : cases[i].ends) wanted.push_back({end, 6, kNone});
        EXPECT_EQ(knobCalls[i], wanted) << "case " << i;
        // However the session ended, the knob is left without an editor.
        EXPECT_EQ(knobEditors[i], kNone);
    }
}

// While the knob is locked a field starts no editor, and the grouping's end
// gives no knob back.
TEST_F(GroupingEditorTest, WithTheKnobLockedAFieldStartsNoEditor) {
    inFramework([] {
        tuningMode(0);
        knob(kNone, kNone);
        ASSERT_EQ(start(PAR_AUDIO_BALANCE, kPlainNumber), kDone);
        ASSERT_EQ(groupingEnds(), kDone);
    });
    EXPECT_TRUE(FakeSessionCalls::calls.empty());
    // The start answers kDone and the field is still recorded as the edited parameter, although no
    // editor was prepared or started for it.
    EXPECT_EQ(extensionState().groupEditParameter, PAR_AUDIO_BALANCE);
    EXPECT_EQ(extensionState().knobEditor, kNone);
    EXPECT_TRUE(FakeServices::transfers.empty());
}

// The number editors end on ENTER and ESC without telling the grouping: its
// stop finds a free editor, which has nothing left to end. The antenna
// name's edit that ANT moves on from is stopped, keeping the name, unless a
// notice of its editor waits for the user's answer: the stop would be
// refused then, and the edit is broken off; so is the edit of a page that
// goes, with what was typed.
TEST_F(GroupingEditorTest, TheGroupingsStopEndsOnlyASessionThatStillRuns) {
    struct Case {
        std::int16_t parameter;
        std::uint16_t editorState;
        std::vector<Call> ended;
        bool asks = false;
        bool movesOn = false;
    };
    // A stop, which keeps what was typed, needs a running session, an edit that moves on and no
    // waiting notice. If the notice waits or the edit does not move on, the session is broken off.
    // A free or merely prepared editor gets no call at all.
    const std::vector<Case> cases{
        {PAR_AUDIO_BALANCE, input::EditorMachineState::editing, {{"break", 13, kNone}}},
        {PAR_ANTENNA_NAMES, input::EditorMachineState::editing, {{"stop", 34, kNone}}, false, true},
        {PAR_ANTENNA_NAMES, 11, {{"break", 34, kNone}}, true, true},
        {PAR_ANTENNA_NAMES, input::EditorMachineState::editing, {{"break", 34, kNone}}},
        {PAR_AUDIO_BALANCE, input::EditorMachineState::free, {}},
        {PAR_AUDIO_BALANCE, input::EditorMachineState::prepared, {}},
    };
    references(PAR_ANTENNA_NAMES, kText, kNone);
    std::vector<std::vector<Call>> ended;
    std::vector<std::vector<std::int16_t>> after;
    inFramework([&] {
        tuningMode(1);
        for (const Case& c : cases) {
            // Puts the number editors' turn back to the first one, so the audio balance runs on
            // editor 13 in the case that expects a break there.
            resetExtensionState();
            ASSERT_EQ(start(c.parameter, kPlainNumber), kDone);
            // Drops the calls made by the start, so that only those of the stop are compared. The
            // planned state and notice come after it because clearCalls removes them too.
            FakeSessionCalls::clearCalls();
            FakeSessionCalls::editorStates[extensionState().groupEditor] = c.editorState;
            if (c.asks) FakeSessionCalls::asking.insert(extensionState().groupEditor);
            extensionState().groupEditMovesOn = c.movesOn;
            ASSERT_EQ(stop(), kDone);
            ended.push_back(FakeSessionCalls::calls);
            const ExtensionState& state = extensionState();
            after.push_back({state.groupEditor, state.groupEditParameter, value(kUnitKeys)});
        }
    });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(ended.at(i), cases[i].ended) << "case " << i;
        // The grouping's edit is forgotten and the unit keys go back to 0 in every case, including
        // those where the editor had nothing left to end.
        EXPECT_EQ(after.at(i), (std::vector<std::int16_t>{kNone, kNone, 0})) << "case " << i;
    }
}

// Keys of group 17 are translated and sent to a fixed receiver, while the other two groups reach
// the editor that the grouping is using.
TEST_F(GroupingEditorTest, TheEditorsKeysReachItInItsOwnTerms) {
    struct Case {
        AutomatonCallArgs call;
        Call reached;
    };
    // Keys 413, 414 and 411 arrive at editor 34 as 287, 288 and 258, although editor 14 is
    // recorded, and 452 goes to grouping 7 as 286. A group 20 key arrives through inputKey and a
    // group 15 key through modifyInput, both at editor 14 and with the key number unchanged.
    const std::vector<Case> cases{
        {keyCall(413), {"modifyInput", 34, 287}},
        {keyCall(414), {"modifyInput", 34, 288}},
        {keyCall(411), {"modifyInput", 34, 258}},
        {keyCall(452), {"groupingModifyInput", 7, 286}},
        {keyCall(0, 20), {"inputKey", 14, 0}},
        {keyCall(263, 15), {"modifyInput", 14, 263}},
    };
    inFramework([&] {
        extensionState().groupEditor = 14;
        for (const Case& c : cases) {
            AutomatonCallArgs call = c.call;
            ASSERT_EQ(extension_modifyGrpEditor(kernel::kSpecialInstance, argumentOf(&call)), kDone);
        }
    });
    std::vector<Call> wanted;
    for (const Case& c : cases) wanted.push_back(c.reached);
    EXPECT_EQ(FakeSessionCalls::calls, wanted);
}

// Each round restarts twice with one pending grouping. The first call starts it and returns its
// result, 2901 or kDone; the second finds nothing pending and returns kDone without a call. A
// failed start is therefore not tried again.
TEST_F(GroupingEditorTest, AStoppedGroupingIsRestartedOnceWhetherItStartsOrNot) {
    std::vector<kernel::Result> results;
    inFramework([&] {
        for (const kernel::Result started : {kernel::Result{2901}, kDone}) {
            FakeSessionCalls::groupingResult = started;
            extensionState().pendingGrouping = 9;
            AutomatonCallArgs call = keyCall(448);
            // The restart is handed only the packed words of the call, not the whole record.
            results.push_back(extension_restartGrouping(kernel::kSpecialInstance, argumentOf(call.packed.data())));
            results.push_back(extension_restartGrouping(kernel::kSpecialInstance, argumentOf(call.packed.data())));
        }
    });
    EXPECT_EQ(results, (std::vector<kernel::Result>{2901, kDone, kDone, kDone}));
    EXPECT_EQ(FakeSessionCalls::calls, (std::vector<Call>{{"startGrouping mode 3", 9, kNone},
                                                          {"startGrouping mode 3", 9, kNone}}));
    EXPECT_EQ(extensionState().pendingGrouping, kNone);
    // The knob is marked as parked at the end, as it is when a field's edit takes it.
    EXPECT_EQ(value(kKnobParked), 1);
}

}  // namespace grouping_editor_test
}  // namespace extension::testing
