// The condition interpreter: syntax check and evaluation of terms.

#include "paramdb/protection/protection_interpreter.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "paramdb/units/unit.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "paramdb/units/unit_representation.h"

namespace paramdb {

namespace {

using kernel::Result;

// Steps of the evaluation answer this value to go on. Evaluation::run stops at any other result
// and returns it, so a step must not pass on a different success code.
constexpr Result kOk = kernel::kDone;

// The token at `position`, or nullptr past the end of the term or for a
// missing reference.
const TokenRecord* tokenAt(ConditionTerm term, std::size_t position) {
    // The walks count positions upwards without a bound of their own and rely on this nullptr to
    // stop at a term that lacks END_OF_TERM.
    return position < term.size() ? term[position] : nullptr;
}

// These range tests depend on the order of the token codes: a new code placed between OPERAND_0
// and WORD_3 would be taken for an operand.
constexpr bool isOperandToken(std::uint8_t code) { return code >= Token::OPERAND_0 && code <= Token::WORD_3; }
constexpr bool isValueTableToken(std::uint8_t code) {
    return code >= Token::INT16_TABLE && code <= Token::FIXED_TABLE;
}
constexpr bool isTextTableToken(std::uint8_t code) {
    return code == Token::STRING_TABLE || code == Token::LONG_STRING_TABLE;
}
// Every code other than the two short text codes gets the long limit, so callers ask only for text
// tokens.
constexpr std::size_t textLimit(std::uint8_t code) {
    return code == Token::STRING || code == Token::STRING_TABLE ? kTextCharacters : kLongTextCharacters;
}

// The operand of a token, or nullptr when the record holds another one.
template <typename Operand>
const Operand* operandOf(const TokenRecord& token) {
    return std::get_if<Operand>(&token.operand);
}

// --- Syntax check ---

class SyntaxWalk {
public:
    // The walk follows the tokens once in order and tracks only how many values the stack would
    // hold, never the values. Terms are postfix: condition IF then-values THEN else-values ELSE,
    // where ELSE closes the construct. Both parts are walked, and they must leave equally many
    // values, so that one depth holds whichever part runs later. `expected` is the number of
    // values the whole term must leave, `allowed` the mask of operand bits it may use.
    SyntaxWalk(std::uint8_t expected, std::uint8_t allowed) : expected_(expected), allowed_(allowed) {}

    // Answers true at END_OF_TERM when the term is whole; false otherwise.
    bool walk(ConditionTerm term) {
        for (std::size_t position = 0;; ++position) {
            const TokenRecord* token = tokenAt(term, position);
            if (token == nullptr) {
                return false;
            }
            if (token->code == Token::END_OF_TERM) {
                // A whole term has closed each IF with its ELSE, has no condition chain waiting
                // for its IF or ELSIF, and leaves exactly the expected number of values.
                return open_ == 0 && current().chainBase < 0 && depth_ == expected_;
            }
            if (!step(*token)) {
                return false;
            }
        }
    }

    SyntaxFindings findings() const {
        // The depth is reported in one byte and clipped instead of wrapped: a term that needs 300
        // slots reports 255, not 44.
        constexpr int kLargestReported = 255;
        return {static_cast<std::uint8_t>(std::min(maximumDepth_, kLargestReported)), used_};
    }

private:
    // The part decides which token may close it: Then accepts THEN, Else accepts ELSIF or ELSE,
    // and Term accepts none of the three.
    enum class Part : std::uint8_t { Term, Then, Else };

    // The term itself (index 0) or an open construct.
    struct Level {
        Part part;
        int base;        // depth below the construct's values
        int thenValues;  // values of the first then-part; -1 before its THEN
        int chainBase;   // depth below the open condition chain; -1 none
    };

    Level& current() { return levels_[open_]; }

    // Answers true in every case so that a step can chain it with && after its own checks. This is
    // the one place where the maximum depth grows.
    bool push(int values) {
        depth_ += values;
        maximumDepth_ = std::max(maximumDepth_, depth_);
        return true;
    }

    bool pop(int values) {
        // Checked before subtracting, so the depth never becomes negative.
        if (depth_ < values) {
            return false;
        }
        depth_ -= values;
        return true;
    }

    // A condition part: one value taken at the base of its chain.
    bool takeCondition() {
        if (!pop(1)) {
            return false;
        }
        // The first condition of a chain fixes the base and each later one must come back to it.
        // If the first is taken from depth 3, the base is 2, and the next must again leave 2.
        // Evaluation may jump over the later conditions, so the stack has to look the same with or
        // without them.
        Level& level = current();
        if (level.chainBase < 0) {
            level.chainBase = depth_;
        }
        return level.chainBase == depth_;
    }

    bool closeChain() {
        // The token that closes a chain takes the last condition itself; a single condition before
        // IF is a chain of one.
        const bool whole = takeCondition();
        current().chainBase = -1;
        return whole;
    }

    bool openConstruct() {
        // The bound is tested before open_ is raised. levels_ has one entry more than the allowed
        // constructs, because index 0 is the term itself.
        if (!closeChain() || open_ == kMaximumOpenConstructs) {
            return false;
        }
        // The base is the depth after the condition has been taken, so the values of the parts are
        // counted without it.
        levels_[++open_] = {Part::Then, depth_, -1, -1};
        return true;
    }

    bool elseIf() {
        // Once its condition is taken, the depth must be back at the base: an else-part that goes
        // on with ELSIF may leave no values of its own.
        if (current().part != Part::Else || !closeChain() || depth_ != current().base) {
            return false;
        }
        // Base and thenValues are kept, so the next then-part is still measured against the first
        // one. The same single ELSE closes the whole construct.
        current().part = Part::Then;
        return true;
    }

    // The values a then-part or else-part leaves, measured against the
    // first then-part.
    bool partValuesAgree() {
        Level& level = current();
        const int values = depth_ - level.base;
        if (level.chainBase >= 0) {
            return false;
        }
        // With base 2, a first then-part that ends at depth 3 sets the count to 1. An else-part
        // that ends at depth 4 leaves 2 values and is refused.
        if (level.thenValues < 0) {
            level.thenValues = values;
        }
        return level.thenValues == values;
    }

    bool then() {
        if (current().part != Part::Then || !partValuesAgree()) {
            return false;
        }
        // The else-part runs instead of the then-part, not after it, so counting starts again from
        // the base.
        depth_ = current().base;
        current().part = Part::Else;
        return true;
    }

    bool closeConstruct() {
        if (current().part != Part::Else || !partValuesAgree()) {
            return false;
        }
        // The depth stays at base plus the agreed count, which is what either part leaves, and the
        // enclosing level continues from there.
        --open_;
        return true;
    }

    bool operand(std::uint8_t code) {
        const std::uint8_t bit = operandBit(code);
        if ((allowed_ & bit) == 0) {
            return false;
        }
        // Collected for the findings, so the caller of the check learns which operands the term
        // reads.
        used_ |= bit;
        return push(1);
    }

    bool call(const TokenRecord& token) {
        const CallOperand* call = operandOf<CallOperand>(token);
        // Arguments are taken before results are added, as the routine writes its results over its
        // arguments: two arguments and one result lower the depth by 1.
        return call != nullptr && call->routine != nullptr && pop(call->argumentCount) && push(call->resultCount);
    }

    bool text(const TokenRecord& token) {
        const TextOperand* text = operandOf<TextOperand>(token);
        // An empty text may come without characters; any other needs the pointer, since evaluation
        // copies from it.
        return text != nullptr && text->length <= textLimit(token.code) &&
               (text->length == 0 || text->characters != nullptr) && push(1);
    }

    // A table token replaces the index on top by the entry.
    bool table(const TokenRecord& token) {
        const TableOperand* table = operandOf<TableOperand>(token);
        if (table == nullptr || (table->entryCount > 0 && table->table == nullptr) || depth_ < 1) {
            return false;
        }
        // One index goes and one entry comes, so the depth does not change. The index value is
        // known only at evaluation and is tested in tableEntry.
        return !isTextTableToken(token.code) || table->entrySize <= textLimit(token.code);
    }

    bool parameterRead(const TokenRecord& token) {
        const ParameterReadOperand* read = operandOf<ParameterReadOperand>(token);
        return read != nullptr && read->valueType <= TermKind::LongText && push(1);
    }

    bool step(const TokenRecord& token) {
        switch (token.code) {
        case Token::IF: return openConstruct();
        case Token::ANDIF:
        case Token::ORIF: return takeCondition();
        case Token::ELSIF: return elseIf();
        case Token::THEN: return then();
        case Token::ELSE: return closeConstruct();
        case Token::CALL: return call(token);
        case Token::GET_PARAMETER: return parameterRead(token);
        case Token::PUT_PARAMETER: return operandOf<ParameterWriteOperand>(token) != nullptr && pop(1);
        // A conversion works on the top slot in place and needs a value there, but changes no
        // depth.
        case Token::CONVERT: return operandOf<ConvertOperand>(token) != nullptr && depth_ >= 1;
        case Token::INT16: return operandOf<std::int16_t>(token) != nullptr && push(1);
        case Token::INT32: return operandOf<std::int32_t>(token) != nullptr && push(1);
        case Token::DOUBLE: return operandOf<double>(token) != nullptr && push(1);
        case Token::FIXED: return operandOf<kernel::FixedPoint>(token) != nullptr && push(1);
        case Token::STRING:
        case Token::LONG_STRING: return text(token);
        case Token::SAVE:
            saved_ = true;
            return pop(1);
        // Accepted only when a SAVE stands earlier in the token order.
        case Token::RESTORE: return saved_ && push(1);
        default: break;
        }
        if (isValueTableToken(token.code) || isTextTableToken(token.code)) {
            return table(token);
        }
        return isOperandToken(token.code) && operand(token.code);
    }

    int expected_;
    std::uint8_t allowed_;
    std::uint8_t used_ = 0;
    int depth_ = 0;
    int maximumDepth_ = 0;
    bool saved_ = false;
    std::size_t open_ = 0;
    // Level 0 has part Term, which makes THEN, ELSIF and ELSE outside a construct fail.
    std::array<Level, kMaximumOpenConstructs + 1> levels_{{{Part::Term, 0, -1, -1}}};
};

// --- Evaluation ---

TermValue textSlot(std::uint8_t kind, const char* characters, std::size_t length) {
    // Text slots hold the length in byte 0 and the characters from byte 1, without a terminator.
    // The length is not tested here; callers compare it with textLimit first.
    TermValue slot{kind, {}};
    slot.value[0] = static_cast<std::uint8_t>(length);
    std::memcpy(slot.value.data() + 1, characters, length);
    return slot;
}

std::uint8_t kindOfTable(std::uint8_t code) {
    switch (code) {
    case Token::INT16_TABLE: return TermKind::Int16;
    case Token::INT32_TABLE: return TermKind::Int32;
    case Token::DOUBLE_TABLE: return TermKind::Double;
    case Token::FIXED_TABLE: return TermKind::FixedPoint;
    case Token::STRING_TABLE: return TermKind::Text;
    // Stands for LONG_STRING_TABLE; tableEntry is reached with table codes only.
    default: return TermKind::LongText;
    }
}

class Evaluation {
public:
    // A stack machine over the caller's data: tokens run in order, each takes its values from the
    // top of the stack and pushes its result, and only skipPast moves the position otherwise.
    // Stack, operands and words are held by reference and must outlive the object. Bounds and
    // operand types are tested again here, so a term that does not fit ends in kTermError.
    Evaluation(ConditionTerm term, ResultStack& stack, const OperandSlots& operands, const InputWords& words)
        : term_(term), stack_(stack), operands_(operands), words_(words) {}

    Result run() {
        for (;;) {
            // The position already points behind the token while it is executed, so a skip starts
            // its search at the following token.
            const TokenRecord* token = tokenAt(term_, position_++);
            if (token == nullptr) {
                return kTermError;
            }
            if (token->code == Token::END_OF_TERM) {
                return kernel::kHandedBack;
            }
            if (const Result failure = execute(*token); failure != kOk) {
                return failure;
            }
        }
    }

private:
    Result push(const TermValue& value) {
        // The stack has a fixed size given by the caller; a full one ends the term.
        if (depth_ == stack_.size()) {
            return kTermError;
        }
        stack_[depth_++] = value;
        return kOk;
    }

    Result pop(TermValue* value) {
        if (depth_ == 0) {
            return kTermError;
        }
        *value = stack_[--depth_];
        return kOk;
    }

    Result popTruth(bool* truth) {
        TermValue value{};
        if (const Result failure = pop(&value); failure != kOk) {
            return failure;
        }
        // Conditions must be 16-bit values, the kind the comparison routines leave. Any value
        // other than 0 counts as true.
        if (value.kind != TermKind::Int16) {
            return kTermError;
        }
        *truth = valueIn<std::int16_t>(value) != 0;
        return kOk;
    }

    // Moves past the next token of one of `codes`. With `passNested` a
    // construct that opens on the way is passed as a whole.
    Result skipPast(std::initializer_list<std::uint8_t> codes, bool passNested) {
        for (;;) {
            const TokenRecord* token = tokenAt(term_, position_);
            if (token == nullptr || token->code == Token::END_OF_TERM) {
                return kTermError;
            }
            // Without this, the THEN or ELSE of an inner construct would be taken for the one that
            // belongs to the construct being skipped.
            if (passNested && token->code == Token::IF) {
                const std::size_t opening = position_;
                interpreter_skipTerm(term_, &position_);
                // interpreter_skipTerm leaves the position alone when it finds no matching ELSE.
                // On success it stands on that ELSE, and the increment below steps over it.
                if (position_ == opening) {
                    return kTermError;
                }
            } else if (std::find(codes.begin(), codes.end(), token->code) != codes.end()) {
                ++position_;
                return kOk;
            }
            ++position_;
        }
    }

    // THEN ends the then-part, so the token behind it is the first of the else-part.
    Result skipToElsePart() { return skipPast({Token::THEN}, true); }

    Result condition(std::uint8_t code) {
        bool truth = false;
        if (const Result failure = popTruth(&truth); failure != kOk) {
            return failure;
        }
        switch (code) {
        // A false ANDIF decides the whole chain, whatever conditions follow. In `a ANDIF b IF x
        // THEN y ELSE` with a = 0, the first skip goes past IF, the second past THEN, and y runs
        // without b being evaluated.
        case Token::ANDIF:
            if (!truth) {
                const Result failure = skipPast({Token::IF, Token::ELSIF}, false);
                return failure != kOk ? failure : skipToElsePart();
            }
            return kOk;
        // A true ORIF also decides the chain: the skip goes past the closing IF or ELSIF, straight
        // to the then-part. A false one lets the next condition decide.
        case Token::ORIF: return truth ? skipPast({Token::IF, Token::ELSIF}, false) : kOk;
        // IF and ELSIF take the last condition of the chain: true runs on into the then-part,
        // false goes to the else-part.
        default: return truth ? kOk : skipToElsePart();
        }
    }

    Result call(const CallOperand& call) {
        // The argument count is compared first because the depths are unsigned; the subtraction
        // after it could otherwise wrap around.
        if (call.routine == nullptr || call.argumentCount > depth_ ||
            depth_ - call.argumentCount + call.resultCount > stack_.size()) {
            return kTermError;
        }
        // The routine gets the address of its earliest argument and works in place. At depth 5
        // with two arguments and one result it starts at slot 3, leaves its result there, and the
        // depth becomes 4.
        const std::size_t first = depth_ - call.argumentCount;
        if (const Result result = call.routine(&stack_[first]); kernel::isFailure(result)) {
            return result;
        }
        depth_ = first + call.resultCount;
        return kOk;
    }

    Result readParameter(const ParameterReadOperand& read) {
        TermValue slot{read.valueType, {}};
        const bool text = isText(read.valueType);
        // The value is read straight into the slot. Text goes one byte further on, which keeps
        // byte 0 free for the length.
        kernel::ParameterReadAccess access{read.valueType, read.unit, read.element,
                                           static_cast<std::uint16_t>(text ? kLongTextCharacters : sizeof(double)),
                                           0, 0, 0, slot.value.data() + (text ? 1 : 0)};
        if (const Result result = parameterGetValue(read.screenParameter, access); kernel::isFailure(result)) {
            return result;
        }
        if (text) {
            // The length byte is set after the read and capped at the room that was offered.
            slot.value[0] = static_cast<std::uint8_t>(std::min<std::size_t>(access.length, kLongTextCharacters));
        }
        return push(slot);
    }

    Result placeParameter(const ParameterWriteOperand& write) {
        TermValue slot{};
        if (const Result failure = pop(&slot); failure != kOk) {
            return failure;
        }
        const bool text = isText(slot.kind);
        // Kind and length come from the slot, not from the token. For text the address skips the
        // length byte and that byte gives the length.
        ParameterPlaceAccess access{slot.kind,
                                    write.unit,
                                    write.attribute,
                                    write.element,
                                    slot.value.data() + (text ? 1 : 0),
                                    static_cast<std::uint16_t>(text ? slot.value[0] : representationSize(slot.kind)),
                                    0};
        const Result result = parameterPlace(write.screenParameter, access);
        // Any result that is no failure is turned into kOk, because run would stop at another
        // success code.
        return kernel::isFailure(result) ? result : kOk;
    }

    Result convert(const ConvertOperand& convert) {
        if (depth_ == 0) {
            return kTermError;
        }
        TermValue& top = stack_[depth_ - 1];
        // Equal units alone are not enough: a value of another kind still has to go through the
        // conversion.
        if (convert.sourceUnit == convert.targetUnit && top.kind == convert.targetKind) {
            return kOk;
        }
        // Converted into a slot of its own, so source and target do not overlap and the top keeps
        // its value if the conversion fails.
        TermValue converted{convert.targetKind, {}};
        UnitConversion conversion{
            convert.targetUnit, top.kind, convert.targetKind, top.value.data(), converted.value.data(), 0};
        if (const Result result = unit_convert(convert.sourceUnit, kernel::argumentOf(&conversion));
            kernel::isFailure(result)) {
            return result;
        }
        top = converted;
        return kOk;
    }

    Result tableEntry(std::uint8_t code, const TableOperand& table) {
        TermValue index{};
        if (const Result failure = pop(&index); failure != kOk) {
            return failure;
        }
        // A negative index becomes a very large unsigned number, so the one comparison with
        // entryCount refuses it too: -1 fails just like an index past the end.
        const auto entry = static_cast<std::size_t>(valueIn<std::int16_t>(index));
        if (index.kind != TermKind::Int16 || entry >= table.entryCount ||
            (isTextTableToken(code) && table.entrySize > textLimit(code))) {
            return kTermError;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(table.table);
        const std::uint8_t kind = kindOfTable(code);
        if (isTextTableToken(code)) {
            // Text entries have a fixed width: with entrySize 8, entry 2 starts at byte 16. The
            // slot's length is that full width, including any filler at the end of the entry.
            return push(textSlot(kind, reinterpret_cast<const char*>(bytes + entry * table.entrySize),
                                 table.entrySize));
        }
        TermValue slot{kind, {}};
        // For value tables the step between entries is the size of the kind; entrySize is not
        // consulted.
        const std::size_t size = representationSize(kind);
        std::memcpy(slot.value.data(), bytes + entry * size, size);
        return push(slot);
    }

    template <typename T>
    Result pushConstant(const TokenRecord& token, std::uint8_t kind) {
        const T* constant = operandOf<T>(token);
        return constant != nullptr ? push(slotOf(kind, *constant)) : kTermError;
    }

    Result pushText(const TokenRecord& token) {
        const TextOperand* text = operandOf<TextOperand>(token);
        // Tested before the copy, as textSlot relies on the length fitting the slot.
        if (text == nullptr || text->length > textLimit(token.code)) {
            return kTermError;
        }
        return push(textSlot(token.code == Token::STRING ? TermKind::Text : TermKind::LongText, text->characters,
                             text->length));
    }

    // Runs a token whose operand must be of type Operand.
    template <typename Operand>
    Result with(const TokenRecord& token, Result (Evaluation::*handler)(const Operand&)) {
        const Operand* operand = operandOf<Operand>(token);
        return operand != nullptr ? (this->*handler)(*operand) : kTermError;
    }

    Result execute(const TokenRecord& token) {
        switch (token.code) {
        case Token::IF:
        case Token::ANDIF:
        case Token::ORIF:
        case Token::ELSIF: return condition(token.code);
        // THEN is executed only when a then-part has run to its end, so everything up to the
        // closing ELSE is skipped, further ELSIF parts included.
        case Token::THEN: return skipPast({Token::ELSE}, true);
        // Reached at the end of an else-part, where the values already lie on the stack.
        case Token::ELSE: return kOk;
        case Token::CALL: return with(token, &Evaluation::call);
        case Token::GET_PARAMETER: return with(token, &Evaluation::readParameter);
        case Token::PUT_PARAMETER: return with(token, &Evaluation::placeParameter);
        case Token::CONVERT: return with(token, &Evaluation::convert);
        case Token::INT16: return pushConstant<std::int16_t>(token, TermKind::Int16);
        case Token::INT32: return pushConstant<std::int32_t>(token, TermKind::Int32);
        case Token::DOUBLE: return pushConstant<double>(token, TermKind::Double);
        case Token::FIXED: return pushConstant<kernel::FixedPoint>(token, TermKind::FixedPoint);
        case Token::STRING:
        case Token::LONG_STRING: return pushText(token);
        case Token::SAVE: return pop(&saved_);
        // The saved value is kept, so it can be pushed several times after one SAVE; a new SAVE
        // replaces it.
        case Token::RESTORE: return push(saved_);
        default: break;
        }
        if (isValueTableToken(token.code) || isTextTableToken(token.code)) {
            const TableOperand* table = operandOf<TableOperand>(token);
            return table != nullptr ? tableEntry(token.code, *table) : kTermError;
        }
        if (token.code >= Token::OPERAND_0 && token.code <= Token::OPERAND_3) {
            // The distance from OPERAND_0 is the index, so the codes must stay consecutive and in
            // the order of the slots.
            return push(operands_[token.code - Token::OPERAND_0]);
        }
        if (token.code >= Token::WORD_0 && token.code <= Token::WORD_3) {
            // Input words enter as 16-bit values and can therefore serve directly as conditions.
            return push(slotOf(TermKind::Int16, words_[token.code - Token::WORD_0]));
        }
        return kTermError;
    }

    ConditionTerm term_;
    ResultStack& stack_;
    const OperandSlots& operands_;
    const InputWords& words_;
    std::size_t position_ = 0;
    std::size_t depth_ = 0;
    TermValue saved_{TermKind::Int16, {}};
};

}  // namespace

Result interpreter_checkSyntax(ConditionTerm term, std::uint8_t expectedResults, std::uint8_t allowedOperands,
                               SyntaxFindings* findings) {
    // The findings are written only when the term is accepted; after kTermError the caller's
    // structure is unchanged.
    SyntaxWalk walk(expectedResults, allowedOperands);
    if (!walk.walk(term)) {
        return kTermError;
    }
    *findings = walk.findings();
    return kernel::kHandedBack;
}

Result interpreter_evaluate(ConditionTerm term, ResultStack& results, const OperandSlots& operands,
                            const InputWords& words) {
    // Results start at slot 0 of `results`. Their number is not returned; it is the count the term
    // was checked against. After a failure the stack may hold intermediate values, and parameters
    // already placed are not taken back here.
    return Evaluation(term, results, operands, words).run();
}

void interpreter_skipTerm(ConditionTerm term, std::size_t* position) {
    // The position is expected on the IF of the construct to pass. For IF IF ELSE ELSE the nesting
    // runs 1, 2, 1, 0, and the position ends on the second ELSE, not behind it.
    int nesting = 0;
    for (std::size_t at = *position;; ++at) {
        const TokenRecord* token = tokenAt(term, at);
        if (token == nullptr || token->code == Token::END_OF_TERM) {
            return;
        }
        if (token->code == Token::IF) {
            ++nesting;
        } else if (token->code == Token::ELSE && --nesting == 0) {
            *position = at;
            return;
        }
    }
}

}  // namespace paramdb
