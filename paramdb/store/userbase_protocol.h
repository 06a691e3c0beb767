#pragma once
// The messages between the front-panel interface (the Parameter module,
// module 1) and the parameter store.
//
// Both directions travel in framework memory blocks laid out as a call
// (kernel/core/call_message.h): the tag byte, the call identifier and the
// instance form the message head; the argument area holds the message's
// fields packed and big-endian, in the order given below, elements
// included. A request's head names the Parameter method and instance that
// receive its answer, and the store copies it as the head of every answer,
// so an answer is a call of that method. The block's length word covers the
// head and the fields in use.
//
// The readers below answer false when a block is too short for the fields
// of its kind; a span they hand out covers at most the bytes in the block.

#include <array>
#include <cstdint>
#include <span>

#include "kernel/core/call_message.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/memory_blocks.h"
#include "paramdb/descriptors/parameter_descriptor.h"
#include "paramdb/screen_parameters/parameter_module_number.h"

namespace paramdb {


namespace ParameterMethod {
inline constexpr std::uint8_t write = 9;
inline constexpr std::uint8_t show = 10;
inline constexpr std::uint8_t writeAndShow = 11;
inline constexpr std::uint8_t systemError = 12;
inline constexpr std::uint8_t breakEditor = 13;
inline constexpr std::uint8_t measureFrame = 14;
inline constexpr std::uint8_t getResult = 15;
inline constexpr std::uint8_t installResult = 16;
inline constexpr std::uint8_t transferResult = 17;
inline constexpr std::uint8_t checkResult = 18;
inline constexpr std::uint8_t limitResult = 19;
inline constexpr std::uint8_t resetResult = 20;
inline constexpr std::uint8_t setDefResult = 21;
inline constexpr std::uint8_t defaultResult = 22;
inline constexpr std::uint8_t shutdown = 57;
}  // namespace ParameterMethod

// The head of a request: where its answers go. The store writes its reply
// number into the first field of every message it sends.
struct AnswerHead {
    std::uint8_t replyNumber;
    kernel::CallIdentifier call;
    kernel::Instance instance;
};
inline constexpr AnswerHead kNoRequester{0, {0xFF, 0xFD}, kNoInstance};

// The longest message, counted as the interface counts it (five head bytes,
// then the fields): 129 elements of 16 bits per write, 127 per result.
inline constexpr std::uint16_t kMessageRoom = static_cast<std::uint16_t>(kernel::kLongestMessage);
// Bytes of a value report and of a result that are not elements.
inline constexpr std::uint16_t kWriteOverhead = 13;
inline constexpr std::uint16_t kResultOverhead = 17;

// ---- Requests ----

namespace RequestCode {
inline constexpr std::uint8_t install = 0xFB;  // get / install
inline constexpr std::uint8_t limit = 0xFC;
inline constexpr std::uint8_t check = 0xFD;
inline constexpr std::uint8_t transfer = 0xFF;
inline constexpr std::uint8_t defaults = 0xF5;
inline constexpr std::uint8_t reset = 0xF4;
inline constexpr std::uint8_t setDefault = 0xF3;
inline constexpr std::uint8_t editStart = 0xFA;
inline constexpr std::uint8_t editEnd = 0xF9;
inline constexpr std::uint8_t shutdown = 0x01;
inline constexpr std::uint8_t error = 0x00;
}  // namespace RequestCode

namespace TransferMode {
inline constexpr std::uint8_t lastAnsweredByDrain = 1;
inline constexpr std::uint8_t lastAnsweredAtOnce = 2;
inline constexpr std::uint8_t partOfDrainAnswered = 4;
inline constexpr std::uint8_t partOfAnsweredAtOnce = 5;
}  // namespace TransferMode

// Fields: code, then these.
struct InstallRequest {
    std::int16_t firstScreenParameter;
    std::int16_t screenParameterCount;
    std::uint16_t firstElement;  // kAllElementsOfParameter: the whole parameter
    std::uint16_t elementCount;
};

struct CheckRequest {
    std::int16_t screenParameter;
    std::uint8_t valueType;
    std::int16_t unit;
    std::uint8_t attribute;
    std::uint16_t element;
    std::uint16_t size;  // texts and byte strings: the element size; others 1
    std::span<std::uint8_t> value;  // the proposed element
};

struct LimitRequest {
    std::int16_t screenParameter;
    std::uint8_t valueType;
    std::int16_t unit;
    std::uint16_t element;
};

struct TransferRequest {
    std::uint8_t mode;
    std::int16_t screenParameter;
    std::uint8_t valueType;
    std::int16_t unit;
    std::uint8_t attribute;
    std::uint16_t first;
    std::uint16_t count;  // texts and byte strings: the element size
    std::span<std::uint8_t> values;
};

struct DefaultRequest {
    std::int16_t screenParameter;
    std::uint16_t first;  // kAllElementsOfParameter: the whole parameter
    std::uint16_t count;
};
inline constexpr std::uint16_t kAllElementsOfParameter = 0xFFFE;

AnswerHead requestHead(std::intptr_t request);
// Answers false when the block holds no code.
bool readRequestCode(std::intptr_t request, std::uint8_t& code);
bool readRequest(std::intptr_t request, InstallRequest& fields);
bool readRequest(std::intptr_t request, CheckRequest& fields);
bool readRequest(std::intptr_t request, LimitRequest& fields);
bool readRequest(std::intptr_t request, TransferRequest& fields);
bool readRequest(std::intptr_t request, DefaultRequest& fields);

// Builders for the sender of a request. The value bytes are big-endian.
void writeRequest(kernel::MemoryBlock& block, const AnswerHead& head, std::uint8_t code);
void writeRequest(kernel::MemoryBlock& block, const AnswerHead& head, const InstallRequest& fields);
void writeRequest(kernel::MemoryBlock& block, const AnswerHead& head, const CheckRequest& fields);
void writeRequest(kernel::MemoryBlock& block, const AnswerHead& head, const LimitRequest& fields);
void writeRequest(kernel::MemoryBlock& block, const AnswerHead& head, const TransferRequest& fields);
void writeRequest(kernel::MemoryBlock& block, const AnswerHead& head, const DefaultRequest& fields);

// ---- Messages of the store ----

// Write (9) and write and show (11); instance: the screen parameter.
struct ValueReport {
    std::uint8_t valueType;
    std::int16_t unit;
    std::uint8_t attribute;
    std::uint16_t first;
    std::uint16_t count;  // texts and byte strings: the element size
    std::span<const std::uint8_t> elements;
};

// Show (10); instance: the screen parameter.
struct ShowReport {
    std::uint16_t first;
    std::uint16_t count;
};

// The answer of a get/install, default, reset or set-default request.
struct ResultReply {
    std::uint16_t flags;  // kMoreFollow, or 0 in the last one
    std::int16_t screenParameter;  // kNoScreenParameter in an end mark
    std::uint8_t valueType;
    std::int16_t unit;
    std::uint8_t attribute;
    std::uint16_t first;
    std::uint16_t count;
    std::span<const std::uint8_t> elements;
};
inline constexpr std::uint16_t kMoreFollow = 1;

// The status word carries a drain's result: class in bits 2 to 4, code in
// bits 5 to 9.
struct StatusReply {
    std::uint16_t status;
    std::int16_t screenParameter;
};

struct LimitReply {
    std::uint16_t status;
    std::int16_t screenParameter;
    std::uint8_t valueType;
    std::int16_t unit;
    std::uint8_t flag;
    std::uint16_t element;
    std::span<const std::uint8_t> low;
    std::span<const std::uint8_t> high;
};

struct CheckReply {
    std::uint16_t status;
    std::int16_t screenParameter;
    std::uint8_t valueType;
    std::int16_t unit;
    std::uint8_t flag;
    std::uint16_t element;
    std::uint16_t count;  // 1; texts and byte strings: the element size
    std::span<const std::uint8_t> value;
};

// System error (12), instance -2: an ErrorRecord as the user is shown it.
inline constexpr std::size_t kErrorSourceCharacters = 80;
inline constexpr std::size_t kErrorLabelCharacters = 119;
struct SystemErrorEntry {
    std::uint16_t severity;  // kFatalSeverity or kNonFatalSeverity
    kernel::Result code;
    std::array<char, kErrorSourceCharacters + 1> source;
    std::uint32_t line;
    std::array<char, kErrorLabelCharacters + 1> label;
    kernel::Instance instance;
    std::uint32_t extra;
};
inline constexpr std::uint16_t kFatalSeverity = 28;
inline constexpr std::uint16_t kNonFatalSeverity = 60;
inline constexpr std::size_t kSystemErrorEntryBytes = 215;

// Measurement frame (14); instance: the screen parameter.
inline constexpr std::uint16_t kFrameBegin = 0x000F;
inline constexpr std::uint16_t kFrameEnd = 0x00F0;

std::uint16_t statusWord(std::uint16_t resultClass, std::uint16_t resultCode);

// Writers: fill the message's head and fields and set the block's length.
void writeMessage(std::intptr_t message, const AnswerHead& head, const ValueReport& fields);
void writeMessage(std::intptr_t message, const AnswerHead& head, const ShowReport& fields);
void writeMessage(std::intptr_t message, const AnswerHead& head, const ResultReply& fields);
void writeMessage(std::intptr_t message, const AnswerHead& head, const StatusReply& fields);
void writeMessage(std::intptr_t message, const AnswerHead& head, const LimitReply& fields);
void writeMessage(std::intptr_t message, const AnswerHead& head, const CheckReply& fields);
void writeMessage(std::intptr_t message, const AnswerHead& head, const SystemErrorEntry& fields);
void writeFrameMark(std::intptr_t message, const AnswerHead& head, std::uint16_t mark);

// Readers for the receiver of a message. A method executed by the
// Translator gets the address of the fields; messageOf turns it back into
// the message.
std::intptr_t messageOf(kernel::Argument fields);
AnswerHead messageHead(std::intptr_t message);
bool readMessage(std::intptr_t message, ValueReport& fields);
bool readMessage(std::intptr_t message, ShowReport& fields);
bool readMessage(std::intptr_t message, ResultReply& fields);
bool readMessage(std::intptr_t message, StatusReply& fields);
// The low and high values split the value bytes in two halves.
bool readMessage(std::intptr_t message, LimitReply& fields);
bool readMessage(std::intptr_t message, CheckReply& fields);
bool readMessage(std::intptr_t message, SystemErrorEntry& fields);
bool readFrameMark(std::intptr_t message, std::uint16_t& mark);

}  // namespace paramdb
