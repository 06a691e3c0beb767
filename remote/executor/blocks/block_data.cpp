// Definite-length block data, taken piece by piece as it arrives: the
// suppressed-range tables, a memory channel in block form, files for the
// file store, and the service set's memory and volume image. A block that
// fails is still read to its end, so that its bytes never reach the
// parser as commands; its error is reported then.

#include <algorithm>
#include <cstring>

#include "links/file_store/file_store.h"
#include "platform/byteorder/byte_order.h"
#include "receiver/request/param_request.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/listener/default_listener.h"

namespace remote {

namespace {

using receiver::StatusRecord;

constexpr std::int16_t kTraceData = 85;
constexpr std::int16_t kMemoryContents = 109;
constexpr std::int16_t kFileData = 114;
constexpr std::int16_t kServiceMemory = 217;
constexpr std::int16_t kVolumeImage = 218;

constexpr std::uint16_t kFirstPiece = 0;
constexpr std::uint16_t kGivenUp = 2;
constexpr std::uint16_t kSkipped = 0xFFFF;
constexpr std::uint32_t kFrequencyBytes = 4;

links::CFileVolume* writableVolume() { return links::TheFileStore().Writable(); }

StatusRecord createFailure(std::int32_t answer) {
    switch (answer) {
    case links::CreateResult::nameExists: return ScpiFailure(ScpiError::fileNameError);
    case links::CreateResult::directoryFull: return ScpiFailure(ScpiError::directoryFull);
    case links::CreateResult::noSpace: return ScpiFailure(ScpiError::mediaFull);
    default: return ScpiFailure(ScpiError::executionError);
    }
}

}  // namespace

std::int32_t CCommandExecutor::ExecuteBlock(std::int16_t id, std::uint16_t*, std::uint16_t position, char*& input,
                                            std::uint16_t& remaining, std::uint32_t blockLength, std::uint8_t isQuery,
                                            std::uint16_t continued, StatusRecord& result) {
    result = {};
    const bool first = continued == kFirstPiece;
    if (first) {
        blockBytesExpected_ = blockLength;
        blockPosition_ = 0;
        blockError_ = {};
    }
    if (continued == kGivenUp) {
        releaseFileMark();
        result = ScpiFailure(ScpiError::invalidBlockData);
        return 2;
    }
    if (first && isQuery != 0) {
        Commit();
        blockError_ = ScpiFailure(ScpiError::blockDataNotAllowed);
    }
    if (blockError_.errorIndex == 0 && continued != kSkipped) {
        std::int32_t answer = 2;
        switch (id) {
        case kTraceData: answer = takeSuppressBlock(input, remaining, first, result); break;
        case kMemoryContents:
            answer = position == 2 ? takeMemoryContentsBlock(input, remaining, first, result) : 2;
            if (position != 2) result = ScpiFailure(ScpiError::invalidBlockData);
            break;
        case kFileData: answer = takeFileBlock(input, remaining, continued, result); break;
        case kServiceMemory: answer = takeServiceMemoryBlock(input, remaining, first, result); break;
        case kVolumeImage: answer = takeVolumeImageBlock(input, remaining, first, result); break;
        default: result = ScpiFailure(ScpiError::blockDataNotAllowed); break;
        }
        if (result.errorIndex == 0) return answer;
        blockError_ = result;
        result = {};
    }
    consumeBlockPiece(input, remaining);
    if (blockBytesExpected_ > 0) return 1;
    if (blockError_.errorIndex == 0) return 0;
    result = blockError_;
    return 2;
}

std::uint32_t CCommandExecutor::consumeBlockPiece(char*& input, std::uint16_t& remaining, std::uint32_t multiple) {
    std::uint32_t taken = std::min<std::uint32_t>(remaining, blockBytesExpected_);
    taken -= taken % multiple;
    input += taken;
    remaining = static_cast<std::uint16_t>(remaining - taken);
    blockBytesExpected_ -= taken;
    return taken;
}

// TRACe SSTART|SSTOP,#...: 32-bit frequencies from index 0 on; a value
// split between two pieces waits for the next.
std::int32_t CCommandExecutor::takeSuppressBlock(char*& input, std::uint16_t& remaining, bool first,
                                                 StatusRecord& result) {
    if (selector_ != kSuppressStartTrace && selector_ != kSuppressStopTrace) {
        result = ScpiFailure(ScpiError::blockDataNotAllowed);
        return 2;
    }
    if (first && blockBytesExpected_ % kFrequencyBytes != 0) {
        result = ScpiFailure(ScpiError::invalidBlockData);
        return 2;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(input);
    const std::uint32_t taken = consumeBlockPiece(input, remaining, kFrequencyBytes);
    for (std::uint32_t at = 0; at < taken; at += kFrequencyBytes) {
        const std::uint32_t frequency =
            formats_.byteOrder == 0 ? byteorder::load_le32(bytes + at) : byteorder::load_be32(bytes + at);
        queueSuppressEntry(frequency, static_cast<std::int16_t>(blockPosition_++));
    }
    return blockBytesExpected_ > 0 ? 1 : 0;
}

std::int32_t CCommandExecutor::takeMemoryContentsBlock(char*& input, std::uint16_t& remaining, bool first,
                                                       StatusRecord& result) {
    if (first && blockBytesExpected_ != memoryContents_.blockLength) {
        result = ScpiFailure(ScpiError::invalidBlockData);
        return 2;
    }
    const char* piece = input;
    const std::uint32_t taken = consumeBlockPiece(input, remaining);
    std::memcpy(response_.data() + blockPosition_, piece, taken);
    blockPosition_ += taken;
    if (blockBytesExpected_ > 0) return 1;
    memoryContents_.swapped = formats_.byteOrder == 0 ? 1 : 0;
    ParseMemoryContents(memoryContents_, reinterpret_cast<const std::uint8_t*>(response_.data()));
    applyMemoryContents(result);
    return result.errorIndex == 0 ? 0 : 2;
}

// MMEMory:DATA name,#...: the first piece creates the file, the others
// are appended to it, all while the writable volume is marked busy for
// this session. The mark goes when the block ends or a piece fails.
std::int32_t CCommandExecutor::takeFileBlock(char*& input, std::uint16_t& remaining, std::uint16_t continued,
                                             StatusRecord& result) {
    links::CFileVolume* volume = writableVolume();
    if (volume == nullptr) {
        result = ScpiFailure(ScpiError::massStorageError);
        return 2;
    }
    const char* name = response_.data();
    if (continued == kFirstPiece) {
        takeFileMark();
        if (!holdsFileMark_) {
            result = ScpiFailure(ScpiError::massStorageError, UserText::fileSystemBusy);
            return 2;
        }
        const auto* data = reinterpret_cast<const std::uint8_t*>(input);
        const std::uint32_t taken = consumeBlockPiece(input, remaining);
        const std::int32_t created = volume->Create(name, data, taken);
        if (created == links::CreateResult::created && blockBytesExpected_ > 0) return 1;
        result = releaseFileMark();
        if (created != links::CreateResult::created) result = createFailure(created);
        return result.errorIndex == 0 ? 0 : 2;
    }
    if (!volume->IsBusy()) {
        releaseFileMark();
        result = ScpiFailure(ScpiError::massStorageError, UserText::fileSystemBusy);
        return 2;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(input);
    const std::uint32_t taken = consumeBlockPiece(input, remaining);
    const std::int32_t appended = volume->Append(name, data, taken);
    if (appended != links::AppendResult::appended) {
        result = ScpiFailure(appended == links::AppendResult::noSpace ? ScpiError::mediaFull : ScpiError::executionError);
    }
    if (appended != links::AppendResult::appended || blockBytesExpected_ == 0) releaseFileMark();
    if (result.errorIndex != 0) return 2;
    return blockBytesExpected_ > 0 ? 1 : 0;
}

// The service set's volume load: the block is the writable volume's raw
// image from its first byte; its directory is then checked and repacked.
// The busy byte stays the running volume's own: an image saved during a
// transfer would otherwise leave the volume busy for good.
std::int32_t CCommandExecutor::takeVolumeImageBlock(char*& input, std::uint16_t& remaining, bool first,
                                                    StatusRecord& result) {
    links::CFileVolume* volume = writableVolume();
    if (volume == nullptr || (first && blockBytesExpected_ > volume->ImageSize())) {
        result = ScpiFailure(ScpiError::executionError);
        return 2;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(input);
    const std::uint32_t taken = consumeBlockPiece(input, remaining);
    const bool busy = volume->IsBusy();
    volume->WriteAt(data, blockPosition_, taken);
    volume->SetBusy(busy);
    blockPosition_ += taken;
    if (blockBytesExpected_ > 0) return 1;
    volume->Repack();
    return 0;
}

}  // namespace remote
