// Protection: installing the rules with the syntax check of their terms, and
// the three questions a rule answers: limits, default and check, with the
// conversions between the rule's unit and the order's.

#include "paramdb/protection/protection.h"

#include <algorithm>
#include <cstring>

#include "kernel/core/translator.h"
#include "paramdb/protection/protection_interpreter.h"
#include "paramdb/units/unit.h"
#include "paramdb/units/unit_representation.h"

namespace paramdb {

namespace {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

constexpr const char* kSource = "PROTECTI";
constexpr Result kOk = kernel::kDone;
constexpr std::int16_t kInstalled = -1;
// The rule count in the signed type of an instance, so that comparisons with negative instances
// come out right.
constexpr auto kRules = static_cast<Instance>(kRuleCount);

// What a rule's check term reads besides the proposed value.
namespace OperandUse {
enum : std::uint8_t {
    Default = 0x02,  // OPERAND_3
    Limits = 0x04,   // OPERAND_1 or OPERAND_2
};
}

struct RuleState {
    std::int16_t installed;  // kInstalled or 0
    // Found by the syntax check at installation, so that a check evaluates the limits and default
    // terms only when its own term reads them.
    std::uint8_t operandUse;
};

// The evaluation context is one set of globals: one evaluation at a time.
struct ProtectionState {
    std::int16_t installed;  // kInstalled after Init
    // The rule named last, which kCurrentInstance stands for; kWholeModule until a rule has been
    // named.
    Instance current;
    std::array<RuleState, kRuleCount> rules;
    OperandSlots operands;
    InputWords words;
    ResultStack results;
};

// Only a pointer to the table is kept, so a table given to protection_useRules must live as long
// as it is in use.
const ProtectionRuleTable* rules = &kProtectionRules;
ProtectionState state{0, kernel::kWholeModule, {}, {}, {}, {}};

// No range test here or in stateOf: a number from outside has to pass isRuleNumber first.
const ProtectionRule& ruleOf(Instance rule) { return (*rules)[static_cast<std::size_t>(rule)]; }
RuleState& stateOf(Instance rule) { return state.rules[static_cast<std::size_t>(rule)]; }
bool isRuleNumber(Instance rule) { return rule >= 0 && rule < kRules; }

// --- The form of a term ---

enum class TermForm : std::uint8_t { Absent, Call, Condition };

// The two flag bits that decide the form of one of a rule's three terms; with them the same code
// serves all three.
struct TermFlags {
    std::uint8_t call;
    std::uint8_t absent;
};
constexpr TermFlags kDefaultTerm{RuleFlag::DefaultCall, RuleFlag::NoDefault};
constexpr TermFlags kLimitsTerm{RuleFlag::LimitsCall, RuleFlag::NoLimits};
constexpr TermFlags kCheckTerm{RuleFlag::CheckCall, RuleFlag::NoCheck};

// A term with neither bit set is a condition. Absent is tested first, but installation has already
// refused rules that set both bits.
TermForm formOf(const ProtectionRule& rule, TermFlags flags) {
    if ((rule.flags & flags.absent) != 0) {
        return TermForm::Absent;
    }
    return (rule.flags & flags.call) != 0 ? TermForm::Call : TermForm::Condition;
}

// A count rather than a truth value: it is added to the number of results a term must leave.
std::uint8_t attributeResults(const ProtectionRule& rule) { return (rule.flags & RuleFlag::Attribute) != 0 ? 1 : 0; }

// --- Installation ---

bool isConsistent(const ProtectionRule& rule, TermFlags flags, const RuleTerm& term) {
    const bool absent = (rule.flags & flags.absent) != 0;
    const bool call = (rule.flags & flags.call) != 0;
    // A term cannot be absent and a call at once, and a call needs its target. The run function
    // relies on this when it dereferences the target without a test.
    return !(absent && call) && (!call || term.call != nullptr);
}

Result checkTermSyntax(const RuleTerm& term, TermForm form, std::uint8_t expected, std::uint8_t allowed,
                       Result failure, SyntaxFindings* findings) {
    *findings = {0, 0};
    // Absent terms and calls have nothing to parse and pass with empty findings.
    if (form != TermForm::Condition) {
        return kOk;
    }
    const Result checked = interpreter_checkSyntax(term.term, expected, allowed, findings);
    // The interpreter signals success with kHandedBack. The depth is limited here so that a later
    // evaluation fits into the result slots; a term that is too deep fails with the same code as a
    // syntax error.
    return checked == kernel::kHandedBack && findings->maximumDepth <= kResultSlots ? kOk : failure;
}

// Checks the flags first, then the three terms, and last whether the check term's operands can be
// supplied. The operand use is to be taken only when the answer is kOk.
Result validateRule(const ProtectionRule& rule, std::uint8_t* operandUse) {
    if (!isConsistent(rule, kDefaultTerm, rule.defaultTerm) || !isConsistent(rule, kLimitsTerm, rule.limitsTerm) ||
        !isConsistent(rule, kCheckTerm, rule.checkTerm)) {
        return ProtectionCode::inconsistentRule;
    }
    const std::uint8_t extra = attributeResults(rule);
    const TermForm defaultForm = formOf(rule, kDefaultTerm);
    const TermForm limitsForm = formOf(rule, kLimitsTerm);
    SyntaxFindings findings{};
    // A default term must leave one result, the limits and check terms two each, and an attribute
    // adds one to every term. Only the check term may read all operands, since only a check loads
    // them.
    Result failure = checkTermSyntax(rule.defaultTerm, defaultForm, 1 + extra, kWordOperands,
                                     ProtectionCode::defaultTermSyntax, &findings);
    if (failure == kOk) {
        failure = checkTermSyntax(rule.limitsTerm, limitsForm, 2 + extra, kWordOperands,
                                  ProtectionCode::limitsTermSyntax, &findings);
    }
    if (failure == kOk) {
        // The check term has to come last: all three calls share the findings, and the tests below
        // need those of the check term.
        failure = checkTermSyntax(rule.checkTerm, formOf(rule, kCheckTerm), 2 + extra, kAllOperands,
                                  ProtectionCode::checkTermSyntax, &findings);
    }
    if (failure != kOk) {
        return failure;
    }
    *operandUse = 0;
    if ((findings.usedOperands & operandBit(Token::OPERAND_3)) != 0) {
        *operandUse |= OperandUse::Default;
        // The operand is filled by evaluating the default term in the interpreter, so an absent
        // default or one that is a call cannot supply it.
        if (defaultForm != TermForm::Condition) {
            return ProtectionCode::inconsistentRule;
        }
    }
    // One bit covers both operands, because a single evaluation of the limits term yields both.
    if ((findings.usedOperands & (operandBit(Token::OPERAND_1) | operandBit(Token::OPERAND_2))) != 0) {
        *operandUse |= OperandUse::Limits;
        if (limitsForm != TermForm::Condition) {
            return ProtectionCode::inconsistentRule;
        }
    }
    return kOk;
}

Result installRule(Instance rule) {
    std::uint8_t operandUse = 0;
    if (const Result failure = validateRule(ruleOf(rule), &operandUse); failure != kOk) {
        return failure;
    }
    // Written only after the whole rule has passed, so a failed installation leaves the rule's
    // state as it was.
    stateOf(rule) = {kInstalled, operandUse};
    return kOk;
}

// Install and Remove: the module initialised, no argument, -2 or a rule.
Result checkRuleCall(Instance rule, Argument argument) {
    if (state.installed != kInstalled) {
        return ProtectionCode::notInitialised;
    }
    if (argument != kernel::kNoArgument) {
        return ProtectionCode::argumentNotAbsent;
    }
    return rule == kernel::kWholeModule || isRuleNumber(rule) ? kOk : ProtectionCode::ruleOutOfRange;
}

// Turns kCurrentInstance into the rule named last and remembers a newly named one; the whole
// module is passed through without being remembered. The number is stored untested, so callers
// must check the range of what they get back.
Instance takeRule(Instance instance) {
    if (instance == kernel::kCurrentInstance) {
        return state.current;
    }
    if (instance != kernel::kWholeModule) {
        state.current = instance;
    }
    return instance;
}

// --- Units and values ---

struct Units {
    std::int16_t rule;
    std::int16_t order;
};

// The first two cases give equal units on both sides, so a number of the same kind is copied
// without conversion and a text may pass. In the last case the rule's own unit can differ from the
// order's.
Units unitsOf(const ProtectionRule& rule, std::int16_t orderUnit) {
    switch (rule.unit) {
    case kNoUnitConversion: return {kernel::kNone, kernel::kNone};
    case kUnitOfTheOrder: return {orderUnit, orderUnit};
    default: return {rule.unit, orderUnit};
    }
}

// Moves a number from one unit and kind into another: unchanged when both
// agree, otherwise converted, relative to the reference when there is one.
Result moveNumber(std::int16_t from, std::int16_t to, std::uint8_t fromKind, const void* source, std::uint8_t toKind,
                  void* destination, const ElementReference& reference) {
    // Has to come before the copy below, which would otherwise let a text of equal unit and kind
    // through; texts go through moveText.
    if (isText(fromKind) || isText(toKind)) {
        return ProtectionCode::textNotConvertible;
    }
    // Both the unit and the kind must agree for the plain copy: an equal unit with a different
    // kind still goes through the conversion.
    if (from == to && fromKind == toKind) {
        std::memcpy(destination, source, representationSize(fromKind));
        return kOk;
    }
    Result result = kOk;
    if (reference.address != kNoReference) {
        // The order carries the reference as an address, which must point to a value of the
        // reference's value type.
        const auto* referenceValue = reinterpret_cast<const void*>(reference.address);
        UnitRelativeConversion conversion{
            reference.unit, to, reference.valueType, fromKind, toKind, referenceValue, source, destination, 0};
        result = unit_convertRelative(from, kernel::argumentOf(&conversion));
    } else {
        UnitConversion conversion{to, fromKind, toKind, source, destination, 0};
        result = unit_convert(from, kernel::argumentOf(&conversion));
    }
    // The particular failure of the conversion is replaced by one code of this module, and any
    // other answer counts as success.
    return kernel::isFailure(result) ? ProtectionCode::conversionFailed : kOk;
}

// A text passes only as it is: in the same unit and of the wanted kind.
// Answers the number of characters copied through `length`.
Result moveText(const Units& units, const TermValue& text, std::uint8_t wantedKind, std::uint8_t* destination,
                std::uint16_t* length) {
    // There is no conversion for texts, so a different unit or kind is refused before anything is
    // written.
    if (units.rule != units.order || text.kind != wantedKind) {
        return ProtectionCode::textNotConvertible;
    }
    *length = std::min<std::uint16_t>(text.value[0], kLargestElement);
    // The first byte of a text value is its length and the characters follow from byte 1. Neither
    // the length byte nor a terminator is copied, so the caller needs the length.
    std::memcpy(destination, text.value.data() + 1, *length);
    return kOk;
}

// The results land in the shared slots from 0 upwards, and the next evaluation overwrites them, so
// callers must take what they need before evaluating again. Success is turned from kHandedBack
// into kOk so that steps can be chained.
Result evaluate(const RuleTerm& term) {
    const Result result = interpreter_evaluate(term.term, state.results, state.operands, state.words);
    return result == kernel::kHandedBack ? kOk : result;
}

// The low byte of a result that must be a 16-bit value.
Result attributeOf(const TermValue& result, std::uint8_t* attribute) {
    if (result.kind != TermKind::Int16) {
        return ProtectionCode::attributeNotInt16;
    }
    std::int16_t value = 0;
    // Copied byte by byte because the value is held as raw bytes. A result of 0x0112 yields the
    // attribute 0x12.
    std::memcpy(&value, result.value.data(), sizeof value);
    *attribute = static_cast<std::uint8_t>(value);
    return kOk;
}

// --- Limit, GetDefault, Check ---

Result limit(const ProtectionRule& rule, const RuleState&, ParameterLimitOrder& order) {
    if (const Result failure = evaluate(rule.limitsTerm); failure != kOk) {
        return failure;
    }
    const Units units = unitsOf(rule, order.unit);
    // The limits are packed by the size of the order's value type, not the term's: for a two-byte
    // type they lie at bytes 0 and 2.
    const std::uint16_t size = representationSize(order.valueType);
    for (std::size_t i = 0; i < 2; ++i) {
        const TermValue& value = state.results[i];
        // Each limit is converted by itself, so after a failure the order may already hold the
        // first one.
        if (const Result failure = moveNumber(units.rule, units.order, value.kind, value.value.data(),
                                              order.valueType, order.limits.data() + i * size, order.reference);
            failure != kOk) {
            return failure;
        }
    }
    if (attributeResults(rule) != 0) {
        // The attribute follows the two limits and is therefore in slot 2.
        if (const Result failure = attributeOf(state.results[2], &order.attribute); failure != kOk) {
            return failure;
        }
    }
    // The result fields are set only after every step has succeeded; they repeat the order's own
    // unit, element and value type, since the limits were converted to these.
    order.result = 0;
    order.resultUnit = order.unit;
    order.resultElement = order.element;
    order.resultValueType = order.valueType;
    // Tells the caller that the order now holds the answer, in contrast to kOk, which an absent
    // limits term gives.
    return kernel::kHandedBack;
}

Result getDefault(const ProtectionRule& rule, const RuleState&, ParameterDefaultOrder& order) {
    if (const Result failure = evaluate(rule.defaultTerm); failure != kOk) {
        return failure;
    }
    const Units units = unitsOf(rule, order.unit);
    const TermValue& value = state.results[0];
    Result failure = kOk;
    if (isText(value.kind)) {
        // For a text the length is its number of characters; for a number, set below, it is 1.
        failure = moveText(units, value, order.valueType, order.value.data(), &order.length);
    } else {
        failure = moveNumber(units.rule, units.order, value.kind, value.value.data(), order.valueType,
                             order.value.data(), order.reference);
        order.length = 1;
    }
    if (failure == kOk && attributeResults(rule) != 0) {
        // A default term leaves a single value before the attribute, hence slot 1 here and slot 2
        // for limits and checks.
        failure = attributeOf(state.results[1], &order.attribute);
    }
    if (failure != kOk) {
        return failure;
    }
    order.result = 0;
    return kernel::kHandedBack;
}

// OPERAND_0: the proposed value in the rule's unit, of the order's kind.
Result loadProposedValue(const Units& units, const ParameterCheckOrder& order) {
    TermValue& operand = state.operands[0];
    // The kind stays that of the order; only the unit changes on the way in.
    operand.kind = order.valueType;
    if (!isText(order.valueType)) {
        // Runs opposite to the other conversions, from the order's unit to the rule's, so that the
        // term compares like with like.
        return moveNumber(units.order, units.rule, order.valueType, order.value, order.valueType,
                          operand.value.data(), order.reference);
    }
    if (units.rule != units.order) {
        return ProtectionCode::textNotConvertible;
    }
    const auto length = std::min<std::size_t>(order.length, kLargestElement);
    // Puts the length byte in front of the characters, the form moveText expects when the checked
    // text is handed back.
    operand.value[0] = static_cast<std::uint8_t>(length);
    std::memcpy(operand.value.data() + 1, order.value, length);
    return kOk;
}

// The limits into OPERAND_1 and OPERAND_2 (and OPERAND_3 with an attribute),
// the default into OPERAND_3, as far as the check term reads them.
Result loadRuleOperands(const ProtectionRule& rule, const RuleState& ruleState) {
    // Limits and default are evaluated one after the other into the same result slots, so the
    // limits have to be copied to the operands before the default term runs.
    if ((ruleState.operandUse & OperandUse::Limits) != 0) {
        if (const Result failure = evaluate(rule.limitsTerm); failure != kOk) {
            return failure;
        }
        // Results 0 and 1 go to operands 1 and 2, and an attribute, if the rule has one, to
        // operand 3.
        std::copy_n(state.results.begin(), 2 + attributeResults(rule), state.operands.begin() + 1);
    }
    if ((ruleState.operandUse & OperandUse::Default) != 0) {
        if (const Result failure = evaluate(rule.defaultTerm); failure != kOk) {
            return failure;
        }
        // Comes after the limits on purpose: when the check term reads OPERAND_3 it gets the
        // default, which replaces an attribute copied there above.
        state.operands[3] = state.results[0];
    }
    return kOk;
}

Result deliverCheckedValue(const Units& units, ParameterCheckOrder& order) {
    const TermValue& value = state.results[0];
    // The count for a number; moveText replaces it by the number of characters.
    order.resultCount = 1;
    if (isText(value.kind)) {
        return moveText(units, value, order.valueType, order.resultValue.data(), &order.resultCount);
    }
    return moveNumber(units.rule, units.order, value.kind, value.value.data(), order.valueType,
                      order.resultValue.data(), order.reference);
}

// The check term leaves the value in slot 0, the verdict in slot 1 and, with the attribute flag,
// the attribute in slot 2. Each step runs only if the ones before succeeded.
Result check(const ProtectionRule& rule, const RuleState& ruleState, ParameterCheckOrder& order) {
    const Units units = unitsOf(rule, order.unit);
    // Clears what the previous check left, since only the operands the term reads are loaded
    // below.
    state.operands = {};
    Result failure = loadProposedValue(units, order);
    if (failure == kOk) {
        failure = loadRuleOperands(rule, ruleState);
    }
    if (failure == kOk) {
        failure = evaluate(rule.checkTerm);
    }
    if (failure == kOk) {
        // The value is handed back whatever the verdict turns out to be, so the caller has to look
        // at the verdict to judge it.
        failure = deliverCheckedValue(units, order);
    }
    // Without an attribute from the rule, the order's own attribute is passed on unchanged.
    order.resultAttribute = order.attribute;
    if (failure == kOk && attributeResults(rule) != 0) {
        failure = attributeOf(state.results[2], &order.resultAttribute);
    }
    if (failure != kOk) {
        return failure;
    }
    const TermValue& verdict = state.results[1];
    if (verdict.kind != TermKind::Int16) {
        return ProtectionCode::verdictNotInt16;
    }
    std::memcpy(&order.verdict, verdict.value.data(), sizeof order.verdict);
    order.resultUnit = order.unit;
    order.resultElement = order.element;
    order.resultValueType = order.valueType;
    return kernel::kHandedBack;
}

// --- The common way of Limit, GetDefault and Check ---

// Module initialised, a rule (not all), installed, and an order.
Result enterRule(Instance instance, Argument argument, Instance* rule) {
    if (state.installed != kInstalled) {
        return ProtectionCode::notInitialised;
    }
    // Refused before takeRule. The whole module can still come back from there, when the current
    // rule is asked for before any has been named; the range test below then catches it.
    if (instance == kernel::kWholeModule) {
        return ProtectionCode::wholeModuleInstance;
    }
    *rule = takeRule(instance);
    if (!isRuleNumber(*rule)) {
        return ProtectionCode::ruleOutOfRange;
    }
    // May only follow the range test, because stateOf indexes the table with the number as it is.
    if (stateOf(*rule).installed != kInstalled) {
        return ProtectionCode::ruleNotInstalled;
    }
    return argument == kernel::kNoArgument ? ProtectionCode::orderMissing : kOk;
}

// Wraps the order in a subroutine call and lets the translator find the target, so the called
// routine receives the same order and its result is passed back as it is.
Result callStored(const kernel::CallTarget& call, Argument order) {
    kernel::SubroutineCall subroutine{call.callIdentifier, call.instance, order};
    return kernel::translator_callSubroutine(kernel::kCurrentInstance, kernel::argumentOf(&subroutine));
}

// What sets the three operations apart: the flags and the member that select their term, the
// answer for a rule without that term, and the function that evaluates a condition.
template <typename Order>
struct Operation {
    kernel::OperationName name;
    kernel::Method method;  // the operation itself, for the elements of per-element rules
    TermFlags flags;
    RuleTerm ProtectionRule::*term;
    Result withoutTerm;
    Result (*answer)(const ProtectionRule&, const RuleState&, Order&);
};

template <typename Order>
Result run(const Operation<Order>& operation, Instance instance, Argument argument) {
    // Every outcome leaves through this, including kOk and kHandedBack, so that results are
    // reported in one place under the operation's name.
    const auto failed = [&](Result failure) { return kernel::report(failure, operation.name, instance, argument); };
    Instance ruleNumber = 0;
    if (const Result failure = enterRule(instance, argument, &ruleNumber); failure != kOk) {
        return failed(failure);
    }
    const ProtectionRule& rule = ruleOf(ruleNumber);
    Order& order = kernel::recordAt<Order>(argument);
    // Element 0 belongs to the rule itself and element n to the rule n places further on: rule 40
    // with element 3 is answered by rule 43.
    if ((rule.flags & RuleFlag::PerElement) != 0 && order.element != 0) {
        const int elementRule = ruleNumber + order.element;
        // Goes through the public operation, so the other rule must be installed itself and
        // becomes the current one. The element in the order stays 3, so rule 43 must not carry the
        // per-element flag too, or it would pass the order on to rule 46.
        return failed(elementRule < kRules ? operation.method(static_cast<Instance>(elementRule), argument)
                                           : ProtectionCode::ruleOutOfRange);
    }
    switch (formOf(rule, operation.flags)) {
    // For limits and checks this is kOk and the order stays untouched; for a default it is a
    // failure.
    case TermForm::Absent: return failed(operation.withoutTerm);
    case TermForm::Call: return failed(callStored(*(rule.*operation.term).call, argument));
    case TermForm::Condition: break;
    }
    // Set only for conditions, and before any evaluation: the terms read these words, including
    // the limits and default terms that a check evaluates for its operands.
    state.words = {static_cast<std::int16_t>(order.element), order.unit, order.attribute, order.screenParameter};
    return failed(operation.answer(rule, stateOf(ruleNumber), order));
}

}  // namespace

// Leaves the rule states alone. They describe the table they were installed from, so a new table
// has to be followed by Init and Install.
void protection_useRules(const ProtectionRuleTable& table) { rules = &table; }

Result protection_init(Instance instance, Argument argument) {
    const kernel::OperationName name{kSource, "Protection - Init"};
    if (instance != kernel::kWholeModule) {
        return kernel::report(ProtectionCode::initNotForModule, name, instance, argument);
    }
    if (argument != kernel::kNoArgument) {
        return kernel::report(ProtectionCode::argumentNotAbsent, name, instance, argument);
    }
    // Init can be repeated: it drops every installation and the current rule, but keeps the table
    // in use. Install, Remove and the three questions are refused until it has run.
    state.rules.fill({0, 0});
    state.current = kernel::kWholeModule;
    state.installed = kInstalled;
    return kOk;
}

Result protection_install(Instance instance, Argument argument) {
    const kernel::OperationName name{kSource, "Protection - Install"};
    const Instance rule = takeRule(instance);
    if (const Result failure = checkRuleCall(rule, argument); failure != kOk) {
        return kernel::report(failure, name, instance, argument);
    }
    if (rule != kernel::kWholeModule) {
        // A rule named by itself must not be installed already, whereas installing the whole
        // module skips such rules silently.
        if (stateOf(rule).installed == kInstalled) {
            return kernel::report(ProtectionCode::ruleInstalled, name, instance, argument);
        }
        // Reports the resolved number as the argument, which shows the rule even when the call
        // named only the current one.
        return kernel::report(installRule(rule), name, instance, rule);
    }
    // A rule that fails stays not installed; the others install all the same.
    Result first = kOk;
    for (Instance each = 0; each < kRules; ++each) {
        if (stateOf(each).installed != kInstalled) {
            const Result failure = kernel::report(installRule(each), name, instance, each);
            // Every failure is reported, but only the first is answered. A result of kOk never
            // hides a failure found earlier.
            first = first == kOk ? failure : first;
        }
    }
    return first;
}

Result protection_remove(Instance instance, Argument argument) {
    const kernel::OperationName name{kSource, "Protection - Remove"};
    const Instance rule = takeRule(instance);
    if (const Result failure = checkRuleCall(rule, argument); failure != kOk) {
        return kernel::report(failure, name, instance, argument);
    }
    // Removing everything succeeds even when nothing is installed; a single rule must be installed
    // to be removed.
    if (rule == kernel::kWholeModule) {
        state.rules.fill({0, 0});
        return kOk;
    }
    if (stateOf(rule).installed != kInstalled) {
        return kernel::report(ProtectionCode::ruleNotInstalled, name, instance, argument);
    }
    // The operand use may stay behind: enterRule refuses the rule before it is read, and the next
    // installation replaces it.
    stateOf(rule).installed = 0;
    return kOk;
}

// Fills the places of the method table for which this module has no operation.
Result protection_error(Instance instance, Argument argument) {
    return kernel::report(ProtectionCode::noOperation, {kSource, "Protection - Error"}, instance, argument);
}

Result protection_limit(Instance instance, Argument argument) {
    // A rule without a limits term answers kOk, so a caller must not read limits from the order
    // unless it gets kHandedBack.
    static constexpr Operation<ParameterLimitOrder> kLimit{{kSource, "Protection - Limit"},
                                                           protection_limit,
                                                           kLimitsTerm,
                                                           &ProtectionRule::limitsTerm,
                                                           kOk,
                                                           limit};
    return run(kLimit, instance, argument);
}

Result protection_getDefault(Instance instance, Argument argument) {
    // The only one of the three that treats a missing term as an error, because there is no value
    // to give.
    static constexpr Operation<ParameterDefaultOrder> kGetDefault{{kSource, "Protection - GetDefault"},
                                                                  protection_getDefault,
                                                                  kDefaultTerm,
                                                                  &ProtectionRule::defaultTerm,
                                                                  ProtectionCode::noDefaultTerm,
                                                                  getDefault};
    return run(kGetDefault, instance, argument);
}

Result protection_check(Instance instance, Argument argument) {
    // A rule without a check term answers kOk and leaves the verdict and result value of the order
    // unset.
    static constexpr Operation<ParameterCheckOrder> kCheck{{kSource, "Protection - Check"},
                                                           protection_check,
                                                           kCheckTerm,
                                                           &ProtectionRule::checkTerm,
                                                           kOk,
                                                           check};
    return run(kCheck, instance, argument);
}

namespace {

// Entries 3 to 5 hold protection_error so that the three questions keep positions 6 to 8; the
// order of the entries must not change.
constexpr std::array<kernel::Method, 9> kProtectionSlots{
    protection_init,  protection_install, protection_remove,     protection_error,  protection_error,
    protection_error, protection_limit,   protection_getDefault, protection_check};

}  // namespace

const kernel::ModuleDescriptor protectionDescriptor =
    kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, kProtectionSlots);

}  // namespace paramdb
