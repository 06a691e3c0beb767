// Steps through the user errors one at a time, closing the one shown
// before, so that every notice text can be looked at from the panel.

#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "input/notice/notice.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kShowUserErrorName{kExtensionSource, "Extension - ShowUserError"};
// 235 is left out of the cycle.
constexpr std::int16_t kLastSteppedUserError = 234;
constexpr Instance kFirstErrorCode = 1000;

Result showNext() {
    ExtensionState& s = extensionState();
    if (s.userErrorCursor != kFirstUserError) {
        input::NoticeCloseRequest close{static_cast<std::int16_t>(s.userErrorCursor - 1)};
        const Result closed = extensionServices().closeUserError(kSpecialInstance, argumentOf(&close));
        if (isFailure(closed)) return closed;
    }
    if (const Result r = showUserError(s.userErrorCursor); isFailure(r)) return r;
    ++s.userErrorCursor;
    if (s.userErrorCursor > kLastSteppedUserError) s.userErrorCursor = kFirstUserError;
    return kDone;
}

}  // namespace

// An instance of 1000 or more is an error code handed on, not a request.
Result extension_showUserError(Instance instance, Argument argument) {
    const Result r = instance >= kFirstErrorCode ? Result{instance} : showNext();
    return report(r, kShowUserErrorName, instance, argument);
}

}  // namespace extension
