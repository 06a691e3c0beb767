/*
 * Simulates the device end of a serial link. Bytes from the host pass through receiveByte into a
 * state machine that gathers code, length and payload; completeFrame then refuses the frame or
 * records it and has it answered. A quiet timer, restarted by the bytes that arrive, ends
 * synchronisation runs and broken frames. Answers, keys, knob steps and events share one way out,
 * send, which drops them while the controller is silent. The two timers call back into the object,
 * with 0 as the id of a timer that is not set.
 */
#include "platform/board/front_panel/front_panel_controller.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/board/front_panel/front_panel_link.h"
#include "platform/ose/ose_host.h"

namespace board {
namespace {

namespace link = frontpanel_link;

// A line quiet for this many byte times ends a run of synchronisation bytes
// (which is then answered) or a frame cut short (which is dropped).
constexpr std::uint64_t kQuietByteTimes = 3;

// The controller's key repeat: the first repeat of a held key, and the
// time between the repeats that follow.
constexpr std::uint64_t kRepeatDelayUs = 500'000;
constexpr std::uint64_t kRepeatPeriodUs = 100'000;

// Appends to a history that keeps the newest `recent` items: past twice
// that, the older half goes at once, so each item is moved at most once.
template <typename Item>
void record(std::vector<Item>& history, Item item, std::size_t recent) {
    // Trimming comes before the append, so the size stays within twice `recent`: with 256, a
    // history of 512 is cut to 256 and the new item makes 257.
    if (history.size() >= 2 * recent) {
        history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(recent));
    }
    history.push_back(std::move(item));
}

// A step travels as a sign bit and a magnitude beside the knob's base, in bits that do not
// overlap: -3 on knob 1 is 0x80 | 0x20 | 3 = 0xA3, and -5 on knob 2 is 0xC0 | 0x10 | 5 = 0xD5.
std::uint8_t knobByte(int knob, int step) {
    const int magnitude = std::abs(step);
    if (knob == 1 && magnitude <= link::kKnob1LargestStep) {
        return static_cast<std::uint8_t>(link::kFirstKnob1Step | (step < 0 ? link::kKnob1Negative : 0) | magnitude);
    }
    if (knob == 2 && magnitude <= link::kKnob2LargestStep) {
        return static_cast<std::uint8_t>(link::kFirstKnob2Step | (step < 0 ? link::kKnob2Negative : 0) | magnitude);
    }
    throw std::invalid_argument("no such knob step");
}

// The controller's own firmware: its version at byte 0 and its date
// (day, month, year) at byte 10 of the 29-byte answer.
constexpr std::uint8_t kVersionRequest = 0;
constexpr std::string_view kVersion = "01.07";
constexpr std::string_view kVersionDate = "12.10.1999";

// The 29 bytes match the answer length that the message table gives for request 0. Those outside
// the two texts stay spaces.
std::vector<std::uint8_t> firmwareVersion() {
    std::vector<std::uint8_t> answer(29, ' ');
    std::copy(kVersion.begin(), kVersion.end(), answer.begin());
    std::copy(kVersionDate.begin(), kVersionDate.end(), answer.begin() + 10);
    return answer;
}

}  // namespace

FrontPanelController::FrontPanelController() : transmitter_(k9600Baud8N1) { setAnswer(kVersionRequest, firmwareVersion()); }

// Both timer callbacks capture this, so a timer left pending would run on a destroyed object.
FrontPanelController::~FrontPanelController() {
    if (quietTimer_ != 0) ose::host::cancel_timer(quietTimer_);
    stopRepeating();
}

// The key number itself is the byte sent. Arming the repeat also ends that of a key pressed
// earlier, as there is one repeat timer.
void FrontPanelController::pressKey(std::uint8_t key) {
    if (key >= link::kKeyCount) throw std::invalid_argument("no such key");
    send({key});
    repeatAfter(key, kRepeatDelayUs);
}

void FrontPanelController::releaseKey(std::uint8_t key) {
    if (key >= link::kKeyCount) throw std::invalid_argument("no such key");
    // Stopping first keeps a repeat from following the release byte, which for key 5 is 0x40 + 5 =
    // 0x45.
    stopRepeating();
    send({static_cast<std::uint8_t>(link::kFirstKeyRelease + key)});
}

// The host's key map decides which keys report their repeats.
void FrontPanelController::repeatAfter(std::uint8_t key, std::uint64_t microseconds) {
    stopRepeating();
    repeatTimer_ = ose::host::add_timer(ose::host::now_us() + microseconds, [this, key] {
        // This timer has fired, so its id is cleared before repeatAfter runs; otherwise
        // stopRepeating would cancel an id that is no longer pending.
        repeatTimer_ = 0;
        send({key});
        repeatAfter(key, kRepeatPeriodUs);
    });
}

void FrontPanelController::stopRepeating() {
    if (repeatTimer_ != 0) ose::host::cancel_timer(repeatTimer_);
    repeatTimer_ = 0;
}

void FrontPanelController::turnKnob(int knob, int step) { send({knobByte(knob, step)}); }

void FrontPanelController::sendEvent(std::uint8_t event) {
    // The upper limit keeps out the acknowledge, refuse and synchronisation bytes. The
    // flow-control bytes must go through stopHost and resumeHost, which keep hostStopped_ in step
    // with what the host was told.
    if (event < link::kFirstEvent || event > link::kLastEvent || event == link::kClearToSend ||
        event == link::kStopSending) {
        throw std::invalid_argument("not a controller event");
    }
    send({event});
}

void FrontPanelController::stopHost() {
    // While this is set, lineWentQuiet keeps a half-received frame, since a host told to stop may
    // pause in the middle of one.
    hostStopped_ = true;
    send({link::kStopSending});
}

void FrontPanelController::resumeHost() {
    hostStopped_ = false;
    send({link::kClearToSend});
}

void FrontPanelController::sendBytes(std::span<const std::uint8_t> bytes) {
    send(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void FrontPanelController::refuseFrames(int count) { framesToRefuse_ = count; }

void FrontPanelController::refuseAnswers(int count) { answersToRefuse_ = count; }

void FrontPanelController::setSilent(bool silent) {
    silent_ = silent;
    // Forgetting a partial frame or synchronisation run also leaves a quiet timer that is still
    // pending with nothing to answer.
    reading_ = Reading::code;
    if (silent_) transmitter_.dropWaiting();
}

void FrontPanelController::setAnswer(std::uint8_t code, std::vector<std::uint8_t> answer,
                                     std::optional<std::uint8_t> lengthByte) {
    answers_[code] = Answer{std::move(answer), lengthByte};
}

void FrontPanelController::receiveByte(std::uint8_t byte, const LineSettings& sender) {
    record(heard_, byte, kRecentBytes);
    if (silent_) return;
    // Bytes sent with other line settings count as framing errors and cost the frame in progress;
    // the next good byte is read as a code.
    if (!(sender == transmitter_.settings())) {
        ++framingErrors_;
        reading_ = Reading::code;
        return;
    }
    restartQuietTimer();
    readByte(byte);
}

void FrontPanelController::readByte(std::uint8_t byte) {
    switch (reading_) {
        case Reading::code:
            frame_ = Frame{byte, {}};
            // The first 0xFF may open a run or be a code, and the next byte decides: 0xFF 0x00 is
            // message 255 with an empty payload, the code still held in frame_.
            reading_ = byte == link::kSync ? Reading::syncRun : Reading::length;
            break;
        case Reading::syncRun:
            // A synchronisation byte followed by anything but another one was
            // the code byte of message 255.
            if (byte != link::kSync) takeLength(byte);
            break;
        case Reading::length:
            takeLength(byte);
            break;
        case Reading::payload:
            frame_.payload.push_back(byte);
            if (frame_.payload.size() == length_) completeFrame();
            break;
    }
}

void FrontPanelController::takeLength(std::uint8_t length) {
    length_ = length;
    reading_ = Reading::payload;
    // An empty payload brings no further byte that could complete the frame, so it is completed
    // here.
    if (length_ == 0) completeFrame();
}

void FrontPanelController::completeFrame() {
    reading_ = Reading::code;
    if (framesToRefuse_ > 0 || !isWellFormed()) {
        // A malformed frame also uses up one of the scripted refusals.
        if (framesToRefuse_ > 0) --framesToRefuse_;
        ++refused_;
        send({link::kRefuse});
        return;
    }
    record(accepted_, frame_, kRecentFrames);
    answer(frame_);
}

// An unknown code, a payload of the wrong size or an answer too long for one length byte gets the
// frame refused. Message 257 arrives as 0x10 and is measured by the row of message 16, which gives
// the same lengths.
bool FrontPanelController::isWellFormed() const {
    const auto lengths = link::messageLengths(frame_.code, frame_.payload);
    return lengths && lengths->send == frame_.payload.size() && lengths->answer <= link::kLongestFrame;
}

// Needs a frame that passed isWellFormed, because the lengths are dereferenced unchecked. An
// unscripted request 34 yields 0xFD, 3, three zero bytes and 0xFD; a command yields the single
// 0xFD.
void FrontPanelController::answer(const Frame& frame) {
    std::vector<std::uint8_t> reply{link::kAcknowledge};
    if (!link::isCommand(frame.code)) {
        const auto scripted = answers_.find(frame.code);
        const Answer answer =
            scripted != answers_.end()
                ? scripted->second
                : Answer{std::vector<std::uint8_t>(link::messageLengths(frame.code, frame.payload)->answer), {}};
        reply.push_back(answer.lengthByte.value_or(static_cast<std::uint8_t>(answer.bytes.size())));
        reply.insert(reply.end(), answer.bytes.begin(), answer.bytes.end());
        // Only the end mark changes, after the full answer has been given; commands do not use up
        // the count.
        const bool refuse = answersToRefuse_ > 0;
        if (refuse) --answersToRefuse_;
        reply.push_back(refuse ? link::kRefuse : link::kAcknowledge);
    }
    send(std::move(reply));
}

void FrontPanelController::send(std::vector<std::uint8_t> bytes) {
    if (!silent_) transmitter_.send(bytes);
}

void FrontPanelController::restartQuietTimer() {
    if (quietTimer_ != 0) ose::host::cancel_timer(quietTimer_);
    // At 9600 baud a byte with its start and stop bits takes 10 bit times, so three bytes are
    // about 3.1 ms.
    const std::uint64_t quiet = kQuietByteTimes * byteTimeUs(transmitter_.settings());
    quietTimer_ =
        ose::host::add_timer(ose::host::now_us() + quiet, [this] { lineWentQuiet(); }, ose::host::HostWake::with_tick);
}

void FrontPanelController::lineWentQuiet() {
    quietTimer_ = 0;
    // A run gets one 0xFF back, whatever its length, and is answered even while the host is
    // stopped.
    if (reading_ == Reading::syncRun) {
        ++syncAnswers_;
        send({link::kSync});
        reading_ = Reading::code;
    } else if (!hostStopped_) {
        reading_ = Reading::code;
    }
}

}  // namespace board
