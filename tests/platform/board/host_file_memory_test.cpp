/*
 * Checks that a file-backed memory starts out filled with the blank value, keeps its bytes for the
 * next object on the same path, and refuses a file of the wrong size without changing it.
 */
#include "platform/board/host_file_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

class HostFileMemoryTest : public testing::Test {
protected:
    HostFileMemoryTest() { std::filesystem::remove(path); }
    ~HostFileMemoryTest() override { std::filesystem::remove(path); }

    // The process id keeps test programs running at the same time off each other's file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("host_file_memory_" + std::to_string(::getpid()) + ".bin");
};

TEST_F(HostFileMemoryTest, ANewFileIsBlankAndKeepsWhatWasStoredForTheNextRun) {
    {
        board::HostFileMemory memory(path, 64, 0xFF);
        EXPECT_EQ(memory.bytes()[0], 0xFF);
        EXPECT_EQ(memory.bytes()[63], 0xFF);
        memory.bytes()[10] = 0x42;
    }
    EXPECT_EQ(std::filesystem::file_size(path), 64U);
    board::HostFileMemory again(path, 64, 0xFF);
    EXPECT_EQ(again.bytes()[10], 0x42);
    EXPECT_EQ(again.bytes()[11], 0xFF);
}

TEST_F(HostFileMemoryTest, RefusesAFileOfAnotherSizeAndLeavesItAlone) {
    std::ofstream(path) << "not a flash image";
    EXPECT_THROW(board::HostFileMemory(path, 64, 0xFF), std::runtime_error);
    // The 17 characters written above, neither grown to 64 nor cut.
    EXPECT_EQ(std::filesystem::file_size(path), 17U);
}

}  // namespace
