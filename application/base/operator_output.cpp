/*
 * Prints a line for the operator at once and repeats it as a datagram when a debug host is known.
 */
#include "application/base/operator_output.h"

#include <cstdio>

#include "application/debug/debug_channels.h"

namespace application {

void TellOperator(const std::string& line) {
    std::printf("firmware: %s\n", line.c_str());
    std::fflush(stdout);
    if (DebugHostAddress() != 0) DebugPrintf("firmware: %s\n", line.c_str());
}

}  // namespace application
