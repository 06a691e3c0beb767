// The softkeys' stored records.
//
// Until the screens that show the keys are built, every key is a single key
// without label whose one operation names no method: pressing it starts
// nothing.

#include "data/screens/softkey_definitions.h"

namespace romdata {
namespace {

using screens::kNoSoftkeyMethod;
using screens::kNoSoftkeyModule;
using screens::SoftkeyDefinition;
using screens::SoftkeyDefinitionTable;
using screens::SoftkeyOperation;
namespace SoftkeyFlag = screens::SoftkeyFlag;

constexpr std::int16_t kNoneValue = -6;
// The module an operation without methods names: none of the registry.
constexpr std::uint8_t kNoApplication = 0xFE;

constexpr SoftkeyOperation kNothingToStart{0,       kNoneValue,
                                           kNoApplication, kNoneValue,
                                           nullptr, {kNoSoftkeyMethod, kNoSoftkeyMethod, kNoSoftkeyMethod,
                                                     kNoSoftkeyMethod, kNoSoftkeyMethod, kNoSoftkeyMethod,
                                                     kNoSoftkeyMethod}};

constexpr SoftkeyDefinition placeholder() {
    return {SoftkeyFlag::singleKey, kNoSoftkeyModule, kNoneValue, kNoneValue, 0, 0xFFFF, 0, 1, &kNothingToStart,
            nullptr, kNoneValue, kNoneValue, kNoneValue, 0, 0, kNoneValue};
}

constexpr SoftkeyDefinitionTable makeDefinitions() {
    SoftkeyDefinitionTable definitions{};
    definitions.fill(placeholder());
    return definitions;
}

}  // namespace

const SoftkeyDefinitionTable kSoftkeyDefinitions = makeDefinitions();

}  // namespace romdata
