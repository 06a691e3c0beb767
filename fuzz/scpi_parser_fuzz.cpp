// Fuzz target: arbitrary bytes as program text for the lexer and the
// parser, cut into pieces of a size the input chooses, with the channel
// lists, function names and numbers that reach the executor parsed too.
// The first byte chooses the piece size (its low six bits, plus one) and
// the command set (its top bit).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "remote/language/channel_list.h"
#include "remote/language/function_names.h"
#include "remote/language/scpi_parser.h"
#include "remote/language/scpi_text.h"
#include "remote/status/scpi_status.h"
#include "tests/remote/language/recording_executor.h"
#include "tests/remote/recording_session.h"

namespace {

using remote::testing::RecordingExecutor;

// Passes the parameter texts on to the conversions the executor uses.
class ConvertingExecutor : public RecordingExecutor {
public:
    void ExecuteChannelList(std::int16_t, std::uint16_t*, std::uint16_t, char* text, std::uint8_t, char,
                            modules::StatusRecord& result) override {
        remote::ChannelList list;
        remote::ParseChannelList(list, text, result);
    }
    void ExecuteString(std::int16_t, std::uint16_t*, std::uint16_t, char* text, std::uint8_t, char,
                       modules::StatusRecord&) override {
        remote::TextToFunctionOrFlag(text);
    }
    void ExecuteNumeric(std::int16_t, std::uint16_t*, std::uint16_t, char* number, std::int16_t exponent,
                        std::int16_t, std::uint8_t, char, modules::StatusRecord& result) override {
        char scaled[128];
        std::int64_t value = 0;
        if (remote::ShiftDecimalPoint(scaled, sizeof scaled, number, exponent) != 0 ||
            remote::TextToInt64(scaled, value) != 0) {
            result.error = 35;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    remote::testing::RecordingSession session;
    ConvertingExecutor executor;
    executor.quiet = true;
    remote::CScpiStatus status;
    status.SetSession(&session);
    status.OnAttach();
    remote::CScpiParser parser;
    parser.Init();
    parser.SetLinks(&executor, &session, &status);
    if ((data[0] & 0x80) != 0) {
        parser.SetRoot(remote::kServiceRootTable);
    }
    const std::size_t pieceSize = (data[0] & 0x3F) + 1u;
    for (std::size_t offset = 1; offset < size; offset += pieceSize) {
        const std::size_t length = size - offset < pieceSize ? size - offset : pieceSize;
        std::vector<char> piece(data + offset, data + offset + length);
        parser.ExecuteMessage(piece.data(), static_cast<std::uint16_t>(piece.size()));
    }
    return 0;
}
