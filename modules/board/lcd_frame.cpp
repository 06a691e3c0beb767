/*
 * Guards one page with one mutex: the writer holds it through LcdFrameAccess, readers copy under
 * it, and the write count tells waiters that a new picture exists.
 */
#include "modules/board/lcd_frame.h"

#include <algorithm>
#include <condition_variable>

namespace modules {
namespace {

struct FramePage {
    std::mutex lock;
    std::condition_variable written;
    std::uint64_t writes = 0;
    std::array<std::uint8_t, kLcdFramePageBytes> bytes{};
};

FramePage& framePage() {
    static FramePage page;
    return page;
}

}  // namespace

LcdFrameSnapshot SnapshotLcdFrame() {
    FramePage& page = framePage();
    const std::lock_guard lock(page.lock);
    LcdFrameSnapshot snapshot{{}, page.writes};
    std::copy_n(page.bytes.begin(), snapshot.picture.size(), snapshot.picture.begin());
    return snapshot;
}

std::uint64_t WaitForLcdFrameWrite(std::uint64_t writes, std::chrono::milliseconds timeout) {
    FramePage& page = framePage();
    std::unique_lock lock(page.lock);
    // The count is tested before sleeping and after each wake-up, so a write that already happened
    // returns at once.
    page.written.wait_for(lock, timeout, [&] { return page.writes > writes; });
    return page.writes;
}

LcdFrameAccess::LcdFrameAccess() : lock_(framePage().lock) {}

LcdFrameAccess::~LcdFrameAccess() {
    ++framePage().writes;
    // The lock is released before the notification, so that woken readers can take it at once.
    lock_.unlock();
    framePage().written.notify_all();
}

std::uint8_t* LcdFrameAccess::page() const { return framePage().bytes.data(); }

}  // namespace modules
