#pragma once
// What the number entry subclass's files share: its work areas in the
// session's record, the undo snapshot, the options of its instances and the
// session context every action works from.

#include <array>
#include <cstdint>

#include "input/editing/editor_state.h"
#include "input/editing/entry_subclasses.h"
#include "input/editing/subclass_machines.h"

namespace input::number_entry {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

namespace KeyOption {
enum : std::uint16_t { hexadecimal = 0x1, units = 0x2, clearToZero = 0x4 };
}
namespace StepOption {
enum : std::uint16_t {
    noStep = 0x1,
    takeTyped = 0x2,
    saveEachStep = 0x4,
    digitStep = 0x8,
    relativeStep = 0x10,
    stepInRollUnit = 0x20,
    thirdCopy = 0x40,
    rollAtInstall = 0x80,
    changedFromStart = 0x100,
    inverted = 0x200,
    signMagnitude = 0x800,
};
}
// The number subclass's own edit flags.
namespace NumberFlag {
enum : std::uint32_t { hexLetter = 0x4, stepCopy = 0x8000, stepCopyUpdated = 0x10000, movedByDelete = 0x100000 };
}

namespace Part {
enum : std::uint8_t {
    lead = 0,
    sign = 2,
    integer = 4,
    point = 6,
    fraction = 8,
    exponentMark = 10,
    exponentSign = 12,
    exponent = 14,
    unit = 16,
};
}

namespace NumberCode {
enum : Result {
    noPart = 3370,
    noCursorPart = 3377,
    countTooLarge = 3378,
    emptyPoint = 3380,
    emptyExponentMark = 3381,
    badTarget = 3382,
    noStepParameter = 3394,
};
}
namespace UserError {
enum : Result {
    undefinedKey = 100,
    notAllowed = 101,
    overflowAborted = 105,
    notAvailable = 111,
    inputNotAllowed = 115,
    tooLong = 116,
    syntax = 123,
};
}

// The view texts the keys use, as text numbers (-6 none).
namespace ViewText {
enum : std::size_t { mantissaPlus = 0, mantissaMinus = 1, exponentPlus = 2, exponentMinus = 3, point = 4 };
}

// Area A: what typing needs.
struct KeyData {
    std::int16_t unit;         // the default unit of a typed number
    std::int16_t unitKeyUnit;  // a unit of the value's class; -6 none
    std::array<std::int16_t, 5> viewTexts;
    std::uint8_t rollMode;
    NumberValueItem beforeStep;
};

// Area B: what stepping needs.
struct StepData {
    NumberValueItem step;     // as read from the step parameter
    NumberValueItem current;  // in the unit the value is stepped in
    NumberValueItem third;
    std::uint8_t lastCursor;   // where the step was last computed
    std::int16_t digitOffset;  // of the cursor then
    std::int16_t stepParameter;
};

struct Snapshot {
    NumberValueItem value;
    std::uint8_t editLength;
    NumberPositions positions;
    std::uint8_t editMode;
    std::array<std::uint8_t, 2> modeValues;
    std::uint8_t cursorPresence;
    std::uint8_t cursorPosition;
    std::uint8_t cursorPart;
    std::array<char, kEditStringRoom + 1> editString;
};

// One key's work: the instance, its RAM state and the session's record.
struct Session {
    std::int16_t editor;
    const EditorSubclassInstance* instance;
    EditorSubclassState* runtime;
    EditRecord& record;

    KeyData& keys() const { return *static_cast<KeyData*>(record.areas[0]); }
    StepData* steps() const { return static_cast<StepData*>(record.areas[1]); }
    std::uint16_t keyOptions() const { return instance->firstSetting; }
    std::uint16_t stepOptions() const { return static_cast<std::uint16_t>(instance->secondSetting); }
    bool definitionHas(std::uint32_t flag) const { return (record.definitionFlags & flag) != 0; }
    bool inField() const { return !definitionHas(EditorFlag::noShownValue) && record.field >= 0; }
};

Session sessionOf(const kernel::MachineContext* machine);
const EditorServiceTable& services();

// Feeds an action's outcome into the subclass's machine; 0, or the failure
// reported.
Result feedOutcome(const Session& session, std::uint8_t outcome);
// The outcome that sends the machine to the resting state of the cursor's part.
std::uint8_t cursorOutcome(std::uint8_t part);

bool isPresent(const EditRecord& record, std::uint8_t part);
std::uint8_t partStart(const EditRecord& record, std::uint8_t part);
std::uint8_t partEnd(const EditRecord& record, std::uint8_t part);
// The first present digit part (2, 4, 8, 12, 14, 16); kNoPart none.
std::uint8_t firstDigitPart(const EditRecord& record);
std::uint8_t nextDigitPart(const Session& session, std::uint8_t part);
std::uint8_t previousDigitPart(const EditRecord& record, std::uint8_t part);

Result modifyText(const Session& session, std::uint8_t position, std::uint8_t replaced, const char* characters,
                  std::uint8_t count, std::uint8_t part);
// The markup token at `position`: its first and last character.
Result markupToken(const Session& session, std::uint8_t position, std::uint8_t& start, std::uint8_t& end);

Snapshot takeSnapshot(const EditRecord& record);
void restoreSnapshot(EditRecord& record, const Snapshot& snapshot);
// Puts the record back as the snapshot had it and answers 116; inside an
// action it also returns the machine to the resting state the key came from.
Result undoWithUserError(const Session& session, const Snapshot& snapshot, bool insideAction);

// Prints the value anew; keep 0 clears the number for new typing.
Result redisplay(const Session& session, bool keep, bool insideAction);
Result printValue(const Session& session, NumberValueItem& value);
Result checkFieldSize(const Session& session);
Result clearNumber(const Session& session, std::uint8_t position, std::uint8_t count);
Result deleteAtCursor(const Session& session);
Result cursorLeft(const Session& session, std::uint8_t& position, std::uint8_t& part);
Result cursorRight(const Session& session, std::uint8_t& position, std::uint8_t& part);
Result copyViewText(std::int16_t text, char* buffer, std::size_t capacity, std::uint8_t& length);
Result callField(const Session& session, std::uint8_t slot, Argument argument);
Result convertUnit(std::int16_t from, std::int16_t to, std::uint8_t type, NumberData& value, bool& valid);

// Actions (rolling in number_entry_rolling.cpp).
Result signKey(const Session& session);
Result normalKey(const Session& session);
Result decimalKey(const Session& session);
Result unitByCharacter(const Session& session);
Result unitKey(const Session& session);
Result moveKey(const Session& session);
Result modeKey(const Session& session);
Result deleteKey(const Session& session);
Result limitMarkKey(const Session& session);
Result prepareRoll(const Session& session);
Result rollKey(const Session& session);
Result deleteKeyRoll(const Session& session);
Result computeStep(const Session& session);
// Adds count times the step to the value; `direction` is +1 or -1 when the
// sum could not be formed, else 0.
Result addStep(const Session& session, NumberValueItem& value, const NumberValueItem& step, std::int32_t count,
               std::int8_t& direction);

namespace FieldSlot {
enum : std::uint8_t {
    switchUnit = 22,
    checkSize = 25,
    writeString = 26,
    binaryToString = 27,
    stringToBinary = 28,
    viewInfo = 29,
};
}
// The special texts that the field's GetViewInfo lends.
inline constexpr std::size_t kFieldViewTexts = 8;

}  // namespace input::number_entry
