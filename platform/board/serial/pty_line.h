#pragma once
// A serial line's far end bridged to a pseudo-terminal of the host: what the
// channel sends is written to the terminal's master side, and what a user's
// program writes to the terminal (its name is shown to the user) reaches the
// channel. The terminal's own side is held open, so the line stays up
// between users, and kept raw. While the channel listens, a kernel process
// of the line waits for input and hands it to the channel, holding back what
// the channel cannot take yet until a receive buffer is armed again; input
// that came while the channel did not listen is thrown away when it starts.
// Termios settings the peer makes carry what a pseudo-terminal can: an XOFF
// the channel sends stops a peer that set ixon.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/board/processor/channels/scc_uart_channel.h"
#include "platform/ose/ose.h"

namespace board {

using LineInput = std::function<std::size_t(std::span<const std::uint8_t>)>;

class PtyLine final : public SerialLineEnd {
public:
    // Opens the pseudo-terminal; throws when the host gives none.
    explicit PtyLine(LineInput input);
    ~PtyLine() override;
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    std::size_t send(std::span<const std::uint8_t> bytes) override;
    void dropUnread() override;
    void roomForInput() override;
    void listen(bool on) override;
    std::string name() const override { return name_; }

private:
    void serve();
    void forgetProcesses();

    LineInput input_;
    int master_ = -1;
    int held_ = -1;
    std::string name_;
    std::vector<std::uint8_t> waiting_;
    ose::PROCESS process_ = ose::no_process;
    ose::SEMAPHORE* room_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

std::unique_ptr<SerialLineEnd> makePseudoTerminalLine(LineInput input);

}  // namespace board
