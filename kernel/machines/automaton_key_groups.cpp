// The key groups as the automata see them: each group's dispatch slot and
// the map from a key's index within its group to a transition index.

#include <initializer_list>
#include <utility>

#include "kernel/machines/automaton.h"

namespace kernel {
namespace {

// Builds a lookup from scattered index and transition pairs. The maps below are constexpr
// variables, so an index of Codes or more stops the build instead of writing past the array. If an
// index is listed twice, the later pair wins.
template <std::size_t Codes>
constexpr std::array<std::uint16_t, Codes> codeMap(
    std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> transitions) {
    std::array<std::uint16_t, Codes> map{};
    // Transition 0 is a real value, so the zeros from the initializer cannot mark unlisted
    // indexes.
    map.fill(kNoTransition);
    for (const auto& [index, transition] : transitions) {
        map[index] = transition;
    }
    return map;
}

// A run of `count` indexes from `firstIndex` that map to transitions from
// `firstTransition` on.
template <std::size_t Codes>
constexpr void mapRun(std::array<std::uint16_t, Codes>& map, std::uint16_t firstIndex,
                      std::uint16_t firstTransition, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) {
        map[firstIndex + i] = static_cast<std::uint16_t>(firstTransition + i);
    }
}

template <std::size_t Codes>
constexpr std::array<std::uint16_t, Codes> runMap(
    std::initializer_list<std::array<std::uint16_t, 3>> runs) {
    std::array<std::uint16_t, Codes> map{};
    map.fill(kNoTransition);
    for (const auto& run : runs) {
        mapRun(map, run[0], run[1], run[2]);
    }
    return map;
}

// {first index, first transition, count}
constexpr auto group0 = runMap<10>({{0, 0, 10}});
constexpr auto group3 = codeMap<12>({{0, 0}, {4, 1}, {5, 2}});
// Index 7 gives transition 2, while index 9 is not listed and gives kNoTransition.
constexpr auto group8 = codeMap<29>({{0, 0}, {2, 1}, {7, 2}, {8, 3}, {10, 4}, {11, 5}, {20, 6}, {22, 7}});
constexpr auto group9 = codeMap<16>({{0, 0}, {1, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}, {14, 6}, {15, 7}});
constexpr auto group10 = codeMap<12>({{0, 0}, {1, 1}});
constexpr auto group12 = codeMap<4>({{0, 0}, {1, 1}, {2, 2}});
constexpr auto group15 = codeMap<24>({{0, 0}});
// Indexes 0 to 9 give transitions 0 to 9, and 16 to 25 give 10 to 19. The gaps 10 to 15 and 26 to
// 31 stay kNoTransition.
constexpr auto group16 = runMap<32>({{0, 0, 10}, {16, 10, 10}});
constexpr auto group17 = runMap<32>({{0, 0, 12}});
constexpr auto group18 = runMap<32>({{3, 0, 7}});
constexpr auto group20 = runMap<2>({{0, 0, 2}});

// Keeps only a pointer into `map`, so the map must outlive the entry; the constexpr arrays above
// last for the whole program. `transitions` is given by hand and has to match the number of
// transitions in the map.
template <std::size_t Codes>
constexpr AutomatonGroup handled(std::uint8_t slot, const std::array<std::uint16_t, Codes>& map,
                                 std::uint16_t transitions) {
    return AutomatonGroup{slot, map.data(), static_cast<std::uint16_t>(Codes), transitions};
}

constexpr AutomatonGroup unhandled{kUnhandledGroup, nullptr, 0, 0};

}  // namespace

// The position in this table is the group number, so entries must keep their order and a group
// without automata still needs its `unhandled` line. Slots number the handled groups without gaps:
// group 8 is the third of them and has slot 2.
const std::array<AutomatonGroup, kKeyGroups> AutomatonGroupTable{
    handled(0, group0, 10),   // group 0
    unhandled,                // 1
    unhandled,                // 2
    handled(1, group3, 3),    // 3
    unhandled,                // 4
    unhandled,                // 5
    unhandled,                // 6
    unhandled,                // 7
    handled(2, group8, 8),    // 8
    handled(3, group9, 8),    // 9
    handled(4, group10, 2),   // 10
    unhandled,                // 11
    handled(5, group12, 3),   // 12
    unhandled,                // 13
    unhandled,                // 14
    handled(6, group15, 1),   // 15
    handled(7, group16, 20),  // 16
    handled(8, group17, 12),  // 17
    handled(9, group18, 7),   // 18
    unhandled,                // 19
    handled(10, group20, 2),  // 20
};

}  // namespace kernel
