/*
 * Answers a drain event by building a result record that repeats the event's kind, first and last
 * and sending it to the store under the event's parameter, either without a value or with a 16-bit
 * value and an answer code.
 */
#include "extension/rules/rule_answers.h"

#include <cstring>

#include "extension/rules/rules.h"
#include "paramdb/store/userbase.h"

namespace extension {

kernel::Result rules_sendAnswer(const paramdb::DrainEvent& event) {
    const paramdb::DrainResult answer{event.kind, event.first, event.last, 0, 0, nullptr, nullptr, 0, 0, 0};
    return paramdb::userbase_sendResult(event.parameter, kernel::argumentOf(&answer));
}

namespace rules {

// A proposal of -5 in rules_checkLowerBound, for example, arrives here as value 4 with class 2 and
// code 1.
kernel::Result answerCheck(const paramdb::DrainEvent& event, std::int16_t value, AnswerCode answerCode) {
    // The record points at this function's own copy of the value, so that pointer holds only until
    // the function returns.
    const paramdb::DrainResult answer{event.kind,
                                      event.first,
                                      event.last,
                                      0,
                                      sizeof value,
                                      reinterpret_cast<const std::uint8_t*>(&value),
                                      nullptr,
                                      answerCode.resultClass,
                                      answerCode.code,
                                      0};
    return paramdb::userbase_sendResult(event.parameter, kernel::argumentOf(&answer));
}

}  // namespace rules
}  // namespace extension
