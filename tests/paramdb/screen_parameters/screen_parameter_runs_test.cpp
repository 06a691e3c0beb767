// Start-up defaults, default records, reset and factory-default runs,
// shutdown, value sets and the deferred update of screen parameters.

#include <gtest/gtest.h>

#include "kernel/core/dispatcher_loop.h"
#include "paramdb/screen_parameters/parameter_state.h"
#include "tests/paramdb/screen_parameter_fixture.h"

namespace paramdb::testing {
namespace {

// Checks what the parameters hold after start-up and how runs over the whole module move its
// state. Values are compared with the raw storage behind a table row, which shows defaults before
// anything is installed. Default records are also decoded directly, without a framework process. A
// run puts the module into its own state, -8 for reset and -9 for factory defaults, and returns it
// to -7 when its last part or end marker arrives; until then a second run is refused.
template <typename T, std::size_t N>
std::array<T, N> valuesOf(std::int16_t p) {
    std::array<T, N> values{};
    // Copies as many bytes as the result holds and checks neither type nor length, so T and N must
    // fit the row.
    std::memcpy(values.data(), romdata::screenParameterTable()[static_cast<std::size_t>(p)].storage, sizeof values);
    return values;
}

class ScreenParameterRuns : public ScreenParameterTest {
protected:
    // Built anew for each use, with the fixture's answer address so that the end of a run shows up
    // in Answers.
    ParameterRunOrder runOrder() { return {{}, answerAddress}; }
};

TEST_F(ScreenParameterRuns, ReloadGivesInterfaceVariablesTheirDefaults) {
    inFrameworkProcess([&] {
        // Nothing is installed yet, so these values come from start-up alone and not from the
        // store.
        EXPECT_EQ((valuesOf<std::int16_t, 3>(230)), (std::array<std::int16_t, 3>{-10, 88, -10}));
        EXPECT_EQ(romdata::screenParameterTable()[230].unitStorage[0], 37);
        EXPECT_EQ((valuesOf<std::int16_t, 9>(250)), (std::array<std::int16_t, 9>{-1, 3, 7, 11, 15, 19, 23, 27, 31}));
        EXPECT_EQ((valuesOf<std::int16_t, 4>(262)), (std::array<std::int16_t, 4>{89, 10, 11, 23}));
        std::array<char, 20> text{};
        std::memcpy(text.data(), romdata::screenParameterTable()[193].storage, text.size());
        EXPECT_EQ(text, (std::array<char, 20>{})) << "no default record: zeros";
        EXPECT_EQ((valuesOf<std::int16_t, 1>(266)), (std::array<std::int16_t, 1>{50})) << "constants keep theirs";

        EXPECT_EQ(parameter_reload(kernel::kWholeModule, kernel::kNoArgument), 1101) << "only after TestRam";
        installAll();
        EXPECT_EQ(parameter_testRam(kernel::kWholeModule, kernel::kNoArgument), 0);
        // The memory test takes a running module to state -2.
        EXPECT_EQ(parameter_moduleState(), -2);
    });
}

TEST_F(ScreenParameterRuns, DefaultRecordsAreReadPerElementAndAsProgressions) {
    const ScreenParameterDescriptor& d230 = romdata::screenParameterTable()[230];
    std::int16_t value = 0;
    std::int16_t unit = 0;
    // The last argument picks element 1, which gives the middle one of the defaults -10, 88, -10
    // together with its unit.
    ASSERT_EQ(detail::parameter_readValueRecord(d230, d230.defaultRecord, reinterpret_cast<std::uint8_t*>(&value),
                                                nullptr, &unit, 1),
              0);
    EXPECT_EQ(value, 88);
    EXPECT_EQ(unit, 37);

    // An i16 progression from 32000 in steps of 1000 leaves its type at
    // element 1; the cut value is stored all the same.
    const std::array<std::int16_t, 2> startAndStep{32000, 1000};
    const ValueRecord progression{ValueRecordKind::progression, startAndStep.data(), nullptr, nullptr};
    // Works on a copy, because the row's flags and type are changed below and the table itself
    // must stay as it is.
    ScreenParameterDescriptor row = d230;
    // The progression has no unit data, so the old unit bits are cleared before the new kind is
    // set; only setting bits would mix the two.
    row.flags = static_cast<std::uint16_t>((row.flags & ~ScreenFlag::unitKind) | ScreenFlag::unitNone);
    std::array<std::int16_t, 3> values{};
    EXPECT_EQ(detail::parameter_readValueRecord(row, &progression, reinterpret_cast<std::uint8_t*>(values.data()),
                                                nullptr, nullptr, kAllScreenElements),
              1197);
    EXPECT_EQ(values[0], 32000);
    // 32000 plus 1000 is 33000, above the largest i16 of 32767, and wraps to -32536. The call
    // reports 1197 but still writes the value.
    EXPECT_EQ(values[1], static_cast<std::int16_t>(33000));
    // With value type 4 the progression is refused with 1131 even for element 0, where no step is
    // added.
    row.valueType = 4;
    EXPECT_EQ(detail::parameter_readValueRecord(row, &progression, reinterpret_cast<std::uint8_t*>(values.data()),
                                                nullptr, nullptr, 0),
              1131);
    const std::array<std::int16_t, 2> fine{5, -2};
    const ValueRecord steps{ValueRecordKind::progression, fine.data(), nullptr, nullptr};
    // The type has to go back to i16 first, or the next call would be refused for the same reason
    // as the one before.
    row.valueType = kInt16;
    EXPECT_EQ(detail::parameter_readValueRecord(row, &steps, reinterpret_cast<std::uint8_t*>(values.data()), nullptr,
                                                nullptr, kAllScreenElements),
              0);
    // Start 5 with step -2 gives 5, 3 and 1, so steps may also go down.
    EXPECT_EQ(values, (std::array<std::int16_t, 3>{5, 3, 1}));
}

TEST_F(ScreenParameterRuns, AResetRunStoresTheResetValuesAndEndsAtItsEndMarker) {
    inFrameworkProcess([&] {
        installAll();
        RecordingPort::requests.clear();
        Answers::records.clear();
        ParameterRunOrder order = runOrder();
        ASSERT_EQ(parameter_reset(kernel::kWholeModule, kernel::argumentOf(&order)), kernel::kAnswerFollows);
        EXPECT_EQ(parameter_moduleState(), -8);
        // While the reset runs, the other run is refused with 1101 and the state stays that of the
        // reset.
        EXPECT_EQ(parameter_setToFactoryDefault(kernel::kWholeModule, kernel::argumentOf(&order)), 1101);
        Request request = RecordingPort::requests.back();
        EXPECT_EQ(request.code, RequestCode::reset);
        const Instance machine = request.head.instance;
        const std::vector<std::uint8_t> five{0x00, 0x05};
        // The part carries one value, 5, for element 0 of parameter 3. Its leading 0 means that no
        // part follows, so this answer also ends the run.
        EXPECT_EQ(answer(parameter_resetResult, ParameterMethod::resetResult, machine,
                         ResultReply{0, 3, kInt16, -6, 0, 0, 1, five}),
                  0);
        EXPECT_EQ(parameter_moduleState(), -7) << "the last part ends the run";
        ASSERT_EQ(Answers::records.size(), 1u);
        EXPECT_EQ(Answers::records[0].result, 1);
        EXPECT_EQ(Answers::records[0].kind, 10);
        std::int16_t value = 0;
        kernel::ParameterReadAccess read{kInt16, -6, 0, 2, 0, 0, 0, &value};
        // Reading through the normal access shows that the reset value was stored in the
        // parameter.
        ASSERT_EQ(parameter_getValue(3, kernel::argumentOf(&read)), 1);
        EXPECT_EQ(value, 5);

        // A factory-default run ended by the end marker.
        Answers::records.clear();
        ASSERT_EQ(parameter_setToFactoryDefault(kernel::kWholeModule, kernel::argumentOf(&order)),
                  kernel::kAnswerFollows);
        EXPECT_EQ(parameter_moduleState(), -9);
        const Instance factory = RecordingPort::requests.back().head.instance;
        EXPECT_EQ(RecordingPort::requests.back().code, RequestCode::setDefault);
        // An end marker has -6 in place of a parameter number and no values. With the part flag 1
        // it contradicts itself and is refused, but the run stays open, so the correct marker
        // below is still accepted.
        EXPECT_EQ(answer(parameter_setDefResult, ParameterMethod::setDefResult, factory,
                         ResultReply{1, -6, kInt16, -6, 0, 0, 0, std::span(five).first(0)}),
                  1141)
            << "an end marker announcing more";
        EXPECT_EQ(answer(parameter_setDefResult, ParameterMethod::setDefResult, factory,
                         ResultReply{0, -6, kInt16, -6, 0, 0, 0, std::span(five).first(0)}),
                  0);
        EXPECT_EQ(parameter_moduleState(), -7);
        // Only one record: the refused marker told the requester nothing.
        ASSERT_EQ(Answers::records.size(), 1u);
        EXPECT_EQ(Answers::records[0].result, 1);
    });
}

TEST_F(ScreenParameterRuns, ShutdownHandsTheRequestToTheStore) {
    inFrameworkProcess([&] {
        ParameterRunOrder order = runOrder();
        // Before the module runs a shutdown is refused with 1194.
        EXPECT_EQ(parameter_shutdown(kernel::kWholeModule, kernel::argumentOf(&order)), 1194);
        installAll();
        RecordingPort::requests.clear();
        EXPECT_EQ(parameter_shutdown(kernel::kWholeModule, kernel::argumentOf(&order)), 0);
        ASSERT_EQ(RecordingPort::requests.size(), 1u);
        EXPECT_EQ(RecordingPort::requests[0].code, RequestCode::shutdown);
        // The request names the whole module as its instance, whereas the run requests above carry
        // the machine that waits for the answer.
        EXPECT_EQ(RecordingPort::requests[0].head.instance, kernel::kWholeModule);
    });
}

TEST_F(ScreenParameterRuns, SaveExchangeAndDeferredUpdateHaveNothingToDoInThisTable) {
    inFrameworkProcess([&] {
        installAll();
        ParameterSetOrder none{0, 1, 0};
        EXPECT_EQ(parameter_save(kernel::kWholeModule, kernel::argumentOf(&none)), 0);
        ParameterSetOrder all{0x1FFF, 1, 0};
        // Having nothing to exchange counts as success, even when the order selects 0x1FFF.
        EXPECT_EQ(parameter_exchange(kernel::kWholeModule, kernel::argumentOf(&all)), 0) << "no row has a group";
        std::uint32_t word = 230;
        // The instance is checked first: the whole module gives 1134. With the right instance the
        // parameter number in the word is looked at, and 230 is refused with 1145.
        EXPECT_EQ(parameter_enterTimerEvent(kernel::kWholeModule, kernel::argumentOf(&word)), 1134);
        EXPECT_EQ(parameter_enterTimerEvent(kTimerEventInstance, kernel::argumentOf(&word)), 1145);
    });
    std::array<std::uint8_t, 250> a{};
    std::array<std::uint8_t, 250> b{};
    a.fill(1);
    b.fill(2);
    detail::parameter_swapBytes(a.data(), b.data(), a.size());
    // Looks at the far end of one array and the near end of the other, so a swap that stopped
    // early or worked in one direction would be noticed.
    EXPECT_EQ(a[249], 2);
    EXPECT_EQ(b[0], 1);
}

}  // namespace
}  // namespace paramdb::testing
