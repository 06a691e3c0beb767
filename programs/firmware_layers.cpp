#include "programs/firmware_layers.h"

#include <algorithm>
#include <string>

#include "application/base/receiver_app_base.h"
#include "application/base/operator_output.h"
#include "application/startup/receiver_startup.h"
#include "data/screens/navigation/key_automata.h"
#include "data/sequences/stored_sequences.h"
#include "links/channel/smc_uart_driver.h"
#include "links/network/inet_stack.h"
#include "links/ppp/ppp_link.h"
#include "links/serial/serial_router.h"
#include "links/web/picture_server.h"
#include "links/web/web_file_server.h"
#include "extension/framework_modules.h"
#include "modules/board/board_startup.h"
#include "modules/board/lcd_frame.h"
#include "paramdb/store/userbase.h"
#include "platform/net/dotted_quad.h"
#include "programs/firmware_board.h"
#include "receiver/front_panel/display_refresh.h"
#include "receiver/startup/event_loop.h"
#include "receiver/startup/receiver_start.h"
#include "remote/listener/remote_listener.h"
#include "remote/udp_trace/udp_trace_sender.h"

namespace programs {
namespace {

constexpr std::size_t kStartStack = 8192;
constexpr ose::OSPRIORITY kStartPriority = 1;
constexpr std::size_t kOutOfMemoryStack = 200;
constexpr ose::OSPRIORITY kOutOfMemoryPriority = 0;

// The Extension's shutdown: it switches off what must not come back on at
// the next start, then ends the dispatcher loop.
constexpr kernel::CallIdentifier kOrderlyStop{129, 4};

bool isParameterStoreRunning() { return paramdb::userbase_systemState() == paramdb::SystemState::running; }

// The receiver runs once its application has started the modules and its
// tick.
bool isReceiverRunning() {
    const auto* application = dynamic_cast<const application::CReceiverAppBase*>(receiver::MainApplication());
    return application != nullptr && application->appTimer() != receiver::kNoTimer;
}

// The changes that wait for their refresh countdown (a fifth of a second
// after the first) are saved in the receiver's loop before the power
// fails, as the memory takes no more writes after the power-fail
// interrupt. A loop that does not come to it within half a second (busy
// with a long built-in test) loses them, as a failing supply would.
constexpr int kLongestSaveWaitTicks = 50;
constexpr ose::OSTIME kTickMs = 10;

void savePendingValues() {
    receiver::MarkReceiverLoop(receiver::SavePendingParameters);
    for (int tick = 0; tick < kLongestSaveWaitTicks && !receiver::IsReceiverLoopMarkServed(); ++tick) {
        ose::delay(kTickMs);
    }
}

// An orderly stop ends the run as a failing supply does, once what the
// receiver holds for the memory is saved: the board's power-fail interrupt
// runs the power-fail process, and the shutdown waits until the receiver's
// loop has served the notice it posted to the application (the mark posted
// after it comes back only then).
void failPower() {
    savePendingValues();
    FailBoardPower();
    receiver::MarkReceiverLoop();
}

void announceStop() {
    if (receiver::ApplicationListener* application = receiver::MainApplication(); application != nullptr) {
        application->PostStopNotice();
    }
}

// Every new UDP trace destination is told, so that the operator sees
// where a remote client sends the receiver's traces and audio.
void reportTraceDestination(std::size_t destination, std::uint32_t address, std::uint16_t port) {
    application::TellOperator("UDP trace destination " + std::to_string(destination) + " at " +
                              net::DottedQuad(address) + ", port " + std::to_string(port));
}

void registerLayers() {
    extension::registerFrameworkModules();
    remote::InstallRemoteControlLinks();
    remote::SetTraceDestinationReporter(reportTraceDestination);
}

}  // namespace

kernel::FirmwareLayers firmwareLayers() {
    return {registerLayers,
            &romdata::kStoredSequences,
            &receiver::eventLoopDescriptor,
            isParameterStoreRunning,
            application::StartReceiverSide,
            failPower,
            receiver::IsReceiverLoopMarkServed,
            isReceiverRunning,
            &romdata::kKeyAutomata,
            links::channel::SmcUartInstall,
            kOrderlyStop,
            announceStop};
}

namespace {

// The picture server's view of the display: the display driver's frame,
// copied in one piece between two of the driver's writes.
static_assert(std::tuple_size_v<modules::LcdFramePicture> == links::web::kFrameBytes);
void copyDisplayFrame(std::uint8_t* frame) {
    const modules::LcdFramePicture shown = modules::SnapshotLcdFrame().picture;
    std::copy(shown.begin(), shown.end(), frame);
}

}  // namespace

void StartStaticProcesses(const ose::ProcessEntry& startProcess) {
    links::StartInetStack();
    links::ppp::StartPppLink();
    links::web::SetDisplayFrameSource(copyDisplayFrame);
    links::web::StartWebFileServer();
    links::web::StartPictureServer();
    if (links::SerialRouterEnabled()) links::StartSerialRouter();
    const ose::PROCESS outOfMemory =
        ose::create_process(ose::ProcessType::prioritized, modules::kEmergencyProcessName,
                            receiver::OutOfMemoryProcessBody, kOutOfMemoryStack, kOutOfMemoryPriority);
    ose::start(outOfMemory);
    const ose::PROCESS start =
        ose::create_process(ose::ProcessType::prioritized, "example", startProcess, kStartStack, kStartPriority);
    ose::start(start);
}

}  // namespace programs
