// The page of every SCPI command (docs/scpi-commands.md) is what
// scpi_reference writes from the command tree and the firmware's answers:
// a header added, a parameter changed or a default moved in the firmware
// fails this test until the page is written again.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"

namespace scpi_reference_test {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST(ScpiReference, ThePageIsWhatTheCommandTreeAndTheFirmwareSay) {
    test_support::TemporaryFolder folder{"scpi_reference"};
    test_support::ChildProgram::Start start;
    start.arguments = {SCPI_REFERENCE_PROGRAM, FIRMWARE_PROGRAM, (folder / "scpi-commands.md").string()};
    start.errors = folder / "errors.txt";
    test_support::ChildProgram reference(start);
    ASSERT_EQ(reference.wait(std::chrono::seconds(240)), test_support::exited(0))
        << test_support::readText(folder / "errors.txt");
    const std::string written = test_support::readText(folder / "scpi-commands.md");
    const std::string page = test_support::readText(std::string(RECEIVER_SOURCE_DIR) + "/docs/scpi-commands.md");
    const std::vector<std::string> wanted = linesOf(written);
    const std::vector<std::string> found = linesOf(page);
    for (std::size_t n = 0; n < std::max(wanted.size(), found.size()); ++n) {
        const std::string pageLine = n < found.size() ? found[n] : "(the page ends)";
        const std::string firmwareLine = n < wanted.size() ? wanted[n] : "(the firmware's page ends)";
        if (pageLine != firmwareLine) {
            FAIL() << "docs/scpi-commands.md differs at line " << n + 1 << ":\n  page:     " << pageLine
                   << "\n  firmware: " << firmwareLine
                   << "\nwrite it again with: build/release/tools/scpi_reference build/release/programs/firmware "
                      "docs/scpi-commands.md";
        }
    }
}

}  // namespace scpi_reference_test
