/*
 * Creates a process that connects one CTestIO console to the debug host and answers the lines
 * typed there. The process opens the socket with serveConsole as its handler, then tells the
 * operator how the connecting went. The memory to dump reaches the handler through a file-level
 * span, which StartDebugConsole sets before it starts the process.
 */
#include "programs/debug_console.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "application/base/operator_output.h"
#include "application/debug/debug_channels.h"
#include "application/debug/test_io.h"
#include "platform/net/dotted_quad.h"
#include "platform/net/sockets.h"
#include "platform/ose/ose.h"

namespace programs {
namespace {

constexpr ose::OSPRIORITY kConsolePriority = 30;
constexpr std::size_t kConsoleStack = 2000;

// Only a view: the memory belongs to the caller and must outlive the console.
std::span<const std::uint8_t> dumpedMemory;

// In DebugProcess, until the host ends the connection.
void serveConsole(application::CTestIO& console) {
    console.Print("RECEIVER debug console: dump sends the non-volatile memory\r\n");
    // Room for the 31 characters %31s can store and the terminating zero; the two sizes change
    // together.
    char word[32] = {};
    // A line without a word still goes round while the connection stands and gets the list of
    // commands; the loop ends once nothing was read and the connection is gone.
    while (console.ReadLine("%31s", word) != 0 || console.connected()) {
        if (std::strcmp(word, "dump") == 0) {
            const std::size_t unsent = application::DebugDump(dumpedMemory.data(), dumpedMemory.size());
            console.Print("dump: %zu of %zu bytes sent\r\n", dumpedMemory.size() - unsent, dumpedMemory.size());
        } else {
            console.Print("commands: dump\r\n");
        }
        // Without this, an empty line after "dump" would find the old word and dump again.
        word[0] = '\0';
    }
}

// Where the channels go, told once the console has tried to connect: it
// tries once, at the start, so a host end that was not listening then
// never gets it.
void tellWhereTheChannelsGo(const application::CTestIO& console, int connectError) {
    const application::DebugHost& host = application::TheDebugHost();
    const std::string datagrams = "text lines go to UDP port " + std::to_string(host.textPort) +
                                  " and dumps to UDP port " + std::to_string(host.dumpPort);
    const std::uint32_t address = application::DebugHostAddress();
    if (address == 0) {
        application::TellOperator("debug console not connected: no PPP link is up for --debug-host ppp-peer; " +
                                  datagrams + " of the link's peer once one is");
        return;
    }
    const std::string consoleEnd = net::DottedQuad(address) + " port " + std::to_string(host.consolePort);
    if (console.connected()) {
        application::TellOperator("debug console connected to " + consoleEnd + "; " + datagrams + " there");
        return;
    }
    application::TellOperator("debug console cannot connect to " + consoleEnd + ": " +
                              net::HostErrorText(connectError) +
                              " (it connects once, at the start, so its host end listens first); " + datagrams +
                              " there");
}

}  // namespace

void StartDebugConsole(std::span<const std::uint8_t> nonvolatileMemory) {
    dumpedMemory = nonvolatileMemory;
    const ose::PROCESS opener = ose::create_process(
        ose::ProcessType::prioritized, "DebugConsole",
        [] {
            // The console lives as long as the run; its connection and its
            // process end with the kernel.
            alignas(application::CTestIO) static std::byte storage[sizeof(application::CTestIO)];
            auto* console = new (storage) application::CTestIO("RECEIVER");
            console->OpenSocket(serveConsole);
            // The error number is read straight after OpenSocket, before the calls that build the
            // message can replace it.
            tellWhereTheChannelsGo(*console, net::errno_of_process());
        },
        kConsoleStack, kConsolePriority);
    ose::start(opener);
}

}  // namespace programs
