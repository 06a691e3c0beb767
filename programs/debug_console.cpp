#include "programs/debug_console.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "application/debug/debug_channels.h"
#include "application/debug/test_io.h"
#include "platform/ose/ose.h"

namespace programs {
namespace {

constexpr ose::OSPRIORITY kConsolePriority = 30;
constexpr std::size_t kConsoleStack = 2000;

std::span<const std::uint8_t> dumpedMemory;

// In DebugProcess, until the host ends the connection.
void serveConsole(application::CTestIO& console) {
    console.Print("RECEIVER debug console: dump sends the non-volatile memory\r\n");
    char word[32] = {};
    while (console.ReadLine("%31s", word) != 0 || console.connected()) {
        if (std::strcmp(word, "dump") == 0) {
            const std::size_t unsent = application::DebugDump(dumpedMemory.data(), dumpedMemory.size());
            console.Print("dump: %zu of %zu bytes sent\r\n", dumpedMemory.size() - unsent, dumpedMemory.size());
        } else {
            console.Print("commands: dump\r\n");
        }
        word[0] = '\0';
    }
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
        },
        kConsoleStack, kConsolePriority);
    ose::start(opener);
}

}  // namespace programs
