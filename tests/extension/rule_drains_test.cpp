// The Extension's rule drains on a parameter store brought up as at
// start-up: each rule runs as the value drain of its parameter when that
// parameter changes (or as the check drain of the demodulation when a value
// is proposed), and keeps the related parameters consistent. In the complete
// start-up the receiver's drains replace them at once.

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "extension/core/services.h"
#include "extension/extension.h"
#include "extension/rules/rules.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "receiver/startup/event_loop.h"
#include "tests/paramdb/userbase_fixture.h"

namespace extension {
namespace {
namespace rule_drains_test {

using kernel::Instance;
using kernel::kNoArgument;
using kernel::kWholeModule;
using namespace paramdb;
using namespace paramdb::testing;

// Writes without running the parameter's drain, so a test can lay out a starting state that no
// rule has touched.
constexpr std::uint8_t kStoreOnly = ChangeFlag::store;
constexpr std::uint8_t kStoreAndNotify = ChangeFlag::store | ChangeFlag::notify;

// Helpers shared by the fixtures below. It does not start the store, because one fixture registers
// the rules itself and another leaves that to the event-loop module.
class RuleStoreTest : public StoreTest {
protected:
    // The answer to the one check asked since the messages were last taken;
    // the reports of the values written meanwhile go elsewhere.
    struct Answered {
        std::uint16_t status;
        std::vector<std::int16_t> value;
    };
    static Answered onlyCheckReply() {
        std::vector<Sent> sent = takeSent();
        // Changing values also produces messages, so only those addressed to the requester's
        // method are kept before counting; exactly one must remain.
        std::erase_if(sent, [](Sent& s) { return s.method() != kRequester.call.method; });
        EXPECT_EQ(sent.size(), 1u);
        // The EXPECT above does not leave the function, so this keeps an empty list from being
        // indexed.
        if (sent.empty()) return {};
        const CheckReply reply = sent[0].read<CheckReply>();
        return {reply.status, numbersOf<std::int16_t>(reply.value)};
    }

    // Sets a value without telling its drain.
    template <typename T>
    static void put(Instance parameter, T value, std::uint16_t element = 0) {
        // `element` selects the entry of an array parameter, for example the channel number of a
        // memory parameter. The type T has to match the stored type, which is why many calls spell
        // it out.
        ASSERT_EQ(change<T>(parameter, element, {value}, kStoreOnly), 0) << parameter;
    }

    // Sets a value and tells its drain, which is the parameter's rule.
    template <typename T>
    static void changeTold(Instance parameter, T value) {
        ASSERT_EQ(change<T>(parameter, 0, {value}, kStoreAndNotify), 0) << parameter;
        // Drops the messages this change caused, so that they do not mix with the answer a test
        // waits for next.
        takeSent();
    }

    template <typename T>
    static T valueOf(Instance parameter, std::uint16_t element = 0) {
        return get<T>(parameter, element)[0];
    }

    // Builds the event of a changed value, for tests that call a rule directly because they need
    // its result code.
    static DrainEvent changeEvent(Instance parameter) {
        return {parameter, 0, 0, 2, 0, nullptr, EventKind::valueChanged, 0, nullptr, kUserbaseModule, parameter,
                AnswerTag::programChange};
    }
};

// The store as the start-up brings it up, with the rules as its drains.
class RuleDrainTest : public RuleStoreTest {
protected:
    void SetUp() override {
        RuleStoreTest::SetUp();
        extension_useServices(extension_standardServices());
        // A fatal failure inside startStore() returns only from there. The wrapper ends SetUp as
        // well, so the rules are not registered on a store that did not come up.
        ASSERT_NO_FATAL_FAILURE(startStore());
        ASSERT_EQ(extension_registerRuleDrains(kWholeModule, kNoArgument), kernel::kDone);
    }
};

// ---- Digital-scan range ----

struct ScanCase {
    const char* name;
    // Has to be one of kScanParameters, because the test turns it into an index into `before`.
    Instance changed;
    std::array<std::uint32_t, 4> before;  // start, stop, centre, span
    std::array<std::uint32_t, 4> after;
};

// The order has to match the columns of ScanCase, and the test relies on the four parameter
// numbers following one another from PAR_DSCAN_START.
constexpr std::array<Instance, 4> kScanParameters{PAR_DSCAN_START, PAR_DSCAN_STOP, PAR_DSCAN_CENTER, PAR_DSCAN_SPAN};

// Start, stop, centre and span before and after the rule of the changed
// value. A stop or a centre under 100 kHz must not take the start or the
// span below 0 Hz, round to about 4.29 GHz.
const std::array<ScanCase, 16> kScanCases{{
    {"start keeps the span", PAR_DSCAN_START,
     {10'000'000, 30'000'000, 0, 0},
     {10'000'000, 30'000'000, 20'000'000, 20'000'000}},
    {"start too near the stop", PAR_DSCAN_START,
     {20'000'000, 20'050'000, 0, 0},
     {20'000'000, 20'100'000, 20'050'000, 100'000}},
    {"start above the stop", PAR_DSCAN_START,
     {50'000'000, 30'000'000, 0, 0},
     {50'000'000, 50'100'000, 50'050'000, 100'000}},
    {"stop keeps the span", PAR_DSCAN_STOP,
     {10'000'000, 30'000'000, 0, 0},
     {10'000'000, 30'000'000, 20'000'000, 20'000'000}},
    {"stop too near the start", PAR_DSCAN_STOP,
     {20'000'000, 20'050'000, 0, 0},
     {19'950'000, 20'050'000, 20'000'000, 100'000}},
    {"stop below the start", PAR_DSCAN_STOP,
     {50'000'000, 30'000'000, 0, 0},
     {29'900'000, 30'000'000, 29'950'000, 100'000}},
    {"stop at the minimum span", PAR_DSCAN_STOP,
     {200'000, 100'000, 0, 0},
     {0, 100'000, 50'000, 100'000}},
    {"stop under 100 kHz", PAR_DSCAN_STOP,
     {1'000'000, 50'000, 0, 0},
     {0, 50'000, 25'000, 50'000}},
    {"centre inside the range", PAR_DSCAN_CENTER,
     {0, 0, 1'500'000'000, 1'000'000'000},
     {1'000'000'000, 2'000'000'000, 1'500'000'000, 1'000'000'000}},
    {"centre near the top", PAR_DSCAN_CENTER,
     {0, 0, 2'900'000'000, 400'000'000},
     {2'800'000'000, 3'000'000'000, 2'900'000'000, 200'000'000}},
    {"centre with a span past 32 bits", PAR_DSCAN_CENTER,
     {0, 0, 2'500'000'000, 4'000'000'000},
     {2'000'000'000, 3'000'000'000, 2'500'000'000, 1'000'000'000}},
    {"centre near the bottom", PAR_DSCAN_CENTER,
     {0, 0, 1'000'000, 4'000'000},
     {100'000, 1'900'000, 1'000'000, 1'800'000}},
    {"centre under 100 kHz", PAR_DSCAN_CENTER,
     {0, 0, 50'000, 1'000'000},
     {100'000, 100'000, 50'000, 0}},
    {"span inside the range", PAR_DSCAN_SPAN,
     {0, 0, 1'500'000'000, 1'000'000'000},
     {1'000'000'000, 2'000'000'000, 1'500'000'000, 1'000'000'000}},
    {"span past the top", PAR_DSCAN_SPAN,
     {0, 0, 2'900'000'000, 400'000'000},
     {2'600'000'000, 3'000'000'000, 2'800'000'000, 400'000'000}},
    {"span past the bottom", PAR_DSCAN_SPAN,
     {0, 0, 1'000'000, 4'000'000},
     {100'000, 4'100'000, 2'100'000, 4'000'000}},
}};

// A changed start or stop holds its place and pushes the other end to keep 100 kHz: start 50 MHz
// with stop 30 MHz moves the stop to 50.1 MHz. A changed centre holds its place and the span
// shrinks: 2.9 GHz is 100 MHz below the 3 GHz top, so a span of 400 MHz becomes 200 MHz. A changed
// span is kept and the centre moves: the same figures give 2.6 to 3.0 GHz around 2.8 GHz.
TEST_F(RuleDrainTest, TheScanRangeFollowsTheChangedValue) {
    for (const ScanCase& c : kScanCases) {
        SCOPED_TRACE(c.name);
        // All four are laid out without running a rule. The zeros in the table are values the rule
        // has to work out from the other two.
        for (std::size_t i = 0; i < kScanParameters.size(); ++i) put<std::uint32_t>(kScanParameters[i], c.before[i]);
        // Position of the changed value in the four columns: the centre, third of the consecutive
        // parameters, gives 2.
        const auto changed = static_cast<std::size_t>(c.changed - PAR_DSCAN_START);
        // Writes the value that is already there once more, this time telling the drain, so the
        // rule runs on exactly the state laid out above.
        changeTold<std::uint32_t>(c.changed, c.before[changed]);
        std::array<std::uint32_t, 4> after{};
        for (std::size_t i = 0; i < kScanParameters.size(); ++i) after[i] = valueOf<std::uint32_t>(kScanParameters[i]);
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(RuleDrainTest, TheMarkerSearchCopiesBetweenCentreAndFrequency) {
    put<std::uint32_t>(PAR_DSCAN_CENTER, 1'500'000'000);
    put<std::uint32_t>(PAR_FREQUENCY, 100'000'000);
    // 0 copies the centre to the frequency, and 1, further down, copies the frequency to the
    // centre.
    changeTold<std::int16_t>(PAR_DSCAN_MARKER_SEARCH, 0);
    EXPECT_EQ(valueOf<std::uint32_t>(PAR_FREQUENCY), 1'500'000'000u);

    // The centre's own rule runs on the copied frequency.
    put<std::uint32_t>(PAR_FREQUENCY, 2'900'000'000);
    // Too wide for the new centre: 2.9 GHz plus half of 400 MHz would be 3.1 GHz. Only if the
    // centre's rule runs after the copy does the span shrink to 200 MHz.
    put<std::uint32_t>(PAR_DSCAN_SPAN, 400'000'000);
    changeTold<std::int16_t>(PAR_DSCAN_MARKER_SEARCH, 1);
    EXPECT_EQ(valueOf<std::uint32_t>(PAR_DSCAN_CENTER), 2'900'000'000u);
    EXPECT_EQ(valueOf<std::uint32_t>(PAR_DSCAN_SPAN), 200'000'000u);
    EXPECT_EQ(valueOf<std::uint32_t>(PAR_DSCAN_START), 2'800'000'000u);
    EXPECT_EQ(valueOf<std::uint32_t>(PAR_DSCAN_STOP), 3'000'000'000u);
}

// ---- Indices ----

struct IndexCase {
    Instance index;
    Instance value;
    std::int16_t chosen;
    std::int32_t expected;  // kUnchanged: the value stays as it was
};
// Written before the index changes, to show whether the rule wrote at all. It must differ from the
// values the tables hold.
constexpr std::int32_t kUnchanged = 4711;

// The indices just outside the tables, -1 and 12 for the bandwidth and 17 for the span, leave the
// value alone. Span index 16 is inside its table and really yields 0, so a 0 must not be taken for
// a missing entry.
TEST_F(RuleDrainTest, AnIndexBecomesItsBandwidthOrSpanWhereTheTableHasOne) {
    const std::array<IndexCase, 9> cases{{
        {PAR_BANDWIDTH_INDEX, PAR_BANDWIDTH, 0, 150},
        {PAR_BANDWIDTH_INDEX, PAR_BANDWIDTH, 6, 9000},
        {PAR_BANDWIDTH_INDEX, PAR_BANDWIDTH, 11, 150000},
        {PAR_BANDWIDTH_INDEX, PAR_BANDWIDTH, 12, kUnchanged},
        {PAR_BANDWIDTH_INDEX, PAR_BANDWIDTH, -1, kUnchanged},
        {PAR_SPAN_INDEX, PAR_SPAN, 8, 25000},
        {PAR_SPAN_INDEX, PAR_SPAN, 15, 1'000'000},
        {PAR_SPAN_INDEX, PAR_SPAN, 16, 0},
        {PAR_SPAN_INDEX, PAR_SPAN, 17, kUnchanged},
    }};
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "parameter " << c.index << " index " << c.chosen);
        // Put back for each case, so that the result of the case before cannot pass for this one.
        put<std::int32_t>(c.value, kUnchanged);
        changeTold<std::int16_t>(c.index, c.chosen);
        EXPECT_EQ(valueOf<std::int32_t>(c.value), c.expected);
    }
}

// ---- Memory channels ----

struct Settings {
    // The constants below and the functions current() and channel() fill this by position, so a
    // changed field order has to be followed in all of them.
    std::int16_t attenuator, afc, demodulation, antenna, squelchThreshold, squelchState;
    std::int32_t bandwidth;
    std::uint32_t frequency;
    bool operator==(const Settings&) const = default;
};

// Differs from kChannel in every field, so a setting that a rule forgets to copy shows up in the
// comparison.
constexpr Settings kCurrent{10, 1, 3, 2, -5, 1, 9000, 145'500'000};
// 7000 is chosen because recalling it has to find the next wider bandwidth of the table, 9000 at
// index 6.
constexpr Settings kChannel{20, 0, 1, 4, -30, 0, 7000, 430'000'000};

class MemoryRuleTest : public RuleDrainTest {
protected:
    // Written without telling the drains, as the demodulation, frequency and other settings must
    // reach the rule under test unaltered. The field types choose the 16 or 32-bit write.
    static void putCurrent(const Settings& s) {
        put(PAR_ATTENUATOR, s.attenuator);
        put(PAR_AFC, s.afc);
        put(PAR_DEMODULATION, s.demodulation);
        put(PAR_ANTENNA_NUMBER, s.antenna);
        put(PAR_SQUELCH_THRESHOLD, s.squelchThreshold);
        put(PAR_SQUELCH_STATE, s.squelchState);
        put(PAR_BANDWIDTH, s.bandwidth);
        put(PAR_FREQUENCY, s.frequency);
    }
    static Settings current() {
        return {valueOf<std::int16_t>(PAR_ATTENUATOR),        valueOf<std::int16_t>(PAR_AFC),
                valueOf<std::int16_t>(PAR_DEMODULATION),      valueOf<std::int16_t>(PAR_ANTENNA_NUMBER),
                valueOf<std::int16_t>(PAR_SQUELCH_THRESHOLD), valueOf<std::int16_t>(PAR_SQUELCH_STATE),
                valueOf<std::int32_t>(PAR_BANDWIDTH),         valueOf<std::uint32_t>(PAR_FREQUENCY)};
    }
    // The state is passed apart from the settings, because the rules judge a channel by its state
    // and not by its contents.
    static void putChannel(std::uint16_t n, const Settings& s, std::int16_t state) {
        put(PAR_MEMORY_STATE, state, n);
        put(PAR_MEMORY_ATTENUATOR, s.attenuator, n);
        put(PAR_MEMORY_AFC, s.afc, n);
        put(PAR_MEMORY_DEMODULATION, s.demodulation, n);
        put(PAR_MEMORY_ANTENNA, s.antenna, n);
        put(PAR_MEMORY_SQUELCH_THRESHOLD, s.squelchThreshold, n);
        put(PAR_MEMORY_SQUELCH_STATE, s.squelchState, n);
        put(PAR_MEMORY_BANDWIDTH, s.bandwidth, n);
        put(PAR_MEMORY_FREQUENCY, s.frequency, n);
    }
    static Settings channel(std::uint16_t n) {
        return {valueOf<std::int16_t>(PAR_MEMORY_ATTENUATOR, n),
                valueOf<std::int16_t>(PAR_MEMORY_AFC, n),
                valueOf<std::int16_t>(PAR_MEMORY_DEMODULATION, n),
                valueOf<std::int16_t>(PAR_MEMORY_ANTENNA, n),
                valueOf<std::int16_t>(PAR_MEMORY_SQUELCH_THRESHOLD, n),
                valueOf<std::int16_t>(PAR_MEMORY_SQUELCH_STATE, n),
                valueOf<std::int32_t>(PAR_MEMORY_BANDWIDTH, n),
                valueOf<std::uint32_t>(PAR_MEMORY_FREQUENCY, n)};
    }
    // As the tests use it, 2 marks a channel that holds settings and 1 is the scan bit; a freshly
    // stored channel has both, 3.
    static std::int16_t stateOf(std::uint16_t n) { return valueOf<std::int16_t>(PAR_MEMORY_STATE, n); }

    static void command(std::uint16_t n, std::int16_t c) {
        // The channel has to be set before the command, because the command's rule runs as soon as
        // the command is written and works on the channel current at that moment.
        put<std::int16_t>(PAR_MEMORY_CHANNEL, static_cast<std::int16_t>(n));
        changeTold<std::int16_t>(PAR_MEMORY_COMMAND, c);
    }
};

TEST_F(MemoryRuleTest, StoringCopiesTheSettingsAndMarksTheChannel) {
    putCurrent(kCurrent);
    put<std::int16_t>(PAR_MEMORY_CHANNEL, 7);
    changeTold<std::int16_t>(PAR_MEMORY_STORE, -1);
    EXPECT_EQ(channel(7), kCurrent) << "-1 stores into the current channel";
    EXPECT_EQ(stateOf(7), 3);
    EXPECT_EQ(valueOf<std::int16_t>(PAR_MEMORY_STORE), 0);

    // The current channel is still 7, so this shows that a number from 0 up names the channel
    // itself. 999 is the last one.
    changeTold<std::int16_t>(PAR_MEMORY_STORE, 999);
    EXPECT_EQ(channel(999), kCurrent);
    EXPECT_EQ(stateOf(999), 3);
}

TEST_F(MemoryRuleTest, AChannelOutsideTheMemoryEndsTheStoreWithTheStoresRefusal) {
    putCurrent(kCurrent);
    put<std::int16_t>(PAR_MEMORY_STORE, 1000);
    const DrainEvent event = changeEvent(PAR_MEMORY_STORE);
    // Called directly to see its result code. 1000 is one past the last channel and is refused; it
    // is not pulled back to 999, which stays all zero.
    EXPECT_EQ(rules_memoryStore(PAR_MEMORY_STORE, &event), UserbaseCode::rangeOutside);
    EXPECT_EQ(valueOf<std::int16_t>(PAR_MEMORY_STORE), 1000) << "the rule ended before resetting it";
    EXPECT_EQ(channel(999), Settings{});
}

// Squelch control 1 brings the channel's squelch along; any other value
// keeps the current squelch.
TEST_F(MemoryRuleTest, RecallingMakesAStoredChannelCurrent) {
    for (const std::int16_t squelchControl : std::initializer_list<std::int16_t>{1, 0}) {
        SCOPED_TRACE(squelchControl);
        // Restored on each pass, since the first pass has already made the channel's settings
        // current.
        putCurrent(kCurrent);
        putChannel(5, kChannel, 2);
        put<std::int16_t>(PAR_SQUELCH_CONTROL, squelchControl);
        put<std::int16_t>(PAR_MEMORY_CHANNEL, 5);
        changeTold<std::int16_t>(PAR_MEMORY_RECALL, 1);
        Settings expected = kChannel;
        // With squelch control 0 the threshold stays at -5 and the state at 1, while the six other
        // settings come from the channel.
        if (squelchControl != 1) {
            expected.squelchThreshold = kCurrent.squelchThreshold;
            expected.squelchState = kCurrent.squelchState;
        }
        EXPECT_EQ(current(), expected);
        EXPECT_EQ(valueOf<std::int16_t>(PAR_BANDWIDTH_INDEX), 6) << "7 kHz is served by 9 kHz";
        EXPECT_EQ(valueOf<std::int16_t>(PAR_MEMORY_RECALL), 0);
    }
}

TEST_F(MemoryRuleTest, RecallingAChannelWithoutSettingsOnlyResetsTheRecall) {
    putCurrent(kCurrent);
    // State 1 has the scan bit but not the 2 for settings. The channel is filled all the same, to
    // show that the state alone keeps it from being recalled.
    putChannel(5, kChannel, 1);
    put<std::int16_t>(PAR_MEMORY_CHANNEL, 5);
    changeTold<std::int16_t>(PAR_MEMORY_RECALL, 1);
    EXPECT_EQ(current(), kCurrent);
    EXPECT_EQ(valueOf<std::int16_t>(PAR_MEMORY_RECALL), 0);
}

TEST_F(MemoryRuleTest, ActivationCommandsChangeOnlyTheScanBit) {
    const struct {
        std::int16_t state;
        std::int16_t command;
        // Command 0 takes the scan bit away, 3 to 2, and command 1 sets it, 2 to 3 or 0 to 1,
        // whether or not the channel holds settings. 5 and 99 are no commands and leave 3 as it
        // is.
        std::int16_t expected;
    } cases[] = {{3, 0, 2}, {2, 0, 2}, {2, 1, 3}, {0, 1, 1}, {3, 5, 3}, {3, 99, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << " command " << c.command);
        put<std::int16_t>(PAR_MEMORY_STATE, c.state, 42);
        command(42, c.command);
        EXPECT_EQ(stateOf(42), c.expected);
        EXPECT_EQ(valueOf<std::int16_t>(PAR_MEMORY_COMMAND), c.command) << "the command is not reset";
    }
}

TEST_F(MemoryRuleTest, ExchangeSwapsTheSettingsOfAChannelHoldingSome) {
    putCurrent(kCurrent);
    putChannel(8, kChannel, 2);
    put<std::int16_t>(PAR_SQUELCH_CONTROL, 1);
    command(8, 2);
    EXPECT_EQ(current(), kChannel);
    // Both directions are checked, because a rule that overwrote one side before reading it would
    // leave the same settings on both.
    EXPECT_EQ(channel(8), kCurrent);
    EXPECT_EQ(stateOf(8), 2) << "the state stays";
    EXPECT_EQ(valueOf<std::int16_t>(PAR_BANDWIDTH_INDEX), 6);

    putChannel(9, kChannel, 1);
    // The exchange above has made kChannel current, so the settings are put back; otherwise both
    // sides would be equal and a wrong exchange would go unseen.
    putCurrent(kCurrent);
    command(9, 2);
    EXPECT_EQ(current(), kCurrent) << "a channel without settings is not exchanged";
    EXPECT_EQ(channel(9), kChannel);
}

TEST_F(MemoryRuleTest, ClearingZeroesOneChannelOrAll) {
    // The first and the last two channels surround the one in the middle that is cleared alone.
    for (const std::uint16_t n : std::initializer_list<std::uint16_t>{0, 500, 998, 999}) putChannel(n, kChannel, 3);
    command(500, 3);
    EXPECT_EQ(channel(500), Settings{});
    EXPECT_EQ(stateOf(500), 0);
    EXPECT_EQ(channel(998), kChannel);

    // Command 4 clears the whole memory although the channel number is still 500, so the channels
    // at both ends have to be empty as well.
    command(500, 4);
    for (const std::uint16_t n : std::initializer_list<std::uint16_t>{0, 998, 999}) {
        EXPECT_EQ(channel(n), Settings{}) << n;
        EXPECT_EQ(stateOf(n), 0) << n;
    }
}

// ---- Demodulation check ----

struct ProposalCase {
    std::int16_t current;
    std::int16_t bandwidthIndex;
    std::int16_t proposed;
    // The value sent back with the reply; on a refusal it is the demodulation offered instead of
    // the proposed one.
    std::int16_t answered;
    std::uint16_t resultCode;  // class 2 for a refusal
    bool refused;
};

// The answer to a refusal depends on the current value. At bandwidth index 5, proposing 4 from 0
// is answered with 3. From 3, already the best allowed, it is answered with 0, result code 5 and
// the notice. Index 6 (9 kHz) refuses 3 as well, so there the offer is 2.
TEST_F(RuleDrainTest, ADemodulationTooNarrowForTheBandwidthIsRefused) {
    const std::array<ProposalCase, 8> cases{{
        {0, 5, 4, 3, 0, true},   // USB from FM: CW is the best the bandwidth allows
        {3, 5, 4, 0, 5, true},   // stepping on from CW: back to FM, with the notice
        {0, 6, 3, 2, 0, true},
        {2, 6, 3, 0, 5, true},
        {0, 3, 6, 6, 0, false},
        {0, 5, 3, 3, 0, false},
        {0, 11, 2, 2, 0, false},
        {1, 11, 0, 0, 0, false},
    }};
    for (const ProposalCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "current " << c.current << " index " << c.bandwidthIndex << " proposed "
                                          << c.proposed);
        put<std::int16_t>(PAR_DEMODULATION, c.current);
        // Stored without telling the drain, as the index's own rule would also set the bandwidth.
        put<std::int16_t>(PAR_BANDWIDTH_INDEX, c.bandwidthIndex);
        // Emptied for each case, since the text of an earlier refusal would otherwise still stand
        // there.
        put(PAR_NOTICE_TEXT, std::array<char, 40>{});
        takeSent();
        // The value travels as two bytes, high byte first; the proposals here are small and not
        // negative, so the high byte is 0.
        std::vector<std::uint8_t> proposal{0, static_cast<std::uint8_t>(c.proposed)};
        ASSERT_EQ(send(CheckRequest{PAR_DEMODULATION, 3, -6, 0, 0, 1, proposal}), 0);
        const Answered reply = onlyCheckReply();
        EXPECT_EQ(reply.status, c.refused ? statusWord(2, c.resultCode) : statusWord(0, 0));
        EXPECT_EQ(reply.value, std::vector<std::int16_t>{c.answered});
        const std::array<char, 40> notice = valueOf<std::array<char, 40>>(PAR_NOTICE_TEXT);
        // Only result code 5 brings the notice; a refusal with code 0 offers another value and
        // leaves the text empty.
        EXPECT_EQ(std::string(notice.data()), c.resultCode == 5 ? "BANDW.< 6KHZ REQUIRED FOR THIS MODUL." : "");
    }
}

// ---- Rules no table names ----

// A configuration that wants them registers them as the drains of its
// parameters; here each is registered on the parameter it derives from.
class UnlistedRuleTest : public RuleDrainTest {
protected:
    // Takes the place of the value drain registered at SetUp for this parameter, so that
    // changeTold() runs the given rule.
    static void useAsValueDrain(Instance parameter, DrainCallback rule) {
        Drain drain{DrainClass::Callback, rule, parameter, 0};
        userbase_setValueDrain(parameter, kernel::argumentOf(&drain));
    }
    static void useAsCheckDrain(Instance parameter, DrainCallback rule) {
        Drain drain{DrainClass::Callback, rule, parameter, 0};
        userbase_setCheckDrain(parameter, kernel::argumentOf(&drain));
    }
    static Answered propose(Instance parameter, std::int16_t value) {
        takeSent();
        // High byte first and then the low byte, which also carries negative values: -4 is sent as
        // 0xFF 0xFC.
        std::vector<std::uint8_t> proposal{static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
        EXPECT_EQ(send(CheckRequest{parameter, 3, -6, 0, 0, 1, proposal}), 0);
        return onlyCheckReply();
    }
};

TEST_F(UnlistedRuleTest, TheAttenuatorIsActiveOnlyWhenSwitchedOn) {
    useAsValueDrain(PAR_ATTENUATOR, rules_attenuatorActive);
    // Only the setting 1 counts as on; 2 gives 0 like 0 itself. The closing 1 shows that the rule
    // also switches back on.
    for (const auto& [setting, active] : {std::pair<std::int16_t, std::int16_t>{1, 1}, {0, 0}, {2, 0}, {1, 1}}) {
        changeTold<std::int16_t>(PAR_ATTENUATOR, setting);
        EXPECT_EQ(valueOf<std::int16_t>(PAR_ATTENUATOR_ACTIVE), active) << "attenuator " << setting;
    }
}

TEST_F(UnlistedRuleTest, TheTestResultJudgesThePointAgainstItsLimits) {
    useAsValueDrain(PAR_TEST_POINT, rules_testResult);
    const struct {
        std::int16_t point, lower, upper, verdict;
    } cases[] = {{500, 400, 600, 0}, {400, 400, 600, 0}, {600, 400, 600, 0}, {399, 400, 600, 1},
                 {601, 400, 600, 2}, {-20, -10, 10, 1},  {500, 600, 400, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.point << " in " << c.lower << ".." << c.upper);
        put<std::int16_t>(PAR_TEST_LIMITS, c.lower, 0);
        put<std::int16_t>(PAR_TEST_LIMITS, c.upper, 1);
        // Set to a value that is no verdict, so a rule that writes nothing is noticed.
        put<std::int16_t>(PAR_TEST_RESULT, -1);
        changeTold<std::int16_t>(PAR_TEST_POINT, c.point);
        EXPECT_EQ(valueOf<std::int16_t>(PAR_TEST_RESULT), c.verdict);
    }
}

TEST_F(UnlistedRuleTest, AFrequencyFromTwoHertzAboveThreeGigahertzIsOutOfRange) {
    const DrainEvent event = changeEvent(PAR_FREQUENCY);
    // 3,000,000,001 Hz still passes and 3,000,000,002 Hz does not. 4,000,000,000 does not fit a
    // signed 32-bit number and would turn negative there, so it checks that the comparison is
    // unsigned.
    for (const auto& [frequency, outside] : {std::pair<std::uint32_t, bool>{3'000'000'001, false},
                                             {10'000, false},
                                             {3'000'000'002, true},
                                             {4'000'000'000, true}}) {
        put<std::uint32_t>(PAR_FREQUENCY, frequency);
        const std::int16_t result = rules_frequencyInRange(PAR_FREQUENCY, &event);
        EXPECT_EQ(result == 1001, outside) << frequency;
        // A frequency in range must bring no other failure either, not just a result different
        // from 1001.
        EXPECT_FALSE(kernel::isFailure(result) && !outside) << frequency;
    }
}

TEST_F(UnlistedRuleTest, TheLowerBoundCheckRefusesProposalsBelowMinusThree) {
    // Replaces the bandwidth check on the demodulation, so the bandwidth index plays no part in
    // these answers.
    useAsCheckDrain(PAR_DEMODULATION, rules_checkLowerBound);
    const struct {
        std::int16_t proposed, answered;
        bool refused;
    } cases[] = {{-4, 4, true}, {-32768, 4, true}, {-3, -3, false}, {0, 0, false}, {6, 6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposed);
        const Answered reply = propose(PAR_DEMODULATION, c.proposed);
        EXPECT_EQ(reply.status, c.refused ? statusWord(2, 1) : statusWord(0, 0));
        EXPECT_EQ(reply.value, std::vector<std::int16_t>{c.answered});
    }
}

// A transfer that waits for its drain's answer gets a plain done.
TEST_F(UnlistedRuleTest, TheAnswerOnlyRuleAnswersTheChangeThatWaitsForIt) {
    useAsValueDrain(PAR_DEMODULATION, rules_answerOnly);
    takeSent();
    std::vector<std::uint8_t> value{0, 2};
    // In this mode the reply is left to the drain. The rule does nothing but answer, so exactly
    // one status reply has to arrive, and the value is stored all the same.
    ASSERT_EQ(send(TransferRequest{TransferMode::lastAnsweredByDrain, PAR_DEMODULATION, 3, -6, 0, 0, 1, value}), 0);
    std::vector<Sent> sent = takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].read<StatusReply>().status, statusWord(0, 0));
    EXPECT_EQ(valueOf<std::int16_t>(PAR_DEMODULATION), 2);
}

// ---- Start-up ----

// The event-loop module asks for the rules and points every drain at the
// receiver right after: a bandwidth index no longer sets the bandwidth, and
// a demodulation the rules refuse is taken.
class RuleReplacementTest : public RuleStoreTest {
protected:
    void SetUp() override {
        RuleStoreTest::SetUp();
        // Only the module is registered here. The rule drains are not, because the event-loop
        // module asks for them during the start-up.
        kernel::registerModule(kExtensionModule, &extensionDescriptor);
    }
};

TEST_F(RuleReplacementTest, TheReceiversDrainsReplaceTheRulesAtStartUp) {
    inStartedFrameworkProcess(
        [this] {
            // The same order as at start-up: the store first, then the event-loop module's two
            // steps, and last the loading of the store.
            ASSERT_EQ(userbase_init(kWholeModule, kNoArgument), 0);
            ASSERT_EQ(receiver::EventLoopInit(kWholeModule, kNoArgument), 0);
            ASSERT_EQ(receiver::EventLoopInstall(kWholeModule, kNoArgument), 0);
            installAndLoad();
        },
        [] {
            put<std::int32_t>(PAR_BANDWIDTH, 4711);
            // With the rules as drains, index 3 would overwrite 4711 with a bandwidth of the
            // table. That it stays shows that the rule no longer runs.
            changeTold<std::int16_t>(PAR_BANDWIDTH_INDEX, 3);
            EXPECT_EQ(valueOf<std::int32_t>(PAR_BANDWIDTH), 4711);

            // The widest bandwidth index, for which the rules' check would refuse demodulation 4
            // proposed below; the plain status 0 shows that their check drain is gone too.
            put<std::int16_t>(PAR_BANDWIDTH_INDEX, 11);
            takeSent();
            std::vector<std::uint8_t> usb{0, 4};
            ASSERT_EQ(send(CheckRequest{PAR_DEMODULATION, 3, -6, 0, 0, 1, usb}), 0);
            EXPECT_EQ(onlyCheckReply().status, statusWord(0, 0));
        });
}

}  // namespace rule_drains_test
}  // namespace
}  // namespace extension
