#pragma once
// The host's view of the receiver's display panel (firmware --display): a
// thread of its own watches the display frame and the LCD controller and,
// after each change, shows the panel as a person would see it, in a PNG
// or PBM file or as braille text on standard error. Changes are taken at
// most four times a second, the newest state each time; the file is
// replaced whole, so a viewer never reads half a picture.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "modules/board/lcd_frame.h"
#include "platform/board/processor/lcd_controller.h"
#include "platform/bootmon/service_vector.h"

namespace programs {

inline constexpr const char* kTerminalDisplay = "terminal";

// The shortest time between two pictures: a person sees no more; a change
// of colours alone (no frame write) is found by looking again this often.
inline constexpr std::chrono::milliseconds kShortestDisplayInterval{250};

// "terminal", or a file name ending in .png or .pbm.
bool isDisplayTarget(const std::string& target);

// The panel's picture: lit pixels as 1 bits. A panel whose controller is
// off, or shows another page than the frame's, is dark.
bootmon::Picture panelPicture(const modules::LcdFramePicture& frame, const board::LcdController::Panel& panel);

class DisplayView {
public:
    DisplayView(std::string target, const board::LcdController& controller);
    // Stops watching, and shows the panel as it last stood if that is new.
    ~DisplayView();
    DisplayView(const DisplayView&) = delete;
    DisplayView& operator=(const DisplayView&) = delete;

private:
    void watch();
    void showIfChanged();
    void show(const bootmon::Picture& picture);

    const std::string target_;
    const board::LcdController& controller_;
    std::optional<bootmon::Picture> shown_;
    std::string lastFailure_;
    std::mutex lock_;
    std::condition_variable stopping_;
    bool stop_ = false;
    std::thread watcher_;
};

}  // namespace programs
