#include "graphics/display/sheet.h"

#include <array>

#include "graphics/raster/bitmap.h"
#include "graphics/display/colour.h"
#include "graphics/display/display_driver.h"
#include "graphics/packed_record.h"
#include "graphics/raster/raster.h"
#include "graphics/windows/window.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = SheetCode;

constexpr const char* kSource = "SHEET";
constexpr OperationName kInitName{kSource, "Sheet - Init"};
constexpr OperationName kInstallName{kSource, "Sheet - Install"};
constexpr OperationName kRemoveName{kSource, "Sheet - Remove"};
constexpr OperationName kErrorName{kSource, "Sheet - Error"};
constexpr OperationName kGetSizeName{kSource, "Sheet - GetSize"};
constexpr OperationName kUpdateColoursName{kSource, "Sheet - UpdateColours"};
constexpr OperationName kUpdateBgColourName{kSource, "Sheet - UpdateBgColour"};

constexpr auto kInformation = static_cast<DriverOperation>(18);

// The stored definition of sheet 0.
struct SheetDefinition {
    std::int16_t driverInstance;
    std::uint8_t firstLayer;
    std::uint8_t backgroundIndex;
    std::uint8_t layerCount;
    std::int16_t displayBackgroundColour;  // the Colour sent as the display background
    std::uint16_t pixelWidth;
    std::uint16_t pixelHeight;
    std::uint8_t mode;
};
constexpr SheetDefinition kSheet{0, 0, 0, 4, 0, 50, 50, 0};

// The colour slots of the one shared block: slot p shows Colour p.
constexpr std::size_t kSharedBlockSlots = 2;
constexpr std::uint8_t kKeptColourFlags = 0x02;

namespace SheetState {
enum : std::int16_t { notInstalled = 0, installed = -1, beingRemoved = -8 };
}

using ColourTable = std::array<ColourValue, 16>;
using Composition = std::array<std::uint8_t, kFrameBytesPerRow * kPanelHeight>;

struct Sheet {
    std::int16_t state;
    std::int16_t driverInstance;
    std::uint16_t firstLayer;
    std::uint8_t backgroundIndex;
    std::int16_t width;
    std::int16_t height;
    ColourTable colours;
};

struct SheetModule {
    bool initialised;
    Instance current;  // -2 none
    Sheet sheet;
    Composition composition;
};

SheetModule module{};

Result selectSheet(Instance instance) {
    if (!module.initialised) return Code::notInitialised;
    if (instance == kWholeModule) return Code::wholeModuleRefused;
    if (instance == kCurrentInstance) instance = module.current;
    if (instance != 0) return Code::badSheet;
    module.current = instance;
    return kDone;
}

Result selectInstalledSheet(Instance instance) {
    if (const Result refused = selectSheet(instance); refused != kDone) return refused;
    return module.sheet.state == SheetState::installed ? kDone : Result{Code::notInstalled};
}

Result controlColours(std::uint16_t layerOperation, std::uint16_t bits, const ColourValue* colours) {
    const Sheet& sheet = module.sheet;
    DisplayControlRequest request{layerOperation, sheet.firstLayer, 0, 0, 0, kSetColours, bits, colours};
    return callDriver(displayDriverTable, DriverOperation::outctl, sheet.driverInstance, argumentOf(&request));
}

Result sendColourTable(std::uint16_t layerOperation) {
    return controlColours(layerOperation, kSheet.layerCount, module.sheet.colours.data());
}

void setCompositionPixel(int x, int y, bool value) {
    std::uint8_t& byte = module.composition[static_cast<std::size_t>(y * kFrameBytesPerRow + x / 8)];
    const auto mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
    byte = static_cast<std::uint8_t>(value ? byte | mask : byte & ~mask);
}

// Plane 0 of the display: the background, then every shown window from the
// bottom of the stacking up.
void compose() {
    const Sheet& sheet = module.sheet;
    module.composition.fill((sheet.backgroundIndex & 1) != 0 ? 0xFF : 0x00);
    const ScreenRect whole{0, 0, sheet.width, sheet.height};
    forEachWindowBottomUp([&](const WindowPlacement& window) {
        if (!window.shown) return;
        BitmapHandleRecord handle{};
        if (bitmap_getHandle(window.bitmap, argumentOf(&handle)) != kHandedBack) return;
        const ScreenRect visible = intersection(window.rect, whole);
        GetPixelRecord pixel{handle.record, 0, 0, 0};
        for (int y = visible.y; y < visible.bottom(); ++y) {
            for (int x = visible.x; x < visible.right(); ++x) {
                pixel.x = static_cast<std::int16_t>(x - window.rect.x + window.panX);
                pixel.y = static_cast<std::int16_t>(y - window.rect.y + window.panY);
                rasterCall(pixel);
                setCompositionPixel(x, y, (pixel.colour & 1) != 0);
            }
        }
    });
}

Result sendComposition() {
    const Sheet& sheet = module.sheet;
    const DisplayPlaneRecord zeros{nullptr, 0, 0, PlaneOperation::fillZeros};
    DisplayOutputRequest request{static_cast<std::int16_t>(sheet.firstLayer),
                                 0,
                                 0,
                                 static_cast<std::uint16_t>(sheet.width),
                                 static_cast<std::uint16_t>(sheet.height),
                                 {{{module.composition.data(), 0, 0, PlaneOperation::copy}, zeros, zeros, zeros}}};
    return callDriver(displayDriverTable, DriverOperation::output, sheet.driverInstance, argumentOf(&request));
}

Result init(Instance instance) {
    if (instance != kWholeModule) return Code::notWholeModule;
    module.initialised = true;
    module.current = kWholeModule;
    module.sheet.state = SheetState::notInstalled;
    return kDone;
}

Result install(Instance instance, Argument argument) {
    if (const Result refused = selectSheet(instance); refused != kDone) return refused;
    Sheet& sheet = module.sheet;
    if (sheet.state != SheetState::notInstalled) return Code::alreadyInstalled;
    const bool given = argument != kNoArgument;
    const PackedRecord record(argument);
    const std::int16_t driverInstance = given ? record.i16(0) : kSheet.driverInstance;
    const std::uint16_t firstLayer = given ? static_cast<std::uint16_t>(record.i16(2)) : kSheet.firstLayer;
    const std::uint8_t backgroundIndex = given ? record.u8(4) : kSheet.backgroundIndex;
    if (driverInstance < 0) return Code::badDriverInstance;
    if (firstLayer + kSheet.layerCount > 4) return Code::badFirstLayer;
    if (backgroundIndex >= kSharedBlockSlots) return Code::badBackgroundIndex;
    DisplayInfo info{};
    if (const Result failed = callDriver(displayDriverTable, kInformation, driverInstance, argumentOf(&info));
        isFailure(failed)) {
        return failed;
    }
    sheet = Sheet{SheetState::notInstalled, driverInstance, firstLayer, backgroundIndex,
                  static_cast<std::int16_t>(info.width), static_cast<std::int16_t>(info.height), {}};
    if (const Result failed = sendColourTable(LayerOperation::on); failed != kDone) return failed;
    sheet.state = SheetState::installed;
    compose();
    return sendComposition();
}

Result remove(Instance instance) {
    if (const Result refused = selectSheet(instance); refused != kDone) return refused;
    Sheet& sheet = module.sheet;
    if (sheet.state != SheetState::installed) return Code::notRemovable;
    sheet.state = SheetState::beingRemoved;
    for (std::int16_t top = window_topWindow(); top != kNoTopWindow; top = window_topWindow()) {
        if (const Result failed = window_remove(top, kNoArgument); failed != kDone) return failed;
    }
    if (const Result failed = sendColourTable(LayerOperation::off); failed != kDone) return failed;
    sheet.state = SheetState::notInstalled;
    return kDone;
}

// The current value of a Colour as the display takes it: only flags bit 1
// is carried.
Result loadColour(std::int16_t colour, ColourValue& value) {
    const Result answer = colour_getColour(colour, argumentOf(&value));
    value.flags &= kKeptColourFlags;
    return answer == kHandedBack ? kDone : answer;
}

Result updateColours(Instance instance) {
    if (const Result refused = selectInstalledSheet(instance); refused != kDone) return refused;
    bool changed = false;
    for (std::size_t slot = 0; slot < kSharedBlockSlots; ++slot) {
        ColourValue value{};
        if (const Result failed = loadColour(static_cast<std::int16_t>(slot), value); failed != kDone) return failed;
        changed = changed || !(value == module.sheet.colours[slot]);
        module.sheet.colours[slot] = value;
    }
    return changed ? sendColourTable(LayerOperation::keep) : kDone;
}

Result updateBgColour(Instance instance) {
    if (const Result refused = selectInstalledSheet(instance); refused != kDone) return refused;
    ColourValue background{};
    if (const Result failed = loadColour(kSheet.displayBackgroundColour, background); failed != kDone) return failed;
    return controlColours(LayerOperation::keep, kBackgroundBits, &background);
}

constexpr auto sheetSlots = methodSlots<17>(sheet_error, {
    {0, sheet_init},
    {1, sheet_install},
    {2, sheet_remove},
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
    const Result code = module.initialised ? Result{Code::noOperation} : Result{Code::notInitialised};
    return report(code, kErrorName, instance, argument);
}

Result sheet_updateColours(Instance instance, Argument argument) {
    return report(updateColours(instance), kUpdateColoursName, instance, argument);
}

Result sheet_updateBgColour(Instance instance, Argument argument) {
    return report(updateBgColour(instance), kUpdateBgColourName, instance, argument);
}

Result sheet_getSize(SheetSize& size) {
    if (const Result refused = selectInstalledSheet(0); refused != kDone) {
        return report(refused, kGetSizeName, 0, argumentOf(&size));
    }
    const Sheet& sheet = module.sheet;
    size = SheetSize{sheet.width, sheet.height, kSheet.layerCount, kSheet.pixelWidth, kSheet.pixelHeight, kSheet.mode};
    return kDone;
}

void sheet_redraw() {
    if (module.sheet.state != SheetState::installed) return;
    compose();
    sendComposition();
}

}  // namespace graphics
