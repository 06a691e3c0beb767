// The built-in test over SCPI on the simulated hardware: the sound default
// rack passes both tests and keeps the user's settings, and a rack with a
// fault in the test path, or a strong signal at the antenna, is told in
// the error queue with the texts the receiver reports.

#include <string>
#include <vector>

#include "platform/board/dsp/signal_path.h"
#include "platform/board/rack/rack_description.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace built_in_test_test {

using net::testing::TcpClient;
using Lines = std::vector<std::string>;

const std::string kNoError = "0,\"No error\"\r\n";

board::RackDescription rackFile(const std::string& name) {
    return board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/" + name);
}

// Every queued error of the test, oldest first; the reports of a failed
// module's own supervision ("Component failure"), which come when they
// come, are left out.
Lines queuedErrors(TcpClient& client) {
    Lines errors;
    for (std::string error = ask(client, "SYST:ERR?"); error != kNoError && errors.size() < 12;
         error = ask(client, "SYST:ERR?")) {
        if (!error.starts_with("10,")) errors.push_back(error);
    }
    return errors;
}

std::string hardwareError(const std::string& text) { return "-240,\"Hardware error;" + text + "\"\r\n"; }

using BuiltInTest = ScpiFirmwareTest;

TEST_F(BuiltInTest, TheSoundReceiverPassesBothTestsAndKeepsItsSettings) {
    Lines answers;
    Lines errors;
    runWithClient([&] {
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        firmware.awaitReceiverRunning();
        answers.push_back(ask(client, "FREQ 145.5 MHz;:BAND 15000;:DEM FM;:FREQ?;BAND?;DEM?"));
        answers.push_back(ask(client, "*TST?"));
        answers.push_back(ask(client, "TEST? LONG,REP"));
        errors = queuedErrors(client);
        answers.push_back(ask(client, "FREQ?;BAND?;DEM?"));
    });
    EXPECT_EQ(answers, (Lines{"145500000;15000;FM\r\n", "0\r\n", "0\r\n", "145500000;15000;FM\r\n"}))
        << "the tests leave the settings";
    EXPECT_EQ(errors, Lines{});
}

struct FaultyRack {
    const char* file;
    const char* query;
    Lines errors;
};

class BuiltInTestOnFaultyRacks : public ScpiFirmwareTest, public ::testing::WithParamInterface<FaultyRack> {};

TEST_P(BuiltInTestOnFaultyRacks, TheErrorQueueTellsWhatFailed) {
    std::string name = GetParam().file;
    name = "built_in_test_" + name.substr(0, name.find('.'));
    FirmwareRunner runner(name, rackFile(GetParam().file));
    std::string answer;
    Lines errors;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        answer = ask(client, GetParam().query);
        errors = queuedErrors(client);
    });
    EXPECT_EQ(answer, "1\r\n");
    EXPECT_EQ(errors, GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Racks, BuiltInTestOnFaultyRacks,
    ::testing::Values(
        FaultyRack{"weak-test-generator.rack", "TEST? LONG,REP",
                   {hardwareError("Level too low at 1920 MHz"), hardwareError("Level too low at 1984 MHz"),
                    hardwareError("Level too low at 2048 MHz"), hardwareError("Level too low at 2112 MHz"),
                    hardwareError("More than 4 frequencies out of range")}},
        FaultyRack{"one-bad-frequency.rack", "TEST? LONG,REP", {hardwareError("Level too low at 1024 MHz")}},
        FaultyRack{"failing-tuning-voltage.rack", "*TST?", {hardwareError("Synthesizer unlocked at 128 MHz")}}),
    [](const ::testing::TestParamInfo<FaultyRack>& each) {
        std::string name = each.param.file;
        name = name.substr(0, name.find('.'));
        std::erase(name, '-');
        return name;
    });

// A carrier 57 dB above the test level at the test point near 100 MHz: the
// test cannot tell the generator from it, and says so.
TEST_F(BuiltInTest, AStrongSignalAtTheTestPointMakesTheTestImpossible) {
    std::string answer;
    Lines errors;
    runWithClient([&] {
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        firmware.awaitReceiverRunning();
        firmware.inFirmware([&] {
            board::SignalScene scene = firmware.board().signalPath().scene();
            scene.carriers.push_back({.frequencyHz = 128e6, .levelDbuv = 90});
            firmware.board().signalPath().setScene(scene);
        });
        answer = ask(client, "*TST?");
        errors = queuedErrors(client);
    });
    EXPECT_EQ(answer, "1\r\n");
    EXPECT_EQ(errors, Lines{hardwareError("Test not possible, ant. signal too strong")});
}

}  // namespace built_in_test_test
}  // namespace programs::testing
