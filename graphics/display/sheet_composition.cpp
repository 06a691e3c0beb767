// The sheet's composition: the entries of the shown windows, the visible
// regions and the plane maps.

#include <algorithm>

#include "graphics/display/sheet_state.h"
#include "graphics/raster/bitmap.h"
#include "graphics/windows/window.h"

namespace graphics::sheet_internal {

using namespace kernel;
namespace Code = SheetCode;

namespace {

// The low six bits of the kind byte decide how the sheet shows a window.
constexpr std::uint8_t kKindBits = 0x3F;

// Any kind outside these four counts as an overlay, so a newly added kind is see-through unless it
// is listed here.
bool isOverlayKind(std::uint8_t kind) {
    const std::uint8_t k = kind & kKindBits;
    return k != kBitmapWindowKind && k != kSetWindowKind && k != kClearWindowKind && k != kBackgroundWindowKind;
}

// Decides whether fillWindowEntry asks for a bitmap's details; note that 18 to 20 lie outside the
// accepted values.
bool hasBitmapKind(std::uint8_t kind) {
    const std::uint8_t k = kind & kWindowKindBits;
    return k == 16 || k == 17 || (k >= 21 && k <= 25);
}

PlaneMapEntry fixedPlane(bool set) { return {set ? PlaneSource::ones : PlaneSource::zeros, nullptr, 0}; }

// The source of the window's own plane p (p below its colour bits).
PlaneMapEntry kindSource(const SheetWindowEntry& entry, int p) {
    switch (entry.kind & kKindBits) {
        case kBitmapWindowKind:
            if (entry.plane0 == nullptr) return {PlaneSource::none, nullptr, 0};
            // The planes of a bitmap lie one after another: with a plane size of 1000 bytes, plane
            // 2 starts 2000 bytes after plane 0.
            return {PlaneSource::bitmap, entry.plane0 + static_cast<std::size_t>(p) * entry.planeSize, 0};
        case kSetWindowKind: return fixedPlane(true);
        case kClearWindowKind: return fixedPlane(false);
        // Each plane repeats one bit of the fill colour: 5 gives ones on planes 0 and 2 and zeros
        // on plane 1.
        case kBackgroundWindowKind: return fixedPlane(((entry.fillColour >> p) & 1) != 0);
        default: return {PlaneSource::none, nullptr, 0};
    }
}

void fillBackgroundEntry(SheetWindowEntry& entry) {
    const SheetDefinition& stored = definition();
    const SheetState& sheet = sheetModule().sheet;
    entry = SheetWindowEntry{};
    entry.window = kBackgroundWindow;
    entry.kind = kBackgroundWindowKind;
    entry.right = static_cast<std::int16_t>(sheet.width - 1);
    entry.bottom = static_cast<std::int16_t>(sheet.height - 1);
    entry.colour = stored.backgroundColour;
    entry.fillColour = sheet.backgroundIndex;
    entry.colourBits = stored.backgroundBits;
    entry.extraPlanes = stored.backgroundExtraPlanes;
    entry.colourOwner = kNone;
    entry.bitmap = kNone;
    // The depth is also the level of the colour block: 2 colour bits and 1 extra plane ask for 8
    // slots.
    entry.depth = static_cast<std::uint8_t>(stored.backgroundBits + stored.backgroundExtraPlanes);
    entry.firstSlot = kNoSlot;
}

Result fillWindowEntry(SheetWindowEntry& entry, std::int16_t window, const WindowData& data) {
    entry = SheetWindowEntry{};
    entry.window = window;
    entry.kind = data.kind;
    entry.left = data.left;
    entry.top = data.top;
    entry.right = data.right;
    entry.bottom = data.bottom;
    entry.colour = data.colour;
    entry.fillColour = data.backgroundColour;
    entry.colourBits = data.colourDepth;
    entry.extraPlanes = data.extraPlanes;
    entry.colourOwner = data.colourOwner;
    entry.planeOffset = data.planeOffset;
    entry.overlay = isOverlayKind(data.kind) ? 1 : 0;
    entry.bitmap = kNone;
    entry.depth = static_cast<std::uint8_t>(data.colourDepth + data.extraPlanes);
    entry.firstSlot = kNoSlot;
    // A window without a bitmap is a valid entry; it keeps kNone as its bitmap.
    if (!hasBitmapKind(data.kind) || data.bitmap == kNoBitmap) return kDone;
    BitmapPhysicalInfo physical{};
    if (const Result failed = bitmap_getPhysicalInfo(data.bitmap, argumentOf(&physical)); isFailure(failed)) {
        return failed;
    }
    BitmapLogicalInfo logical{};
    if (const Result failed = bitmap_getLogicalInfo(data.bitmap, argumentOf(&logical)); isFailure(failed)) {
        return failed;
    }
    entry.panX = static_cast<std::uint16_t>(data.panX);
    entry.panY = static_cast<std::uint16_t>(data.panY);
    entry.bitmap = data.bitmap;
    entry.plane0 = physical.data;
    entry.unusedBits = static_cast<std::int16_t>(physical.unusedBits);
    entry.planeSize = physical.planeSize;
    entry.bitmapWidth = logical.width;
    entry.bitmapHeight = static_cast<std::int16_t>(logical.height);
    return kDone;
}

// Reads the shown windows from the top window down into entries 1 on.
Result collectWindows() {
    SheetModule& module = sheetModule();
    constexpr CallIdentifier kGetWinData{kWindowModule, 21};
    for (std::int16_t window = module.sheet.topWindow; window != kNoWindowBelow;) {
        WindowData data{};
        if (const Result failed = callRegistered(kGetWinData, window, argumentOf(&data)); isFailure(failed)) {
            return failed;
        }
        // A window with the letter 'H' gets no entry, but the walk still goes on to the window
        // below it.
        if (data.letter != 'H') {
            // Entry 0 is the background, so windows start at 1 and kMostWindowEntries is the
            // highest index filled.
            if (module.entryCount == kMostWindowEntries) return Code::tooManyWindows;
            SheetWindowEntry& entry = module.entries[++module.entryCount];
            if (const Result failed = fillWindowEntry(entry, window, data); failed != kDone) return failed;
            // Own-colour windows claim blocks still loaded from the last composition during the
            // walk, before assignColours hands out new slots; otherwise a window could be given a
            // block that a lower one still needs. Sharing windows wait, as their owner may not
            // have been read yet.
            if (!entry.sharesColours()) {
                BlockSearch search{};
                if (const Result failed = findLoadedBlock(entry, search); failed != kDone) return failed;
                if (search.found) buildPlaneMap(entry);
            }
        }
        window = data.below;
    }
    return kDone;
}

// A rectangle with inclusive corners, signed.
struct Corners {
    int left;
    int top;
    int right;
    int bottom;

    // The corners are inclusive, so a single pixel has equal corners and isn't empty; intersect
    // yields crossed corners when two rectangles don't meet.
    bool isEmpty() const { return right < left || bottom < top; }
};

Corners intersect(const Corners& a, const Corners& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

Corners cornersOf(const SheetWindowEntry& entry) { return {entry.left, entry.top, entry.right, entry.bottom}; }

void setRegionRect(VisibleRegion& region, const Corners& rect) {
    region.left = static_cast<std::int16_t>(rect.left);
    region.top = static_cast<std::int16_t>(rect.top);
    region.right = static_cast<std::int16_t>(rect.right);
    region.bottom = static_cast<std::int16_t>(rect.bottom);
}

// One level of the split: the step to run next, the region being worked out and the rectangle it
// has to account for.
struct SplitFrame {
    std::uint8_t step;
    std::uint16_t region;
    Corners rect;
};

// The order matters, since advance counts through these values: `search` must fix the region's
// rectangle before the other steps compare against it.
enum SplitStep : std::uint8_t { search, under, above, right, below, left, done };

// Splits the screen depth first, with its own stack in place of recursion. Each frame finds the
// topmost window in its rectangle and then pushes a child frame for what lies under a see-through
// window and for each strip left over around it. A child runs to its end before its parent takes
// the next step.
class RegionComputation {
public:
    Result run() {
        SheetModule& module = sheetModule();
        const SheetState& sheet = module.sheet;
        frames_[0] = {search, 0, {0, 0, sheet.width - 1, sheet.height - 1}};
        depth_ = 1;
        while (depth_ > 0) {
            if (const Result failed = advance(frames_[depth_ - 1]); failed != kDone) return failed;
        }
        return kDone;
    }

private:
    // Runs the frame's next step; a step that yields a child pushes it.
    Result advance(SplitFrame& frame) {
        SheetModule& module = sheetModule();
        VisibleRegion& region = module.regions[frame.region];
        // The step advances before its work is done, so the frame resumes at the following step
        // once a pushed child has finished.
        switch (frame.step++) {
            case search: findShownEntry(region, frame.rect); return kDone;
            case under: return underStep(region);
            // The strips don't overlap: above and below take the full width, right and left just
            // the window's rows. In a rectangle of 0-99 both ways, a window at columns 20-59 and
            // rows 30-49 leaves rows 0-29, columns 60-99, rows 50-99 and columns 0-19.
            case above:
                return region.top > frame.rect.top
                           ? push(region, {frame.rect.left, frame.rect.top, frame.rect.right, region.top - 1})
                           : kDone;
            case right:
                return region.right < frame.rect.right
                           ? push(region, {region.right + 1, region.top, frame.rect.right, region.bottom})
                           : kDone;
            case below:
                return region.bottom < frame.rect.bottom
                           ? push(region, {frame.rect.left, region.bottom + 1, frame.rect.right, frame.rect.bottom})
                           : kDone;
            case left:
                return region.left > frame.rect.left
                           ? push(region, {frame.rect.left, region.top, region.left - 1, region.bottom})
                           : kDone;
            default: --depth_; return kDone;
        }
    }

    // The first entry below the region's own that meets the rectangle shows
    // there; none: the background shows over all of it and the frame ends.
    void findShownEntry(VisibleRegion& region, const Corners& rect) {
        SheetModule& module = sheetModule();
        // The entries run from the top window down, and a child starts with its owner's entry, so
        // windows already ruled out or shown for this area aren't tried again.
        for (std::uint16_t index = static_cast<std::uint16_t>(region.entry + 1); index <= module.entryCount; ++index) {
            SheetWindowEntry& entry = module.entries[index];
            const Corners shown = intersect(rect, cornersOf(entry));
            if (shown.isEmpty()) continue;
            region.entry = index;
            region.address = &entry;
            setRegionRect(region, shown);
            return;
        }
        region.entry = 0;
        region.address = &module.entries[0];
        setRegionRect(region, rect);
        // The background fills the whole rectangle, so there is nothing under it or beside it left
        // to split.
        frames_[depth_ - 1].step = done;
    }

    // A see-through window shows what lies under it in the same rectangle.
    Result underStep(VisibleRegion& region) {
        const SheetWindowEntry& entry = *region.address;
        // A bitmap window that shares colours fills just its own planes, so the owner's picture
        // beneath is needed in the same rectangle.
        const bool sharing = (entry.kind & kKindBits) == kBitmapWindowKind && entry.sharesColours();
        if (!sharing && entry.overlay == 0) return kDone;
        VisibleRegion* child = nullptr;
        const Corners rect{region.left, region.top, region.right, region.bottom};
        if (const Result failed = push(region, rect, &child); failed != kDone) return failed;
        // Exactly one link is set here, replacing those inherited in push. The strips split off
        // later inherit it and so still know which region lies over them.
        child->overlayLink = sharing ? nullptr : &region;
        child->sharingLink = sharing ? &region : nullptr;
        return kDone;
    }

    Result push(const VisibleRegion& owner, const Corners& rect, VisibleRegion** made = nullptr) {
        SheetModule& module = sheetModule();
        if (module.lastRegion + 1u >= kRegionSlots) return Code::tooManyRegions;
        if (depth_ == kSplitFrames) return Code::splitTooDeep;
        const auto slot = static_cast<std::uint16_t>(++module.lastRegion);
        VisibleRegion& child = module.regions[slot];
        // The corners 0, 0, -1, -1 make the child empty until its own search step sets its
        // rectangle.
        child = VisibleRegion{owner.entry, owner.address, owner.overlayLink, owner.sharingLink, 0, 0, -1, -1, 0};
        if (made != nullptr) *made = &child;
        frames_[depth_++] = {search, slot, rect};
        return kDone;
    }

    std::array<SplitFrame, kSplitFrames> frames_{};
    std::size_t depth_ = 0;
};

// Overlay regions and the regions under them stay as they were split, so the rectangle an
// overlayLink points to doesn't change.
bool mergeable(const VisibleRegion& region) {
    return region.merged == 0 && region.address->overlay == 0 && region.overlayLink == nullptr;
}

// Absorbs `k` into `j` when they adjoin along a whole side.
bool absorb(VisibleRegion& j, VisibleRegion& k) {
    if (k.top == j.top && k.bottom == j.bottom) {
        if (k.right + 1 == j.left) {
            j.left = k.left;
            return true;
        }
        if (k.left == j.right + 1) {
            j.right = k.right;
            return true;
        }
    }
    if (k.left == j.left && k.right == j.right) {
        if (k.bottom + 1 == j.top) {
            j.top = k.top;
            return true;
        }
        if (j.bottom + 1 == k.top) {
            j.bottom = k.bottom;
            return true;
        }
    }
    return false;
}

void mergeRegions() {
    SheetModule& module = sheetModule();
    for (std::size_t j = 0; j <= module.lastRegion; ++j) {
        VisibleRegion& kept = module.regions[j];
        if (!mergeable(kept)) continue;
        for (std::size_t k = j + 1; k <= module.lastRegion; ++k) {
            VisibleRegion& other = module.regions[k];
            if (!mergeable(other) || other.entry != kept.entry || !absorb(kept, other)) continue;
            // An absorbed region stays in the array and is just marked, so region indexes and
            // links remain valid.
            other.merged = 1;
            // The grown region may now adjoin one that was passed over before. The scan ends
            // because each restart uses up one region.
            k = j;  // the scan starts again after j
        }
    }
}

// The search leaves out entry 0, so the background can't be found as an owner; null means that the
// window isn't shown.
SheetWindowEntry* entryOfWindow(std::int16_t window) {
    SheetModule& module = sheetModule();
    for (std::uint16_t index = 1; index <= module.entryCount; ++index) {
        if (module.entries[index].window == window) return &module.entries[index];
    }
    return nullptr;
}

// Owners for colour-sharing windows, slots for own-colour windows that
// found no loaded block, then the colours of the sharing windows.
Result assignColours() {
    // Two passes are needed, because loadSharedColours writes into the owner's block and the owner
    // may come later in the list.
    SheetModule& module = sheetModule();
    for (std::uint16_t index = 1; index <= module.entryCount; ++index) {
        SheetWindowEntry& entry = module.entries[index];
        if (entry.sharesColours()) {
            entry.ownerEntry = entryOfWindow(entry.colourOwner);
            if (entry.ownerEntry == nullptr) return Code::noColourOwner;
        } else if (entry.firstSlot == kNoSlot) {
            BlockSearch search{};
            // Searched again because a window earlier in this pass may have loaded the same colour
            // number, and because the free space has changed since the walk.
            if (const Result failed = findLoadedBlock(entry, search); failed != kDone) return failed;
            if (!search.found) {
                if (const Result failed = giveSlots(entry, search); failed != kDone) return failed;
            }
            buildPlaneMap(entry);
        }
    }
    for (std::uint16_t index = 1; index <= module.entryCount; ++index) {
        SheetWindowEntry& entry = module.entries[index];
        if (!entry.sharesColours()) continue;
        if (const Result failed = loadSharedColours(entry); failed != kDone) return failed;
        buildPlaneMap(entry);
    }
    return kDone;
}

Result rebuild() {
    SheetModule& module = sheetModule();
    // Cleared first and set again at the very end, so a rebuild that fails halfway is repeated by
    // the next output.
    module.valid = 0;
    markSlotsUnused();
    module.cache.window = kNone;
    module.entryCount = 0;
    SheetWindowEntry& background = module.entries[0];
    fillBackgroundEntry(background);
    BlockSearch search{};
    // The background claims its block before any window does, as the check below requires it to
    // start at slot 0.
    if (const Result failed = findLoadedBlock(background, search); failed != kDone) return failed;
    if (!search.found) {
        if (const Result failed = giveSlots(background, search); failed != kDone) return failed;
    }
    if (background.firstSlot != 0) return Code::backgroundNotAtSlot0;
    buildPlaneMap(background);
    const SheetState& sheet = module.sheet;
    module.regions[0] = VisibleRegion{0, &background, nullptr, nullptr, 0, 0,
                                      static_cast<std::int16_t>(sheet.width - 1),
                                      static_cast<std::int16_t>(sheet.height - 1), 0};
    module.lastRegion = 0;
    if (sheet.topWindow != kNone) {
        if (const Result failed = collectWindows(); failed != kDone) return failed;
        if (const Result failed = RegionComputation{}.run(); failed != kDone) return failed;
        mergeRegions();
        // Colours come after the regions because giving slots can move a block, and the redraw
        // that follows walks the regions.
        if (const Result failed = assignColours(); failed != kDone) return failed;
    }
    module.composedInstance = 0;
    module.valid = 1;
    return kDone;
}

}  // namespace

bool needsRebuild() {
    const SheetModule& module = sheetModule();
    return module.valid == 0 || module.composedInstance != 0;
}

Result rebuildIfNeeded(bool& rebuilt) {
    // Reports that a rebuild was attempted, even when its result is a failure.
    rebuilt = needsRebuild();
    return rebuilt ? rebuild() : kDone;
}

void invalidateComposition() { sheetModule().valid = 0; }

void buildPlaneMap(SheetWindowEntry& entry) {
    const int layers = definition().layerCount;
    // Planes that a sharing window doesn't fill stay at `none`, which leaves them to the windows
    // beneath.
    entry.planes.fill({PlaneSource::none, nullptr, 0});
    if (entry.sharesColours()) {
        // The window's planes follow the owner's own: 2 owner bits and offset 0 put the first one
        // on plane 2.
        const int o = (entry.ownerEntry != nullptr ? entry.ownerEntry->colourBits : 0) + entry.planeOffset;
        for (int p = o; p < o + entry.colourBits && p < layers; ++p) {
            entry.planes[static_cast<std::size_t>(p)] = kindSource(entry, p - o);
        }
        return;
    }
    for (int p = 0; p < layers; ++p) {
        PlaneMapEntry& plane = entry.planes[static_cast<std::size_t>(p)];
        if (p < entry.colourBits) {
            plane = kindSource(entry, p);
        } else if (p < entry.depth) {
            // Zeros on the extra planes select the owner's plain colours wherever no sharing
            // window draws over them.
            plane = fixedPlane(false);
        } else {
            // The upper planes spell out the block's number. With depth 3 and first slot 8, plane
            // 3 is ones, so pixel values 0 to 3 appear as slots 8 to 11.
            plane = fixedPlane(((entry.firstSlot >> entry.depth) >> (p - entry.depth) & 1) != 0);
        }
    }
}

}  // namespace graphics::sheet_internal
