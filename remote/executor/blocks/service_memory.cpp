// The service command set's memory command: reads and writes the serial
// memories of the modules (their identification and calibration data) by
// the memory's address word, an offset and a length. Writes need service
// access, stay inside the named memory and are logged.

#include <algorithm>
#include <cstdio>

#include "modules/buses/i2c_access.h"
#include "modules/buses/service_bus_access.h"
#include "receiver/device/device.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/listener/default_listener.h"
#include "remote/responses/response_formatting.h"
#include "remote/session/remote_session.h"

namespace remote {

namespace {

using receiver::StatusRecord;

constexpr std::int32_t kLongestServiceTransfer = 8192;
constexpr std::uint32_t kServicePiece = 256;

// The memory type in bits 15..12 of the address word.
std::int32_t memorySizeOf(std::int32_t addressWord) {
    modules::CI2cAccess sizes;
    return static_cast<std::int32_t>(sizes.GetSize(addressWord >> 12 & 0xF));
}

bool insideMemory(std::int32_t addressWord, std::int32_t offset, std::int32_t length) {
    return addressWord >= 0 && offset >= 0 && length >= 0 && offset + length <= kLongestServiceTransfer &&
           offset + length <= memorySizeOf(addressWord);
}

}  // namespace

// Device, address and length; the setting's length is followed by the
// block, the query's is its last parameter.
void CCommandExecutor::executeServiceMemoryNumber(std::uint16_t position, std::int32_t value, char separator,
                                                  bool isQuery, StatusRecord& result) {
    const bool last = separator != ',';
    if (position > 3 || (position < 3 && last) || (position == 3 && last != isQuery)) {
        result = ScpiFailure(position < 3 && last ? ScpiError::missingParameter : ScpiError::invalidSeparator);
        return;
    }
    switch (position) {
    case 1: selector_ = value; return;
    case 2: index_ = value; return;
    default:
        if (value < 0 || value > kLongestServiceTransfer) {
            result = ScpiFailure(ScpiError::dataOutOfRange);
            return;
        }
        count_ = value;
        if (isQuery) answerServiceMemory(result);
        return;
    }
}

void CCommandExecutor::answerServiceMemory(StatusRecord& result) {
    result = Commit();
    if (result.errorIndex != 0) return;
    if (!insideMemory(selector_, index_, count_)) {
        result = ScpiFailure(ScpiError::dataOutOfRange);
        return;
    }
    // The block's header goes out only once its first piece has been read,
    // so that a memory that does not answer brings no block at all. Once
    // the header has promised the length, a piece that fails is sent as
    // zero bytes: the block keeps its length, the error says its bytes are
    // not the memory's, and the client's reading stays in step.
    auto* bytes = reinterpret_cast<std::uint8_t*>(response_.data());
    bool failed = false;
    for (std::int32_t done = 0; done < count_;) {
        const auto piece = static_cast<std::int32_t>(std::min<std::uint32_t>(kServicePiece, static_cast<std::uint32_t>(count_ - done)));
        failed = failed ||
                 modules::BusRead(*device_, static_cast<std::uint32_t>(selector_), index_ + done, piece, bytes) != 0;
        if (failed) {
            result = ScpiFailure(ScpiError::executionError);
            if (done == 0) return;
            std::fill_n(bytes, piece, std::uint8_t{0});
        }
        if (done == 0) {
            char header[kBlockHeaderSize];
            session_->Respond(header, WriteBlockHeader(header, static_cast<std::uint32_t>(count_)));
        }
        session_->RespondMore(response_.data(), static_cast<std::size_t>(piece));
        done += piece;
    }
}

std::int32_t CCommandExecutor::takeServiceMemoryBlock(char*& input, std::uint16_t& remaining, bool first,
                                                      StatusRecord& result) {
    if (first && (blockBytesExpected_ > static_cast<std::uint32_t>(count_) ||
                  !insideMemory(selector_, index_, static_cast<std::int32_t>(blockBytesExpected_)))) {
        result = ScpiFailure(ScpiError::dataOutOfRange);
        return 2;
    }
    char* piece = input;
    const std::uint32_t taken = consumeBlockPiece(input, remaining);
    const std::int32_t offset = index_ + static_cast<std::int32_t>(blockPosition_);
    const std::int32_t written = modules::BusWrite(*device_, static_cast<std::uint32_t>(selector_), offset,
                                                   static_cast<std::int32_t>(taken), reinterpret_cast<std::uint8_t*>(piece));
    std::fprintf(stderr, "firmware: service write of %u bytes to memory 0x%04X at offset %d by session %d: %s\n",
                 taken, static_cast<unsigned>(selector_), offset, static_cast<int>(listener_->SessionNumber()),
                 written == 0 ? "done" : "failed");
    if (written != 0) {
        result = ScpiFailure(ScpiError::busError);
        return 2;
    }
    blockPosition_ += taken;
    return blockBytesExpected_ > 0 ? 1 : 0;
}

}  // namespace remote
