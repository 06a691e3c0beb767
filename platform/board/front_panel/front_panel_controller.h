#pragma once
// The front-panel controller at the far end of its serial link: it answers
// the host's synchronisation, acknowledges or refuses each frame, answers
// requests, and sends keys, knob steps, flow control and its own events.
// Tests and the console script it: press a key, turn a knob, refuse frames,
// fall silent, answer a request with chosen bytes. Unscripted, it gives its
// firmware version (01.07 of 12 October 1999) and no start-up letter.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "platform/board/front_panel/serial_line.h"

namespace board {

class FrontPanelController : public SerialEnd {
public:
    struct Frame {
        std::uint8_t code;
        std::vector<std::uint8_t> payload;
    };

    FrontPanelController();
    ~FrontPanelController() override;
    FrontPanelController(const FrontPanelController&) = delete;
    FrontPanelController& operator=(const FrontPanelController&) = delete;

    void connect(SerialEnd& host) { transmitter_.connect(&host); }

    // Operator actions and controller output; bytes go out in the order of
    // the calls, behind any answer already waiting.
    // A key held down is sent again, as a repeat, 500 ms after its press
    // and every 100 ms after that until it is released (or another key is
    // pressed); pressed again while it is held: a repeat at once.
    void pressKey(std::uint8_t key);
    void releaseKey(std::uint8_t key);
    void turnKnob(int knob, int step);  // knob 1: -31 to 31, knob 2: -15 to 15
    void sendEvent(std::uint8_t event);  // 0xE0 to 0xFC, not a flow-control byte
    void stopHost();
    void resumeHost();
    void sendBytes(std::span<const std::uint8_t> bytes);
    // Bytes the controller has yet to put on the line.
    std::size_t bytesWaiting() const { return transmitter_.waiting(); }
    // Whether a byte is on the line or waits to go.
    bool sending() const { return transmitter_.busy() || transmitter_.waiting() != 0; }

    // Conduct on the link.
    void refuseFrames(int count);
    // The next `count` requests are answered and then refused at the end mark.
    void refuseAnswers(int count);
    // A silent controller neither hears nor sends anything.
    void setSilent(bool silent);
    // The answer bytes of a request code, announced by `lengthByte` or else
    // by their count. Without one, a request is answered with as many zero
    // bytes as its code asks for.
    void setAnswer(std::uint8_t code, std::vector<std::uint8_t> answer,
                   std::optional<std::uint8_t> lengthByte = std::nullopt);

    // The recent history of the link, oldest first, for tests to read
    // back: at least the newest kRecentFrames frames and kRecentBytes
    // bytes, and never more than twice as many, so that a long run keeps
    // its memory flat.
    static constexpr std::size_t kRecentFrames = 256;
    static constexpr std::size_t kRecentBytes = 2048;
    const std::vector<Frame>& acceptedFrames() const { return accepted_; }
    // The bytes that reached the controller, also while it was silent.
    const std::vector<std::uint8_t>& bytesHeard() const { return heard_; }
    int refusedFrameCount() const { return refused_; }
    int syncAnswerCount() const { return syncAnswers_; }
    int framingErrorCount() const { return framingErrors_; }

    void receiveByte(std::uint8_t byte, const LineSettings& sender) override;

private:
    enum class Reading { code, syncRun, length, payload };
    struct Answer {
        std::vector<std::uint8_t> bytes;
        std::optional<std::uint8_t> lengthByte;
    };

    void readByte(std::uint8_t byte);
    void takeLength(std::uint8_t length);
    void completeFrame();
    bool isWellFormed() const;
    void answer(const Frame& frame);
    void send(std::vector<std::uint8_t> bytes);
    void restartQuietTimer();
    void lineWentQuiet();
    void repeatAfter(std::uint8_t key, std::uint64_t microseconds);
    void stopRepeating();

    SerialTransmitter transmitter_;
    Reading reading_ = Reading::code;
    Frame frame_{};
    std::size_t length_ = 0;
    bool silent_ = false;
    bool hostStopped_ = false;
    int framesToRefuse_ = 0;
    int answersToRefuse_ = 0;
    std::map<std::uint8_t, Answer> answers_;
    std::vector<Frame> accepted_;
    std::vector<std::uint8_t> heard_;
    int refused_ = 0;
    int syncAnswers_ = 0;
    int framingErrors_ = 0;
    std::uint64_t quietTimer_ = 0;
    std::uint64_t repeatTimer_ = 0;
};

}  // namespace board
