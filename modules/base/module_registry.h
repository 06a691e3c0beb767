#pragma once
// The module registry: the modules found by the probe with their module
// types, the four bus ports under their ids with a lock per port that a
// process may take again while it holds it, and the supervision across
// modules: test points linked to the upstream test points that explain
// their failures, checked one at a time, and their state changes reported
// to the receiver object and on the front panel's fault indicator.

#include <cstdint>

#include "modules/base/module.h"
#include "modules/buses/bus_port.h"
#include "platform/ose/ose.h"

namespace modules {

inline constexpr std::int32_t kMaxModules = 20;
inline constexpr std::int32_t kMaxPorts = 4;
inline constexpr std::int32_t kMaxKeyTestPoints = 15;

// Module types of the catalogue.
namespace ModuleType {
enum : std::uint32_t {
    ifSection = 2,
    frontPanel = 4,
    remoteInterface = 5,
    ifPanorama = 6,
    frontend1 = 8,
    frontend2 = 9,
    processor = 0x0A,
    expansionRam = 0x0B,
    dcConverter = 0x0C,
    preselector = 0x0F,
    serialRemote = 0x11,
    dspIfSection = 0x12,
    ifPanoramaDdc = 0x13,
};
}

// The receiver object's equipment operations that the registry reports
// test-point states through (the device's listener operations of the same
// names; sender 0).
class EquipmentReports {
public:
    virtual ~EquipmentReports() = default;
    virtual void SetEquipmentValue(std::int16_t value, std::int32_t sender) = 0;
    virtual void SetEquipmentFlag(std::int16_t value, std::int32_t sender) = 0;
    virtual void SetEquipmentMask(std::int16_t mask, std::int32_t sender) = 0;
};

class CModuleList {
public:
    CModuleList() = default;
    virtual ~CModuleList() = default;
    CModuleList(const CModuleList&) = delete;
    CModuleList& operator=(const CModuleList&) = delete;

    virtual void LinkTestPoints() {}
    virtual void OnTestPointReport(std::int32_t, CTestPoint*) {}
    virtual CBusPort* AcquirePort(std::int32_t id) { return GetPort(id); }
    virtual void ReleasePort(CBusPort*) {}

    // Appends an entry; a full list (20 entries) takes nothing more and
    // answers false.
    bool Add(CModule* module, std::uint32_t type);
    CModule* First(std::uint32_t* type);
    CModule* Next(std::uint32_t* type);
    void UpdateTestMask();
    void AddPort(CBusPort* port);
    CBusPort* GetPort(std::int32_t id) const;

    std::int32_t count() const { return entryCount_; }
    std::uint32_t combinedTestMask() const { return combinedTestMask_; }
    std::uint8_t nonvolatileMemoryValid = 0;

protected:
    struct Entry {
        CModule* module;
        std::uint32_t type;
    };

    Entry entries_[kMaxModules] = {};
    std::int32_t entryCount_ = 0;
    std::int32_t iteration_ = 0;
    std::int32_t checkPosition_ = 0;
    std::uint32_t combinedTestMask_ = 0;
    CBusPort* ports_[kMaxPorts] = {};
    std::int32_t portCount_ = 0;
};

class CModuleRegistry final : public CModuleList {
public:
    CModuleRegistry();
    ~CModuleRegistry() override;

    CModule* FindByType(std::uint32_t type) const;
    std::int32_t TypeOf(const CModule* module) const;
    CTestPoint* CheckNextTestPoint(std::uint32_t mask);
    CTestPoint* TestPointByIndex(std::uint32_t index) const;
    CTestPoint* FindTestPoint(std::uint32_t type, std::int32_t channel) const;

    // Runs once; a second call links nothing more.
    void LinkTestPoints() override;
    void OnTestPointReport(std::int32_t newState, CTestPoint* testPoint) override;
    CBusPort* AcquirePort(std::int32_t id) override;
    // A port that is not registered is ignored.
    void ReleasePort(CBusPort* port) override;

    void SetDevice(EquipmentReports* device) { device_ = device; }
    CModule* dcConverter() const { return dcConverter_; }
    CTestPoint* referenceTestPoint() const { return referenceTestPoint_; }
    std::int32_t keyCount() const { return keyCount_; }
    CTestPoint* keyTestPoint(std::int32_t index) const { return keyTestPoints_[index]; }
    ose::PROCESS portOwner(std::int32_t id) const { return portOwners_[id]; }

private:
    void linkEach(CModule* module, CModule* target, std::initializer_list<std::int32_t> channels);
    void link(CTestPoint* from, CModule* target, std::initializer_list<std::int32_t> channels);
    void addKey(CModule* module, std::int32_t channel);
    void updateFaultIndicator(std::int32_t newState);

    EquipmentReports* device_ = nullptr;
    CModule* dcConverter_ = nullptr;
    CTestPoint* referenceTestPoint_ = nullptr;
    CTestPoint* keyTestPoints_[kMaxKeyTestPoints] = {};
    std::int32_t keyCount_ = 0;
    bool linked_ = false;
    ose::PROCESS portOwners_[kMaxPorts] = {};
    ose::SEMAPHORE* portLocks_[kMaxPorts] = {};
    std::int32_t portNesting_[kMaxPorts] = {};
};

}  // namespace modules
