// Fuzz target: arbitrary bytes as program text for the lexer and the
// parser, cut into pieces of a size the input chooses, with the channel
// lists, function names and numbers that reach the executor parsed too.
// The first byte chooses the piece size (its low six bits, plus one) and
// the command set (its top bit).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "remote/language/channel_list.h"
#include "remote/language/function_names.h"
#include "remote/language/scpi_text.h"
#include "tests/remote/language/parser_harness.h"

namespace {

using remote::testing::RecordingExecutor;

// Passes the parameter texts on to the conversions the executor uses.
class ConvertingExecutor : public RecordingExecutor {
public:
    void ExecuteChannelList(std::int16_t, std::uint16_t*, std::uint16_t, char* text, std::uint8_t, char,
                            receiver::StatusRecord& result) override {
        remote::ChannelList list;
        remote::ParseChannelList(list, text, result);
    }
    void ExecuteString(std::int16_t, std::uint16_t*, std::uint16_t, char* text, std::uint8_t, char,
                       receiver::StatusRecord&) override {
        remote::TextToFunctionOrFlag(text);
    }
    void ExecuteNumeric(std::int16_t, std::uint16_t*, std::uint16_t, char* number, std::int16_t exponent,
                        std::int16_t, std::uint8_t, char, receiver::StatusRecord& result) override {
        char scaled[128];
        std::int64_t value = 0;
        if (remote::ShiftDecimalPoint(scaled, sizeof scaled, number, exponent) != 0 ||
            remote::TextToInt64(scaled, value) != 0) {
            result.errorIndex = receiver::kDataOutOfRange;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    remote::testing::ParserRig<ConvertingExecutor> rig;
    rig.executor.quiet = true;
    if ((data[0] & 0x80) != 0) {
        rig.parser.SetRoot(remote::kServiceRootTable);
    }
    rig.feed(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), (data[0] & 0x3Fu) + 1u);
    return 0;
}
