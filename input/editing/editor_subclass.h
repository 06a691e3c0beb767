#pragma once
// What the Editor shares with its subclasses (number entry and text entry):
// the session's working record, the subclass descriptor and the services
// the Editor offers them. A subclass registers its descriptor with
// editor_useSubclass; the machine never changes for a new subclass.

#include <array>
#include <cstddef>
#include <cstdint>

#include "input/editing/editor_definitions.h"
#include "input/keys/key_event.h"
#include "input/views/numview.h"
#include "kernel/core/framework_call.h"
#include "kernel/machines/state_machine.h"

namespace input {

struct EditorState;
struct EditRecord;

// What every editor action and service receives.
struct EditorContext {
    std::int16_t editor;
    const EditorDefinition* definition;
    EditorState* state;
};

inline constexpr std::uint16_t kEditRecordUnit = 512;
inline constexpr std::uint8_t kEditStringRoom = 120;
inline constexpr std::uint8_t kNoCursor = 0xFF;
inline constexpr std::uint8_t kNoPart = 21;

// Edit flags of the working record.
namespace EditFlag {
enum : std::uint32_t {
    changed = 0x1,            // to be placed and transferred
    stringChanged = 0x2,      // to be converted before the check
    rollStep = 0x8,           // a roll step produced the value
    stopUpdates = 0x10,       // a stop takes the update path
    fixedLimits = 0x40,
    skipCheck = 0x200,
    updateWithKey = 0x800,    // the update path hands a termination key to the subclass
    terminationByMove = 0x2000,
    rolledUp = 0x4000,
    replaceOnFirstKey = 0x20000,
    noCursor = 0x80000,
};
}

// The limits, reserved in the working record by the number subclass.
struct LimitRecord {
    NumberValueItem lower;
    NumberValueItem upper;
    std::array<std::uint8_t, 6> spare;
    NumberData raster;
    std::uint8_t limitHit;  // 1 above the upper limit, 2 below the lower one
};

// The working record of one session, placed at the start of a block of the
// record pool; the subclasses' work areas follow it in the same block.
struct EditRecord {
    // Work areas: number entry A and B, text entry, a fourth.
    std::array<void*, 4> areas;
    LimitRecord* limits;
    std::uint16_t size;  // bytes of the block
    std::uint16_t used;  // bytes handed out, the record itself first
    std::uint32_t editFlags;
    std::uint32_t definitionFlags;
    std::uint8_t registration;  // bit 0: the parameter action is registered
    EditorContext context;
    std::int16_t parameter;
    std::uint16_t element;
    std::int16_t field;
    NumberValueItem value;
    NumberValueItem corrected;
    std::int16_t stringBlock;
    std::uint8_t editMode;  // 0 insert, 1 overwrite
    std::array<std::uint8_t, 2> modeValues;
    std::uint8_t cursorPresence;  // kNoCursor: none
    std::uint8_t cursorPosition;
    std::uint8_t cursorPart;
    std::uint8_t maxEditLength;
    std::uint8_t editLength;
    std::uint8_t editableStart;
    NumberPositions positions;
    std::uint16_t referenceWord;
    std::uint16_t maxPrintable;
    std::array<char, kEditStringRoom + 1> editString;
};

// Hands out `bytes` of the record's block behind what is in use; nullptr
// when they do not fit (the subclass's Install then answers 3316).
void* editor_reserveArea(EditRecord& record, std::size_t bytes);

// The RAM state of one subclass instance.
struct EditorSubclassState {
    std::uint16_t word;
    kernel::StateRecord machine;
    KeyEvent lastKey;
    std::array<std::uint8_t, 4> own;
    EditRecord* record;
};

struct EditorSubclassSlot {
    const EditorSubclassInstance* instance;
    EditorSubclassState* state;
};

// Requests of the services.
struct ShowErrorRequest {
    std::int16_t userError;
    std::int16_t argument;
};
struct ModifyTextRequest {
    std::uint8_t position;
    std::uint8_t replaced;
    const char* characters;
    std::uint8_t count;
    std::uint8_t part;  // kPartUnknown: find it
};
inline constexpr std::uint8_t kPartUnknown = 0xFF;
struct DigitSlotRequest {
    std::uint8_t position;
    std::uint8_t part;  // out
};
struct NumberPartRequest {
    std::uint8_t part;
    std::uint8_t start;   // out
    std::uint8_t length;  // out
};
struct MarkupTokenRequest {
    const char* text;
    std::uint8_t length;
    std::uint8_t position;
    std::uint8_t start;  // out
    std::uint8_t end;    // out
};

// The services the Editor hands each subclass at its Init.
struct EditorServiceTable {
    kernel::Result (*saveValue)(const EditorContext& context);
    kernel::Result (*checkLimits)(const EditorContext& context, EditRecord& record);
    kernel::Result (*showError)(const EditorContext& context, const ShowErrorRequest& request);
    kernel::Result (*modifyText)(const EditorContext& context, const ModifyTextRequest& request);
    kernel::Result (*getDigitSlot)(const EditorContext& context, DigitSlotRequest& request);
    kernel::Result (*getNumberPart)(const EditorContext& context, NumberPartRequest& request);
    kernel::Result (*findMarkupToken)(const EditorContext& context, MarkupTokenRequest& request);
    kernel::Result (*prepareCursor)(const EditorContext& context);
    kernel::Result (*convertEditString)(const EditorContext& context);
};

// A subclass's entries. ProcessEvent answers 0 or 1 done, 6 an answer
// follows, 8 end the session, 10 or 3359 not for this subclass, 100..999 a
// user error to show, others an error; TestEvent 0 when it takes the event;
// Install below 100 done, 100..999 a user error to show, others an error.
// ProcessAnswer takes the answer to work a subclass action started; the
// Editor hands none on, as no action of the two subclasses starts any.
struct EditorSubclassDescriptor {
    kernel::Result (*init)(const EditorSubclassSlot& slot, const EditorServiceTable* services);
    kernel::Result (*install)(const EditorSubclassSlot& slot, EditRecord& record);
    kernel::Result (*remove)(const EditorSubclassSlot& slot, EditRecord& record);
    kernel::Result (*deactivate)(const EditorSubclassSlot& slot, EditRecord& record);
    kernel::Result (*testEvent)(const EditorSubclassSlot& slot, EditRecord& record, const KeyEvent& key);
    kernel::Result (*processEvent)(const EditorSubclassSlot& slot, EditRecord& record, const KeyEvent& key);
    kernel::Result (*processAnswer)(const EditorSubclassSlot& slot, EditRecord& record,
                                    const kernel::AnswerRecord& answer);
};

// The subclass that serves every instance of `kind` from the next
// editor_init on; nullptr leaves such slots without a subclass.
void editor_useSubclass(SubclassKind kind, const EditorSubclassDescriptor* descriptor);

}  // namespace input
