// The softkeys' stored records: 105 definitions and the 18 operations they
// name.
//
// The label of key N is field 404 + N; key 0 (the key that climbs out of a
// list page and replays the pressed key) has none. The main level is seven
// one-shot value keys that write the wanted menu state into element 0 of
// the menu-selection parameter: the receiver sets its mode and answers in
// element 1, which the menus follow. Sub pages are pushed by application
// keys through the menus' control order; the rest call the Extension's key
// methods on the parameter or editor they name. An operation's instance and
// word of -6 take the key's defaults, so that one record serves every key
// of a kind.

#include "data/screens/navigation/softkey_definitions.h"

namespace romdata {
namespace {

using screens::kNoSoftkeyMethod;
using screens::kNoSoftkeyModule;
using screens::kOneShotOperation;
using screens::SoftkeyDefinition;
using screens::SoftkeyDefinitionTable;
using screens::SoftkeyOperation;
namespace Flag = screens::SoftkeyFlag;

constexpr std::int16_t N = -6;
constexpr std::int16_t kAnyInstance = -4;
constexpr std::uint8_t kFieldModule = 13;
constexpr std::uint8_t kEditorModule = 23;
constexpr std::uint8_t kMenuModule = 29;
constexpr std::uint8_t kExtensionModule = 129;
constexpr std::uint16_t kNoGroup = 0xFFFF;
constexpr std::int16_t kMenuSelection = 0;  // PAR_MENU_SELECTION: element 0 the wanted state
constexpr std::int16_t kScanRun = 63;        // the frequency scan's RUN -, RUN +, STOP
constexpr std::int16_t kRangeAction = 64;    // suppress, sort, delete of the frequency ranges
constexpr std::int16_t kMemoryScanRun = 75;  // the memory scan's RUN -, RUN +, STOP

constexpr SoftkeyOperation startOnly(std::uint16_t flags, std::uint8_t module, std::uint8_t method,
                                     std::int16_t instance = N, std::int16_t word = N) {
    return {flags, word, module, instance, nullptr,
            {kNoSoftkeyMethod, method, kNoSoftkeyMethod, kNoSoftkeyMethod, kNoSoftkeyMethod, kNoSoftkeyMethod,
             kNoSoftkeyMethod}};
}

constexpr std::uint16_t S = kOneShotOperation;
constexpr std::array<SoftkeyOperation, 18> kOperations{{
    startOnly(S, kNoSoftkeyModule, kNoSoftkeyMethod),  // 0: calls nothing; no key names it
    startOnly(0, kMenuModule, 20),                     // 1 menu_controlOrder, stays active
    startOnly(S, kMenuModule, 21),                     // 2 menu_stopSession
    startOnly(S, kMenuModule, 20),                     // 3 menu_controlOrder
    startOnly(S, kEditorModule, 19),                   // 4 editor_modifyInput
    startOnly(S, kExtensionModule, 8),                 // 5 checkAndPlace
    startOnly(S, kExtensionModule, 9),                 // 6 toggleOption
    startOnly(S, kExtensionModule, 15),                // 7 stopPopEditor
    startOnly(S, kExtensionModule, 17),                // 8 varPotEditor
    startOnly(S, kExtensionModule, 29),                // 9 startConfigMenu
    startOnly(S, kExtensionModule, 30),                // 10 setParStopMenu
    startOnly(S, kExtensionModule, 31),                // 11 stopMenuForwardKey
    startOnly(S, kExtensionModule, 47),                // 12 startApplyWarning
    startOnly(S, kExtensionModule, 48),                // 13 stopApplyWarning
    startOnly(S, kExtensionModule, 15, N, 321),        // 14 stopPopEditor with ESC
    startOnly(S, kMenuModule, 20, 3),                  // 15 to 17: no key names them
    startOnly(S, kMenuModule, 21, 3),
    startOnly(S, kMenuModule, 24, -1),
}};

constexpr SoftkeyDefinition labelled(std::size_t key, std::uint16_t flags) {
    return {flags, kFieldModule, static_cast<std::int16_t>(404 + key), N, 0, kNoGroup, 0, 1, nullptr, nullptr, N, N,
            N, 0, 0, N};
}

// An application key running record `record` on `instance` with `word`.
constexpr SoftkeyDefinition application(std::size_t key, std::size_t record, std::int16_t instance,
                                        std::int16_t word = N) {
    SoftkeyDefinition d = labelled(key, Flag::singleKey | Flag::applicationKey);
    d.operations = &kOperations[record];
    d.defaultInstance = instance;
    d.defaultOperationWord = word;
    return d;
}

// A value key writing `value` into element `element` of `parameter`.
constexpr SoftkeyDefinition valueKey(std::size_t key, std::uint16_t flags, std::int16_t parameter,
                                     std::int16_t value, std::uint16_t element = 0) {
    SoftkeyDefinition d = labelled(key, flags);
    d.valueParameter = parameter;
    d.valueElement = element;
    d.value = value;
    return d;
}
constexpr std::uint16_t kOneShotValue = Flag::oneShot | Flag::singleKey | Flag::write | Flag::valueKey;
constexpr std::uint16_t kGroupValue = Flag::exclusiveGroup | Flag::write | Flag::valueKey;

constexpr SoftkeyDefinition groupValue(std::size_t key, bool oneShot, std::uint16_t group, std::int16_t parameter,
                                       std::int16_t value) {
    SoftkeyDefinition d = valueKey(key, oneShot ? kGroupValue | Flag::oneShot : kGroupValue, parameter, value);
    d.group = group;
    return d;
}

// RUN -, RUN + and STOP of a scan: an exclusive group; the running
// direction stays active until another key of the group is pressed. The
// receiver keeps a scan's run state as 0 while it runs up and 1 while it
// runs down, so RUN - writes 1 and RUN + writes 0.
struct ScanKeys {
    std::size_t first;
    std::uint16_t group;
    std::int16_t parameter;
};

// Steps element 0 of `parameter` to its next value.
constexpr SoftkeyDefinition toggles(std::size_t key, std::int16_t parameter) { return application(key, 6, parameter, 0); }

// Pushes menu `menu`.
constexpr SoftkeyDefinition pushes(std::size_t key, std::int16_t menu) { return application(key, 3, menu); }

constexpr SoftkeyDefinitionTable makeDefinitions() {
    SoftkeyDefinitionTable k{};
    k[0] = application(0, 11, 15);
    k[0].labelModule = kNoSoftkeyModule;
    k[0].labelInstance = N;
    k[1] = application(1, 4, 0, 274);
    for (std::size_t key = 2; key <= 5; ++key) {
        k[key] = application(key, 7, kAnyInstance, key % 2 == 0 ? 279 : 280);
    }
    for (std::size_t key = 6; key <= 8; ++key) {
        k[key] = application(key, 8, std::array<std::int16_t, 3>{12, 17, 21}[key - 6]);
        k[key].flags = Flag::oneShot | Flag::exclusiveGroup | Flag::applicationKey;
        k[key].group = 1;
    }
    // DEL takes back the character left of the cursor (backspace): while
    // a number is typed the cursor stands behind it.
    k[9] = application(9, 4, 0, 256);
    k[10] = application(10, 14, kAnyInstance);
    for (const ScanKeys& scan : {ScanKeys{11, 2, kScanRun}, ScanKeys{24, 3, kMemoryScanRun}}) {
        k[scan.first] = groupValue(scan.first, false, scan.group, scan.parameter, 1);
        k[scan.first + 1] = groupValue(scan.first + 1, false, scan.group, scan.parameter, 0);
        k[scan.first + 2] = groupValue(scan.first + 2, true, scan.group, scan.parameter, 2);
    }
    k[14] = valueKey(14, kOneShotValue, kRangeAction, 0);
    k[15] = pushes(15, 15);
    k[16] = valueKey(16, kOneShotValue, kMenuSelection, 1);
    k[17] = pushes(17, 16);
    k[18] = pushes(18, 17);
    k[19] = valueKey(19, kOneShotValue, kRangeAction, 1);
    k[20] = valueKey(20, kOneShotValue, kRangeAction, 2);
    k[21] = application(21, 10, 64, 3);
    k[22] = application(22, 2, 17);
    k[23] = application(23, 5, 35, -1);
    k[27] = pushes(27, 19);
    k[28] = toggles(28, 77);
    k[29] = application(29, 10, 76, 1);
    k[30] = application(30, 10, 76, 4);
    k[31] = application(31, 10, 76, 3);
    k[32] = application(32, 2, 20);
    k[33] = toggles(33, 89);
    k[34] = toggles(34, 88);
    k[35] = toggles(35, 92);
    k[36] = application(36, 5, 90, 0);  // BW ZOOM: the element whose value it toggles
    k[37] = pushes(37, 24);
    k[38] = application(38, 5, 97, 0);
    k[39] = application(39, 5, 97, 1);
    constexpr std::array<std::int16_t, 6> kMainStates{5, 2, 7, 9, 19, 29};
    constexpr std::array<std::size_t, 6> kMainKeys{40, 41, 42, 43, 44, 46};
    for (std::size_t i = 0; i < kMainKeys.size(); ++i) {
        k[kMainKeys[i]] = valueKey(kMainKeys[i], kOneShotValue, kMenuSelection, kMainStates[i]);
    }
    k[45] = application(45, 1, 20);
    k[45].operationCount = 2;
    constexpr std::array<std::int16_t, 6> kSetupPages{26, 27, 29, 28, 30, 37};
    for (std::size_t i = 0; i < kSetupPages.size(); ++i) k[47 + i] = pushes(47 + i, kSetupPages[i]);
    k[53] = application(53, 5, 100, 0);
    k[54] = application(54, 5, 100, 1);
    for (std::int16_t w = 0; w < 3; ++w) k[55 + static_cast<std::size_t>(w)] = application(55 + static_cast<std::size_t>(w), 5, 101, w);
    k[58] = toggles(58, 102);
    k[59] = toggles(59, 103);
    k[60] = application(60, 5, 192, 0);
    k[61] = application(61, 5, 192, 1);
    k[62] = application(62, 5, 182);
    constexpr std::array<std::int16_t, 4> kSystemPages{31, 36, 32, 33};
    for (std::size_t i = 0; i < kSystemPages.size(); ++i) k[63 + i] = pushes(63 + i, kSystemPages[i]);
    k[67] = application(67, 10, 113, 1);
    k[68] = application(68, 2, 36);
    k[69] = application(69, 5, 27, 1);
    k[70] = pushes(70, 39);
    for (std::int16_t w = 0; w < 4; ++w) k[71 + static_cast<std::size_t>(w)] = application(71 + static_cast<std::size_t>(w), 5, 47, w);
    k[75] = pushes(75, 45);
    k[76] = application(76, 9, 0);
    k[77] = toggles(77, 49);
    k[78] = toggles(78, 31);
    for (std::int16_t w = 0; w < 4; ++w) k[79 + static_cast<std::size_t>(w)] = application(79 + static_cast<std::size_t>(w), 5, 56, w);
    k[83] = toggles(83, 50);
    for (std::int16_t w = 4; w < 7; ++w) k[80 + static_cast<std::size_t>(w)] = application(80 + static_cast<std::size_t>(w), 5, 47, w);
    k[87] = application(87, 2, 45);
    k[88] = toggles(88, 174);
    constexpr std::array<std::int16_t, 6> kConfigurationPages{51, 52, 54, 53, 55, 56};
    for (std::size_t i = 0; i < kConfigurationPages.size(); ++i) k[89 + i] = pushes(89 + i, kConfigurationPages[i]);
    constexpr std::array<std::int16_t, 5> kToggles{142, 143, 144, 133, 146};
    for (std::size_t i = 0; i < kToggles.size(); ++i) k[95 + i] = toggles(95 + i, kToggles[i]);
    k[100] = application(100, 5, 155, 0);
    k[101] = application(101, 5, 155, 1);
    k[102] = application(102, 12, 0);
    k[103] = application(103, 13, 0, 1);
    k[104] = application(104, 13, 0, 0);
    return k;
}

}  // namespace

const SoftkeyDefinitionTable kSoftkeyDefinitions = makeDefinitions();
const std::array<SoftkeyOperation, 18>& kSoftkeyOperations = kOperations;

}  // namespace romdata
