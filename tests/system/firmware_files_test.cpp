// The host file that keeps the RAM volume: a file of the earlier layout
// is converted or refused, never read as the new one.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "links/file_store/file_volume.h"
#include "platform/byteorder/byte_order.h"
#include "programs/firmware_files.h"
#include "tests/support/temporary_folder.h"

namespace programs {
namespace firmware_files_test {

using Bytes = std::vector<std::uint8_t>;

// A volume of the earlier layout: 512 KiB, data from byte 8196, data
// offsets from the image's start.
Bytes earlierVolume(const std::vector<std::pair<std::string, std::size_t>>& files) {
    Bytes image(FirmwareFiles::kEarlierLayoutBytes, 0xFF);
    std::uint32_t offset = 8196;
    // Every directory entry is cleared and marked free first, so the entries past the given files
    // stay valid free ones; the zero fill also ends each copied name.
    for (std::size_t i = 0; i < links::kDirectoryEntries; ++i) {
        std::uint8_t* entry = &image[i * links::kDirectoryEntryBytes];
        std::fill_n(entry, links::kDirectoryEntryBytes, 0);
        byteorder::store_be32(entry + 4, links::kFreeEntryOffset);
        if (i >= files.size()) continue;
        // An entry holds the size at byte 0, the data offset at byte 4, both big-endian, and the
        // name from byte 8.
        byteorder::store_be32(entry, static_cast<std::uint32_t>(files[i].second));
        byteorder::store_be32(entry + 4, offset);
        std::copy(files[i].first.begin(), files[i].first.end(), entry + 8);
        // Each file is filled with a letter of its own, 'a' for the first and 'b' for the second,
        // so a reader can tell whose data it got.
        std::fill_n(&image[offset], files[i].second, static_cast<std::uint8_t>('a' + i));
        // Files lie back to back: with sizes 10 and 300, the first starts at 8196 and the second
        // at 8206.
        offset += static_cast<std::uint32_t>(files[i].second);
    }
    // The checksum is computed from the image, so it comes after the entries are filled in.
    byteorder::store_be16(&image[links::kChecksumOffset], links::CFileVolume::ComputeChecksum(image.data()));
    return image;
}

// Replaces any earlier content; the temporary stream closes at the end of the statement, so the
// file is complete on return.
void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

TEST(FirmwareFilesTest, AnEarlierLayoutIsConvertedWhenItsFilesFit) {
    const test_support::TemporaryFolder folder("firmware_files_test");
    const std::filesystem::path path = folder / "firmware.files";
    writeFile(path, earlierVolume({{"a.bin", 10}, {"ant07.bin", 300}}));
    EXPECT_EQ(ConvertEarlierFilesLayout(path), path.string() + " converted from the earlier layout, 2 files kept");
    ASSERT_EQ(std::filesystem::file_size(path), FirmwareFiles::kRamBytes);
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    Bytes ram((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    links::CFileVolume volume;
    volume.Mount(ram.data(), static_cast<std::uint32_t>(ram.size()), false, true);
    ASSERT_EQ(volume.FindIndex("ant07.bin"), 1);
    std::uint8_t bytes[300];
    ASSERT_TRUE(volume.ReadAt(1, 0, bytes, 300));
    // The first and last bytes are both checked, so a start or end that slipped in the move would
    // show.
    EXPECT_EQ(bytes[0], 'b');
    EXPECT_EQ(bytes[299], 'b');
    EXPECT_EQ(ConvertEarlierFilesLayout(path), "") << "nothing more to convert";
}

TEST(FirmwareFilesTest, AnEarlierLayoutWhoseFilesDoNotFitIsLeftAsItIs) {
    const test_support::TemporaryFolder folder("firmware_files_test");
    const std::filesystem::path path = folder / "firmware.files";
    // The 200,000 bytes fit the earlier 512 KiB but not the new volume.
    const Bytes earlier = earlierVolume({{"big.bin", 100'000}, {"bigger.bin", 100'000}});
    writeFile(path, earlier);
    EXPECT_THROW(ConvertEarlierFilesLayout(path), std::runtime_error);
    EXPECT_THROW(FirmwareFiles files(path), std::runtime_error);
    // The unchanged size shows that neither refusal cut or resized the file.
    EXPECT_EQ(std::filesystem::file_size(path), FirmwareFiles::kEarlierLayoutBytes);

    Bytes broken = earlierVolume({{"a.bin", 10}});
    // One flipped bit makes the stored checksum disagree with the image; this case is reported in
    // the returned text, not thrown.
    broken[links::kChecksumOffset] ^= 1;
    writeFile(path, broken);
    EXPECT_EQ(ConvertEarlierFilesLayout(path),
              path.string() + " held a file volume of the earlier layout that did not check; it starts empty");
    // A size that matches neither layout is refused by the constructor.
    writeFile(path, Bytes(1000, 0));
    EXPECT_THROW(FirmwareFiles files(path), std::runtime_error);
}

}  // namespace firmware_files_test
}  // namespace programs
