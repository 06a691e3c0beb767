#include "paramdb/store/userbase_protocol.h"

#include <algorithm>
#include <cstring>

#include "platform/byteorder/byte_order.h"

namespace paramdb {

namespace {

using kernel::callMessageAt;
using kernel::CallMessage;

std::uint8_t* argumentBytes(std::intptr_t message) {
    return reinterpret_cast<std::uint8_t*>(callMessageAt(message).argument);
}

std::size_t argumentLength(std::intptr_t message) {
    const std::uint16_t length = kernel::blockOf(message).length;
    return length > kernel::kCallArgumentOffset ? length - kernel::kCallArgumentOffset : 0;
}

void writeHead(std::intptr_t message, const AnswerHead& head) {
    CallMessage& call = callMessageAt(message);
    call.tag = head.replyNumber;
    call.callIdentifier = head.call;
    call.instance = head.instance;
}

// Puts packed big-endian fields one after the other.
class FieldWriter {
public:
    explicit FieldWriter(std::intptr_t message) : message_(message), at_(argumentBytes(message)) {}

    FieldWriter& u8(std::uint8_t value) {
        *at_++ = value;
        return *this;
    }
    FieldWriter& u16(std::uint16_t value) {
        byteorder::store_be16(at_, value);
        at_ += 2;
        return *this;
    }
    FieldWriter& i16(std::int16_t value) { return u16(static_cast<std::uint16_t>(value)); }
    FieldWriter& u32(std::uint32_t value) {
        byteorder::store_be32(at_, value);
        at_ += 4;
        return *this;
    }
    FieldWriter& bytes(std::span<const std::uint8_t> bytes) {
        at_ = std::copy(bytes.begin(), bytes.end(), at_);  // no bytes at all may come without an address
        return *this;
    }
    template <std::size_t N>
    FieldWriter& text(const std::array<char, N>& characters) {
        return bytes({reinterpret_cast<const std::uint8_t*>(characters.data()), N});
    }

    // Sets the block's length to cover the fields written.
    void finish() const {
        kernel::blockOf(message_).length =
            static_cast<std::uint16_t>(at_ - reinterpret_cast<std::uint8_t*>(callMessageAt(message_).argument) +
                                       kernel::kCallArgumentOffset);
    }

private:
    std::intptr_t message_;
    std::uint8_t* at_;
};

// Takes packed big-endian fields one after the other, never beyond the
// block's length; a field that does not fit makes the reader fail.
class FieldReader {
public:
    explicit FieldReader(std::intptr_t message)
        : at_(argumentBytes(message)), end_(argumentBytes(message) + argumentLength(message)) {}

    FieldReader& u8(std::uint8_t& value) {
        if (take(1)) {
            value = at_[-1];
        }
        return *this;
    }
    FieldReader& u16(std::uint16_t& value) {
        if (take(2)) {
            value = byteorder::load_be16(at_ - 2);
        }
        return *this;
    }
    FieldReader& i16(std::int16_t& value) {
        std::uint16_t word = 0;
        u16(word);
        value = static_cast<std::int16_t>(word);
        return *this;
    }
    FieldReader& u32(std::uint32_t& value) {
        if (take(4)) {
            value = byteorder::load_be32(at_ - 4);
        }
        return *this;
    }
    template <std::size_t N>
    FieldReader& text(std::array<char, N>& characters) {
        if (take(N)) {
            std::memcpy(characters.data(), at_ - N, N);
            characters.back() = '\0';
        }
        return *this;
    }
    std::span<std::uint8_t> rest() { return {at_, static_cast<std::size_t>(end_ - at_)}; }
    bool ok() const { return ok_; }

private:
    bool take(std::size_t bytes) {
        if (!ok_ || static_cast<std::size_t>(end_ - at_) < bytes) {
            ok_ = false;
            return false;
        }
        at_ += bytes;
        return true;
    }

    std::uint8_t* at_;
    std::uint8_t* end_;
    bool ok_ = true;
};

std::intptr_t dataOf(kernel::MemoryBlock& block) { return kernel::dataAddressOf(block); }

FieldWriter startRequest(kernel::MemoryBlock& block, const AnswerHead& head, std::uint8_t code) {
    writeHead(dataOf(block), head);
    FieldWriter writer(dataOf(block));
    writer.u8(code);
    return writer;
}

// A reader placed behind the request's code.
FieldReader requestFields(std::intptr_t request) {
    FieldReader reader(request);
    std::uint8_t code = 0;
    reader.u8(code);
    return reader;
}

}  // namespace

// ---- Requests ----

AnswerHead requestHead(std::intptr_t request) { return messageHead(request); }

bool readRequestCode(std::intptr_t request, std::uint8_t& code) { return FieldReader(request).u8(code).ok(); }

bool readRequest(std::intptr_t request, InstallRequest& f) {
    return requestFields(request)
        .i16(f.firstScreenParameter)
        .i16(f.screenParameterCount)
        .u16(f.firstElement)
        .u16(f.elementCount)
        .ok();
}

bool readRequest(std::intptr_t request, CheckRequest& f) {
    FieldReader reader = requestFields(request);
    reader.i16(f.screenParameter).u8(f.valueType).i16(f.unit).u8(f.attribute).u16(f.element).u16(f.size);
    f.value = reader.rest();
    return reader.ok();
}

bool readRequest(std::intptr_t request, LimitRequest& f) {
    return requestFields(request).i16(f.screenParameter).u8(f.valueType).i16(f.unit).u16(f.element).ok();
}

bool readRequest(std::intptr_t request, TransferRequest& f) {
    FieldReader reader = requestFields(request);
    reader.u8(f.mode).i16(f.screenParameter).u8(f.valueType).i16(f.unit).u8(f.attribute).u16(f.first).u16(f.count);
    f.values = reader.rest();
    return reader.ok();
}

bool readRequest(std::intptr_t request, DefaultRequest& f) {
    return requestFields(request).i16(f.screenParameter).u16(f.first).u16(f.count).ok();
}

void writeRequest(kernel::MemoryBlock& block, const AnswerHead& head, std::uint8_t code) {
    startRequest(block, head, code).finish();
}

void writeRequest(kernel::MemoryBlock& block, const AnswerHead& head, const InstallRequest& f) {
    startRequest(block, head, RequestCode::install)
        .i16(f.firstScreenParameter)
        .i16(f.screenParameterCount)
        .u16(f.firstElement)
        .u16(f.elementCount)
        .finish();
}

void writeRequest(kernel::MemoryBlock& block, const AnswerHead& head, const CheckRequest& f) {
    startRequest(block, head, RequestCode::check)
        .i16(f.screenParameter)
        .u8(f.valueType)
        .i16(f.unit)
        .u8(f.attribute)
        .u16(f.element)
        .u16(f.size)
        .bytes(f.value)
        .finish();
}

void writeRequest(kernel::MemoryBlock& block, const AnswerHead& head, const LimitRequest& f) {
    startRequest(block, head, RequestCode::limit).i16(f.screenParameter).u8(f.valueType).i16(f.unit).u16(f.element).finish();
}

void writeRequest(kernel::MemoryBlock& block, const AnswerHead& head, const TransferRequest& f) {
    startRequest(block, head, RequestCode::transfer)
        .u8(f.mode)
        .i16(f.screenParameter)
        .u8(f.valueType)
        .i16(f.unit)
        .u8(f.attribute)
        .u16(f.first)
        .u16(f.count)
        .bytes(f.values)
        .finish();
}

void writeRequest(kernel::MemoryBlock& block, const AnswerHead& head, const DefaultRequest& f) {
    startRequest(block, head, RequestCode::defaults).i16(f.screenParameter).u16(f.first).u16(f.count).finish();
}

// ---- Messages of the store ----

std::uint16_t statusWord(std::uint16_t resultClass, std::uint16_t resultCode) {
    return static_cast<std::uint16_t>((resultClass & 7u) << 2 | (resultCode & 31u) << 5);
}

void writeMessage(std::intptr_t message, const AnswerHead& head, const ValueReport& f) {
    writeHead(message, head);
    FieldWriter(message).u8(f.valueType).i16(f.unit).u8(f.attribute).u16(f.first).u16(f.count).bytes(f.elements).finish();
}

void writeMessage(std::intptr_t message, const AnswerHead& head, const ShowReport& f) {
    writeHead(message, head);
    FieldWriter(message).u16(f.first).u16(f.count).finish();
}

void writeMessage(std::intptr_t message, const AnswerHead& head, const ResultReply& f) {
    writeHead(message, head);
    FieldWriter(message)
        .u16(f.flags)
        .i16(f.screenParameter)
        .u8(f.valueType)
        .i16(f.unit)
        .u8(f.attribute)
        .u16(f.first)
        .u16(f.count)
        .bytes(f.elements)
        .finish();
}

void writeMessage(std::intptr_t message, const AnswerHead& head, const StatusReply& f) {
    writeHead(message, head);
    FieldWriter(message).u16(f.status).i16(f.screenParameter).finish();
}

void writeMessage(std::intptr_t message, const AnswerHead& head, const LimitReply& f) {
    writeHead(message, head);
    FieldWriter(message)
        .u16(f.status)
        .i16(f.screenParameter)
        .u8(f.valueType)
        .i16(f.unit)
        .u8(f.flag)
        .u16(f.element)
        .bytes(f.low)
        .bytes(f.high)
        .finish();
}

void writeMessage(std::intptr_t message, const AnswerHead& head, const CheckReply& f) {
    writeHead(message, head);
    FieldWriter(message)
        .u16(f.status)
        .i16(f.screenParameter)
        .u8(f.valueType)
        .i16(f.unit)
        .u8(f.flag)
        .u16(f.element)
        .u16(f.count)
        .bytes(f.value)
        .finish();
}

void writeMessage(std::intptr_t message, const AnswerHead& head, const SystemErrorEntry& f) {
    writeHead(message, head);
    FieldWriter(message)
        .u16(f.severity)
        .i16(f.code)
        .text(f.source)
        .u32(f.line)
        .text(f.label)
        .i16(f.instance)
        .u32(f.extra)
        .finish();
}

void writeFrameMark(std::intptr_t message, const AnswerHead& head, std::uint16_t mark) {
    writeHead(message, head);
    FieldWriter(message).u16(mark).finish();
}

std::intptr_t messageOf(kernel::Argument fields) {
    return fields - static_cast<std::intptr_t>(kernel::kCallArgumentOffset);
}

AnswerHead messageHead(std::intptr_t message) {
    const CallMessage& call = callMessageAt(message);
    return {call.tag, call.callIdentifier, call.instance};
}

bool readMessage(std::intptr_t message, ValueReport& f) {
    FieldReader reader(message);
    reader.u8(f.valueType).i16(f.unit).u8(f.attribute).u16(f.first).u16(f.count);
    f.elements = reader.rest();
    return reader.ok();
}

bool readMessage(std::intptr_t message, ShowReport& f) { return FieldReader(message).u16(f.first).u16(f.count).ok(); }

bool readMessage(std::intptr_t message, ResultReply& f) {
    FieldReader reader(message);
    reader.u16(f.flags).i16(f.screenParameter).u8(f.valueType).i16(f.unit).u8(f.attribute).u16(f.first).u16(f.count);
    f.elements = reader.rest();
    return reader.ok();
}

bool readMessage(std::intptr_t message, StatusReply& f) {
    return FieldReader(message).u16(f.status).i16(f.screenParameter).ok();
}

bool readMessage(std::intptr_t message, LimitReply& f) {
    FieldReader reader(message);
    reader.u16(f.status).i16(f.screenParameter).u8(f.valueType).i16(f.unit).u8(f.flag).u16(f.element);
    const std::span<const std::uint8_t> values = reader.rest();
    f.low = values.first(values.size() / 2);
    f.high = values.subspan(values.size() / 2, values.size() / 2);
    return reader.ok();
}

bool readMessage(std::intptr_t message, CheckReply& f) {
    FieldReader reader(message);
    reader.u16(f.status).i16(f.screenParameter).u8(f.valueType).i16(f.unit).u8(f.flag).u16(f.element).u16(f.count);
    f.value = reader.rest();
    return reader.ok();
}

bool readMessage(std::intptr_t message, SystemErrorEntry& f) {
    return FieldReader(message)
        .u16(f.severity)
        .i16(f.code)
        .text(f.source)
        .u32(f.line)
        .text(f.label)
        .i16(f.instance)
        .u32(f.extra)
        .ok();
}

bool readFrameMark(std::intptr_t message, std::uint16_t& mark) { return FieldReader(message).u16(mark).ok(); }

}  // namespace paramdb
