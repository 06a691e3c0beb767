#pragma once
// The stored definitions of the 35 editors (data/screens/objects/editor_definitions.h)
// and the six subclass instances they name.

#include <array>
#include <cstddef>
#include <cstdint>

namespace input {

inline constexpr std::size_t kEditors = 35;
inline constexpr std::size_t kSubclassSlots = 2;
inline constexpr std::size_t kSubclassInstances = 6;
// A subclass slot that names no instance.
inline constexpr std::int8_t kEmptySlot = -1;

// The two subclasses: number entry and text entry. Each registers its
// descriptor with the Editor (editor_useSubclass).
enum class SubclassKind : std::uint8_t { number, text };
inline constexpr std::size_t kSubclassKinds = 2;

// One instance of a subclass with its settings; the editors that name the
// same instance share its RAM state.
struct EditorSubclassInstance {
    SubclassKind kind;
    std::uint16_t firstSetting;
    std::int16_t secondSetting;
    std::int16_t thirdSetting;
    std::int16_t maxRollCount;  // the largest step count one roll event may carry
};

// Definition flags.
namespace EditorFlag {
enum : std::uint32_t {
    mustPrepare = 0x1,
    ownField = 0x2,
    keyIsFirstInput = 0x4,
    checkThroughParameter = 0x8,
    overwriteFirst = 0x20,
    transferAnswersLater = 0x40,
    askCorrections = 0x80,
    drawModePlusOne = 0x100,
    drawModePlusTwo = 0x200,
    noShownValue = 0x400,
    noSelection = 0x800,
    noLimitsNoCheck = 0x1000,
    saveOnSuspend = 0x2000,
    noEndAnswerToStarter = 0x4000,
    noticeWhileTransferring = 0x8000,
    rollWraps = 0x20000,
    markAboveUpper = 0x40000,
    markBelowLower = 0x80000,
    markEitherLimit = 0x100000,
    noTransfer = 0x200000,
    breakOnOutsideChange = 0x400000,
};
}

inline constexpr std::uint16_t kNoPrintableLimit = 0xFFFF;

struct EditorDefinition {
    // Indexes into the subclass instances (kEmptySlot: none).
    std::array<std::int8_t, kSubclassSlots> subclass;
    std::uint32_t flags;
    std::uint8_t valueKind;     // 0, 1, 2 numbers, 4 text
    std::int16_t numericView;   // kernel::kNone: none
    std::int16_t field;         // kernel::kNone: none
    std::int16_t recordUnits;   // of 512 bytes
    std::int16_t keyAutomaton;  // kernel::kNone: none
    std::uint16_t automatonArgument;
    // The screen parameter that holds the step width of the value (the
    // raster a wrapping roll step lands on); kernel::kNone: none.
    std::int16_t rasterParameter;
    std::uint8_t terminationKeys;  // mask of the keys that end a session
    std::int16_t enterSequence;    // kernel::kNone: none
    std::int16_t leaveSequence;    // kernel::kNone: none
    std::uint8_t cursorMode;    // bit 0 cursor memory; the rest, as a signed byte, -2 to -10
    std::int16_t noticeView;    // kernel::kNone: none
    std::uint16_t maximumLength;  // kNoPrintableLimit: no limit
};

}  // namespace input
