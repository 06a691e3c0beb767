#pragma once
// What the parameters of some commands mean and take, where the command
// tree cannot say: their parameter types are shared with commands that
// take other things (the UDP trace commands' third parameter is a trace
// kind for TAG and a value or option name for FLAG, and DELete takes
// nothing after the port), or the types give no meaning (the service
// memory command's numbers).

#include "tools/scpi_reference/command_list.h"

namespace scpi_reference {

// The command's parameter texts as the notes give them; a command without
// a note keeps the texts of its types.
void ApplyParameterNotes(Command& command);

}  // namespace scpi_reference
