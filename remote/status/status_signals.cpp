// The error message's detail text.

#include "remote/status/status_signals.h"

#include <cstring>

#include "data/modules/user_texts.h"
#include "remote/language/scpi_text.h"

namespace remote {
namespace {

// "Level too low at ", "Level too high at ", "Synthesizer unlocked at ".
constexpr bool takesFrequency(std::uint8_t userText) { return userText == 52 || userText == 53 || userText == 61; }
// The frequency and " MHz" need 9 of the detail's 45 characters.
constexpr std::size_t kLongestTextWithFrequency = 36;

}  // namespace

CErrorMessage::CErrorMessage(std::uint8_t index, const char* detail)
    : receiver::CGenericMessage(SIG_SCPI_ERROR), errorIndex(index), text{} {
    if (detail != nullptr) {
        std::strncpy(text, detail, kErrorMessageTextSize - 1);
    }
}

const char* StatusRecordDetail(const receiver::StatusRecord& record, char (&text)[kStatusDetailBytes]) {
    if (record.userText == 0 || record.userText >= romdata::kUserTextCount) return nullptr;
    std::strncpy(text, romdata::kUserTextTable[record.userText], kErrorMessageTextSize - 2);
    text[kErrorMessageTextSize - 2] = '\0';
    if (takesFrequency(record.userText) && std::strlen(text) <= kLongestTextWithFrequency) {
        char megahertz[12];
        UnsignedToText(record.value / 1000000, megahertz);
        std::strcat(text, megahertz);
        std::strcat(text, " MHz");
    }
    return text;
}

}  // namespace remote
