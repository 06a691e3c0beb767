#pragma once
// A session's error queue as SYSTem:ERRor? would empty it.

#include <string>
#include <string_view>
#include <vector>

#include "remote/status/scpi_status.h"

namespace remote::testing {

// Every queued error as the response text, oldest first; the queue is
// empty afterwards.
inline std::vector<std::string> PopErrors(CScpiStatus& status) {
    std::vector<std::string> texts;
    for (;;) {
        char buffer[kErrorResponseSize];
        bool tooSmall = false;
        status.PopError(buffer, sizeof buffer, tooSmall);
        if (std::string_view(buffer).starts_with("0,")) {
            return texts;
        }
        texts.emplace_back(buffer);
    }
}

}  // namespace remote::testing
