// The sheet's colour slots: sixteen palette entries handed out as aligned
// blocks of 2^depth slots (a buddy system), filled from Colour, and the two
// colour methods that reload them after a change of colours.

#include "graphics/display/sheet_state.h"

namespace graphics {
namespace sheet_internal {

using namespace kernel;
namespace Code = SheetCode;

namespace {

// On a colour of a sharing window this flag leaves the owner's colour in the slot; giveSlots
// refuses it, because an own-colour window has no colour beneath to keep.
constexpr std::uint8_t kKeepFlag = 0x01;
constexpr std::uint8_t kFullListFlag = 0x80;
constexpr std::uint8_t kCarriedFlags = 0x02;

std::array<ColourSlot, kColourSlots>& slots() { return sheetModule().sheet.slots; }
std::array<ColourValue, kColourSlots>& colours() { return sheetModule().sheet.colours; }
// With three display planes this gives 8, so the searches below leave slots 8 to 15 alone.
int slotCount() { return 1 << definition().layerCount; }

// Drops the flags that steer loading, so that the table holds values in the form updateColours
// compares with when it looks for changes.
ColourValue carried(ColourValue value) {
    value.flags &= kCarriedFlags;
    return value;
}

// Each slot becomes its own source, its position counted from the block's start. The colour number
// is lost too, so findLoadedBlock can't pick up the old colours again.
void freeBlock(int first, int level) {
    for (int i = 0; i < (1 << level); ++i) {
        const auto slot = static_cast<std::size_t>(first + i);
        slots()[slot] = {0, static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(i),
                         static_cast<std::uint8_t>(i), kNone};
        colours()[slot] = ColourValue{};
    }
}

// The index test is needed because a slot in the middle of a free block has the same use and level
// as its start. A block released by markSlotsUnused counts as free even while its colours are
// still loaded.
bool isFreeBlockAt(int slot, int level) {
    const ColourSlot& s = slots()[static_cast<std::size_t>(slot)];
    return s.use == 0 && s.index == 0 && s.level == level;
}

// Checks the block from `first` and raises its use counts.
Result useBlock(int first, int size) {
    if (first + size > slotCount()) return Code::slotIndexMismatch;
    for (int i = 0; i < size; ++i) {
        const ColourSlot& s = slots()[static_cast<std::size_t>(first + i)];
        if (s.index != i) return Code::slotIndexMismatch;
        if (s.colour < 0 && s.colour != kNone) return Code::badSlotColour;
        if (i == 0) continue;
        const ColourSlot& previous = slots()[static_cast<std::size_t>(first + i - 1)];
        if (s.use != previous.use) return Code::useCountMismatch;
        if (s.level != previous.level) return Code::levelMismatch;
    }
    // The counts rise after the whole block has passed the checks, so a refused block is left
    // unchanged.
    for (int i = 0; i < size; ++i) ++slots()[static_cast<std::size_t>(first + i)].use;
    return kDone;
}

// Joins free buddies, smallest first; answers the first slot of a joined
// block of level `wanted`, or -1.
Result coalesce(int wanted, int& joined) {
    joined = -1;
    // Going upward lets one pass cascade: four free blocks of level 1 in slots 0 to 7 become two
    // of level 2, then one of level 3.
    for (int level = 1; (2 << level) <= slotCount(); ++level) {
        const int size = 1 << level;
        for (int a = 0; a + 2 * size <= slotCount(); a += 2 * size) {
            if (!isFreeBlockAt(a, level) || !isFreeBlockAt(a + size, level)) continue;
            for (int i = 0; i < 2 * size; ++i) {
                const ColourSlot& s = slots()[static_cast<std::size_t>(a + i)];
                if (s.use != 0) return Code::buddyInUse;
                if (s.level != level) return Code::buddyLevelMismatch;
            }
            freeBlock(a, level + 1);
            if (level + 1 == wanted) {
                joined = a;
                return kDone;
            }
        }
    }
    return kDone;
}

// Redraws on planes `level` and above the regions whose window's block
// starts in the slots from `first` on, after the block moved there.
Result redrawMovedPlanes(int first, int size, int level) {
    SheetModule& module = sheetModule();
    for (std::size_t r = 0; r <= module.lastRegion; ++r) {
        const VisibleRegion& region = module.regions[r];
        const SheetWindowEntry& entry = *region.address;
        if (region.merged != 0 || entry.firstSlot < first || entry.firstSlot >= first + size) continue;
        DisplayOutputRequest request{static_cast<std::int16_t>(module.sheet.firstLayer),
                                     static_cast<std::uint16_t>(region.left),
                                     static_cast<std::uint16_t>(region.top),
                                     static_cast<std::uint16_t>(region.right - region.left + 1),
                                     static_cast<std::uint16_t>(region.bottom - region.top + 1),
                                     {}};
        const auto rowSkip = static_cast<std::uint16_t>((8 - request.width % 8) % 8);
        for (std::size_t p = 0; p < kPlanes; ++p) {
            DisplayPlaneRecord& plane = request.planes[p];
            plane = {nullptr, 0, 0, PlaneOperation::none};
            // Planes below `level` carry the position inside the moved block, which the move
            // didn't change, so they get no operation.
            if (p < static_cast<std::size_t>(level) || p >= definition().layerCount) continue;
            const std::uint8_t source = entry.planes[p].source;
            if (source != PlaneSource::ones && source != PlaneSource::zeros) return Code::movedPlaneNotFilled;
            plane = {nullptr, 0, rowSkip, source == PlaneSource::ones ? PlaneOperation::fillOnes : PlaneOperation::fillZeros};
        }
        if (const Result failed = callDriverOf(DriverOperation::output, argumentOf(&request)); failed != kDone) {
            return failed;
        }
    }
    return kDone;
}

// Moves the 2^level slots at `from` into the free block at `to`.
Result moveBlock(int from, int to, int level) {
    const int size = 1 << level;
    // Both places start on a multiple of the size, so index, level and source, which are relative
    // to a block, stay right after the copy.
    for (int i = 0; i < size; ++i) {
        slots()[static_cast<std::size_t>(to + i)] = slots()[static_cast<std::size_t>(from + i)];
        colours()[static_cast<std::size_t>(to + i)] = colours()[static_cast<std::size_t>(from + i)];
        slots()[static_cast<std::size_t>(from + i)].use = 0;
    }
    // The table goes out before the planes are redrawn. Both places hold the same colours at this
    // point, so pixels still drawn with the old slot numbers look right until redrawMovedPlanes
    // reaches them.
    if (const Result failed = sendColourTable(LayerOperation::keep); failed != kDone) return failed;
    SheetModule& module = sheetModule();
    for (std::uint16_t index = 0; index <= module.entryCount; ++index) {
        SheetWindowEntry& entry = module.entries[index];
        if (entry.firstSlot == kNoSlot || entry.firstSlot < from || entry.firstSlot >= from + size) continue;
        entry.firstSlot = static_cast<std::uint8_t>(entry.firstSlot - from + to);
        // The move alters the slot number from bit `level` up and no lower bit. Going from slot 8
        // to slot 4 at level 2 turns plane 2 from zeros to ones and plane 3 from ones to zeros.
        for (int p = level; p < definition().layerCount; ++p) {
            entry.planes[static_cast<std::size_t>(p)] = {
                ((entry.firstSlot >> p) & 1) != 0 ? PlaneSource::ones : PlaneSource::zeros, nullptr, 0};
        }
    }
    return redrawMovedPlanes(to, size, level);
}

// Moves used blocks down into free ones until a free block of level
// `wanted` forms; answers its first slot.
Result compact(int wanted, int& found) {
    if (const Result failed = coalesce(wanted, found); failed != kDone || found >= 0) return failed;
    // With four planes this tries levels 1 and 2. Moving a block of level 3 would merely exchange
    // the two halves of the table and form no larger block.
    for (int level = 1; level <= definition().layerCount - 2; ++level) {
        const int size = 1 << level;
        for (int a = 0; a < slotCount(); a += size) {
            if (!isFreeBlockAt(a, level)) continue;
            for (int b = a + size; b < slotCount(); b += size) {
                const ColourSlot& s = slots()[static_cast<std::size_t>(b)];
                if (s.level > level || isFreeBlockAt(b, level)) continue;
                // Say level 2 is wanted, slots 2-3 and 6-7 are free and the others are used.
                // Moving 4-5 down to 2-3 frees 4-5, coalesce joins it with 6-7, and the answer is
                // 4.
                if (const Result failed = moveBlock(b, a, level); failed != kDone) return failed;
                if (const Result failed = coalesce(wanted, found); failed != kDone || found >= 0) return failed;
                break;
            }
        }
    }
    return Code::noRoomAfterCompaction;
}

}  // namespace

Result sendColourTable(std::uint16_t layerOperation) {
    const SheetState& sheet = sheetModule().sheet;
    return controlOutput(layerOperation, sheet.firstLayer, definition().layerCount, sheet.colours.data());
}

void initialiseSlots() {
    const auto level = definition().layerCount;
    for (std::size_t i = 0; i < kColourSlots; ++i) {
        const auto index = static_cast<std::uint8_t>(i);
        slots()[i] = {0, level, index, index, kNone};
        colours()[i] = ColourValue{};
    }
}

void markSlotsUnused() {
    // Colours, numbers and levels stay in place, so that findLoadedBlock can reuse a window's
    // block from the last composition without loading it again.
    for (ColourSlot& slot : slots()) slot.use = 0;
}

// Looks for a block that already holds the window's colours; a hit sets firstSlot and raises the
// use counts of the whole block. For an own-colour window, a miss leaves in `search` the free
// space that giveSlots works from. A sharing window needs its ownerEntry set first.
Result findLoadedBlock(SheetWindowEntry& entry, BlockSearch& search) {
    search = BlockSearch{false, 0, -1, -1};
    if (entry.depth > definition().layerCount) return Code::noSlotRoom;
    const bool shared = entry.sharesColours();
    const SheetWindowEntry& source = shared ? *entry.ownerEntry : entry;
    int bestLevel = 99;
    int found = -1;
    for (int k = 0; k < slotCount() && found < 0; ++k) {
        const ColourSlot& s = slots()[static_cast<std::size_t>(k)];
        if (!shared && s.use == 0) {
            ++search.freeSlots;
            if (s.index == 0) {
                search.largestFreeLevel = std::max<int>(search.largestFreeLevel, s.level);
                // Prefers the smallest free block that fits, which keeps larger ones whole for
                // deeper windows.
                if (s.level >= entry.depth && s.level < bestLevel) {
                    bestLevel = s.level;
                    search.bestFit = k;
                }
            }
        }
        // The lowest match ends the scan, so after a move the copy left in the higher slots isn't
        // reached.
        if (s.colour == source.colour) found = k;
    }
    if (found < 0) return shared ? Result{Code::ownerBlockNotFound} : kDone;
    const int size = 1 << slots()[static_cast<std::size_t>(found)].level;
    if (shared) {
        int own = -1;
        for (int i = 0; i < size && found + i < slotCount(); ++i) {
            if (slots()[static_cast<std::size_t>(found + i)].colour == entry.colour) {
                own = found + i;
                break;
            }
        }
        // The owner's block is loaded but lacks this window's colours; `found` stays false, which
        // tells loadSharedColours to fill them in.
        if (own < 0) return kDone;
        entry.firstSlot = static_cast<std::uint8_t>(own);
    } else {
        entry.firstSlot = static_cast<std::uint8_t>(found);
    }
    search.found = true;
    return useBlock(found, size);
}

Result giveSlots(SheetWindowEntry& entry, const BlockSearch& search) {
    const int d = entry.depth;
    const int n = 1 << d;
    if (search.freeSlots < n) return Code::noSlotRoom;
    int first = search.bestFit;
    // Enough slots are free, but no single block is large enough. compact then supplies `first` in
    // place of the best fit.
    if (d > search.largestFreeLevel) {
        if (const Result failed = compact(d, first); failed != kDone) return failed;
    }
    // Read before the loop below overwrites the level, as splitting off the remainder depends on
    // it.
    const int freeLevel = slots()[static_cast<std::size_t>(first)].level;
    const int ownColours = 1 << entry.colourBits;
    for (int p = 0; p < ownColours; ++p) {
        ColourValue value{};
        if (const Result failed = readColour(static_cast<std::int16_t>(entry.colour + p), value); failed != kDone) {
            return failed;
        }
        if ((value.flags & (kKeepFlag | kFullListFlag)) != 0) return Code::badColourFlags;
        const auto slot = static_cast<std::size_t>(first + p);
        slots()[slot] = {1, static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p),
                         static_cast<std::int16_t>(entry.colour + p)};
        colours()[slot] = carried(value);
    }
    // With 1 colour bit and depth 3, slots 0-1 are copied to 2-3, then 0-3 to 4-7, giving sources
    // 0, 1, 0, 1 and so on. The extra planes thus don't alter a colour until a sharing window
    // loads its own.
    for (int filled = ownColours; filled < n; filled *= 2) {
        for (int i = 0; i < filled; ++i) {
            const auto from = static_cast<std::size_t>(first + i);
            const auto to = static_cast<std::size_t>(first + filled + i);
            slots()[to] = {1, static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(filled + i),
                           slots()[from].source, kNone};
            colours()[to] = colours()[from];
        }
    }
    // Cuts the rest of a larger block into free buddies: taking level 2 from a level 4 block at
    // slot 0 leaves 4-7 as level 2 and 8-15 as level 3.
    for (int start = first + n, level = d; start < first + (1 << freeLevel); start += 1 << level, ++level) {
        freeBlock(start, level);
    }
    entry.firstSlot = static_cast<std::uint8_t>(first);
    return sendColourTable(LayerOperation::keep);
}

Result loadSharedColours(SheetWindowEntry& entry) {
    if (entry.colourOwner < 0) return Code::noColourOwner;
    if (entry.colour < 0) return Code::badColourNumber;
    if (entry.extraPlanes != 0) return Code::sharedWithExtraPlanes;
    if (entry.colourBits == 0) return Code::sharedWithoutBits;
    BlockSearch search{};
    if (const Result failed = findLoadedBlock(entry, search); failed != kDone || search.found) return failed;
    const SheetWindowEntry& owner = *entry.ownerEntry;
    const int f0 = owner.firstSlot;
    const int ownerSize = 1 << owner.depth;
    if (const Result failed = useBlock(f0, ownerSize); failed != kDone) return failed;
    const int o = owner.colourBits + entry.planeOffset;
    if (o + entry.colourBits > owner.depth) return Code::ownerBlockNotFound;
    const int repeat = 1 << o;
    // For an owner with 2 colour bits and depth 4, and a window with 2 bits at offset 0, `repeat`
    // is 4, `count` is 12 and the window's slots start at f0 + 4. The four slots before them, for
    // window value 0, keep the owner's colours.
    const int count = ((1 << entry.colourBits) - 1) * repeat;
    const int first = f0 + repeat;
    entry.firstSlot = static_cast<std::uint8_t>(first);
    // Starts from the owner's colours, so a colour with the keep flag needs no further copy.
    // Taking over the source, not the position copied from, lets updateColours reach the original
    // slot in one step.
    for (int i = 0; i < count; ++i) {
        const auto to = static_cast<std::size_t>(first + i);
        const auto from = static_cast<std::size_t>(f0 + i % repeat);
        colours()[to] = colours()[from];
        slots()[to].source = slots()[from].source;
    }
    ColourValue head{};
    if (const Result failed = readColour(entry.colour, head); failed != kDone) return failed;
    const bool fullList = (head.flags & kFullListFlag) != 0;
    // With `count` 12 and `repeat` 4, a full list has 12 numbers for one slot each, a short one 3
    // numbers for four slots each.
    const int listed = fullList ? count : (1 << entry.colourBits) - 1;
    const int perColour = fullList ? 1 : repeat;
    for (int c = 0; c < listed; ++c) {
        ColourValue value{};
        if (const Result failed = readColour(static_cast<std::int16_t>(entry.colour + c), value); failed != kDone) {
            return failed;
        }
        if (((value.flags & kFullListFlag) != 0) != fullList) return Code::badColourFlags;
        for (int i = 0; i < perColour; ++i) {
            const int position = first + c * perColour + i;
            ColourSlot& slot = slots()[static_cast<std::size_t>(position)];
            if ((value.flags & kKeepFlag) == 0) {
                colours()[static_cast<std::size_t>(position)] = carried(value);
                slot.source = slot.index;
            }
            // The number is stored even where the owner's colour was kept, because findLoadedBlock
            // recognises the window's slots by its first number.
            slot.colour = static_cast<std::int16_t>(entry.colour + c);
        }
    }
    // Slots above the window's run that mirror another slot take that slot's colour as it now
    // stands.
    for (int position = first + count; position < f0 + ownerSize; ++position) {
        const ColourSlot& slot = slots()[static_cast<std::size_t>(position)];
        if (slot.source != slot.index) {
            colours()[static_cast<std::size_t>(position)] = colours()[static_cast<std::size_t>(f0 + slot.source)];
        }
    }
    return sendColourTable(LayerOperation::keep);
}

namespace {

using kernel::OperationName;

constexpr OperationName kUpdateColoursName{"SHEET", "Sheet - UpdateColours"};
constexpr OperationName kUpdateBgColourName{"SHEET", "Sheet - UpdateBgColour"};

Result updateColours(Instance instance) {
    if (const Result refused = selectInstalledSheet(instance); refused != kDone) return refused;
    bool changed = false;
    for (int i = 0; i < slotCount(); ++i) {
        const ColourSlot& slot = slots()[static_cast<std::size_t>(i)];
        const int blockStart = i - slot.index;
        // A mirrored slot takes its colour number from its source in the same block, so kept and
        // repeated colours follow a change to the original. A slot without a number gets the
        // default value.
        const std::int16_t colour =
            slot.source == slot.index ? slot.colour : slots()[static_cast<std::size_t>(blockStart + slot.source)].colour;
        ColourValue value{};
        if (colour >= 0) {
            if (const Result failed = readColour(colour, value); failed != kDone) return failed;
        }
        value = carried(value);
        if (!(value == colours()[static_cast<std::size_t>(i)])) {
            colours()[static_cast<std::size_t>(i)] = value;
            changed = true;
        }
    }
    return changed ? sendColourTable(LayerOperation::keep) : kDone;
}

Result updateBgColour(Instance instance) {
    if (const Result refused = selectInstalledSheet(instance); refused != kDone) return refused;
    ColourValue background{};
    if (const Result failed = readColour(definition().displayBackgroundColour, background); failed != kDone) {
        return failed;
    }
    // This colour goes to the driver as a table of its own; the slots aren't touched.
    background = carried(background);
    return controlOutput(LayerOperation::keep, sheetModule().sheet.firstLayer, kBackgroundBits, &background);
}

}  // namespace
}  // namespace sheet_internal

using namespace sheet_internal;

Result sheet_updateColours(Instance instance, Argument argument) {
    return kernel::report(updateColours(instance), kUpdateColoursName, instance, argument);
}

Result sheet_updateBgColour(Instance instance, Argument argument) {
    return kernel::report(updateBgColour(instance), kUpdateBgColourName, instance, argument);
}

}  // namespace graphics
