#pragma once
// The outcome of one built-in test run: the measured test points, each with
// its limits, and a short list of errors. The test sequencer fills it; the
// module drivers and the hardware controller ask it which test points
// passed, to decide which module is at fault, and add their errors; the
// application reads the errors back one by one. A plain record.

#include <array>
#include <cstdint>

#include "receiver/status_record.h"

namespace modules {

struct TestResult {
    std::uint32_t frequencyHigh;
    std::uint32_t frequencyLow;
    std::uint32_t setting;  // the setting under test (the IF bandwidth in Hz)
    std::int16_t lower;     // 0.1 dB
    std::int16_t upper;
    std::int16_t measured;
    std::uint16_t index;  // within its setting
    std::uint16_t flag;   // non-zero: the synthesizer was unlocked

    std::uint64_t frequency() const { return std::uint64_t{frequencyHigh} << 32 | frequencyLow; }
    bool withinLimits() const { return lower <= measured && measured <= upper; }
    bool passed() const { return withinLimits() && flag == 0; }
};

class CTestResults {
public:
    static constexpr std::int32_t kMaxResults = 500;
    static constexpr std::int32_t kMaxErrors = 10;

    // Appends one result; beyond 500 the result is dropped.
    void AddResult(std::uint32_t frequencyHigh, std::uint32_t frequencyLow, std::uint32_t setting,
                   std::uint16_t index, std::int16_t lower, std::int16_t upper, std::int16_t measured,
                   std::uint16_t flag);
    std::int32_t AllPassed() const;
    std::int32_t NonePassed() const;
    std::int32_t AllPassedInRange(std::uint64_t from, std::uint64_t to) const;
    std::int32_t NonePassedInRange(std::uint64_t from, std::uint64_t to) const;
    std::int32_t NonePassedForSetting(std::uint32_t low, std::uint32_t high) const;
    std::int32_t AllPassedForSettingInRange(std::uint64_t from, std::uint64_t to, std::uint32_t low,
                                            std::uint32_t high) const;
    std::int32_t NonePassedForSettingInRange(std::uint64_t from, std::uint64_t to, std::uint32_t low,
                                             std::uint32_t high) const;
    // Appends an error; an eleventh is dropped.
    void AddError(const receiver::StatusRecord& error);
    // The first error (the cursor starts again), then the next ones; an
    // all-zero record past the last.
    receiver::StatusRecord FirstError();
    receiver::StatusRecord NextError();
    // Empties the table and the list for the next run.
    void Clear() { resultCount = errorCount = errorCursor = 0; }

    std::array<receiver::StatusRecord, kMaxErrors> errors{};
    std::int32_t errorCount = 0;
    std::array<TestResult, kMaxResults> results{};
    std::int32_t resultCount = 0;
    std::int32_t errorCursor = 0;
};

}  // namespace modules
