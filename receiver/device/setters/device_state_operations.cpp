// The receiver object's operations that keep no receiver parameter:
// settings of the device-only state, the routing of status records, the
// measurement values and trace blocks the scans and measurements hand to
// the remote clients and the UDP trace sender, the clients' trace
// subscriptions and feed requests, and the file store's busy mark.

#include "receiver/device/device.h"
#include "receiver/device/file_store_link.h"
#include "receiver/listener/listener_table.h"

namespace receiver {

namespace {

// Answered to the requester alone when a trace subscription needs the
// expansion RAM: "Hardware missing", "Expansion Ram not installed".
constexpr StatusRecord kNoExpansionRam{38, 27, 0};
constexpr std::int16_t kExpansionRamFlag = 3;
// The channel code that stands for the current memory channel.
constexpr std::int16_t kCurrentChannel = -2;

}  // namespace

// ---- Device-only settings: the listeners hear of a value the state took ----

#define DEVICE_STATE_SETTING(Operation, Keep, Notify)                                      \
    void CDevice::Operation(std::int16_t value, CReceiverListener* sender) {              \
        if (Keep(value) == 0) Notify;                                                      \
    }
#define NOTIFY_ALL(Operation) NotifyAllListeners(&CReceiverListener::Operation, value, sender)
#define NOTIFY_OTHERS(Operation) NotifyListenersExcept(sender, &CReceiverListener::Operation, value, sender)

DEVICE_STATE_SETTING(SetReserveSwitch, SetReserveValue, NOTIFY_ALL(SetReserveSwitch))
DEVICE_STATE_SETTING(SetEquipmentValue, SetEquipmentValueField, NOTIFY_ALL(SetEquipmentValue))
DEVICE_STATE_SETTING(SetEquipmentFlag, SetEquipmentFlagField, NOTIFY_ALL(SetEquipmentFlag))
DEVICE_STATE_SETTING(SetEquipmentMask, SetEquipmentMaskField, NOTIFY_ALL(SetEquipmentMask))
DEVICE_STATE_SETTING(SetSquelchStep, SetSquelchStepValue, NOTIFY_ALL(SetSquelchStep))
DEVICE_STATE_SETTING(SetToneStep, SetToneStepValue, NOTIFY_ALL(SetToneStep))
DEVICE_STATE_SETTING(SetMgcStep, SetMgcStepValue, NOTIFY_ALL(SetMgcStep))
DEVICE_STATE_SETTING(SetRangeStep, SetRangeStepValue, NOTIFY_ALL(SetRangeStep))
DEVICE_STATE_SETTING(SetAudioRemoteMode, SetAudioRemoteModeValue, NOTIFY_OTHERS(SetAudioRemoteMode))
DEVICE_STATE_SETTING(SetTriggerSlope, SetTriggerSlopeValue, NOTIFY_OTHERS(SetTriggerSlope))
DEVICE_STATE_SETTING(SetTriggerSource, SetTriggerSourceValue, NOTIFY_OTHERS(SetTriggerSource))
DEVICE_STATE_SETTING(SetDscanFirstChannel, SetDscanFirstChannelValue, NOTIFY_OTHERS(SetDscanFirstChannel))

#undef DEVICE_STATE_SETTING
#undef NOTIFY_ALL
#undef NOTIFY_OTHERS

// The trace sender learns of every scan status, also of a refused one.
void CDevice::SetScanStatus(std::int16_t status, CReceiverListener* sender) {
    if (SetScanStatusField(status) == 0) NotifyAllListeners(&CReceiverListener::SetScanStatus, status, sender);
    if (traceSender_ != nullptr) traceSender_->SetScanState(status);
}

void CDevice::SetTriggerTimer(std::uint32_t microseconds, CReceiverListener* sender) {
    if (SetTriggerTimerValue(microseconds) == 0) {
        NotifyListenersExcept(sender, &CReceiverListener::SetTriggerTimer, microseconds, sender);
    }
}

void CDevice::SetListFrequencies(std::uint32_t hertz, std::int16_t index, CReceiverListener* sender) {
    if (SetListFrequencyValue(hertz, index) == 0) {
        NotifyListenersExcept(sender, &CReceiverListener::SetListFrequencies, hertz, index, sender);
    }
}

std::int16_t CDevice::currentChannelFor(std::int16_t channel) const {
    return channel == kCurrentChannel ? static_cast<std::int16_t>(GetMemoryChannel()) : channel;
}

void CDevice::SetMemoryRangeFrom(std::int16_t channel, CReceiverListener* sender) {
    const std::int16_t from = currentChannelFor(channel);
    if (SetMemoryFrom(from) == 0) NotifyListenersExcept(sender, &CReceiverListener::SetMemoryRangeFrom, from, sender);
}

void CDevice::SetMemoryRangeTo(std::int16_t channel, CReceiverListener* sender) {
    const std::int16_t to = currentChannelFor(channel);
    if (SetMemoryTo(to) == 0) NotifyListenersExcept(sender, &CReceiverListener::SetMemoryRangeTo, to, sender);
}

// The check's answer goes back to the caller; no listener is told.
std::int32_t CDevice::SetMenuLock(std::int16_t state, std::int16_t menu, CReceiverListener*) {
    return SetMenuLockState(state, menu);
}

// ---- Status records ----

// To a target listener alone; to the front panel when the receiver object
// is the target; without a target to the front panel and to every other
// listener.
void CDevice::ReportStatus(StatusRecord status, CReceiverListener* sender, CReceiverListener* target) {
    if (target != nullptr && target != this) {
        target->ReportStatus(status, sender, target);
        return;
    }
    PushStatus(status);
    if (target == nullptr) NotifyListenersExcept(sender, &CReceiverListener::ReportStatus, status, sender, nullptr);
}

// ---- Measurement values and trace blocks: the other listeners, then the trace sender ----

void CDevice::ReportLevel(std::int16_t value, std::int16_t status, CReceiverListener* sender) {
    NotifyListenersExcept(sender, &CReceiverListener::ReportLevel, value, status, sender);
    if (traceSender_ != nullptr) traceSender_->PutLevel(value, status);
}

void CDevice::ReportOffset(std::int32_t value, std::int16_t status, CReceiverListener* sender) {
    NotifyListenersExcept(sender, &CReceiverListener::ReportOffset, value, status, sender);
    if (traceSender_ != nullptr) traceSender_->PutFrequencyOffset(value, status);
}

void CDevice::ReportFieldStrength(std::int16_t value, std::int16_t status, CReceiverListener* sender) {
    NotifyListenersExcept(sender, &CReceiverListener::ReportFieldStrength, value, status, sender);
    if (traceSender_ != nullptr) traceSender_->PutFieldStrength(value, status);
}

void CDevice::ReportAmDepth(std::int32_t value, std::int32_t positive, std::int32_t negative, std::int32_t status,
                            CReceiverListener* sender) {
    NotifyListenersExcept(sender, &CReceiverListener::ReportAmDepth, value, positive, negative, status, sender);
    if (traceSender_ != nullptr) traceSender_->PutAm(value, positive, negative, status);
}

void CDevice::ReportFmDeviation(std::int32_t value, std::int32_t positive, std::int32_t negative,
                                std::int32_t status, CReceiverListener* sender) {
    NotifyListenersExcept(sender, &CReceiverListener::ReportFmDeviation, value, positive, negative, status, sender);
    if (traceSender_ != nullptr) traceSender_->PutFm(value, positive, negative, status);
}

void CDevice::ReportPmDeviation(std::int16_t value, std::int16_t status, CReceiverListener* sender) {
    NotifyListenersExcept(sender, &CReceiverListener::ReportPmDeviation, value, status, sender);
    if (traceSender_ != nullptr) traceSender_->PutPm(value, status);
}

void CDevice::ReportBandwidth(std::int32_t value, std::int16_t status, CReceiverListener* sender) {
    NotifyListenersExcept(sender, &CReceiverListener::ReportBandwidth, value, status, sender);
    if (traceSender_ != nullptr) traceSender_->PutBandwidth(value, status);
}

void CDevice::ReportScanStep(std::int16_t value, CReceiverListener* sender) {
    NotifyListenersExcept(sender, &CReceiverListener::ReportScanStep, value, sender);
}

void CDevice::ReportScanFlags(std::int32_t channel, std::int32_t frequency, std::int32_t squelch,
                              CReceiverListener* sender) {
    NotifyListenersExcept(sender, &CReceiverListener::ReportScanFlags, channel, frequency, squelch, sender);
    if (traceSender_ != nullptr) traceSender_->PutChannel(channel, frequency, squelch);
}

void CDevice::SendTrace(std::intptr_t b0, std::intptr_t b1, std::intptr_t b2, std::intptr_t b3, std::intptr_t b4,
                        std::intptr_t b5, std::intptr_t b6, std::intptr_t b7, std::intptr_t b8, std::intptr_t b9,
                        CReceiverListener* sender) {
    NotifyListenersExcept(sender, &CReceiverListener::SendTrace, b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, sender);
    if (traceSender_ != nullptr) traceSender_->SendDscanTrace({b0, b1, b2, b3, b4, b5, b6, b7, b8, b9});
}

void CDevice::ReportPanorama(std::int32_t count, std::intptr_t values, std::int32_t span, CReceiverListener* sender) {
    NotifyListenersExcept(sender, &CReceiverListener::ReportPanorama, count, values, span, sender);
    if (traceSender_ != nullptr) {
        traceSender_->SendIfPanTrace(count, reinterpret_cast<const std::int16_t*>(values), span);
    }
}

void CDevice::FlushTrace(CReceiverListener* sender) {
    NotifyListenersExcept(sender, &CReceiverListener::FlushTrace, sender);
    if (traceSender_ != nullptr) traceSender_->FlushValues();
}

void CDevice::SendAudio(std::int32_t mode, std::int32_t sampleSize, const std::uint8_t* data, std::uint32_t bytes) {
    if (traceSender_ != nullptr) traceSender_->SendAudio(mode, sampleSize, data, bytes);
}

void CDevice::SendListResult(std::int32_t count, const std::int16_t* levels) {
    if (traceSender_ != nullptr) traceSender_->PutLevelBlock(count, levels);
}

void CDevice::EndListResult() {
    if (traceSender_ != nullptr) traceSender_->FlushLevelBlocks();
}

// ---- Trace subscriptions and feed requests ----

// The trace destinations live in the expansion RAM; without it only the
// requester hears why its subscription was refused.
void CDevice::SetUdpTrace(const std::uint8_t* record, CReceiverListener* sender, std::intptr_t argument) {
    if (GetEquipmentFlags(kExpansionRamFlag, nullptr) != 0) {
        if (traceSender_ != nullptr) traceSender_->ApplyRequest(record, argument);
        return;
    }
    ReportStatus(kNoExpansionRam, sender, sender);
}

void CDevice::SetFeedControl(std::int16_t value, CReceiverListener* target) {
    if (target != nullptr) target->SetFeedControl(value, target);
}

void CDevice::SetFeedLimit(std::int16_t value, CReceiverListener* target) {
    if (target != nullptr) target->SetFeedLimit(value, target);
}

void CDevice::QueryFeed(std::int16_t value, CReceiverListener* target) {
    if (target != nullptr) target->QueryFeed(value, target);
}

// ---- File store ----

// Marks a file command in progress on the mounted writable volume; the
// receiver object refuses request records with a file command meanwhile.
void CDevice::SetFileCommand(std::int16_t command, CReceiverListener* sender) {
    if (MarkFileCommand(command != 0)) NotifyListenersExcept(sender, &CReceiverListener::SetFileCommand, command, sender);
}

// The memory channels are kept in their own order; a sort changes nothing.
void CDevice::SortMemory(const std::uint8_t*) {}

// The receiver object is the source of the display refresh, not a
// receiver of it.
void CDevice::RefreshDisplay(std::uint32_t) {}

}  // namespace receiver
