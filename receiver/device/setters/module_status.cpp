// A module's state after its self-test, with the summaries the front
// panel shows for groups of modules: the preselection (element 0), the
// two front ends (element 1, with a label naming the one at fault), the
// processor with its expansion RAM (element 3, likewise) and the two
// converter modules (element 7).

#include <array>
#include <cstring>
#include <string_view>

#include "receiver/device/device.h"
#include "receiver/device/setters/store_flags.h"
#include "receiver/listener/listener_table.h"

namespace receiver {

namespace {

namespace ModuleType {
constexpr std::int16_t remoteInterface = 5;
constexpr std::int16_t frontend1 = 8;
constexpr std::int16_t frontend2 = 9;
constexpr std::int16_t processor = 10;
constexpr std::int16_t expansionRam = 11;
constexpr std::int16_t converter = 12;
constexpr std::int16_t secondConverter = 13;
constexpr std::int16_t frontendSummarySource = 14;
constexpr std::int16_t preselector = 15;
}  // namespace ModuleType

// The summaries share the status parameter with the modules' own states: elements 0, 1, 3 and 7
// are written through SetModuleStatus like a module type. They must stay clear of the types that
// have a case in its switch, or storing a summary would start another one.
constexpr std::int16_t kPreselectionElement = 0;
constexpr std::int16_t kFrontendElement = 1;
constexpr std::int16_t kProcessorElement = 3;
// The same element under which StoreModuleLabels files the label of module types 12 and 13, so
// state and label of the converter pair stay together.
constexpr std::int16_t kConverterElement = 7;
constexpr std::int16_t kNotReported = 0;
constexpr std::int16_t kUnavailable = 3;

// One table result: the state to store for the group and the label to show with it. The label is
// only a view, so it must refer to text that outlives the call, as the literals here do.
struct Summary {
    std::int16_t state;
    std::string_view label;
};

// Indexed by 4 x the first module's state + the second one's.
using SummaryTable = std::array<Summary, 16>;

// State 2 outranks 3, 3 outranks 0, and 0 outranks 1; the label names the front end whose state
// won, or neither when both are equal. Front end 1 at 3 with front end 2 at 2 gives index 4 x 3 +
// 2 = 14: state 2, "FRONTEND2:".
constexpr SummaryTable kFrontendSummaries{{{0, "FRONTEND:"},
                                           {0, "FRONTEND1:"},
                                           {2, "FRONTEND2:"},
                                           {3, "FRONTEND2:"},
                                           {0, "FRONTEND2:"},
                                           {1, "FRONTEND:"},
                                           {2, "FRONTEND2:"},
                                           {3, "FRONTEND2:"},
                                           {2, "FRONTEND1:"},
                                           {2, "FRONTEND1:"},
                                           {2, "FRONTEND:"},
                                           {2, "FRONTEND1:"},
                                           {3, "FRONTEND1:"},
                                           {3, "FRONTEND1:"},
                                           {2, "FRONTEND2:"},
                                           {3, "FRONTEND:"}}};

constexpr std::string_view kProcessorWithRam = "PROC / ERAM:";

// The processor is the first module, the expansion RAM the second. A processor at 0 gives 0
// whatever the RAM reports. Processor 1 with RAM 2 gives index 6: state 2 under "MEMORY:", while
// RAM 3 beside the same processor leaves the summary at 1.
constexpr SummaryTable kProcessorSummaries{{{0, "PROCESSOR:"},
                                            {0, "PROCESSOR:"},
                                            {0, "PROCESSOR:"},
                                            {0, "PROCESSOR:"},
                                            {1, "PROCESSOR:"},
                                            {1, kProcessorWithRam},
                                            {2, "MEMORY:"},
                                            {1, "PROCESSOR:"},
                                            {2, "PROCESSOR:"},
                                            {2, "PROCESSOR:"},
                                            {2, kProcessorWithRam},
                                            {2, "PROCESSOR:"},
                                            {3, "PROCESSOR:"},
                                            {3, "PROCESSOR:"},
                                            {2, "MEMORY:"},
                                            {0, "PROCESSOR:"}}};

constexpr char kPreselectionLabel[] = "PRESELECTION:";
constexpr std::size_t kLabelBytes = 15;

// The states come from the range check, 0 to 3.
const Summary& summaryOf(const SummaryTable& table, std::int32_t first, std::int32_t second) {
    // Nothing is checked here: a second state of 4 beside a first of 0 would silently read the
    // entry for states 1 and 0.
    return table[static_cast<std::size_t>(4 * first + second)];
}

// Either module at 1 makes the pair 1, else either at 2 makes it 2.
std::int16_t converterSummary(std::int16_t state, std::int32_t partner) {
    if (state == 1 || partner == 1) return 1;
    if (state == 2 || partner == 2) return 2;
    // With neither module at 1 or 2, the reporting module's own state stands: 3 beside a partner
    // at 0 gives 3.
    return state;
}

// The label goes in before the state. With the expansion RAM working
// beside the processor there is room for ten remote sessions.
void setModuleSummary(CDevice& device, const Summary& summary, std::int16_t element, CReceiverListener* sender) {
    std::array<char, kLabelBytes> label{};
    // At most 14 characters are copied into the zeroed array, so the last byte always ends the
    // text; copy itself adds no terminator.
    summary.label.copy(label.data(), kLabelBytes - 1);
    device.StoreModuleLabels(label.data(), element);
    // The comparison is by text, so rewording or reassigning this label in the processor table
    // also changes when the capacity is raised.
    if (summary.label == kProcessorWithRam) GetListenerTable().capacity = kListenerSlots;
    // Listeners are told of the summary state by this call, by which time its label has already
    // been handed to the store.
    device.SetModuleStatus(summary.state, element, sender);
}

}  // namespace

// Stores and announces the module's own state, then derives its group's summary and calls itself
// with the summary element. That second pass reaches the default case, so the recursion ends after
// one level. The sender is passed along and is skipped both times.
void CDevice::SetModuleStatus(std::int16_t state, std::int16_t moduleType, CReceiverListener* sender) {
    if (moduleType == ModuleType::remoteInterface && state == kNotReported) state = kUnavailable;
    // A refused state must stop here, since the summaries below use it as a table index.
    if (!storeValue(PAR_MODULE_STATUS, state, moduleType, kStoredSavedShown)) return;
    NotifyListenersExcept(sender, &CReceiverListener::SetModuleStatus, state, moduleType, sender);

    // Reads the partner's last stored state; the reporting module's new state is taken from the
    // argument instead.
    const auto status = [this](std::int16_t type) { return GetModuleStatus(type, nullptr); };
    switch (moduleType) {
        case ModuleType::frontend1:
            setModuleSummary(*this, summaryOf(kFrontendSummaries, state, status(ModuleType::frontend2)),
                             kFrontendElement, sender);
            break;
        case ModuleType::frontend2:
            setModuleSummary(*this, summaryOf(kFrontendSummaries, status(ModuleType::frontend1), state), kFrontendElement,
                             sender);
            break;
        // This type's own state does not enter the summary; it only has it rebuilt from both front
        // ends' stored states.
        case ModuleType::frontendSummarySource:
            setModuleSummary(*this, summaryOf(kFrontendSummaries, status(ModuleType::frontend1), status(ModuleType::frontend2)),
                             kFrontendElement, sender);
            break;
        case ModuleType::processor:
            setModuleSummary(*this, summaryOf(kProcessorSummaries, state, status(ModuleType::expansionRam)),
                             kProcessorElement, sender);
            break;
        case ModuleType::expansionRam:
            setModuleSummary(*this, summaryOf(kProcessorSummaries, status(ModuleType::processor), state), kProcessorElement,
                             sender);
            break;
        case ModuleType::preselector:
            setModuleSummary(*this, {state, kPreselectionLabel}, kPreselectionElement, sender);
            break;
        // The converters skip setModuleSummary: only the combined state is stored, and no label is
        // written.
        case ModuleType::converter:
            SetModuleStatus(converterSummary(state, status(ModuleType::secondConverter)), kConverterElement, sender);
            break;
        case ModuleType::secondConverter:
            SetModuleStatus(converterSummary(state, status(ModuleType::converter)), kConverterElement, sender);
            break;
        default:
            break;
    }
}

}  // namespace receiver
