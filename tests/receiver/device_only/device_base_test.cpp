// The device-only state: its defaults, the setters' checks and what they
// keep, the getters with their index checks, and the range predicates the
// request record uses.

#include "receiver/device_only/device_base.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace receiver {
namespace {

// Tests the device state that needs neither the parameter store nor sessions. The class under test
// is completed with empty listener operations, so that it can be created alone. Checked setters
// answer 0 when they accept and another number when they refuse, and the device remembers the
// answer of its last check; the tests look at the returned answer, the remembered one and the
// value kept. The static predicates are called without an object and must agree with the setters
// on the limits.
class TestDevice : public CDeviceBase {
public:
    RECEIVER_LISTENER_OPERATIONS(RECEIVER_LISTENER_EMPTY_OPERATION)
};

TEST(DeviceBaseTest, StartsWithItsDefaults) {
    TestDevice device;
    EXPECT_EQ(device.GetOperatingMode(), 0);
    EXPECT_EQ(device.GetMscanDirection(), 1);
    EXPECT_EQ(device.GetFscanDirection(), 1);
    for (const std::int16_t step : {device.GetSquelchStep(), device.GetToneStep(), device.GetMgcStep(),
                                    device.GetRangeStep()}) {
        EXPECT_EQ(step, 1);
    }
    EXPECT_EQ(device.GetMemoryRangeFrom(), -1);
    EXPECT_EQ(device.GetMemoryRangeTo(), -1);
    EXPECT_EQ(device.GetFunctionMask(), 1u);
    EXPECT_EQ(device.GetListCount(), 3u);
    EXPECT_EQ(device.GetListFrequency(0, nullptr), 935'200'000u);
    EXPECT_EQ(device.GetListFrequency(2, nullptr), 935'600'000u);
    // The default is kept as a whole number of timer ticks, so it is not a round figure.
    EXPECT_EQ(device.GetTriggerTimer(), 99'986u) << "2518 whole ticks";
    EXPECT_EQ(device.GetServiceAttempts(), 3);
    EXPECT_EQ(device.GetMenuLockState(6, nullptr), 0);
}

// One setter call and what must be seen after it: answer is -1 below the range, 0 accepted and 1
// above it, and kept is what the getter gives afterwards. For a refused value, kept is therefore
// the default.
struct SetterCase {
    std::string name;
    std::function<std::int32_t(TestDevice&)> set;
    std::int32_t answer;
    std::function<std::int32_t(const TestDevice&)> get;
    std::int32_t kept;
};

TEST(DeviceBaseTest, SettersKeepAcceptedValuesAndTheirLastAnswer) {
    using D = TestDevice;
    // Going by 99,986 for 2518 ticks, a tick is about 39.7. A timer of 480 holds 12 whole ticks,
    // about 476.5, and is read back as 477, while 470 does not reach 12 ticks and is refused.
    const std::vector<SetterCase> cases{
        {"squelch step 0", [](D& d) { return d.SetSquelchStepValue(0); }, -1, &D::GetSquelchStep, 1},
        {"squelch step 11", [](D& d) { return d.SetSquelchStepValue(11); }, 1, &D::GetSquelchStep, 1},
        {"squelch step 10", [](D& d) { return d.SetSquelchStepValue(10); }, 0, &D::GetSquelchStep, 10},
        {"range step 0", [](D& d) { return d.SetRangeStepValue(0); }, -1, &D::GetRangeStep, 1},
        {"memory from -6", [](D& d) { return d.SetMemoryFrom(-6); }, -1, &D::GetMemoryRangeFrom, -1},
        {"memory to 1000", [](D& d) { return d.SetMemoryTo(1000); }, 1, &D::GetMemoryRangeTo, -1},
        {"memory to -5", [](D& d) { return d.SetMemoryTo(-5); }, 0, &D::GetMemoryRangeTo, -5},
        {"mode 6", [](D& d) { return d.SetModeValue(6); }, 1, &D::GetOperatingMode, 0},
        {"mode 5", [](D& d) { return d.SetModeValue(5); }, 0, &D::GetOperatingMode, 5},
        {"scan direction 2", [](D& d) { return d.SetFscanDirection(2); }, 1, &D::GetFscanDirection, 1},
        {"equipment value -1", [](D& d) { return d.SetEquipmentValueField(-1); }, -1, &D::GetEquipmentValue, 0},
        {"equipment mask 300", [](D& d) { return d.SetEquipmentMaskField(300); }, 0, &D::GetEquipmentMask, 300},
        {"scan status 4", [](D& d) { return d.SetScanStatusField(4); }, 1, &D::GetScanStatus, 0},
        {"function mask 2048", [](D& d) { return d.SetFunctionMask(2048); }, 1,
         [](const D& d) { return static_cast<std::int32_t>(d.GetFunctionMask()); }, 1},
        {"trigger timer 470", [](D& d) { return d.SetTriggerTimerValue(470); }, -1,
         [](const D& d) { return static_cast<std::int32_t>(d.GetTriggerTimer()); }, 99'986},
        {"trigger timer 480", [](D& d) { return d.SetTriggerTimerValue(480); }, 0,
         [](const D& d) { return static_cast<std::int32_t>(d.GetTriggerTimer()); }, 477},
        {"trigger timer 80 s", [](D& d) { return d.SetTriggerTimerValue(80'000'000); }, 1,
         [](const D& d) { return static_cast<std::int32_t>(d.GetTriggerTimer()); }, 99'986},
    };
    for (const SetterCase& c : cases) {
        // Each case gets a new device; otherwise a refused value would be compared with what the
        // case before left behind, not with the default.
        TestDevice device;
        EXPECT_EQ(c.set(device), c.answer) << c.name;
        EXPECT_EQ(device.GetLastCheckAnswer(), c.answer) << c.name;
        EXPECT_EQ(c.get(device), c.kept) << c.name;
    }
}

TEST(DeviceBaseTest, SettersWithoutCheckKeepAnyValueAndLeaveTheLastAnswer) {
    TestDevice device;
    // Leaves -1 as the remembered answer, which the last line of the test looks for after the
    // setters without a check.
    device.SetSquelchStepValue(0);
    EXPECT_EQ(device.SetTriggerSourceValue(-7), 0);
    EXPECT_EQ(device.SetAudioRemoteModeValue(13), 0);
    EXPECT_EQ(device.SetDscanFirstChannelValue(250), 0);
    EXPECT_EQ(device.GetTriggerSource(), -7);
    EXPECT_EQ(device.GetAudioRemoteMode(), 13);
    EXPECT_EQ(device.GetDscanFirstChannel(), 250);
    EXPECT_EQ(device.SetMacByte(0x42, 5), 0);
    // The valid byte indexes end at 5. Reading outside them gives 255, which a stored byte could
    // also be, so 255 alone does not tell a caller that the index was wrong.
    EXPECT_EQ(device.SetMacByte(0x43, 6), -1);
    EXPECT_EQ(device.GetMacByte(5), 0x42);
    EXPECT_EQ(device.GetMacByte(6), 255);
    EXPECT_EQ(device.GetMacByte(-1), 255);
    EXPECT_EQ(device.GetLastCheckAnswer(), -1) << "still the squelch step's";
}

TEST(DeviceBaseTest, MenuLocksAreCheckedStateFirstAndUnlockingMenuZeroUnlocksAll) {
    TestDevice device;
    // A valid state with a menu beyond 6 gives -2, apart from the -1 and 1 that speak of the
    // state.
    EXPECT_EQ(device.SetMenuLockState(1, 7), -2);
    EXPECT_EQ(device.SetMenuLockState(2, 7), 1) << "the state is checked first";
    EXPECT_EQ(device.SetMenuLockState(1, 3), 0);
    EXPECT_EQ(device.SetMenuLockState(1, 6), 0);
    // Unlocking menu 3 must leave menu 6 locked. Menu 0 below is the exception and unlocks both
    // together with the rest.
    EXPECT_EQ(device.SetMenuLockState(0, 3), 0);
    EXPECT_EQ(device.GetMenuLockState(3, nullptr), 0);
    EXPECT_EQ(device.GetMenuLockState(6, nullptr), 1);
    EXPECT_EQ(device.SetMenuLockState(0, 0), 0);
    EXPECT_EQ(device.GetMenuLockState(6, nullptr), 0);

    StatusRecord error{};
    // A wrong menu also reads as 0, like an unlocked one; the status record tells the two apart.
    EXPECT_EQ(device.GetMenuLockState(7, &error), 0);
    EXPECT_EQ(error, (StatusRecord{35, 0, 0}));
}

TEST(DeviceBaseTest, TheFrequencyListEndsAtTheLastIndexWritten) {
    TestDevice device;
    // Writing index i makes the count i + 1, so the five writes from 0 to 4 end at 5.
    for (std::int16_t i = 0; i < 5; ++i) ASSERT_EQ(device.SetListFrequencyValue(100'000'000u + i, i), 0);
    EXPECT_EQ(device.GetListCount(), 5u);
    EXPECT_EQ(device.SetListFrequencyValue(200'000'000, 1), 0);
    // Writing index 1 cuts the list to two entries, although indexes 2 to 4 were filled before. A
    // list has to be written in rising order to keep its length.
    EXPECT_EQ(device.GetListCount(), 2u);
    EXPECT_EQ(device.GetListFrequency(1, nullptr), 200'000'000u);

    EXPECT_EQ(device.SetListFrequencyValue(200'000'000, -1), -1);
    // The setter returns -1 for a wrong index and for a wrong frequency alike; the remembered
    // answer shows which it was, 1 here and -1 for the frequency below.
    EXPECT_EQ(device.GetLastCheckAnswer(), 1) << "a negative index counts as above";
    EXPECT_EQ(device.SetListFrequencyValue(9'999, 0), -1);
    EXPECT_EQ(device.GetLastCheckAnswer(), -1);
    // The refused writes, one of them to index 0, must not have shortened the list.
    EXPECT_EQ(device.GetListCount(), 2u);

    EXPECT_EQ(device.SetListCount(50), -1);
    EXPECT_EQ(device.SetListCount(49), 0);
    StatusRecord error{};
    // A wrong index gives frequency 0 and fills the status record.
    EXPECT_EQ(device.GetListFrequency(50, &error), 0u);
    EXPECT_EQ(error, (StatusRecord{35, 0, 0}));
}

TEST(DeviceBaseTest, PredicatesAnswerAsTheSettersDo) {
    struct Case {
        std::uint32_t hertz;
        std::int32_t index;
        std::int32_t answer;
    };
    // The lowest frequency is 10,000 and the highest 3,000,000,000, both included. For the index
    // the signs are the other way round: 50, above the last index 49, gives -1, and a negative one
    // gives 1.
    for (const Case& c : std::vector<Case>{{3'000'000'000, 49, 0},
                                           {3'000'000'001, 0, 1},
                                           {9'999, 0, -1},
                                           {10'000, 50, -1},
                                           {10'000, -1, 1}}) {
        EXPECT_EQ(CDeviceBase::CheckListFrequency(c.hertz, c.index), c.answer) << c.hertz << " " << c.index;
    }
    EXPECT_EQ(CDeviceBase::CheckTriggerTimer(476), -1);
    EXPECT_EQ(CDeviceBase::CheckTriggerTimer(477), 0);
    // Both limits belong to the range: 477 and 79,999,981 are accepted, and their outer neighbours
    // are refused with -1 and 1.
    EXPECT_EQ(CDeviceBase::CheckTriggerTimer(79'999'981), 0);
    EXPECT_EQ(CDeviceBase::CheckTriggerTimer(79'999'982), 1);
    EXPECT_EQ(CDeviceBase::GetMinTriggerTimer(), 477u);
    EXPECT_EQ(CDeviceBase::GetMaxTriggerTimer(), 79'999'981u);
    // State and menu are both wrong here, and the answer is that of the state, in the same order
    // as in the setter.
    EXPECT_EQ(CDeviceBase::CheckMenuLock(-1, 9), -1);
    EXPECT_EQ(CDeviceBase::CheckFeedMode(3), 1);
    // This is the highest mask accepted; the setter test above has 2048 refused.
    EXPECT_EQ(CDeviceBase::CheckFunctionMask(2047), 0);
}

TEST(DeviceBaseTest, ComponentsZeroAndThreeHaveIdentificationTexts) {
    for (const std::int32_t component : {0, 3}) {
        const char* text = CDeviceBase::GetModulePartText(component);
        // Building a string from a null pointer is undefined, so the test must stop here if there
        // is no text.
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text).size(), 12u);
        // Dots at 4 and 9 divide the 12 characters into groups of four, four and two.
        EXPECT_EQ(text[4], '.');
        EXPECT_EQ(text[9], '.');
    }
    // A component without a text gives a null pointer and not an empty string, so callers have to
    // check before they use it.
    EXPECT_EQ(CDeviceBase::GetModulePartText(1), nullptr);
}

}  // namespace
}  // namespace receiver
