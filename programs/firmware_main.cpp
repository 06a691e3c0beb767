// The firmware program (firmware-core, which `firmware` runs): boots the
// kernel stand-in with the receiver's start process and runs until it is
// asked to stop (SIGINT, SIGTERM, SIGHUP or SIGQUIT), which it does in order.

#include <netinet/in.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "application/debug/debug_channels.h"
#include "extension/extension.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/startup/system_startup.h"
#include "links/network/link_tunnel.h"
#include "links/serial/serial_router.h"
#include "paramdb/screen_parameters/parameter_state.h"
#include "platform/board/memory/battery_ram.h"
#include "platform/board/front_panel/front_panel_port.h"
#include "platform/board/front_panel/panel_server.h"
#include "platform/net/dotted_quad.h"
#include "platform/net/host_binding.h"
#include "platform/net/tun_interface.h"
#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"
#include "programs/command_line.h"
#include "programs/debug_console.h"
#include "programs/firmware_board.h"
#include "programs/demo_pages.h"
#include "programs/firmware_display.h"
#include "programs/firmware_files.h"
#include "programs/firmware_layers.h"
#include "remote/executor/strings/service_access_code.h"
#include "remote/udp_trace/udp_trace_sender.h"

namespace {

// Exit statuses besides 0 (stopped in order) and the abort of a failed start.
constexpr int kCannotRun = 1;
// Returned only when parse_options complains; no file has been opened and no process created by
// then.
constexpr int kBadCommandLine = 2;

// Nothing ties this text to the parser. A new option also needs an entry in kValueOptions, or a
// branch in parse_options if it takes no value, and a default stated here has to agree with the
// one in Options.
constexpr const char* usage =
    "usage: firmware [options]\n"
    "Runs the monitoring receiver's firmware on the simulated board until it\n"
    "is asked to stop (SIGINT, SIGTERM, SIGHUP or SIGQUIT). SIGUSR1 prints\n"
    "every process of the firmware and what it waits for on standard error.\n"
    "\n"
    "options:\n"
    "  --clock real|fast   real: time follows the wall clock (default);\n"
    "                      fast: time jumps ahead whenever nothing is ready\n"
    "  --nvram PATH        the file that keeps the non-volatile memory over a\n"
    "                      restart (default: firmware.nvram)\n"
    "  --files PATH        the file that keeps the writable file volume (the\n"
    "                      files sent with MMEM:DATA) over a restart\n"
    "                      (default: firmware.files)\n"
    "  --service-code FILE the file with the salted hash of the service access\n"
    "                      code (a line sha256:SALT:HEX); without it the\n"
    "                      service command set stays shut\n"
    "  --rack FILE         the rack description: which modules are fitted and\n"
    "                      what their identification memories hold (default:\n"
    "                      the fully equipped receiver)\n"
    "  --deadlock-watchdog SECONDS\n"
    "                      report a deadlock and stop when for SECONDS of the\n"
    "                      firmware's time only interrupts and the tick's work\n"
    "                      have run while processes wait for one another\n"
    "                      (default 30; 0: off)\n"
    "  --scpi-bind ADDRESS the host address the SCPI server listens on\n"
    "                      (default 127.0.0.1: this machine only, as nobody\n"
    "                      logs in on the SCPI port; 0.0.0.0 opens it to\n"
    "                      every address of the host)\n"
    "  --scpi-port PORT    the host port that stands for the receiver's SCPI\n"
    "                      port 5555, and on a receiver without a network\n"
    "                      link for its SCPI server (default 5555; a port set\n"
    "                      with SYST:COMM:LAN:PORT is used as it stands)\n"
    "  --web-port PORT     the host port of the web file server, the receiver's\n"
    "                      port 80 (default 8080)\n"
    "  --picture-port PORT the host port of the display-picture server, the\n"
    "                      receiver's port 81 (default 8081)\n"
    "  --web-bind ADDRESS  the host address both web servers listen on\n"
    "                      (default 127.0.0.1: nobody logs in on them, and the\n"
    "                      file server deletes files; 0.0.0.0 opens them to\n"
    "                      every address of the host)\n"
    "  --serial-router PORT\n"
    "                      let one TCP client at a time on this host port (the\n"
    "                      receiver's port 10000) use the serial line as a raw\n"
    "                      byte pipe; its first line configures the line\n"
    "                      (default: off: nobody logs in on it; on an LED\n"
    "                      BOARD receiver the line is then the router's, not\n"
    "                      the fixed remote session's)\n"
    "  --serial-router-bind ADDRESS\n"
    "                      the host address the serial router listens on\n"
    "                      (default 127.0.0.1)\n"
    "  --scene FILE        the signal scene: the carriers and the noise at the\n"
    "                      antenna (default: a handful of carriers across the\n"
    "                      range)\n"
    "  --display FILE.png|FILE.pbm|terminal\n"
    "                      show the front panel's display after each change:\n"
    "                      in a PNG or PBM picture (the file is replaced at\n"
    "                      each change), or as braille text on standard error\n"
    "  --demo all|N        once the receiver runs, show demo page N (from 1:\n"
    "                      the drawing primitives, screen text, the fonts'\n"
    "                      codes, the images) on the display, or all of them\n"
    "                      in turn, three seconds each; each is named on\n"
    "                      standard output as it shows\n"
    "  --debug-host ADDRESS|ppp-peer\n"
    "                      open the debug channels to this IPv4 address (or\n"
    "                      to the PPP link's peer, while one is up): the\n"
    "                      console on TCP, the operator's lines and memory\n"
    "                      dumps on UDP (default: no debug channels)\n"
    "  --debug-ports CONSOLE,TEXT,DUMP\n"
    "                      the debug host's ports (default 700,701,702)\n"
    "  --trace-byte-bus    print every transfer on the byte bus to the analog\n"
    "                      modules (device, bytes written <- or read ->) on\n"
    "                      standard error\n"
    "  --panel PATH|pty    a front panel to press from a terminal: a UNIX socket\n"
    "                      at PATH (only this user may connect), or a new\n"
    "                      pseudo-terminal whose name is printed; type help\n"
    "                      there for the keys\n"
    "  --trace-keys        print every key event of the front panel on standard\n"
    "                      error (a key typed while a password is asked for\n"
    "                      only as \"key hidden\")\n"
    "  --ppp-tun NAME      carry the PPP link's IP datagrams to and from this\n"
    "                      host through a TUN interface NAME (PPP0: named\n"
    "                      after the link), up from the receiver's to the\n"
    "                      peer's address while the link is; needs the right\n"
    "                      to administer the host's network (root, or a\n"
    "                      namespace of one's own: unshare -rn); default:\n"
    "                      the link's datagrams go nowhere\n"
    "  --udp-trace-broadcast\n"
    "                      let remote clients subscribe broadcast and multicast\n"
    "                      addresses to the UDP traces (refused by default)\n"
    "  --help              show this text\n";

// The receiver's remote-control port as it stands with fresh
// non-volatile memory, and the port that a receiver without a network link
// starts its SCPI server on (none: the board has no network to serve; the
// host stands the SCPI port for it, so that it is where --scpi-port says
// on every rack).
constexpr std::uint16_t kReceiverScpiPort = 5555;
constexpr std::uint16_t kNoReceiverPort = 0;
constexpr std::uint16_t kReceiverWebPort = 80;
constexpr std::uint16_t kReceiverPicturePort = 81;

// The defaults stand until parse_options overwrites them. A repeated option is simply set again,
// so the later of two --nvram paths wins. Where an empty string means "not given", that is
// unambiguous, because parse_options refuses an empty value.
struct Options {
    ose::host::ClockMode clock = ose::host::ClockMode::real_time;
    std::string nvram = "firmware.nvram";
    std::string files = "firmware.files";
    std::string serviceCode;  // empty: no service access code
    std::string rack;   // empty: the fully equipped receiver
    std::string scene;  // empty: the default scene
    std::string display;  // empty: the display is not shown
    int demoPage = -1;    // -1: no demo pages; programs::kEveryDemoPage: all
    // In seconds; run() multiplies it by 1,000,000 for the kernel, and parse_seconds keeps the
    // product within 64 bits.
    std::uint64_t deadlock_watchdog_s = 30;
    bool traceByteBus = false;
    bool traceKeys = false;
    bool udpTraceBroadcast = false;
    std::string panel;  // empty: no panel to press
    std::uint32_t scpiAddress = INADDR_LOOPBACK;  // host byte order
    std::uint16_t scpiPort = kReceiverScpiPort;
    application::DebugHost debugHost;
    std::uint16_t webPort = 8080;
    std::uint16_t picturePort = 8081;
    std::uint32_t webAddress = INADDR_LOOPBACK;  // host byte order
    // A user cannot give 0, as parsePort refuses it, so 0 can only mean that the option was
    // absent.
    std::uint16_t serialRouterPort = 0;  // 0: no serial router
    std::uint32_t serialRouterAddress = INADDR_LOOPBACK;  // host byte order
    std::string pppTun;  // empty: no TUN interface for the PPP link
};

bool parseAddress(const std::string& text, std::uint32_t& address) {
    return net::ParseDottedQuad(text.c_str(), address);
}

bool parsePort(const std::string& text, std::uint16_t& port) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    // Nothing read (`end` still at the start) and trailing text, as in 80x, are both refused. A
    // number too large for unsigned long comes back as ULONG_MAX and fails the range check, so
    // errno need not be looked at. `port` is written only on success.
    if (end == text.c_str() || *end != '\0' || value == 0 || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

// For "700,701,702" the commas are at 3 and 7, so the middle piece is the 3 characters from
// position 4. An empty piece fails in parsePort, and so does a fourth port, because the last piece
// would then hold a comma. When a later piece fails, the earlier ports have already been stored;
// that does no harm, as the program ends on the complaint.
bool parsePorts(const std::string& text, application::DebugHost& host) {
    const std::size_t first = text.find(',');
    const std::size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    if (second == std::string::npos) return false;
    return parsePort(text.substr(0, first), host.consolePort) &&
           parsePort(text.substr(first + 1, second - first - 1), host.textPort) &&
           parsePort(text.substr(second + 1), host.dumpPort);
}

// A whole number of seconds that the kernel's microsecond clock can hold.
bool parse_seconds(std::string_view text, std::uint64_t& seconds) {
    // from_chars accepts neither a sign nor leading spaces here, and an empty text is an error.
    // The upper bound is 18,446,744,073,709 seconds: one more would wrap when run() turns it into
    // microseconds. A number over the bound is still stored in `seconds`, so the result must be
    // checked before it is used.
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return failure == std::errc{} && end == text.data() + text.size() && seconds <= UINT64_MAX / 1'000'000;
}

// The options that take a value: what the value must be, and how it is
// set (false: the value is not one of those).
struct ValueOption {
    std::string_view name;
    // Ends two different messages, such as "--clock needs real or fast" and "--clock slow: the
    // value must be real or fast", so the wording has to read well after both.
    const char* needs;
    // A plain function pointer, so the lambdas in the table cannot capture anything; they reach
    // the settings only through the Options they are given.
    bool (*set)(Options&, const std::string&);
};
// Searched from the front by exact name, so the order is free but a name must not occur twice: the
// second entry would never be found.
constexpr ValueOption kValueOptions[] = {
    {"--clock", "real or fast",
     [](Options& options, const std::string& value) {
         // Checked before the assignment, because the line below takes whatever is not "fast" as
         // real time.
         if (value != "real" && value != "fast") return false;
         options.clock = value == "fast" ? ose::host::ClockMode::fast : ose::host::ClockMode::real_time;
         return true;
     }},
    {"--nvram", "a path", [](Options& options, const std::string& value) {
         options.nvram = value;
         return true;
     }},
    {"--files", "a path", [](Options& options, const std::string& value) {
         options.files = value;
         return true;
     }},
    {"--service-code", "a file", [](Options& options, const std::string& value) {
         options.serviceCode = value;
         return true;
     }},
    {"--rack", "a file", [](Options& options, const std::string& value) {
         options.rack = value;
         return true;
     }},
    {"--scene", "a file", [](Options& options, const std::string& value) {
         options.scene = value;
         return true;
     }},
    {"--display", "a file name ending in .png or .pbm, or terminal",
     [](Options& options, const std::string& value) {
         // Stored before it is judged; a refused value is never used, since parse_options then
         // stops with a complaint.
         options.display = value;
         return programs::isDisplayTarget(value);
     }},
    {"--demo", "all or a page number from 1",
     [](Options& options, const std::string& value) {
         // "all" is tried first, as from_chars would reject it as a number.
         if (value == "all") {
             options.demoPage = programs::kEveryDemoPage;
             return true;
         }
         // from_chars reads a minus sign for an int, so "-1" parses; the check for at least 1 is
         // what refuses it, and with it the value that stands for no demo pages. Whether page N
         // exists is not checked here.
         const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), options.demoPage);
         return failure == std::errc{} && end == value.data() + value.size() && options.demoPage >= 1;
     }},
    {"--deadlock-watchdog", "a whole number of seconds",
     [](Options& options, const std::string& value) { return parse_seconds(value, options.deadlock_watchdog_s); }},
    {"--scpi-bind", "an IPv4 address",
     [](Options& options, const std::string& value) { return parseAddress(value, options.scpiAddress); }},
    {"--panel", "a socket path or pty", [](Options& options, const std::string& value) {
         options.panel = value;
         return true;
     }},
    {"--scpi-port", "a port number from 1 to 65535",
     [](Options& options, const std::string& value) { return parsePort(value, options.scpiPort); }},
    {"--debug-host", "an IPv4 address or ppp-peer",
     [](Options& options, const std::string& value) {
         options.debugHost.pppPeer = value == "ppp-peer";
         return options.debugHost.pppPeer || (parseAddress(value, options.debugHost.address) &&
                                              options.debugHost.address != 0);
     }},
    {"--debug-ports", "three port numbers from 1 to 65535, as CONSOLE,TEXT,DUMP",
     [](Options& options, const std::string& value) { return parsePorts(value, options.debugHost); }},
    {"--web-port", "a port number from 1 to 65535",
     [](Options& options, const std::string& value) { return parsePort(value, options.webPort); }},
    {"--picture-port", "a port number from 1 to 65535",
     [](Options& options, const std::string& value) { return parsePort(value, options.picturePort); }},
    {"--web-bind", "an IPv4 address",
     [](Options& options, const std::string& value) { return parseAddress(value, options.webAddress); }},
    {"--serial-router", "a port number from 1 to 65535",
     [](Options& options, const std::string& value) { return parsePort(value, options.serialRouterPort); }},
    {"--serial-router-bind", "an IPv4 address",
     [](Options& options, const std::string& value) { return parseAddress(value, options.serialRouterAddress); }},
    {"--ppp-tun", "an interface name of 1 to 15 characters",
     [](Options& options, const std::string& value) {
         options.pppTun = value;
         // Linux keeps an interface name in 16 bytes including the final zero, which leaves 15
         // characters. The lower limit of 1 is kept by parse_options, which turns an empty value
         // away before this is called.
         return value.size() < 16;
     }},
};

// What is wrong with the command line, or nothing.
using Complaint = std::optional<std::string>;

// Stops at the first mistake and returns the text for it; `options` may then be partly filled and
// should not be used. No value means that the whole command line was understood.
Complaint parse_options(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // The flags are handled before the table is searched, because a table entry always
        // consumes the next argument as its value.
        if (option == "--trace-byte-bus" || option == "--trace-keys") {
            (option == "--trace-keys" ? options.traceKeys : options.traceByteBus) = true;
            continue;
        }
        if (option == "--udp-trace-broadcast") {
            options.udpTraceBroadcast = true;
            continue;
        }
        const auto known = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                        [&](const ValueOption& candidate) { return candidate.name == option; });
        if (known == std::end(kValueOptions)) return "unknown option " + option;
        // `known->needs` completes the message. Apart from an empty one, the next argument is
        // taken as the value whatever it looks like: "--nvram --trace-keys" names a file
        // "--trace-keys" and does not switch key tracing on.
        if (i + 1 >= argc || argv[i + 1][0] == '\0') return option + " needs " + known->needs;
        const std::string value = argv[++i];
        // The increment above has already moved `i` onto the value, so the loop goes on with the
        // argument after it.
        if (!known->set(options, value)) return option + " " + value + ": the value must be " + known->needs;
    }
    return std::nullopt;
}

// Can run before main, and even before the program's constructors, since the handlers go in that
// early. Whatever it calls must therefore be async-signal-safe and must not depend on an object
// that a constructor sets up. run() looks at the request once before it boots the kernel.
void on_stop_signal(int) { kernel::requestShutdown(); }

// Before anything else: every way a user or a service manager asks a
// program to end is an orderly stop, even in the first milliseconds, and a
// closed standard output (firmware | head) must not end the instrument.
// The stop signals are unblocked in case the program was started with them
// blocked; one that is pending then arrives at once.
void install_signal_handlers(int, char**, char**) {
    struct sigaction stop {};
    stop.sa_handler = on_stop_signal;
    sigemptyset(&stop.sa_mask);
    // Interrupted system calls that can be restarted, such as a blocking read, go on after the
    // handler instead of failing with EINTR.
    stop.sa_flags = SA_RESTART;
    sigset_t stops;
    sigemptyset(&stops);
    // The same loop installs each handler and collects its signal in `stops`, so a signal added to
    // this list is also unblocked below.
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaction(number, &stop, nullptr);
        sigaddset(&stops, number);
    }
    // A write to a closed pipe then fails with EPIPE, which the writer can handle, instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);
    // Until the kernel runs there are no processes to report.
    signal(SIGUSR1, SIG_IGN);
    // Has to come after the handlers are in place. The launcher starts this program with the stop
    // signals blocked, and one that is already pending is delivered here; without its handler it
    // would end the program by the default action.
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

// The battery-backed RAM in its host file; tells the operator when the
// file held nothing of an earlier run, so the values start from defaults.
std::optional<board::BatteryRam> open_nvram(const std::string& path) {
    // The constructor reports trouble by throwing. It is turned into a printed message and an
    // empty optional here, so run() only has to test the result and return kCannotRun.
    try {
        std::optional<board::BatteryRam> ram(std::in_place, path);
        if (ram->file_state() == board::BatteryRam::FileState::created) {
            std::printf("firmware: non-volatile memory %s rebuilt from defaults\n", path.c_str());
        }
        return ram;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "firmware: %s\n", failure.what());
        return std::nullopt;
    }
}

std::optional<programs::FirmwareFiles> openFiles(const std::string& path) {
    try {
        // Returned without a name on purpose of the language rule: FirmwareFiles can be neither
        // copied nor moved, so the optional must be built directly in the caller's variable.
        // Putting it in a local first, as open_nvram does, would not compile.
        return std::optional<programs::FirmwareFiles>(std::in_place, path);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "firmware: %s\n", failure.what());
        return std::nullopt;
    }
}

// One line a key event, as the Extension's key input receives it; a key of
// the password only as a key.
void printKeyEvent(const input::KeyEvent* event) {
    // A null event is how a key of a password arrives: there was a key press, but no code to
    // print.
    if (event == nullptr) {
        std::fprintf(stderr, "key hidden\n");
    } else if (event->keyGroup == input::KeyGroup::roll) {
        // The index counts from 0 and the knobs from 1; index 0 with a count of 3 prints "knob 1,
        // count +3".
        std::fprintf(stderr, "key event: knob %d, count %+d\n", event->index + 1, event->keyCode);
    } else {
        // The cast shows the code as an unsigned 16-bit number, so a code of -1 prints as 65535.
        std::fprintf(stderr, "key event: code %d, group %d, index %d\n", static_cast<std::uint16_t>(event->keyCode),
                     event->keyGroup, event->index);
    }
}

std::unique_ptr<board::PanelServer> openPanel(const std::string& where, board::FrontPanelController& controller) {
    try {
        auto panel = std::make_unique<board::PanelServer>(where, controller);
        // Printed from the finished object, since the name of a new pseudo-terminal is not known
        // until it has been opened. The panel does not serve yet: run() calls start() on it.
        std::printf("firmware: front panel %s %s\n", where == board::PanelServer::kTerminal ? "on" : "at",
                    panel->name().c_str());
        return panel;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "firmware: %s\n", failure.what());
        return nullptr;
    }
}

// The PPP link's TUN interface; without one the firmware runs on and says
// so.
void openPppTunnel(const std::string& name) {
    try {
        // If the interface cannot be made, the constructor throws before SetLinkTunnel is called,
        // so no tunnel is set and the message below is skipped. Unlike the other openers, this one
        // gives the caller no result to test, as the run goes on either way.
        links::SetLinkTunnel(std::make_shared<net::host::TunInterface>(name));
        std::printf("firmware: the PPP link's datagrams go through TUN interface %s\n", name.c_str());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "firmware: %s; the PPP link's datagrams go nowhere\n", failure.what());
    }
}

// run() calls this whenever --ppp-tun was given, even if the interface could not be opened. The
// casts give printf the exact type that %llu expects.
void reportPppTunnel(const std::string& name) {
    const links::TunnelCounts counts = links::LinkTunnelCounts();
    std::printf("firmware: TUN interface %s: %llu datagrams to the host, %llu over the link, %llu from the link and "
                "%llu from the host dropped\n",
                name.c_str(), static_cast<unsigned long long>(counts.toHost),
                static_cast<unsigned long long>(counts.toLink), static_cast<unsigned long long>(counts.droppedFromLink),
                static_cast<unsigned long long>(counts.droppedFromHost));
}

// RAM_BLOCKS_TAKEN=N keeps N blocks of the framework's message area out of
// use, so that tests and soaks meet memory pressure within seconds. At rest
// the panel's request machines hold a block each, and a key is served only
// while the blocks a dropped request needs are free besides: with more taken
// the panel would hear no key (and with still more, the start would fail).
constexpr std::size_t kMostBlocksTaken =
    kernel::kBlockCount - paramdb::detail::kMachineCount - kernel::ram_blocksForADroppedRequest();

// False only for a value that cannot be used; a variable that is not set is the normal case and
// changes nothing.
bool takeBlocksForTest() {
    const char* given = std::getenv("RAM_BLOCKS_TAKEN");
    if (given == nullptr) return true;
    std::size_t count = 0;
    const std::string_view text(given);
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), count);
    // An empty value, a sign, trailing text and a count over the limit are all refused, so a
    // mistyped setting stops the start instead of running the test with a different number of
    // blocks.
    if (failure != std::errc{} || end != text.data() + text.size() || count > kMostBlocksTaken) {
        std::fprintf(stderr,
                     "firmware: RAM_BLOCKS_TAKEN=%s: the value must be a number of blocks from 0 to %zu, the most "
                     "with which keys still reach the panel\n",
                     given, kMostBlocksTaken);
        return false;
    }
    // Only notes the number for the time the message area is set up, which is why run() comes here
    // before it does anything else. A count of 0 is valid and prints nothing.
    kernel::ram_takeBlocksAtInit(count);
    if (count != 0) std::printf("firmware: %zu of the %zu message blocks taken for the test\n", count, kernel::kBlockCount);
    return true;
}

std::optional<board::RackDescription> readRack(const std::string& path) {
    try {
        // An empty path never reaches the file reader; it selects the fully equipped receiver. An
        // error in a named file does not fall back to that default but ends the start.
        return path.empty() ? programs::DefaultRack() : board::readRackFile(path);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "firmware: %s\n", failure.what());
        return std::nullopt;
    }
}

std::optional<board::SignalScene> readScene(const std::string& path) {
    try {
        // The same rule as for the rack: the default scene stands in for an option not given,
        // never for a file that failed to load.
        return path.empty() ? programs::DefaultScene() : board::readSceneFile(path);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "firmware: %s\n", failure.what());
        return std::nullopt;
    }
}

// Inputs are read and checked first, then the host ports are mapped, then the kernel, the board
// and the processes are set up, and kernel.run() does the rest. The order of the locals matters,
// because they are destroyed in reverse: the panel goes before the port it drives, the display
// view before the board it watches, the board before the kernel, and the two memories `files` and
// `nvram` after all of these.
int run(const Options& options) {
    if (!takeBlocksForTest()) return kCannotRun;
    const std::optional<board::RackDescription> rack = readRack(options.rack);
    if (!rack) return kCannotRun;
    // Not const like the rack, because the scene is moved into the board further down.
    std::optional<board::SignalScene> scene = readScene(options.scene);
    if (!scene) return kCannotRun;
    std::optional<board::BatteryRam> nvram = open_nvram(options.nvram);
    if (!nvram) return kCannotRun;
    std::optional<programs::FirmwareFiles> files = openFiles(options.files);
    if (!files) return kCannotRun;
    // The note is empty unless the file had the earlier layout, so an ordinary start prints
    // nothing.
    if (!files->Note().empty()) std::printf("firmware: %s\n", files->Note().c_str());
    // Without --service-code the load is not tried and the run goes on. With it, a file that
    // cannot be loaded ends the start, so a wrong path does not pass unnoticed as a closed command
    // set.
    if (std::string complaint; !options.serviceCode.empty() && !remote::LoadServiceAccessCode(options.serviceCode, complaint)) {
        std::fprintf(stderr, "firmware: %s\n", complaint.c_str());
        return kCannotRun;
    }
    // A stop before the firmware boots: nothing has touched the memory yet.
    if (kernel::isShutdownRequested()) {
        std::printf("firmware: stopped\n");
        return 0;
    }
    // Sets the address for the SCPI server; the web servers and the serial router pass addresses
    // of their own to BindPort, so --scpi-bind does not open them.
    net::host::SetListenAddress(options.scpiAddress);
    // With --scpi-port 6000, both the receiver's port 5555 and the port 0 of a receiver without a
    // network link are found at host port 6000.
    net::host::MapPort(kReceiverScpiPort, options.scpiPort);
    net::host::MapPort(kNoReceiverPort, options.scpiPort);
    // Port 80 itself usually needs extra rights on the host, as ports below 1024 do; the default
    // of 8080 does not.
    net::host::BindPort(kReceiverWebPort, options.webPort, options.webAddress);
    net::host::BindPort(kReceiverPicturePort, options.picturePort, options.webAddress);
    // Must be set before StartStaticProcesses, which asks once whether the router is enabled and
    // otherwise does not create it.
    links::SetSerialRouterEnabled(options.serialRouterPort != 0);
    if (options.serialRouterPort != 0) {
        net::host::BindPort(links::kSerialRouterPort, options.serialRouterPort, options.serialRouterAddress);
    }
    if (!options.pppTun.empty()) openPppTunnel(options.pppTun);
    // Created before the board and before any process, and after the last check that reads a file
    // named on the command line. The product cannot overflow, as parse_seconds has limited the
    // factor.
    ose::host::Kernel kernel({.clock = options.clock, .deadlock_watchdog_us = options.deadlock_watchdog_s * 1'000'000});
    // Until now SIGUSR1 was ignored; from here it prints the process report on standard error.
    ose::host::report_processes_on_signal(SIGUSR1, STDERR_FILENO, "firmware: processes");
    // The scene is moved out here, so `scene` must not be read again below.
    programs::FirmwareBoard board(*rack, std::move(*scene));
    if (options.traceByteBus) board.TraceByteBus();
    std::optional<programs::DisplayView> display;
    // The view works on the board's LCD controller, so it can only be made once the board exists.
    if (!options.display.empty()) display.emplace(options.display, board.board().lcdController());
    programs::InstallKernelErrorHook();
    board::FrontPanelPort front_panel(board.board().smcUart());
    std::unique_ptr<board::PanelServer> panel;
    if (!options.panel.empty()) {
        // A panel that cannot be opened ends the run, unlike a missing TUN interface. This happens
        // before kernel.run(), so the start process has not been created yet.
        panel = openPanel(options.panel, front_panel.controller);
        if (!panel) return kCannotRun;
        panel->start();
    }
    if (options.traceKeys) extension::extension_observeKeyEvents(printKeyEvent);
    remote::AllowBroadcastTraceDestinations(options.udpTraceBroadcast);
    const kernel::FirmwareLayers layers = programs::firmwareLayers();
    // Captures by reference: the non-volatile memory, the board and `layers` have to live until
    // kernel.run() has returned, which they do as locals of this function. Moving any of them into
    // an inner scope would leave the start process with dangling references.
    const auto start = [&] { kernel::startProcessBody(*nvram, board.board().bus(), layers); };
    programs::StartStaticProcesses(start);
    application::SetDebugHost(options.debugHost);
    // The host is set in any case, but the console starts only with an address or with ppp-peer.
    // Giving --debug-ports alone therefore opens nothing.
    if (options.debugHost.address != 0 || options.debugHost.pppPeer) programs::StartDebugConsole(nvram->bytes());
    // The pages are given the layers' own test for a running receiver, which turns true once the
    // application has its tick timer, so that they can wait for the display's owner to be up.
    if (options.demoPage != -1) programs::StartDemoPages(options.demoPage, layers.isReceiverRunning);
    // Does not return until the run is over; everything below is the report on how it ended.
    const ose::host::RunResult result = kernel.run();
    // Placed before the switch so that the counts are printed for a deadlock or a fatal error as
    // well as for an orderly stop.
    if (!options.pppTun.empty()) reportPppTunnel(options.pppTun);
    switch (result.outcome) {
        case ose::host::RunOutcome::exit_requested:
            std::printf("firmware: stopped\n");
            // The status comes from whoever asked for the exit, so an orderly end is not forced to
            // 0 here.
            return result.exit_code;
        case ose::host::RunOutcome::all_ended:
            std::printf("firmware: every process has ended\n");
            return 0;
        case ose::host::RunOutcome::deadlock:
        case ose::host::RunOutcome::fatal_error:
            // The kernel's own report says which of the two it was; the exit status is the same
            // for both.
            std::fprintf(stderr, "firmware: %s\n", result.report.c_str());
            return kCannotRun;
    }
    // Reached only by an outcome that the switch does not name, which then counts as a failure.
    return kCannotRun;
}

// The dynamic loader calls the functions of .preinit_array before any other
// code of the program or of its libraries runs: before their constructors,
// and so long before main.
[[gnu::used, gnu::section(".preinit_array")]] constexpr void (*kFirstOfAll)(int, char**, char**) =
    install_signal_handlers;

}  // namespace

// The signal handlers are already installed when this starts, through .preinit_array, so a stop
// during the parsing below is not lost: run() finds the request before it boots.
int main(int argc, char** argv) {
    // Asked before parse_options, which has no entry for --help and would call it an unknown
    // option. The text goes to standard output with status 0, while complaints go to standard
    // error.
    if (programs::asks_for_help(argc, argv)) {
        std::fputs(usage, stdout);
        return 0;
    }
    Options options;
    if (const Complaint complaint = parse_options(argc, argv, options)) {
        std::fprintf(stderr, "firmware: %s\n(see firmware --help)\n", complaint->c_str());
        return kBadCommandLine;
    }
    return run(options);
}
