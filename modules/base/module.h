#pragma once
// The base of every module driver: the link to the registry, the module's
// identity, bus address and identification-memory reader, its fitted state
// and its test points, checked one at a time in channel order.

#include <cstdint>

#include "modules/base/test_point.h"
#include "modules/identification/id_memory.h"
#include "receiver/status_record.h"

namespace modules {

class CModuleRegistry;

inline constexpr std::int32_t kMaxTestPoints = 22;
inline constexpr std::uint16_t kTestPointRecord = 18000;

namespace FittedState {
enum : std::int32_t { withoutIdentification = 0, identified = 1, notProbed = 3 };
}

class CModule {
public:
    CModule();
    // The module's test points go with it (a module lives until power-off).
    virtual ~CModule();
    CModule(const CModule&) = delete;
    CModule& operator=(const CModule&) = delete;

    virtual std::int32_t ReadTestPoint(std::int32_t channel);
    virtual void GetTestLimits(std::int32_t channel, std::int32_t* minimum, std::int32_t* maximum);
    virtual void LoadTestPoints();
    virtual void SortTestPoints();
    virtual void Start() = 0;
    // Checks the test point at the check position; answers 1 when the pass
    // over the module's test points is complete.
    virtual std::int8_t CheckNextTestPoint(std::uint32_t mask, CTestPoint** culprit);
    virtual void SetTestMask(std::uint32_t mask);
    virtual receiver::StatusRecord GetStatus() = 0;
    virtual void ReportTestPoint(std::int32_t state, CTestPoint* testPoint);

    // Appends a test point; beyond 22 it is not taken and false is answered.
    bool AddTestPoint(CTestPoint* testPoint);
    // The module's test point with this channel, or none.
    CTestPoint* TestPointOnChannel(std::int32_t channel) const;
    // The failed flag as the OR of the test points' culprit flags.
    void RecomputeFailed();
    // The common steps of every factory: the registry, the driver's name
    // (with its terminating zero) written into the identity, the identity
    // copied in, the bus address and the reader. Each factory builds its
    // driver object anew before, as the image's start does at power-on: a
    // firmware started again in the same process finds no driver as the run
    // before left it (a synthesizer in sweep mode, memory already handed to
    // the pool).
    void TakeFromFactory(CModuleRegistry* owner, CIdMemory* memory, std::int32_t address, ModuleIdentity& given,
                         const char* moduleName);

    CModuleRegistry* registry = nullptr;
    ModuleIdentity identity{};
    std::int32_t busAddress = -1;
    CIdMemory* reader = nullptr;
    std::int32_t checkPosition = 0;
    std::int32_t testPointCount = 0;
    CTestPoint* testPoints[kMaxTestPoints] = {};
    std::int32_t fittedState = FittedState::notProbed;
    std::uint32_t testMask = 0;
    std::uint8_t failed = 0;

protected:
    // The failure report of every driver: {0, 0, 0} while not failed,
    // otherwise {59, text, 0}.
    receiver::StatusRecord StatusWithText(std::uint8_t failureText) const;
};

}  // namespace modules
