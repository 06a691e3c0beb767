// The file commands that take a file name as string data: MMEMory:DELete
// and MMEMory:DATA?. Both mark the writable volume busy through the
// request for as long as they work on it, so that the web server and the
// other session keep off.

#include <algorithm>
#include <memory>

#include "links/file_store/file_store.h"
#include "receiver/request/param_request.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/listener/default_listener.h"
#include "remote/responses/response_formatting.h"
#include "remote/session/remote_session.h"

namespace remote {

namespace {

using receiver::StatusRecord;

}  // namespace

void CCommandExecutor::deleteFile(const char* name, StatusRecord& result) {
    request().SetFileCommand(1);
    result = Commit();
    if (result.errorIndex != 0) return;
    const links::CFileStore* store = links::TheFileStore();
    if (store == nullptr || store->Delete(links::kWritableVolume, name) != 0) {
        const std::int32_t builtIn = store != nullptr ? store->Delete(links::kBuiltInVolume, name) : 1;
        result = ScpiFailure(builtIn == 2 ? ScpiError::mediaProtected : ScpiError::fileNameNotFound);
    }
    request().SetFileCommand(0);
}

// The file goes out as one definite-length block: the header and the
// first bytes as a new response unit, the rest appended in pieces of the
// response buffer's size.
void CCommandExecutor::answerFile(const char* name, StatusRecord& result) {
    request().SetFileCommand(1);
    if (listener_->CommitRequest().errorIndex != 0) {
        result = ScpiFailure(ScpiError::massStorageError, UserText::fileSystemBusy);
        return;
    }
    const links::CFileStore* store = links::TheFileStore();
    std::unique_ptr<links::CFileHandle> file = store != nullptr ? store->Open(name) : nullptr;
    if (file == nullptr) {
        result = ScpiFailure(ScpiError::fileNameNotFound);
    } else {
        const std::int64_t size = file->GetSize();
        const std::size_t header = WriteBlockHeader(response_.data(), static_cast<std::uint32_t>(std::max<std::int64_t>(size, 0)));
        auto* bytes = reinterpret_cast<std::uint8_t*>(response_.data());
        std::int32_t read = std::max(file->Read(bytes + header, static_cast<std::uint32_t>(response_.size() - header)), 0);
        session_->Respond(response_.data(), header + static_cast<std::size_t>(read));
        while (read > 0) {
            read = std::max(file->Read(bytes, static_cast<std::uint32_t>(response_.size())), 0);
            if (read > 0) session_->RespondMore(response_.data(), static_cast<std::size_t>(read));
        }
        file->Close();
    }
    request().SetFileCommand(0);
}

}  // namespace remote
