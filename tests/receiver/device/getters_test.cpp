// The receiver object's getters: read directly in its process and by a
// synchronous request from any other, with the same answer; indexed reads
// checked when a status record is given; a read the store refuses answers
// 0 rather than whatever the result variable held.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "tests/receiver/device/device_fixture.h"

namespace receiver::testing {
namespace {

class GettersTest : public DeviceTest {};

TEST_F(GettersTest, AGetterAnswersTheStoredValueInAndOutsideTheReceiverObjectsProcess) {
    runDevice([&] {
        ASSERT_EQ(change<std::int16_t>(PAR_MGC_LEVEL, 0, {-30}), 0);
        // This value is above 2'147'483'647, the largest signed 32-bit number, so it comes back
        // whole only if the path stays unsigned from the store to the caller.
        ASSERT_EQ(change<std::uint32_t>(PAR_FREQUENCY, 0, {3'000'000'000}), 0);
        ASSERT_EQ(change<std::int16_t>(PAR_LAN_ADDRESS, 0, {10, 20, 30, 40}), 0);
        EXPECT_EQ(device.GetMgcLevel(), -30);
        EXPECT_EQ(device.GetFrequency(), 3'000'000'000u);
        // The four octets are separate elements counted from 0, so index 2 is the third, 30.
        EXPECT_EQ(device.GetLanAddress(2), 30);

        // The results start at 0, which differs from the three expected answers, so a request that
        // brought nothing back would be noticed.
        std::int32_t mgcLevel = 0;
        std::uint32_t frequency = 0;
        std::int32_t octet = 0;
        // The body runs in another process, where the getters must ask by message. The receiver
        // object's process has to serve meanwhile, or the client would wait for its answers.
        inClientProcess([&] {
            mgcLevel = device.GetMgcLevel();
            frequency = device.GetFrequency();
            octet = device.GetLanAddress(2);
        });
        EXPECT_EQ(mgcLevel, -30);
        EXPECT_EQ(frequency, 3'000'000'000u);
        EXPECT_EQ(octet, 30);
    });
}

TEST_F(GettersTest, TheModuleStatesReadInOneGoAreEachModulesOwn) {
    runDevice([&] {
        std::array<std::int16_t, 20> expected{};
        // The states run 0, 1, 2, 3 and start again, so neighbouring modules differ and a read
        // shifted by one element fails.
        for (std::int16_t type = 0; type < 20; ++type) expected[static_cast<std::size_t>(type)] = type % 4;
        ASSERT_EQ(change<std::int16_t>(PAR_MODULE_STATUS, 0, {expected.begin(), expected.end()}), 0);
        std::array<std::int16_t, 20> states{};
        device.GetModuleStatuses(states);
        EXPECT_EQ(states, expected);

        // One buffer is shorter than the twenty modules and one is longer: the getter has to stop
        // at the smaller of the two lengths.
        std::array<std::int16_t, 3> firstThree{};
        std::array<std::int16_t, 24> pastTheLast{};
        // The type % 4 pattern yields no -1, so an element still holding it was not written.
        pastTheLast.fill(-1);
        inClientProcess([&] {
            device.GetModuleStatuses(firstThree);
            device.GetModuleStatuses(pastTheLast);
        });
        EXPECT_EQ(firstThree, (std::array<std::int16_t, 3>{0, 1, 2}));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pastTheLast.begin()));
        EXPECT_EQ(pastTheLast[20], -1) << "nothing is written past the twentieth";
    });
}

TEST_F(GettersTest, AReadFromAnotherProcessIsOneRequestServedByTheReceiverObjectsProcess) {
    runDevice([&] {
        ose::PROCESS client = ose::no_process;
        // The client stays inside this getter until it is answered. The request is received by
        // hand here instead of by the usual serving loop, so that the messages can be counted.
        client = spawn("client", 5, [&] { device.GetSquelchState(); });
        // A selection list starts with its length. The one number in it is the parameter request
        // stamped with this receiver object's index, so other signals stay queued.
        const ose::SIGSELECT request[] = {1, stampedWith(SIG_PARAM_REQUEST, device.ObjectIndex())};
        ose::Signal* signal = ose::receive(request);
        ose::Signal* mine = signal;
        EXPECT_EQ(ose::sender(&mine), client);
        // Serves the request, which lets the client's getter return.
        DispatchSignal(signal);
        // A list of length 0 selects whatever signal comes next.
        const ose::SIGSELECT any[] = {0};
        // Waits up to 10 ms for each further signal and ends when none comes. Signals of other
        // kinds are still dispatched, so the device's own work goes on.
        for (ose::Signal* more = ose::receive_w_tmo(10, any); more != nullptr; more = ose::receive_w_tmo(10, any)) {
            EXPECT_NE(messageNumberOf(more->sig_no), SIG_PARAM_REQUEST) << "a second request";
            DispatchSignal(more);
        }
    });
}

TEST_F(GettersTest, AnIndexOutsideTheParameterFillsTheStatusRecordAndReadsNothing) {
    runDevice([&] {
        // The memory states are indexed 0 to 999, so this fills the last one and 1000 below is the
        // first index outside.
        ASSERT_EQ(change<std::int16_t>(PAR_MEMORY_STATE, 999, {2}), 0);
        StatusRecord status{};
        EXPECT_EQ(device.GetMemoryState(999, &status), 2);
        EXPECT_EQ(status, StatusRecord{});
        // With a status record given, the getter checks the index itself: it fills the record,
        // answers 0 and sends no read to the store, which would otherwise have reported the range.
        EXPECT_EQ(device.GetMemoryState(1000, &status), 0);
        EXPECT_EQ(status, (StatusRecord{35, 0, 0}));
        EXPECT_FALSE(reported(paramdb::UserbaseCode::rangeOutside)) << "the store was not asked";

        std::array<char, 14> name;
        name.fill('#');
        // Emptied again, so that the 35 expected next can only come from the text getter and not
        // from the memory state read before it.
        status = {};
        device.GetAntennaNames(name.data(), 100, &status);
        EXPECT_EQ(status, (StatusRecord{35, 0, 0}));
        EXPECT_EQ(name[0], '#') << "left unwritten";

        // The check depends on the status record. Without one the read goes to the store, which
        // refuses it and reports rangeOutside; the getter still answers 0.
        EXPECT_EQ(device.GetMemoryState(1000, nullptr), 0) << "no check without a status record";
        EXPECT_TRUE(reported(paramdb::UserbaseCode::rangeOutside));
    });
}

TEST_F(GettersTest, ATextGetterCopiesItsElementsFixedLength) {
    runDevice([&] {
        std::array<char, 14> stored{};
        // The text is exactly 14 characters long and fills the element with no room for a
        // terminating zero.
        std::memcpy(stored.data(), "HF LOOP ANT 55", 14);
        // Writes one element at index 5 without an attribute; the 14 is the length of the data in
        // bytes.
        paramdb::ValueDescriptor write{5, 1, nullptr, reinterpret_cast<std::uint8_t*>(stored.data()), 14,
                                       paramdb::ChangeFlag::store};
        ASSERT_EQ(paramdb::userbase_changeValue(PAR_ANTENNA_NAMES, kernel::argumentOf(&write)), 0);
        // Two bytes longer than an element, so a copy that runs past 14 bytes shows at name[14].
        std::array<char, 16> name;
        name.fill('#');
        StatusRecord status{};
        device.GetAntennaNames(name.data(), 5, &status);
        // The store gives up the fourteenth character for a zero: the final 5 is lost and 13
        // characters remain. The explicit length makes the comparison include that zero.
        EXPECT_EQ(std::string(name.data(), 14), std::string("HF LOOP ANT 5\0", 14)) << "as the store keeps it";
        EXPECT_EQ(name[14], '#') << "exactly 14 bytes";
    });
}

// Fills the stack below the caller with a pattern, where a getter's own
// variable will lie.
__attribute__((noinline)) void scribbleOnTheStack() {
    volatile std::uint8_t scribble[4096];
    for (std::uint8_t& byte : const_cast<std::uint8_t(&)[4096]>(scribble)) byte = 0x5A;
}

// The store refuses a read it cannot serve (and reports it); the getter
// then answers 0 and leaves a zeroed text, not what its variable or the
// caller's buffer held before.
TEST_F(GettersTest, ARefusedReadAnswersZero) {
    runDevice([&] {
        // If the getter returned its variable unset, the answer would likely be built from 0x5A
        // bytes instead of 0, so the expectation below cannot pass merely because the stack was
        // clear.
        scribbleOnTheStack();
        EXPECT_EQ(device.GetMemoryFrequency(1000, nullptr), 0u);
        std::array<char, 14> name;
        name.fill('#');
        device.GetAntennaNames(name.data(), 100, nullptr);
        // The text is zeroed over its full 14 bytes, unlike the case with a status record, where
        // the buffer is left as it was.
        EXPECT_EQ(name, (std::array<char, 14>{}));
        EXPECT_TRUE(reported(paramdb::UserbaseCode::rangeOutside));
    });
}

TEST_F(GettersTest, AReadRequestCarriesTheMappedAttributeCodeBack) {
    runDevice([&] {
        // An attribute as it is stored beside the value, and the code the read request is expected
        // to hand back for it.
        struct AttributeCase {
            std::uint8_t attribute;
            std::int16_t code;
        };
        // Attribute 8 maps to 3, 16 to 4 and 0 to 0. Attribute 2 has no code of its own, so the
        // caller's variable keeps its starting value of -7.
        for (const AttributeCase& c : {AttributeCase{8, 3}, AttributeCase{16, 4}, AttributeCase{0, 0},
                                       AttributeCase{2, -7}}) {
            std::uint8_t attribute = c.attribute;
            std::int16_t count = 5;
            paramdb::ValueDescriptor write{0, 1, &attribute, reinterpret_cast<std::uint8_t*>(&count), 2,
                                           paramdb::ChangeFlag::store};
            ASSERT_EQ(paramdb::userbase_changeValue(PAR_FSCAN_COUNT, kernel::argumentOf(&write)), 0);
            std::int16_t value = 0;
            std::int16_t code = -7;
            // The request is given the addresses of value and code and the answer is written
            // there, so both have to outlive the call. It asks for one element of 2 bytes at index
            // 0.
            auto* request = NewMessage<CGetValueRequest>(PAR_FSCAN_COUNT, &value, 2u, std::int16_t{0},
                                                         std::int16_t{1}, &code);
            // The caller still owns the request after the call and deletes it itself.
            device.Call(request);
            DeleteMessage(request);
            EXPECT_EQ(value, 5);
            EXPECT_EQ(code, c.code) << int{c.attribute};
        }
    });
}

}  // namespace
}  // namespace receiver::testing
