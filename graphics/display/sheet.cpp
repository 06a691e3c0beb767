/*
 * Runs the life cycle of the single sheet, number 0, and connects it to its windows, its colours
 * and the display driver. Install validates the definition, asks the driver for the display size
 * and switches the layers on; remove takes the windows down from top to bottom and then switches
 * the layers off. Colours and windows are reached through registered calls, the display through a
 * driver table. The state lives in one module record that sheetModule hands out, and init must run
 * before the sheet can be selected.
 */
#include "graphics/display/sheet.h"

#include "graphics/display/sheet_state.h"
#include "graphics/packed_record.h"
#include "graphics/windows/window.h"
#include "kernel/startup/system_module.h"

namespace graphics {
namespace sheet_internal {

using namespace kernel;
namespace Code = SheetCode;

namespace {

constexpr SheetDefinition kSheet{0, 0, 0, 4, 0, 1, 0, 0, 50, 50, 0};

SheetModule module{};

}  // namespace

SheetModule& sheetModule() { return module; }

// Falls back to the built-in definition while no replacement is set.
const SheetDefinition& definition() { return module.definition != nullptr ? *module.definition : kSheet; }

// Keeps the pointer, not a copy, so the replacement must stay alive while it is in use; nullptr
// brings back the built-in definition. Init does not undo the choice.
void useDefinition(const SheetDefinition* replacement) { module.definition = replacement; }

Result selectSheet(Instance instance) {
    if (!module.initialised) return Code::notInitialised;
    if (instance == kWholeModule) return Code::wholeModuleRefused;
    // There is one sheet, so -1 passes even right after init, when the whole module is still
    // current. Only naming 0 makes the sheet current.
    if (instance == kCurrentInstance || instance == module.current) return kDone;
    if (instance != 0) return Code::badSheet;
    module.current = instance;
    return kDone;
}

Result selectInstalledSheet(Instance instance) {
    if (const Result refused = selectSheet(instance); refused != kDone) return refused;
    // A sheet that is being removed already counts as not installed here.
    return module.sheet.state == SheetStateValue::installed ? kDone : Result{Code::notInstalled};
}

// Looked up again for every call, so a change of the system's display driver takes effect with the
// next one.
const DriverTable& driver() {
    const DriverTable* table = system_displayDriver();
    return table != nullptr ? *table : displayDriverTable;
}

Result callDriverOf(DriverOperation operation, Argument argument) {
    return callDriver(driver(), operation, module.sheet.driverInstance, argument);
}

// Builds the request on the stack for the length of the call and passes the colour pointer on. The
// display driver in displayDriverTable stores converted copies of the colours it takes, so the
// array need not outlive the call for it.
Result controlOutput(std::uint16_t layerOperation, std::uint16_t layer, std::uint16_t bits,
                     const ColourValue* colours) {
    DisplayControlRequest request{layerOperation, layer, 0, 0, 0, kSetColours, bits, colours};
    return callDriverOf(DriverOperation::outctl, argumentOf(&request));
}

Result readColour(std::int16_t colour, ColourValue& value) {
    constexpr CallIdentifier kGetColour{60, 6};
    const Result answer = callRegistered(kGetColour, colour, argumentOf(&value));
    // GetColour answers a successful read with kHandedBack; turning that into kDone lets callers
    // compare against one success value.
    return isFailure(answer) ? answer : kDone;
}

namespace {

constexpr auto kInformation = static_cast<DriverOperation>(18);

constexpr const char* kSource = "SHEET";
constexpr OperationName kInitName{kSource, "Sheet - Init"};
constexpr OperationName kInstallName{kSource, "Sheet - Install"};
constexpr OperationName kRemoveName{kSource, "Sheet - Remove"};
constexpr OperationName kErrorName{kSource, "Sheet - Error"};
constexpr OperationName kSetTopWindowName{kSource, "Sheet - SetTopWindow"};
constexpr OperationName kPartitionNewName{kSource, "Sheet - PartitionNew"};
constexpr OperationName kGetSizeName{kSource, "Sheet - GetSize"};
constexpr OperationName kRegisterBitmapName{kSource, "Sheet - RegisterBitmap"};

Result init(Instance instance) {
    if (instance != kWholeModule) return Code::notWholeModule;
    module.initialised = true;
    module.current = kWholeModule;
    module.composedInstance = kNone;
    module.valid = 0;
    module.cache.window = kNone;
    module.sheet.state = SheetStateValue::notInstalled;
    return kDone;
}

struct InstallValues {
    std::int16_t driverInstance;
    std::uint16_t firstLayer;
    std::uint8_t backgroundIndex;
};

// Applied twice during install: to the stored definition and to the values really used, which the
// caller may have overridden.
Result checkValues(const InstallValues& values, const SheetDefinition& sheet) {
    if (values.driverInstance < 0) return Code::badDriverInstance;
    // The layers must fit into four planes: a sheet with 4 layers can only start at layer 0.
    if (values.firstLayer + sheet.layerCount > 4) return Code::badFirstLayer;
    // The index must be expressible in the background's bits: 2 bits allow 0 to 3.
    if (values.backgroundIndex >= (1u << sheet.backgroundBits)) return Code::badBackgroundIndex;
    return kDone;
}

Result checkDefinition(const SheetDefinition& sheet) {
    // This runs before the test for zero background bits. With zero bits, index 1 is refused as a
    // bad index, while index 0 passes here and fails below with badBackgroundBits.
    if (const Result refused = checkValues({sheet.driverInstance, sheet.firstLayer, sheet.backgroundIndex}, sheet);
        refused != kDone) {
        return refused;
    }
    if (sheet.layerCount == 0) return Code::noLayers;
    if (sheet.backgroundColour < 0) return Code::badColourNumber;
    // Background bits and extra planes share the sheet's layers: with 4 layers, 3 bits and 1 extra
    // plane fit, 3 bits and 2 extra planes do not.
    if (sheet.backgroundBits == 0 || sheet.backgroundBits + sheet.backgroundExtraPlanes > sheet.layerCount) {
        return Code::badBackgroundBits;
    }
    if (sheet.displayBackgroundColour < 0) return Code::badDisplayBackground;
    if (sheet.pixelWidth == 0 || sheet.pixelHeight == 0) return Code::badPixelSize;
    if (sheet.mode != 0 && sheet.mode != 1) return Code::badMode;
    return kDone;
}

Result install(Instance instance, Argument argument) {
    if (const Result refused = selectSheet(instance); refused != kDone) return refused;
    SheetState& sheet = module.sheet;
    // A sheet in the middle of its removal is refused here as well.
    if (sheet.state != SheetStateValue::notInstalled) return Code::alreadyInstalled;
    const SheetDefinition& stored = definition();
    InstallValues values{stored.driverInstance, stored.firstLayer, stored.backgroundIndex};
    if (argument != kNoArgument) {
        const PackedRecord record(argument);
        // The caller's packed record replaces driver instance, first layer and background index
        // for this install only. A negative first layer turns into a large unsigned number, -1
        // into 65535, and checkValues refuses it.
        values = {record.i16(0), static_cast<std::uint16_t>(record.i16(2)), record.u8(4)};
    }
    // The stored definition must be valid as a whole even when the caller overrides part of it.
    if (const Result refused = checkDefinition(stored); refused != kDone) return refused;
    if (const Result refused = checkValues(values, stored); refused != kDone) return refused;
    // Has to be stored before the driver is asked for its size, because callDriverOf takes the
    // driver instance from here.
    sheet.driverInstance = values.driverInstance;
    sheet.firstLayer = values.firstLayer;
    sheet.backgroundIndex = values.backgroundIndex;
    DisplayInfo info{};
    if (const Result failed = callDriverOf(kInformation, argumentOf(&info)); isFailure(failed)) return failed;
    sheet.width = static_cast<std::int16_t>(info.width);
    sheet.height = static_cast<std::int16_t>(info.height);
    sheet.topWindow = kNone;
    if (module.composedInstance == 0) module.valid = 0;
    initialiseSlots();
    // The state changes only after the driver has accepted the colours. If this fails the sheet
    // stays not installed and install can be called again.
    if (const Result failed = sendColourTable(LayerOperation::on); failed != kDone) return failed;
    sheet.state = SheetStateValue::installed;
    return kDone;
}

Result remove(Instance instance) {
    if (const Result refused = selectSheet(instance); refused != kDone) return refused;
    SheetState& sheet = module.sheet;
    if (sheet.state != SheetStateValue::installed) return Code::notRemovable;
    if (sheet.topWindow != kNone) {
        // Set before the windows go, so that calls to setTopWindow and partitionNew during their
        // removal return kDone without doing anything, while getSize still answers.
        sheet.state = SheetStateValue::beingRemoved;
        constexpr CallIdentifier kGetWinData{kWindowModule, 21};
        constexpr CallIdentifier kRemoveWindow{kWindowModule, 2};
        for (std::int16_t window = sheet.topWindow; window != kNoWindowBelow;) {
            WindowData data{};
            // The window's data is fetched before it is removed, since the link to the window
            // below is needed to continue.
            if (const Result failed = callRegistered(kGetWinData, window, argumentOf(&data)); isFailure(failed)) {
                return failed;
            }
            if (const Result failed = callRegistered(kRemoveWindow, window, kNoArgument); isFailure(failed)) {
                return failed;
            }
            window = data.below;
        }
    }
    // Switches off the same layers the definition gave the sheet, starting at the first layer
    // chosen at install.
    if (const Result failed = controlOutput(LayerOperation::off, sheet.firstLayer, definition().layerCount,
                                            sheet.colours.data());
        failed != kDone) {
        return failed;
    }
    sheet.state = SheetStateValue::notInstalled;
    return kDone;
}

Result setTopWindow(Instance instance, Argument argument) {
    if (const Result refused = selectSheet(instance); refused != kDone) return refused;
    SheetState& sheet = module.sheet;
    // Succeeds without reading the argument, leaving the top window as the removal found it.
    if (sheet.state == SheetStateValue::beingRemoved) return kDone;
    if (sheet.state != SheetStateValue::installed) return Code::notInstalled;
    const std::int16_t window = PackedRecord(argument).i16(0);
    // kNone is the one negative value allowed and means that the sheet has no window.
    if (window < 0 && window != kNone) return Code::badTopWindow;
    // Naming the same window again keeps the existing composition valid.
    if (window != sheet.topWindow) {
        sheet.topWindow = window;
        invalidateComposition();
    }
    return kDone;
}

Result partitionNew(Instance instance) {
    if (const Result refused = selectSheet(instance); refused != kDone) return refused;
    const SheetState& sheet = module.sheet;
    if (sheet.state == SheetStateValue::beingRemoved) return kDone;
    if (sheet.state != SheetStateValue::installed) return Code::notInstalled;
    // Clears the valid mark only when the composed instance is this sheet; nothing is redrawn
    // here.
    if (module.composedInstance == 0) module.valid = 0;
    return kDone;
}

// The size stays known while the sheet removes its windows, whose removal
// asks for it before it redraws nothing.
Result getSize(Instance instance, SheetSizeInfo& size) {
    if (const Result refused = selectSheet(instance); refused != kDone) return refused;
    const std::int16_t state = module.sheet.state;
    if (state != SheetStateValue::installed && state != SheetStateValue::beingRemoved) return Code::notInstalled;
    const SheetDefinition& stored = definition();
    // Width and height are those the driver reported at install; the rest comes from the
    // definition in force now.
    size = SheetSizeInfo{module.sheet.width,  module.sheet.height,  stored.layerCount,
                         stored.pixelWidth,   stored.pixelHeight,   static_cast<std::uint8_t>(stored.mode)};
    return kHandedBack;
}

}  // namespace
}  // namespace sheet_internal

using namespace sheet_internal;

namespace {

using namespace kernel;

// Stores no bitmap: after its checks the only effect is that the whole module becomes current.
Result registerBitmap(Instance instance) {
    if (!sheetModule().initialised) return SheetCode::notInitialised;
    if (instance != kWholeModule) return SheetCode::notWholeModule;
    sheetModule().current = kWholeModule;
    return kDone;
}

constexpr auto sheetSlots = methodSlots<17>(sheet_error, {
    {0, sheet_init},
    {1, sheet_install},
    {2, sheet_remove},
    {6, sheet_clear},
    {7, sheet_setTopWindow},
    {8, sheet_setDisplayLayer},
    {9, sheet_partitionNew},
    {10, sheet_whole},
    {11, sheet_area},
    {12, sheet_winArea},
    {13, sheet_getSize},
    {14, sheet_registerBitmap},
    {15, sheet_updateColours},
    {16, sheet_updateBgColour},
});

}  // namespace

const ModuleDescriptor sheetDescriptor = describeModule(kModuleKind, kAllMethodsLocked, sheetSlots);

Result sheet_init(Instance instance, Argument argument) {
    return report(init(instance), kInitName, instance, argument);
}

Result sheet_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result sheet_remove(Instance instance, Argument argument) {
    return report(remove(instance), kRemoveName, instance, argument);
}

Result sheet_error(Instance instance, Argument argument) {
    // Unlike the colour module's error method, this one tells an uninitialised module apart from
    // an operation that does not exist.
    const Result code = sheetModule().initialised ? Result{SheetCode::noOperation} : Result{SheetCode::notInitialised};
    return report(code, kErrorName, instance, argument);
}

Result sheet_setTopWindow(Instance instance, Argument argument) {
    return report(setTopWindow(instance, argument), kSetTopWindowName, instance, argument);
}

Result sheet_partitionNew(Instance instance, Argument argument) {
    return report(partitionNew(instance), kPartitionNewName, instance, argument);
}

Result sheet_getSize(Instance instance, Argument argument) {
    // The caller's record is filled only when getSize succeeds; a refusal leaves it as it was.
    return report(getSize(instance, recordAt<SheetSizeInfo>(argument)), kGetSizeName, instance, argument);
}

Result sheet_registerBitmap(Instance instance, Argument argument) {
    return report(registerBitmap(instance), kRegisterBitmapName, instance, argument);
}

// For direct callers: asks for sheet 0 through the reporting method and turns kHandedBack into
// kDone, so that kDone is the single success value.
Result sheet_getSize(SheetSize& size) {
    const Result answer = sheet_getSize(0, argumentOf(&size));
    return answer == kHandedBack ? kDone : answer;
}

}  // namespace graphics
