/*
 * Drives a one-bit panel: it validates requests, writes rectangles into the frame memory and
 * programs the LCD controller with its colour RAM. Init comes first, then install, which stores
 * the geometry and starts the controller; output and colour control are refused until instance 0
 * is installed. One display record holds the state these steps share. Colour control stores layer
 * switches and layer colours there, but only the background decides what goes into the colour RAM.
 */
#include "graphics/display/display_driver.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "graphics/raster/write_mode.h"
#include "kernel/core/module_registry.h"
#include "modules/board/board_access.h"
#include "modules/board/board_startup.h"
#include "modules/board/lcd_frame.h"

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

// Compared with twice the red plus the green in six-bit components, a sum that reaches at most 2 *
// 63 + 63 = 189.
constexpr std::uint16_t kBrightBackground = 153;
constexpr std::size_t kLayerColours = 16;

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
    // Stored at install and handed back by getInfo; the driver does nothing else with it.
    std::uint32_t passThrough;
    std::int8_t mode;
    std::int16_t installed;  // 0 or -1
    std::uint32_t frameAddress;
    std::uint16_t frameBytesPerRow;
    std::array<Layer, 4> layers;
    std::array<SixBitColour, kLayerColours> layerColours;  // colour c of layer L at 4 L + c
};

struct DisplayDriver {
    bool initialised;
    Instance current;
    DisplayDriverState state;
};

DisplayDriver display{};

// Drops the two low bits of each component, so 0 to 255 becomes 0 to 63 and 127 becomes 31. The
// flags byte is lost.
SixBitColour sixBits(const ColourValue& colour) {
    return {static_cast<std::uint8_t>(colour.red >> 2), static_cast<std::uint8_t>(colour.green >> 2),
            static_cast<std::uint8_t>(colour.blue >> 2)};
}

// The address of an LCD controller register on the board's bus.
std::uint32_t lcdRegister(std::uint32_t offset) { return (modules::ReadImmr() & 0xFFFF0000) + offset; }

// Entries are two bytes apart: entry 3 lies at offset 0xE00 + 6 = 0xE06.
void writeColourRam(std::size_t entry, std::uint16_t value) {
    modules::BoardBus().write16(lcdRegister(LcdRegister::colourRam + 2 * static_cast<std::uint32_t>(entry)), value);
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
    // Blue does not count. White gives 189 and is bright; the built-in grey of 127 gives 2 * 31 +
    // 31 = 93 and is dark. A sum of exactly 153 is still dark.
    const bool bright = 2 * background.red + background.green > kBrightBackground;
    for (std::size_t entry = 0; entry < kColourRamEntries; ++entry) {
        // Bright backgrounds get 0xFFF down to 0xFF0, dark ones 0 up to 15.
        writeColourRam(entry, static_cast<std::uint16_t>(bright ? 0xFFF - entry : entry));
    }
}

// Points the controller at the frame page and starts it for the panel.
void startLcdController(const DisplayDriverState& state) {
    board::RegisterSpace& bus = modules::BoardBus();
    const std::uint32_t sdcr = lcdRegister(LcdRegister::sdcr);
    // Keeps the register's low four bits, sets bits 2 and 3 and clears everything above.
    bus.write32(sdcr, (bus.read32(sdcr) & 0xF) | 0xC);
    bus.write32(lcdRegister(LcdRegister::lcfaa), modules::LcdFramePage());
    // The shift binds last: 240 * 64 / 128 = 120, placed from bit 17 upwards. The low bits are
    // written as zero, so bit 0 stays clear until the last write of this function.
    bus.write32(lcdRegister(LcdRegister::lccr), std::uint32_t{state.width} * state.height / 128 << 17);
    for (std::size_t entry = 0; entry < kColourRamEntries; ++entry) {
        // For these sixteen entries the exclusive-or equals 0xFFF - entry, the bright table. It
        // stands until the first accepted colour control request rewrites the RAM from the
        // background.
        writeColourRam(entry, static_cast<std::uint16_t>(0xFFF ^ entry));
    }
    // A width of 240 gives 60, shifted to 0xF000, so the register receives 0x01E0F072.
    bus.write32(lcdRegister(LcdRegister::lchcr), ((std::uint32_t{state.width} >> 2) & 0x3FFF) << 10 | 0x01E00072);
    bus.write32(lcdRegister(LcdRegister::lcvcr), (std::uint32_t{state.height} << 11) & 0x07FFF800);
    bus.write16(lcdRegister(LcdRegister::pdpar), 0x1FFF);
    const std::uint32_t lccr = lcdRegister(LcdRegister::lccr);
    // Reads the register back to keep the size field written above, then clears bit 6 and sets bit
    // 0. This comes last so that the frame address, colour RAM and geometry are already in place.
    bus.write32(lccr, (bus.read32(lccr) & ~0x40u) | 0x01);
}

Result install(Instance instance, Argument argument) {
    if (!display.initialised) return Code::notInitialised;
    instance = selectInstance(instance);
    if (instance != kWholeModule && instance != 0) return Code::badInstance;
    // The whole-module form takes no panel description; only instance 0 may bring its own.
    if (instance == kWholeModule && argument != kNoArgument) return Code::badInstance;
    if (instance == 0 && isInstalled()) return Code::alreadyInstalled;
    const bool builtIn = argument == kNoArgument;
    const DisplayParameters& panel = builtIn ? kBuiltInPanel : recordAt<const DisplayParameters>(argument);
    // The size must match the panel exactly. The same mismatch gives a different code depending on
    // whether the description was built in or the caller's.
    if (panel.width != kPanelWidth || panel.height != kPanelHeight) {
        return builtIn ? Code::builtInRefused : Code::badRequest;
    }
    if (panel.mode != 0 && panel.mode != 1) return Code::builtInRefused;
    // A whole-module install of an installed driver succeeds without touching state or controller,
    // whereas instance 0 was refused above with alreadyInstalled.
    if (instance == kWholeModule && isInstalled()) return kDone;
    DisplayDriverState& state = display.state;
    state.frameAddress = modules::kLcdFrameWindow;
    state.width = panel.width;
    state.height = panel.height;
    state.mode = panel.mode;
    state.passThrough = panel.passThrough;
    state.installed = -1;
    // Every fresh install starts from the built-in background, 31 in each six-bit component.
    state.background = sixBits({kBuiltInPanel.red, kBuiltInPanel.green, kBuiltInPanel.blue, 0});
    // Rounds up to whole bytes: (240 + 7) / 8 = 30.
    state.frameBytesPerRow = static_cast<std::uint16_t>((state.width + 7) / 8);
    // With zero bits no layer reaches into another's planes, so the first layer switched on meets
    // no conflict. The stored layer colours are left as they were.
    state.layers = {};
    startLcdController(state);
    return kDone;
}

Result remove(Instance instance) {
    if (!display.initialised) return Code::notInitialised;
    instance = selectInstance(instance);
    if (instance != kWholeModule && instance != 0) return Code::badInstance;
    if (instance == 0 && !isInstalled()) return Code::notInstalled;
    // Only the flag changes; the controller keeps running and the frame keeps its contents. For
    // the whole module this succeeds even when nothing is installed.
    display.state.installed = 0;
    return kDone;
}

Result checkInstalledInstanceZero(Instance instance) {
    if (!display.initialised) return Code::notInitialised;
    // Init leaves the whole module current, so -1 is refused here until a call has selected
    // instance 0.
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
    // With firstLayer 0 records 3 down to 0 are checked, with firstLayer 3 only record 0. The
    // other records are ignored.
    for (int plane = 3 - request.firstLayer; plane >= 0; --plane) {
        const DisplayPlaneRecord& record = request.planes[static_cast<std::size_t>(plane)];
        if (record.operation == PlaneOperation::none) continue;
        anyPlane = true;
        if (!isPlaneOperation(record.operation)) return Code::badRequest;
        // A source row must fill whole bytes, because carryOut steps through the source by bytes:
        // width 13 with rowSkip 3 makes 16 and passes, with rowSkip 2 it makes 15 and is refused.
        if (isCopy(record.operation) && (request.width + record.rowSkip) % 8 != 0) return Code::badRequest;
    }
    // One active plane of any number is enough. A request whose only active plane is above 0
    // therefore passes and draws nothing.
    if (!anyPlane) return Code::badRequest;
    if (request.width == 0 || request.height == 0) return Code::badRequest;
    // Widened to 32 bits so that the sum cannot wrap. On a 240 pixel row, x 232 with width 8 just
    // fits; x 233 does not.
    if (std::uint32_t{request.x} + request.width > display.state.width) return Code::badRequest;
    if (std::uint32_t{request.y} + request.height > display.state.height) return Code::badRequest;
    return kDone;
}

// The frame is one bit deep: plane record 0 alone is carried out, row by
// row from the top, a whole byte at a time under the run's edge masks.
void carryOut(const DisplayOutputRequest& request) {
    const DisplayPlaneRecord& record = request.planes[0];
    if (record.operation == PlaneOperation::none) return;
    const RunMasks masks = runMasks(request.x, request.width);
    const int destinationBit = request.x & 7;
    const int sourceBit = record.bitOffset & 7;
    // Bytes from one source row to the next: rowSkip 3 and width 13 give 2.
    const std::size_t sourceStride = (record.rowSkip + request.width + 7u) / 8u;
    // Index of the last byte in a source row that holds a wanted pixel, counted from the row's
    // first byte used. Starting at bit 5 with width 13 it is (5 + 13 - 1) / 8 = 2.
    const int lastSourceByte = (sourceBit + request.width - 1) / 8;
    const std::uint8_t fill = record.operation == PlaneOperation::fillOnes ? 0xFF : 0x00;
    const std::uint8_t inversion = record.operation == PlaneOperation::copyInverted ? 0xFF : 0x00;
    assert(!isCopy(record.operation) || (record.source != nullptr && record.bitOffset >= 0));
    const modules::LcdFrameAccess frame;
    for (int row = 0; row < request.height; ++row) {
        // Rows are frameBytesPerRow apart: y 10 and row 2 start at byte 12 * 30 = 360, and the
        // run's column is left to the masks.
        std::uint8_t* destination =
            frame.page() + static_cast<std::size_t>(request.y + row) * display.state.frameBytesPerRow;
        const std::uint8_t* source = isCopy(record.operation)
                                         ? record.source + record.bitOffset / 8 + static_cast<std::size_t>(row) * sourceStride
                                         : nullptr;
        // The offset names the source bit that belongs under the top bit of each frame byte.
        // Source bit 5 going to frame bit 3 gives 2, then 10 for the next byte. Source bit 3 going
        // to frame bit 5 gives -2; those two leading positions lie before the run and are masked
        // out.
        forEachRunByte(destination, masks, [&](std::uint8_t& byte, std::uint8_t mask, std::size_t index) {
            const std::uint8_t bits =
                source == nullptr
                    ? fill
                    : static_cast<std::uint8_t>(
                          sourceBitsAt(source, sourceBit - destinationBit + 8 * static_cast<int>(index), lastSourceByte) ^
                          inversion);
            // Frame bits outside the mask survive: 0xAA with mask 0x0F and bits 0xFF becomes 0xAF.
            byte = static_cast<std::uint8_t>((byte & ~mask) | (bits & mask));
        });
    }
}

Result output(Instance instance, Argument argument) {
    if (const Result refused = checkInstalledInstanceZero(instance); refused != kDone) return refused;
    const auto& request = recordAt<const DisplayOutputRequest>(argument);
    // The whole request is checked before the first byte is written, so a refused one leaves the
    // frame unchanged.
    if (const Result refused = checkOutput(request); refused != kDone) return refused;
    carryOut(request);
    return kDone;
}

// A layer switched on must not reach past the four planes, nor may a layer
// below it reach into its planes.
Result checkLayerSwitch(const DisplayControlRequest& request) {
    if (request.layerOperation != LayerOperation::on || request.bits == kBackgroundBits) return kDone;
    // Layer 1 with 3 bits ends at plane 4 and passes; layer 2 with 3 bits is refused. Switching on
    // with bits set to keep is refused here too, since 9998 is far above 4, so the caller must
    // give the count. A pass also bounds the layer to 3 for the lookup below.
    if (request.layer + request.bits > 4) return Code::badRequest;
    for (std::uint16_t below = 0; below < request.layer; ++below) {
        // The stored bits count even if the lower layer is off: a layer 0 holding 2 bits blocks
        // layer 1.
        if (below + display.state.layers[below].bits > request.layer) return Code::badRequest;
    }
    return kDone;
}

// Requests that switch a layer off or leave it be are not checked against
// the planes, so their layer and colours are checked here: colour c of
// layer L goes to 4 L + c, which must lie in the sixteen-entry store.
bool fitsColourStore(const DisplayControlRequest& request) {
    if (request.bits == kBackgroundBits) return true;
    if (request.layer > 3) return false;
    if (request.bits == LayerOperation::keep) return true;
    // Layer 3 with 2 bits ends at entry 12 + 3 = 15 and fits; with 3 bits it would end at 19. The
    // limit on bits is tested first and so also bounds the shift.
    return request.bits <= 4 && 4u * request.layer + (1u << request.bits) - 1 < kLayerColours;
}

// Relies on fitsColourStore having passed: the layer indexes the table and the bits set the loop's
// range without further tests.
void applyLayer(const DisplayControlRequest& request) {
    Layer& layer = display.state.layers[request.layer];
    if (request.layerOperation != LayerOperation::keep) {
        layer.on = request.layerOperation == LayerOperation::on ? 1 : 0;
    }
    if (request.bits == LayerOperation::keep) return;
    layer.bits = static_cast<std::uint8_t>(request.bits);
    // Colour 0 of a layer is skipped. For layer 1 with 2 bits, colours 1 to 3 go to entries 5 to
    // 7, so the caller's array needs 4 elements.
    for (std::size_t colour = 1; colour < (std::size_t{1} << request.bits); ++colour) {
        display.state.layerColours[4u * request.layer + colour] = sixBits(request.colours[colour]);
    }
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
    // A background request reads only the first colour. Its layer operation must be a valid one
    // but switches nothing.
    if (request.bits == kBackgroundBits) {
        display.state.background = sixBits(request.colours[0]);
    } else {
        applyLayer(request);
    }
    // Runs after layer requests as well, although only the background influences the result.
    updateColourRam();
    return kDone;
}

Result answerOne(Instance, Argument) { return kHandedBack; }
// Gives the same code as dispvga4_error but does not pass it through report.
Result unofferedQuietly(Instance, Argument) { return Code::noOperation; }

}  // namespace

const kernel::DriverTable displayDriverTable = kernel::methodSlots<kernel::kDriverSlots>(dispvga4_error, {
    {0, dispvga4_initDriver},
    {1, dispvga4_test},
    {4, dispvga4_input},
    {5, answerOne},
    {8, dispvga4_outputDriver},
    {10, dispvga4_getInfo},
    {12, displcd_outctlDriver},
    {13, dispvga4_installDriver},
    {14, dispvga4_removeDriver},
    {22, unofferedQuietly},
});

Result dispvga4_initDriver(Instance, Argument) {
    // With the whole module current, instance 0 has to be named before -1 can stand for it.
    display.current = kWholeModule;
    display.state.installed = 0;
    display.initialised = true;
    return kDone;
}

Result dispvga4_test(Instance, Argument) { return kDone; }

Result dispvga4_input(Instance, Argument argument) {
    // Argument -1 means there is no record to clear; the answer is the same either way.
    if (argument != kNoArgument) std::fill_n(&recordAt<std::uint8_t>(argument) + 4, 5, std::uint8_t{0});
    return kHandedBack;
}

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

// Answers before init or install too. Width and height are zero until the first install, and the
// installed field tells the caller whether the driver is in use.
Result dispvga4_getInfo(Instance, Argument argument) {
    const DisplayDriverState& state = display.state;
    recordAt<DisplayInfo>(argument) = DisplayInfo{state.installed,       state.width, state.height,
                                                  modules::kLcdFrameWindow, 4,         state.passThrough,
                                                  4,                     9998,        9998,
                                                  1,                     1,           1};
    return kHandedBack;
}

Result dispvga4_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

}  // namespace graphics
