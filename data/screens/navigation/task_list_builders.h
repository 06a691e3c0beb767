#pragma once
// The building blocks of the menus' task lists: one entry of each kind of
// object with the argument bytes of its kind, the block begins and ends, and
// the joining of list parts.
//
// Fields are built in state-only or redraw mode (argument byte 7: 2), those
// on windows of their own that must reach the display at once (the strips'
// indicators, the status window) in mode 3;
// softkeys, groupings, bars, editors, sub-menus and the Extension's methods
// take the argument bytes of their kind.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "screens/navigation/menu_definitions.h"

namespace romdata::task_lists {

using screens::kBlockEntry;
using screens::MenuTask;
using screens::TaskArguments;
namespace TaskFlag = screens::TaskFlag;
namespace TaskKind = screens::TaskKind;

inline constexpr std::int16_t kTaskNone = -6; // no parameter, no instance
// Screen parameter 242: the threshold that knob 2 adjusts (1 MGC, 2 squelch,
// 3 tone).
inline constexpr std::int16_t kKnobTwoThreshold = 242;
// The value of PAR_TUNING_MODE while the knob steps the memory channels.
inline constexpr std::int16_t kMemoryTuning = 2;

// ---- Entries ----

inline constexpr TaskArguments kFieldArguments{0x00, 0x0A, 0x06, 0xFF,
                                               0xFA, 0xFF, 0xFF, 0x02};
inline constexpr TaskArguments kShownFieldArguments{0x00, 0x0A, 0x06, 0xFF,
                                                    0xFA, 0xFF, 0xFF, 0x03};
inline constexpr TaskArguments kGroupingArguments{0x00, 0x05, 0x00, 0xFF,
                                                  0xFF, 0xFF, 0xFF, 0x02};
inline constexpr TaskArguments kSoftkeyArguments{0x00, 0x02, 0x00, 0x00,
                                                 0x00, 0x00, 0x00, 0x02};
inline constexpr TaskArguments kShownSoftkeyArguments{0x00, 0x03, 0x00, 0x00,
                                                      0x00, 0x00, 0x00, 0x02};
inline constexpr TaskArguments kBarArguments{0x00, 0x03, 0x00, 0x00,
                                             0x00, 0x00, 0x00, 0x02};
inline constexpr TaskArguments kCallArguments{0x00, 0x07, 0x00, 0x00,
                                              0x00, 0x00, 0x00, 0x02};
inline constexpr TaskArguments kBlockArguments{0x00, 0x0A, 0x00, 0x00,
                                               0x00, 0x00, 0x00, 0x02};

constexpr MenuTask object(kernel::CallIdentifier call, std::int16_t instance,
                          const TaskArguments &arguments,
                          std::uint32_t kind = TaskKind::plain) {
  return {
      call,      instance, kTaskNone, kTaskNone, -1, 0, TaskFlag::noCondition,
      arguments, kind};
}

// The fields alone on a window of their own: the status window (window 15),
// which stands over the receiver display, and the digital scan's status and
// level windows (2 and 3), none of them attached to the screen's window. A
// menu brings its own window and those attached to it to the display, never
// these: their fields bring them there themselves, at once, since a value
// that stays as it is (the scan's averaging or display range, a marker that
// does not move, the offset or a field strength that holds) would never
// bring them there later.
inline constexpr std::array<std::int16_t, 22> kOwnWindowFields{
    45,  84,  86,  87,  88,  89,  90,  93,  105, 243, 244,
    253, 254, 255, 256, 146, 147, 148, 149, 152, 153, 154};
constexpr const TaskArguments &fieldArgumentsOf(std::int16_t f) {
  return std::find(kOwnWindowFields.begin(), kOwnWindowFields.end(), f) !=
                 kOwnWindowFields.end()
             ? kShownFieldArguments
             : kFieldArguments;
}

constexpr MenuTask field(std::int16_t f) {
  return object({13, 6}, f, fieldArgumentsOf(f));
}
// A field drawn straight to the display.
constexpr MenuTask shownField(std::int16_t f) {
  return object({13, 6}, f, kShownFieldArguments);
}
// A field shown while the parameter's element 0 has the value (or, with
// `equal` false, while it has another).
constexpr MenuTask fieldIf(std::int16_t f, std::int16_t parameter,
                           std::int16_t value, bool equal = true) {
  return {{13, 6},
          f,
          parameter,
          kTaskNone,
          0,
          value,
          equal ? TaskFlag::shownOnEqual : TaskFlag::shownOnDifference,
          fieldArgumentsOf(f),
          TaskKind::plain};
}
constexpr MenuTask bar(std::int16_t b) {
  return object({17, 15}, b, kBarArguments);
}
constexpr MenuTask softkey(std::int16_t k) {
  return object({21, 14}, k, kSoftkeyArguments);
}
constexpr MenuTask shownSoftkey(std::int16_t k) {
  return object({21, 14}, k, kShownSoftkeyArguments);
}
constexpr MenuTask grouping(std::int16_t g) {
  return object({19, 6}, g, kGroupingArguments);
}
// An editor started by its menu edits the screen parameter named in its
// task's fourth byte.
constexpr MenuTask editor(std::int16_t e, std::uint8_t parameter) {
  TaskArguments arguments = kCallArguments;
  arguments[4] = parameter;
  return object({23, 6}, e, arguments, TaskKind::session);
}
constexpr MenuTask subMenu(std::int16_t m) {
  return object({29, 6}, m, kCallArguments);
}
constexpr MenuTask extension(std::uint8_t method, std::int16_t instance) {
  return object({129, method}, instance, kCallArguments);
}

// A block begin on element `element` of the parameter.
constexpr MenuTask begin(std::int16_t parameter, std::int16_t value,
                         bool equal = true, std::int16_t element = 0) {
  return {kBlockEntry,
          kTaskNone,
          parameter,
          kTaskNone,
          element,
          value,
          equal ? TaskFlag::blockOnEqual : TaskFlag::blockOnDifference,
          kBlockArguments,
          TaskKind::plain};
}
constexpr MenuTask end() {
  return {kBlockEntry, kTaskNone,          kTaskNone,       kTaskNone,      -1,
          0,           TaskFlag::blockEnd, kBlockArguments, TaskKind::plain};
}

template <typename Entry, std::size_t... Sizes>
constexpr auto join(const std::array<Entry, Sizes> &...parts) {
  std::array<Entry, (Sizes + ... + 0)> all{};
  std::size_t at = 0;
  ((std::copy(parts.begin(), parts.end(),
              all.begin() + static_cast<std::ptrdiff_t>(at)),
    at += parts.size()),
   ...);
  return all;
}

template <typename... Tasks>
constexpr std::array<MenuTask, sizeof...(Tasks)> tasks(Tasks... entries) {
  return {entries...};
}

struct ListOf {
  std::int16_t menu;
  const MenuTask *tasks;
  std::uint16_t count;
};

template <std::size_t Size>
constexpr ListOf listOf(std::int16_t menu,
                        const std::array<MenuTask, Size> &list) {
  return {menu, list.data(), static_cast<std::uint16_t>(Size)};
}

} // namespace romdata::task_lists
