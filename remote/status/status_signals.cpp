// The error message's detail text.

#include "remote/status/status_signals.h"

#include <cstring>

namespace remote {

CErrorMessage::CErrorMessage(std::uint8_t index, const char* detail)
    : receiver::CGenericMessage(SIG_SCPI_ERROR), errorIndex(index), text{} {
    if (detail != nullptr) {
        std::strncpy(text, detail, kErrorMessageTextSize - 1);
    }
}

}  // namespace remote
