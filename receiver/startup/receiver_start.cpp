#include "receiver/startup/receiver_start.h"

#include <memory>

#include "data/receiver/bandwidth_tables.h"
#include "receiver/device/bandwidth_table.h"
#include "receiver/startup/application_start.h"

namespace receiver {

namespace {

std::unique_ptr<TimerDriver> timerDriver;
CBandwidthTable ifBandwidths;
CBandwidthTable panoramaSpans;

}  // namespace

CDevice& TheDevice() {
    TheReceiverApplication();
    static CDevice device;
    return device;
}

void StartReceiverSide(board::RegisterSpace& processorBus) {
    timerDriver = std::make_unique<TimerDriver>(processorBus);
    timerDriver->InitTimeServer();
    PublishTimerDriver(timerDriver.get());
    ifBandwidths.SetRows(romdata::kIfBandwidthRows);
    panoramaSpans.SetRows(romdata::kIfPanoramaSpanRows);
    IfBandwidthTable = &ifBandwidths;
    IfPanoramaSpanTable = &panoramaSpans;
    CDevice& device = TheDevice();
    SetCurrentDevice(&device);
    device.SetMainListener(&TheReceiverApplication());
}

}  // namespace receiver
