#include "application/base/operator_output.h"

#include <cstdio>

namespace application {

void TellOperator(const std::string& line) {
    std::printf("firmware: %s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace application
