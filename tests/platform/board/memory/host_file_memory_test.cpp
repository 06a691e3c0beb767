/*
 * Exercises a device memory kept in a host file through its whole life: made blank, written,
 * closed and opened again. The refusals are compared by their message, which the helper turns from
 * an exception into a string. Each test works in its own temporary folder, and the full-filesystem
 * case runs in a child process.
 */
#include "platform/board/memory/host_file_memory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/support/small_filesystem.h"
#include "tests/support/temporary_folder.h"

namespace {

using test_support::TemporaryFolder;

// Opens the memory and lets it go again at once, so a successful call leaves the file free. An
// empty answer means it was accepted; exceptions other than runtime_error pass through.
std::string refusal(const std::filesystem::path& path, std::size_t size) {
    try {
        board::HostFileMemory memory(path, size, 0xFF);
    } catch (const std::runtime_error& refused) {
        return refused.what();
    }
    return "";
}

class HostFileMemoryTest : public testing::Test {
protected:
    TemporaryFolder folder{"host_file_memory"};
    const std::filesystem::path path = folder / "memory.bin";
};

TEST_F(HostFileMemoryTest, ANewFileIsBlankAndKeepsWhatWasStoredForTheNextRun) {
    {
        board::HostFileMemory memory(path, 64, 0xFF);
        EXPECT_TRUE(memory.made_blank());
        EXPECT_EQ(memory.bytes()[0], 0xFF);
        EXPECT_EQ(memory.bytes()[63], 0xFF);
        memory.bytes()[10] = 0x42;
    }
    EXPECT_EQ(std::filesystem::file_size(path), 64U);
    board::HostFileMemory again(path, 64, 0xFF);
    EXPECT_FALSE(again.made_blank());
    EXPECT_EQ(again.bytes()[10], 0x42);
    EXPECT_EQ(again.bytes()[11], 0xFF);
}

TEST_F(HostFileMemoryTest, RefusesAFileOfAnotherSizeAndLeavesItAlone) {
    std::ofstream(path) << "not a flash image";
    EXPECT_EQ(refusal(path, 64), path.string() + ": holds 17 bytes, the device has 64");
    EXPECT_EQ(std::filesystem::file_size(path), 17U);
}

// Two programs on one file would overwrite each other's memory.
TEST_F(HostFileMemoryTest, AFileIsRefusedWhileAnotherMemoryHoldsIt) {
    {
        board::HostFileMemory first(path, 64, 0xFF);
        first.bytes()[0] = 0x42;
        EXPECT_EQ(refusal(path, 64), path.string() + ": in use by another program");
        EXPECT_EQ(first.bytes()[0], 0x42);
    }
    // The same path is accepted once the first memory is destroyed, so the hold ends with its
    // owner.
    EXPECT_EQ(refusal(path, 64), "");
}

// Without reserving the space first, the file would be grown sparse and the
// first write into a hole would end the program with SIGBUS.
TEST_F(HostFileMemoryTest, AFullFilesystemIsReportedAndLeavesTheFileEmpty) {
    // Forked so that a SIGBUS would end only the child and reach the parent as a wait status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 64 KB are asked of a filesystem limited to 16 KB, so the reservation has to fail.
        if (!test_support::mountSmallFilesystem(folder.path().c_str(), 16 * 1024)) {
            ::_exit(test_support::kNoSmallFilesystem);
        }
        const std::string refused = refusal(path, 64 * 1024);
        const bool reported = refused.find("cannot reserve 65536 bytes: No space left on device") != std::string::npos;
        ::_exit(reported && std::filesystem::file_size(path) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child's special exit code means that the mount was not possible, which says nothing
    // about the memory and so skips the test.
    if (WIFEXITED(status) && WEXITSTATUS(status) == test_support::kNoSmallFilesystem) {
        GTEST_SKIP() << "this system lets no test mount a filesystem";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << " (" << strsignal(WTERMSIG(status))
                                   << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
