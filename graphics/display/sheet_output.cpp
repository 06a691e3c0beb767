// The sheet's output: regions of the composition as output requests to the
// display driver, for whole redraws, areas and a window's changes.

#include <algorithm>

#include "graphics/display/sheet_state.h"
#include "graphics/packed_record.h"
#include "graphics/raster/bitmap.h"

namespace graphics {
namespace sheet_internal {

using namespace kernel;
namespace Code = SheetCode;

namespace {

// Cuts rectangles of the sheet against the composition's visible regions and describes each
// resulting part to the display driver. Redraws go through redrawArea, which sends parts as it
// finds them; a window's bitmap changes go through sendChanges, which first gathers them in
// PendingParts. Both end in outputRegion. The handlers that redraw select the sheet, test its
// state and call rebuildIfNeeded before reading regions or entries, and a rebuild switches them
// from changesOnly to full output. The region table, the plane skip marks and the output cache are
// shared module state, so this order matters.
constexpr auto kInformation = static_cast<DriverOperation>(18);

// Both ends are inclusive: left 5 with right 5 is one pixel wide, and a rectangle is empty once
// right < left or bottom < top. The fields are int so that positions and sizes can be added before
// clipping without wrapping at 16 bits.
struct Corners {
    int left;
    int top;
    int right;
    int bottom;

    bool isEmpty() const { return right < left || bottom < top; }
    bool operator==(const Corners&) const = default;
};

// Rectangles that do not overlap give inverted corners, not an error: columns 0 to 9 against 20 to
// 29 give left 20 and right 9. A caller must test isEmpty before making an output part from the
// result.
Corners intersect(const Corners& a, const Corners& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

Corners cornersOf(const VisibleRegion& region) { return {region.left, region.top, region.right, region.bottom}; }

// The size becomes inclusive corners, so a sheet 640 wide ends at column 639. It is read afresh on
// each call because setDisplayLayer can change it.
Corners wholeSheet() {
    const SheetState& sheet = sheetModule().sheet;
    return {0, 0, sheet.width - 1, sheet.height - 1};
}

// Marks the planes a region's output leaves alone.
void markSkippedPlanes(SheetWindowEntry& entry, const VisibleRegion& region, OutputMode mode) {
    // Bounds the plane indexes below, so it must not exceed kPlanes, the size of entry.planes.
    const int layers = definition().layerCount;
    // The marks live in the window entry, which several regions can point to, so those left by the
    // previous region have to go first.
    for (PlaneMapEntry& plane : entry.planes) plane.skip = 0;
    if (mode == OutputMode::changesOnly) {
        // A window sharing colours has its planes above the owner's colour bits. With 2 owner
        // bits, planeOffset 0 and 1 bit of its own, first is 2, and planes 0, 1 and 3 of four are
        // skipped.
        const int first = entry.sharesColours() ? entry.ownerEntry->colourBits + entry.planeOffset : 0;
        for (int p = 0; p < layers; ++p) {
            if (p < first || p >= first + entry.colourBits) entry.planes[static_cast<std::size_t>(p)].skip = 1;
        }
        return;
    }
    // In full mode a window that shares another's colours sends every layer, so nothing is marked
    // for it.
    if (entry.sharesColours()) return;
    // Planes belonging to windows that share this one's colours over the region are left for those
    // windows' own output. With 2 bits here and a sharing window of 1 bit at planeOffset 1, plane
    // 3 is skipped.
    for (const VisibleRegion* above = region.sharingLink; above != nullptr; above = above->sharingLink) {
        const SheetWindowEntry& sharing = *above->address;
        const int first = entry.colourBits + sharing.planeOffset;
        for (int p = first; p < first + sharing.colourBits && p < layers; ++p) {
            entry.planes[static_cast<std::size_t>(p)].skip = 1;
        }
    }
}

}  // namespace

// The region must not be empty and its address must be set. Although the region is const, the skip
// marks of its entry are rewritten on each call.
Result outputRegion(const VisibleRegion& region, OutputMode mode) {
    SheetModule& module = sheetModule();
    SheetWindowEntry& entry = *region.address;
    const int width = region.right - region.left + 1;
    DisplayOutputRequest request{static_cast<std::int16_t>(module.sheet.firstLayer),
                                 static_cast<std::uint16_t>(region.left),
                                 static_cast<std::uint16_t>(region.top),
                                 static_cast<std::uint16_t>(width),
                                 static_cast<std::uint16_t>(region.bottom - region.top + 1),
                                 {}};
    std::size_t byteOffset = 0;
    std::int16_t bitOffset = 0;
    std::uint16_t rowSkip = 0;
    // Without plane0 the offsets stay 0, which suits fills only; the entry's plane map must then
    // hold no bitmap sources.
    if (entry.plane0 != nullptr) {
        // The bitmap pixel shown at the region's left top corner. With region.left 50, entry.left
        // 40 and panX 3, bx is 13, giving byte 1 and bit 5 within the row.
        const int bx = region.left - entry.left + entry.panX;
        const int by = region.top - entry.top + entry.panY;
        // Bitmap rows take whole bytes, so a width of 20 pixels steps 3 bytes per row.
        byteOffset = static_cast<std::size_t>(by * ((entry.bitmapWidth + 7) / 8) + bx / 8);
        bitOffset = static_cast<std::int16_t>(bx % 8);
        // Bits from the end of one output row to the start of the next. For bitmapWidth 20,
        // unusedBits 4 and an output width of 10, it is 14, so width and skip together make the 24
        // bits of a row.
        rowSkip = static_cast<std::uint16_t>(entry.bitmapWidth + entry.unusedBits - width);
    }
    // Pads a filled row to a whole byte: width 10 gives 6. The outer remainder turns the 8 of an
    // exact width such as 16 into 0.
    const auto fillSkip = static_cast<std::uint16_t>((8 - width % 8) % 8);
    markSkippedPlanes(entry, region, mode);
    for (std::size_t p = 0; p < kPlanes; ++p) {
        DisplayPlaneRecord& plane = request.planes[p];
        // Each record starts as none, so planes past layerCount, skipped planes and unknown
        // sources ask for no operation.
        plane = {nullptr, 0, 0, PlaneOperation::none};
        if (p >= definition().layerCount || entry.planes[p].skip != 0) continue;
        switch (entry.planes[p].source) {
            case PlaneSource::ones: plane = {nullptr, 0, fillSkip, PlaneOperation::fillOnes}; break;
            case PlaneSource::zeros: plane = {nullptr, 0, fillSkip, PlaneOperation::fillZeros}; break;
            case PlaneSource::bitmap:
                // Each plane has its own base pointer, but the offsets are common to them all
                // because they depend only on position in the bitmap.
                plane = {entry.planes[p].plane + byteOffset, bitOffset, rowSkip, PlaneOperation::copy};
                break;
            default: break;
        }
    }
    return callDriverOf(DriverOperation::output, argumentOf(&request));
}

// Parts go out one by one, so a failure midway leaves the earlier ones drawn. The area may reach
// past the sheet, as only its overlap with a region is used.
Result redrawArea(int left, int top, int right, int bottom, OutputMode mode, int onlyEntry) {
    SheetModule& module = sheetModule();
    if (module.sheet.state == SheetStateValue::beingRemoved) return kDone;
    const Corners area{left, top, right, bottom};
    // lastRegion is the index of the last live region, not a count, hence the inclusive test.
    // Slots after it may hold pending parts and must not be redrawn here.
    for (std::size_t r = 0; r <= module.lastRegion; ++r) {
        const VisibleRegion& region = module.regions[r];
        if (region.merged != 0 || region.address->overlay != 0) continue;
        if (onlyEntry >= 0 && region.entry != onlyEntry) continue;
        const Corners part = intersect(cornersOf(region), area);
        if (part.isEmpty()) continue;
        // Copying the region keeps its address and sharing links, which outputRegion needs to pick
        // the planes; only the corners are narrowed.
        VisibleRegion piece = region;
        piece.left = static_cast<std::int16_t>(part.left);
        piece.top = static_cast<std::int16_t>(part.top);
        piece.right = static_cast<std::int16_t>(part.right);
        piece.bottom = static_cast<std::int16_t>(part.bottom);
        if (const Result failed = outputRegion(piece, mode); failed != kDone) return failed;
    }
    return kDone;
}

namespace {

constexpr const char* kSource = "SHEET";
constexpr OperationName kClearName{kSource, "Sheet - Clear"};
constexpr OperationName kSetDisplayLayerName{kSource, "Sheet - SetDisplayLayer"};
constexpr OperationName kWholeName{kSource, "Sheet - Whole"};
constexpr OperationName kAreaName{kSource, "Sheet - Area"};
constexpr OperationName kWinAreaName{kSource, "Sheet - WinArea"};

// After a rebuild the layout may differ from what is displayed, so every plane has to go out;
// otherwise each window's own planes are enough.
OutputMode modeAfter(bool rebuilt) { return rebuilt ? OutputMode::full : OutputMode::changesOnly; }

std::uint16_t& lastRegion() { return sheetModule().lastRegion; }

// The pending parts of one update, kept in the region slots after the live
// regions. When they would run past the table, the parts gathered so far
// are output and the slots used again; such an update is not cached.
class PendingParts {
public:
    // Takes the slots from just after the live regions, so lastRegion must not change while an
    // object is in use.
    PendingParts() : first_(static_cast<std::uint16_t>(lastRegion() + 1)), end_(first_) {}

    std::uint16_t first() const { return first_; }
    std::uint16_t end() const { return end_; }
    bool overflowed() const { return overflowed_; }

    // Expects a part that is not empty. With lastRegion 97 the free slots are 98 and 99: a third
    // part makes the first two go out, then takes slot 98 itself.
    Result append(const VisibleRegion& region, const Corners& part) {
        VisibleRegion piece = region;
        piece.left = static_cast<std::int16_t>(part.left);
        piece.top = static_cast<std::int16_t>(part.top);
        piece.right = static_cast<std::int16_t>(part.right);
        piece.bottom = static_cast<std::int16_t>(part.bottom);
        if (end_ == kRegionSlots) {
            overflowed_ = true;
            // The live regions fill the table, so there is no slot to gather in and the part is
            // sent directly.
            if (first_ == kRegionSlots) return outputRegion(piece, OutputMode::changesOnly);
            if (const Result failed = output(first_, end_); failed != kDone) return failed;
            end_ = first_;
        }
        sheetModule().regions[end_++] = piece;
        return kDone;
    }

    // Static so that sendChanges can replay a cached range of slots without starting a new
    // gathering. The range is half open, and an empty one sends nothing.
    static Result output(std::uint16_t from, std::uint16_t to) {
        for (std::uint16_t r = from; r < to; ++r) {
            const VisibleRegion& part = sheetModule().regions[r];
            if (part.merged != 0) continue;
            if (const Result failed = outputRegion(part, OutputMode::changesOnly); failed != kDone) return failed;
        }
        return kDone;
    }

private:
    std::uint16_t first_;
    std::uint16_t end_;
    bool overflowed_ = false;
};

// The search starts with the link, so the region's own window does not count as being in its
// chain.
bool hasInOverlayChain(const VisibleRegion& region, const SheetWindowEntry* entry) {
    for (const VisibleRegion* above = region.overlayLink; above != nullptr; above = above->overlayLink) {
        if (above->address == entry) return true;
    }
    return false;
}

// The parts of `rect` (sheet corners) where the window shows.
Result appendParts(PendingParts& pending, const SheetWindowEntry& entry, std::uint16_t entryIndex, const Corners& rect) {
    SheetModule& module = sheetModule();
    for (std::size_t r = 0; r <= module.lastRegion; ++r) {
        const VisibleRegion& region = module.regions[r];
        if (region.merged != 0) continue;
        // An ordinary window is matched by the region's entry index. An overlay is found through
        // the regions of windows that are not overlays, by following their overlay links.
        const bool shows = entry.overlay == 0
                               ? region.entry == entryIndex
                               : region.address->overlay == 0 && hasInOverlayChain(region, &entry);
        if (!shows) continue;
        const Corners part = intersect(cornersOf(region), rect);
        if (part.isEmpty()) continue;
        if (const Result failed = pending.append(region, part); failed != kDone) return failed;
    }
    return kDone;
}

// The next modified rectangle of the window's bitmap that shows on the
// sheet, in sheet corners; `found` false when the list is empty.
Result nextShownRectangle(const SheetWindowEntry& entry, Corners& rect, bool& found) {
    // Loops past rectangles that are empty, outside the panned view or off the sheet, so it relies
    // on each call to Bitmap moving on to another rectangle. On failure `found` may be unset by
    // this call.
    const int width = entry.right - entry.left + 1;
    const int height = entry.bottom - entry.top + 1;
    // The part of the bitmap the window shows, in bitmap pixels: panX 20 and a width of 100 give
    // columns 20 to 119.
    const Corners view{entry.panX, entry.panY, entry.panX + width - 1, entry.panY + height - 1};
    for (;;) {
        ModifiedRectangleAnswer answer{};
        if (const Result failed = bitmap_getModifiedRectangle(entry.bitmap, argumentOf(&answer)); isFailure(failed)) {
            return failed;
        }
        found = answer.valid != 0;
        if (!found) return kDone;
        const ScreenRect& changed = answer.rectangle;
        if (changed.width <= 0 || changed.height <= 0) continue;
        const Corners inView = intersect(
            {changed.x, changed.y, changed.x + changed.width - 1, changed.y + changed.height - 1}, view);
        if (inView.isEmpty()) continue;
        // A bitmap pixel at the pan position shows at the window's left and top.
        const int dx = entry.left - entry.panX;
        const int dy = entry.top - entry.panY;
        // With entry.left 100 and panX 20, dx is 80, so bitmap column 25 lands on sheet column
        // 105. Clipping to the sheet also lets the corners fit the cache's 16-bit fields.
        rect = intersect({inView.left + dx, inView.top + dy, inView.right + dx, inView.bottom + dy}, wholeSheet());
        if (!rect.isEmpty()) return kDone;
    }
}

// Entry 0 is the background, so the search starts at 1 and 0 can stand for a window that is not in
// the composition.
std::uint16_t entryIndexOf(std::int16_t window) {
    const SheetModule& module = sheetModule();
    for (std::uint16_t index = 1; index <= module.entryCount; ++index) {
        if (module.entries[index].window == window) return index;
    }
    return 0;
}

Result sendChanges(SheetWindowEntry& entry, std::uint16_t entryIndex) {
    SheetModule& module = sheetModule();
    OutputCache& cache = module.cache;
    // Merging comes before the first rectangle is fetched, so the loop below works on the merged
    // list.
    const ModifiedRectangleControlRecord merge{ModifiedRectangleControl::merge};
    if (const Result failed = bitmap_controlModifiedRectangle(entry.bitmap, argumentOf(&merge)); isFailure(failed)) {
        return failed;
    }
    Corners a{};
    bool found = false;
    // An empty list leaves here with kDone, as `failed` holds that value when only `found` is
    // false.
    if (const Result failed = nextShownRectangle(entry, a, found); failed != kDone || !found) return failed;
    Corners b{};
    bool more = false;
    // A second rectangle is fetched early because the cached parts answer only an update made of a
    // single rectangle.
    if (const Result failed = nextShownRectangle(entry, b, more); failed != kDone) return failed;
    // Same window and same corners: the parts still in their slots are sent again without
    // searching the regions. Their bitmap offsets are worked out anew in outputRegion, from the
    // entry's present pan position.
    if (!more && cache.window == entry.window && a == Corners{cache.left, cache.top, cache.right, cache.bottom}) {
        return PendingParts::output(cache.firstPart, cache.endPart);
    }
    PendingParts pending;
    // The slots about to be overwritten are the ones the cache refers to, so it is emptied first.
    // It also stays empty if a later step fails.
    cache.window = kNone;
    if (const Result failed = appendParts(pending, entry, entryIndex, a); failed != kDone) return failed;
    // The parts of the first rectangle end here; those of later rectangles follow them in the
    // slots.
    const std::uint16_t endOfA = pending.end();
    const bool aComplete = !pending.overflowed();
    while (more) {
        if (const Result failed = appendParts(pending, entry, entryIndex, b); failed != kDone) return failed;
        if (const Result failed = nextShownRectangle(entry, b, more); failed != kDone) return failed;
    }
    if (const Result failed = PendingParts::output(pending.first(), pending.end()); failed != kDone) return failed;
    // Only the first rectangle and its parts are remembered, even when more were sent. After an
    // overflow the slots no longer hold them all, so the cache stays empty.
    if (aComplete && !pending.overflowed()) {
        cache = OutputCache{entry.window, static_cast<std::int16_t>(a.left), static_cast<std::int16_t>(a.top),
                            static_cast<std::int16_t>(a.right), static_cast<std::int16_t>(a.bottom), pending.first(),
                            endOfA};
    }
    return kDone;
}

Result winArea(Instance instance, Argument argument) {
    if (const Result refused = selectSheet(instance); refused != kDone) return refused;
    SheetModule& module = sheetModule();
    // Tested before the installed state, since a sheet being removed would otherwise answer
    // notInstalled.
    if (module.sheet.state == SheetStateValue::beingRemoved) return kDone;
    if (module.sheet.state != SheetStateValue::installed) return Code::notInstalled;
    bool rebuilt = false;
    if (const Result failed = rebuildIfNeeded(rebuilt); failed != kDone) return failed;
    const std::int16_t window = PackedRecord(argument).i16(0);
    // Looked up after the rebuild, which may change the entries.
    const std::uint16_t index = entryIndexOf(window);
    if (index == 0) return Code::noEntry;
    SheetWindowEntry& entry = module.entries[index];
    if (rebuilt) {
        const Corners rect = intersect({entry.left, entry.top, entry.right, entry.bottom}, wholeSheet());
        // A window that shares colours redraws its own regions only. For others, -1 takes in every
        // region under the rectangle, because full output of an owner leaves out the planes of
        // windows sharing its colours. A window wholly off the sheet gives inverted corners, and
        // redrawArea then finds no part.
        return redrawArea(rect.left, rect.top, rect.right, rect.bottom, OutputMode::full,
                          entry.sharesColours() ? index : -1);
    }
    if (entry.bitmap == kNone) return kDone;
    return sendChanges(entry, index);
}

Result wholeOfSheet(Instance instance) {
    if (const Result refused = selectSheet(instance); refused != kDone) return refused;
    SheetModule& module = sheetModule();
    if (module.sheet.state == SheetStateValue::beingRemoved) return kDone;
    if (module.sheet.state != SheetStateValue::installed) return Code::notInstalled;
    bool rebuilt = false;
    if (const Result failed = rebuildIfNeeded(rebuilt); failed != kDone) return failed;
    const Corners all = wholeSheet();
    return redrawArea(all.left, all.top, all.right, all.bottom, modeAfter(rebuilt));
}

// For the whole module, a sheet that is not installed is no error and nothing is drawn. The
// current instance is set after the redraw, which selects instance 0, and whether or not that
// redraw succeeded.
Result whole(Instance instance) {
    if (instance != kWholeModule) return wholeOfSheet(instance);
    if (!sheetModule().initialised) return Code::notInitialised;
    Result result = kDone;
    if (sheetModule().sheet.state == SheetStateValue::installed) result = wholeOfSheet(0);
    sheetModule().current = kWholeModule;
    return result;
}

// While the sheet removes its windows, their removal redraws nothing.
Result area(Instance instance, Argument argument) {
    if (const Result refused = selectSheet(instance); refused != kDone) return refused;
    if (sheetModule().sheet.state == SheetStateValue::beingRemoved) return kDone;
    if (sheetModule().sheet.state != SheetStateValue::installed) return Code::notInstalled;
    bool rebuilt = false;
    if (const Result failed = rebuildIfNeeded(rebuilt); failed != kDone) return failed;
    const PackedRecord record(argument);
    // Reads each 16-bit field as unsigned: a stored 40000 comes back from i16 as -25536, and the
    // cast restores it. Left, top, right and bottom follow each other at offsets 0, 2, 4 and 6.
    const auto coordinate = [&](std::size_t offset) { return static_cast<int>(static_cast<std::uint16_t>(record.i16(offset))); };
    return redrawArea(coordinate(0), coordinate(2), coordinate(4), coordinate(6), modeAfter(rebuilt));
}

// Fills the full sheet in one request, without looking at regions or windows.
Result clearSheet() {
    SheetModule& module = sheetModule();
    const SheetState& sheet = module.sheet;
    const SheetDefinition& stored = definition();
    DisplayOutputRequest request{static_cast<std::int16_t>(sheet.firstLayer), 0, 0,
                                 static_cast<std::uint16_t>(sheet.width), static_cast<std::uint16_t>(sheet.height),
                                 {}};
    const auto fillSkip = static_cast<std::uint16_t>((8 - sheet.width % 8) % 8);
    for (std::size_t p = 0; p < kPlanes; ++p) {
        // Each plane takes its bit of the background index. Index 5 with 3 background bits sets
        // planes 0 and 2 and clears plane 1; layers above the background bits are filled with
        // zeros.
        const bool set = p < stored.backgroundBits && ((sheet.backgroundIndex >> p) & 1) != 0;
        request.planes[p] = p < stored.layerCount
                                ? DisplayPlaneRecord{nullptr, 0, fillSkip, set ? PlaneOperation::fillOnes : PlaneOperation::fillZeros}
                                : DisplayPlaneRecord{nullptr, 0, 0, PlaneOperation::none};
    }
    return callDriverOf(DriverOperation::output, argumentOf(&request));
}

Result clear(Instance instance) {
    SheetModule& module = sheetModule();
    if (instance == kWholeModule) {
        if (!module.initialised) return Code::notInitialised;
        module.current = kWholeModule;
        const std::int16_t state = module.sheet.state;
        // The whole-module form also clears while the sheet is being removed, and does nothing in
        // other states. A call for the sheet itself requires it to be installed.
        if (state != SheetStateValue::installed && state != SheetStateValue::beingRemoved) return kDone;
        return clearSheet();
    }
    if (const Result refused = selectInstalledSheet(instance); refused != kDone) return refused;
    return clearSheet();
}

Result setDisplayLayer(Instance instance, Argument argument) {
    if (const Result refused = selectInstalledSheet(instance); refused != kDone) return refused;
    SheetState& sheet = sheetModule().sheet;
    const PackedRecord record(argument);
    std::int16_t driverInstance = record.i16(0);
    const auto firstLayer = static_cast<std::uint16_t>(record.i16(2));
    // kNone is the one negative value allowed and keeps the present driver.
    if (driverInstance < 0 && driverInstance != kNone) return Code::badDriverInstance;
    // The layers must fit in four: with layerCount 3, first layer 1 passes and 2 is refused. A
    // negative value has become a large unsigned one, such as 65535 for -1, and is refused here
    // too.
    if (firstLayer + definition().layerCount > 4) return Code::badFirstLayer;
    if (driverInstance == kNone) driverInstance = sheet.driverInstance;
    if (driverInstance == sheet.driverInstance && firstLayer == sheet.firstLayer) return kDone;
    const std::uint16_t layers = definition().layerCount;
    // Sent while the sheet still holds the old driver and first layer, so the old layers are the
    // ones switched off.
    if (const Result failed = controlOutput(LayerOperation::off, sheet.firstLayer, layers, sheet.colours.data());
        failed != kDone) {
        return failed;
    }
    const bool newDriver = driverInstance != sheet.driverInstance;
    sheet.driverInstance = driverInstance;
    sheet.firstLayer = firstLayer;
    if (const Result failed = controlOutput(LayerOperation::on, sheet.firstLayer, layers, sheet.colours.data());
        failed != kDone) {
        return failed;
    }
    // The size is taken from the new driver before the redraw, because wholeSheet limits the
    // output to it.
    if (newDriver) {
        DisplayInfo info{};
        if (const Result failed = callDriverOf(kInformation, argumentOf(&info)); isFailure(failed)) return failed;
        sheet.width = static_cast<std::int16_t>(info.width);
        sheet.height = static_cast<std::int16_t>(info.height);
    }
    // Forces the rebuild that makes wholeOfSheet use full output; changesOnly would not send every
    // plane to the new layers.
    invalidateComposition();
    return wholeOfSheet(0);
}

}  // namespace
}  // namespace sheet_internal

using namespace sheet_internal;

// Like the other public calls, passes its result through kernel::report together with the
// operation name and the call's own values.
Result sheet_clear(Instance instance, Argument argument) {
    return kernel::report(clear(instance), kClearName, instance, argument);
}

Result sheet_setDisplayLayer(Instance instance, Argument argument) {
    return kernel::report(setDisplayLayer(instance, argument), kSetDisplayLayerName, instance, argument);
}

Result sheet_whole(Instance instance, Argument argument) {
    return kernel::report(whole(instance), kWholeName, instance, argument);
}

Result sheet_area(Instance instance, Argument argument) {
    return kernel::report(area(instance, argument), kAreaName, instance, argument);
}

Result sheet_winArea(Instance instance, Argument argument) {
    return kernel::report(winArea(instance, argument), kWinAreaName, instance, argument);
}

}  // namespace graphics
