#pragma once
// The display frame page (LcdFrameBuffer), which the MMU maps at the
// uncached window 0x20000000: the display driver writes it, while the LCD
// controller and the display-picture server read it. On the board they
// need no lock, and a reader may see a frame in the middle of an update.
// Here the readers are other host threads (the picture server's process,
// the host's view of the panel), so the page is kept under a lock: the
// driver writes one whole request at a time through LcdFrameAccess, and a
// reader takes a consistent copy of the picture with SnapshotLcdFrame().
//
// The picture fills the page's first 1920 bytes: 64 rows of 30 bytes, row
// 0 the top row, the most significant bit of a byte the leftmost pixel; a
// set bit is pixel value 1. The rest of the page is not used. The page
// holds zeros until the driver draws.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace modules {

inline constexpr std::uint32_t kLcdFrameWindow = 0x20000000;
inline constexpr std::size_t kLcdFramePageBytes = 4096;
inline constexpr int kLcdFrameWidth = 240;
inline constexpr int kLcdFrameHeight = 64;
inline constexpr std::size_t kLcdFrameBytesPerRow = kLcdFrameWidth / 8;

using LcdFramePicture = std::array<std::uint8_t, kLcdFrameBytesPerRow * kLcdFrameHeight>;

struct LcdFrameSnapshot {
    LcdFramePicture picture;
    // How many writes the frame has taken since the program started.
    std::uint64_t writes;
};

// The frame as it stands between two writes of the driver. Safe from any
// thread.
LcdFrameSnapshot SnapshotLcdFrame();

// Waits until the frame has taken more than `writes` writes, or the time
// has passed; answers the count of writes then. Safe from any thread.
std::uint64_t WaitForLcdFrameWrite(std::uint64_t writes, std::chrono::milliseconds timeout);

// The driver's access to the page through the window: readers wait while
// an access lasts, and a write counts when the access ends. Take one per
// request, and never block in the kernel while holding it.
class LcdFrameAccess {
public:
    LcdFrameAccess();
    ~LcdFrameAccess();
    LcdFrameAccess(const LcdFrameAccess&) = delete;
    LcdFrameAccess& operator=(const LcdFrameAccess&) = delete;

    std::uint8_t* page() const;

private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace modules
