/*
 * Holds the receiver object and runs what surrounds it: the check of the non-volatile marker, the
 * power-fail interrupt process, the out-of-memory process and the marks that show when the
 * receiver loop has come round. A mark is a message posted to an object attached to the loop's
 * process: MarkReceiverLoop sends it, the object's handler runs the given work there, and
 * IsReceiverLoopMarkServed tells when that is done.
 */
#include "receiver/startup/receiver_start.h"

#include <array>

#include "kernel/drivers/nonvolatile_driver.h"
#include "kernel/drivers/nonvolatile_memory_access.h"
#include "platform/byteorder/byte_order.h"
#include "receiver/request/param_request.h"
#include "receiver/listener/application_listener.h"
#include "receiver/runtime/generic.h"

namespace receiver {
namespace {

using kernel::kNoArgument;
using kernel::kWholeModule;

constexpr std::uint32_t kSipend = 0xF0000010;
constexpr std::uint32_t kIrq0Pending = 0x80000000;
constexpr std::size_t kPowerFailStack = 100;
constexpr ose::SIGSELECT SIG_LOOP_MARK = 0xD00FF;

board::RegisterSpace* powerFailBus = nullptr;
CDevice* device = nullptr;

// The non-volatile area is written straight through on this board: there
// are no cache lines to write back after the power-fail entry.
void powerFailBody() {
    powerFailBus->write32(kSipend, kIrq0Pending);
    kernel::nonvolatile_powerFail(kWholeModule, kNoArgument);
    if (ApplicationListener* application = MainApplication(); application != nullptr) application->PostPowerFail();
}

// The object that the receiver loop's marks are posted to, attached to
// the loop's process while a mark is on its way.
class LoopMark final : public CGeneric {
public:
    std::int32_t HandleSignal(CGenericMessage* message) override {
        const bool mark = messageNumberOf(message->signalNumber) == SIG_LOOP_MARK;
        CGeneric::HandleSignal(message);
        if (mark) {
            // served is set after the work, so a caller that sees it true knows the work has
            // finished.
            if (work != nullptr) work();
            served = true;
            Detach(this);
        }
        return 1;
    }
    void GetUrgentSignals(UrgentSignals& list, std::uint32_t maximum) override {
        list.count = 0;
        if (maximum > 0) list.numbers[list.count++] = SIG_LOOP_MARK;
    }
    bool served = true;
    void (*work)() = nullptr;
};

LoopMark& loopMark() {
    static LoopMark mark;
    return mark;
}

}  // namespace

CDevice& TheDevice() {
    if (device == nullptr) device = new CDevice;
    return *device;
}

CDevice& RenewDevice() {
    // The old object goes first, so references taken from TheDevice or an earlier renewal must no
    // longer be used.
    delete device;
    device = new CDevice;
    return *device;
}

std::uint8_t IsNonvolatileMarkerValid() {
    std::array<std::uint8_t, 4> bytes{};
    kernel::NvlRequest request{kernel::kMemoryMapped, kernel::kPowerFailMarkerAddress, 0, 0, 0, 4, bytes.data()};
    // A failed read answers 0, the same as a missing marker.
    if (kernel::nvllib_read_memory_mapped(kWholeModule, kernel::argumentOf(&request)) != kernel::kDone) return 0;
    return byteorder::load_be32(bytes.data()) == kernel::kPowerFailMarker ? 1 : 0;
}

ose::PROCESS CreatePowerFailProcess(board::RegisterSpace& processorBus) {
    // Set before the start, because the process body writes through it; the bus must outlive the
    // process.
    powerFailBus = &processorBus;
    const ose::PROCESS process = ose::create_process(ose::ProcessType::interrupt, kPowerFailName, powerFailBody,
                                                     kPowerFailStack, 0, 0, 0, nullptr, kPowerFailVector);
    ose::start(process);
    return process;
}

void MarkReceiverLoop(void (*work)()) {
    ApplicationListener* application = MainApplication();
    const ose::PROCESS loop = application == nullptr ? ose::no_process : application->OwnerProcess();
    LoopMark& mark = loopMark();
    // Without a loop process, served keeps its value, true at first, so a polling caller is not
    // held up.
    if (loop == ose::no_process) return;
    CGeneric::Detach(&mark);
    mark.Attach(loop);
    if (mark.OwnerProcess() == ose::no_process) return;
    // Both fields are set before the post, since the loop may serve the mark at once.
    mark.served = false;
    mark.work = work;
    mark.Post(NewMessage<CGenericMessage>(SIG_LOOP_MARK));
}

bool IsReceiverLoopMarkServed() { return loopMark().served; }

// Ends the wait for a mark that a halted loop will not serve.
void NoteReceiverLoopHalted() { loopMark().served = true; }

void OutOfMemoryProcessBody() {
    ose::set_fsem(0, ose::current_process());
    CParamRequest* request = nullptr;
    for (;;) {
        ose::wait_fsem(1);
        // Made at the first wake-up and used again for later ones; a receiver object must exist by
        // then.
        if (request == nullptr) request = NewMessage<CParamRequest>();
        CDevice* device = CurrentDevice();
        request->Begin(device);
        request->SetDisplayDisableLabel(kOutOfMemoryText);
        request->SetDisplayEnable(1);
        device->ApplyRequest(request);
    }
}

}  // namespace receiver
