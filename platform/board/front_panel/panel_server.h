#pragma once
// The front panel a person presses from a terminal: a UNIX socket (or a
// pseudo-terminal) on which the panel protocol's lines and raw keys arrive,
// played on the simulated front-panel controller as its keys and knobs,
// so that they reach the firmware over the serial link as the real panel's
// would.
//
// One connection is served at a time; a new one takes over from the one
// before. The panel's own process reads the connection, at a low priority,
// and goes no faster than the link takes the controller's bytes; replies
// go out only as far as the connection takes them at once. A client that
// floods, stops reading or sends garbage costs the firmware nothing else.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/board/front_panel/front_panel_controller.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "platform/ose/ose.h"

namespace board {

class PanelServer {
public:
    static constexpr const char* kTerminal = "pty";

    // `where`: kTerminal for a new pseudo-terminal, else the path of the
    // UNIX socket to make (a stale socket there is replaced; any other file
    // is refused). Throws std::runtime_error with the reason.
    PanelServer(const std::string& where, FrontPanelController& controller);
    ~PanelServer();
    PanelServer(const PanelServer&) = delete;
    PanelServer& operator=(const PanelServer&) = delete;

    // The socket's path or the terminal's name, for the person to connect to.
    const std::string& name() const { return name_; }

    // Creates and starts the panel's process; once, with the kernel built.
    void start();

private:
    void serve();
    void takeConnection(bool wait);
    void closeConnection();
    void take(std::span<const std::uint8_t> bytes);
    void play(const panel::PanelAction& action, std::string& replies);
    void pressKey(std::uint8_t key);
    void say(const std::string& replies);
    void waitForTheLink();

    FrontPanelController& controller_;
    bool terminal_ = false;
    std::string name_;
    int listener_ = -1;
    int connection_ = -1;
    int terminalSlave_ = -1;  // held open, so that the terminal stays up between users
    panel::PanelReader reader_;
    std::optional<std::uint8_t> held_;
};

}  // namespace board
