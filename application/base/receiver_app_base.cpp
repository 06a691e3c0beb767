#include "application/base/operator_output.h"
#include "application/base/receiver_app_base.h"

#include <cstdio>
#include <string>

#include "links/network/lan_interface.h"
#include "modules/base/module.h"
#include "modules/base/module_registry.h"
#include "modules/board/board_startup.h"
#include "modules/dsp/if_section.h"
#include "receiver/device/device.h"
#include "receiver/startup/receiver_start.h"
#include "remote/server/lan_server.h"
#include "platform/board/time_base.h"
#include "receiver/runtime/time_base.h"

namespace application {
namespace {

constexpr std::int16_t kIfPanoramaFlag = 0;
constexpr std::int16_t kExpansionRamFlag = 3;
constexpr ose::OSTIME kAfterModuleStartMs = 50;

}  // namespace

CReceiverAppBase::CReceiverAppBase() {
    temperatureInterval_.SetPeriod(kTemperatureUs);
    powerInterval_.SetPeriod(kPowerCheckUs);
    flushInterval_.SetPeriod(kFlushUs);
    for (IntervalRecord* interval : {&temperatureInterval_, &powerInterval_, &powerFailStamp_, &flushInterval_}) {
        interval->Restamp();
    }
}

CReceiverAppBase::~CReceiverAppBase() { delete lanServer_; }

std::int32_t CReceiverAppBase::HandleSignal(receiver::CGenericMessage* message) {
    switch (receiver::messageNumberOf(message->signalNumber)) {
        case receiver::SIG_APP_TIMER:
            onAppTimer(message);
            break;
        case receiver::SIG_APP_START:
            // The start-up brings up hardware and links that exist once:
            // a second start message finds them up and is ignored.
            if (!started_) {
                started_ = true;
                TellOperator("receiver application started");
                StartUp();
                device_->RestoreTraceDestination();
                tellRunning();
            }
            break;
        case receiver::SIG_POWER_FAIL:
            onPowerFail();
            break;
        case receiver::SIG_STOP_NOTICE:
            onStopNotice();
            break;
        case links::SIG_INTERFACE_START_REPLY:
            onInterfaceStarted();
            break;
        case links::SIG_ROUTE_UPDATE_REPLY:
            onRouteUpdated();
            break;
        default:
            return 0;
    }
    return CGeneric::HandleSignal(message);
}

void CReceiverAppBase::GetUrgentSignals(receiver::UrgentSignals& list, std::uint32_t maximum) {
    list.count = 0;
    for (const ose::SIGSELECT number :
         {receiver::SIG_APP_TIMER, receiver::SIG_POWER_FAIL, receiver::SIG_STOP_NOTICE}) {
        if (list.count < maximum && list.count < list.numbers.size()) list.numbers[list.count++] = number;
    }
}

void CReceiverAppBase::SetDevice(receiver::CDevice* device) { device_ = device; }

void CReceiverAppBase::AttachModuleRegistry(modules::CModuleRegistry* registry) {
    registry_ = registry;
    hardware_ = registry->GetRxHardware();
}

void CReceiverAppBase::PublishModuleRegistry() { modules::ModuleRegistry = registry_; }

StatusRecord CReceiverAppBase::CheckRequest(const receiver::CParamRequest&) { return {}; }

StatusRecord CReceiverAppBase::CheckBandwidthRequest(const receiver::CParamRequest&) { return {}; }

std::int32_t CReceiverAppBase::OnStartupComplete() {
    PublishSoftwareVersion();
    return 0;
}

void CReceiverAppBase::OnModuleStarted(modules::CModule* module, std::int32_t type) {
    if (type == modules::ModuleType::expansionRam) {
        device_->SetEquipmentFlags(1, kExpansionRamFlag, this);
        device_->RestoreDefaultTraceDestination();
    }
    if (type == modules::ModuleType::ifPanorama) device_->SetEquipmentFlags(1, kIfPanoramaFlag, this);
    const auto element = static_cast<std::int16_t>(type);
    device_->SetModuleStatus(static_cast<std::int16_t>(module->fittedState), element, this);
    device_->StoreModuleLabels((std::string(module->identity.name()) + ":").c_str(), element);
    TellOperator(std::string("module ") + module->identity.name() + " started");
    ose::delay(kAfterModuleStartMs);
}

void CReceiverAppBase::PostPowerFail() {
    powerFailStamp_.Restamp();
    Post(receiver::NewMessage<receiver::CGenericMessage>(receiver::SIG_POWER_FAIL));
}

void CReceiverAppBase::PostStopNotice() {
    Post(receiver::NewMessage<receiver::CGenericMessage>(receiver::SIG_STOP_NOTICE));
}

// The stop's last settings and the save before the power fails are served
// in this process: a measurement in progress would hold them for its
// measure time. Before the start has found the modules there is none.
void CReceiverAppBase::onStopNotice() {
    stopNoticed_ = true;
    if (modules::CDspIfSection* dsp = hardware_->dspIfSection(); dsp != nullptr) dsp->EndMeasurements();
}

// A tick whose handle is stale (a timer of an earlier start) runs no
// monitoring; the flush is due by time alone.
void CReceiverAppBase::onAppTimer(receiver::CGenericMessage* message) {
    if (static_cast<receiver::TimerExpiry*>(message)->handle == appTimer_) {
        MonitorModules();
        receiver::RestartTimer(*receiver::PublishedTimerDriver(), appTimer_, 0);
    }
    flushNonvolatileWhenDue();
}

// The non-volatile image is a host file written straight through: after
// the flush there is no data cache to write back over it.
void CReceiverAppBase::flushNonvolatileWhenDue() {
    if (!flushInterval_.Elapsed()) return;
    FlushNonvolatileImage();
    flushInterval_.Restamp();
}

void CReceiverAppBase::onPowerFail() {
    const std::uint64_t since = board::readTimeBase() - powerFailStamp_.stamp;
    if ((since >> 32) == 0 && receiver::ElapsedMicroseconds(since) <= kPowerFailFlushLimitUs) {
        FlushNonvolatileImage();
    }
    TellOperator("power fail");
    closeSerialLines();
    Halt();
}

void CReceiverAppBase::FlushNonvolatileImage() { receiver::FlushNonvolatile(); }

// The supply is going down: the process stops here for good.
void CReceiverAppBase::Halt() {
    receiver::NoteReceiverLoopHalted();
    ose::stop(ose::current_process());
}

}  // namespace application
