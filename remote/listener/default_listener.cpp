// The session object's defaults, its request and its release.

#include "remote/listener/default_listener.h"

#include "receiver/device/device.h"
#include "receiver/request/param_request.h"

namespace remote {

// Keeps one session's link to the receiver object and the request in which its settings collect.
// NewRequest must come before CommitRequest, which applies the collected settings in one go and
// marks them for ShowSettings. ReleaseSession ends the cycle.
CDefaultListener::~CDefaultListener() = default;

void CDefaultListener::Init(receiver::CDevice& device, std::int32_t slot, const std::array<std::uint32_t, 6>&) {
    SetSession(device, slot);
}

void CDefaultListener::SetSession(receiver::CDevice& device, std::int32_t sessionNumber) {
    AttachDevice(&device);
    sessionNumber_ = sessionNumber;
}

CSessionReaderBase* CDefaultListener::GetReader() const { return nullptr; }

receiver::CParamRequest* CDefaultListener::NewRequest() {
    if (request_ == nullptr) {
        request_ = receiver::NewMessage<receiver::CParamRequest>();
    }
    request_->Begin(this);
    return request_;
}

// An empty request is not sent: only the error of filling it is taken
// over. An error of the apply wins over one of the filling.
receiver::StatusRecord CDefaultListener::CommitRequest() {
    status_ = request_->Error();
    if (request_->IsEmpty() != 0) {
        // Clears the error so that the next commit does not report it again.
        request_->ClearError();
        return status_;
    }
    device_->ApplyRequest(request_);
    settingsUnshown_ = true;
    if (request_->Error().errorIndex != 0) {
        status_ = request_->Error();
    }
    request_->Begin(this);
    return status_;
}

void CDefaultListener::ShowSettings() {
    // Without a device the mark stays set, so the settings are still due later.
    if (!settingsUnshown_ || device_ == nullptr) return;
    settingsUnshown_ = false;
    device_->ShowPendingNow();
}

void CDefaultListener::ReleaseSession() {
    // The request goes first, because the receiver object may destroy this session once it is
    // asked to remove it.
    deleteRequest();
    if (device_ != nullptr) {
        device_->ReleaseSession(sessionNumber_);
    }
}

void CDefaultListener::deleteRequest() {
    if (request_ != nullptr) {
        receiver::DeleteMessage(request_);
        // A null pointer lets a second call do nothing and NewRequest make a fresh request.
        request_ = nullptr;
    }
}

void CDefaultListener::SetFunctions(std::uint32_t mask, receiver::CReceiverListener*) { functionMask_ = mask; }

void CDefaultListener::SetFeedControl(std::int16_t feed, receiver::CReceiverListener*) {
    feed_[0] = static_cast<std::uint16_t>(feed);
}

// Carries the ITRACE feed.
void CDefaultListener::SetFeedLimit(std::int16_t feed, receiver::CReceiverListener*) {
    feed_[1] = static_cast<std::uint16_t>(feed);
}

// Stores the IFPAN feed; it answers nothing.
void CDefaultListener::QueryFeed(std::int16_t feed, receiver::CReceiverListener*) {
    feed_[2] = static_cast<std::uint16_t>(feed);
}

}  // namespace remote
