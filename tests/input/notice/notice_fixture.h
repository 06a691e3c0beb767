/*
 * Drives Notice through its methods and keeps what it did in plain containers. A test builds a
 * request with the helpers, hands it to Notice directly or sends a key through the automata, and
 * then reads the fixture's members, which the fake slots fill as Notice calls them. Those slots
 * capture the fixture, so they are valid only as long as it lives. `answered` and `beeps` are
 * globals instead, being written by free functions, and SetUp empties them. Timers advance only by
 * pass(), which ticks Agency and then serves queue 0.
 */
#pragma once
// Notice brought up as the start-up sequence brings it up (Init, the
// window registration, Install), with the real key automata and Agency, and
// fakes of what it draws with (Graphic, Typograph, Window), of Code, of the
// Parameter module and of Character's key routing. The fakes note what the
// notices did: the sequences started, the texts drawn, the windows shown,
// the screen parameters placed, the beeps.

#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/screens/navigation/key_automata.h"
#include "data/screens/views/screen_texts.h"
#include "input/text/text.h"
#include "graphics/draw/graphic_info.h"
#include "graphics/text/typograph.h"
#include "input/notice/notice.h"
#include "input/notice/notice_tables.h"
#include "input/notice/stack.h"
#include "input/views/numview.h"
#include "kernel/core/call_message.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/queues.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "kernel/sequences/stored_answer_address.h"
#include "paramdb/units/unit.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "platform/byteorder/byte_order.h"
#include "tests/input/fake_modules.h"

namespace input::testing {
namespace notice_fixture {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

// Must exceed the highest slot a test sets; the fixture itself goes up to 17, and slots are
// indexed without a range check.
inline constexpr std::size_t kMoreFakeSlots = 24;
enum MoreFake : std::size_t { fakeWindow, fakeTypograph, fakeCharacter, moreFakeCount };
inline std::array<std::array<Behaviour, kMoreFakeSlots>, moreFakeCount> moreFakes;

// Works as fakeSlot does, on a second table: an empty slot answers kDone, so calls a test does not
// care about succeed.
template <std::size_t F, std::size_t S>
Result moreFakeSlot(Instance instance, Argument argument) {
    const Behaviour& behaviour = moreFakes[F][S];
    return behaviour ? behaviour(instance, argument) : kernel::kDone;
}

template <std::size_t F, std::size_t... S>
constexpr std::array<kernel::Method, kMoreFakeSlots> moreFakeSlots(std::index_sequence<S...>) {
    return {moreFakeSlot<F, S>...};
}

template <std::size_t F>
inline constexpr std::array<kernel::Method, kMoreFakeSlots> moreFakeTable =
    moreFakeSlots<F>(std::make_index_sequence<kMoreFakeSlots>{});

template <std::size_t F>
inline const kernel::ModuleDescriptor moreFakeDescriptor =
    kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, moreFakeTable<F>);

// One answer a sender received.
struct Answered {
    Instance instance;
    std::uint16_t tag;
    std::uint8_t code;
};
inline std::vector<Answered> answered;
// Serves as the answer method in the requests built below. The instance tells which sender was
// answered and the tag which of its requests, so one list can hold the answers to several notices.
inline Result noteAnswer(Instance instance, Argument argument) {
    const auto& record = kernel::recordAt<const kernel::AnswerRecord>(argument);
    answered.push_back({instance, record.tag, record.kind});
    return kernel::kDone;
}

inline std::vector<std::uint16_t> beeps;
inline Result noteBeep(std::uint16_t tone) {
    beeps.push_back(tone);
    return kernel::kDone;
}

// Just one of `text` and `value` is filled, depending on the value type: type 4 fills the text,
// types 3 and 1 the number. Another type leaves the text empty and the number 0.
struct Placed {
    std::int16_t parameter;
    std::uint16_t element;
    std::string text;  // strings
    double value;      // plain values and 16-bit integers
};

class NoticeFixture : public InputModuleTest {
protected:
    void SetUp() override {
        InputModuleTest::SetUp();
        // The behaviours of the test before captured a fixture that no longer exists, so they have
        // to go before the modules are registered again.
        moreFakes = {};
        answered.clear();
        beeps.clear();
        kernel::registerModule(15, &moreFakeDescriptor<fakeWindow>);
        kernel::registerModule(41, &moreFakeDescriptor<fakeTypograph>);
        kernel::registerModule(25, &moreFakeDescriptor<fakeCharacter>);
        kernel::registerModule(kNoticeModule, &noticeDescriptor);
        // Registers the real Text in place of FakeText, which the base class had put under the
        // same number. Notice therefore reads the real screen texts here, not `FakeText::texts`.
        bringUpViews();
        notice_useBeepOutput(noteBeep);
        fakeDrawing();
        fakeParameters();
        // Slot 8 of Code starts a sequence. The answer is read from sequenceResult at the time of
        // the call, so a test can make a start fail, and the answer address is kept so that it can
        // play the end of the sequence.
        fake(fakeCode, 8) = [this](Instance sequence, Argument argument) {
            sequences.push_back(sequence);
            lastSequenceAnswer = kernel::recordAt<const kernel::AnswerAddress>(argument);
            return sequenceResult;
        };
        moreFakes[fakeCharacter][10] = [this](Instance, Argument) {
            // Counts up here and down in slot 12, so that 0 means every switch to the auxiliary
            // queue was undone. Two switches with one return leave 1.
            ++auxiliarySwitches;
            return kernel::kDone;
        };
        moreFakes[fakeCharacter][12] = [this](Instance, Argument) {
            --auxiliarySwitches;
            return kernel::kDone;
        };
        // The key automata have to be running and hold their definitions before Notice is
        // installed and can hand keys to them.
        ASSERT_EQ(kernel::automat_init(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
        ASSERT_EQ(kernel::automat_install(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
        kernel::automat_useDefinitions(romdata::kKeyAutomata);
        ASSERT_EQ(notice_init(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
        // The window registration takes the answer address in its stored form, here one that names
        // nobody, so no answer is expected from it.
        kernel::StoredAnswerAddress none = kernel::storedAnswerAddress(kernel::kStoredNobodyAnswered, 0, 0, 0);
        ASSERT_EQ(notice_registerWindow(kernel::kWholeModule, kernel::argumentOf(none.data())), kernel::kDone);
        ASSERT_EQ(notice_install(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
        // Drops what was noted while Notice came up, so a test sees just the sequences it caused
        // itself.
        sequences.clear();
    }

    // Every notice gives back what it held once it has ended.
    void TearDown() override {
        // Takes the beep function away first, then the modules whose slots point into this
        // fixture. Text is left to the destructor of InputModuleTest, which clears that number.
        notice_useBeepOutput(nullptr);
        kernel::registerModule(15, nullptr);
        kernel::registerModule(41, nullptr);
        kernel::registerModule(25, nullptr);
        kernel::registerModule(paramdb::kUnitModule, nullptr);
        kernel::registerModule(kNumviewModule, nullptr);
        InputModuleTest::TearDown();
    }

    // To be called once all notices have ended. The three checks cover separate things: the queue
    // routing, the dispatcher's lock on key input, and the automaton, where a key that nobody
    // takes shows that no notice still holds the keys.
    void expectInputReleased() {
        EXPECT_EQ(auxiliarySwitches, 0) << "the auxiliary key input is back with the standard queue";
        EXPECT_EQ(kernel::dispatcher_disableCount(kernel::kSpecialInstance), 0) << "key input held back";
        EXPECT_EQ(pressThroughAutomata(410, 16, 0), kernel::AutomatCode::keyNotTaken)
            << "automaton 73 gave the keys back to the (empty) screens";
    }

    // ---- requests ----

    static kernel::UserErrorRequest request(std::int16_t userError, std::uint16_t tag = 0, bool withAnswer = true) {
        // The sender is always instance 7, so the tag is what tells requests apart in `answered`.
        // Without an answer the address still carries both numbers but names nobody.
        return {userError,
                kernel::AnswerAddress{withAnswer ? noteAnswer : kernel::kNobodyAnswered, kernel::kNotAModule, 7, tag},
                0,
                {},
                {}};
    }

    static void addArgument(kernel::UserErrorRequest& r, std::size_t index, const NumberValueItem& item,
                            std::int16_t view) {
        // Adds a bit to the mask and keeps those already set: index 0 and then index 2 give 1 | 4
        // = 5. The index must fit both arrays of the request.
        r.argumentMask = static_cast<std::uint16_t>(r.argumentMask | (1u << index));
        // Stores the address of the item, not its value, so the item has to live until the notice
        // has read it.
        r.argumentValues[index] = reinterpret_cast<std::intptr_t>(&item);
        r.argumentViews[index] = view;
    }

    static Result show(const kernel::UserErrorRequest& r) {
        return notice_showUserError(kernel::kSpecialInstance, kernel::argumentOf(&r));
    }

    static Result showSystemError(std::int16_t code) {
        kernel::SystemErrorRecord record{749, code};
        return notice_showSystemError(kernel::kSpecialInstance, kernel::argumentOf(&record));
    }

    // A key as automaton 73 hands it on: 500 any key, 503 ENTER, 504 ESC.
    static Result press(std::int16_t value, kernel::AutomatonKey key = {320, 12, 0, 0}) {
        // Skips the automata and calls Notice as if they had already matched the key, so the value
        // alone decides what happens. Use pressThroughAutomata to test the matching too.
        kernel::AutomatonCallArgs args{value, kernel::kNone, key, {kernel::kNobodyAnswered, 0, 0, 0}, 3};
        return notice_input(kernel::kSpecialInstance, kernel::argumentOf(&args));
    }

    Result pressThroughAutomata(std::int16_t code, std::uint8_t group, std::uint16_t index) {
        kernel::AutomatonKey key{code, group, index, 0};
        // The automata need to run inside a framework call, which inCall provides; the key may
        // live on the stack because the call is finished on return.
        return inCall([&key] { return kernel::automat_input(kernel::kSpecialInstance, kernel::argumentOf(&key)); });
    }

    static Result close(std::int16_t userError) {
        NoticeCloseRequest request{userError};
        return notice_closeUserError(kernel::kSpecialInstance, kernel::argumentOf(&request));
    }

    static Result setBehaviour(Instance notice, std::uint8_t set, std::uint8_t clear, std::uint8_t kind = 0) {
        NoticeBehaviourChange change{kind, set, clear};
        return notice_setBehaviour(notice, kernel::argumentOf(&change));
    }

    static Result setDisplayTime(std::size_t time, std::uint16_t ticks) {
        // The mask names the one time to change: time 2 gives 1 << 2 = 4 and fills times[2]. The
        // other times stay 0 in the record but have no bit in the mask.
        NoticeTimerChange change{static_cast<std::uint16_t>(1u << time), {}};
        change.times[time] = ticks;
        return notice_setTimerValue(kernel::kWholeModule, kernel::argumentOf(&change));
    }

    // Lets `ticks` of 10 ms pass and serves the timer messages of queue 0 as
    // the dispatcher loop does.
    void pass(int ticks) {
        // Goes tick by tick instead of handing over all at once, so a timer that runs out on tick
        // 3 is served before tick 4 starts. A notice it closes or opens then sees the remaining
        // ticks. One second is pass(100).
        for (int tick = 0; tick < ticks; ++tick) {
            kernel::testing::FakeTimer::pendingTicks = 1;
            kernel::agency_tick(0, kernel::kNoArgument);
            serveTimerMessages();
        }
    }

    void serveTimerMessages() {
        // Empties the queue completely before it makes the first call. A message that such a call
        // posts to queue 0 therefore waits for the next round and cannot keep this loop going for
        // ever.
        kernel::QueueEntry entry = 0;
        while (kernel::queue_accept(0, kernel::argumentOf(&entry)) == kernel::kHandedBack) timerMessages.push_back(entry);
        for (const kernel::QueueEntry message : timerMessages) kernel::translator_call(0, message);
        timerMessages.clear();
    }

    // ---- what the notices did ----

    bool isShown(std::int16_t window) const { return shownWindows.count(window) != 0; }

    // The texts drawn, as "context:text" or "context:string".
    std::vector<std::string> drawn;
    // A set, so showing a window twice and hiding it once leaves it hidden.
    std::set<std::int16_t> shownWindows;
    // Holds every update call in order, including those that did not show the window.
    std::vector<std::int16_t> updated;
    std::vector<Instance> cleared;
    std::vector<Instance> sequences;
    std::vector<Placed> placed;
    std::vector<std::int16_t> transferred;
    std::vector<kernel::QueueEntry> timerMessages;
    kernel::AnswerAddress lastSequenceAnswer{};
    Result sequenceResult = kernel::kDone;
    // What the fake Parameter module answers for the beeper parameter; a read of any other
    // parameter gets functionalState.
    std::int16_t beeperSetting = 1;
    std::int16_t functionalState = 0;
    int auxiliarySwitches = 0;

private:
    // The arguments print through the real numeric views, which read the
    // real screen texts and units.
    void bringUpViews() {
        using kernel::kNoArgument;
        using kernel::kWholeModule;
        // All three modules are registered before the first init, so they can find one another.
        // Each init comes before its install, and the numeric views load their strings last, when
        // texts and units are up.
        kernel::registerModule(kTextModule, &textDescriptor);
        kernel::registerModule(paramdb::kUnitModule, &paramdb::unitDescriptor);
        kernel::registerModule(kNumviewModule, &numviewDescriptor);
        useTextTable(romdata::kScreenTexts);
        ASSERT_EQ(text_init(kWholeModule, kNoArgument), kernel::kDone);
        ASSERT_EQ(text_install(kWholeModule, kNoArgument), kernel::kDone);
        ASSERT_EQ(paramdb::unit_init(kWholeModule, kNoArgument), kernel::kDone);
        ASSERT_EQ(paramdb::unit_install(kWholeModule, kNoArgument), kernel::kDone);
        ASSERT_EQ(numview_init(kWholeModule, kNoArgument), kernel::kDone);
        ASSERT_EQ(numview_install(kWholeModule, kNoArgument), kernel::kDone);
        ASSERT_EQ(numview_loadString(kWholeModule, kNoArgument), kernel::kDone);
    }

    void fakeDrawing() {
        // Gives every drawing context the same bounds of 200 by 49, so positions that Notice works
        // out from them are the same in each test.
        fake(fakeGraphic, 6) = [](Instance, Argument argument) {
            auto& info = kernel::recordAt<graphics::GraphicInfo>(argument);
            info.boundsWidth = 200;
            info.boundsHeight = 49;
            return kernel::kHandedBack;
        };
        fake(fakeGraphic, 16) = [this](Instance context, Argument) {
            cleared.push_back(context);
            return kernel::kDone;
        };
        moreFakes[fakeTypograph][8] = [this](Instance, Argument argument) {
            const auto& source = kernel::recordAt<const graphics::TextOutRequest>(argument).source;
            // The flag decides which field of the source is valid. Text 120 in context 3 is noted
            // as "3:120", a string as "3:abc", and with a position of 4, 8 the first becomes
            // "3:120@4,8".
            const bool string = (source.flags & graphics::TextOutFlag::string) != 0;
            std::string what = std::to_string(source.context) + ":" + (string ? source.string : std::to_string(source.text));
            if ((source.flags & graphics::TextOutFlag::position) != 0) {
                what += "@" + std::to_string(source.x) + "," + std::to_string(source.y);
            }
            drawn.push_back(what);
            return kernel::kHandedBack;
        };
        moreFakes[fakeWindow][17] = [this](Instance window, Argument argument) {
            updated.push_back(window);
            // Byte 2 of the argument decides whether the update shows the window. Any value but 1
            // leaves the window's state as it was; hiding goes through slot 15.
            if (reinterpret_cast<const std::uint8_t*>(argument)[2] == 1) shownWindows.insert(window);
            return kernel::kDone;
        };
        moreFakes[fakeWindow][15] = [this](Instance window, Argument) {
            shownWindows.erase(window);
            return kernel::kDone;
        };
    }

    void fakeParameters() {
        fake(fakeParameter, 26) = [this](Instance parameter, Argument argument) {
            // Writes 16 bits into the caller's buffer whatever the parameter, and answers
            // kHandedBack, the sign that the buffer was filled.
            auto& read = kernel::recordAt<kernel::ParameterReadAccess>(argument);
            *static_cast<std::int16_t*>(read.buffer) = parameter == kBeeperParameter ? beeperSetting : functionalState;
            return kernel::kHandedBack;
        };
        fake(fakeParameter, 25) = [this](Instance parameter, Argument argument) {
            const auto& access = kernel::recordAt<const paramdb::ParameterPlaceAccess>(argument);
            Placed p{parameter, access.element, {}, 0};
            // Copies the string or number at once, since the access record only points to it and
            // the sender may reuse that memory after the call.
            if (access.valueType == 4) {
                p.text = static_cast<const char*>(access.value);
            } else if (access.valueType == 3) {
                p.value = *static_cast<const std::int16_t*>(access.value);
            } else if (access.valueType == 1) {
                p.value = *static_cast<const double*>(access.value);
            }
            placed.push_back(p);
            return kernel::kDone;
        };
        fake(fakeParameter, 31) = [this](Instance parameter, Argument) {
            transferred.push_back(parameter);
            return kernel::kDone;
        };
    }
};

}  // namespace notice_fixture
}  // namespace input::testing
