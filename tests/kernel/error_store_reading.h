#pragma once
// Reading the error store after the fact, for fixtures whose tests check
// what was reported: what the store holds, oldest first, with the overflow
// entry last once the store has frozen.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/core/error_store.h"

namespace kernel::testing {

struct ErrorStoreReading {
    static std::vector<ErrorStoreEntry> storedEntries() {
        const ErrorStore& store = errorStore();
        std::vector<ErrorStoreEntry> entries;
        for (std::size_t i = store.readIndex; i != store.writeIndex; i = (i + 1) % kErrorStoreSlots) {
            entries.push_back(store.entries[i]);
        }
        if (store.frozen != 0) {
            entries.push_back(store.entries[store.writeIndex]);
        }
        return entries;
    }

    static std::vector<Result> storedCodes() {
        std::vector<Result> codes;
        for (const ErrorStoreEntry& entry : storedEntries()) {
            codes.push_back(entry.code);
        }
        return codes;
    }

    static std::vector<std::string> storedLabels() {
        std::vector<std::string> labels;
        for (const ErrorStoreEntry& entry : storedEntries()) {
            labels.emplace_back(entry.label.data());
        }
        return labels;
    }

    // How often the store holds `code` under `label`.
    static int reports(Result code, std::string_view label) {
        const std::vector<ErrorStoreEntry> entries = storedEntries();
        return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const ErrorStoreEntry& entry) {
            return entry.code == code && label == entry.label.data();
        }));
    }
};

}  // namespace kernel::testing
