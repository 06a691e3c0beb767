// The ring of status messages waiting for the front panel. The receiver
// object shows one message at a time: it stores the message's text and
// raises PAR_MESSAGE_FLAG, and shows the next waiting one when the front
// panel changes PAR_MESSAGE_ACKNOWLEDGE. The ring holds at most 9 waiting
// records; a record equal to one that waits is not queued twice.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "data/modules/user_texts.h"
#include "receiver/device/device.h"

namespace receiver {

namespace {

constexpr std::size_t kMessageBytes = 40;
constexpr std::size_t kRoomForFrequency = 9;
constexpr std::uint32_t kHertzPerMegahertz = 1'000'000;

constexpr std::int32_t nextIndex(std::int32_t index) {
    return (index + 1) % static_cast<std::int32_t>(kStatusRingEntries);
}

bool namesAFrequency(std::uint8_t userText) { return userText == 52 || userText == 53 || userText == 61; }

const char* userText(std::uint8_t index) {
    return index < romdata::kUserTextCount ? romdata::kUserTextTable[index] : "";
}

}  // namespace

// The user text, cut to 39 characters, with the frequency in whole MHz
// where the text names one and leaves room for it, in upper case.
std::array<char, kMessageBytes> StatusMessageText(const StatusRecord& status) {
    std::string text(userText(status.userText));
    text.resize(std::min(text.size(), kMessageBytes - 1));
    if (namesAFrequency(status.userText) && kMessageBytes - text.size() >= kRoomForFrequency) {
        text += std::to_string(status.value / kHertzPerMegahertz) + " MHz";
    }
    std::array<char, kMessageBytes> message{};
    std::transform(text.begin(), text.end(), message.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    return message;
}

void CDevice::PushStatus(const StatusRecord& status) {
    for (std::int32_t i = ringRead_; i != ringWrite_; i = nextIndex(i)) {
        if (statusRing_[static_cast<std::size_t>(i)] == status) return;
    }
    statusRing_[static_cast<std::size_t>(ringWrite_)] = status;
    const std::int32_t written = ringWrite_;
    ringWrite_ = nextIndex(ringWrite_);
    if (ringWrite_ == ringRead_) ringWrite_ = written;
    if (messageShown_ == 0) ShowStatusMessage();
}

void CDevice::ShowStatusMessage() {
    if (ringRead_ == ringWrite_) {
        messageShown_ = 0;
        return;
    }
    const StatusRecord status = statusRing_[static_cast<std::size_t>(ringRead_)];
    ringRead_ = nextIndex(ringRead_);
    StoreMessageText(StatusMessageText(status).data());
    StoreMessageFlag(1);
    messageShown_ = 1;
}

}  // namespace receiver
