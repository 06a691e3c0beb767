#pragma once
// The receiver application's side of the hardware, as far as the
// application is built: it holds the module registry and its receiver
// hardware controller, publishes the registry for the module code, probes
// the module buses and starts every module at the application's start
// (recording each module's state and label in the receiver object), and
// takes a new receive frequency or demodulation to the hardware.

#include <cstdint>

#include "modules/base/module_registry.h"
#include "modules/controller/rx_hardware.h"
#include "receiver/device/device.h"
#include "receiver/startup/application_start.h"

namespace application {

// Module states as the receiver object keeps them.
namespace ModuleState {
enum : std::int16_t { withoutIdentification = 0, ok = 1, failed = 2, notFitted = 3 };
}

class ReceiverHardware final : public receiver::ApplicationHardware, public modules::ModuleStartObserver {
public:
    // Keeps the registry and fetches its receiver hardware controller.
    void AttachModuleRegistry(modules::CModuleRegistry* registry);
    // Makes the kept registry the one the module code reaches.
    void PublishModuleRegistry();
    void AttachDevice(receiver::CDevice* device) { device_ = device; }

    // The probe, the start of every module, the stored frequency and
    // demodulation tuned.
    void Start() override;
    void Tune(std::uint64_t frequency) override;
    void SetDemodulation(std::int16_t demodulation) override;
    void OnModuleStarted(modules::CModule* module, std::int32_t type) override;
    // One level measurement at the tuned frequency, corrected for the
    // signal path (0.1 dBuV; 2000 for no level).
    std::int32_t MeasureLevel();

    modules::CRxHardware* rxHardware() const { return rxHardware_; }
    bool started() const { return started_; }

private:
    modules::CModuleRegistry* registry_ = nullptr;
    modules::CRxHardware* rxHardware_ = nullptr;
    receiver::CDevice* device_ = nullptr;
    bool started_ = false;
};

// The one application hardware side.
ReceiverHardware& TheReceiverHardware();

}  // namespace application
