#pragma once
// The Sheet module's records and the steps its source files share: the
// sheet's state and colour slots, the composition (window entries with
// their plane maps, visible regions), the output cache, and the calls to
// the display driver, Window, Bitmap and Colour. Tests read the records
// through sheetModule().

#include <array>
#include <cstdint>

#include "graphics/display/display_driver.h"
#include "graphics/display/sheet.h"

namespace graphics::sheet_internal {

struct SheetDefinition {
    std::int16_t driverInstance;
    std::uint8_t firstLayer;
    std::uint8_t backgroundIndex;
    std::uint8_t layerCount;
    std::int16_t backgroundColour;  // first Colour of the background's slots
    std::uint8_t backgroundBits;
    std::uint8_t backgroundExtraPlanes;
    std::int16_t displayBackgroundColour;  // the Colour sent as the display background
    std::uint16_t pixelWidth;              // in sheet units
    std::uint16_t pixelHeight;
    std::int8_t mode;
};

inline constexpr std::size_t kColourSlots = 16;
inline constexpr std::size_t kPlanes = 4;
inline constexpr std::size_t kMostWindowEntries = 20;
inline constexpr std::size_t kRegionSlots = 100;
inline constexpr std::size_t kSplitFrames = 20;
inline constexpr std::int16_t kBackgroundWindow = 32767;
inline constexpr std::uint8_t kNoSlot = 255;

namespace SheetStateValue {
enum : std::int16_t { notInstalled = 0, installed = -1, beingRemoved = -8 };
}

struct ColourSlot {
    std::uint8_t use;    // shown windows using the slot's block; 0 free
    std::uint8_t level;  // the block holds 2^level slots
    std::uint8_t index;  // position within the block
    std::uint8_t source;  // position of the slot whose colour this one shows
    std::int16_t colour;  // Colour number loaded, -6 none
};

struct SheetState {
    std::int16_t state;
    std::int16_t driverInstance;
    std::uint16_t firstLayer;
    std::uint8_t backgroundIndex;
    std::int16_t width;
    std::int16_t height;
    std::int16_t topWindow;  // -6 none
    std::array<ColourValue, kColourSlots> colours;
    std::array<ColourSlot, kColourSlots> slots;
};

namespace PlaneSource {
enum : std::uint8_t { none = 0, ones = 1, zeros = 2, bitmap = 3 };
}

struct PlaneMapEntry {
    std::uint8_t source;
    const std::uint8_t* plane;  // for bitmap planes
    std::uint8_t skip;          // marked while a request is built
};

struct SheetWindowEntry {
    std::int16_t window;
    std::uint8_t kind;
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
    std::int16_t colour;
    std::uint8_t fillColour;
    std::uint8_t colourBits;
    std::uint8_t extraPlanes;
    std::int16_t colourOwner;  // -6 own colours
    std::uint8_t planeOffset;
    std::uint8_t overlay;
    std::uint16_t panX;
    std::uint16_t panY;
    std::int16_t bitmap;  // -6 none
    const std::uint8_t* plane0;
    std::int16_t unusedBits;
    std::int16_t bitmapWidth;
    std::int16_t bitmapHeight;
    std::uint32_t planeSize;
    std::uint8_t depth;
    SheetWindowEntry* ownerEntry;
    std::uint8_t firstSlot;  // kNoSlot
    std::array<PlaneMapEntry, kPlanes> planes;

    bool sharesColours() const { return colourOwner != kernel::kNone; }
};

struct VisibleRegion {
    std::uint16_t entry;  // 0 the background
    SheetWindowEntry* address;
    VisibleRegion* overlayLink;
    VisibleRegion* sharingLink;
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
    std::uint8_t merged;
};

struct OutputCache {
    std::int16_t window;  // -6 empty
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
    std::uint16_t firstPart;
    std::uint16_t endPart;  // one past the last pending part
};

struct SheetModule {
    bool initialised;
    Instance current;  // -2 none
    const SheetDefinition* definition;
    SheetState sheet;
    std::int16_t composedInstance;  // -6 none
    std::uint8_t valid;
    std::uint16_t entryCount;  // the background not counted
    std::array<SheetWindowEntry, kMostWindowEntries + 1> entries;
    std::uint16_t lastRegion;
    std::array<VisibleRegion, kRegionSlots> regions;
    OutputCache cache;
};

SheetModule& sheetModule();
const SheetDefinition& definition();
// The stored definition, unless a test hands in another (nullptr takes the
// stored one back).
void useDefinition(const SheetDefinition* definition);

// Selecting the sheet: module initialised, not -2, and 0 or the current one.
Result selectSheet(Instance instance);
// The same, and the sheet installed (2606).
Result selectInstalledSheet(Instance instance);

// Output modes of a region: every plane, or the window's own planes only.
enum class OutputMode { full, changesOnly };

// Composition (sheet_composition.cpp).
bool needsRebuild();
Result rebuildIfNeeded(bool& rebuilt);
void invalidateComposition();
void buildPlaneMap(SheetWindowEntry& entry);

// Colour slots (sheet_colour_slots.cpp).
void initialiseSlots();
void markSlotsUnused();
struct BlockSearch {
    bool found;
    int freeSlots;
    int largestFreeLevel;  // -1 none
    int bestFit;           // -1 none
};
Result findLoadedBlock(SheetWindowEntry& entry, BlockSearch& search);
Result giveSlots(SheetWindowEntry& entry, const BlockSearch& search);
Result loadSharedColours(SheetWindowEntry& entry);
Result sendColourTable(std::uint16_t layerOperation);

// Output (sheet_output.cpp).
Result outputRegion(const VisibleRegion& region, OutputMode mode);
// Redraws the inclusive rectangle from every region not merged whose entry
// is not an overlay; with `onlyEntry` >= 0 only that entry's regions.
Result redrawArea(int left, int top, int right, int bottom, OutputMode mode, int onlyEntry = -1);

// Calls.
const kernel::DriverTable& driver();
Result callDriverOf(kernel::DriverOperation operation, Argument argument);
Result controlOutput(std::uint16_t layerOperation, std::uint16_t layer, std::uint16_t bits,
                     const ColourValue* colours);
Result readColour(std::int16_t colour, ColourValue& value);

}  // namespace graphics::sheet_internal
