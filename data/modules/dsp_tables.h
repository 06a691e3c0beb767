#pragma once
// The signal-processor modules' ROM tables: the digital IF section's
// filter tables (one per digital-scan speed LOW, NORMAL, HIGH; variant C
// has a second set with other trace words for its low-frequency mode) and
// the IF panorama's span table.

#include <array>
#include <cstdint>

namespace romdata {

struct IfFilterRow {
    std::uint32_t index;
    std::uint32_t code;       // the processor's filter word (vector 0)
    std::uint32_t bandwidth;  // Hz; 0 in the end row
    std::uint32_t divisor;
    std::uint32_t traceWord;
};

inline constexpr std::size_t kIfFilterRows = 12;
// Twelve rows and the end row.
using IfFilterTable = std::array<IfFilterRow, kIfFilterRows + 1>;
inline constexpr std::size_t kScanSpeeds = 3;  // LOW, NORMAL, HIGH

struct SpanTableRow {
    std::int32_t index;  // -1 in the end row
    std::uint32_t code;
    std::uint32_t third;  // not used by the firmware
    std::uint32_t span;   // Hz
    std::uint32_t spectrumTime;  // microseconds
};

inline constexpr std::size_t kSpanRows = 17;
using SpanTable = std::array<SpanTableRow, kSpanRows + 1>;

namespace detail {

inline constexpr std::uint32_t kBandwidths[kIfFilterRows] = {150,  300,  600,   1500,  2400,   6000,
                                                             9000, 15000, 30000, 50000, 120000, 150000};
inline constexpr std::uint32_t kCodesB[kIfFilterRows] = {0x4001,  0x8002,   0x8001,   0x10001,  0x20001,  0x40001,
                                                         0x80001, 0x100001, 0x200001, 0x400001, 0x800002, 0x800001};
inline constexpr std::uint32_t kCodesC[kIfFilterRows] = {0x2001,  0x4001,   0x8001,   0x20002,  0x20001,  0x80004,
                                                         0x80001, 0x100001, 0x200001, 0x400001, 0x800002, 0x800001};
// Per row: LOW, NORMAL, HIGH.
using PerSpeed = std::array<std::uint32_t, kScanSpeeds>;
inline constexpr PerSpeed kDivisorsB[kIfFilterRows] = {
    {2, 2, 2},  {2, 2, 2},  {2, 2, 2},   {3, 2, 2},    {5, 2, 2},    {12, 2, 2},
    {18, 2, 2}, {30, 2, 2}, {60, 4, 2},  {100, 6, 2},  {240, 16, 7}, {300, 18, 7}};
inline constexpr PerSpeed kDivisorsC[kIfFilterRows] = {
    {2, 2, 2},  {2, 2, 2},  {2, 2, 2},   {3, 2, 2},    {5, 2, 2},    {12, 2, 2},
    {18, 2, 2}, {30, 2, 2}, {60, 4, 2},  {100, 6, 2},  {240, 16, 3}, {300, 18, 3}};
inline constexpr PerSpeed kTraceWordsC[kIfFilterRows] = {
    {27, 27, 27}, {17, 17, 17}, {17, 17, 17}, {24, 24, 24},   {18, 17, 17},  {28, 24, 24},
    {25, 20, 20}, {35, 23, 23}, {50, 23, 22}, {100, 26, 25}, {150, 29, 23}, {150, 26, 20}};
inline constexpr PerSpeed kTraceWordsCLow[kIfFilterRows] = {
    {27, 27, 27}, {17, 17, 17}, {17, 17, 17}, {24, 24, 24},   {19, 18, 18},  {28, 26, 26},
    {25, 21, 21}, {35, 27, 27}, {50, 34, 34}, {100, 26, 25}, {150, 29, 23}, {150, 26, 20}};
inline constexpr PerSpeed kNoTraceWords[kIfFilterRows] = {};

constexpr IfFilterTable filterTable(const std::uint32_t (&codes)[kIfFilterRows],
                                    const PerSpeed (&divisors)[kIfFilterRows],
                                    const PerSpeed (&traceWords)[kIfFilterRows], std::size_t speed) {
    IfFilterTable table{};
    for (std::size_t row = 0; row < kIfFilterRows; ++row) {
        table[row] = {static_cast<std::uint32_t>(row), codes[row], kBandwidths[row], divisors[row][speed],
                      traceWords[row][speed]};
    }
    table[kIfFilterRows] = {11, 0x800001, 0, 0, 0};
    return table;
}

constexpr std::array<IfFilterTable, kScanSpeeds> filterTables(const std::uint32_t (&codes)[kIfFilterRows],
                                                              const PerSpeed (&divisors)[kIfFilterRows],
                                                              const PerSpeed (&traceWords)[kIfFilterRows]) {
    return {filterTable(codes, divisors, traceWords, 0), filterTable(codes, divisors, traceWords, 1),
            filterTable(codes, divisors, traceWords, 2)};
}

}  // namespace detail

// Variant B (first generation): trace words all 0.
inline constexpr std::array<IfFilterTable, kScanSpeeds> kIfFilterTablesB =
    detail::filterTables(detail::kCodesB, detail::kDivisorsB, detail::kNoTraceWords);
// Variant C: the first set and the second set (low-frequency mode).
inline constexpr std::array<IfFilterTable, kScanSpeeds> kIfFilterTablesC =
    detail::filterTables(detail::kCodesC, detail::kDivisorsC, detail::kTraceWordsC);
inline constexpr std::array<IfFilterTable, kScanSpeeds> kIfFilterTablesCLow =
    detail::filterTables(detail::kCodesC, detail::kDivisorsC, detail::kTraceWordsCLow);

inline constexpr SpanTable kPanoramaSpanTable = {{
    {0, 0x2001, 0x4CD, 150, 64000},
    {1, 0x4001, 0x4CD, 300, 64000},
    {2, 0x8001, 0x4CD, 600, 64000},
    {3, 0x20002, 0x301, 1500, 64000},
    {4, 0x20001, 0x4CD, 2400, 64000},
    {5, 0x80004, 0x301, 6000, 64000},
    {6, 0x80001, 0x481, 9000, 64000},
    {7, 0x100001, 0x3C1, 15000, 32000},
    {8, 0x802, 0x3E9, 25000, 20000},
    {9, 0x200001, 0x3C1, 30000, 16000},
    {10, 0x400001, 0x321, 50000, 8000},
    {11, 0x800004, 0x321, 100000, 4000},
    {12, 0x800002, 0x3C1, 120000, 4000},
    {13, 0x800001, 0x4B1, 150000, 4000},
    {14, 0x810, 0x3E9, 200000, 5000},
    {15, 0x820, 0x3E9, 500000, 4000},
    {16, 0x840, 0x3E9, 1000000, 4000},
    {-1, 0x840, 0x3E9, 1000000, 4000},
}};

}  // namespace romdata
