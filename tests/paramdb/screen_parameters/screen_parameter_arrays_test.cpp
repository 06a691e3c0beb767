// Array operations of the screen parameters at the edges of their ranges,
// and the element-range routines.

#include <gtest/gtest.h>

#include "paramdb/screen_parameters/parameter_state.h"
#include "tests/paramdb/screen_parameter_fixture.h"

namespace paramdb::testing {
namespace {

using detail::ElementRange;

// Reads, places and moves whole runs of elements in installed screen parameters, then tries the
// range arithmetic by itself. Each fixture test runs inside inFrameworkProcess and installs its
// parameters before it touches them; stored values are checked by reading the run back through
// read. A refusal comes back as a number in the method's result, and some tests then look that
// nothing was changed. The range tests at the end call the detail functions directly and need
// neither a process nor an installed parameter.
class ScreenParameterArrays : public ScreenParameterTest {
protected:
    // Reads from element 0 of value set 0. T must match the type code by hand, since nothing ties
    // the two together. The buffer size counts bytes: three i16 elements give 3 * 2 = 6. The check
    // is an EXPECT because a googletest ASSERT cannot stand in a function that returns a value.
    template <typename T>
    static std::vector<T> read(std::int16_t p, std::uint8_t type, std::int16_t unit, std::uint16_t count) {
        std::vector<T> values(count);
        ParameterArrayRead order{type, unit, 0, count, static_cast<std::uint16_t>(count * sizeof(T)), 0, nullptr, 0,
                                 values.data(), 0};
        EXPECT_EQ(parameter_getArray(p, kernel::argumentOf(&order)), 1);
        return values;
    }
};

TEST_F(ScreenParameterArrays, GetArrayCopiesARunAndRefusesWhatDoesNotFit) {
    inFrameworkProcess([&] {
        installAll();
        std::array<std::int16_t, 10> values{};
        ParameterArrayRead order{kInt16, -6, 0, 10, 20, 0, nullptr, 0, values.data(), 0};
        EXPECT_EQ(parameter_getArray(2, kernel::argumentOf(&order)), 1);
        EXPECT_EQ(order.elementSize, 2);
        // Ten i16 elements need 20 bytes, so 19 refuses the whole read. Each spoilt field is set
        // right again before the next one is tried.
        order.bufferSize = 19;
        EXPECT_EQ(parameter_getArray(2, kernel::argumentOf(&order)), 1170);
        order.bufferSize = 20;
        order.valueSet = 1;
        EXPECT_EQ(parameter_getArray(2, kernel::argumentOf(&order)), 1193);
        order.valueSet = 0;
        order.unit = 37;
        EXPECT_EQ(parameter_getArray(2, kernel::argumentOf(&order)), 1130);
        order.unit = -6;
        // Eleven elements would also need 22 bytes of a 20-byte buffer, yet the code is the one
        // for the range, not 1170.
        order.count = 11;
        EXPECT_EQ(parameter_getArray(2, kernel::argumentOf(&order)), 1158);
        ParameterArrayRead withoutUnit{kInt16, -6, 0, 3, 6, 0, nullptr, 0, values.data(), 0};
        EXPECT_EQ(parameter_getArray(230, kernel::argumentOf(&withoutUnit)), 1130);
        std::int16_t constant = 0;
        ParameterArrayRead fromConstant{kInt16, -6, 0, 1, 2, 0, nullptr, 0, &constant, 3};
        EXPECT_EQ(parameter_getArray(267, kernel::argumentOf(&fromConstant)), 1) << "a constant has value set 0 only";
        EXPECT_EQ(constant, 1);
        // Going from unit 37 to 38 takes off 60, so the parameter holds -10, 88 and -10.
        EXPECT_EQ(read<std::int16_t>(230, kInt16, 38, 3), (std::vector<std::int16_t>{-70, 28, -70}))
            << "converted into another unit";
    });
}

TEST_F(ScreenParameterArrays, PlaceArrayStoresDirectlyOrElementByElement) {
    inFrameworkProcess([&] {
        installAll();
        // Only the last element is bad: 2 and -5 have opposite signs. The two good ones before it
        // must not be stored either.
        const std::array<kernel::FixedPoint, 3> mixed{{{1, 0}, {1, 5}, {2, -5}}};
        ParameterArrayPlace fixed{kFixed, 11, 0, 3, AttributeMode::none, nullptr, 0, mixed.data()};
        EXPECT_EQ(parameter_placeArray(39, kernel::argumentOf(&fixed)), 1138);
        EXPECT_EQ(parameter_stateFlags(39) & 0x04, 0) << "nothing stored";

        const std::int32_t one = 1;
        const std::uint8_t attribute = 0x11;
        ParameterArrayPlace perElement{kInt32, -6, 0, 1, AttributeMode::perElement, &attribute, 0, &one};
        EXPECT_EQ(parameter_placeArray(111, kernel::argumentOf(&perElement)), 1132);

        const std::array<std::int16_t, 3> dbmv{-70, 28, -60};
        ParameterArrayPlace whole{kInt16, 38, 0, 3, AttributeMode::none, nullptr, 0, dbmv.data()};
        ASSERT_EQ(parameter_placeArray(230, kernel::argumentOf(&whole)), 0);
        EXPECT_EQ(romdata::screenParameterTable()[230].unitStorage[0], 38) << "the whole run takes the new unit";
        const std::array<std::int16_t, 2> dbuv{50, 60};
        // The parameter keeps one unit for all its elements. Taking over 37 for two of them would
        // turn the untouched -60 into a different level, so 50 and 60 are stored as -10 and 0
        // instead.
        ParameterArrayPlace part{kInt16, 37, 0, 2, AttributeMode::none, nullptr, 0, dbuv.data()};
        ASSERT_EQ(parameter_placeArray(230, kernel::argumentOf(&part)), 0);
        EXPECT_EQ(romdata::screenParameterTable()[230].unitStorage[0], 38);
        EXPECT_EQ(read<std::int16_t>(230, kInt16, 38, 3), (std::vector<std::int16_t>{-10, 0, -60}))
            << "a part in another unit is converted into the stored one";
        ParameterArrayPlace tooFar{kInt16, 38, 2, 2, AttributeMode::none, nullptr, 0, dbmv.data()};
        EXPECT_EQ(parameter_placeArray(230, kernel::argumentOf(&tooFar)), 1160);
    });
}

TEST_F(ScreenParameterArrays, ChangesWaitWhileAStalledTransferKeepsTheParameterBusy) {
    inFrameworkProcess([&] {
        ASSERT_NO_FATAL_FAILURE(installLargeArray());
        // With no block to be had, the port parks the machine at its first request. Transfer still
        // returns 0, and the parameter stays busy because the test never calls recover.
        RecordingPort::shortOfBlocks = true;
        ParameterTransferOrder transfer{answerAddress, kAllScreenElements, 0, 0};
        ASSERT_EQ(parameter_transfer(38, kernel::argumentOf(&transfer)), 0);
        EXPECT_EQ(parameter_stateFlags(38) & 1, 0) << "elements remain to be sent";
        const std::int16_t value = 7;
        ParameterArrayPlace place{kInt16, -6, 0, 1, AttributeMode::none, nullptr, 0, &value};
        EXPECT_EQ(parameter_placeArray(38, kernel::argumentOf(&place)), 8) << "before the module runs";
        ParameterArrayMove move{0, 1, 1};
        EXPECT_EQ(parameter_moveArray(38, kernel::argumentOf(&move)), 8);
        // A place that went through would show 7 in element 0, and a move would show 0 in element
        // 1.
        EXPECT_EQ(read<std::int16_t>(38, kInt16, -6, 2), (std::vector<std::int16_t>{0, 1})) << "nothing changed";
        EXPECT_TRUE(storedCodes().empty()) << "and nothing reported";
    });
}

TEST_F(ScreenParameterArrays, MoveArrayShiftsOverlappingRuns) {
    inFrameworkProcess([&] {
        installAll();
        const std::array<std::int32_t, 4> values{1, 2, 3, 4};
        ParameterArrayPlace place{kInt32, -6, 0, 4, AttributeMode::none, nullptr, 0, values.data()};
        ASSERT_EQ(parameter_placeArray(227, kernel::argumentOf(&place)), 0);
        // Elements 0 to 2 go to 1 to 3. Copying upwards from the first element would overwrite
        // sources still to be read and leave 1, 1, 1, 1.
        ParameterArrayMove up{0, 1, 3};
        ASSERT_EQ(parameter_moveArray(227, kernel::argumentOf(&up)), 0);
        EXPECT_EQ(read<std::int32_t>(227, kInt32, -6, 4), (std::vector<std::int32_t>{1, 1, 2, 3}));
        // The source 0 to 3 fits, but the destination 1 to 4 runs past the last element.
        ParameterArrayMove tooMany{0, 1, 4};
        EXPECT_EQ(parameter_moveArray(227, kernel::argumentOf(&tooMany)), 1160);
        ParameterArrayMove constant{0, 0, 1};
        EXPECT_EQ(parameter_moveArray(267, kernel::argumentOf(&constant)), 1124);

        std::array<std::int16_t, 1> indexes{};
        ParameterIndexRead ref{0, 0, 1, 0, indexes.data(), 0, 0};
        EXPECT_EQ(parameter_getArrayRef(2, kernel::argumentOf(&ref)), 1173) << "not an indirect parameter";
    });
}

TEST(ScreenParameterRanges, WindowsMapReceiverRunsOntoAtMostTwoPieces) {
    ElementRange piece0{};
    ElementRange piece1{};
    // Counted round an array of 12, the run is 8 to 11, then 0 and 1. The window covers 0 to 9, so
    // 10 and 11 drop out and two pieces remain.
    ASSERT_EQ(detail::mapWindow({10, 12, 0}, 8, 6, piece0, piece1), 1);
    EXPECT_EQ(piece1.first, 8);
    EXPECT_EQ(piece1.count, 2);
    EXPECT_EQ(piece0.first, 0);
    EXPECT_EQ(piece0.count, 2);
    // This window itself wraps: it holds 95 to 99, then 0 to 4. The run 98, 99, 0, 1, 2 lies in it
    // without a break, at window positions 3 to 7.
    ASSERT_EQ(detail::mapWindow({10, 100, 95}, 98, 5, piece0, piece1), 1);
    EXPECT_EQ(piece0.first, 3);
    EXPECT_EQ(piece0.count, 5);
    EXPECT_EQ(piece1.count, 0);
    EXPECT_EQ(detail::mapWindow({10, 100, 0}, 50, 5, piece0, piece1), 0);
}

TEST(ScreenParameterRanges, SubtractingAndMergingRanges) {
    std::array<ElementRange, detail::kMostRanges> list{{{0, 10}}};
    std::uint16_t length = 1;
    // Taking 5 to 7 out of 0 to 9 leaves 0 to 4 and 8 to 9, so one entry becomes two and the
    // length grows.
    ASSERT_EQ(detail::parameter_subtractRange({5, 3}, list.data(), length), 1);
    ASSERT_EQ(length, 2);
    EXPECT_EQ(list[0].first, 0);
    EXPECT_EQ(list[0].count, 5);
    EXPECT_EQ(list[1].first, 8);
    EXPECT_EQ(list[1].count, 2);

    // Cutting the middle out of 62 ranges would make 63 of them.
    std::array<ElementRange, detail::kMostRanges> full{};
    for (std::size_t i = 0; i < full.size(); ++i) {
        full[i] = {static_cast<std::uint16_t>(10 * i), 10};
    }
    std::uint16_t fullLength = detail::kMostRanges;
    EXPECT_EQ(detail::parameter_subtractRange({4, 2}, full.data(), fullLength), 1119);
    EXPECT_EQ(fullLength, detail::kMostRanges);
    EXPECT_EQ(full[0].count, 10) << "unchanged";

    std::uint16_t first = 10;
    std::uint16_t count = 5;
    // The result spans both runs and the gap between them: 3 to 6 and 10 to 14 become 3 to 14,
    // which is 12 elements.
    detail::parameter_mergeRange(first, count, 3, 4);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(count, 12);
}

}  // namespace
}  // namespace paramdb::testing
