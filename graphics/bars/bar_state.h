#pragma once
// The Bar module's state, shared by its life-cycle methods (bar.cpp), its
// scaling (bar_values.cpp) and its painting (bar_paint.cpp).

#include <cstdint>
#include <span>

#include "graphics/bars/bar.h"
#include "graphics/screen_rect.h"
#include "kernel/core/module_registry.h"
#include "kernel/machines/memory_list.h"

namespace graphics::bar_detail {

inline constexpr std::int16_t kNoElement = -1;
// The offset of an element without a value.
inline constexpr std::int16_t kNoValue = -32768;
inline constexpr std::uint16_t kValueUnits = 240;
inline constexpr std::uint16_t kValueBlocks = 3;
// A bar with more elements than this keeps them in the memory lists.
inline constexpr std::uint16_t kElementsInState = 2;

struct BarElement {
    BarNumber raw;
    std::int16_t offset;      // from the reference position; kNoValue none
    std::uint8_t atOrAbove;   // the raw value is not below the reference
};

struct BarValueSet {
    BarNumber low;
    BarNumber high;
    BarNumber reference;
    std::uint8_t zoomFlag;
    BarNumber zoom;
    std::int32_t range;  // integer types: signed pixel range R
    std::int32_t span;   // integer types: high - low
    double factor;       // value type 1: pixels per value unit, signed
    std::int16_t referencePixel;
};

struct ElementRange {
    std::int16_t first = kNoElement;
    std::int16_t last = kNoElement;
    bool isNone() const { return first == kNoElement; }
};

namespace StateFlag {
enum : std::uint8_t { live = 0x01, online = 0x02, drawingEnabled = 0x04 };
}
namespace RefreshFlag {
enum : std::uint8_t { rescale = 0x01, referenceChanged = 0x02, fullRepaint = 0x04 };
}
namespace TimerFlag {
enum : std::uint8_t { timeBar = 0x02, held = 0x04 };
}

struct BarTimerRecord {
    std::int16_t bar;
    std::uint16_t counter;
    std::uint16_t period;
    std::uint32_t step;
    std::int32_t elapsed;
    std::int32_t total;
    std::uint8_t flags;
    BarTimerRecord* next;  // nullptr ends a chain
    BarTimerRecord* previous;
};

struct BarState {
    std::int16_t state;  // 0 free, -1 installed
    std::int16_t valueSource;
    std::int16_t window;
    std::int16_t contextA;  // -6 while not open
    std::int16_t contextB;
    std::uint8_t level;
    std::uint8_t stateFlags;
    std::uint8_t refreshFlags;
    BarValueSet oldValues;
    BarValueSet newValues;
    BarElement oldInState[kElementsInState];
    BarElement newInState[kElementsInState];
    std::int16_t oldBlock;  // memory-list handles, -1 none
    std::int16_t newBlock;
    std::int16_t pixelStart;
    std::int16_t pixelEnd;
    std::int16_t pixelRange;
    ScreenRect area;
    ScreenRect markerRoom;  // the area before windows above cut it: a marker goes whole inside or not at all
    std::uint16_t imageWidth;
    std::uint16_t imageHeight;
    std::int16_t startIndex;
    ElementRange changed;
    ElementRange paint;
    BarTimerRecord* timer;
};

// One bar as the routines see it.
struct Bar {
    std::int16_t number;
    const BarDefinition& definition;
    BarState& state;

    bool has(std::uint16_t flag) const { return (definition.flags & flag) != 0; }
    bool is(std::uint8_t flag) const { return (state.stateFlags & flag) != 0; }
    std::uint8_t type() const { return static_cast<std::uint8_t>(definition.flags & BarFlag::typeMask); }
    bool isTimeBar() const { return has(BarFlag::timeBar); }
    bool isVertical() const { return has(BarFlag::upwards | BarFlag::downwards); }
    bool usesMemoryLists() const { return definition.count > kElementsInState && !isTimeBar(); }
    bool hasScaleAction() const { return definition.scalePriority != kNoBarAction; }
    bool hasValueAction() const { return definition.valuePriority != kNoBarAction; }
    // The value parameter gets an action of its own.
    bool watchesValueApart() const {
        return hasValueAction() && (!hasScaleAction() || definition.scaleParameter != definition.valueParameter);
    }
    bool readsParameters() const { return state.valueSource == kernel::kNone; }
    // The elements shown; a time bar has one.
    std::int16_t elementCount() const { return isTimeBar() ? 1 : static_cast<std::int16_t>(definition.count); }
    ElementRange allElements() const {
        return {state.startIndex, static_cast<std::int16_t>(state.startIndex + elementCount() - 1)};
    }
    std::span<BarElement> oldElements() const;
    std::span<BarElement> newElements() const;
};

struct BarModule {
    std::int16_t ready;    // -1 once Init has run
    std::int16_t current;  // -2 none
    kernel::MemListBuffer<sizeof(BarElement), kValueUnits, kValueBlocks> oldList;
    kernel::MemListBuffer<sizeof(BarElement), kValueUnits, kValueBlocks> newList;
    std::array<BarTimerRecord, 2> timerRecords;
    BarTimerRecord* freeHead;
    BarTimerRecord* activeHead;
    BarTimerRecord* activeTail;
    std::array<BarState, kBars> bars;
};

BarModule& barModule();
Bar barOf(std::int16_t number);

// Reads element `element` of a screen parameter in the bar's value type
// and unit; `status` receives the read's status byte.
Result readParameter(const Bar& bar, std::int16_t parameter, std::uint16_t element, BarNumber& value,
                     std::uint8_t& status);
Result readParameter(const Bar& bar, std::int16_t parameter, std::uint16_t element, BarNumber& value);

// Reads low, high (and so clears the zoom) and the reference from the
// scale parameter, marking them changed.
Result readLimits(const Bar& bar);
Result readReference(const Bar& bar);

// Reads the changed elements, scales them and answers 1 with `changed`
// set when a position moved; or an error code.
Result bar_computeValues(const Bar& bar, bool& changed);
// Paints the paint range (the whole bar at a full repaint); 0 or an error.
Result bar_paint(const Bar& bar);
// Removes the bar's picture: clears its area, or paints an exclusive-or
// bar's last picture again.
Result bar_erase(const Bar& bar);
// Computes, and on a change paints and updates the window.
Result bar_refresh(const Bar& bar);
Result bar_updateWindow(const Bar& bar);
// Draw and DrawOptimized; `optimized` paints only the paint range.
Result bar_drawBar(const Bar& bar, std::uint8_t level, bool optimized);

// Integer quotient rounded to the nearest, halves away from zero.
std::int64_t roundedQuotient(std::int64_t dividend, std::int64_t divisor);
// A double rounded the same way.
std::int64_t roundedReal(double value);

}  // namespace graphics::bar_detail
