#pragma once
// The number entry read off the display picture as a person reads it: the
// number typed into its window and the labels under the softkeys beside it.

#include <array>
#include <string>

#include "modules/board/lcd_frame.h"
#include "tests/system/panel_picture.h"

namespace programs::testing {

using SoftkeyLabels = std::array<std::string, 6>;

inline const SoftkeyLabels kMainScreenLabels{"M-SCAN", "F-SCAN", "D-SCAN", "RX-CONF", "DISPLAY", "SETUP"};
// Over the main screen: the window's keys, ESCAPE (SK6's) against the
// window's right edge, which reaches five columns into SK6's place, and
// beside the window no label of the screen below.
inline const SoftkeyLabels kNumberEntryLabels{"+/-", "MHZ", "KHZ", "DEL", "ESCAPE", ""};

// The number in the entry window's field (window 16 at (0, 34), the field
// at (40, 4) in it), without its text cursor; empty when none stands there.
inline std::string typedNumber(const modules::LcdFramePicture& frame) {
    constexpr int kEntryFont = 1;
    const PanelPicture entry(frame, kEntryFont);
    for (int top = 36; top <= 44; ++top) {
        std::string row = entry.readRow(40, 159, top);
        std::erase(row, '_');
        if (!row.empty() && row.find_first_not_of("0123456789.+-") == std::string::npos) return row;
    }
    return "";
}

// The labels under the six softkeys; the sixth, the screen's below the
// entry window, stands right of the window's border, which runs down
// through the sixth box.
inline SoftkeyLabels labelsBesideEntry(const modules::LcdFramePicture& frame) {
    const PanelPicture picture(frame);
    SoftkeyLabels read = picture.softkeyLabels();
    for (int top = 54; top <= 56 && read[5].empty(); ++top) {
        const std::string row = picture.readRow(206, 238, top);
        if (!row.empty() && row.find('?') == std::string::npos) read[5] = row;
    }
    return read;
}

}  // namespace programs::testing
