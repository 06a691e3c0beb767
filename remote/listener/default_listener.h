#pragma once
// The base of every remote session object: a listener in one of the
// receiver object's session slots. It keeps the per-session values that
// the receiver object routes back to the session that set them (the
// measurement-function mask and the trace feeds), and the session's
// parameter request: the executor queues every setting of a program
// message in it, and CommitRequest applies them to the receiver object in
// one piece, in the receiver object's process.
//
// The object has no process of its own: its operations run in the
// caller's process (the receiver object's for notifications, the
// session's receive part for the request).

#include <array>
#include <cstdint>

#include "receiver/device/remote_control_links.h"
#include "receiver/status_record.h"

namespace receiver {
class CDevice;
class CParamRequest;
}  // namespace receiver

namespace remote {

class CSessionReaderBase;

// TRACe:FEED:CONTrol values.
inline constexpr std::uint16_t kFeedAlways = 0;
inline constexpr std::uint16_t kFeedSquelch = 1;
inline constexpr std::uint16_t kFeedNever = 2;

class CDefaultListener : public receiver::CRemoteSession {
public:
    ~CDefaultListener() override;

    // The receiver object starts the session in `slot`.
    void Init(receiver::CDevice& device, std::int32_t slot, const std::array<std::uint32_t, 6>& arguments) override;
    virtual void SetSession(receiver::CDevice& device, std::int32_t sessionNumber);
    void AttachDevice(receiver::CDevice* device) { device_ = device; }

    // The connection has ended: the request goes and the receiver object
    // is asked to remove the session.
    virtual void ReleaseSession();
    // The session's receive part; none here.
    virtual CSessionReaderBase* GetReader() const;
    // The command set the session's parser reads headers from; no parser
    // here.
    virtual void SetParserRoot(std::uint16_t) {}

    // The session's request, begun with this listener as its sender;
    // made when there is none.
    receiver::CParamRequest* NewRequest();
    // Applies what the request holds and begins it again; answers the
    // first error of filling it or, winning over that, of applying it.
    receiver::StatusRecord CommitRequest();
    // Before an answer to the client: the settings the session applied
    // since its last answer are shown on the panel, which the client may
    // go to next.
    void ShowSettings();

    // ---- Values routed back to this session ----
    void SetFunctions(std::uint32_t mask, receiver::CReceiverListener* sender) override;
    void SetFeedControl(std::int16_t feed, receiver::CReceiverListener* sender) override;
    void SetFeedLimit(std::int16_t feed, receiver::CReceiverListener* sender) override;
    void QueryFeed(std::int16_t feed, receiver::CReceiverListener* sender) override;

    std::uint32_t FunctionMask() const { return functionMask_; }
    std::uint16_t Concurrent() const { return concurrent_; }
    void SetConcurrent(std::uint16_t concurrent) { concurrent_ = concurrent; }
    // 0 MTRACE, 1 ITRACE, 2 IFPAN.
    std::uint16_t Feed(std::size_t trace) const { return feed_[trace]; }
    receiver::CDevice* Device() const { return device_; }
    std::int32_t SessionNumber() const { return sessionNumber_; }
    receiver::CParamRequest* Request() const { return request_; }

protected:
    // Deletes the request, if any; in the process that owns it.
    void deleteRequest();

    receiver::CDevice* device_ = nullptr;
    receiver::StatusRecord status_{};
    receiver::CParamRequest* request_ = nullptr;
    bool settingsUnshown_ = false;
    std::uint32_t functionMask_ = 1;
    std::uint16_t concurrent_ = 1;
    std::array<std::uint16_t, 3> feed_{kFeedNever, kFeedNever, kFeedNever};
    std::int32_t sessionNumber_ = -1;
};

}  // namespace remote
