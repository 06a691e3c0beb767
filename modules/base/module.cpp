#include "modules/base/module.h"

#include <algorithm>
#include <cstring>

#include "modules/base/module_registry.h"
#include "platform/byteorder/byte_order.h"

namespace modules {
namespace {

constexpr std::int32_t kChannelOffset = 8;
constexpr std::int32_t kNameOffset = 10;
constexpr std::int32_t kLimitWordsOffset = 22;
constexpr std::int32_t kLimitsOffset = 24;
constexpr std::int32_t kLimitBytes = 8;

}  // namespace

CModule::CModule() {
    std::memset(identity.bytes, 0, 8);
    identity.bytes[30] = 0;
}

CModule::~CModule() {
    for (std::int32_t i = 0; i < testPointCount; ++i) delete testPoints[i];
}

std::int32_t CModule::ReadTestPoint(std::int32_t) { return 0; }

void CModule::GetTestLimits(std::int32_t, std::int32_t*, std::int32_t*) {}

bool CModule::AddTestPoint(CTestPoint* testPoint) {
    if (testPointCount >= kMaxTestPoints) return false;
    testPoints[testPointCount++] = testPoint;
    return true;
}

CTestPoint* CModule::TestPointOnChannel(std::int32_t channel) const {
    for (std::int32_t i = 0; i < testPointCount; ++i) {
        if (testPoints[i]->channel == channel) return testPoints[i];
    }
    return nullptr;
}

// Records 18000 from the memory's image: channel, name and limit entries.
// What a record claims is cut to what it holds and what the tables take:
// a channel outside 0 to 21 has no place, limit entries end with the
// record and after ten, test points after twenty-two. Loading again
// replaces the points loaded before.
void CModule::LoadTestPoints() {
    for (std::int32_t i = 0; i < testPointCount; ++i) delete testPoints[i];
    std::fill(testPoints, testPoints + kMaxTestPoints, nullptr);
    testPointCount = 0;
    checkPosition = 0;
    failed = 0;
    if (reader == nullptr) return;
    const std::uint8_t* record = nullptr;
    for (std::int32_t offset = reader->FindRecord(kTestPointRecord, 0, &record); offset >= 0;
         offset = reader->FindRecord(kTestPointRecord, offset + RecordLength(record), &record)) {
        const std::int32_t length = RecordLength(record);
        if (length < kLimitsOffset) continue;
        const std::int32_t channel = byteorder::load_le16(record + kChannelOffset);
        if (channel >= kMaxTestPoints || testPointCount >= kMaxTestPoints) continue;
        auto* testPoint = new CTestPoint(this);
        testPoint->channel = channel;
        std::memcpy(testPoint->name, record + kNameOffset, sizeof testPoint->name);
        const std::int32_t words = byteorder::load_le16(record + kLimitWordsOffset);
        const std::int32_t held = (length - kLimitsOffset) / kLimitBytes;
        for (std::int32_t entry = 0; entry < std::min(words / 4 + (words % 4 != 0), held); ++entry) {
            testPoint->AddLimit(record + kLimitsOffset + kLimitBytes * entry);
        }
        AddTestPoint(testPoint);
    }
    if (testPointCount > 0) SortTestPoints();
}

// Each test point goes to the slot of its channel (a later one of the same
// channel replaces the earlier); the occupied slots, in channel order, are
// the module's list and their number its count, so that no replaced test
// point stays in the list.
void CModule::SortTestPoints() {
    CTestPoint* slots[kMaxTestPoints] = {};
    for (std::int32_t i = 0; i < testPointCount; ++i) {
        const std::int32_t channel = testPoints[i]->channel;
        if (channel < 0 || channel >= kMaxTestPoints) {
            delete testPoints[i];
            continue;
        }
        delete slots[channel];
        slots[channel] = testPoints[i];
    }
    testPointCount = 0;
    for (CTestPoint* slot : slots) {
        if (slot != nullptr) testPoints[testPointCount++] = slot;
    }
    std::fill(testPoints + testPointCount, testPoints + kMaxTestPoints, nullptr);
    checkPosition = 0;
}

std::int8_t CModule::CheckNextTestPoint(std::uint32_t mask, CTestPoint** culprit) {
    if (testPointCount == 0) {
        *culprit = nullptr;
        return 1;
    }
    *culprit = testPoints[checkPosition]->Check(mask);
    if (++checkPosition < testPointCount) return 0;
    checkPosition = 0;
    return 1;
}

void CModule::SetTestMask(std::uint32_t mask) {
    testMask = mask;
    if (registry != nullptr) registry->UpdateTestMask();
}

void CModule::ReportTestPoint(std::int32_t state, CTestPoint* testPoint) {
    if (registry != nullptr) registry->OnTestPointReport(state, testPoint);
}

void CModule::RecomputeFailed() {
    failed = 0;
    for (std::int32_t i = 0; i < testPointCount; ++i) failed |= testPoints[i]->culprit;
}

void CModule::TakeFromFactory(CModuleRegistry* owner, CIdMemory* memory, std::int32_t address, ModuleIdentity& given,
                              const char* moduleName) {
    registry = owner;
    const std::size_t length = std::min(std::strlen(moduleName), ModuleIdentity::kNameBytes - 1);
    std::memcpy(given.name(), moduleName, length);
    given.name()[length] = '\0';
    identity = given;
    busAddress = address;
    reader = memory;
}

receiver::StatusRecord CModule::StatusWithText(std::uint8_t failureText) const {
    if (failed == 0) return {};
    return {receiver::kComponentFailure, failureText, 0};
}

}  // namespace modules
