// The file store's catalogue and the erasing of its writable volume, on a
// real receiver object whose file commands mark the volume busy.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "links/file_store/file_store.h"
#include "receiver/device/file_store_link.h"
#include "tests/remote/executor/session_rig.h"

namespace remote::testing {
namespace {

using links::CFileVolume;

constexpr const char* kBusy = "-250,\"Mass storage error;FILE SYSTEM BUSY, try later\"";

std::vector<std::uint8_t> bytesOf(std::size_t count) { return std::vector<std::uint8_t>(count, 0x5A); }

// A built-in volume holding index.html (1144 bytes) and a writable one
// holding ant11.bin (872 bytes), installed as the firmware installs them.
class FileStoreQueriesTest : public ExecutorTest {
protected:
    FileStoreQueriesTest()
        : builtInImage(makeBuiltIn()), writableImage(CFileVolume::kMinimumImageBytes + 4096),
          builtIn(builtInImage, true), writable(writableImage, false), store(&builtIn, &writable) {
        const std::vector<std::uint8_t> data = bytesOf(872);
        writable.Create("ant11.bin", data.data(), 872);
    }

    void SetUp() override {
        ExecutorTest::SetUp();
        image = writableImage.data();
        links::InstallFileStore(&store);
        receiver::SetFileStoreLink({[] { return image; }, [] {}});
    }
    void TearDown() override {
        receiver::SetFileStoreLink({});
        links::InstallFileStore(nullptr);
        ExecutorTest::TearDown();
    }

    static std::vector<std::uint8_t> makeBuiltIn() {
        std::vector<std::uint8_t> made(CFileVolume::kMinimumImageBytes + 2048);
        CFileVolume maker(made, false);
        const std::vector<std::uint8_t> data = bytesOf(1144);
        maker.Create("index.html", data.data(), 1144);
        return made;
    }

    bool hasStoredFile() const { return writable.Find("ant11.bin").has_value(); }

    static inline std::uint8_t* image = nullptr;
    std::vector<std::uint8_t> builtInImage;
    std::vector<std::uint8_t> writableImage;
    CFileVolume builtIn;
    CFileVolume writable;
    links::CFileStore store;
};

TEST_F(FileStoreQueriesTest, TheCatalogueListsBothVolumesAfterTheirBytes) {
    withSession([&](SessionRig& rig) {
        const std::string expected = "2016," + std::to_string(store.GetFreeBytes()) + ",index.html,READ,1144,ant11.bin,,872";
        EXPECT_EQ(rig.ask("MMEM:CAT?"), expected);
        EXPECT_EQ(rig.session.responses.size(), 1u);
        EXPECT_EQ(rig.error(), "0,\"No error\"");

        writable.SetBusy(true);
        EXPECT_EQ(rig.ask("MMEM:CAT?"), "");
        EXPECT_EQ(rig.error(), kBusy);
    });
}

TEST_F(FileStoreQueriesTest, InitializeAndKillEraseTheWritableVolumeAndReleaseIt) {
    withSession([&](SessionRig& rig) {
        for (const char* command : {"MMEM:INIT", "MMEM:KILL"}) {
            const std::vector<std::uint8_t> data = bytesOf(872);
            writable.Create("ant11.bin", data.data(), 872);
            const std::uint32_t generation = writable.Generation();
            EXPECT_EQ(rig.ask(command), "");
            EXPECT_EQ(rig.error(), "0,\"No error\"") << command;
            EXPECT_FALSE(hasStoredFile()) << command;
            EXPECT_FALSE(writable.IsBusy()) << command;
            EXPECT_TRUE(writable.IsConsistent()) << command;
            EXPECT_GT(writable.Generation(), generation) << command;
            EXPECT_EQ(rig.ask("MMEM:CAT?"), "1144," + std::to_string(store.GetFreeBytes()) + ",index.html,READ,1144");
        }
    });
}

// Another file command holds the volume: its mark refuses this one's, so
// the volume is neither erased nor released under it.
TEST_F(FileStoreQueriesTest, KillLeavesAVolumeThatAnotherFileCommandHolds) {
    withSession([&](SessionRig& rig) {
        writable.SetBusy(true);
        EXPECT_EQ(rig.ask("MMEM:KILL"), "");
        EXPECT_EQ(rig.error(), kBusy);
        EXPECT_TRUE(hasStoredFile());
        EXPECT_EQ(rig.ask("FREQ 100 MHZ;FREQ?"), "100000000");
        EXPECT_TRUE(writable.IsBusy()) << "the other command's mark stays";
    });
}

// Someone reads the volume under its lock: the directory is not rewritten
// under them; the erase is refused and the mark released.
TEST_F(FileStoreQueriesTest, KillDoesNotRewriteAVolumeThatIsLockedByAReader) {
    std::atomic<bool> locked{false};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        const std::lock_guard lock(writable.Lock());
        locked = true;
        while (!done) std::this_thread::yield();
    });
    while (!locked) std::this_thread::yield();
    withSession([&](SessionRig& rig) {
        EXPECT_EQ(rig.ask("MMEM:KILL"), "");
        EXPECT_EQ(rig.error(), kBusy);
        EXPECT_FALSE(writable.IsBusy());
        done = true;
    });
    reader.join();
    EXPECT_TRUE(hasStoredFile());
}

}  // namespace
}  // namespace remote::testing
