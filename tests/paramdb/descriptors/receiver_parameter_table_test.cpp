// Checks the ROM receiver parameter table: every check the parameter store
// makes when it installs the table, the non-volatile layout that follows
// from it, and the totals the rest of the system relies on.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <span>

#include "data/parameters/receiver_parameter_table.h"
#include "paramdb/descriptors/descriptor_check.h"
#include "paramdb/store/nonvolatile_layout.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace paramdb {
namespace {

using Table = std::array<UserParameterDescriptor, kReceiverParameterCount>;

// Compares the constant table with totals, parameter sets and offsets written out by hand, so an
// edited row shows up as a mismatch. Tests that need a different table copy the array, change the
// copy and run the same check and layout functions on it, which leaves the ROM table untouched and
// the tests independent of their order. Rows are indexed by parameter number, which works because
// the descriptor check rejects a row whose number differs from its index. The totals interlock:
// 193 rows split into 8, 107 and 78 by non-volatile area and into 152, 14, 14 and 13 by value
// type, so changing one row can mean updating several tests.
const Table& rom() { return romdata::kReceiverParameterTable; }

// Collects parameter numbers, not rows, so a failed comparison names the parameters concerned. The
// set sorts them, which lets callers write the expected list in any order.
std::set<int> parametersWhere(const std::function<bool(const UserParameterDescriptor&)>& test) {
    std::set<int> found;
    for (const UserParameterDescriptor& d : rom()) {
        if (test(d)) {
            found.insert(d.number);
        }
    }
    return found;
}

// Counts distinct numbers. This equals the number of matching rows as long as no two rows share a
// number; a duplicate would be counted once.
std::size_t countWhere(const std::function<bool(const UserParameterDescriptor&)>& test) {
    return parametersWhere(test).size();
}

// Uses EXPECT rather than ASSERT because a fatal GoogleTest assertion can't be used in a function
// that returns a value. If the layout fails, the failure is recorded and the caller still gets the
// structure, so its own expectations may fail as well.
NonvolatileLayout layoutOf(const Table& table) {
    NonvolatileLayout layout{};
    EXPECT_EQ(layoutNonvolatile(table, &layout), 0);
    return layout;
}

TEST(ReceiverParameterTable, PassesTheInstallChecks) {
    EXPECT_EQ(checkDescriptorTable(rom(), kMaximumMessageLength), 0);
    EXPECT_EQ(checkScreenParameters(rom()), 0);
    NonvolatileLayout layout{};
    EXPECT_EQ(layoutNonvolatile(rom(), &layout), 0);
}

TEST(ReceiverParameterTable, AreaZeroHoldsEightRecordsIn34Bytes) {
    const NonvolatileLayout layout = layoutOf(rom());
    EXPECT_EQ(layout.parameterCount[0], 8);
    EXPECT_EQ(layout.firstEntry[0], 0);
    // Each position is the sum of the record sizes before it. PAR_FREQUENCY takes 6 bytes (24 to
    // 30) and the other seven records take 4 each, so 7 * 4 + 6 = 34, which is the position held
    // by the end entry.
    const NonvolatileDirectoryEntry expected[] = {
        {PAR_DEMODULATION, 0},  {PAR_BANDWIDTH_INDEX, 4}, {PAR_AFC, 8},
        {PAR_SQUELCH_STATE, 12}, {PAR_SQUELCH_THRESHOLD, 16}, {PAR_ATTENUATOR, 20},
        {PAR_FREQUENCY, 24},     {PAR_ANTENNA_NUMBER, 30},  {kDirectoryEndIdentifier, 34},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(layout.directory[i].identifier, expected[i].identifier) << i;
        EXPECT_EQ(layout.directory[i].position, expected[i].position) << i;
    }
}

TEST(ReceiverParameterTable, AreaOneHolds107RecordsIn24681Bytes) {
    const NonvolatileLayout layout = layoutOf(rom());
    EXPECT_EQ(layout.parameterCount[1], 107);
    // Area 0 uses entries 0 to 7 for its records and entry 8 for its end marker, so area 1 starts
    // at entry 9. Its 107 records fill entries 9 to 115, which puts its end marker at 116.
    EXPECT_EQ(layout.firstEntry[1], 9);
    EXPECT_EQ(layout.directory[116].identifier, kDirectoryEndIdentifier);
    EXPECT_EQ(layout.directory[116].position, 24681u);

    std::uint32_t largest = 0;
    for (const UserParameterDescriptor& d : rom()) {
        if (d.nonvolatileArea == 1) {
            largest = std::max(largest, nonvolatileRecordSize(d));
        }
    }
    EXPECT_EQ(largest, 4002u);
    // Looks for every row that reaches the maximum, so a third record growing to 4002 bytes would
    // fail here although the maximum itself had not changed.
    EXPECT_EQ(parametersWhere([&](const UserParameterDescriptor& d) {
                  return d.nonvolatileArea == 1 && nonvolatileRecordSize(d) == largest;
              }),
              (std::set<int>{PAR_MEMORY_FREQUENCY, PAR_MEMORY_BANDWIDTH}));
}

// Rebuilds the directory independently, by walking the table once for each area, and compares it
// entry by entry. Records must therefore appear in table order within their area, and moving a
// record or changing its size shifts all later positions in that area.
TEST(ReceiverParameterTable, DirectoryListsEveryRecordInOrderWithoutGaps) {
    const NonvolatileLayout layout = layoutOf(rom());
    std::size_t entry = 0;
    for (int area = 0; area < 2; ++area) {
        // Positions are relative to their own area, so the offset restarts at zero, while the
        // entry index runs on through both areas.
        std::uint32_t offset = 0;
        for (const UserParameterDescriptor& d : rom()) {
            if (d.nonvolatileArea != area) {
                continue;
            }
            EXPECT_EQ(layout.directory[entry].identifier, d.number);
            EXPECT_EQ(layout.directory[entry].position, offset);
            EXPECT_EQ(layout.recordOffset[d.number], offset);
            offset += nonvolatileRecordSize(d);
            ++entry;
        }
        // The end entry's position is the total size of the area's records, as the offset has by
        // now passed the last one.
        EXPECT_EQ(layout.directory[entry].identifier, kDirectoryEndIdentifier);
        EXPECT_EQ(layout.directory[entry].position, offset);
        ++entry;
    }
    // Both end markers count as entries: 8 + 1 + 107 + 1 = 117. A record added to or taken from
    // either area changes this sum.
    EXPECT_EQ(entry, kDirectoryEntryCount);
}

// The ROM table needs 117 directory entries. One more record makes 118 and overflows, one fewer
// makes 116 and is still accepted, and two fewer makes 115 and is refused as underfilled. Anyone
// who changes which parameters are non-volatile has to keep within this narrow margin.
TEST(ReceiverParameterTable, DirectoryMustBeFullToWithinOneEntry) {
    Table oneMore = rom();
    oneMore[PAR_MENU_SELECTION].nonvolatileArea = 1;
    NonvolatileLayout layout{};
    EXPECT_EQ(layoutNonvolatile(oneMore, &layout), kErrorDirectoryOverflow);

    Table oneFewer = rom();
    oneFewer[PAR_REMOTE_INTERFACE].nonvolatileArea = kNoNonvolatileArea;
    EXPECT_EQ(layoutNonvolatile(oneFewer, &layout), 0);

    // Builds on the copy that already lacks one record, so this table is two records short of the
    // ROM table.
    Table twoFewer = oneFewer;
    twoFewer[PAR_GAIN_CONTROL_MODE].nonvolatileArea = kNoNonvolatileArea;
    EXPECT_EQ(layoutNonvolatile(twoFewer, &layout), kErrorDirectoryUnderfilled);

    // The layout function rejects an area number of 2 with its own error code. The descriptor
    // check refuses the same value too, but as a general inconsistency.
    Table thirdArea = rom();
    thirdArea[PAR_REMOTE_INTERFACE].nonvolatileArea = 2;
    EXPECT_EQ(layoutNonvolatile(thirdArea, &layout), kErrorAreaNumber);
}

TEST(ReceiverParameterTable, ValueTypesAndSizes) {
    auto ofType = [](ValueType type) {
        return countWhere([type](const UserParameterDescriptor& d) { return d.valueType == type; });
    };
    EXPECT_EQ(ofType(ValueType::Int16), 152u);
    EXPECT_EQ(ofType(ValueType::Text), 14u);
    EXPECT_EQ(ofType(ValueType::UInt32), 14u);
    EXPECT_EQ(ofType(ValueType::Int32), 13u);
    EXPECT_EQ(countWhere([](const UserParameterDescriptor& d) { return d.elementCount == 1; }), 158u);

    // For text, the element size is the room for one string including its terminating zero, so 15
    // bytes hold at most 14 characters.
    auto textSize = [](int p) { return rom()[static_cast<std::size_t>(p)].elementSize; };
    EXPECT_EQ(textSize(PAR_MESSAGE_TEXT), 40);
    EXPECT_EQ(textSize(PAR_NOTICE_TEXT), 40);
    EXPECT_EQ(textSize(PAR_MODULE_LABELS), 15);
    EXPECT_EQ(rom()[PAR_MODULE_LABELS].elementCount, 20);
    const auto texts = parametersWhere(
        [](const UserParameterDescriptor& d) { return d.valueType == ValueType::Text; });
    for (const int p : texts) {
        EXPECT_GE(textSize(p), 8) << p;
        EXPECT_LE(textSize(p), 40) << p;
    }
}

TEST(ReceiverParameterTable, ElementCounts) {
    EXPECT_EQ(parametersWhere([](const UserParameterDescriptor& d) { return d.elementCount == 1000; }),
              (std::set<int>{38, 39, 40, 41, 42, 43, 44, 45, 46}));
    EXPECT_EQ(parametersWhere([](const UserParameterDescriptor& d) { return d.elementCount == 100; }),
              (std::set<int>{PAR_SUPPRESS_START, PAR_SUPPRESS_STOP, PAR_ANTENNA_NAMES}));
    EXPECT_EQ(rom()[PAR_MODULE_STATUS].elementCount, 20);
}

// No row uses the per-element kind, so an attribute belongs to a whole parameter here, even where
// the parameter has many elements.
TEST(ReceiverParameterTable, SeventeenParametersKeepOneAttributeByte) {
    EXPECT_EQ(parametersWhere([](const UserParameterDescriptor& d) {
                  return d.attributeKind == AttributeKind::Whole;
              }),
              (std::set<int>{PAR_SPAN_INDEX, PAR_FSCAN_HOLD_TIME, PAR_FSCAN_DWELL, PAR_FSCAN_COUNT,
                             PAR_MSCAN_HOLD_TIME, PAR_MSCAN_DWELL, PAR_MSCAN_COUNT, PAR_DSCAN_COUNT,
                             PAR_DSCAN_SPEED, PAR_PASSWORD, PAR_TEST_LIMITS, PAR_FREQUENCY_STEP,
                             PAR_FREQUENCY_STEP_2, PAR_FREQUENCY_STEP_3, PAR_BATTERY_TIME,
                             PAR_RS485_ADDRESS, PAR_MEASURE_TIME}));
    EXPECT_EQ(countWhere([](const UserParameterDescriptor& d) {
                  return d.attributeKind == AttributeKind::PerElement;
              }),
              0u);
}

// Default data start with the attribute bytes, followed by the values. For these parameters byte 0
// is therefore the attribute and not part of the first value.
TEST(ReceiverParameterTable, DefaultAttributeBytesMarkTheirParameters) {
    const std::pair<int, std::uint8_t> expected[] = {
        {PAR_FSCAN_HOLD_TIME, 16}, {PAR_MSCAN_HOLD_TIME, 16}, {PAR_MEASURE_TIME, 16},
        {PAR_SPAN_INDEX, 0},       {PAR_FSCAN_DWELL, 0},      {PAR_MSCAN_DWELL, 0},
    };
    for (const auto& [parameter, attribute] : expected) {
        const UserParameterDescriptor& d = rom()[static_cast<std::size_t>(parameter)];
        // Must be fatal, because the next line reads through the pointer and some rows of the
        // table have no default data.
        ASSERT_NE(d.defaultData, nullptr) << parameter;
        EXPECT_EQ(d.defaultData[0], attribute) << parameter;
    }
}

TEST(ReceiverParameterTable, ReportAndNotifyKinds) {
    // The three pairs tested below cover the whole table: 127 + 59 + 7 = 193. A row with any other
    // combination would leave one of these totals short.
    auto withKinds = [](std::uint32_t report, std::uint32_t notify) {
        return parametersWhere([=](const UserParameterDescriptor& d) {
            return d.reportKind == report && d.notifyKind == notify;
        });
    };
    EXPECT_EQ(withKinds(4, 4).size(), 127u);
    EXPECT_EQ(withKinds(1, 3).size(), 59u);
    EXPECT_EQ(withKinds(3, 1),
              (std::set<int>{PAR_SPARE_FLAG_ZERO, PAR_TUNING_MODE, PAR_IFPAN_TRACE_63_ENABLE,
                             PAR_IFPAN_TRACE_127_ENABLE, PAR_UDP_TRACE_SPARE, PAR_SPARE_FLAG_AC,
                             PAR_SPARE_FLAG_AD}));
}

// Process numbers are handed out in one running sequence: a row takes one for its value drain and,
// if it is in the checked set, two more for its limit and check drains. Parameters 0 to 9 take
// processes 0 to 9, parameter 10 takes 10, 11 and 12, and parameter 11 starts at 13. Giving a
// parameter check drains, or taking them away, renumbers every process after it.
TEST(ReceiverParameterTable, DrainProcessesAreNumberedInParameterOrder) {
    const std::set<int> checked{10, 11, 13, 15, 16, 17, 18, 20, 27, 28, 33,
                                35, 36, 47, 49, 50, 51, 52, 63, 75, 81, 82,
                                83, 84, 90, 95, 96, 97, 100, 102, 182, 191, 192};
    int process = 0;
    for (const UserParameterDescriptor& d : rom()) {
        for (const Drain* drain : {&d.valueDrain, &d.limitDrain, &d.checkDrain}) {
            EXPECT_EQ(drain->callback, nullptr) << d.number;
            EXPECT_EQ(drain->subInstance, kRomSubInstance) << d.number;
        }
        EXPECT_EQ(d.valueDrain.drainClass, DrainClass::Process) << d.number;
        // The increment is safe inside the macro because GoogleTest evaluates each argument
        // exactly once.
        EXPECT_EQ(d.valueDrain.instance, process++) << d.number;
        if (checked.contains(d.number)) {
            EXPECT_EQ(d.limitDrain.drainClass, DrainClass::Process) << d.number;
            EXPECT_EQ(d.limitDrain.instance, process++) << d.number;
            EXPECT_EQ(d.checkDrain.drainClass, DrainClass::Process) << d.number;
            EXPECT_EQ(d.checkDrain.instance, process++) << d.number;
        } else {
            EXPECT_TRUE(isNone(d.limitDrain)) << d.number;
            EXPECT_TRUE(isNone(d.checkDrain)) << d.number;
        }
    }
    // 193 value drains plus two further drains for each of the 33 checked parameters: 193 + 66 =
    // 259.
    EXPECT_EQ(process, 259);
}

// The receiver side points every value drain and 26 check drains at itself
// at start-up; the store refuses a drain a parameter may not have.
TEST(ReceiverParameterTable, ReceiverSideCanTakeItsDrainsOver) {
    EXPECT_EQ(countWhere([](const UserParameterDescriptor& d) { return d.notifyKind == 0; }), 0u);
    // Parameter 76 is listed although its ROM row has no check drain. What counts here is whether
    // the report kind allows the interface to change the parameter, not whether a drain is already
    // present.
    const int checkedByReceiver[] = {15, 13, 10, 33, 28, 11, 18, 20, 102, 16, 63, 75, 81,
                                     82, 83, 84, 90, 27, 35, 36, 76, 47, 49, 52, 191, 95};
    for (const int p : checkedByReceiver) {
        EXPECT_TRUE(interfaceMayChange(rom()[static_cast<std::size_t>(p)].reportKind)) << p;
    }
}

// The three groups add up to the full table, 8 + 107 + 78 = 193, so moving a parameter between
// areas changes two of the expectations.
TEST(ReceiverParameterTable, NonvolatileAreas) {
    EXPECT_EQ(parametersWhere([](const UserParameterDescriptor& d) { return d.nonvolatileArea == 0; }),
              (std::set<int>{PAR_DEMODULATION, PAR_BANDWIDTH_INDEX, PAR_AFC, PAR_SQUELCH_STATE,
                             PAR_SQUELCH_THRESHOLD, PAR_ATTENUATOR, PAR_FREQUENCY,
                             PAR_ANTENNA_NUMBER}));
    EXPECT_EQ(countWhere([](const UserParameterDescriptor& d) { return d.nonvolatileArea == 1; }),
              107u);
    EXPECT_EQ(countWhere([](const UserParameterDescriptor& d) {
                  return d.nonvolatileArea == kNoNonvolatileArea;
              }),
              78u);
    EXPECT_EQ(countWhere([](const UserParameterDescriptor& d) {
                  return d.nonvolatileReserve != 0 || d.saveDelay != 0;
              }),
              0u);
}

// Null is an accepted value for either pointer, so code that reads default or reset data has to
// test for it first. The two counts differ, so having one kind of data does not imply having the
// other.
TEST(ReceiverParameterTable, DefaultAndResetData) {
    EXPECT_EQ(countWhere([](const UserParameterDescriptor& d) { return d.defaultData == nullptr; }),
              23u);
    EXPECT_EQ(countWhere([](const UserParameterDescriptor& d) { return d.resetData == nullptr; }),
              25u);
    EXPECT_EQ(rom()[PAR_PASSWORD].defaultData, nullptr);
}

TEST(ReceiverParameterTable, EveryParameterIsAVariableMirroredByItsScreenParameter) {
    for (const UserParameterDescriptor& d : rom()) {
        EXPECT_EQ(d.storageClass, StorageClass::Variable) << d.number;
        EXPECT_EQ(d.screenParameter, d.number) << d.number;
    }
    // The search runs in table order, so finding number 0 means that the very first row already
    // reports program changes.
    const auto firstReported = std::find_if(rom().begin(), rom().end(), [](const auto& d) {
        return reportsProgramChanges(d.reportKind);
    });
    EXPECT_EQ(firstReported->number, 0);
}

// Each row's storage must begin exactly where the previous one ends, with no padding between them.
// A row occupies its attribute bytes plus element size times element count; the values of
// PAR_MODULE_LABELS, for instance, take 15 * 20 = 300 bytes. Changing a size, a count or the
// attribute kind therefore moves the storage of all later rows.
TEST(ReceiverParameterTable, StorageAreasFollowEachOtherWithoutOverlap) {
    const std::uint8_t* next = rom()[0].storage;
    for (const UserParameterDescriptor& d : rom()) {
        EXPECT_EQ(d.storage, next) << d.number;
        next += attributeCount(d) + std::size_t{d.elementSize} * d.elementCount;
    }
}

TEST(ReceiverParameterTable, TextDataEndWithinEveryElement) {
    for (const UserParameterDescriptor& d : rom()) {
        if (d.valueType != ValueType::Text) {
            continue;
        }
        for (const std::uint8_t* data : {d.defaultData, d.resetData}) {
            if (data == nullptr) {
                continue;
            }
            for (std::size_t e = 0; e < d.elementCount; ++e) {
                // Elements lie at a fixed stride after the attribute bytes, however short their
                // text is. With 15-byte elements, element 3 starts 45 bytes after the first.
                const std::uint8_t* element = data + attributeCount(d) + e * d.elementSize;
                // The search is bounded by the element size, so a string that fills its element
                // completely fails here instead of being ended by a zero in the next element.
                EXPECT_NE(std::memchr(element, 0, d.elementSize), nullptr) << d.number << ":" << e;
            }
        }
    }
    // Reading from byte 0 works because PAR_TEST_POINT_NAMES is not among the parameters that keep
    // an attribute byte.
    EXPECT_STREQ(reinterpret_cast<const char*>(rom()[PAR_TEST_POINT_NAMES].defaultData), "OFF");
}

// One deliberate defect, with the result each of the two checks must give for it. Zero means that
// the check accepts the table, which records which check is responsible for which defect.
struct Fault {
    const char* name;
    std::function<void(Table&)> inflict;
    std::int16_t descriptorCheck;
    std::int16_t screenCheck;
};

// Most defects are visible to the descriptor check alone. A screen parameter of 282 fails both
// checks, while two rows naming screen parameter 5 pass the descriptor check and are caught by the
// screen check.
TEST(ReceiverParameterTable, InstallChecksCatchBrokenRows) {
    const Fault faults[] = {
        {"number off its index", [](Table& t) { t[5].number = 6; }, kErrorDescriptorInconsistent, 0},
        {"unsized type", [](Table& t) { t[5].valueType = ValueType::Unsized6; },
         kErrorDescriptorInconsistent, 0},
        {"no elements", [](Table& t) { t[5].elementCount = 0; }, kErrorDescriptorInconsistent, 0},
        {"callback drain in ROM",
         [](Table& t) { t[5].limitDrain.drainClass = DrainClass::Callback; },
         kErrorDescriptorInconsistent, 0},
        {"text too long", [](Table& t) { t[PAR_MESSAGE_TEXT].elementSize = 256; },
         kErrorTextElementSize, 0},
        {"empty text", [](Table& t) { t[PAR_MESSAGE_TEXT].elementSize = 0; },
         kErrorTextElementSize, 0},
        {"byte string too long",
         [](Table& t) {
             // Both fields have to change: with the type left as text, a size of 256 would give
             // the text error instead of the byte string one.
             t[PAR_MESSAGE_TEXT].valueType = ValueType::ByteString;
             t[PAR_MESSAGE_TEXT].elementSize = 256;
         },
         kErrorByteStringElementSize, 0},
        {"size not the type's", [](Table& t) { t[PAR_FREQUENCY].elementSize = 2; },
         kErrorDescriptorInconsistent, 0},
        {"default is the storage", [](Table& t) { t[5].defaultData = t[5].storage; },
         kErrorDescriptorInconsistent, 0},
        {"variable without report", [](Table& t) { t[5].reportKind = 0; },
         kErrorDescriptorInconsistent, 0},
        {"constant with storage",
         [](Table& t) { t[PAR_MESSAGE_FLAG].storageClass = StorageClass::Constant; },
         kErrorDescriptorInconsistent, 0},
        {"read-only with a check drain",
         [](Table& t) { t[PAR_LEVEL].checkDrain = t[PAR_DEMODULATION].checkDrain; },
         kErrorDescriptorInconsistent, 0},
        {"changeable, volatile, notified only of program changes",
         [](Table& t) { t[PAR_MENU_SELECTION].notifyKind = 3; }, kErrorDescriptorInconsistent, 0},
        {"notified without a value drain",
         [](Table& t) { t[5].valueDrain = kNoDrain; }, kErrorDescriptorInconsistent, 0},
        {"volatile with a save delay", [](Table& t) { t[5].saveDelay = 1; },
         kErrorDescriptorInconsistent, 0},
        {"third area", [](Table& t) { t[5].nonvolatileArea = 2; }, kErrorDescriptorInconsistent, 0},
        {"screen parameter beyond the screens",
         [](Table& t) { t[5].screenParameter = 282; },
         kErrorDescriptorInconsistent, kErrorScreenParameterRange},
        {"screen parameter named twice", [](Table& t) { t[6].screenParameter = 5; }, 0,
         kErrorScreenParameterTwice},
    };
    for (const Fault& fault : faults) {
        // A fresh copy for each defect keeps them from adding up, so an error code can come from
        // nothing but the defect just made.
        Table table = rom();
        fault.inflict(table);
        EXPECT_EQ(checkDescriptorTable(table, kMaximumMessageLength), fault.descriptorCheck)
            << fault.name;
        EXPECT_EQ(checkScreenParameters(table), fault.screenCheck) << fault.name;
    }
}

// Pins the exact limit: the table needs a message length of at least 257, and 256 is one too
// small. A longer value in the table would move this limit and fail the first line.
TEST(ReceiverParameterTable, MessagesMustHoldTheLongestValue) {
    EXPECT_EQ(checkDescriptorTable(rom(), 257), 0);
    EXPECT_EQ(checkDescriptorTable(rom(), 256), kErrorMessageLengthTooSmall);
}

}  // namespace
}  // namespace paramdb
