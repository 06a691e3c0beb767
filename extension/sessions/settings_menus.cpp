// Settings pages: CONFIG opens the set-up page of the display body that
// PAR_DISPLAY_MENU shows, and a key that sets a parameter from a small page
// (the range suppression, the memory commands, the confirmations) sets it
// and closes that page.

#include <array>

#include "extension/core/services.h"
#include "extension/extension.h"
#include "extension/sessions/session_block.h"
#include "extension/sessions/sessions.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace extension {
namespace {

using namespace kernel;
using namespace sessions;

constexpr OperationName kStartConfigMenuName{kExtensionSource, "Extension - startConfigMenu"};
constexpr OperationName kSetParStopMenuName{kExtensionSource, "Extension - setParStopMenu"};

// The set-up page of each display body, by PAR_DISPLAY_MENU; the eighth
// body has none.
constexpr std::array<std::int16_t, 7> kConfigMenus{41, 42, 43, 44, 46, 47, 48};

constexpr std::int16_t kSuppressMenu = 17;
constexpr std::int16_t kMemoryMenu = 20;
constexpr std::int16_t kConfirmationMenu = 36;

Result startConfigMenu(Argument argument) {
    std::int16_t body = 0;
    if (const Result r = readElement(PAR_DISPLAY_MENU, 0, body); isFailure(r)) return r;
    if (body < 0 || static_cast<std::size_t>(body) >= kConfigMenus.size()) return kDone;
    return callRegistered(kMenuControlOrder, kConfigMenus[static_cast<std::size_t>(body)], argument);
}

std::int16_t menuClosedAfter(std::int16_t parameter) {
    if (parameter == PAR_SUPPRESS_COMMAND) return kSuppressMenu;
    if (parameter == PAR_MEMORY_COMMAND) return kMemoryMenu;
    return kConfirmationMenu;
}

Result setParStopMenu(std::int16_t parameter, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    SessionBlock block = readSessionBlock(argument);
    block.setAnswer(storedAnswerAddress(kStoredNobodyAnswered, kNotAModule, 0, 0));
    if (const Result r = extension_placeUpdateTransfer(parameter, block.argument()); isFailure(r)) return r;
    return callRegistered(kMenuStopSession, menuClosedAfter(parameter), block.argument());
}

}  // namespace

Result extension_startConfigMenu(Instance instance, Argument argument) {
    return report(startConfigMenu(argument), kStartConfigMenuName, instance, argument);
}

Result extension_setParStopMenu(Instance instance, Argument argument) {
    return report(setParStopMenu(instance, argument), kSetParStopMenuName, instance, argument);
}

}  // namespace extension
