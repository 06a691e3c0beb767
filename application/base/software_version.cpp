// The main software version text, V02.74 with the firmware's build date,
// and the reset of the module statuses before the start-up fills them.

#include <strings.h>

#include "application/base/build_date.h"
#include "application/base/receiver_app_base.h"
#include "receiver/device/device.h"
#include "receiver/device_only/version_text.h"

namespace application {
namespace {

constexpr std::int16_t kMainSoftware = 0;
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Anything but a digit counts as 0, so the blank that pads a one-digit day needs no case of its
// own.
std::int32_t digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

}  // namespace

// Takes the month by name, in either case, and day and year by position, so the text must have at
// least 11 characters: "Feb  7 2024" gives month 2, day 0 * 10 + 7 = 7 and year 2024. A name that
// matches no month leaves the starting value.
BuildDate ParseBuildDate(const char* text) {
    BuildDate date{0, 12, 0};
    for (std::int32_t month = 0; month < 12; ++month) {
        if (strncasecmp(text, kMonths[month], 3) == 0) {
            date.month = month + 1;
            break;
        }
    }
    date.day = digit(text[4]) * 10 + digit(text[5]);
    for (int position = 7; position <= 10; ++position) date.year = date.year * 10 + digit(text[position]);
    return date;
}

void CReceiverAppBase::PublishSoftwareVersion() {
    for (std::int16_t type = 0; type < kModuleTypes; ++type) device_->SetModuleStatus(0, type, this);
    const BuildDate date = ParseBuildDate(kBuildDate);
    // Zeroed, with one byte beyond the 30, so that a shorter text is not followed by stray bytes
    // when all 30 are read.
    char text[kSoftwareVersionBytes + 1] = {};
    receiver::FormatDateTime(text, betaFlag_ != 0, versionMajor_, versionMinor_, date.year, date.month, date.day);
    device_->SetSoftwareVersions(text, kMainSoftware, this);
}

}  // namespace application
