/*
 * Collects the measured points and errors of one test run in fixed arrays and answers yes-or-no
 * questions about them as 1 or 0. Queries scan just the first resultCount entries; what lies
 * beyond is unused or left from an earlier run. AllPassed alone also demands a zero flag, while
 * the other questions judge by the limits. Errors are read back through one shared cursor, so two
 * readers would disturb each other.
 */
#include "modules/base/test_results.h"

#include <algorithm>
#include <span>

namespace modules {
namespace {

// Both ends belong to the range; with from above to, nothing matches.
bool inRange(std::uint64_t value, std::uint64_t from, std::uint64_t to) { return from <= value && value <= to; }

}  // namespace

void CTestResults::AddResult(std::uint32_t frequencyHigh, std::uint32_t frequencyLow, std::uint32_t setting,
                             std::uint16_t index, std::int16_t lower, std::int16_t upper, std::int16_t measured,
                             std::uint16_t flag) {
    if (resultCount >= kMaxResults) return;
    // The record holds the limits and the measurement before the index, unlike the parameter list,
    // so the order here matters.
    results[static_cast<std::size_t>(resultCount++)] = {frequencyHigh, frequencyLow, setting, lower,
                                                        upper,         measured,     index,   flag};
}

// An empty table answers 1, here and in NonePassed, so a 1 does not prove that anything was
// measured.
std::int32_t CTestResults::AllPassed() const {
    const auto held = std::span(results).first(static_cast<std::size_t>(resultCount));
    return std::all_of(held.begin(), held.end(), [](const TestResult& r) { return r.passed(); }) ? 1 : 0;
}

std::int32_t CTestResults::NonePassed() const {
    const auto held = std::span(results).first(static_cast<std::size_t>(resultCount));
    return std::none_of(held.begin(), held.end(), [](const TestResult& r) { return r.withinLimits(); }) ? 1 : 0;
}

std::int32_t CTestResults::AllPassedInRange(std::uint64_t from, std::uint64_t to) const {
    return AllPassedForSettingInRange(from, to, 0, 0xFFFFFFFF);
}

// At least one result must lie in the range: with none there the answer is 0, whereas
// AllPassedInRange and the setting queries answer 1.
std::int32_t CTestResults::NonePassedInRange(std::uint64_t from, std::uint64_t to) const {
    bool any = false;
    for (std::int32_t i = 0; i < resultCount; ++i) {
        const TestResult& result = results[static_cast<std::size_t>(i)];
        if (!inRange(result.frequency(), from, to)) continue;
        if (result.withinLimits()) return 0;
        any = true;
    }
    return any ? 1 : 0;
}

std::int32_t CTestResults::NonePassedForSetting(std::uint32_t low, std::uint32_t high) const {
    return NonePassedForSettingInRange(0, UINT64_MAX, low, high);
}

std::int32_t CTestResults::AllPassedForSettingInRange(std::uint64_t from, std::uint64_t to, std::uint32_t low,
                                                      std::uint32_t high) const {
    for (std::int32_t i = 0; i < resultCount; ++i) {
        const TestResult& result = results[static_cast<std::size_t>(i)];
        if (inRange(result.frequency(), from, to) && inRange(result.setting, low, high) && !result.withinLimits()) {
            return 0;
        }
    }
    return 1;
}

std::int32_t CTestResults::NonePassedForSettingInRange(std::uint64_t from, std::uint64_t to, std::uint32_t low,
                                                       std::uint32_t high) const {
    for (std::int32_t i = 0; i < resultCount; ++i) {
        const TestResult& result = results[static_cast<std::size_t>(i)];
        if (inRange(result.frequency(), from, to) && inRange(result.setting, low, high) && result.withinLimits()) {
            return 0;
        }
    }
    return 1;
}

void CTestResults::AddError(const receiver::StatusRecord& error) {
    if (errorCount < kMaxErrors) errors[static_cast<std::size_t>(errorCount++)] = error;
}

receiver::StatusRecord CTestResults::FirstError() {
    errorCursor = 0;
    return NextError();
}

// The cursor stops at errorCount, so an error added after the list was exhausted is returned by
// the next call.
receiver::StatusRecord CTestResults::NextError() {
    if (errorCursor >= errorCount) return {};
    return errors[static_cast<std::size_t>(errorCursor++)];
}

}  // namespace modules
