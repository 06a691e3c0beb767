#pragma once
// The record types of the groupings' stored records
// (data/screens/objects/grouping_definitions.h): 28 definitions, each with its run of
// elements, and the display styles they share.

#include <array>
#include <cstddef>
#include <cstdint>

namespace screens {

inline constexpr std::size_t kGroupings = 28;
// The elements of all groupings together; the element-link pool has as many
// records.
inline constexpr std::size_t kGroupingElements = 104;
inline constexpr std::size_t kElementLinks = 6;

struct GroupingStyle {
    // 0x01 foreground given, 0x02 background given, 0x04 fill, 0x08 visible
    // macro, 0x10 frame, 0x20 inversion.
    std::uint8_t attributes;
    std::uint8_t foreground;
    std::uint8_t background;
    std::uint8_t fillStyle;
    std::int16_t frameWidth;
    std::int16_t visibleMacro;  // a stored call sequence, -6 none
};
inline constexpr std::uint8_t kVisibleMacro = 0x08;

// The application of an element: its module and the methods for
// StartSession, StopSession, BreakSession, the start call, SuspendSession
// and ResumeSession (kNoGroupingMethod: none).
struct GroupingApplicationCall {
    std::uint8_t module;
    std::array<std::uint8_t, 6> methods;
};
inline constexpr std::uint8_t kNoGroupingMethod = 0xFD;

struct GroupingElement {
    std::uint16_t flags;
    // Move keys 0x11D, 0x11E, 0x11F, 0x120, then the next and the previous
    // link: an element index, kLeaveGrouping or kNoMove.
    std::array<std::uint16_t, kElementLinks> links;
    std::int16_t applicationInstance;  // -6 none; -4 and -2 allowed
    std::uint16_t applicationWord;
    const GroupingApplicationCall* applicationCall;  // nullptr: none
    const std::uint8_t* startTemplate;               // 18 bytes; nullptr: none
    std::uint8_t objectModule;                       // 0xFF none
    std::int16_t objectInstance;                     // -6 none
};
inline constexpr std::uint16_t kLeaveGrouping = 0xFFFE;
inline constexpr std::uint16_t kNoMove = 0xFFFF;
inline constexpr std::uint16_t kHasApplication = 0x0004;
inline constexpr std::uint16_t kUsesCursor = 0x0003;

struct GroupingRectangle {
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
};

struct GroupingDefinition {
    std::array<const GroupingStyle*, 6> styles;  // by display style; never nullptr
    std::uint16_t firstElement;
    std::uint16_t elementCount;
    const GroupingElement* elements;
    std::int16_t keyPage;  // -6 none
    std::uint16_t flags;
    std::int16_t stateParameter;   // -6 none
    std::int16_t cursorParameter;  // -6 none
    std::uint16_t lowestCursor;    // kNoCursor without a cursor
    std::uint16_t highestCursor;
    GroupingRectangle defaultRectangle;
};
inline constexpr std::uint16_t kNoCursor = 0xFFFF;

namespace GroupingFlag {
inline constexpr std::uint16_t cursor = 0x0001;
inline constexpr std::uint16_t writeCursor = 0x0002;
inline constexpr std::uint16_t transferCursor = 0x0004;
inline constexpr std::uint16_t watchCursor = 0x0008;
inline constexpr std::uint16_t writeState = 0x0010;
inline constexpr std::uint16_t transferState = 0x0020;
inline constexpr std::uint16_t initialQuery = 0x0040;
inline constexpr std::uint16_t watchState = 0x0080;
inline constexpr std::uint16_t leaveOutAbsent = 0x0100;
inline constexpr std::uint16_t fitRectangle = 0x0200;
inline constexpr std::uint16_t readCursor = 0x0400;
inline constexpr std::uint16_t readSelection = 0x0800;
inline constexpr std::uint16_t reverseRollKey = 0x1000;
}  // namespace GroupingFlag

using GroupingDefinitionTable = std::array<GroupingDefinition, kGroupings>;

}  // namespace screens
