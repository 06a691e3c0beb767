#pragma once
// The layout and reading checks of the gallery (tools/gallery/reading_check.h)
// on a running firmware's screens: a record of the drawing kept from
// `start` on, and the faults of the screen that stands when asked. Any test
// on the rack with a display panel can read its screens with it; its
// program links screen_gallery_visits.

#include <memory>
#include <string>
#include <vector>

#include "tests/system/firmware_runner.h"
#include "tools/gallery/drawing_record.h"
#include "tools/gallery/reading_check.h"

namespace programs::testing {

class ScreenReadingWatch {
public:
    explicit ScreenReadingWatch(FirmwareRunner& runner) : runner_(runner) {}
    ScreenReadingWatch(const ScreenReadingWatch&) = delete;
    ScreenReadingWatch& operator=(const ScreenReadingWatch&) = delete;

    // From before the screens to be read are built: the check reads the
    // fields as their last drawing left them.
    void start() {
        runner_.inFirmware([&] { record_ = std::make_unique<gallery::DrawingRecord>(); });
    }
    // Before the firmware ends.
    void stop() {
        runner_.inFirmware([&] { record_.reset(); });
    }
    // What the screen as it stands breaks of the layout and reading rules,
    // one line each; none when it reads whole.
    std::vector<std::string> faults() {
        std::vector<std::string> found;
        runner_.inFirmware([&] { found = gallery::screenFaults(*record_); });
        return found;
    }

private:
    FirmwareRunner& runner_;
    std::unique_ptr<gallery::DrawingRecord> record_;
};

}  // namespace programs::testing
