// A receiver retuned without end keeps its memory: the simulated board and
// the firmware hold no history that grows with every frequency setting.
// The settings run in the receiver's process in fast virtual time, as the
// remote sessions' settings reach it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <malloc.h>

#include "receiver/device/device.h"
#include "tests/system/firmware_runner.h"
#include "tests/system/in_receiver_loop.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes its allocator has handed out
// and not taken back.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace programs::testing {
namespace {

// The heap bytes in use. The resident size would not do under the address
// sanitizer, whose quarantine keeps freed blocks resident for a while.
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Alternates between two frequencies a small step apart and a third one a
// large step away, so the synthesizer, the pre-tune and the preselector
// are all written.
void retune(int settings) {
    constexpr std::uint32_t kFrequencies[] = {100'000'000, 101'000'000, 433'920'000};
    constexpr int kPerVisit = 1000;
    for (int done = 0; done < settings; done += kPerVisit) {
        InReceiverLoop::run([&] {
            for (int i = done; i < done + kPerVisit; ++i) receiver::TheDevice().SetFrequency(kFrequencies[i % 3], nullptr);
        });
    }
}

TEST(RetuneMemoryTest, AHundredThousandFrequencySettingsLeaveTheMemoryInUseFlat) {
    FirmwareRunner firmware("RetuneMemoryTest");
    std::size_t warm = 0;
    std::size_t after = 0;
    ::testing::internal::CaptureStdout();
    const ose::host::RunResult result = firmware.run([&] {
        firmware.awaitReceiverRunning();
        firmware.inFirmware([&] {
            retune(10'000);
            warm = heapInUse();
            retune(100'000);
            after = heapInUse();
        });
    });
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result.outcome, ose::host::RunOutcome::exit_requested) << result.report << printed;
    EXPECT_LT(after, warm + 1'000'000) << "grew by " << after - warm << " bytes";
}

}  // namespace
}  // namespace programs::testing
