// The file commands that take a file name as string data: MMEMory:DELete
// and MMEMory:DATA?, and the writable volume's busy mark that every file
// command holds while it works on the volume, so that the other sessions
// keep off.
//
// The mark is kept in the volume's image, so a mark never released would
// hold the volume for good, even over a restart. It is therefore released
// at once when a file command ends, in a request of its own: queued in the
// session's request it could be lost to a refusal of the message's other
// settings, or be overwritten by the next file command of the same
// message, which the device then refuses because of the very mark. A
// session that ends in the middle of a file transfer releases it too.

#include <algorithm>
#include <memory>

#include "links/file_store/file_store.h"
#include "receiver/device/device.h"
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

StatusRecord CCommandExecutor::takeFileMark() {
    request().SetFileCommand(1);
    const StatusRecord status = listener_->CommitRequest();
    holdsFileMark_ = status.errorIndex == 0;
    return status;
}

StatusRecord CCommandExecutor::releaseFileMark() {
    if (!holdsFileMark_ || device_ == nullptr) return {};
    holdsFileMark_ = false;
    auto* release = receiver::NewMessage<receiver::CParamRequest>();
    release->Begin(listener_);
    release->SetFileCommand(0);
    device_->ApplyRequest(release);
    const StatusRecord status = release->Error();
    receiver::DeleteMessage(release);
    return status;
}

void CCommandExecutor::EndSession() { releaseFileMark(); }

void CCommandExecutor::deleteFile(const char* name, StatusRecord& result) {
    const StatusRecord marked = takeFileMark();
    if (!holdsFileMark_) {
        result = unreported(marked);
        return;
    }
    links::CFileStore& store = links::TheFileStore();
    if (store.Delete(links::kWritableVolume, name) != 0) {
        const std::int32_t builtIn = store.Delete(links::kBuiltInVolume, name);
        result = ScpiFailure(builtIn == 2 ? ScpiError::mediaProtected : ScpiError::fileNameNotFound);
    }
    releaseFileMark();
}

// The file goes out as one definite-length block: the header and the
// first bytes as a new response unit, the rest appended in pieces of the
// response buffer's size.
void CCommandExecutor::answerFile(const char* name, StatusRecord& result) {
    takeFileMark();
    if (!holdsFileMark_) {
        result = ScpiFailure(ScpiError::massStorageError, UserText::fileSystemBusy);
        return;
    }
    std::unique_ptr<links::CFileHandle> file = links::TheFileStore().Open(name);
    if (file == nullptr) {
        result = ScpiFailure(ScpiError::fileNameNotFound);
    } else {
        const std::int32_t size = file->GetSize();
        const std::size_t header = WriteBlockHeader(response_.data(), static_cast<std::uint32_t>(std::max(size, 0)));
        auto* bytes = reinterpret_cast<std::uint8_t*>(response_.data());
        std::int32_t read = std::max(file->Read(bytes + header, static_cast<std::uint32_t>(response_.size() - header)), 0);
        session_->Respond(response_.data(), header + static_cast<std::size_t>(read));
        while (read > 0) {
            read = std::max(file->Read(bytes, static_cast<std::uint32_t>(response_.size())), 0);
            if (read > 0) session_->RespondMore(response_.data(), static_cast<std::size_t>(read));
        }
        file->Close();
    }
    releaseFileMark();
}

}  // namespace remote
