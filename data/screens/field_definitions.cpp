// The fields' stored records.
//
// Styles: the rows whose look is known are written out below; every other
// style is plain (foreground 1 on background 0, line width 1).
//
// Definitions: until the screens that show them are built, every field is an
// inert placeholder of the form of field 0 (no parameters, no text, styles 0
// to 5), which installs and draws nothing of its own.

#include "data/screens/field_definitions.h"

namespace romdata {
namespace {

using screens::FieldDefinition;
using screens::FieldDefinitionTable;
using screens::FieldStyle;
using screens::FieldStyleTable;
using screens::kNoScrolling;
using screens::kValueField;
using screens::ScrollLimits;
namespace StyleFlag = screens::StyleFlag;

constexpr std::int16_t kNoneValue = -6;
constexpr std::int16_t kAnySelectValue = 32767;
constexpr std::uint8_t kCopyMode = 12;

constexpr std::uint8_t middleRight = 6 << 4;
constexpr std::uint8_t centred = 5 << 4;
constexpr std::uint8_t bottomCentre = 8 << 4;

constexpr FieldStyle plainStyle() {
    return {0, 0, kNoneValue, 0, kNoneValue, kCopyMode, kNoneValue, 1, 0, 1, 0xFF, 0, kAnySelectValue};
}

constexpr FieldStyle withFlags(std::uint8_t flags, std::uint8_t lineWidth) {
    FieldStyle style = plainStyle();
    style.flags = flags;
    style.lineWidth = lineWidth;
    return style;
}

constexpr FieldStyle withImage(std::int16_t image, std::uint8_t alignment) {
    FieldStyle style = plainStyle();
    style.image = image;
    style.layout = alignment;
    return style;
}

constexpr FieldStyleTable makeStyles() {
    FieldStyleTable styles{};
    styles.fill(plainStyle());
    styles[4] = withFlags(StyleFlag::inverse, 2);
    styles[5] = withImage(1, middleRight);
    styles[6] = withFlags(StyleFlag::inverse | StyleFlag::valueMark, 1);
    styles[7] = withFlags(StyleFlag::frame, 1);
    styles[11] = withImage(11, centred);
    styles[11].flags = StyleFlag::imageBlinks;
    styles[12] = withFlags(StyleFlag::inverseBlinks, 1);
    styles[47] = withFlags(StyleFlag::inverseBlinks, 1);
    // A select parameter's value picks one of these.
    for (std::int16_t value = 0; value <= 24; ++value) {
        styles[static_cast<std::size_t>(16 + value)] = withFlags(StyleFlag::inverse, 3);
        styles[static_cast<std::size_t>(16 + value)].selectValue = value;
    }
    for (std::int16_t value = 0; value <= 5; ++value) {
        styles[static_cast<std::size_t>(41 + value)] = withFlags(StyleFlag::inverse | StyleFlag::valueMark, 3);
        styles[static_cast<std::size_t>(41 + value)].selectValue = value;
    }
    constexpr std::array<std::int16_t, 4> markImages{6, 7, 8, 9};
    for (std::size_t i = 0; i < markImages.size(); ++i) {
        styles[48 + i] = withImage(markImages[i], middleRight);
    }
    constexpr std::array<std::int16_t, 9> symbolImages{13, 13, 17, 19, 18, 3, 4, 5, 10};
    for (std::size_t i = 0; i < symbolImages.size(); ++i) {
        styles[52 + i] = withImage(symbolImages[i], bottomCentre);
        styles[52 + i].selectValue = kNoneValue;
    }
    return styles;
}

constexpr FieldDefinition placeholder() {
    return {0,          0,          kValueField, kNoneValue, 0,          0, 1, 1, 0, 0, kNoneValue, 0, kNoneValue,
            kNoneValue, kNoneValue, kNoneValue,  0,          kNoneValue, 0, kNoneValue, {0, 1, 2, 3, 4, 5}, kNoScrolling};
}

constexpr FieldDefinitionTable makeDefinitions() {
    FieldDefinitionTable definitions{};
    definitions.fill(placeholder());
    return definitions;
}

}  // namespace

const FieldStyleTable kFieldStyleTable = makeStyles();
const FieldDefinitionTable kFieldDefinitions = makeDefinitions();
const ScrollLimits kScrollLimits{};

}  // namespace romdata
