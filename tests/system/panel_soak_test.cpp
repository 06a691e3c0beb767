// Keys faster than a person, briefly: scripts/panel-soak.sh floods the
// panel of the firmware with short fixed seeds (keys, knob steps, held keys
// and raw keys) while its remote watcher asks *IDN? on a new connection
// every two seconds. The receiver must answer the watcher within five
// seconds throughout, come out of each flood running with *IDN? as before
// and its panel taking a key, and stop with no system error stored. The
// soak starts no seed after its first minute: a loaded host runs the first
// seed, an idle one both.

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>

#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"

namespace panel_soak_test {

using test_support::ChildProgram;
using test_support::exited;

TEST(PanelSoak, TheReceiverAnswersThroughFloodsOfKeys) {
    test_support::TemporaryFolder folder{"panel_soak"};
    ChildProgram::Start start;
    start.arguments = {"/usr/bin/env", "bash", RECEIVER_SOURCE_DIR "/scripts/panel-soak.sh", "--for", "60", "5", "2",
                       "300", FIRMWARE_PROGRAM};
    start.errors = folder / "errors.txt";
    ChildProgram soak(start);
    const auto ending = soak.wait(std::chrono::minutes(15));
    EXPECT_EQ(ending, exited(0)) << soak.printed() << test_support::readText(folder / "errors.txt");
    EXPECT_NE(soak.printed().find("seed 5: RSS"), std::string::npos) << soak.printed();
    std::cout << soak.printed();
}

}  // namespace panel_soak_test
