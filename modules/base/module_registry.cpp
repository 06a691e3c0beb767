/*
 * Keeps modules in a fixed array in the order they were added, and lookup, iteration and the
 * test-point round all follow that order. Modules must be added and their test points loaded
 * before LinkTestPoints, which resolves its pointers once. Afterwards CheckNextTestPoint drives
 * the supervision: a module checks one point, the point follows its links upstream, and a changed
 * state comes back through OnTestPointReport, which rebuilds the masks for the device and sets the
 * indicator. Port locking is independent of this and counts nested acquisitions by the same
 * process.
 */
#include "modules/base/module_registry.h"

#include "modules/small/front_panel_module.h"

namespace modules {

bool CModuleList::Add(CModule* module, std::uint32_t type) {
    if (entryCount_ >= kMaxModules) return false;
    entries_[entryCount_++] = {module, type};
    return true;
}

// First and Next share one cursor held in the list, so two walks cannot be interleaved. At the end
// the answer is null and the type is left unwritten.
CModule* CModuleList::First(std::uint32_t* type) {
    iteration_ = 0;
    return Next(type);
}

CModule* CModuleList::Next(std::uint32_t* type) {
    if (iteration_ >= entryCount_) return nullptr;
    const Entry& entry = entries_[iteration_++];
    *type = entry.type;
    return entry.module;
}

void CModuleList::UpdateTestMask() {
    // Starting from zero drops bits that no module sets any more. The result is a snapshot: a
    // testMask changed later shows only after the next call.
    combinedTestMask_ = 0;
    for (std::int32_t i = 0; i < entryCount_; ++i) combinedTestMask_ |= entries_[i].module->testMask;
}

void CModuleList::AddPort(CBusPort* port) {
    // The id is the index into the port table, so an id of 4 or more has no slot and the port is
    // not entered.
    if (port->id() >= kMaxPorts) return;
    ports_[port->id()] = port;
    ++portCount_;
}

CBusPort* CModuleList::GetPort(std::int32_t id) const { return id >= 0 && id < kMaxPorts ? ports_[id] : nullptr; }

CModuleRegistry::CModuleRegistry() {
    // A count of 1 means the port is free: the first wait passes at once and the next process
    // blocks until the signal.
    for (ose::SEMAPHORE*& lock : portLocks_) lock = ose::create_sem(1);
}

// The port locks live as long as the kernel: the registry is never taken
// down while the system runs.
CModuleRegistry::~CModuleRegistry() = default;

CModule* CModuleRegistry::FindByType(std::uint32_t type) const {
    // If a type was added more than once, the earliest entry is the one found.
    for (std::int32_t i = 0; i < entryCount_; ++i) {
        if (entries_[i].type == type) return entries_[i].module;
    }
    return nullptr;
}

std::int32_t CModuleRegistry::TypeOf(const CModule* module) const {
    for (std::int32_t i = 0; i < entryCount_; ++i) {
        if (entries_[i].module == module) return static_cast<std::int32_t>(entries_[i].type);
    }
    return -1;
}

CTestPoint* CModuleRegistry::CheckNextTestPoint(std::uint32_t mask) {
    if (entryCount_ == 0) return nullptr;
    CTestPoint* culprit = nullptr;
    // The position moves on only when the module reports its pass complete, so a module with
    // several points is visited on successive calls. With three modules, position 2 wraps to 0. A
    // null answer means either an empty list or no culprit in this step.
    if (entries_[checkPosition_].module->CheckNextTestPoint(mask, &culprit) != 0) {
        checkPosition_ = (checkPosition_ + 1) % entryCount_;
    }
    return culprit;
}

CTestPoint* CModuleRegistry::TestPointByIndex(std::uint32_t index) const {
    std::uint32_t before = 0;
    for (std::int32_t i = 0; i < entryCount_; ++i) {
        const CModule* module = entries_[i].module;
        // Indexes run through the modules in list order, each taking testPointCount of them. With
        // counts 5 and 3, index 6 lies below 8 and becomes channel 6 - 5 = 1 of the second module.
        const auto after = before + static_cast<std::uint32_t>(module->testPointCount);
        if (index < after) return module->TestPointOnChannel(static_cast<std::int32_t>(index - before));
        before = after;
    }
    return nullptr;
}

CTestPoint* CModuleRegistry::FindTestPoint(std::uint32_t type, std::int32_t channel) const {
    const CModule* module = FindByType(type);
    return module != nullptr ? module->TestPointOnChannel(channel) : nullptr;
}

void CModuleRegistry::link(CTestPoint* from, CModule* target, std::initializer_list<std::int32_t> channels) {
    if (from == nullptr || target == nullptr) return;
    // The order of the channels is the order of blame: a failing point asks its upstream points in
    // the order they were linked, and the first that fails is taken.
    for (std::int32_t channel : channels) {
        if (CTestPoint* to = target->TestPointOnChannel(channel)) from->AddDependent(to);
    }
}

void CModuleRegistry::linkEach(CModule* module, CModule* target, std::initializer_list<std::int32_t> channels) {
    if (module == nullptr) return;
    for (std::int32_t k = 0; k < module->testPointCount; ++k) link(module->testPoints[k], target, channels);
}

void CModuleRegistry::addKey(CModule* module, std::int32_t channel) {
    if (keyCount_ < kMaxKeyTestPoints) {
        // A missing module still takes a slot, as null, so the bit numbers of the later key points
        // do not depend on what is fitted.
        keyTestPoints_[keyCount_++] = module != nullptr ? module->TestPointOnChannel(channel) : nullptr;
    }
}

// A failing supply of the DC CONVERTER is blamed instead of the modules it
// feeds, and the FRONTEND2's and IF PANORAMA's input checks are blamed on
// the IF SECTION's.
void CModuleRegistry::LinkTestPoints() {
    // A second run would append the same dependents and key points again.
    if (linked_) return;
    linked_ = true;
    dcConverter_ = FindByType(ModuleType::dcConverter);
    CModule* frontend1 = FindByType(ModuleType::frontend1);
    CModule* frontend2 = FindByType(ModuleType::frontend2);
    CModule* ifSection = FindByType(ModuleType::ifSection);
    CModule* preselector = FindByType(ModuleType::preselector);
    CModule* ifPanorama = FindByType(ModuleType::ifPanorama);
    // The supplies are linked before the signal inputs below, so a supply failure is found first
    // when both fail.
    if (dcConverter_ != nullptr) {
        linkEach(frontend1, dcConverter_, {3, 2, 0, 1, 5});
        linkEach(frontend2, dcConverter_, {3, 2, 0, 1, 5});
        linkEach(ifSection, dcConverter_, {4, 2, 0, 1});
        linkEach(preselector, dcConverter_, {4, 2, 0, 1, 5});
        linkEach(ifPanorama, dcConverter_, {4, 0, 1});
    }
    if (frontend2 != nullptr) {
        link(frontend2->TestPointOnChannel(7), ifSection, {0, 1});
        // Links chain: when points 6 and 7 both fail, the check of 7 goes on to its own upstream
        // points, so the blame can reach the IF SECTION from 6.
        link(frontend2->TestPointOnChannel(6), frontend2, {7});
    }
    if (ifPanorama != nullptr) link(ifPanorama->TestPointOnChannel(2), ifSection, {0, 1});
    // The order of these calls fixes the bits of the equipment mask: frontend1 channel 3 is bit 0,
    // and frontend2 channel 6 is bit 4.
    addKey(frontend1, 3);
    addKey(frontend1, 2);
    addKey(frontend2, 5);
    addKey(frontend2, 2);
    addKey(frontend2, 6);
    addKey(ifSection, 3);
    addKey(ifSection, 1);
    addKey(ifSection, 0);
    referenceTestPoint_ = frontend1 != nullptr ? frontend1->TestPointOnChannel(7) : nullptr;
}

void CModuleRegistry::OnTestPointReport(std::int32_t newState, CTestPoint* testPoint) {
    if (device_ != nullptr) {
        std::uint32_t mask = 0;
        if (dcConverter_ != nullptr && testPoint->owner == dcConverter_) {
            // The mask is rebuilt from the stored states, not from the reported point alone. The
            // value passed on has 16 bits, hence the bound; channels 0 and 3 out of limits give
            // 0x0009.
            for (std::int32_t k = 0; k < dcConverter_->testPointCount && k < 16; ++k) {
                const CTestPoint* point = dcConverter_->TestPointOnChannel(k);
                if (point != nullptr && point->state != TestState::within) mask |= 1u << k;
            }
            device_->SetEquipmentValue(static_cast<std::int16_t>(mask), 0);
        } else {
            for (std::int32_t i = 0; i < keyCount_; ++i) {
                if (keyTestPoints_[i] != nullptr && keyTestPoints_[i]->state != TestState::within) mask |= 1u << i;
            }
            device_->SetEquipmentMask(static_cast<std::int16_t>(mask), 0);
        }
        if (referenceTestPoint_ != nullptr && referenceTestPoint_ == testPoint) {
            device_->SetEquipmentFlag(testPoint->state != TestState::within ? 1 : 0, 0);
        }
    }
    updateFaultIndicator(newState);
}

// The fault indicator (LED 8) is lit by any failing test point and put out
// when none fails any more.
void CModuleRegistry::updateFaultIndicator(std::int32_t newState) {
    // The cast relies on the entry under the front panel type being a CFrontPanelModule.
    auto* panel = static_cast<CFrontPanelModule*>(FindByType(ModuleType::frontPanel));
    if (panel == nullptr) return;
    if (newState != TestState::within) {
        panel->SetLed8(1);
        return;
    }
    for (std::uint32_t index = 0;; ++index) {
        const CTestPoint* point = TestPointByIndex(index);
        if (point == nullptr) break;
        // One point still out of limits is enough to leave the LED as it is.
        if (point->state != TestState::within) return;
    }
    panel->SetLed8(0);
}

CBusPort* CModuleRegistry::AcquirePort(std::int32_t id) {
    if (id < 0 || id >= kMaxPorts) return nullptr;
    const ose::PROCESS caller = ose::current_process();
    // Only the holder can find its own process here with a nesting above zero, so this test needs
    // no lock. Waiting again on a semaphore it already holds would block the process for good.
    if (portNesting_[id] > 0 && portOwners_[id] == caller) {
        ++portNesting_[id];
    } else {
        ose::wait_sem(portLocks_[id]);
        portOwners_[id] = caller;
        portNesting_[id] = 1;
    }
    return GetPort(id);
}

void CModuleRegistry::ReleasePort(CBusPort* port) {
    for (std::int32_t id = 0; id < kMaxPorts; ++id) {
        if (ports_[id] != port || port == nullptr || portNesting_[id] == 0) continue;
        if (--portNesting_[id] == 0) {
            // The owner is cleared before the signal, because a waiting process may run at once
            // and enter itself; clearing afterwards would wipe out the new owner.
            portOwners_[id] = 0;
            ose::signal_sem(portLocks_[id]);
        }
        return;
    }
}

}  // namespace modules
