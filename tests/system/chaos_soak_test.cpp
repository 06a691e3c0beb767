// Everything at once, briefly: scripts/chaos-soak.py runs the firmware for
// one fixed seed with random front-panel keys, SCPI clients (rude ones
// among them), the web servers and a UDP trace destination at the same
// time. The receiver must come out of it running, *IDN? as before, its
// panel taking a key and its error store free of system errors.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"

namespace chaos_soak_test {

using test_support::ChildProgram;
using test_support::exited;

TEST(ChaosSoak, TheReceiverComesThroughKeysCommandsAndPeersAtOnce) {
    test_support::TemporaryFolder folder{"chaos_soak"};
    ChildProgram::Start start;
    start.arguments = {"/usr/bin/env", "python3", RECEIVER_SOURCE_DIR "/scripts/chaos-soak.py",
                       "--firmware", FIRMWARE_PROGRAM, "--first-seed", "7", "--seeds", "1", "--duration", "6",
                       "--clients", "2", "--work", folder.path().string()};
    start.errors = folder / "errors.txt";
    ChildProgram soak(start);
    const auto ending = soak.wait(std::chrono::minutes(4));
    EXPECT_EQ(ending, exited(0)) << soak.printed() << test_support::readText(folder / "errors.txt");
    EXPECT_NE(soak.printed().find("seed 7: ok;"), std::string::npos) << soak.printed();
}

}  // namespace chaos_soak_test
