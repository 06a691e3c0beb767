// The file volumes and the store, each image afterwards checked by an
// independent checker written from the image layout alone
// (check_volume.py).

#include "links/file_store/file_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/files/built_in_volume.h"
#include "platform/byteorder/byte_order.h"
#include "platform/ose/ose_host.h"
#include "tests/support/temporary_folder.h"

namespace links {
namespace file_store_test {

using Bytes = std::vector<std::uint8_t>;

// Runs the file volume through its operations and then hands the raw image bytes to an external
// Python checker, so a mistake shared by the writing and reading code still shows. The VolumeTest
// cases work on one small RAM volume mounted over the fixture's own buffer, and the table-driven
// ones mount it afresh for each row. The BuiltInVolumeTest cases use the shared store instead: it
// takes its memory first, is mounted next, and is unmounted at the end because the RAM belongs to
// the test.
constexpr std::uint32_t kRamImageBytes = 4096 + static_cast<std::uint32_t>(kDataOffset);

// The bytes carry no terminating zero, so the size on the volume equals the length of the text.
Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::string readAll(CFileHandle& handle) {
    std::string text;
    // A text longer than seven bytes takes several reads. "abcdefg" fills the buffer exactly once,
    // and it takes a second read answering 0 to end the loop.
    std::uint8_t buffer[7];
    std::int32_t got = 0;
    while ((got = handle.Read(buffer, sizeof buffer)) > 0) text.append(buffer, buffer + got);
    // A failed read answers -1 and ends the loop too; this check tells it from the end of the
    // file.
    EXPECT_EQ(got, 0);
    return text;
}

// What the independent checker says of an image: "name size" lines, then
// "fault: ..." lines; with a --busy or --expect argument it checks those
// too.
std::string checkedByPython(const std::uint8_t* image, std::size_t size, const std::string& arguments = "--list") {
    // One folder serves every call in the process, and each call overwrites the same image file in
    // it.
    static const test_support::TemporaryFolder folder("file_store_test");
    const std::filesystem::path path = folder / "volume.img";
    // The unnamed stream is closed at the end of this statement, so the image is written out
    // before the checker starts.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image), static_cast<std::streamsize>(size));
    // Error output is merged in, so a checker that cannot start or breaks off leaves its message
    // in the result and does not look like an empty listing.
    const std::string command = "/usr/bin/python3 " RECEIVER_SOURCE_DIR "/tests/links/file_store/check_volume.py " +
                                path.string() + " " + arguments + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe) != nullptr) output += line;
        pclose(pipe);
    }
    return output;
}

// A RAM volume of 4096 data bytes in a kernel of its own (its lock is a
// kernel semaphore).
struct VolumeTest : ::testing::Test {
    // The buffer starts as 0xA5 throughout, so a field that formatting failed to write would not
    // pass by being zero already.
    VolumeTest() : image(kRamImageBytes, 0xA5) { volume.Mount(image.data(), kRamImageBytes, false, false); }

    // For an empty text the vector may hand over a null pointer along with the size 0.
    std::int32_t create(const std::string& name, const std::string& text) {
        const Bytes data = bytesOf(text);
        return volume.Create(name, data.data(), static_cast<std::uint32_t>(data.size()));
    }
    std::int32_t append(const std::string& name, const std::string& text) {
        const Bytes data = bytesOf(text);
        return volume.Append(name, data.data(), static_cast<std::uint32_t>(data.size()));
    }
    // A missing file gives "<absent>", which keeps it apart from an empty file, whose text is "".
    // The handle lives only for this call, so no file stays open behind it.
    std::string contents(const std::string& name) {
        std::unique_ptr<CFileHandle> handle = volume.Open(name);
        return handle ? readAll(*handle) : "<absent>";
    }
    // The checker's listing, which also holds its faults.
    std::string listing() { return checkedByPython(image.data(), image.size()); }

    // The order of the members matters: the kernel is built before the volume that needs it, and
    // both kernel and image are destroyed after the volume.
    ose::host::Kernel kernel;
    Bytes image;
    CFileVolume volume;
};

TEST_F(VolumeTest, AFormattedVolumeHas128FreeEntriesTheChecksum5500AndIsNotBusy) {
    EXPECT_EQ(byteorder::load_be16(image.data() + kChecksumOffset), kEmptyDirectoryChecksum);
    EXPECT_EQ(image[kBusyOffset], 0);
    // Entry 127 is the last of the 128. An entry holds its size at byte 0 and its offset at byte
    // 4, and kFreeEntryOffset in the offset marks it as free.
    EXPECT_EQ(byteorder::load_be32(image.data() + 127 * kDirectoryEntryBytes + 4), kFreeEntryOffset);
    // Only data bytes count: the image's length less kDataOffset.
    EXPECT_EQ(volume.Capacity(), 4096u);
    EXPECT_EQ(listing(), "");
    EXPECT_EQ(checkedByPython(image.data(), image.size(), "--busy 0"), "");
}

// The volume's rules, one case a row: what the operations answer, what
// the files hold afterwards, and that the image still holds.
TEST_F(VolumeTest, OperationsKeepTheFilesPackedInDirectoryOrder) {
    // The steps act on the fixture itself. The listing is compared as a whole, so a "fault: ..."
    // line from the checker fails the row as well.
    struct Case {
        const char* what;
        std::function<void(VolumeTest&)> steps;
        std::string listing;  // the checker's "name size" lines
    };
    const std::vector<Case> cases = {
        {"create and grow the newest file",
         [](VolumeTest& t) {
             EXPECT_EQ(t.create("a.bin", "abcd"), CreateResult::created);
             EXPECT_EQ(t.append("a.bin", "efg"), AppendResult::appended);
             EXPECT_EQ(t.contents("a.bin"), "abcdefg");
         },
         "a.bin 7\n"},
        {"an empty file is made and reads nothing",
         [](VolumeTest& t) {
             EXPECT_EQ(t.create("empty", ""), CreateResult::created);
             EXPECT_EQ(t.contents("empty"), "");
         },
         "empty 0\n"},
        {"a name that exists is refused",
         [](VolumeTest& t) {
             t.create("a", "1");
             EXPECT_EQ(t.create("a", "22"), CreateResult::nameExists);
         },
         "a 1\n"},
        {"names without room for their zero, or none, are refused",
         [](VolumeTest& t) {
             // The name field must also hold a terminating zero: 55 characters fit, 56 do not.
             // Both refusals answer nameExists; there is no separate code for a bad name.
             EXPECT_EQ(t.create(std::string(56, 'n'), "x"), CreateResult::nameExists);
             EXPECT_EQ(t.create("", "x"), CreateResult::nameExists);
             EXPECT_EQ(t.create(std::string(55, 'n'), "x"), CreateResult::created);
         },
         std::string(55, 'n') + " 1\n"},
        {"appending to a file that is not the newest",
         [](VolumeTest& t) {
             t.create("a", "1");
             t.create("b", "2");
             // The two failures are told apart: "a" exists but has "b" behind it, while "c" does
             // not exist at all.
             EXPECT_EQ(t.append("a", "x"), AppendResult::notLast);
             EXPECT_EQ(t.append("c", "x"), AppendResult::notFound);
         },
         "a 1\nb 1\n"},
        {"an append that does not fit deletes the file",
         [](VolumeTest& t) {
             t.create("a", "1");
             t.create("b", std::string(4000, 'b'));
             // One byte and 4000 bytes leave 4096 - 4001 = 95 free, so 96 is one too many. The
             // whole file goes, not just the new part, and "a" is untouched.
             EXPECT_EQ(t.append("b", std::string(96, 'x')), AppendResult::noSpace);
             EXPECT_EQ(t.contents("b"), "<absent>");
         },
         "a 1\n"},
        {"a file that fills the volume exactly, and one byte more",
         [](VolumeTest& t) {
             EXPECT_EQ(t.create("big", std::string(4096, 'b')), CreateResult::created);
             // 127 directory entries are still free here, so the refusal comes from the data space
             // alone.
             EXPECT_EQ(t.create("more", "x"), CreateResult::noSpace);
         },
         "big 4096\n"},
        {"deleting from the middle moves the later files down",
         [](VolumeTest& t) {
             t.create("a", "aaa");
             t.create("b", "bbbbb");
             t.create("c", "cc");
             EXPECT_EQ(t.volume.Delete("b"), 0);
             EXPECT_EQ(t.contents("c"), "cc");
             // Before the delete the files start at 0, 3 and 8. With "b" gone, "c" becomes entry 1
             // and its bytes move down from 8 to 3.
             EXPECT_EQ(t.volume.GetEntry(1)->offset, 3u);
             EXPECT_EQ(t.volume.Delete("b"), 1);
         },
         "a 3\nc 2\n"},
        {"deleting an index that is free or outside the directory",
         [](VolumeTest& t) {
             t.create("a", "1");
             // With one file, index 1 is a free entry; 128 and -1 lie just past either end of the
             // directory. All answer 1 and change nothing.
             EXPECT_EQ(t.volume.DeleteByIndex(1), 1);
             EXPECT_EQ(t.volume.DeleteByIndex(128), 1);
             EXPECT_EQ(t.volume.DeleteByIndex(-1), 1);
         },
         "a 1\n"},
        {"the whole volume is cleared by index 18457, its busy byte too",
         [](VolumeTest& t) {
             t.create("a", "1");
             t.volume.SetBusy(true);
             // This index lies far outside 0 to 127, yet it answers 0 where other indexes out
             // there answer 1.
             EXPECT_EQ(t.volume.DeleteByIndex(kClearWholeVolume), 0);
             EXPECT_FALSE(t.volume.IsBusy());
         },
         ""},
        {"sizes near 2^32 do not wrap past the checks",
         [](VolumeTest& t) {
             const std::uint8_t byte = 0;
             // The pointer leads to a single byte, so the size has to be refused before any data
             // is copied.
             EXPECT_EQ(t.volume.Create("huge", &byte, 0xFFFFFFFFu), CreateResult::noSpace);
             t.create("a", "1");
             // In 32 bits 1 + 0xFFFFFFFF is 0, which would seem to fit. The refusal deletes "a"
             // like any append without space, hence the empty listing.
             EXPECT_EQ(t.volume.Append("a", &byte, 0xFFFFFFFFu), AppendResult::noSpace);
             // 0xFFFFFF00 + 0x200 wraps to 0x100, an end that would look as if it lay inside the
             // image.
             EXPECT_EQ(t.volume.WriteAt(&byte, 0xFFFFFF00u, 0x200), 1);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Mounting with the last argument false formats the volume, so no row sees the files of
        // the row before.
        volume.Mount(image.data(), kRamImageBytes, false, false);
        c.steps(*this);
        EXPECT_EQ(listing(), c.listing);
    }
}

TEST_F(VolumeTest, TheDirectoryHolds128FilesAndListsNoMoreThan127) {
    // The files take 128 of 4096 bytes, so the directory fills long before the data space. File i
    // holds the letter i % 26: f4 holds "e", and f127 holds "x" as 127 % 26 is 23.
    for (int i = 0; i < 128; ++i) ASSERT_EQ(create("f" + std::to_string(i), std::string(1, static_cast<char>('a' + i % 26))), 0) << i;
    EXPECT_EQ(create("f128", "x"), CreateResult::directoryFull);
    EXPECT_TRUE(volume.GetEntry(126).has_value());
    // Entry 127 is in use but is not given out by index; its file can still be opened by name.
    EXPECT_FALSE(volume.GetEntry(127).has_value());
    EXPECT_EQ(contents("f127"), "x");

    EXPECT_EQ(volume.Delete("f3"), 0);
    EXPECT_TRUE(volume.GetEntry(126).has_value());
    // Every entry behind f3 moves down by one, so f127 goes from 127 to 126, where GetEntry
    // reaches it, and entry 127 becomes free.
    EXPECT_EQ(volume.FindIndex("f127"), 126);
    EXPECT_EQ(contents("f127"), "x");
    EXPECT_EQ(contents("f4"), "e");
    EXPECT_EQ(byteorder::load_be32(image.data() + 127 * kDirectoryEntryBytes + 4), kFreeEntryOffset);
    const std::string listed = listing();
    EXPECT_EQ(listed.find("fault"), std::string::npos) << listed;
    // The space after the name keeps f30 to f39 from matching.
    EXPECT_EQ(listed.find("f3 "), std::string::npos);
}

// Every change may move a file's bytes: a handle opened before it reads
// nothing more, also after a refused create, which counts as a change.
TEST_F(VolumeTest, AHandleGoesStaleWithEveryChangeOfItsVolume) {
    create("a", "abc");
    // The first change is a create that is refused because "a" exists; the third deletes the "b"
    // that the second made.
    const std::vector<std::function<void()>> changes = {
        [&] { create("a", "again"); },
        [&] { create("b", "b"); },
        [&] { volume.Delete("b"); },
        [&] { volume.DeleteByIndex(kClearWholeVolume); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // This has to come before the open, since even a refused create would make the handle
        // stale.
        create("a", "abc");
        std::unique_ptr<CFileHandle> handle = volume.Open("a");
        ASSERT_NE(handle, nullptr);
        std::uint8_t byte = 0;
        // One good read leaves two bytes unread, so the -1 after the change cannot be mistaken for
        // the end of the file, which answers 0.
        EXPECT_EQ(handle->Read(&byte, 1), 1);
        changes[i]();
        EXPECT_EQ(handle->Read(&byte, 1), -1) << i;
        EXPECT_EQ(handle->GetSize(), -1) << i;
    }
}

TEST_F(VolumeTest, ReadsStopAtTheFilesEnd) {
    create("a", "abcdef");
    std::uint8_t buffer[8] = {};
    // 2 + 4 is 6, exactly the file's size. From 3 the same length would end at 7 and is refused
    // whole, whereas a handle's Read is cut to what is left.
    EXPECT_TRUE(volume.ReadAt(0, 2, buffer, 4));
    EXPECT_EQ(std::string(buffer, buffer + 4), "cdef");
    EXPECT_FALSE(volume.ReadAt(0, 3, buffer, 4));
    EXPECT_FALSE(volume.ReadAt(1, 0, buffer, 1));
    std::unique_ptr<CFileHandle> handle = volume.Open("a");
    EXPECT_EQ(handle->Read(buffer, 8), 6);
    EXPECT_EQ(handle->Read(buffer, 8), 0);
}

// Only one file of a RAM volume is open at a time: the second open waits
// for the first handle's close.
TEST_F(VolumeTest, AnOpenFileHoldsTheVolumeUntilItIsClosed) {
    create("a", "1");
    create("b", "2");
    std::vector<std::string> order;
    // The first process captures this variable by reference, so it can start the second although
    // that one is created later; it only runs once both exist.
    ose::PROCESS second = ose::no_process;
    const ose::PROCESS first = ose::create_process(ose::ProcessType::prioritized, "first", [&] {
        std::unique_ptr<CFileHandle> a = volume.Open("a");
        ose::start(second);
        ose::delay(10);
        // Recorded before the close, because the second process has the higher priority (5 against
        // 10) and may run as soon as the volume is released.
        order.push_back("first closes");
        a->Close();
        ose::delay(10);
        // Ends kernel.run() even if the second process is still waiting, so a lock that is never
        // released shows as a missing entry and not as a hang.
        ose::host::request_exit(0);
    }, 4096, 10);
    second = ose::create_process(ose::ProcessType::prioritized, "second", [&] {
        std::unique_ptr<CFileHandle> b = volume.Open("b");
        order.push_back("second opened");
    }, 4096, 5);
    ose::start(first);
    kernel.run();
    EXPECT_EQ(order, (std::vector<std::string>{"first closes", "second opened"}));
}

// The RAM volume keeps its files over a warm start when its directory
// holds; a cold start, a wrong checksum or a directory that does not hold
// formats it. Mounting always clears the busy byte, which a file command
// cut off by a crash left set.
TEST_F(VolumeTest, MountingKeepsTheFilesOnlyOnAWarmStartWithASoundDirectory) {
    struct Case {
        const char* what;
        bool keep;
        std::function<void(Bytes&)> damage;
        std::string listing;
    };
    const std::vector<Case> cases = {
        {"warm start", true, [](Bytes&) {}, "a 3\n"},
        {"cold start", false, [](Bytes&) {}, ""},
        {"wrong checksum", true, [](Bytes& i) { i[kChecksumOffset] ^= 1; }, ""},
        {"a size beyond the image, its checksum fixed", true,
         [](Bytes& i) {
             // The size in entry 0 becomes 65536 on a volume of 4096 bytes. With the checksum
             // recomputed, only a check of the entries themselves can reject this directory.
             byteorder::store_be32(i.data(), 0x10000);
             byteorder::store_be16(i.data() + kChecksumOffset, CFileVolume::ComputeChecksum(i.data()));
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        volume.Mount(image.data(), kRamImageBytes, false, false);
        create("a", "abc");
        // Set before the second mount, so the rows show the byte cleared both when the files are
        // kept and when the volume is formatted.
        volume.SetBusy(true);
        c.damage(image);
        volume.Mount(image.data(), kRamImageBytes, false, c.keep);
        EXPECT_FALSE(volume.IsBusy());
        EXPECT_EQ(listing(), c.listing);
        EXPECT_EQ(checkedByPython(image.data(), image.size(), "--busy 0"), "");
    }
}

// An image loaded over the remote control may hold anything: the repack
// ends the directory at the first entry that cannot be a file.
TEST_F(VolumeTest, ALoadedImageIsRepackedIntoOneThatHolds) {
    create("a", "aaaa");
    create("b", "bb");
    Bytes loaded(image.begin(), image.end());
    // The second entry can no longer be a file, so the directory ends there and only "a" is left.
    // The bad name goes into the third entry, behind that point.
    byteorder::store_be32(loaded.data() + kDirectoryEntryBytes, 0xFFFFFFF0u);  // b's size
    std::fill_n(loaded.begin() + 2 * kDirectoryEntryBytes + 8, kFileNameBytes, 'x');  // a name without zero
    EXPECT_EQ(volume.WriteFile(loaded.data(), static_cast<std::uint32_t>(loaded.size())), 0);
    EXPECT_EQ(listing(), "a 4\n");
    // The buffer holds one byte less than the length given here, so the length has to be refused
    // before the data is read.
    EXPECT_EQ(volume.WriteFile(loaded.data(), kRamImageBytes + 1), 1);
}

// The firmware's own built-in volume, as the build made it.
TEST(BuiltInVolumeTest, HoldsItsElevenFilesAndNoFreeSpace) {
    ose::host::Kernel kernel;
    Bytes ram(kLargeRamVolumeBytes, 0);
    CFileStore& store = TheFileStore();
    store.SetMemory(romdata::BuiltInVolumeImage(), ram);
    store.Mount(0);
    const std::span<const std::uint8_t> image = romdata::BuiltInVolumeImage();
    ASSERT_EQ(image.size(), kBuiltInImageBytes);
    EXPECT_EQ(checkedByPython(image.data(), image.size(),
                              "--built-in --expect ovs.jar:351000 --expect admin1s.html:1326 --expect index.html:1144 "
                              "--expect index1s.html:1415 --expect jresetup.html:1360 --expect service.html:1296 "
                              "--expect ant01.bin:872 --expect ant02.bin:432 --expect ant03.bin:520 "
                              "--expect ant04.bin:608 --expect ant05.bin:324"),
              "");
    CFileVolume* builtIn = store.Volume(kBuiltInVolume);
    // The eleven sizes listed above add up to 360297, the volume's whole capacity.
    EXPECT_EQ(builtIn->GetFreeBytes(), 0u);
    EXPECT_EQ(builtIn->Capacity(), 360'297u);
    // The RAM volume is still empty, so the used bytes are all the built-in volume's and the free
    // bytes are all the RAM volume's.
    EXPECT_EQ(store.GetUsedBytes(), 360'297);
    EXPECT_EQ(store.GetFreeBytes(), 178'957);
    // The built-in volume refuses a delete by name with 2 but the clearing index with 1; a volume
    // number that does not exist also answers 1.
    EXPECT_EQ(store.Delete(kBuiltInVolume, "index.html"), 2);
    EXPECT_EQ(store.DeleteByIndex(kBuiltInVolume, kClearWholeVolume), 1);
    EXPECT_EQ(store.Delete(2, "index.html"), 1);
    EXPECT_EQ(store.GetEntry(kBuiltInVolume, 10)->size, 324u);
    EXPECT_FALSE(store.GetEntry(kBuiltInVolume, 11).has_value());

    // A file of the RAM volume hides the built-in one of its name.
    const Bytes mine = bytesOf("mine");
    store.Writable()->Create("index.html", mine.data(), 4);
    std::unique_ptr<CFileHandle> index = store.Open("index.html");
    EXPECT_EQ(readAll(*index), "mine");
    index.reset();
    EXPECT_EQ(store.Open("service.html")->GetSize(), 1296);
    store.Unmount();
    EXPECT_EQ(store.Open("service.html"), nullptr);
}

// The small RAM volume is the end of the same RAM; what the large one
// held does not check there and is formatted.
TEST(BuiltInVolumeTest, TheRamVolumeLiesAtTheTopOfItsRegion) {
    ose::host::Kernel kernel;
    Bytes ram(kLargeRamVolumeBytes, 0);
    CFileStore& store = TheFileStore();
    store.SetMemory(romdata::BuiltInVolumeImage(), ram);
    store.MountSmall(1);
    // Both capacities leave out the same kDataOffset, so the small image starts 178957 - 40957 =
    // 138000 bytes into the region.
    EXPECT_EQ(store.Writable()->Image().data(), ram.data() + kLargeRamVolumeBytes - kSmallRamVolumeBytes);
    EXPECT_EQ(store.Writable()->Capacity(), 40'957u);
    store.Mount(1);
    EXPECT_EQ(store.Writable()->Image().data(), ram.data());
    EXPECT_EQ(store.Writable()->Capacity(), 178'957u);
    // A region of only kDataOffset bytes has no room for data, so there is no writable volume, but
    // the built-in files still open.
    store.SetMemory(romdata::BuiltInVolumeImage(), std::span<std::uint8_t>(ram).first(kDataOffset));
    store.Mount(1);
    EXPECT_EQ(store.Writable(), nullptr);
    EXPECT_EQ(store.Open("ovs.jar")->GetSize(), 351'000);
    // The store outlives this test while the RAM does not, so it must let go of the volumes before
    // returning.
    store.Unmount();
}

}  // namespace file_store_test
}  // namespace links
