/*
 * Keeps a table from names to driver entry functions and calls them through handles. A handle
 * points at the registration itself, which is never erased: installing again replaces its entry in
 * place, and uninstalling empties it. Handles opened earlier therefore follow the change.
 */
#include "platform/ose/bios_registry.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace ose {

struct BiosRegistration {
    BiosEntry entry;
    BiosWord argument = 0;
};

namespace {

// Registrations live as long as the program, so that a handle stays valid
// when its name is installed again or uninstalled.
std::map<std::string, std::unique_ptr<BiosRegistration>>& registrations() {
    static std::map<std::string, std::unique_ptr<BiosRegistration>> table;
    return table;
}

}  // namespace

BiosWord biosInstall(const char* name, BiosEntry entry, BiosWord argument) {
    std::unique_ptr<BiosRegistration>& registration = registrations()[name];
    if (!registration) registration = std::make_unique<BiosRegistration>();
    registration->entry = std::move(entry);
    registration->argument = argument;
    return 0;
}

BiosHandle biosOpen(const char* name) {
    const auto found = registrations().find(name);
    // An uninstalled name is still in the table, so an empty entry counts as not found.
    if (found == registrations().end() || !found->second->entry) return nullptr;
    return found->second.get();
}

BiosWord biosInvoke(BiosHandle handle, BiosWord request, std::initializer_list<BiosWord> words) {
    // Checked again because the name may have been uninstalled since the handle was opened.
    if (handle == nullptr || !handle->entry) return bios_unknown_request;
    BiosArguments arguments{};
    // Arguments not given stay zero, and words beyond the array's size are dropped.
    std::copy_n(words.begin(), std::min(words.size(), arguments.size()), arguments.begin());
    return handle->entry(request, arguments);
}

}  // namespace ose

namespace ose::host {

void bios_uninstall(const char* name) {
    const auto found = registrations().find(name);
    if (found != registrations().end()) found->second->entry = nullptr;
}

}  // namespace ose::host
