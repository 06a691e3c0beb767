#include "graphics/display/display_driver.h"

#include <cstddef>

#include "kernel/core/module_registry.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = DisplayCode;

constexpr const char* kSource = "DISPLCD";
constexpr OperationName kInstallName{kSource, "Dispvga4 - InstallDriver"};
constexpr OperationName kRemoveName{kSource, "Dispvga4 - RemoveDriver"};
constexpr OperationName kOutputName{kSource, "Dispvga4 - OutputDriver"};
constexpr OperationName kOutctlName{kSource, "Displcd - OutctlDriver"};
constexpr OperationName kErrorName{kSource, "Dispvga4 - Error"};

// The frame as the driver's clients see it through the uncached window.
constexpr std::uint32_t kFrameWindow = 0x20000000;
constexpr std::uint16_t kBrightBackground = 153;

constexpr DisplayParameters kBuiltInPanel{kPanelWidth, kPanelHeight, {3, 0, 0, 0}, 1, 0x00100000, 127, 127, 127};

struct Layer {
    std::uint8_t bits;
    std::uint8_t on;
};

struct SixBitColour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

struct DisplayDriverState {
    std::uint16_t width;
    std::uint16_t height;
    SixBitColour background;
    std::uint32_t passThrough;
    std::int8_t mode;
    std::int16_t installed;  // 0 or -1
    std::array<Layer, 4> layers;
    std::array<SixBitColour, 16> layerColours;  // colour c of layer L at 4 L + c
};

struct DisplayDriver {
    bool initialised;
    Instance current;
    DisplayDriverState state;
    ColourRam colourRam;
    LcdFrameBuffer frame;
};

DisplayDriver display{};

SixBitColour sixBits(const ColourValue& colour) {
    return {static_cast<std::uint8_t>(colour.red >> 2), static_cast<std::uint8_t>(colour.green >> 2),
            static_cast<std::uint8_t>(colour.blue >> 2)};
}

// Instance -1 stands for the current instance; any other becomes it.
Instance selectInstance(Instance instance) {
    if (instance != kCurrentInstance) display.current = instance;
    return display.current;
}

bool isInstalled() { return display.state.installed == -1; }

// The colour RAM follows the background alone: on a bright background the
// entries run downwards, so that a set frame bit shows dark.
void updateColourRam() {
    const SixBitColour& background = display.state.background;
    const bool bright = 2 * background.red + background.green > kBrightBackground;
    for (std::uint16_t entry = 0; entry < display.colourRam.size(); ++entry) {
        display.colourRam[entry] = bright ? static_cast<std::uint16_t>(0xFFF - entry) : entry;
    }
}

Result install(Instance instance, Argument argument) {
    if (!display.initialised) return Code::notInitialised;
    instance = selectInstance(instance);
    if (instance != kWholeModule && instance != 0) return Code::badInstance;
    if (instance == kWholeModule && argument != kNoArgument) return Code::badInstance;
    if (instance == 0 && isInstalled()) return Code::alreadyInstalled;
    const bool builtIn = argument == kNoArgument;
    const DisplayParameters& panel = builtIn ? kBuiltInPanel : recordAt<const DisplayParameters>(argument);
    if (panel.width != kPanelWidth || panel.height != kPanelHeight) {
        return builtIn ? Code::builtInRefused : Code::badRequest;
    }
    if (panel.mode != 0 && panel.mode != 1) return Code::builtInRefused;
    if (instance == kWholeModule && isInstalled()) return kDone;
    DisplayDriverState& state = display.state;
    state.width = panel.width;
    state.height = panel.height;
    state.mode = panel.mode;
    state.passThrough = panel.passThrough;
    state.installed = -1;
    state.background = sixBits({kBuiltInPanel.red, kBuiltInPanel.green, kBuiltInPanel.blue, 0});
    state.layers = {};
    for (std::uint16_t entry = 0; entry < display.colourRam.size(); ++entry) {
        display.colourRam[entry] = static_cast<std::uint16_t>(0xFFF ^ entry);
    }
    return kDone;
}

Result remove(Instance instance) {
    if (!display.initialised) return Code::notInitialised;
    instance = selectInstance(instance);
    if (instance != kWholeModule && instance != 0) return Code::badInstance;
    if (instance == 0 && !isInstalled()) return Code::notInstalled;
    display.state.installed = 0;
    return kDone;
}

Result checkInstalledInstanceZero(Instance instance) {
    if (!display.initialised) return Code::notInitialised;
    if (selectInstance(instance) != 0) return Code::badInstance;
    if (!isInstalled()) return Code::notInstalled;
    return kDone;
}

bool isPlaneOperation(std::uint8_t operation) {
    using namespace PlaneOperation;
    return operation == copy || operation == copyInverted || operation == fillZeros || operation == fillOnes ||
           operation == none;
}

bool isCopy(std::uint8_t operation) {
    return operation == PlaneOperation::copy || operation == PlaneOperation::copyInverted;
}

Result checkOutput(const DisplayOutputRequest& request) {
    if (request.firstLayer < 0 || request.firstLayer > 3) return Code::badRequest;
    bool anyPlane = false;
    for (int plane = 3 - request.firstLayer; plane >= 0; --plane) {
        const DisplayPlaneRecord& record = request.planes[static_cast<std::size_t>(plane)];
        if (record.operation == PlaneOperation::none) continue;
        anyPlane = true;
        if (!isPlaneOperation(record.operation)) return Code::badRequest;
        if (isCopy(record.operation) && (request.width + record.rowSkip) % 8 != 0) return Code::badRequest;
    }
    if (!anyPlane) return Code::badRequest;
    if (request.width == 0 || request.height == 0) return Code::badRequest;
    if (std::uint32_t{request.x} + request.width > display.state.width) return Code::badRequest;
    if (std::uint32_t{request.y} + request.height > display.state.height) return Code::badRequest;
    return kDone;
}

void setFramePixel(int x, int y, bool value) {
    std::uint8_t& byte = display.frame[static_cast<std::size_t>(y * kFrameBytesPerRow + x / 8)];
    const auto mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
    byte = static_cast<std::uint8_t>(value ? byte | mask : byte & ~mask);
}

bool sourcePixel(const DisplayPlaneRecord& record, std::size_t stride, int column, int row) {
    const std::size_t bit = static_cast<std::size_t>(record.bitOffset + column);
    const std::uint8_t byte = record.source[static_cast<std::size_t>(row) * stride + bit / 8];
    return (byte & (0x80 >> (bit % 8))) != 0;
}

// The frame is one bit deep: plane record 0 alone is carried out.
void carryOut(const DisplayOutputRequest& request) {
    const DisplayPlaneRecord& record = request.planes[0];
    if (record.operation == PlaneOperation::none) return;
    const std::size_t stride = (record.rowSkip + request.width + 7u) / 8u;
    for (int row = 0; row < request.height; ++row) {
        for (int column = 0; column < request.width; ++column) {
            bool value = record.operation == PlaneOperation::fillOnes;
            if (isCopy(record.operation)) {
                value = sourcePixel(record, stride, column, row) != (record.operation == PlaneOperation::copyInverted);
            }
            setFramePixel(request.x + column, request.y + row, value);
        }
    }
}

Result output(Instance instance, Argument argument) {
    if (const Result refused = checkInstalledInstanceZero(instance); refused != kDone) return refused;
    const auto& request = recordAt<const DisplayOutputRequest>(argument);
    if (const Result refused = checkOutput(request); refused != kDone) return refused;
    carryOut(request);
    return kDone;
}

// A layer switched on must not reach into the planes of a layer below it,
// nor past the four planes.
Result checkLayerSwitch(const DisplayControlRequest& request) {
    if (request.layer > 3) return Code::badRequest;
    if (request.layerOperation != LayerOperation::on || request.bits == kBackgroundBits) return kDone;
    if (request.bits == LayerOperation::keep || request.layer + request.bits > 4) return Code::badRequest;
    for (std::uint16_t below = 0; below < request.layer; ++below) {
        if (below + display.state.layers[below].bits > request.layer) return Code::badRequest;
    }
    return kDone;
}

void applyLayer(const DisplayControlRequest& request) {
    Layer& layer = display.state.layers[request.layer];
    if (request.layerOperation != LayerOperation::keep) {
        layer.on = request.layerOperation == LayerOperation::on ? 1 : 0;
    }
    if (request.bits == LayerOperation::keep) return;
    layer.bits = static_cast<std::uint8_t>(request.bits);
    for (std::size_t colour = 1; colour < (std::size_t{1} << request.bits); ++colour) {
        display.state.layerColours[4u * request.layer + colour] = sixBits(request.colours[colour]);
    }
}

// Layers switched off or kept are not checked against the planes by the
// driver's callers, so their bit count is checked here: the colours they
// carry must fit the sixteen-entry colour store.
bool fitsColourStore(const DisplayControlRequest& request) {
    return request.bits == kBackgroundBits || request.bits == LayerOperation::keep ||
           (request.bits <= 4 && request.layer + request.bits <= 4);
}

Result outctl(Instance instance, Argument argument) {
    if (const Result refused = checkInstalledInstanceZero(instance); refused != kDone) return refused;
    if (argument == kNoArgument) return Code::badRequest;
    const auto& request = recordAt<const DisplayControlRequest>(argument);
    if (request.paletteOperation != kSetColours) return Code::badRequest;
    const std::uint16_t operation = request.layerOperation;
    if (operation != LayerOperation::on && operation != LayerOperation::off && operation != LayerOperation::keep) {
        return Code::badRequest;
    }
    if (const Result refused = checkLayerSwitch(request); refused != kDone) return refused;
    if (!fitsColourStore(request)) return Code::badRequest;
    if (request.bits == kBackgroundBits) {
        display.state.background = sixBits(request.colours[0]);
    } else {
        applyLayer(request);
    }
    updateColourRam();
    return kDone;
}

Result answerOne(Instance, Argument) { return kHandedBack; }
Result unofferedQuietly(Instance, Argument) { return Code::noOperation; }

}  // namespace

const kernel::DriverTable displayDriverTable = kernel::methodSlots<kernel::kDriverSlots>(dispvga4_error, {
    {0, dispvga4_initDriver},
    {1, dispvga4_test},
    {5, answerOne},
    {8, dispvga4_outputDriver},
    {10, dispvga4_getInfo},
    {12, displcd_outctlDriver},
    {13, dispvga4_installDriver},
    {14, dispvga4_removeDriver},
    {22, unofferedQuietly},
});

Result dispvga4_initDriver(Instance, Argument) {
    display.current = kWholeModule;
    display.state.installed = 0;
    display.initialised = true;
    return kDone;
}

Result dispvga4_test(Instance, Argument) { return kDone; }

Result dispvga4_installDriver(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result dispvga4_removeDriver(Instance instance, Argument argument) {
    return report(remove(instance), kRemoveName, instance, argument);
}

Result dispvga4_outputDriver(Instance instance, Argument argument) {
    return report(output(instance, argument), kOutputName, instance, argument);
}

Result displcd_outctlDriver(Instance instance, Argument argument) {
    return report(outctl(instance, argument), kOutctlName, instance, argument);
}

Result dispvga4_getInfo(Instance, Argument argument) {
    const DisplayDriverState& state = display.state;
    recordAt<DisplayInfo>(argument) = DisplayInfo{
        state.installed, state.width, state.height, kFrameWindow, 4, state.passThrough, 4, 9998, 9998, 1, 1, 1};
    return kHandedBack;
}

Result dispvga4_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

const LcdFrameBuffer& lcdFrameBuffer() { return display.frame; }

bool framePixel(int x, int y) {
    return (display.frame[static_cast<std::size_t>(y * kFrameBytesPerRow + x / 8)] & (0x80 >> (x % 8))) != 0;
}

const ColourRam& displayColourRam() { return display.colourRam; }

}  // namespace graphics
