/*
 * Turns the LCD frame and the controller's state into a one-bit picture and shows it whenever it
 * differs from the last one. The view's thread waits for a frame write, compares and shows, then
 * rests for an interval; the destructor joins it before a last look. The lock guards only the stop
 * flag, as the last picture and failure are touched by one thread at a time.
 */
#include "programs/firmware_display.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <utility>

#include "modules/board/board_startup.h"
#include "platform/bootmon/picture_output.h"

namespace programs {
namespace {


bool endsWith(const std::string& text, const std::string& ending) {
    // The ending alone does not count: ".png" has no name before it.
    return text.size() > ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

bool isDisplayTarget(const std::string& target) {
    return target == kTerminalDisplay || endsWith(target, ".png") || endsWith(target, ".pbm");
}

bootmon::Picture panelPicture(const modules::LcdFramePicture& frame, const board::LcdController::Panel& panel) {
    bootmon::Picture picture{};
    if (!panel.enabled || panel.frameAddress != modules::LcdFramePage()) return picture;
    const std::uint8_t setLit = panel.lit(1) ? 0xFF : 0x00;
    const std::uint8_t clearLit = panel.lit(0) ? 0xFF : 0x00;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        // If only 1 bits are lit, F0 stays F0; if only 0 bits are, it becomes 0F; if both are, FF.
        picture[i] = static_cast<std::uint8_t>((frame[i] & setLit) | (~frame[i] & clearLit));
    }
    return picture;
}

// The thread starts in the last initializer, so watcher_ must stay the last member.
DisplayView::DisplayView(std::string target, const board::LcdController& controller)
    : target_(std::move(target)), controller_(controller), watcher_([this] { watch(); }) {}

DisplayView::~DisplayView() {
    {
        const std::lock_guard lock(lock_);
        stop_ = true;
    }
    stopping_.notify_all();
    watcher_.join();
    showIfChanged();
}

void DisplayView::watch() {
    std::uint64_t writes = 0;
    std::unique_lock lock(lock_);
    while (!stop_) {
        // Released while waiting and drawing, so that the destructor can set stop_ meanwhile.
        lock.unlock();
        writes = modules::WaitForLcdFrameWrite(writes, kShortestDisplayInterval);
        showIfChanged();
        lock.lock();
        stopping_.wait_for(lock, kShortestDisplayInterval, [this] { return stop_; });
    }
}

void DisplayView::showIfChanged() {
    const bootmon::Picture picture = panelPicture(modules::SnapshotLcdFrame().picture, controller_.panel());
    if (shown_ == picture) return;
    shown_ = picture;
    show(picture);
}

void DisplayView::show(const bootmon::Picture& picture) {
    if (target_ == kTerminalDisplay) {
        std::fprintf(stderr, "\n%s", bootmon::picture_as_text(picture).c_str());
        return;
    }
    const std::filesystem::path path(target_);
    std::filesystem::path partial = path;
    partial += ".part";
    try {
        // The format comes from target_, because the partial file's name ends in .part.
        if (endsWith(target_, ".png")) {
            bootmon::write_png_file(partial, picture);
        } else {
            bootmon::write_pbm_file(partial, picture);
        }
        std::filesystem::rename(partial, path);
        lastFailure_.clear();
    } catch (const std::exception& failure) {
        // Said once until it works again; the receiver runs on regardless.
        if (lastFailure_ != failure.what()) std::fprintf(stderr, "firmware: display view: %s\n", failure.what());
        lastFailure_ = failure.what();
    }
}

}  // namespace programs
