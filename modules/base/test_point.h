#pragma once
// A test point: one monitored quantity of a module (a supply or tuning
// voltage, a temperature), measured by its module on request and compared
// with limits that depend on the operating mode. A failure is blamed on the
// first failing upstream test point (a dependent) if there is one, else on
// this one, whose module is then marked failed.

#include <cstdint>

namespace modules {

class CModule;

inline constexpr std::int32_t kMaxLimits = 10;
inline constexpr std::int32_t kMaxDependents = 20;

// 8 bytes kept in the identification memory's little-endian order.
struct TestLimit {
    std::uint8_t bytes[8];

    static constexpr std::uint32_t kDefault = 0x00000001;
    static constexpr std::uint32_t kComputed = 0x00008000;

    std::uint32_t modeMask() const;
    std::int16_t minimum() const;
    std::int16_t maximum() const;
    static TestLimit of(std::uint32_t modeMask, std::int16_t minimum, std::int16_t maximum);
    void setLimits(std::int32_t minimum, std::int32_t maximum);
};

namespace TestState {
enum : std::int32_t { within = 0, belowMinimum = 1, aboveMaximum = 2 };
}

class CTestPoint {
public:
    explicit CTestPoint(CModule* owner);

    // Copies the next limit entry; entries beyond ten are dropped.
    void AddLimit(const std::uint8_t* limit);
    // Appends a dependent; dependents beyond twenty are dropped.
    void AddDependent(CTestPoint* dependent);
    // Measures, evaluates and reports; answers the culprit of a failure or
    // none.
    CTestPoint* Check(std::uint32_t mask);

    std::int32_t channel = -1;
    char name[12] = {};
    std::int32_t selectedEntry = -1;
    std::int32_t value = 0;
    std::int32_t state = TestState::within;
    std::uint8_t culprit = 0;
    CModule* owner;
    std::int32_t limitCount = 0;
    TestLimit limits[kMaxLimits] = {};
    std::int32_t dependentCount = 0;
    CTestPoint* dependents[kMaxDependents] = {};

private:
    bool fits(std::int32_t entry, std::uint32_t mask) const;
    std::int32_t selectEntry(std::uint32_t mask);
    CTestPoint* evaluate(std::uint32_t mask);
    void changeState(std::int32_t newState);
};

}  // namespace modules
