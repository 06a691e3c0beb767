#include "receiver/device/device.h"

#include "kernel/drivers/driver_table.h"
#include "kernel/drivers/nonvolatile_driver.h"
#include "receiver/front_panel/display_refresh.h"
#include "receiver/listener/listener_table.h"

namespace receiver {

namespace {

CDevice* currentDevice = nullptr;

constexpr std::int16_t kNoChannel = -1;
constexpr std::int16_t kTopChannel = static_cast<std::int16_t>(kMemoryChannels);

// The address of the UDP trace destination is stored as four elements of
// one byte each, the most significant first.
std::uint32_t addressOfOctets(std::int32_t b0, std::int32_t b1, std::int32_t b2, std::int32_t b3) {
    const auto octet = [](std::int32_t value) { return static_cast<std::uint32_t>(value) & 0xFFu; };
    return octet(b0) << 24 | octet(b1) << 16 | octet(b2) << 8 | octet(b3);
}

}  // namespace

CDevice* CurrentDevice() { return currentDevice; }

void SetCurrentDevice(CDevice* device) {
    if (device != nullptr) device->OnBecomeCurrent();
    currentDevice = device;
}

CDevice::CDevice() { currentDevice = nullptr; }

CDevice::~CDevice() = default;

void CDevice::OnAttach(ose::PROCESS) { StartRefreshTimer(); }

bool CDevice::inOwnerProcess() const { return ose::current_process() == OwnerProcess(); }

// Without a timer service, or with every timer in use, the handle stays
// kNoTimer.
void CDevice::startDeviceTimer(TimerHandle* handle, std::uint32_t periodUs, TimerMode mode, ose::SIGSELECT number) {
    TimerDriver* driver = PublishedTimerDriver();
    if (driver == nullptr) {
        *handle = kNoTimer;
        return;
    }
    StartObjectTimer(*driver, handle, periodUs, mode, *this, number);
}

// The refresh timer is a one-shot that keeps its record: the handler
// starts it again after every expiry.
void CDevice::StartRefreshTimer() {
    refreshWanted_ = true;
    startDeviceTimer(&deviceTimer_, kRefreshPeriodUs, TimerMode::keepRecord, SIG_DEVICE_TIMER);
}

void CDevice::StopRefreshTimer() {
    refreshWanted_ = false;
    if (TimerDriver* driver = PublishedTimerDriver(); driver != nullptr) CancelTimer(*driver, deviceTimer_);
    deviceTimer_ = kNoTimer;
}

// A refresh timer that could not be had (every timer was in use) is tried
// again whenever the receiver object has work, so that the values it
// stores are saved and shown once a timer is free again.
void CDevice::ensureRefreshTimer() {
    if (refreshWanted_ && deviceTimer_ == kNoTimer) StartRefreshTimer();
}

void CDevice::RestoreTraceDestination() {
    RestoreDefaultTraceDestination();
    TimerHandle tick = kNoTimer;
    startDeviceTimer(&tick, kDeviceTickUs, TimerMode::oneShot, SIG_DEVICE_TICK);
}

// The destinations live in the expansion RAM: without it there is no
// default destination to restore.
void CDevice::RestoreDefaultTraceDestination() {
    constexpr std::int16_t kExpansionRamFlag = 3;
    if (GetEquipmentFlags(kExpansionRamFlag, nullptr) == 0 || traceSender_ == nullptr) return;
    const std::uint32_t address = addressOfOctets(GetUdpTraceAddress(0), GetUdpTraceAddress(1),
                                                  GetUdpTraceAddress(2), GetUdpTraceAddress(3));
    const auto port = static_cast<std::int16_t>(GetUdpTracePort());
    const auto tags = static_cast<std::uint32_t>(GetUdpTraceTags());
    const auto flags = static_cast<std::uint32_t>(GetUdpTraceFlags());
    traceSender_->SetDefaultDestination(address, port, tags, flags);
}

std::int16_t CDevice::OnStartupComplete(std::int16_t, const paramdb::DrainEvent*) {
    CDevice* device = CurrentDevice();
    if (device == nullptr) return 0;
    device->Init();
    if (CReceiverListener* main = GetListenerTable().slots[0]; main != nullptr) {
        static_cast<ApplicationListener*>(main)->OnStartupComplete();
    }
    return 0;
}

std::int16_t FindNextMemoryChannel(const CDevice& device, std::int16_t channel) {
    for (std::int16_t c = static_cast<std::int16_t>(channel + 1); c >= 0 && c < kTopChannel; ++c) {
        if (device.MemoryScanFlag(static_cast<std::size_t>(c)) != 0) return c;
    }
    return kNoChannel;
}

std::int16_t FindPreviousMemoryChannel(const CDevice& device, std::int16_t channel) {
    const std::int16_t from = channel == kNoChannel ? kTopChannel : channel;
    for (std::int16_t c = static_cast<std::int16_t>(from - 1); c >= 0 && c < kTopChannel; --c) {
        if (device.MemoryScanFlag(static_cast<std::size_t>(c)) != 0) return c;
    }
    return kNoChannel;
}

void FlushNonvolatile() {
    kernel::callDriver(kernel::nonvolatileDriverTable, kernel::DriverOperation::outempty, 0, kernel::kNoArgument);
}

}  // namespace receiver
