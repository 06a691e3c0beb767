// The receiver object's interface operations whose work comes with the
// device messages, modes and side-effect setters: until that is built they
// do nothing and tell no listener. Each names the kind of work it stands in
// for.

#include "receiver/device/device.h"

namespace receiver {

void CDevice::SetModuleStatus(std::int16_t, std::int16_t, CReceiverListener*) {}  // module status
void CDevice::SetDemodulation(std::int16_t, CReceiverListener*) {}  // side effects
void CDevice::SetSelftest(std::int16_t, std::int16_t, CReceiverListener*, std::int16_t*) {}  // side effects
void CDevice::SetFrequency(std::uint32_t, CReceiverListener*) {}  // side effects
void CDevice::SetSuppressCommand(std::int16_t, CReceiverListener*) {}  // side effects
void CDevice::SetFscanDwell(std::int16_t, std::uint8_t*, CReceiverListener*) {}  // side effects
void CDevice::SetSuppressStart(std::uint32_t, std::int16_t, CReceiverListener*) {}  // side effects
void CDevice::SetSuppressStop(std::uint32_t, std::int16_t, CReceiverListener*) {}  // side effects
void CDevice::SetMscanDwell(std::int16_t, std::uint8_t*, CReceiverListener*) {}  // side effects
void CDevice::SetAntennaNames(const char*, std::int16_t, CReceiverListener*, std::int16_t*) {}  // side effects
void CDevice::SetReset(std::int16_t, CReceiverListener*) {}  // reset
void CDevice::SetTestStart(std::int16_t, CReceiverListener*, std::int16_t*) {}  // side effects
void CDevice::SetAverageTime(std::int16_t, CReceiverListener*) {}  // side effects
void CDevice::SetFunctions(std::uint32_t, CReceiverListener*) {}  // side effects
void CDevice::SetMemoryRangeFrom(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetMemoryRangeTo(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetOperatingMode(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetMscanRun(std::int16_t, CReceiverListener*) {}  // side effects
void CDevice::SetFscanRun(std::int16_t, CReceiverListener*) {}  // side effects
void CDevice::SetReserveSwitch(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::Initiate(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetEquipmentValue(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetEquipmentFlag(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetEquipmentMask(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetScanStatus(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetSquelchStep(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetToneStep(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetMgcStep(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetRangeStep(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetDisplayEnable(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SortMemory(const std::uint8_t*) {}  // device-only state, mode, status or trace
void CDevice::Abort(CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetFeedControl(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetFeedLimit(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::QueryFeed(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetFscanControl(std::int16_t, CReceiverListener*) {}  // side effects
void CDevice::SetMscanControl(std::int16_t, CReceiverListener*) {}  // side effects
void CDevice::SetUdpTrace(const std::uint8_t*, CReceiverListener*, std::intptr_t) {}  // device-only state, mode, status or trace
void CDevice::SetTestLimitMax(std::int16_t, CReceiverListener*) {}  // side effects
void CDevice::SetBatteryTimeAlt(std::int16_t, CReceiverListener*) {}  // side effects
void CDevice::ReportStatus(StatusRecord, CReceiverListener*, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::ReportLevel(std::int16_t, std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::ReportOffset(std::int32_t, std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::ReportFieldStrength(std::int16_t, std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::ReportAmDepth(std::int32_t, std::int32_t, std::int32_t, std::int32_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::ReportFmDeviation(std::int32_t, std::int32_t, std::int32_t, std::int32_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::ReportPmDeviation(std::int16_t, std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::ReportBandwidth(std::int32_t, std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::ReportScanStep(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::ReportScanFlags(std::int32_t, std::int32_t, std::int32_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SendTrace(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::ReportPanorama(std::int32_t, std::int32_t, std::int32_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::FlushTrace(CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetAudioRemoteMode(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetTriggerSlope(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetTriggerSource(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetTriggerTimer(std::uint32_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetListFrequencies(std::uint32_t, std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetDscanFirstChannel(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace
void CDevice::SetFileCommand(std::int16_t, CReceiverListener*) {}  // device-only state, mode, status or trace

// The receiver object is the source of the display refresh, not a
// receiver of it.
void CDevice::RefreshDisplay(std::uint32_t) {}

// The check's answer goes back to the caller; no listener is told.
std::int32_t CDevice::SetMenuLock(std::int16_t state, std::int16_t menu, CReceiverListener*) {
    return SetMenuLockState(state, menu);
}

}  // namespace receiver
