#include "links/file_store/file_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/byteorder/byte_order.h"

namespace links {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::string readAll(CFileHandle& handle) {
    std::string text;
    std::uint8_t buffer[7];
    std::int32_t got = 0;
    while ((got = handle.Read(buffer, sizeof buffer)) > 0) text.append(buffer, buffer + got);
    EXPECT_EQ(got, 0);
    return text;
}

// A writable volume with room for `dataBytes` of files, and a built-in
// volume holding "builtin.txt".
struct FileStoreFixture : ::testing::Test {
    explicit FileStoreFixture(std::size_t dataBytes = 64)
        : writableImage(CFileVolume::kMinimumImageBytes + dataBytes, 0xFF), builtInImage(makeBuiltIn()),
          builtIn(builtInImage, true), writable(writableImage, false), store(&builtIn, &writable) {}

    static std::vector<std::uint8_t> makeBuiltIn() {
        std::vector<std::uint8_t> image(CFileVolume::kMinimumImageBytes + 16);
        CFileVolume maker(image, false);
        const std::vector<std::uint8_t> text = bytesOf("factory");
        maker.Create("builtin.txt", text.data(), static_cast<std::uint32_t>(text.size()));
        return image;
    }

    std::int32_t create(const std::string& name, const std::string& text) {
        const std::vector<std::uint8_t> data = bytesOf(text);
        return writable.Create(name, data.data(), static_cast<std::uint32_t>(data.size()));
    }

    std::string contents(const std::string& name) {
        std::unique_ptr<CFileHandle> handle = store.Open(name);
        return handle ? readAll(*handle) : "<absent>";
    }

    std::vector<std::uint8_t> writableImage;
    std::vector<std::uint8_t> builtInImage;
    CFileVolume builtIn;
    CFileVolume writable;
    CFileStore store;
};

TEST_F(FileStoreFixture, AFileIsCreatedGrownReadAndDeleted) {
    EXPECT_TRUE(writable.IsConsistent());
    EXPECT_EQ(create("a.bin", "abcd"), CreateResult::created);
    const std::vector<std::uint8_t> more = bytesOf("efghij");
    EXPECT_EQ(writable.Append("a.bin", more.data(), 6), AppendResult::appended);
    EXPECT_EQ(contents("a.bin"), "abcdefghij");
    EXPECT_EQ(store.GetUsedBytes(), 10u + 7u);
    EXPECT_EQ(contents("builtin.txt"), "factory");

    EXPECT_EQ(store.Delete(kWritableVolume, "a.bin"), 0);
    EXPECT_EQ(contents("a.bin"), "<absent>");
    EXPECT_EQ(store.Delete(kWritableVolume, "a.bin"), 1);
    EXPECT_EQ(store.Delete(kBuiltInVolume, "builtin.txt"), 2);
    EXPECT_EQ(store.Delete(kBuiltInVolume, "other.txt"), 1);
    EXPECT_TRUE(writable.IsConsistent());
}

TEST_F(FileStoreFixture, TheDirectoryIsStoredBigEndianWithItsChecksum) {
    create("x", "12345");
    const FileDirectoryEntry entry = FileDirectoryEntry::Read(writableImage.data());
    EXPECT_EQ(byteorder::load_be32(writableImage.data()), 5u);
    EXPECT_EQ(byteorder::load_be32(writableImage.data() + 4), kDataOffset);
    EXPECT_STREQ(entry.name, "x");
    EXPECT_EQ(FileDirectoryEntry::Read(writableImage.data() + kDirectoryEntryBytes).offset, kFreeEntryOffset);
    EXPECT_EQ(byteorder::load_be16(writableImage.data() + kChecksumOffset), writable.ComputeChecksum());
}

TEST_F(FileStoreFixture, CreateAndAppendRefuseWhatTheVolumeCannotTake) {
    EXPECT_EQ(create("a", "1"), CreateResult::created);
    EXPECT_EQ(create("a", "2"), CreateResult::nameExists);
    EXPECT_EQ(create("b", std::string(64, 'b')), CreateResult::noSpace);
    EXPECT_EQ(create("b", "2"), CreateResult::created);
    const std::uint8_t byte = 0;
    EXPECT_EQ(writable.Append("a", &byte, 1), AppendResult::notLast);
    EXPECT_EQ(writable.Append("c", &byte, 1), AppendResult::notFound);
    std::vector<std::uint8_t> big(62);
    EXPECT_EQ(writable.Append("b", big.data(), 63 - 1), AppendResult::appended);
    EXPECT_EQ(writable.Append("b", &byte, 1), AppendResult::noSpace);
    EXPECT_EQ(builtIn.Create("z", &byte, 1), CreateResult::noVolume);
    EXPECT_EQ(contents("a"), "1");
}

struct FullDirectoryTest : FileStoreFixture {
    FullDirectoryTest() : FileStoreFixture(0) {}
};

TEST_F(FullDirectoryTest, The128thFileFindsTheDirectoryFull) {
    for (std::size_t i = 0; i < kUsableEntries; ++i) {
        ASSERT_EQ(create("f" + std::to_string(i), ""), CreateResult::created) << i;
    }
    EXPECT_EQ(create("one more", ""), CreateResult::directoryFull);
    EXPECT_FALSE(store.GetEntry(kWritableVolume, kUsableEntries));
    EXPECT_TRUE(store.GetEntry(kWritableVolume, kUsableEntries - 1));
}

TEST_F(FileStoreFixture, DeletingAFileMovesTheFilesBehindItAndMakesOpenHandlesStale) {
    create("first", "111");
    create("second", "2222");
    create("third", "33");
    std::unique_ptr<CFileHandle> third = store.Open("third");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->GetSize(), 2);
    EXPECT_EQ(store.Delete(kWritableVolume, "first"), 0);
    EXPECT_EQ(third->GetSize(), -1);
    std::uint8_t buffer[4];
    EXPECT_EQ(third->Read(buffer, 4), -1);
    EXPECT_EQ(contents("second"), "2222");
    EXPECT_EQ(contents("third"), "33");
    EXPECT_EQ(store.GetEntry(kWritableVolume, 0)->offset, kDataOffset);
    EXPECT_TRUE(writable.IsConsistent());
}

TEST(FileNameTest, NamesFromOutsideAreBoundedAndRefuseWhatCouldLeaveTheDirectory) {
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"a.bin", true},
        {std::string(kLongestFileName, 'n'), true},
        {std::string(kLongestFileName + 1, 'n'), false},
        {"", false},
        {"dir/file", false},
        {"dir\\file", false},
        {"..", false},
        {"a..b", false},
        {"tab\there", false},
        {std::string("bell\x07"), false},
        {std::string("del\x7F"), false},
        {"with blank.txt", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidFileName(c.name), c.valid) << c.name;
}

TEST_F(FileStoreFixture, AnInvalidNameIsNeitherCreatedNorFound) {
    EXPECT_EQ(create("../etc", "x"), CreateResult::nameExists);
    EXPECT_EQ(create(std::string(kFileNameBytes, 'n'), "x"), CreateResult::nameExists);
    EXPECT_FALSE(store.Open("../etc"));
    EXPECT_EQ(store.GetUsedBytes(), 7u);
}

// A raw image loaded from outside is taken only as far as its directory
// describes files that fit the image.
TEST_F(FileStoreFixture, RepackEndsTheDirectoryAtTheFirstEntryThatDoesNotFit) {
    create("a", "aaaa");
    create("b", "bb");
    FileDirectoryEntry huge = FileDirectoryEntry::Read(writableImage.data() + kDirectoryEntryBytes);
    huge.size = 0x7FFFFFFF;
    huge.Write(writableImage.data() + kDirectoryEntryBytes);
    writable.Repack();
    EXPECT_EQ(contents("a"), "aaaa");
    EXPECT_EQ(contents("b"), "<absent>");
    EXPECT_TRUE(writable.IsConsistent());
}

TEST(FileVolumeTest, AnImageWhoseDirectoryDoesNotCheckIsFormattedEmpty) {
    std::vector<std::uint8_t> image(CFileVolume::kMinimumImageBytes + 8, 0xFF);
    CFileVolume volume(image, false);
    EXPECT_TRUE(volume.IsConsistent());
    EXPECT_FALSE(volume.GetEntry(0));
    EXPECT_EQ(volume.GetFreeBytes(), 8u);
    EXPECT_FALSE(volume.IsBusy());
}

TEST_F(FileStoreFixture, WriteAtStaysInsideTheImage) {
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_TRUE(writable.WriteAt(bytes, writableImage.size() - 4, 4));
    EXPECT_FALSE(writable.WriteAt(bytes, writableImage.size() - 3, 4));
    EXPECT_FALSE(writable.WriteAt(bytes, SIZE_MAX, 4));
    EXPECT_FALSE(builtIn.WriteAt(bytes, 0, 4));
}

TEST_F(FileStoreFixture, EraseKeepsTheBusyMark) {
    create("a", "x");
    writable.SetBusy(true);
    writable.Erase();
    EXPECT_FALSE(store.Open("a"));
    EXPECT_TRUE(writable.IsBusy());
}

}  // namespace
}  // namespace links
