/*
 * Keeps the one state object, reset by assignment so that references to it stay valid.
 */
#include "extension/core/state.h"

namespace extension {
namespace {

ExtensionState moduleState;

}  // namespace

ExtensionState& extensionState() { return moduleState; }

void resetExtensionState() { moduleState = ExtensionState{}; }

}  // namespace extension
