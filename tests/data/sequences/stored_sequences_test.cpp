#include "data/parameters/screen_parameter_table.h"
#include "data/sequences/stored_sequences.h"
#include "tests/kernel/sequence_fixture.h"

namespace kernel::testing {
namespace stored_sequences_test {

using Calls = std::vector<RecordedCall>;
using Bytes = std::vector<std::uint8_t>;

constexpr CallIdentifier kParameterInstall{1, 3};
constexpr CallIdentifier kNoticeRegisterWindow{37, 3};
constexpr CallIdentifier kExtensionGetStartupMode{129, 2};
constexpr CallIdentifier kExtensionStartActions{129, 34};
constexpr CallIdentifier kMenuGoTo{29, 22};

const StoredAnswerAddress kToCode = storedAnswerAddress(kCodeGetAnswer, 0, 0);
const Bytes kAnswer(kToCode.begin(), kToCode.end());

// Reserved first: GCC 12's optimiser otherwise reports the insert as a copy
// out of bounds (a false -Warray-bounds).
Bytes menuOrder() {
    Bytes order;
    order.reserve(12 + kAnswer.size());
    order.assign({0xFF, 0xFA, 0xFF, 0xFA, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00});
    order.insert(order.end(), kAnswer.begin(), kAnswer.end());
    order.push_back(0x03);
    return order;
}

RecordedCall call(std::uint8_t module, std::uint8_t method, Instance instance, Bytes arguments = {}) {
    return {{module, method}, instance, std::move(arguments)};
}

class StoredSequencesTest : public SequenceTest {
protected:
    explicit StoredSequencesTest(bool tickProcess = false) : SequenceTest(tickProcess) {}

    void SetUp() override {
        SequenceTest::SetUp();
        calls.answersLater(kNoticeRegisterWindow, kStoredAnswerAddressBytes);
        calls.answersLater(kParameterInstall, kStoredAnswerAddressBytes);
        calls.answersLater(kExtensionGetStartupMode, kStoredAnswerAddressBytes);
        calls.answersLater(kExtensionStartActions, kStoredAnswerAddressBytes);
        calls.answersLater(kMenuGoTo, 21, 11);
        calls.argumentBytes[{16, 1}] = 5;
        calls.argumentBytes[{15, 1}] = 12;
    }
};

TEST_F(StoredSequencesTest, EverySequencePassesTheInstallationChecks) {
    EXPECT_EQ(install(romdata::kStoredSequences), kDone);
    EXPECT_TRUE(storedCodes().empty());
}

// Sequence 0 interpreted element by element: the calls up to each element
// that answers later, then the next run when its answer arrives.
TEST_F(StoredSequencesTest, StartUpSequenceMakesItsCallsInOrderAsItsAnswersArrive) {
    ASSERT_EQ(install(romdata::kStoredSequences), kDone);
    const std::vector<Calls> runs{
        {call(16, 1, 0, {0x00, 0x00, 0x00, 0x00, 0x01}), call(16, 15, 0), call(16, 16, 0),
         call(15, 1, 0, {0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x40, 0xF6, 0x30, 0xFF, 0xFA}),
         call(15, 22, kWholeModule), call(37, 3, kWholeModule, kAnswer)},
        {call(1, 3, 3, kAnswer)},
        {call(1, 3, 5, kAnswer)},
        {call(1, 3, 193, kAnswer)},
        {call(1, 3, 194, kAnswer)},
        {call(1, 3, 195, kAnswer)},
        {call(37, 1, kWholeModule), call(37, 8, kWholeModule), call(1, 3, kWholeModule, kAnswer)},
        {call(129, 2, kWholeModule, kAnswer)},
        {call(13, 1, kWholeModule), call(19, 1, kWholeModule), call(13, 30, kWholeModule), call(29, 1, kWholeModule),
         call(129, 34, kWholeModule, kAnswer)},
        {call(29, 22, 0, menuOrder())},
        {call(29, 22, 1, menuOrder())},
        {call(129, 3, kWholeModule)},
    };
    EXPECT_EQ(start(0), kDone) << "started without an answer routine";
    for (std::size_t run = 0; run < runs.size(); ++run) {
        EXPECT_EQ(calls.calls, runs[run]) << "run " << run;
        calls.calls.clear();
        if (run + 1 < runs.size()) {
            ASSERT_EQ(calls.pendingAnswers.size(), 1u) << "run " << run;
            const AnswerAddress& address = calls.pendingAnswers.front();
            EXPECT_EQ(address.answerRoutine, code_getAnswer);
            EXPECT_EQ(address.module, kCodeModule);
            EXPECT_EQ(address.instance, 0);
            EXPECT_EQ(answerNext(), kDone);
        }
    }
    EXPECT_TRUE(calls.pendingAnswers.empty());
    AutomatonStackChange pushed{};
    automat_goSub(2, argumentOf(&pushed));
    EXPECT_EQ(pushed.previousTop, 1) << "the sequence entered automaton 1";
    EXPECT_EQ(code_remove(0, kNoArgument), kDone) << "the ended sequence holds no level";
    EXPECT_TRUE(storedCodes().empty());
}

// ---- Instances 3, 4, 14 and 50 to 54 ----

Bytes be16(int value) { return {static_cast<std::uint8_t>(value >> 8 & 0xFF), static_cast<std::uint8_t>(value & 0xFF)}; }

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A menu order that asks for no answer.
const Bytes kUnansweredOrder = join({{0xFF, 0xFA, 0xFF, 0xFA, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00},
                                     {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFA, 0x00, 0x00},
                                     {0x03}});

Bytes onWindow(int window) { return {1, 0, static_cast<std::uint8_t>(window), 0, 0, 0, 0}; }

Bytes lineFrom(int x1, int y1, int x2, int y2) { return join({be16(x1), be16(y1), be16(x2), be16(y2)}); }

Bytes outline(int x, int y, int width, int height) { return join({{1}, be16(x), be16(y), be16(width), be16(height)}); }

// A caption by its left and top: through the left-justified view 0, standing
// on the baseline 6 pixels below the top.
RecordedCall captionAt(Instance context, int text, int left, int top) {
    return call(41, 9, kWholeModule, join({be16(context), be16(text), be16(0), be16(left), be16(top + 6)}));
}

// A context on a window in the panel's colours, the window cleared.
Calls clearedContext(Instance context, int window) {
    return {call(14, 1, context, onWindow(window)), call(14, 11, context, {0}), call(14, 10, context, {1}),
            call(14, 13, context, be16(1)), call(14, 16, context)};
}

// The rule above the softkey row and the five separators of its labels.
void addSoftkeyRow(Calls& calls, Instance context) {
    calls.push_back(call(14, 18, context, lineFrom(0, 53, 239, 53)));
    for (const int x : {40, 80, 120, 160, 200}) calls.push_back(call(14, 18, context, lineFrom(x, 54, x, 63)));
}

Calls commonFrame() {
    Calls calls = clearedContext(14, 0);
    addSoftkeyRow(calls, 14);
    calls.push_back(call(14, 18, 14, lineFrom(26, 11, 26, 52)));
    calls.push_back(call(14, 2, 14));
    return calls;
}

// The confirmation over SK2 to SK6: its question above a row of its own
// for the labels of YES and NO, under the keys that press them.
Calls deleteAllBox() {
    Calls calls = clearedContext(18, 22);
    calls.push_back(call(14, 23, 18, outline(0, 0, 200, 32)));
    calls.push_back(call(14, 18, 18, lineFrom(1, 21, 198, 21)));
    for (const int x : {40, 80}) calls.push_back(call(14, 18, 18, lineFrom(x, 22, x, 30)));
    calls.push_back(captionAt(18, 275, 4, 4));
    calls.push_back(captionAt(18, 276, 4, 12));
    calls.push_back(call(14, 2, 18));
    return calls;
}

// The graph's frame: its top and its two sides, open at the bottom where
// the marker's box stands.
Calls digitalScanFrame() {
    Calls calls = clearedContext(22, 1);
    addSoftkeyRow(calls, 22);
    calls.push_back(call(14, 18, 22, lineFrom(1, 13, 196, 13)));
    calls.push_back(call(14, 18, 22, lineFrom(1, 14, 1, 49)));
    calls.push_back(call(14, 18, 22, lineFrom(196, 14, 196, 49)));
    calls.push_back(call(14, 2, 22));
    return calls;
}

// The remote-interface settings (screen parameters 147 to 161) with an edit
// copy (253 to 265), and their elements.
struct EditCopy {
    std::int16_t setting;
    std::int16_t copy;
    int elements;
};
constexpr EditCopy kEditCopies[] = {
    {147, 253, 1}, {148, 254, 1}, {149, 255, 1}, {150, 256, 1}, {151, 257, 1}, {153, 258, 4}, {154, 259, 1},
    {156, 260, 1}, {157, 261, 1}, {158, 262, 4}, {159, 263, 1}, {160, 264, 4}, {161, 265, 4},
};

// The caption texts of a screen's settings and where they stand.
struct RemoteCaption {
    int text;
    int left;
    int top;
};
using RemoteCaptions = std::vector<RemoteCaption>;

Calls remoteControlScreen(std::int16_t screen, std::int16_t title, const RemoteCaptions& captions) {
    Calls calls;
    for (const EditCopy& c : kEditCopies) {
        for (int element = 0; element < c.elements; ++element) {
            calls.push_back(call(1, 28, c.setting, join({be16(element), be16(c.copy), be16(element), {0}})));
        }
    }
    const Calls frame = commonFrame();
    calls.insert(calls.end(), frame.begin(), frame.end());
    calls.push_back(call(14, 1, screen, onWindow(0)));
    calls.push_back(captionAt(screen, title, 28, 12));
    // The marks of SK1 and SK2 (back and forward) in the softkey row.
    calls.push_back(captionAt(screen, 251, 18, 56));
    calls.push_back(captionAt(screen, 250, 58, 56));
    for (const RemoteCaption& c : captions) calls.push_back(captionAt(screen, c.text, c.left, c.top));
    calls.push_back(call(14, 2, screen));
    return calls;
}

class PictureSequencesTest : public StoredSequencesTest {
protected:
    void SetUp() override {
        StoredSequencesTest::SetUp();
        calls.argumentBytes[{1, 28}] = 7;
        calls.argumentBytes[{29, 20}] = 21;
        calls.argumentBytes[{129, 35}] = 21;
        calls.argumentBytes[{14, 1}] = 7;
        calls.argumentBytes[{14, 10}] = 1;
        calls.argumentBytes[{14, 11}] = 1;
        calls.argumentBytes[{14, 13}] = 2;
        calls.argumentBytes[{14, 18}] = 8;
        calls.argumentBytes[{14, 23}] = 9;
        calls.argumentBytes[{41, 9}] = 10;
    }
};

// Each sequence run to its end with every called method answering at once.
TEST_F(PictureSequencesTest, SequencesWithContentOfTheirOwnMakeTheirCallsInOrder) {
    struct Case {
        Instance instance;
        Calls expected;
    };
    Calls mainScreen{call(29, 20, 4, kUnansweredOrder), call(29, 20, 5, kUnansweredOrder)};
    for (const RecordedCall& c : commonFrame()) mainScreen.push_back(c);
    const Case cases[] = {
        {3, {call(129, 35, 0, kUnansweredOrder)}},
        {4, mainScreen},
        {14, commonFrame()},
        {18, deleteAllBox()},
        {22, digitalScanFrame()},
        // The Extension starts 50 for RS 232 with PPP and 52 for RS 232:
        // BAUDRATE, IP-ADDRESS, PORT; BAUDRATE, FRAME with BIT and STOP,
        // PARITY with HANDSHAKE beside it.
        {50, remoteControlScreen(50, 661, {{647, 40, 32}, {656, 40, 39}, {655, 40, 46}})},
        {51, remoteControlScreen(51, 660, {{647, 40, 32}, {648, 40, 39}, {649, 89, 39}, {650, 118, 39}, {651, 40, 46},
                                           {652, 108, 46}})},
        {52, remoteControlScreen(52, 659, {{647, 40, 32}, {648, 40, 39}, {649, 89, 39}, {650, 118, 39}, {651, 40, 46},
                                           {652, 108, 46}})},
        // ADDRESS, MODE; IP-ADDRESS with PORT beside it, SUBNETMASK, GATEWAY.
        {53, remoteControlScreen(53, 662, {{653, 40, 32}, {654, 40, 39}})},
        {54, remoteControlScreen(54, 663, {{656, 40, 32}, {655, 166, 32}, {657, 40, 39}, {658, 40, 46}})},
    };
    ASSERT_EQ(install(romdata::kStoredSequences), kDone);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instance);
        calls.calls.clear();
        EXPECT_EQ(start(c.instance), kDone);
        EXPECT_EQ(calls.calls, c.expected);
    }
    EXPECT_TRUE(storedCodes().empty());
}

// Every edit copy takes each element of its setting, of the same type.
TEST(RemoteSettingCopies, EveryEditCopyMirrorsItsSettingElementForElement) {
    const auto table = romdata::screenParameterTable();
    int copied = 0;
    for (const EditCopy& c : kEditCopies) {
        SCOPED_TRACE(c.copy);
        const auto& setting = table[static_cast<std::size_t>(c.setting)];
        const auto& copy = table[static_cast<std::size_t>(c.copy)];
        EXPECT_EQ(setting.elementCount, c.elements);
        EXPECT_EQ(copy.elementCount, c.elements);
        EXPECT_EQ(copy.valueType, setting.valueType);
        EXPECT_EQ(c.copy, 253 + copied);
        ++copied;
    }
    EXPECT_EQ(copied, 13) << "edit copies 253 to 265";
}

class StopSequenceTest : public StoredSequencesTest {
protected:
    StopSequenceTest() : StoredSequencesTest(true) {}
};

TEST_F(StopSequenceTest, StopSequenceRemovesWindowAndSheetAndEndsTheLoop) {
    ASSERT_EQ(install(romdata::kStoredSequences), kDone);
    MemoryBlock message = staticBlock(0xFF, kWholeModule);
    writeCall(message, 0, kCodeStart, 1, kNoAnswer);
    EXPECT_EQ(runLoop([&] { post(3, dataAddressOf(message)); }), kDone);
    EXPECT_EQ(calls.calls, (Calls{call(15, 2, 0), call(16, 2, 0)}));
    EXPECT_TRUE(storedCodes().empty());
}

}  // namespace stored_sequences_test
}  // namespace kernel::testing
