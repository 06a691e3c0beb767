// User errors: the request, its elements on the notice's stack, the class's
// call sequence, the arguments placed for the texts, and the end of an
// error with the answer to its sender.

#include <algorithm>
#include <array>
#include <cstring>

#include "data/sequences/notice_tables.h"
#include "input/notice/notice_actions.h"
#include "input/notice/notice_entries.h"
#include "kernel/sequences/stored_sequence.h"
#include "paramdb/units/unit.h"
#include "paramdb/units/unit_neighbour_modules.h"

namespace input {
namespace {

using namespace kernel;
using namespace detail;
namespace Code = NoticeCode;

// Each name goes with one of the routines at the end of the file, which hand it to report with
// their result.
constexpr OperationName kShowUserErrorName{kNoticeSource, "Notice - ShowUserError"};
constexpr OperationName kStoreName{kNoticeSource, "Notice - StoreUserError"};
constexpr OperationName kStartName{kNoticeSource, "Notice - StartUserError"};
constexpr OperationName kRecoverEndName{kNoticeSource, "Notice - RecoverEnd"};
constexpr OperationName kProcessName{kNoticeSource, "Notice - ProcessUserError"};
constexpr OperationName kPrepareName{kNoticeSource, "Notice - PrepareUserError"};
constexpr OperationName kTerminateName{kNoticeSource, "Notice - TerminateUserError"};
constexpr OperationName kDeleteName{kNoticeSource, "Notice - DeleteUserError"};
constexpr OperationName kResumeName{kNoticeSource, "Notice - ResumeUserError"};
constexpr OperationName kCloseName{kNoticeSource, "Notice - CloseUserError"};

// Numbers a user error may carry at all.
constexpr std::int16_t kHighestErrorNumber = 999;
// User error 235 names screen text 887, which does not exist: the last
// user error that can be shown is 234.
constexpr std::int16_t kLastShownUserError = 234;
constexpr std::uint8_t kStringType = 4;
// Both types are taken as strings from a sender, but placeString places every text as kStringType.
constexpr std::uint8_t kStringValueType = 5;
constexpr std::size_t kArguments = 4;

bool isString(const NumberValueItem& item) { return item.type == kStringType || item.type == kStringValueType; }

// Number of stack elements the string needs, rounded up: one byte more than kStackElementSize
// gives 2. An empty string and a plain number need none, so their argument entry stands alone.
std::uint16_t chunksOf(const NumberValueItem& item) {
    if (!isString(item) || item.length == 0) return 0;
    return static_cast<std::uint16_t>((item.length + kStackElementSize - 1) / kStackElementSize);
}

// The request carries the item's address as a number. Call this only for an index whose bit is set
// in argumentMask; the other slots are not looked at anywhere here.
const NumberValueItem& argumentItem(const UserErrorRequest& request, std::size_t index) {
    return *reinterpret_cast<const NumberValueItem*>(request.argumentValues[index]);
}

bool hasArgument(std::uint16_t mask, std::size_t index) { return (mask & (1u << index)) != 0; }

// Looks up the class by the number less 100, then the class's record; 234 reads table index 134.
// There is no range check here, so a number from outside must pass checkNumber first.
std::int16_t classNoticeOf(std::int16_t userError) {
    const std::uint16_t userErrorClass =
        romdata::kUserErrorClassTable[static_cast<std::size_t>(userError - kFirstUserError)];
    return romdata::kUserErrorClassRecords[userErrorClass].notice;
}

std::int16_t classSequenceOf(std::int16_t userError) {
    const std::uint16_t userErrorClass =
        romdata::kUserErrorClassTable[static_cast<std::size_t>(userError - kFirstUserError)];
    return romdata::kUserErrorClassRecords[userErrorClass].callSequence;
}

// Two refusals are kept apart: below 100 or above 999 is no user error number at all, while 235 to
// 999 is one that cannot be shown. What passes is also a valid index for the class table.
Result checkNumber(std::int16_t userError) {
    if (userError < kFirstUserError || userError > kHighestErrorNumber) return Code::userErrorRange;
    if (userError > kLastShownUserError) return Code::userErrorAboveLast;
    return kDone;
}

Result checkNotice(std::int16_t notice) {
    // Tested before isNotice, which would let notice 5 through: system errors are kept in a ring,
    // not in a stack that could take this error.
    if (notice == kSystemErrorNotice) return Code::userErrorOnSystemNotice;
    // The range must hold before the number is used as an index into the installed notices below.
    if (!isNotice(notice)) return Code::noticeRange;
    if (noticeState().notices[static_cast<std::size_t>(notice)].installed != kInstalled) {
        return Code::noticeNotInstalled;
    }
    return kDone;
}

// The elements the error occupies: per argument its string pieces and its
// entry, and the error's own entry.
std::uint16_t elementsOf(const UserErrorRequest& request) {
    // Starts at 1 for the error's own entry. A string of two pieces and a plain number make 1 + (2
    // + 1) + (0 + 1) = 5.
    std::uint16_t elements = 1;
    for (std::size_t index = 0; index < kArguments; ++index) {
        if (hasArgument(request.argumentMask, index)) {
            elements = static_cast<std::uint16_t>(elements + chunksOf(argumentItem(request, index)) + 1);
        }
    }
    return elements;
}

Result checkRequest(const UserErrorRequest& request) {
    for (std::size_t index = 0; index < kArguments; ++index) {
        if (!hasArgument(request.argumentMask, index)) continue;
        const NumberValueItem& item = argumentItem(request, index);
        // The limit matters later as well: readString and the text buffers hold no more than
        // kLongestStringArgument characters, and a longer string would be cut there without
        // notice.
        if (isString(item) && item.length > kLongestStringArgument) return Code::stringTooLong;
    }
    if (const Result checked = checkNumber(request.userError); checked != kDone) return checked;
    // Comes last because the lookup of the notice is only valid for a number that checkNumber has
    // accepted.
    return checkNotice(classNoticeOf(request.userError));
}

// An error that does not fit into its stack is refused before anything of
// it is pushed.
Result checkRoom(std::int16_t notice, const UserErrorRequest& request) {
    // Compares with the free elements, capacity less count. The notice must have passed
    // checkNotice, since its stack is used without a further test.
    const StackHeader* stack = stackOf(notice);
    return elementsOf(request) > stack->capacity - stack->count ? Result{StackCode::full} : kDone;
}

// Checks the whole request first, then hands it to the notice's machine, whose actions prepare,
// store, start and process the error. The machine is not touched by a request that is refused or
// finds no room.
Result showUserError(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (instance != kSpecialInstance) return Code::instanceNotSpecial;
    if (argument == kNoArgument) return Code::noArgument;
    const auto& request = recordAt<const UserErrorRequest>(argument);
    if (const Result checked = checkRequest(request); checked != kDone) return checked;
    const std::int16_t notice = classNoticeOf(request.userError);
    // An error that finds no room is dropped without a failure: the errors
    // waiting are the person's to read first, and keys pressed faster than
    // a person can are no fault of the firmware's.
    if (checkRoom(notice, request) != kDone) return kDone;
    const Result result = feedMachine(notice, NoticeInput::userError, argument);
    if (isFailure(result)) return result;
    // Without answerSender the machine's own result goes back. With it, the sender learns whether
    // to wait: kAnswerFollows if it named an answer routine, which terminate or prepare calls
    // later, otherwise kDone.
    if ((behaviourOf(notice) & NoticeBehaviour::answerSender) == 0) return result;
    return request.answer.answerRoutine != kNobodyAnswered ? kAnswerFollows : kDone;
}

Result pushElement(StackHeader* stack, const StackElement& element) {
    // The caller's element is const, so the stack call is given the address of a local copy.
    StackElement copy = element;
    return stack_push(stack, argumentOf(copy.data()));
}

// The string in pieces of one element each; the last piece holds what is
// left of the string and zeros, never bytes behind it.
Result pushString(StackHeader* stack, const NumberValueItem& item) {
    const char* string = item.value.string;
    for (std::uint16_t offset = 0; offset < item.length; offset = static_cast<std::uint16_t>(offset + kStackElementSize)) {
        StackElement piece{};
        std::memcpy(piece.data(), string + offset, std::min<std::size_t>(kStackElementSize, item.length - offset));
        if (const Result pushed = pushElement(stack, piece); pushed != kDone) return pushed;
    }
    return kDone;
}

// Pushes the arguments in the order 0 to 3, each as its string pieces followed by its entry, so
// argument 3 ends up nearest the error's entry. placeArguments walks the same layout backwards;
// the two must be changed together.
Result pushArguments(StackHeader* stack, const UserErrorRequest& request, UserErrorEntry& entry) {
    for (std::size_t index = 0; index < kArguments; ++index) {
        if (!hasArgument(request.argumentMask, index)) continue;
        const NumberValueItem& item = argumentItem(request, index);
        const std::uint16_t chunks = chunksOf(item);
        if (chunks != 0) {
            if (const Result pushed = pushString(stack, item); pushed != kDone) return pushed;
        }
        // The chunk count stored here tells readString how many elements to step over. The text is
        // later taken from those pieces, not through the sender's string pointer.
        const UserErrorArgumentEntry argumentEntry{chunks, item, request.argumentViews[index]};
        if (const Result pushed = pushElement(stack, elementOf(argumentEntry)); pushed != kDone) return pushed;
        // Counts what lies under the error's entry: a string of two pieces and a plain number give
        // 3, then 4. findEntry relies on this sum to step to the next error.
        entry.elementsBelow = static_cast<std::uint16_t>(entry.elementsBelow + chunks + 1);
    }
    return kDone;
}

Result store(const MachineContext* context, Argument argument) {
    if (argument == kNoArgument) return Code::noArgument;
    const auto& request = recordAt<const UserErrorRequest>(argument);
    const std::int16_t notice = classNoticeOf(request.userError);
    StackHeader* stack = stackOf(notice);
    // Here a lack of room is returned as a failure, unlike in showUserError. The test precedes the
    // first push, so an error that is too large leaves the stack as it was.
    if (const Result room = checkRoom(notice, request); room != kDone) return room;
    UserErrorEntry entry{request.userError, classSequenceOf(request.userError), request.answer, notice, 0, 0,
                         request.argumentMask, 0, 0};
    if (const Result pushed = pushArguments(stack, request, entry); pushed != kDone) return pushed;
    // The input resource is switched before the error's entry is pushed, because the entry records
    // what was really switched and the ending kind; giveBack and prepare later go by these two.
    const SwitchOutcome taken = switchResources(notice, Resource::input, true);
    if (isFailure(taken.result)) return taken.result;
    entry.resources = taken.switched;
    entry.endingKind = taken.endingKind;
    if (const Result pushed = pushElement(stack, elementOf(entry)); pushed != kDone) return pushed;
    return stepMachine(context, 0);
}

// Runs the class's call sequence for the error on top. Outcome 1 tells the machine that the
// sequence answers later, through notice_recoverEnd; outcome 0 that there was none or that it has
// already ended.
Result start(const MachineContext* context) {
    UserErrorEntry entry{};
    // Reads from a stack succeed with kHandedBack, not kDone, so the comparison differs from the
    // one after a push or a move.
    if (const Result read = readTopEntry(stackOf(context->instance), entry); read != kHandedBack) return read;
    // All three are needed: a notice with a window, an error not closed in the meantime, and a
    // class that names a sequence.
    const bool runs = (behaviourOf(entry.notice) & NoticeBehaviour::window) != 0 &&
                      (entry.flags & EntryFlag::closed) == 0 && entry.callSequence != kNone;
    Result started = kDone;
    if (runs) {
        // The notice goes along as the instance, so that recoverEnd feeds the machine of the same
        // notice when the sequence ends.
        AnswerAddress self{notice_recoverEnd, kNoticeModule, entry.notice, 0};
        started = callRegistered(kCodeStart, entry.callSequence, argumentOf(&self));
        if (isFailure(started)) return started;
    }
    const bool later = started == kAnswerFollows;
    if (const Result stepped = stepMachine(context, later ? 1 : 0); stepped != kDone) return stepped;
    return later ? kAnswerFollows : kDone;
}

// Answer routine for the sequence that start began. Only a plain success without data feeds the
// resume input; with any other answer the machine is left where it stands and a failure code is
// returned.
Result recoverEnd(Instance instance, Argument argument) {
    if (!isNotice(instance)) return Code::badNotice;
    if (argument == kNoArgument) return Code::noArgument;
    const auto& answer = recordAt<const AnswerRecord>(argument);
    if (answer.result != kDone || answer.kind != kAnswerKindDone) return Code::sequenceNotDone;
    if (answer.data != kNoAnswerData) return Code::argumentNotNone;
    return feedMachine(instance, NoticeInput::resume, kNoArgument);
}

// ---- Arguments placed for the texts ----

constexpr std::uint8_t kPrintCapacity = kLongestStringArgument;
// An argument whose view is kNone is placed as a bare value; any other view number is used to
// print it into a text.
constexpr std::int16_t kPlainValue = kNone;

Result place(std::int16_t parameter, std::uint16_t element, std::uint8_t type, std::uint8_t attribute,
             const void* value, std::uint16_t length) {
    paramdb::ParameterPlaceAccess access{type, kNone, attribute, element, value, length, 0};
    const Result placed = callRegistered(kParameterPlaceUpdate, parameter, argumentOf(&access));
    // Every result that is no failure becomes kDone, so that callers can test for kDone alone.
    return isFailure(placed) ? placed : kDone;
}

// The length includes the closing zero, so the text must be zero-terminated. ArgumentText has one
// character more than the longest string for this.
Result placeString(std::int16_t parameter, std::uint16_t element, std::uint8_t attribute, const char* text) {
    return place(parameter, element, kStringType, attribute, text, static_cast<std::uint16_t>(std::strlen(text) + 1));
}

using ArgumentText = std::array<char, kLongestStringArgument + 1>;

// Moves the read position relative to where it stands now, so each read depends on the moves
// before it.
Result moveDown(StackHeader* stack, std::int16_t elements) {
    StackMove down{StackMode::down, elements};
    return stack_setBase(stack, argumentOf(&down));
}

// The pieces lie below the argument entry, the last one nearest.
Result readString(StackHeader* stack, const UserErrorArgumentEntry& argument, ArgumentText& text) {
    text.fill(0);
    const std::size_t length = std::min<std::size_t>(argument.item.length, kLongestStringArgument);
    for (int piece = argument.chunks - 1; piece >= 0; --piece) {
        if (const Result moved = moveDown(stack, 1); moved != kDone) return moved;
        StackElement element{};
        if (const Result read = stack_read(stack, argumentOf(element.data())); read != kHandedBack) return read;
        const std::size_t offset = static_cast<std::size_t>(piece) * kStackElementSize;
        if (offset < length) std::memcpy(text.data() + offset, element.data(), std::min<std::size_t>(kStackElementSize, length - offset));
    }
    return kDone;
}

// An empty text is placed even when there is no unit, when the printed result is itself a text or
// when the unit's string cannot be had. Otherwise the element would keep the unit of an earlier
// error.
Result placeUnitText(std::uint16_t element, const NumberValueItem& item, bool textResult) {
    ArgumentText unit{};
    if (item.unit >= 0 && !textResult) {
        char* destination = unit.data();
        if (isFailure(paramdb::unit_getUnitString(item.unit, argumentOf(&destination)))) unit.fill(0);
    }
    return placeString(kArgumentUnitParameter, element, 0, unit.data());
}

Result placePrinted(std::uint16_t element, const UserErrorArgumentEntry& argument) {
    NumberValue value{argument.item, 0, {}};
    // The number is printed without its unit, which placeUnitText places separately. Only the copy
    // is changed, so argument.item still has the unit for that call.
    value.value.unit = kNone;
    ArgumentText printed{};
    PrintNumberRequest request{0, &value, nullptr, nullptr, printed.data(), 0, kPrintCapacity, nullptr};
    const Result result = numview_printNumber(argument.view, argumentOf(&request));
    if (isFailure(result)) return result;
    // The buffer is one longer than the capacity given to the printer, so the zero fits even when
    // the length is at its limit.
    printed[std::min<std::size_t>(request.length, kLongestStringArgument)] = 0;
    if (const Result placed = placeString(kArgumentTextParameter, element, 0, printed.data()); placed != kDone) {
        return placed;
    }
    return placeUnitText(element, argument.item, request.textResult != 0);
}

// Chooses one of three ways: strings are put together from their pieces whatever their view,
// numbers without a view are placed as values, and all others are printed. Each way also places a
// unit text, empty or not, for the same element.
Result placeArgument(StackHeader* stack, std::uint16_t element, const UserErrorArgumentEntry& argument) {
    if (isString(argument.item)) {
        ArgumentText text{};
        if (const Result read = readString(stack, argument, text); read != kDone) return read;
        if (const Result placed = placeString(kArgumentTextParameter, element, argument.item.status, text.data());
            placed != kDone) {
            return placed;
        }
        return placeUnitText(element, argument.item, false);
    }
    if (argument.view == kPlainValue) {
        if (const Result placed = place(kArgumentValueParameter, element, argument.item.type, argument.item.status,
                                        &argument.item.value, 0);
            placed != kDone) {
            return placed;
        }
        return placeUnitText(element, argument.item, false);
    }
    return placePrinted(element, argument);
}

// From the entry down through the arguments 3 to 0.
Result placeArguments(StackHeader* stack, const UserErrorEntry& entry) {
    for (int index = static_cast<int>(kArguments) - 1; index >= 0; --index) {
        // An argument that was not given has no element on the stack, so nothing is moved for it.
        // With mask 5, the first step down meets the entry of argument 2 and, after its pieces,
        // the next one that of argument 0.
        if (!hasArgument(entry.argumentMask, static_cast<std::size_t>(index))) continue;
        if (const Result moved = moveDown(stack, 1); moved != kDone) return moved;
        StackElement element{};
        if (const Result read = stack_read(stack, argumentOf(element.data())); read != kHandedBack) return read;
        const auto argument = entryOf<UserErrorArgumentEntry>(element);
        if (const Result placed = placeArgument(stack, static_cast<std::uint16_t>(index), argument); placed != kDone) {
            return placed;
        }
    }
    return kDone;
}

std::int16_t textContextOf(std::int16_t notice) {
    return definitionOf(notice).selector == 1 ? kStatusContext : kUserErrorContext;
}

Result process(const MachineContext* context) {
    StackHeader* stack = stackOf(context->instance);
    UserErrorEntry entry{};
    if (const Result read = readTopEntry(stack, entry); read != kHandedBack) return read;
    // An error closed while it waited is not drawn; outcome 1 sends the machine another way.
    if ((entry.flags & EntryFlag::closed) != 0) return stepMachine(context, 1);
    if (entry.elementsBelow != 0) {
        // The arguments have to be in place before the text that shows them is drawn.
        if (const Result placed = placeArguments(stack, entry); placed != kDone) return placed;
    }
    if ((behaviourOf(entry.notice) & NoticeBehaviour::window) != 0) {
        if (const Result drawn = drawUserErrorText(textContextOf(entry.notice), entry.number); drawn != kDone) {
            return drawn;
        }
    }
    const SwitchOutcome taken = switchResources(entry.notice, Resource::shown, true);
    if (isFailure(taken.result)) return taken.result;
    // The entry is a local copy. What was switched is added to it and written back, so that
    // giveBack can later return exactly these resources.
    entry.resources |= taken.switched;
    if (const Result written = writeTopEntry(stack, entry); written != kDone) return written;
    return stepMachine(context, 0);
}

// Gives back what the entry holds of `mask`.
Result giveBack(UserErrorEntry& entry, std::uint16_t mask) {
    const SwitchOutcome given = switchResources(entry.notice, entry.resources & mask, false);
    entry.resources = static_cast<std::uint16_t>(entry.resources & ~given.switched);
    return isFailure(given.result) ? given.result : kDone;
}

void answerAtOnce(const AnswerAddress& sender) {
    const AnswerRecord answer{kDone, sender.tag, 0, kNoAnswerData};
    answerTo(sender, answer);
}

// The same error again on top, with an answer routine, is not shown twice;
// its new sender was told that an answer follows and is answered at once.
Result prepare(const MachineContext* context, Argument argument) {
    if (argument == kNoArgument) return Code::noArgument;
    const auto& request = recordAt<const UserErrorRequest>(argument);
    StackHeader* stack = stackOf(context->instance);
    UserErrorEntry top{};
    // No readable top means that nothing has to make way, so the machine goes on with outcome 0.
    if (readTopEntry(stack, top) != kHandedBack) {
        const Result stepped = stepMachine(context, 0);
        return stepped == kDone ? kHandedBack : stepped;
    }
    if (top.number == request.userError && hasAnswerRoutine(top)) {
        // Outcome 1 marks the repeated error. The machine is stepped before the sender is
        // answered, so a call made from its answer routine meets the new state.
        if (const Result stepped = stepMachine(context, 1); stepped != kDone) return stepped;
        if ((behaviourOf(classNoticeOf(request.userError)) & NoticeBehaviour::answerSender) != 0) {
            answerAtOnce(request.answer);
        }
        return kHandedBack;
    }
    // With ending kind 0 or 1 the old error gives everything back and leaves the stack. With a
    // higher kind it stays below the new one and gives up all but the input resource, and its
    // entry is written back to say so.
    if (top.endingKind <= 1) {
        if (const Result given = giveBack(top, 0xFFFF); given != kDone) return given;
        if (const Result dropped = dropTopError(stack, top); dropped != kDone) return dropped;
    } else {
        if (const Result given = giveBack(top, static_cast<std::uint16_t>(~Resource::input)); given != kDone) {
            return given;
        }
        if (const Result written = writeTopEntry(stack, top); written != kDone) return written;
    }
    const Result stepped = stepMachine(context, 0);
    return stepped == kDone ? kHandedBack : stepped;
}

// Takes the finished error off the stack, answers its sender and lets the machine go on with what
// lies below. The order counts: step, drop, answer, so that a sender who shows a new error at once
// finds the old one gone.
Result terminate(const MachineContext* context) {
    StateRecord& record = noticeState().machines[machineOf(context->instance)];
    if (const Result stepped = stepMachine(context, 0); stepped != kDone) return stepped;
    // Noted after the step and compared after the answer, to see whether the sender's routine has
    // moved the machine itself.
    const std::uint16_t noted = record.current;
    StackHeader* stack = stackOf(context->instance);
    UserErrorEntry entry{};
    if (const Result read = readTopEntry(stack, entry); read != kHandedBack) return read;
    if (const Result dropped = dropTopError(stack, entry); dropped != kDone) return dropped;
    if ((behaviourOf(entry.notice) & NoticeBehaviour::answerSender) != 0 && hasAnswerRoutine(entry)) {
        // Starts from the module's stored answer, so the kind of ending is kept, and sets the
        // result, the sender's tag and the empty data anew.
        AnswerRecord answer = noticeState().answer;
        answer.result = kDone;
        answer.tag = entry.answer.tag;
        answer.data = kNoAnswerData;
        answerTo(entry.answer, answer);
    }
    // If the answer routine has already driven the machine on, for instance with a new error, a
    // resume input would hit the wrong state and is left out.
    if (record.current != noted) return kDone;
    const Result resumed = feedMachine(context->instance, NoticeInput::resume, kNoArgument);
    return isFailure(resumed) ? resumed : kDone;
}

// Gives back all that the error holds but leaves its entry on the stack. Writing the entry back
// keeps a later giveBack from returning the same resources twice.
Result deleteError(const MachineContext* context) {
    StackHeader* stack = stackOf(context->instance);
    UserErrorEntry entry{};
    if (const Result read = readTopEntry(stack, entry); read != kHandedBack) return read;
    if (const Result given = giveBack(entry, 0xFFFF); given != kDone) return given;
    if (const Result written = writeTopEntry(stack, entry); written != kDone) return written;
    return stepMachine(context, 0);
}

// Popping the top and pushing it back drops the deleted elements below it.
Result resume(const MachineContext* context) {
    StackHeader* stack = stackOf(context->instance);
    StackElement top{};
    // A pop that hands nothing back is taken as an empty stack: outcome 1, nothing left to resume.
    if (stack_pop(stack, argumentOf(top.data())) != kHandedBack) return stepMachine(context, 1);
    if (const Result pushed = pushElement(stack, top); pushed != kDone) return pushed;
    return stepMachine(context, 0);
}

// ---- Close ----

Result findEntry(StackHeader* stack, std::int16_t userError, UserErrorEntry& entry) {
    StackMove top{StackMode::top, 0};
    if (stack_setBase(stack, argumentOf(&top)) != kDone) return kHandedBack;
    for (;;) {
        StackElement element{};
        if (const Result read = stack_read(stack, argumentOf(element.data())); read != kHandedBack) return read;
        entry = entryOf<UserErrorEntry>(element);
        if (entry.number == userError) return kDone;
        // The next error's entry lies elementsBelow + 1 further down. At position 7 with 2
        // elements below, the step of 3 leads to 4; at position 4 with 4 below, 4 is less than 5
        // and this was the lowest error.
        if (stack->position < entry.elementsBelow + 1) return kHandedBack;
        if (moveDown(stack, static_cast<std::int16_t>(entry.elementsBelow + 1)) != kDone) return kHandedBack;
    }
}

// Marks a waiting or shown error as closed. An error that is not on the stack or is already closed
// counts as done, so closing twice does no harm. If the number is there more than once, only the
// uppermost is marked.
Result close(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    if (instance != kSpecialInstance) return Code::instanceNotSpecial;
    if (argument == kNoArgument) return Code::noArgument;
    const std::int16_t userError = recordAt<const NoticeCloseRequest>(argument).userError;
    if (const Result checked = checkNumber(userError); checked != kDone) return checked;
    const std::int16_t notice = classNoticeOf(userError);
    if (!isNotice(notice)) return Code::noticeRange;
    StackHeader* stack = stackOf(notice);
    if (stack->count == 0) return kDone;
    UserErrorEntry entry{};
    const Result found = findEntry(stack, userError, entry);
    if (found == kHandedBack) return kDone;
    if (found != kDone) return found;
    if ((entry.flags & EntryFlag::closed) != 0) return kDone;
    entry.flags |= EntryFlag::closed;
    // This is the value showUserError takes for a sender without an answer routine; a closed
    // error's sender is no longer answered.
    entry.answer.answerRoutine = kNobodyAnswered;
    StackElement element = elementOf(entry);
    // Writes at the position where findEntry stopped, so nothing may move the stack in between.
    if (const Result written = stack_write(stack, argumentOf(element.data())); written != kDone) return written;
    // An error further down is only marked, and process passes over it when its turn comes. Only
    // the top one concerns the machine now, so only then is the close input fed.
    if (stack->position != stack->count - 1) return kDone;
    const Result closed = feedMachine(entry.notice, NoticeInput::close, kNoArgument);
    return isFailure(closed) ? closed : kDone;
}

}  // namespace

namespace detail {

Result notice_storeUserError(const MachineContext* context, Argument argument) {
    return report(store(context, argument), kStoreName, context->instance, argument);
}

// The argument is not used by the action itself and serves only the report; the same holds for
// process, terminate, delete and resume.
Result notice_startUserError(const MachineContext* context, Argument argument) {
    return report(start(context), kStartName, context->instance, argument);
}

Result notice_processUserError(const MachineContext* context, Argument argument) {
    return report(process(context), kProcessName, context->instance, argument);
}

Result notice_prepareUserError(const MachineContext* context, Argument argument) {
    return report(prepare(context, argument), kPrepareName, context->instance, argument);
}

Result notice_terminateUserError(const MachineContext* context, Argument argument) {
    return report(terminate(context), kTerminateName, context->instance, argument);
}

Result notice_deleteUserError(const MachineContext* context, Argument argument) {
    return report(deleteError(context), kDeleteName, context->instance, argument);
}

Result notice_resumeUserError(const MachineContext* context, Argument argument) {
    return report(resume(context), kResumeName, context->instance, argument);
}

}  // namespace detail

// kDone can also mean that the error was dropped for lack of room, so it is no proof that the
// error was shown.
Result notice_showUserError(Instance instance, Argument argument) {
    return report(showUserError(instance, argument), kShowUserErrorName, instance, argument);
}

Result notice_recoverEnd(Instance instance, Argument argument) {
    return report(recoverEnd(instance, argument), kRecoverEndName, instance, argument);
}

Result notice_closeUserError(Instance instance, Argument argument) {
    return report(close(instance, argument), kCloseName, instance, argument);
}

}  // namespace input
