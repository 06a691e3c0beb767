// The Extension's key input: the consumer of both key inputs.

#include "extension/extension.h"
#include "extension/protection/password_editor.h"
#include "kernel/machines/automaton.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kInputKeyName{"EXTENSIO", "Extension - inputKey"};

KeyEventObserver keyObserver = nullptr;

}  // namespace

// Holds one observer at a time: a new one replaces the last, and nullptr ends the observing.
void extension_observeKeyEvents(KeyEventObserver observer) { keyObserver = observer; }

Result extension_inputKey(Instance instance, Argument argument) {
    if (instance != kSpecialInstance) return kDone;
    // Runs before the automaton takes the key, which may close a password box. During password
    // entry the observer still learns of a key, but gets nullptr instead of its record.
    if (argument != kNoArgument && keyObserver != nullptr) {
        keyObserver(passwordKeys() ? nullptr : &recordAt<const input::KeyEvent>(argument));
    }
    return report(automat_input(kSpecialInstance, argument), kInputKeyName, instance, argument);
}

}  // namespace extension
