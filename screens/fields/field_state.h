#pragma once
// The Field module's RAM: one state per field and the module variables,
// shared by the files of the module.

#include <array>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "screens/fields/field.h"

namespace screens::detail {

struct FieldRectangle {
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
};

struct FieldState {
    std::int16_t installed;  // kFieldInstalled or 0
    std::int16_t graphicContext;
    std::int16_t primaryParameter;
    std::uint16_t elementIndex;
    std::int16_t cachedValue;
    std::int16_t shownText;
    std::int16_t numericView;
    std::int16_t unit;  // kViewUnit: the numeric view's own unit
    FieldRectangle rectangle;
    std::uint8_t presentation;
    std::int16_t window;
    std::uint8_t currentStyle;  // display style 0 to 5
    std::uint8_t drawingLevel;
    std::uint8_t objectState;
    std::int16_t blinkLink;  // next field on the blink list, kEndOfList at the end
};

inline constexpr std::int16_t kFieldInstalled = -1;
inline constexpr std::int16_t kModuleReady = -1;
inline constexpr std::int16_t kViewUnit = -1300;
inline constexpr std::int16_t kEndOfList = -6;
inline constexpr Instance kNoCurrentField = -2;

struct FieldModule {
    std::int16_t ready;            // kModuleReady after Init
    Instance currentField;         // the field of the latest call naming one; kNoCurrentField
    std::uint8_t blinkPhase;       // 0 or 1
    std::int16_t blinkListHead;    // kEndOfList: empty
    const FieldDefinitionTable* definitions;
    std::array<FieldState, kFields> states;
};

FieldModule& fieldModule();

inline constexpr const char* kFieldSource = "FIELD";

}  // namespace screens::detail
