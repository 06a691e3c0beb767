#pragma once
// The whole firmware booted in-process, as the program boots it, with a
// client on a host thread of its own: the client talks to the firmware's
// servers over real sockets while the firmware runs, and the firmware is
// stopped once the client has returned. The client can also have a piece
// of work run inside the firmware, between its processes' work, to look at
// the firmware's state.
//
// Virtual time runs fast unless the runner is asked for real time: it jumps
// ahead whenever no process is ready, so nothing here waits on the
// firmware's clock; every wait of the client is a wall-clock wait with a
// limit of minutes (tests/support/patience.h).

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "application/app/receiver_app.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/startup/bsw_process.h"
#include "kernel/startup/system_startup.h"
#include "platform/board/memory/battery_ram.h"
#include "platform/board/front_panel/front_panel_port.h"
#include "platform/board/front_panel/panel_server.h"
#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"

#include "screens/navigation/menu.h"

#include "programs/firmware_board.h"
#include "programs/firmware_files.h"
#include "programs/firmware_layers.h"
#include "tests/platform/net/tcp_client.h"
#include "tests/support/patience.h"
#include "tests/system/loopback_scpi_port.h"

namespace programs::testing {

class FirmwareRunner {
public:
    explicit FirmwareRunner(const std::string& name, board::RackDescription rack = DefaultRack(),
                            ose::host::ClockMode clock = ose::host::ClockMode::fast)
        : nvramPath_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".nvram")),
          filesPath_(std::filesystem::path(nvramPath_).replace_extension(".files")),
          rack_(std::move(rack)),
          clock_(clock) {
        std::filesystem::remove(nvramPath_);
        std::filesystem::remove(filesPath_);
    }
    ~FirmwareRunner() {
        std::filesystem::remove(nvramPath_);
        std::filesystem::remove(filesPath_);
    }

    // Boots the firmware, runs `client` on a thread of its own and stops
    // the firmware once it has returned; answers how the run ended.
    ose::host::RunResult run(const std::function<void()>& client) {
        board::BatteryRam nvram(nvramPath_);
        FirmwareFiles files(filesPath_);
        ose::host::Kernel host({.clock = clock_});
        ose::host::set_error_handler([](const ose::host::ErrorReport&) { return true; });
        FirmwareBoard rack(rack_);
        board_ = &rack.board();
        board::FrontPanelPort panel(rack.board().smcUart());
        panel_ = &panel.controller;
        std::optional<board::PanelServer> panelServer;
        if (!panelSocket_.empty()) panelServer.emplace(panelSocket_, panel.controller).start();
        const kernel::FirmwareLayers layers = firmwareLayers();
        kernel::bswprocess_setAbortRoutine([] {});
        clientDone_ = false;
        // Each run binds its SCPI server afresh, at a port of its own.
        net::host::MapPortToAFreeOne(kReceiverScpiPort);
        StartStaticProcesses([&] { kernel::startProcessBody(nvram, rack.board().bus(), layers); });
        recorded_.clear();
        if (fromBoot_) ose::start(ose::create_process(ose::ProcessType::prioritized, "boot work", fromBoot_, 8192, 25));
        if (look_) {
            ose::start(ose::create_process(ose::ProcessType::prioritized, "record", [this] { record(); },
                                           8192, 25));
        }
        const ose::PROCESS helper =
            ose::create_process(ose::ProcessType::prioritized, "client work", [this] { serveClientWork(); }, 8192, 25);
        ose::start(helper);
        std::thread clientThread([&] {
            client();
            clientDone_ = true;
        });
        const ose::host::RunResult result = host.run();
        endedAtUs_ = ose::host::now_us();
        clientThread.join();
        board_ = nullptr;
        panel_ = nullptr;
        return result;
    }

    // Serves the front panel on a UNIX socket at `path` in the runs that
    // follow, as `firmware --panel PATH` does.
    void servePanelAt(std::string path) { panelSocket_ = std::move(path); }

    // Has the runs that follow run `work` in a process of the firmware's
    // own from the boot on, beside the client.
    void runFromBoot(std::function<void()> work) { fromBoot_ = std::move(work); }

    // Has the runs that follow look at the firmware with `look` at every
    // tick of its clock from the boot on, so that a client sees states
    // that stood before it looked, and when they came by the firmware's own
    // time, however late a loaded host lets it look.
    struct Seen {
        ose::OSTICK tick;
        std::int32_t value;
    };
    void recordFromBoot(std::function<std::int32_t()> look) { look_ = std::move(look); }
    // From the client's thread: what the look has seen so far, oldest
    // first, each value with the tick it came at, once for each time it
    // came; the present value is looked at first.
    std::vector<Seen> recorded() {
        std::vector<Seen> seen;
        inFirmware([&] {
            lookOnce();
            seen = recorded_;
        });
        return seen;
    }

    // From the client's thread: runs `work` in a process of the firmware
    // and waits until it has run.
    void inFirmware(std::function<void()> work) {
        std::unique_lock lock(mutex_);
        work_ = std::move(work);
        done_.wait(lock, [this] { return !work_; });
    }

    // From the client's thread: waits until the receiver application has
    // finished its start-up (its tick runs), so every fitted module has
    // started; the SCPI server listens before that.
    void awaitReceiverRunning() {
        test_support::eventually(
            [&] {
                bool running = false;
                inFirmware([&] { running = application::TheReceiverApplication().appTimer() != receiver::kNoTimer; });
                return running;
            },
            std::chrono::milliseconds(50));
    }

    // From the client's thread: connects to the SCPI port, giving the
    // firmware minutes to boot as far as its SCPI server.
    bool connectScpi(net::testing::TcpClient& client) const {
        const std::uint16_t port = scpiHostPort();
        for (int attempt = 0; attempt < 3 && port != 0; ++attempt) {
            if (client.connect(port)) return true;
        }
        return false;
    }

    // From the client's thread: waits until the panel shows a screen that
    // `shown` takes (given the menu), with no menu order running and no key
    // held back; answers whether it came to that within test_support::kPatience.
    bool awaitSettledScreen(const std::function<bool(std::int16_t)>& shown) {
        return test_support::eventually([&] {
            bool settled = false;
            inFirmware([&] {
                settled = screens::menu_isIdle() && kernel::dispatcher_disableCount(kernel::kSpecialInstance) == 0 &&
                          shown(screens::menu_currentMenu());
            });
            return settled;
        });
    }

    // From the client's thread: brings up the main screen at once, from the
    // start-up screen without waiting out its time, or from whatever screen
    // the panel shows: the receiver's mode changed over SCPI to the
    // frequency scan and back to a fixed frequency brings up the F-SCAN
    // screen, then the main screen. Answers whether the main screen stands
    // settled.
    bool bringUpMainScreen(net::testing::TcpClient& client) {
        constexpr std::int16_t kFrequencyScanScreen = 14;
        constexpr std::int16_t kMainScreen = 6;
        awaitReceiverRunning();
        if (!awaitSettledScreen([](std::int16_t menu) { return menu >= 0; })) return false;
        client.send("FREQ:MODE SWE\n");
        if (!awaitSettledScreen([](std::int16_t menu) { return menu == kFrequencyScanScreen; })) return false;
        client.send("FREQ:MODE CW\n");
        return awaitSettledScreen([](std::int16_t menu) { return menu == kMainScreen; });
    }

    // After a run: how long, by the firmware's own clock, its end took from
    // the stop request (in fast time, however busy the host is).
    std::uint64_t stopTookUs() const { return endedAtUs_ - stopRequestedAtUs_; }

    // The host port of the SCPI server of this run, or of the run before
    // once it ended; waits until the server has bound it (0 when it never
    // did within test_support::kPatience).
    std::uint16_t scpiHostPort() const {
        std::uint16_t port = 0;
        test_support::eventually([&] {
            port = net::host::BoundHostPort(kReceiverScpiPort);
            return port != 0;
        });
        return port;
    }
    std::uint16_t webHostPort() const { return scpiPort_.webPort; }
    std::uint16_t pictureHostPort() const { return scpiPort_.picturePort; }

    // The simulated board, while the firmware runs; look at it only from
    // work run inside the firmware.
    board::SimulatedBoard& board() const { return *board_; }
    // The front-panel controller at the far end of the panel's link, while
    // the firmware runs; press its keys only from work run inside the
    // firmware.
    board::FrontPanelController& panel() const { return *panel_; }

private:
    // The firmware's side of inFirmware; asks for the stop once the client
    // is done.
    void serveClientWork() {
        while (!clientDone_) {
            std::function<void()> work;
            {
                std::lock_guard lock(mutex_);
                work = work_;
            }
            if (work) {
                work();
                std::lock_guard lock(mutex_);
                work_ = nullptr;
                done_.notify_all();
            }
            ose::delay(1);
        }
        stopRequestedAtUs_ = ose::host::now_us();
        kernel::requestShutdown();
    }

    void record() {
        while (!clientDone_) {
            lookOnce();
            ose::delay(1);
        }
    }
    void lookOnce() {
        const std::int32_t value = look_();
        if (recorded_.empty() || recorded_.back().value != value) recorded_.push_back({ose::get_ticks(), value});
    }

    const LoopbackScpiPort scpiPort_;
    const std::filesystem::path nvramPath_;
    const std::filesystem::path filesPath_;
    const board::RackDescription rack_;
    const ose::host::ClockMode clock_;
    std::atomic<bool> clientDone_{false};
    std::mutex mutex_;
    std::condition_variable done_;
    std::function<void()> work_;
    board::SimulatedBoard* board_ = nullptr;
    board::FrontPanelController* panel_ = nullptr;
    std::string panelSocket_;
    std::function<void()> fromBoot_;
    std::function<std::int32_t()> look_;
    std::vector<Seen> recorded_;
    std::uint64_t stopRequestedAtUs_ = 0;
    std::uint64_t endedAtUs_ = 0;
};

}  // namespace programs::testing
