#pragma once
// The lines the firmware shows its operator on standard output.

#include <string>

namespace application {

// Writes "firmware: " and the line, and flushes.
void TellOperator(const std::string& line);

}  // namespace application
