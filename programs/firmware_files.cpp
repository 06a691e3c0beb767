/*
 * Keeps the receiver's RAM file volume in a host file, first rewriting a file of the earlier
 * layout into the present one. Constructing the object converts the host file if its size marks it
 * as old, then opens it as the RAM volume's memory, gives that memory to the file store and hands
 * the receiver side two callbacks; destruction takes the callbacks back first and then unmounts. A
 * conversion builds the whole new volume in memory and replaces the host file as its last step.
 */
#include "programs/firmware_files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "data/files/built_in_volume.h"
#include "links/file_store/file_store.h"
#include "platform/byteorder/byte_order.h"
#include "receiver/device/file_store_link.h"

namespace programs {

namespace {

constexpr std::uint8_t kErasedByte = 0xFF;

// The earlier layout: the same directory and checksum, but data from byte
// 8196, data offsets counted from the image's start, and the last entry
// never used.
constexpr std::size_t kEarlierDataStart = 8196;
constexpr std::size_t kEarlierUsableEntries = 127;

struct EarlierFile {
    std::string name;
    std::uint32_t start;
    std::uint32_t size;
};

// The files of an earlier image whose directory holds; none otherwise.
std::vector<EarlierFile> earlierFiles(const std::vector<std::uint8_t>& image, bool& sound) {
    std::vector<EarlierFile> files;
    sound = !links::CFileVolume::ChecksumInvalid(image.data());
    // Files must lie back to back: sizes 100 and 50 need the offsets 8196 and 8296, and a third
    // file 8346. The sum is 64 bits wide, so a huge size in a damaged entry cannot wrap round and
    // pass the check against the image's size.
    std::uint64_t expected = kEarlierDataStart;
    for (std::size_t i = 0; sound && i < kEarlierUsableEntries; ++i) {
        const links::FileDirectoryEntry entry = links::FileDirectoryEntry::Read(&image[i * links::kDirectoryEntryBytes]);
        // The first free entry ends the directory with `sound` still true, so an empty directory
        // is a valid volume without files.
        if (entry.name[0] == '\0' || entry.offset == links::kFreeEntryOffset) break;
        sound = entry.offset == expected && links::IsValidFileName(entry.name) &&
                expected + entry.size <= image.size();
        if (sound) files.push_back({entry.name, entry.offset, entry.size});
        expected += entry.size;
    }
    // One bad entry drops the files before it too; the caller never gets part of a directory.
    if (!sound) files.clear();
    return files;
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The new content goes to a file beside the old one and takes its place
// in one step, so that a failure leaves the old file as it was.
void replaceFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Appending to the name keeps the new file in the same folder, and so on the same file system,
    // as a rename needs.
    std::filesystem::path converted = path;
    converted += ".converting";
    {
        std::ofstream file(converted, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) throw std::runtime_error("cannot write " + converted.string());
    }
    std::error_code failure;
    std::filesystem::rename(converted, path, failure);
    if (failure) throw std::runtime_error("cannot replace " + path.string() + ": " + failure.message());
}

// The RAM volume's storage for receiver::SetFileStoreLink.
std::uint8_t* writableImage() {
    // Looked up on each call, as the store may have no writable volume at the time; the answer is
    // then null.
    links::CFileVolume* volume = links::TheFileStore().Writable();
    return volume != nullptr ? volume->Image().data() : nullptr;
}

void countChange() {
    if (links::CFileVolume* volume = links::TheFileStore().Writable()) volume->CountChange();
}

}  // namespace

static_assert(links::kBusyOffset == receiver::kFileCommandBusyOffset);
static_assert(FirmwareFiles::kRamBytes == links::kLargeRamVolumeBytes);

std::string ConvertEarlierFilesLayout(const std::filesystem::path& path) {
    std::error_code missing;
    // The size alone marks the earlier layout: 524288 bytes against 187152 now. A missing file
    // ends here as well, with an empty note.
    if (std::filesystem::file_size(path, missing) != FirmwareFiles::kEarlierLayoutBytes || missing) return {};
    const std::vector<std::uint8_t> earlier = readFile(path);
    bool sound = false;
    const std::vector<EarlierFile> files = earlierFiles(earlier, sound);
    std::vector<std::uint8_t> ram(FirmwareFiles::kRamBytes, kErasedByte);
    links::CFileVolume volume;
    volume.Mount(ram.data(), static_cast<std::uint32_t>(ram.size()), false, false);
    // An unsound image gives no files, so an empty volume is what replaces it.
    for (const EarlierFile& file : files) {
        if (volume.Create(file.name, &earlier[file.start], file.size) != links::CreateResult::created) {
            throw std::runtime_error(path.string() + " holds files of the earlier layout that do not fit the " +
                                     std::to_string(volume.Capacity()) +
                                     " bytes of the file volume; it is left as it is (use another --files file)");
        }
    }
    volume.Unmount();
    replaceFile(path, ram);
    if (!sound) return path.string() + " held a file volume of the earlier layout that did not check; it starts empty";
    return path.string() + " converted from the earlier layout, " + std::to_string(files.size()) + " files kept";
}

// `note_` is declared before `ram_`, so the conversion is over before the file is opened at its
// new size. In the other order an old file would be refused.
FirmwareFiles::FirmwareFiles(const std::filesystem::path& path)
    : note_(ConvertEarlierFilesLayout(path)), ram_(path, kRamBytes, kErasedByte) {
    links::TheFileStore().SetMemory(romdata::BuiltInVolumeImage(), ram_.bytes());
    receiver::SetFileStoreLink({writableImage, countChange});
}

// The body runs before `ram_` is destroyed, so both links are gone while the memory still exists.
FirmwareFiles::~FirmwareFiles() {
    receiver::SetFileStoreLink({});
    links::TheFileStore().Unmount();
}

}  // namespace programs
