#pragma once
// The calling convention that every framework method follows, the records of
// the answer-later convention, and the one place where a failing operation
// reports its code to the error store.
//
// A method takes a 16-bit instance and one pointer-sized argument (a value or
// the address of an argument record) and answers a signed 16-bit result:
// below 100 success, 100 and above a failure. Codes from 1000 to 29999 are
// reported to the error store by the operation that detects them and again by
// every framework operation that hands them on, each under its own label.

#include <cstdint>
#include <source_location>

namespace kernel {

using Instance = std::int16_t;
using Argument = std::intptr_t;
using Result = std::int16_t;
using Method = Result (*)(Instance instance, Argument argument);

// Instance numbers with a meaning of their own.
inline constexpr Instance kCurrentInstance = -1;
inline constexpr Instance kWholeModule = -2;
inline constexpr Instance kSpecialInstance = -4;
// "None" in tables and records: no queue, no semaphore, no list, no
// association, and the pool of a static message block.
inline constexpr Instance kNone = -6;

// The argument of a call that passes no record.
inline constexpr Argument kNoArgument = -1;
// An empty 32-bit link or absent address.
inline constexpr std::intptr_t kEmptyLink = -3;

// Results below 100.
inline constexpr Result kDone = 0;
inline constexpr Result kHandedBack = 1;
inline constexpr Result kGoesOnLater = 4;
inline constexpr Result kAnswerFollows = 6;

constexpr bool isFailure(Result result) { return result >= 100; }
constexpr bool isReportable(Result result) { return result >= 1000 && result <= 29999; }

// {module number, method number}.
struct CallIdentifier {
    std::uint8_t module;
    std::uint8_t method;
};
constexpr bool operator==(CallIdentifier a, CallIdentifier b) {
    return a.module == b.module && a.method == b.method;
}

// A stored call: identifier and instance; the argument comes separately.
struct CallTarget {
    CallIdentifier callIdentifier;
    Instance instance;
};

// Where the answer of an asynchronous operation goes.
struct AnswerAddress {
    Method answerRoutine;  // kNobodyAnswered: nobody is answered
    std::uint8_t module;   // module of the answerer; kNotAModule for others
    Instance instance;     // handed to the routine
    std::uint16_t tag;     // handed back in the AnswerRecord
};
inline constexpr Method kNobodyAnswered = nullptr;
inline constexpr std::uint8_t kNotAModule = 0xFA;  // -6 in a byte

// What an answer routine receives, by address, with the instance of the
// AnswerAddress.
struct AnswerRecord {
    Result result;
    std::uint16_t tag;
    std::uint8_t kind;
    std::intptr_t data;  // kNoAnswerData: none
};
inline constexpr std::intptr_t kNoAnswerData = -1;
// The answer kind of a finished operation such as a stored sequence.
inline constexpr std::uint8_t kAnswerKindDone = 10;

// Calls the routine named by `address` with its instance and the record;
// answers the routine's result, or kDone when nobody is to be answered.
Result answerTo(const AnswerAddress& address, const AnswerRecord& record);

// The source file name and the label ("Queue - Post") under which an
// operation reports.
struct OperationName {
    const char* source;
    const char* label;
};

// Reports `result` to the error store when it lies from 1000 to 29999 and
// answers it unchanged, so that an operation can end with
//     return report(code, name, instance, argument);
// whether it detected the failure itself or hands on a callee's.
Result report(Result result, const OperationName& operation, Instance instance, Argument extra,
              std::source_location where = std::source_location::current());

// Converts a record's address into the framework argument that carries it.
template <typename Record>
Argument argumentOf(Record* record) {
    return reinterpret_cast<Argument>(record);
}

// The record behind an argument that carries an address.
template <typename Record>
Record& recordAt(Argument argument) {
    return *reinterpret_cast<Record*>(argument);
}

}  // namespace kernel
