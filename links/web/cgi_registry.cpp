/*
 * Keeps a fixed table of named CGI handlers, in which an empty name marks a free entry. Register
 * and Unregister take the lock themselves; Find and CgiEntry do not, so their caller holds it
 * across the lookup and the use of the entry.
 */
#include "links/web/cgi_registry.h"

#include <array>
#include <cstring>

namespace links::web {

namespace {

std::array<CgiRegistryEntry, kCgiEntries> registry{};
// Made anew by every reset: a semaphore belongs to the kernel that runs.
ose::SEMAPHORE* registryLock = nullptr;

bool nameFits(std::string_view name) { return !name.empty() && name.size() <= kCgiNameLimit; }

// Names in the table never hold more than 20 characters and their zero.
bool nameIs(const CgiRegistryEntry& entry, std::string_view name) {
    // Without the first test an empty name would match a free entry.
    return entry.name[0] != '\0' && name == std::string_view(entry.name);
}

}  // namespace

void LockCgiRegistry() {
    if (registryLock == nullptr) registryLock = ose::create_sem(1);
    ose::wait_sem(registryLock);
}

void UnlockCgiRegistry() { ose::signal_sem(registryLock); }

const CgiRegistryEntry& CgiEntry(std::int32_t index) { return registry[static_cast<std::size_t>(index)]; }

std::int32_t WebsiCgiRegister(std::string_view name, ose::PROCESS handler, std::uint32_t signalNumber) {
    if (!nameFits(name)) return -1;
    LockCgiRegistry();
    std::int32_t index = -2;
    for (std::size_t i = 0; i < kCgiEntries && index < 0; ++i) {
        CgiRegistryEntry& entry = registry[i];
        if (entry.name[0] != '\0') continue;
        // Unregistering clears only the first character, so the rest of an older name is wiped
        // here: "ab" over "status" would otherwise read "abatus". A name of 20 characters still
        // leaves the 21st byte zero.
        std::memset(entry.name, 0, sizeof entry.name);
        std::memcpy(entry.name, name.data(), name.size());
        entry.handler = handler;
        entry.signalNumber = signalNumber;
        index = static_cast<std::int32_t>(i);
    }
    UnlockCgiRegistry();
    return index;
}

std::int32_t WebsiCgiUnregister(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(kCgiEntries)) return -1;
    LockCgiRegistry();
    registry[static_cast<std::size_t>(index)].name[0] = '\0';
    UnlockCgiRegistry();
    return 0;
}

// Registering does not refuse a name already in use; the lowest index wins here.
std::int32_t WebsiCgiFind(std::string_view name) {
    for (std::size_t i = 0; i < kCgiEntries; ++i) {
        if (nameIs(registry[i], name)) return static_cast<std::int32_t>(i);
    }
    return -1;
}

void WebsiCgiClear() {
    // Takes no lock, so nobody may hold it now: the holder's unlock would no longer find its
    // semaphore.
    registry = {};
    registryLock = nullptr;
}

void WebsiCgiReset() { WebsiCgiClear(); }

}  // namespace links::web
