#pragma once
// The screens the gallery draws: every menu of the front panel, each
// settings page and box, and the layouts the conditions of the screens give
// them (the level area's display modes, the display pages' bodies, the
// links of the remote page and the remote screen), each with the way a
// person at the panel brings it up from the main screen.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gallery {

enum class StepKind : std::uint8_t {
    press,  // a key of the panel by its legend
    set,    // a receiver parameter's element to a value, set in the receiver
    displayOff,  // the display handed to the remote screen, as DISPlay:ENABle OFF does
    tune,        // the receiver tuned to a frequency in MHz, as a remote client tunes it
    keep,        // a receiver parameter's element that the keys change, put back after the screen
};

struct Step {
    StepKind kind;
    std::string_view key;
    std::int16_t parameter;
    std::uint16_t element;
    std::int16_t value;
};

constexpr Step press(std::string_view key) { return {StepKind::press, key, 0, 0, 0}; }
constexpr Step set(std::int16_t parameter, std::int16_t value, std::uint16_t element = 0) {
    return {StepKind::set, {}, parameter, element, value};
}
constexpr Step displayOff() { return {StepKind::displayOff, {}, 0, 0, 0}; }
constexpr Step tune(std::int16_t megahertz) { return {StepKind::tune, {}, 0, 0, megahertz}; }
constexpr Step keep(std::int16_t parameter) { return {StepKind::keep, {}, parameter, 0, 0}; }

struct GalleryScreen {
    std::string name;  // the picture's file name without ".png"
    std::int16_t menu;      // the menu the picture is of
    std::vector<Step> steps;
    std::vector<Step> back{};  // keys that undo what keys of the steps switched
    std::string_view unreachable{};  // why nothing a person does brings it up; empty when something does
};

// The start-up screen stands before the main screen comes: it and the
// password box over it are visited first, while it stands.
inline constexpr std::int16_t kStartUpMenu = 1;
inline constexpr std::int16_t kPasswordBoxMenu = 2;

// In the order the gallery visits them; each starts on the main screen, and
// what its steps set is put back after it (what its keys switched by its
// keys back).
const std::vector<GalleryScreen>& galleryScreens();

// The menus no screen can bring up: the menu tree has no row for them.
bool isUnbuiltMenu(std::int16_t menu);

}  // namespace gallery
