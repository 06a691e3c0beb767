// Everything at once, briefly: scripts/chaos-soak.py runs the firmware for
// one fixed seed with random front-panel keys, SCPI clients (rude ones
// among them), the web servers and a UDP trace destination at the same
// time. The receiver must come out of it running, *IDN? as before, its
// panel taking a key and its error store free of system errors, and stop
// within 5 s of SIGINT with status 0.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"

namespace chaos_soak_test {

using test_support::ChildProgram;
using test_support::exited;

// One seed of the soak, with `blocksTaken` of the framework's message
// blocks kept out of use (RAM_BLOCKS_TAKEN), so that its memory runs short.
void soakOneSeed(int seed, int blocksTaken) {
    test_support::TemporaryFolder folder{"chaos_soak"};
    ChildProgram::Start start;
    start.arguments = {"/usr/bin/env", "python3", RECEIVER_SOURCE_DIR "/scripts/chaos-soak.py",
                       "--firmware", FIRMWARE_PROGRAM, "--first-seed", std::to_string(seed), "--seeds", "1",
                       "--duration", "6", "--clients", "2", "--work", folder.path().string()};
    start.environment = {"RAM_BLOCKS_TAKEN=" + std::to_string(blocksTaken)};
    start.errors = folder / "errors.txt";
    ChildProgram soak(start);
    const auto ending = soak.wait(std::chrono::minutes(4));
    EXPECT_EQ(ending, exited(0)) << soak.printed() << test_support::readText(folder / "errors.txt");
    const std::string ok = "seed " + std::to_string(seed) + ": ok;";
    EXPECT_NE(soak.printed().find(ok), std::string::npos) << soak.printed();
}

TEST(ChaosSoak, TheReceiverComesThroughKeysCommandsAndPeersAtOnce) { soakOneSeed(7, 0); }

// With 40 of the 128 blocks taken, the area runs full under the keys and
// clients: the panel must still take keys, the store answer and the stop
// end in order.
TEST(ChaosSoak, TheReceiverComesThroughThemWithItsMemoryShort) { soakOneSeed(7, 40); }

}  // namespace chaos_soak_test
