// The receiver application in slot 0 of the listener table and the remote
// sessions in the further slots: a session is made for every accepted
// remote connection, entered in the first free slot and started; it is
// removed and destroyed when its connection ends. The table changes only
// in the receiver object's process; other processes ask by message.

#include "receiver/device/device.h"
#include "receiver/listener/listener_table.h"

namespace receiver {

namespace {

constexpr std::int32_t kNoSlot = -1;
constexpr std::uint32_t kSingleFunction = 1;

bool onlyTheApplicationListens(const ListenerTable& table) {
    for (std::int32_t i = 1; i < table.used; ++i) {
        if (table.slots[static_cast<std::size_t>(i)] != nullptr) return false;
    }
    return true;
}

}  // namespace

std::int32_t CDevice::SetMainListener(ApplicationListener* application) {
    ListenerTable& table = GetListenerTable();
    if (table.slots[0] != nullptr) return kNoSlot;
    table.slots[0] = application;
    if (table.used == 0) table.used = 1;
    return 0;
}

std::int32_t CDevice::AcceptConnection(std::uint32_t kind, const std::array<std::uint32_t, 6>& arguments) {
    if (inOwnerProcess()) return AddSession(kind, arguments);
    auto* request = NewMessage<CAddSessionRequest>(kind, arguments);
    Call(request);
    const std::int32_t slot = request->result;
    DeleteMessage(request);
    return slot;
}

// A kind that the session factory does not know makes no session: nothing
// is entered or started.
std::int32_t CDevice::AddSession(std::uint32_t kind, const std::array<std::uint32_t, 6>& arguments) {
    if (!IsInitialised()) return kNoSlot;
    ListenerTable& table = GetListenerTable();
    std::uint32_t slot = 1;
    while (slot < table.capacity && table.slots[slot] != nullptr) ++slot;
    if (slot >= table.capacity) return kNoSlot;
    CRemoteSession* session = CreateRemoteSession(kind);
    if (session == nullptr) return kNoSlot;
    table.slots[slot] = session;
    const auto index = static_cast<std::int32_t>(slot);
    if (table.used == 0) {
        table.used = 2;
    } else if (table.used <= index) {
        ++table.used;
    }
    session->Init(*this, index, arguments);
    return index;
}

void CDevice::ReleaseSession(std::int32_t slot) {
    if (inOwnerProcess()) {
        RemoveSession(slot);
        return;
    }
    Post(NewMessage<CRemoveSessionRequest>(static_cast<std::uint32_t>(slot)));
}

// When the last remote controller has gone, the receiver falls back to the
// single measurement function.
std::int32_t CDevice::RemoveSession(std::int32_t slot) {
    ListenerTable& table = GetListenerTable();
    if (slot < 0 || slot >= static_cast<std::int32_t>(kListenerSlots)) return kNoSlot;
    CReceiverListener*& entry = table.slots[static_cast<std::size_t>(slot)];
    if (entry == nullptr) return kNoSlot;
    CReceiverListener* session = entry;
    session->EndSession();
    entry = nullptr;
    if (slot == table.used - 1) {
        table.used = slot;
        while (table.used > 1 && table.slots[static_cast<std::size_t>(table.used - 1)] == nullptr) --table.used;
    }
    delete session;
    SetFunctions(onlyTheApplicationListens(table) ? kSingleFunction : 0, this);
    return 0;
}

}  // namespace receiver
