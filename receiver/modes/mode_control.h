#pragma once
// The operating modes and the front panel's main menus follow each other:
// choosing a scan menu on the front panel switches the operating mode, and
// switching the mode from the remote control brings up the mode's menu.
// The mode control keeps this coupling, starts and stops the scan of the
// current mode (INITiate, ABORt and the run keys), honours the menu locks,
// and stands the remote screen (menu 36) in for the menu while the display
// is disabled, remembering the menu to return to.
//
// Modes and their menus: 0 "CW" menu 1, 1 "MSCAN" menu 5, 2 "SWEEP" menu
// 2, 3 "DSCAN" menu 7, 4 "FASTLEVCW" and 5 "LIST" the remote screen. The
// menu in use is element 1 of PAR_MENU_SELECTION (element 0 is the menu
// the front panel asks for); the mode control changes it silently.

#include <cstdint>

#include "receiver/listener/receiver_listener.h"

namespace receiver {

class CDevice;

inline constexpr std::int16_t kMainMenu = 1;
inline constexpr std::int16_t kRemoteScreenMenu = 36;

// The menu lock of a lockable menu (menus 5, 2, 7, 9, 19, 29 have locks 1
// to 6), or -1 for a menu that only lock 0 holds back.
std::int16_t MenuToLockIndex(std::int16_t menu);

class CModeControl {
public:
    explicit CModeControl(CDevice& device) : device_(device) {}

    // Stops the running scan and switches to `mode`; a change that came
    // from the front panel's menu (the receiver object as sender) leaves
    // the menu alone, any other brings up the mode's menu and names the
    // mode to the listeners. Answers 0, or the check's answer for a mode
    // outside 0..5.
    std::int32_t SetOperatingMode(std::int16_t mode, CReceiverListener* sender);
    // Starts the scan of the current mode; answers the check's answer.
    std::int32_t Initiate(std::int16_t value, CReceiverListener* sender);
    // Stops the scan of the current mode.
    std::int32_t Abort(CReceiverListener* sender);
    // The display disabled (on) or enabled again; -2 when the screen is
    // already as asked, or is the mode's own screen (modes 4 and 5).
    std::int32_t SetRemoteScreen(std::int16_t on);
    // The front panel asks for `menu`: a locked menu is refused by
    // selecting the menu in use again; a scan menu switches the mode.
    std::int32_t ApplyMenu(std::int16_t menu);
    // The front panel changed a run parameter: kind 2 the frequency scan,
    // 1 the memory scan, 3 the digital scan.
    std::int32_t UpdateScanState(std::int16_t kind, std::int16_t value);
    // Selects the main menu when no menu has been selected yet.
    void ReturnToMainMenu();
    // The panel's password was typed: the screen asked for while the panel
    // was locked comes up, else the main screen once the start-up screen's
    // time is over.
    void PanelUnlocked(bool startupScreenOver);
    std::uint8_t IsRemoteScreen() const { return remoteScreen_; }

private:
    std::int16_t menuInUse() const;
    void selectMenu(std::int16_t menu);
    std::int16_t menuToShow() const;
    void showWhenUnlocked(std::int16_t menu);
    bool isLocked(std::int16_t menu) const;

    CDevice& device_;
    std::int16_t savedMenu_ = -1;
    // The menu asked for while a password locks the panel (0: none); the
    // lock box stays up over the start-up screen until then.
    std::int16_t menuAfterUnlock_ = 0;
    std::uint8_t remoteScreen_ = 0;
};

}  // namespace receiver
