// Fuzz target: arbitrary bytes as they arrive on the serial line, read in
// pieces of a size the input chooses, the byte escapes removed across the
// pieces as the port removes them when escaping is on, and the result fed
// to the lexer and the parser as the serial session's receive part feeds
// them. Escaping what was received and removing the escapes again must
// give it back unchanged. The first byte chooses the piece size (its low
// six bits, plus one) and whether escaping is on (its top bit).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "links/serial/serial_port.h"
#include "tests/remote/language/parser_harness.h"

namespace {

void checkRoundTrip(const std::uint8_t* bytes, std::size_t n) {
    links::SerialTransmitBlock block;
    block.length = static_cast<std::uint32_t>(n);
    std::memcpy(block.data, bytes, n);
    links::EscapeOutput(block);
    std::uint8_t pending = 0;
    const std::size_t kept = links::UnescapeInput(block.data, block.length, pending);
    if (kept != n || pending != 0 || std::memcmp(block.data, bytes, n) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t pieceSize = (data[0] & 0x3Fu) + 1u;
    const bool escaping = (data[0] & 0x80) != 0;
    remote::testing::ParserRig<remote::testing::RecordingExecutor> rig;
    rig.executor.quiet = true;
    std::uint8_t pending = 0;
    for (std::size_t at = 1; at < size; at += pieceSize) {
        std::vector<std::uint8_t> piece(data + at, data + std::min(size, at + pieceSize));
        std::size_t kept = piece.size();
        if (escaping) kept = links::UnescapeInput(piece.data(), piece.size(), pending);
        if (kept > links::kTransmitCapacity) std::abort();
        checkRoundTrip(piece.data(), kept);
        rig.feed(std::string_view(reinterpret_cast<const char*>(piece.data()), kept));
    }
    return 0;
}
