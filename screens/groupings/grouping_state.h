/*
 * Gives the grouping functions one shared block of RAM and one way to reach it. contextOf turns a
 * grouping number into a Ctx, which ties the read-only stored definition to the writable state,
 * and the functions declared further down take that Ctx. A call is described by an OrderSource and
 * kept as a GroupingOrder; methodCause turns its method into a machine input, and enterMachine
 * takes such an input. Order records and element links belong to the module, and the groupings
 * refer to them by index or span. Check a number with isGrouping before building a context from
 * it, because stateOf indexes without a check.
 */
#pragma once
// The GROUPING module's RAM, the context every internal function works on,
// and the functions its files share: the orders (grouping_orders.cpp), the
// causes (grouping_causes.cpp), the job machine's destination and predicates
// (grouping_job.cpp), the state actions (grouping_actions.cpp), the element
// and parameter calls (grouping_elements.cpp) and the drawing
// (grouping_presentation.cpp).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "data/screens/objects/grouping_machine.h"
#include "kernel/machines/action_list.h"
#include "kernel/machines/state_machine.h"
#include "screens/groupings/grouping.h"
#include "screens/screen_object.h"

namespace screens::grouping_internal {

using kernel::AnswerAddress;
using kernel::AnswerRecord;

inline constexpr const char* kGroupingSource = "GROUPING";
inline constexpr std::int16_t kInstalled = -1;
inline constexpr std::uint16_t kNoElement = 0xFFFF;
inline constexpr std::uint8_t kNoOrder = 0xFF;
// Marks a free order record in its method field, so 0xFD must not be used as the number of a real
// method: such an order would look free.
inline constexpr std::uint8_t kFreeMethod = 0xFD;
// The records belong to the module, not to one grouping, so an order waiting for one grouping
// leaves a single record for all the others.
inline constexpr std::size_t kOrderRecords = 2;
inline constexpr std::size_t kPendingSlots = 2;
// The cause's inputs that start no job.
inline constexpr std::uint8_t kRecordedOnly = 254;
// These two values share the byte range of real machine inputs, so the machine's own inputs have
// to stay below 254.
inline constexpr std::uint8_t kDeferred = 255;

namespace Control {
// Single bits that combine in one 16-bit word: busy with online is 0x0009. The bits from 0x0100
// upwards would be lost in a byte.
inline constexpr std::uint16_t busy = 0x0001;
inline constexpr std::uint16_t queryWaits = 0x0002;
inline constexpr std::uint16_t executePosted = 0x0004;
inline constexpr std::uint16_t online = 0x0008;
inline constexpr std::uint16_t cursorWatched = 0x0010;
inline constexpr std::uint16_t stateWatched = 0x0020;
inline constexpr std::uint16_t keyPageEntered = 0x0040;
inline constexpr std::uint16_t automatonActive = 0x0080;
inline constexpr std::uint16_t dispatcherDisabled = 0x0100;
inline constexpr std::uint16_t endedByItself = 0x0200;
inline constexpr std::uint16_t sessionAnswerDue = 0x0400;
inline constexpr std::uint16_t methodAnswerDue = 0x0800;
inline constexpr std::uint16_t reportTermination = 0x1000;
}  // namespace Control

namespace Change {
// These eight bits fill the byte of changeFlags completely, so a further kind of change needs a
// wider field and a wider setChange.
inline constexpr std::uint8_t cursor = 0x01;
inline constexpr std::uint8_t rectangle = 0x02;
inline constexpr std::uint8_t presentation = 0x04;
inline constexpr std::uint8_t application = 0x08;
inline constexpr std::uint8_t selection = 0x10;
inline constexpr std::uint8_t hide = 0x20;
inline constexpr std::uint8_t show = 0x40;
inline constexpr std::uint8_t parentContext = 0x80;
}  // namespace Change

// Redraw flags: what the old presentation must erase, what the new one
// must draw.
namespace Redraw {
// One set of bits serves both oldRedraw and newRedraw. All eight are taken, so another flag would
// need wider fields.
inline constexpr std::uint8_t area = 0x01;
inline constexpr std::uint8_t fill = 0x02;
inline constexpr std::uint8_t allElements = 0x04;
inline constexpr std::uint8_t selectedElement = 0x08;
inline constexpr std::uint8_t application = 0x10;
inline constexpr std::uint8_t visibleMacro = 0x20;
inline constexpr std::uint8_t frame = 0x40;
inline constexpr std::uint8_t inversion = 0x80;
}  // namespace Redraw

// Style attribute flags.
namespace StyleFlag {
// Some names recur in Redraw with other values: fill is 0x04 here and 0x02 there, frame 0x10 here
// and 0x40 there. Never pass a bit of one set where the other is tested.
inline constexpr std::uint8_t foreground = 0x01;
inline constexpr std::uint8_t background = 0x02;
inline constexpr std::uint8_t fill = 0x04;
inline constexpr std::uint8_t macro = 0x08;
inline constexpr std::uint8_t frame = 0x10;
inline constexpr std::uint8_t inversion = 0x20;
}  // namespace StyleFlag

// The answer kinds of an application's answer.
namespace AnswerKind {
inline constexpr std::uint8_t done = 10;
inline constexpr std::uint8_t notRunning = 12;
inline constexpr std::uint8_t endedByItself = 13;
inline constexpr std::uint8_t refused = 14;
inline constexpr std::uint8_t endedWithKey = 16;
}  // namespace AnswerKind

// Element flags beyond the application flag.
namespace ElementFlag {
// leaveOnOwnEnd is 0x0100, so these flags have to be kept and tested as 16-bit values.
inline constexpr std::uint16_t notifyCursor = 0x0001;
inline constexpr std::uint16_t cursorToApplication = 0x0002;
inline constexpr std::uint16_t application = 0x0004;
inline constexpr std::uint16_t noAutoStart = 0x0008;
inline constexpr std::uint16_t reportToMenu = 0x0010;
inline constexpr std::uint16_t stopSessionOnStart = 0x0020;
inline constexpr std::uint16_t stopAppOnStart = 0x0040;
inline constexpr std::uint16_t refuseOwnEnd = 0x0080;
inline constexpr std::uint16_t leaveOnOwnEnd = 0x0100;
}  // namespace ElementFlag

// The grouping's states between jobs.
namespace GState {
// Each hidden state lies 3 above its counterpart on the screen: visible 2 and hidden 5, session 3
// and 6, application 4 and 7. Keep that distance when adding a state.
inline constexpr std::int16_t notConstructed = 0;
inline constexpr std::int16_t constructed = 1;
inline constexpr std::int16_t visible = 2;
inline constexpr std::int16_t session = 3;
inline constexpr std::int16_t application = 4;
inline constexpr std::int16_t hidden = 5;
inline constexpr std::int16_t hiddenSession = 6;
inline constexpr std::int16_t hiddenApplication = 7;
}  // namespace GState

// One entry of a grouping's working element list. The entry's place in the list and the stored
// element it stands for are different numbers; element holds the latter.
struct GroupingElementLinks {
    std::array<std::uint16_t, kElementLinks> links;
    std::uint16_t element;
};
// Places within links, not element numbers. The array therefore needs at least six links for both
// to be in range.
inline constexpr std::size_t kNextLink = 4;
inline constexpr std::size_t kPreviousLink = 5;

// Where an answer is owed and what it will say. Only the address tells whether the slot is in use;
// the message may hold anything while the address is empty.
struct AnswerSlot {
    AnswerAddress address;
    AnswerRecord message;
};
inline constexpr AnswerAddress kNoAnswerAddress{kernel::kNobodyAnswered, 0xFF, kernel::kNone, 0};
inline constexpr AnswerRecord kDefaultAnswer{0, 0, kernel::kAnswerKindDone, kernel::kNoAnswerData};
inline constexpr GroupingKeyRecord kEmptyKey{0, 0, 0, kNoGroupingKey};
// Looks at the answer routine alone, so the other fields of kNoAnswerAddress play no part in the
// test.
constexpr bool isEmpty(const AnswerAddress& a) { return a.answerRoutine == kernel::kNobodyAnswered; }

// The RAM of one grouping. Several values have a pending twin of the same type (selected, cursor,
// rectangle, presentation, parentContext), so a new value can be held beside the one in force.
// Code that touches such a value must choose the right one of the two.
struct GroupingState {
    std::int16_t installed;  // kInstalled or 0
    std::int16_t ownerMenu;
    std::int16_t window;
    std::int16_t graphicContext;
    AnswerSlot session;
    AnswerSlot method;
    GroupingKeyRecord handedKey;
    std::int16_t state;
    std::uint16_t selected;
    std::int16_t jobState;
    std::uint16_t found;
    std::int16_t target;
    std::uint16_t pendingSelected;
    std::int16_t visibilitySwitch;
    std::uint16_t parameterSelected;
    kernel::AutomatonStackChange keyPageReturn;
    std::uint8_t changeFlags;
    std::uint16_t cursor;
    std::uint16_t pendingCursor;
    GroupingRectangle rectangle;
    GroupingRectangle pendingRectangle;
    std::uint8_t presentation;
    std::uint8_t pendingPresentation;
    std::int16_t parentContext;
    std::int16_t pendingParentContext;
    std::uint8_t mode;
    std::uint8_t oldRedraw;
    std::uint8_t newRedraw;
    std::uint16_t controlFlags;
    std::uint16_t elementCount;
    // A view that owns nothing: the records it shows must outlive it, and a copied GroupingState
    // would show the same records, not its own. In the module they are stored in linkPool.
    std::span<GroupingElementLinks> elements;
    // An index into the module's shared order records; the chain goes on through each record's
    // next until kNoOrder.
    std::uint8_t orderHead;
    kernel::StateRecord machine;
};

// An order's argument area holds the longest argument an entry passes.
inline constexpr std::size_t kOrderArgumentSize =
    std::max({sizeof(ControlArgument), sizeof(ConstructArgument), sizeof(ChangeArgument),
              sizeof(GroupingSessionArgument), sizeof(kernel::ActionChange)});

// Holds an order's argument by value, with length telling how many bytes of the area count. The
// chain uses indexes, so a record must leave its chain before it is marked free and used again.
struct GroupingOrder {
    std::uint8_t method;  // kFreeMethod while free
    Instance instance;
    // Raw bytes have no alignment of their own; alignas makes the area fit for any of the argument
    // records listed in kOrderArgumentSize. A new, longer argument type must be added to that
    // list, or it will not fit.
    alignas(std::max_align_t) std::array<std::byte, kOrderArgumentSize> argument;
    std::uint16_t length;
    std::uint8_t next;  // kNoOrder at the end
};

// What an entry hands on as one order.
struct OrderSource {
    std::uint8_t method;
    Instance instance;
    std::uint16_t length;
    Argument argument;
};

// Everything the groupings share, with one GroupingState for each grouping number.
struct GroupingModule {
    // Memory that is still zero reads as not ready, since isModuleReady accepts nothing but -1.
    std::int16_t ready;  // -1 after Init
    Instance current;
    std::array<GroupingElementLinks, kGroupingElements> linkPool;
    std::array<GroupingState, kGroupings> states;
    std::array<GroupingOrder, kOrderRecords> orders;
    std::uint8_t freeHead;
    std::array<std::uint8_t, kPendingSlots> pending;
};

GroupingModule& module();
inline bool isModuleReady();
const GroupingDefinition& definitionOf(Instance g);
const kernel::StateTable& machineTable();
inline bool isModuleReady() { return module().ready == -1; }
// Must hold before stateOf is called. Negative instances are ruled out first: cast to size_t, -1
// would become a huge index, and the array's operator[] does not check it.
inline bool isGrouping(Instance instance) { return instance >= 0 && instance < static_cast<Instance>(kGroupings); }
inline GroupingState& stateOf(Instance g) { return module().states[static_cast<std::size_t>(g)]; }
// True when at least one of the bits is set, not only when all are: for flags 0x0009 and bits
// 0x000C the result is 0x0008, so true.
inline bool any(std::uint16_t flags, std::uint16_t bits) { return (flags & bits) != 0; }

// The working context: the grouping, its definition and its state.
struct Ctx {
    Instance g;
    const GroupingDefinition& d;
    // A reference, so functions that take a const Ctx& still change the grouping's state through
    // it; the const covers only the Ctx itself.
    GroupingState& s;
};
inline Ctx contextOf(Instance g) { return {g, definitionOf(g), stateOf(g)}; }
inline kernel::MachineContext machineContextOf(Instance g) { return {g, 0, 0}; }

// Goes from the working entry to the stored element: if entry 2 has element 5, the result is
// d.elements[5]. Neither index is checked, so kNoElement must be caught by the caller.
inline const GroupingElement& storedElement(const Ctx& c, std::uint16_t entry) {
    return c.d.elements[c.s.elements[entry].element];
}
// The stored element of the selected element; nullptr when none.
const GroupingElement* selectedElement(const Ctx& c);
inline void setFlags(std::uint16_t& flags, std::uint16_t bits) { flags = static_cast<std::uint16_t>(flags | bits); }
// The operands are widened to int, so ~bits also has high bits set; the cast brings the result
// back to 16 bits. Clearing 0x0008 in 0x0009 leaves 0x0001.
inline void clearFlags(std::uint16_t& flags, std::uint16_t bits) { flags = static_cast<std::uint16_t>(flags & ~bits); }
// Needed beside setFlags because a byte cannot be bound to its 16-bit reference. Bits add up, so
// earlier changes stay noted.
inline void setChange(GroupingState& s, std::uint8_t bits) { s.changeFlags = static_cast<std::uint8_t>(s.changeFlags | bits); }

// ---- Orders (grouping_orders.cpp) ----
Result enterApplic(const OrderSource& source);
Result orderPost(const Ctx& c, const OrderSource& source);
Result orderJam(const Ctx& c, const OrderSource& source);
Result postExecute(const Ctx& c);
Result disableDispatcher(const Ctx& c);
Result enableDispatcher(const Ctx& c);
// Takes a machine input, not a method number. kRecordedOnly and kDeferred start no job and are to
// be sorted out beforehand.
Result enterMachine(const Ctx& c, std::uint8_t input);
// Frees every order the grouping still has waiting.
void dropOrders(const Ctx& c);

// ---- Causes (grouping_causes.cpp) ----
// The machine input of an order; 1, or the cause's error.
Result methodCause(const Ctx& c, std::uint8_t method, Argument argument, std::uint8_t& input);

// ---- Job machine (grouping_job.cpp) ----
Result calcDestState(const Ctx& c, std::uint8_t& input);
Result recognizeOnError(const Ctx& c, Result result);
Result enterOnError(const Ctx& c, Result result);
// These four tests return nothing, so what they find can leave only through input or the
// grouping's state.
void testVisibleMacro(const Ctx& c, std::uint8_t& input);
void testOldCursor(const Ctx& c, std::uint8_t& input);
void testNewJobState(const Ctx& c, std::uint8_t& input);
void testWaitFlag(const Ctx& c, std::uint8_t& input);
// The style of a presentation byte; nullptr for kNoPresentation.
const GroupingStyle* styleOf(const Ctx& c, std::uint8_t presentation);

// ---- State actions (grouping_actions.cpp) ----
kernel::MachineAction actionOf(GroupingAction action);
// Ends an aborted job: no job runs any more, the keys are served again,
// the graphic context is released and the owed callers are answered.
Result releaseAbortedJob(const Ctx& c, Result cause);

// ---- Element and parameter calls (grouping_elements.cpp) ----
Result setPresentation(std::uint8_t& presentation, std::int8_t code);
Result calcPresentation(const Ctx& c);
void commitGeometry(const Ctx& c);
void commitPresentation(const Ctx& c);
void commitParentContext(const Ctx& c);
struct ElementQuery {
    std::uint8_t style;
    std::uint8_t screenState;
};
// Both conditions must hold: style 1 with screen state 1 is selectable, while style 3 with state 1
// and style 1 with state 0 are not.
constexpr bool isSelectable(const ElementQuery& q) { return q.style != 3 && q.screenState != 0; }
Result queryElement(const Ctx& c, std::uint16_t entry, ElementQuery& answer);
// entry is passed by reference, so after the call it may name another element than the one the
// caller put in.
Result findSelectable(const Ctx& c, std::uint16_t& entry, ElementQuery& answer);
Result initElements(const Ctx& c);
Result initStateParameter(const Ctx& c, std::uint8_t& step);
Result resetStateParameter(const Ctx& c);
Result commitCursorParameter(const Ctx& c);
Result commitStateParameter(const Ctx& c);
Result watchCursorParameter(const Ctx& c);
Result unwatchCursorParameter(const Ctx& c);
Result watchStateParameter(const Ctx& c);
Result unwatchStateParameter(const Ctx& c);
Result readParameter(std::int16_t parameter, std::uint16_t element, std::uint16_t& value);
Result automatGoSub(const Ctx& c);
Result updateKeyPage(const Ctx& c);
Result startVisibleMacro(const Ctx& c, std::uint8_t& step);
Result callTerminate(const Ctx& c, std::uint8_t code, std::uint8_t& step);
Result callStart(const Ctx& c, std::uint8_t& step);
Result callSubApplication(const Ctx& c, std::uint8_t method, std::uint8_t& step);
Result notifyCursorChange(const Ctx& c);
Result callElement(const Ctx& c, std::uint16_t entry, std::uint8_t method, Argument argument);

// ---- Drawing (grouping_presentation.cpp) ----
void planRedraw(const Ctx& c);
Result installGraphic(const Ctx& c);
Result reinstallGraphic(const Ctx& c);
Result releaseGraphic(const Ctx& c);
Result clearArea(const Ctx& c);
Result fillArea(const Ctx& c);
Result drawFrame(const Ctx& c);
Result invertArea(const Ctx& c);
Result clearOldArea(const Ctx& c);
Result eraseOldFill(const Ctx& c);
Result eraseOldFrame(const Ctx& c);
Result eraseOldInversion(const Ctx& c);
Result selectAllElements(const Ctx& c);
Result selectCursorElement(const Ctx& c);
Result hideAllElements(const Ctx& c);
Result deselectCursorElement(const Ctx& c);

}  // namespace screens::grouping_internal
