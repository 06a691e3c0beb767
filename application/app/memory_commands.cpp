// The memory commands: storing the receiver's settings into an entry,
// recalling one, and the commands over the receiver object's memory range
// (marking, clearing, exchanging, copying). Every entry lives in the
// receiver object's memory list; a channel record only carries it.

#include <algorithm>

#include "application/app/receiver_app.h"
#include "receiver/device/device.h"

namespace application {
namespace {

// The memory range's end that tells a store to mark the entry for the
// memory scan as well (the save modes that store and mark).
constexpr std::int16_t kStoreAndMark = -4;
constexpr std::int16_t kStoreAndMarkNextFree = -5;
constexpr std::int16_t kStoredAndMarked = 3;
constexpr std::int16_t kReceiver = -1;
// "Memory index too high": an entry outside 0 to 999.
constexpr receiver::StatusRecord kNoSuchEntry{22, 18, 0};

enum MemoryCommand : std::int16_t { unmark = 0, mark = 1, exchange = 2, clear = 3, clearAll = 4, copy = 5 };

bool isEntry(std::int16_t entry) { return entry >= kFirstMemoryEntry && entry <= kLastMemoryEntry; }

// An end of an exchange or a copy: an entry, or the receiver itself.
bool isEntryOrReceiver(std::int16_t end) { return end == kReceiver || isEntry(end); }

// Both ends valid and not both the receiver: the receiver exchanged with
// or copied to itself has nothing to do, and no entry to read.
bool movesSettings(std::int16_t from, std::int16_t to) {
    return isEntryOrReceiver(from) && isEntryOrReceiver(to) && !(from == kReceiver && to == kReceiver);
}

}  // namespace

void CReceiverApp::SetMemoryStore(std::int16_t entry, CReceiverListener* sender) {
    if (!isEntry(entry)) {
        device_->ReportStatus(kNoSuchEntry, this, sender);
        return;
    }
    CMemoryChannel channel(*device_, *this);
    channel.Capture();
    const std::int16_t saveMode = device_->GetMemoryRangeTo();
    if (saveMode == kStoreAndMark || saveMode == kStoreAndMarkNextFree) channel.SetState(kStoredAndMarked);
    channel.Store(entry);
}

void CReceiverApp::SetMemoryRecall(std::int16_t entry, CReceiverListener* sender) {
    if (!isEntry(entry)) {
        device_->ReportStatus(kNoSuchEntry, this, sender);
        return;
    }
    CMemoryChannel channel(*device_, *this);
    channel.Load(entry);
    ApplyReported(channel, sender);
}

bool CReceiverApp::ApplyReported(CMemoryChannel& channel, CReceiverListener* sender) {
    const receiver::StatusRecord status = channel.Apply();
    if (status == receiver::StatusRecord{}) return true;
    device_->ReportStatus(status, this, sender);
    return false;
}

void CReceiverApp::SetMemoryCommand(std::int16_t command, CReceiverListener* sender) {
    const std::int16_t from = device_->GetMemoryRangeFrom();
    const std::int16_t to = device_->GetMemoryRangeTo();
    const bool moves = movesSettings(from, to);
    switch (command) {
        case unmark: ChangeMemoryStates(from, to, false); return;
        case mark: ChangeMemoryStates(from, to, true); return;
        case exchange:
            if (moves) ExchangeMemory(from, to, sender);
            return;
        case clear: ClearMemoryEntries(from, to); return;
        case clearAll: ClearMemoryEntries(kFirstMemoryEntry, kLastMemoryEntry); return;
        case copy:
            if (moves) CopyMemory(from, to, sender);
            return;
        default: return;
    }
}

// Marking sets the low bit of a state, unmarking clears it; states other
// than 0 to 3 stay.
void CReceiverApp::ChangeMemoryStates(std::int16_t from, std::int16_t to, bool marked) {
    for (std::int16_t i = std::max(from, kFirstMemoryEntry); i <= std::min(to, kLastMemoryEntry); ++i) {
        const std::int32_t state = device_->GetMemoryState(i, nullptr);
        if (state < 0 || state > 3 || ((state & 1) != 0) == marked) continue;
        device_->SetMemoryState(static_cast<std::int16_t>(state ^ 1), i, this);
    }
}

void CReceiverApp::ClearMemoryEntries(std::int16_t from, std::int16_t to) {
    for (std::int16_t i = std::max(from, kFirstMemoryEntry); i <= std::min(to, kLastMemoryEntry); ++i) {
        CMemoryChannel(*device_, *this).Store(i);
    }
}

void CReceiverApp::ExchangeMemory(std::int16_t from, std::int16_t to, CReceiverListener* sender) {
    if (from == kReceiver) {
        ExchangeWithReceiver(to, sender);
    } else if (to == kReceiver) {
        ExchangeWithReceiver(from, sender);
    } else {
        CMemoryChannel first(*device_, *this);
        CMemoryChannel second(*device_, *this);
        first.Load(from);
        second.Load(to);
        first.Store(to);
        second.Store(from);
    }
}

// The captured settings are stored only once the entry's have been
// applied: an empty entry leaves both as they were.
void CReceiverApp::ExchangeWithReceiver(std::int16_t entry, CReceiverListener* sender) {
    CMemoryChannel stored(*device_, *this);
    CMemoryChannel present(*device_, *this);
    stored.Load(entry);
    present.Capture();
    if (ApplyReported(stored, sender)) present.Store(entry);
}

void CReceiverApp::CopyMemory(std::int16_t from, std::int16_t to, CReceiverListener* sender) {
    CMemoryChannel channel(*device_, *this);
    if (from == kReceiver) {
        channel.Capture();
        channel.Store(to);
    } else if (to == kReceiver) {
        channel.Load(from);
        ApplyReported(channel, sender);
    } else {
        channel.Load(from);
        channel.Store(to);
    }
}

}  // namespace application
