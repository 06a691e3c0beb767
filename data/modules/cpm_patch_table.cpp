#include "data/modules/cpm_patch_table.h"

#include <array>

namespace romdata {
namespace {

// 145 one-word records: 116 words for dual-port RAM 0x2000 to 0x21CF and 29
// for 0x2F00 to 0x2F73. The words stand in place of the processor maker's
// published patch: the simulated communication processor runs no
// microcode, so only the records' shape and places matter here.
constexpr std::size_t kLowWords = 116;
constexpr std::size_t kHighWords = 29;
constexpr std::size_t kRecords = kLowWords + kHighWords;

constexpr std::array<std::uint32_t, kRecords * 3 + 1> build() {
    std::array<std::uint32_t, kRecords * 3 + 1> table{};
    for (std::size_t i = 0; i < kRecords; ++i) {
        const std::uint32_t target = i < kLowWords ? 0x2000 + 4 * static_cast<std::uint32_t>(i)
                                                   : 0x2F00 + 4 * static_cast<std::uint32_t>(i - kLowWords);
        table[3 * i] = 4;
        table[3 * i + 1] = kPatchRegisterBase + target;
        table[3 * i + 2] = 0x7FFFEFD9u ^ target;
    }
    return table;  // the last word stays 0: the end record
}

constexpr auto kTable = build();

}  // namespace

std::span<const std::uint32_t> CpmPatchTable() { return kTable; }

}  // namespace romdata
