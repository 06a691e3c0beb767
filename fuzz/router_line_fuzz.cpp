// The serial router's configuration line from any TCP client: read as the
// router reads it (lower case, at most 80 characters, to its line feed),
// then split and turned into the serial port's indices and the reply.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "links/serial/router_configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string line;
    for (std::size_t i = 0; i < size && line.size() < links::kLongestRouterLine; ++i) {
        line.push_back(static_cast<char>(std::tolower(data[i])));
        if (data[i] == '\n') break;
    }
    const auto parsed = links::ParseRouterConfiguration(line);
    if (!parsed) return 0;
    for (const std::int32_t index :
         {parsed->dataBitsIndex, parsed->stopBitsIndex, parsed->parityIndex, parsed->handshakeIndex}) {
        if (index < -1 || index > 2) std::abort();
    }
    const std::string reply = parsed->connectingLine();
    if (!reply.starts_with("connecting to ") || !reply.ends_with("\r\n")) std::abort();
    return 0;
}
