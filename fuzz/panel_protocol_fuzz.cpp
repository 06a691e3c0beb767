// Fuzz target: arbitrary bytes from a front-panel connection, cut into
// chunks of a size the input chooses (the first byte's low six bits, plus
// one), read in lines and in raw keys. Every action must name a key of the
// controller or a knob step it can send, and the replies stay in
// proportion to the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/board/front_panel/panel_protocol.h"

namespace {

using board::panel::PanelAction;

void check(const PanelAction& action) {
    const bool sound = action.kind == PanelAction::Kind::turn
                           ? (action.knob == 1 || action.knob == 2) && action.steps != 0 &&
                                 std::abs(action.steps) <= board::panel::kLargestKnobStep
                           : action.key < board::panel::kGridRows * board::panel::kGridColumns;
    if (!sound) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunk = (data[0] & 0x3F) + 1u;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    board::panel::PanelReader reader;
    std::vector<PanelAction> actions;
    std::string replies;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        reader.read(bytes.subspan(at, std::min(chunk, bytes.size() - at)), actions, replies);
        reader.endOfChunk(actions);
    }
    for (const PanelAction& action : actions) check(action);
    // A reply answers a whole line, and a line holds at least one byte.
    if (replies.size() > 512 * (bytes.size() + 1)) std::abort();
    return 0;
}
