/*
 * Measures a test point, picks the limit entry for the current mode mask and decides which point
 * to blame for a failure. Check reads the value and evaluate compares it; on a failure evaluate
 * calls Check on the linked upstream points, so the links must not form a cycle. The result is the
 * culprit, or null when the value is within limits.
 */
#include "modules/base/test_point.h"

#include <cstring>

#include "modules/base/module.h"
#include "platform/byteorder/byte_order.h"

namespace modules {

std::uint32_t TestLimit::modeMask() const { return byteorder::load_le32(bytes); }
std::int16_t TestLimit::minimum() const { return static_cast<std::int16_t>(byteorder::load_le16(bytes + 4)); }
std::int16_t TestLimit::maximum() const { return static_cast<std::int16_t>(byteorder::load_le16(bytes + 6)); }

TestLimit TestLimit::of(std::uint32_t modeMask, std::int16_t minimum, std::int16_t maximum) {
    TestLimit limit{};
    byteorder::store_le32(limit.bytes, modeMask);
    limit.setLimits(minimum, maximum);
    return limit;
}

void TestLimit::setLimits(std::int32_t minimum, std::int32_t maximum) {
    byteorder::store_le16(bytes + 4, static_cast<std::uint16_t>(minimum));
    byteorder::store_le16(bytes + 6, static_cast<std::uint16_t>(maximum));
}

CTestPoint::CTestPoint(CModule* module) : owner(module) {}

void CTestPoint::AddLimit(const std::uint8_t* limit) {
    if (limitCount >= kMaxLimits) return;
    std::memcpy(limits[limitCount++].bytes, limit, sizeof(TestLimit));
}

void CTestPoint::AddDependent(CTestPoint* dependent) {
    if (dependentCount >= kMaxDependents) return;
    dependents[dependentCount++] = dependent;
}

bool CTestPoint::fits(std::int32_t entry, std::uint32_t mask) const {
    const std::uint32_t entryMask = limits[entry].modeMask();
    // All bits of the entry must be present in the mask: an entry of 0x6 fits 0x7 but not 0x5, and
    // an entry of 0 fits every mask.
    return (entryMask & mask) == entryMask;
}

// The entry in use stays while it fits; otherwise the first fitting entry,
// else the first default entry, else the first entry whose limits the
// module computes.
std::int32_t CTestPoint::selectEntry(std::uint32_t mask) {
    if (selectedEntry >= 0 && selectedEntry < limitCount && fits(selectedEntry, mask)) return selectedEntry;
    for (std::int32_t i = 0; i < limitCount; ++i) {
        if (fits(i, mask)) return i;
    }
    for (std::int32_t i = 0; i < limitCount; ++i) {
        if ((limits[i].modeMask() & TestLimit::kDefault) != 0) return i;
    }
    for (std::int32_t i = 0; i < limitCount; ++i) {
        if ((limits[i].modeMask() & TestLimit::kComputed) != 0) {
            std::int32_t minimum = limits[i].minimum();
            std::int32_t maximum = limits[i].maximum();
            // The stored limits go in as starting values, and the module's answer overwrites them
            // in the entry, cut to 16 bits.
            owner->GetTestLimits(channel, &minimum, &maximum);
            limits[i].setLimits(minimum, maximum);
            return i;
        }
    }
    return -1;
}

void CTestPoint::changeState(std::int32_t newState) {
    if (newState == state) return;
    // The state is stored before the report, because the registry builds its masks from the stored
    // states.
    state = newState;
    owner->ReportTestPoint(newState, this);
}

CTestPoint* CTestPoint::evaluate(std::uint32_t mask) {
    selectedEntry = selectEntry(mask);
    // Without a usable entry the point counts as within limits, which also ends an earlier
    // failure.
    if (selectedEntry < 0) {
        changeState(TestState::within);
        return nullptr;
    }
    const TestLimit& limit = limits[selectedEntry];
    // Both limits are inclusive: with 10 and 20, a value of 10 or 20 is within and 9 is below.
    changeState(limit.minimum() > value   ? TestState::belowMinimum
                : limit.maximum() < value ? TestState::aboveMaximum
                                          : TestState::within);
    if (state == TestState::within) return nullptr;
    for (std::int32_t i = 0; i < dependentCount; ++i) {
        // Each upstream point is measured afresh here, and the first one to yield a culprit ends
        // the search.
        if (CTestPoint* upstream = dependents[i]->Check(mask)) return upstream;
    }
    return this;
}

CTestPoint* CTestPoint::Check(std::uint32_t mask) {
    value = owner->ReadTestPoint(channel);
    // With the default bit removed, an entry carrying it cannot fit directly and is used only when
    // no other entry fits.
    CTestPoint* result = evaluate(mask & ~TestLimit::kDefault);
    if (result == this && culprit == 0) {
        culprit = 1;
        owner->failed = 1;
    } else if (result != this && culprit != 0) {
        culprit = 0;
        // Setting the module's failed flag needs no search, but clearing it does, since another of
        // its points may still be a culprit.
        owner->RecomputeFailed();
    }
    return result;
}

}  // namespace modules
