#pragma once
// The actions of the notice machine and the module's internal routines.
// Every action steps its own machine with its outcome before it returns.

#include "input/notice/notice_state.h"

namespace input::detail {

using kernel::Argument;
using kernel::MachineContext;
using kernel::Result;

Result notice_storeUserError(const MachineContext* context, Argument argument);
Result notice_startUserError(const MachineContext* context, Argument argument);
Result notice_processUserError(const MachineContext* context, Argument argument);
Result notice_prepareUserError(const MachineContext* context, Argument argument);
Result notice_processInput(const MachineContext* context, Argument argument);
Result notice_processTimer(const MachineContext* context, Argument argument);
Result notice_resumeUserError(const MachineContext* context, Argument argument);
Result notice_suspendUserError(const MachineContext* context, Argument argument);
Result notice_processSystemError(const MachineContext* context, Argument argument);
Result notice_resumeSystemError(const MachineContext* context, Argument argument);
Result notice_terminateUserError(const MachineContext* context, Argument argument);
Result notice_deleteUserError(const MachineContext* context, Argument argument);

// The Parameter methods the notices call.
inline constexpr kernel::CallIdentifier kParameterPlaceUpdate{1, 25};
inline constexpr kernel::CallIdentifier kParameterGetValue{1, 26};
inline constexpr kernel::CallIdentifier kParameterTransfer{1, 31};
inline constexpr kernel::CallIdentifier kParameterAddAction{1, 39};
inline constexpr std::uint8_t kValueTypeInt16 = 3;

// Checks the state table and sets both machines and stacks up.
Result initMachineTable();
// Gives back every key hold, the auxiliary input, every armed timer and
// every shown window.
void releaseAllResources();

// Drawing into the notice windows.
inline constexpr std::int16_t kUserErrorContext = 64;
inline constexpr std::int16_t kStatusContext = 65;
Result clearContext(std::int16_t context);
// The screen text of a user error at the context's pen.
Result drawUserErrorText(std::int16_t context, std::int16_t userError);
// A screen text or a string from a start point in the context.
Result drawText(std::int16_t context, std::int16_t text, const char* string, std::int16_t x, std::int16_t y);
Result showWindow(std::int16_t window);
// Brings what was drawn to the display; a hidden window stays hidden.
Result redrawWindow(std::int16_t window);
Result hideWindow(std::int16_t window);

}  // namespace input::detail
