#pragma once
// Spies for the tests of the sheet and the windows: a display driver that
// records the output and colour requests it passes on to the real driver,
// a Sheet that records which of its methods Window calls, and a Colour
// with as many colours as a test wants, counting what it is asked for.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "graphics/display/colour.h"
#include "graphics/display/display_driver.h"
#include "graphics/display/sheet.h"
#include "kernel/core/module_registry.h"
#include "kernel/startup/system_module.h"

namespace graphics::testing {

struct DriverSpy {
    static inline std::vector<DisplayOutputRequest> outputs;
    static inline int colourRequests = 0;

    static kernel::Result output(kernel::Instance instance, kernel::Argument argument) {
        outputs.push_back(kernel::recordAt<DisplayOutputRequest>(argument));
        return dispvga4_outputDriver(instance, argument);
    }
    static kernel::Result control(kernel::Instance instance, kernel::Argument argument) {
        ++colourRequests;
        return displcd_outctlDriver(instance, argument);
    }
    static kernel::DriverTable table() {
        kernel::DriverTable spy = displayDriverTable;
        spy[8] = output;
        spy[12] = control;
        return spy;
    }
    static inline const kernel::DriverTable spyTable = table();

    static void attach() {
        outputs.clear();
        colourRequests = 0;
        kernel::system_useDisplayDriver(&spyTable);
    }
    static void detach() { kernel::system_useDisplayDriver(&displayDriverTable); }
    static void forget() {
        outputs.clear();
        colourRequests = 0;
    }
};

struct SheetSpy {
    static inline std::vector<int> calls;  // method numbers

    template <std::size_t Method>
    static kernel::Result forward(kernel::Instance instance, kernel::Argument argument) {
        calls.push_back(static_cast<int>(Method));
        return sheetDescriptor.slots[Method](instance, argument);
    }
    template <std::size_t... Methods>
    static std::array<kernel::Method, sizeof...(Methods)> slotsOf(std::index_sequence<Methods...>) {
        return {forward<Methods>...};
    }
    static inline const std::array<kernel::Method, 17> slots = slotsOf(std::make_index_sequence<17>{});
    static inline const kernel::ModuleDescriptor descriptor =
        kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, slots);

    static void attach() {
        calls.clear();
        kernel::registerModule(kSheetModule, &descriptor);
    }
    static void detach() { kernel::registerModule(kSheetModule, &sheetDescriptor); }
    // The calls other than GetSize.
    static std::vector<int> changes() {
        std::vector<int> seen;
        for (const int method : calls) {
            if (method != SheetMethod::getSize) seen.push_back(method);
        }
        return seen;
    }
};

// Colour n is (n, n, n) with the flags a test sets.
struct ColourSpy {
    static inline std::vector<std::int16_t> reads;
    static inline std::map<std::int16_t, std::uint8_t> flags;
    static inline std::uint8_t shade = 0;  // added to every component

    static kernel::Result getColour(kernel::Instance colour, kernel::Argument argument) {
        reads.push_back(colour);
        const auto value = static_cast<std::uint8_t>(colour + shade);
        const auto found = flags.find(colour);
        kernel::recordAt<ColourValue>(argument) = {value, value, value, found == flags.end() ? std::uint8_t{0} : found->second};
        return kernel::kHandedBack;
    }
    static inline const std::array<kernel::Method, 7> slots =
        kernel::methodSlots<7>(colour_error, {{6, getColour}});
    static inline const kernel::ModuleDescriptor descriptor =
        kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, slots);

    static void attach() {
        reads.clear();
        flags.clear();
        shade = 0;
        kernel::registerModule(kColourModule, &descriptor);
    }
    static void detach() { kernel::registerModule(kColourModule, &colourDescriptor); }
};

}  // namespace graphics::testing
