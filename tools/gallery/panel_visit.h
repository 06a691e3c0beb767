#pragma once
// Visits the gallery's screens on the booted firmware as a person at the
// panel would: from the main screen (the start-up screen and the password
// box over it before the main screen comes), by the screen's steps, until
// the screen stands; then its picture is taken and its layout and reading
// checked (tools/gallery/reading_check.h), what the steps set is put back
// and the panel goes back to the main screen (its boxes closed with ESC,
// pages left with ESC, the remote screen with LOCAL).
//
// Runs in a process of the firmware (programs::RunInBootedFirmware).

#include <string>
#include <vector>

#include "platform/bootmon/service_vector.h"
#include "programs/firmware_session.h"
#include "tools/gallery/gallery_screens.h"
#include "tools/gallery/drawing_record.h"

namespace gallery {

struct Visit {
    bool reached = false;  // the screen's menu came up
    bootmon::Picture picture{};  // the display as a person sees it
    std::vector<std::string> faults;  // of its layout, and the system errors raised on the way
    std::vector<std::string> cutByTheList;  // words of a page a choice list over it cuts
};

class PanelVisitor {
public:
    // Watches the drawing from here on; waits until the start-up screen
    // stands.
    explicit PanelVisitor(programs::BootedBoard& booted);

    Visit visit(const GalleryScreen& screen);

private:
    struct Undo {
        Step step;
        std::int32_t previous;
    };

    void settle();
    void awaitMenu(std::int16_t menu);
    // Until the screens show the value the receiver was given.
    void awaitReport(std::int16_t parameter, std::uint16_t element, std::int16_t value);
    void run(const Step& step);
    void putBack();
    void goHome();
    Visit look(const GalleryScreen& screen);

    programs::BootedBoard& booted_;
    DrawingRecord record_;
    std::vector<Undo> undo_;
    bool home_ = false;
};

}  // namespace gallery
