// The file store's commands without parameter: the catalogue of both
// volumes and the erasing of the writable one.

#include <cstdio>

#include "links/file_store/file_store.h"
#include "receiver/request/param_request.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"

namespace remote {

namespace {

receiver::StatusRecord fileSystemBusy() { return ScpiFailure(ScpiError::massStorageError, UserText::fileSystemBusy); }

}  // namespace

// MMEMory:INITialize and MMEMory:KILL. The writable volume is erased only
// while this session holds the volume's busy mark, which the commit of
// file command 1 sets; a refused mark means another file command holds
// the volume, which is then neither erased nor released. Files that are
// open meanwhile read nothing more.
void CCommandExecutor::eraseWritableVolume(receiver::StatusRecord& result) {
    const receiver::StatusRecord marked = takeFileMark();
    if (!holdsFileMark_) {
        result = unreported(marked);
        return;
    }
    links::TheFileStore().DeleteByIndex(links::kWritableVolume, links::kClearWholeVolume);
    releaseFileMark();
}

// MMEMory:CATalog?: the bytes used and free, then every file of the
// built-in volume and of the writable one with its name, type and size.
void CCommandExecutor::answerFileCatalogue(receiver::StatusRecord& result) {
    char* const text = response_.data();
    const links::CFileStore& store = links::TheFileStore();
    for (std::int32_t number : {links::kBuiltInVolume, links::kWritableVolume}) {
        const links::CFileVolume* volume = store.Volume(number);
        if (volume != nullptr && volume->IsBusy()) {
            result = fileSystemBusy();
            return;
        }
    }
    std::snprintf(text, response_.size(), "%d,%d", static_cast<int>(store.GetUsedBytes()),
                  static_cast<int>(store.GetFreeBytes()));
    respond(text);
    for (std::int32_t number : {links::kBuiltInVolume, links::kWritableVolume}) {
        for (std::int32_t index = 0;; ++index) {
            const std::optional<links::FileDirectoryEntry> entry = store.GetEntry(number, index);
            if (!entry) {
                break;
            }
            std::snprintf(text, response_.size(), ",%s,%s,%d", entry->name,
                          number == links::kBuiltInVolume ? "READ" : "", static_cast<int>(entry->size));
            respond(text, true);
        }
    }
}

}  // namespace remote
