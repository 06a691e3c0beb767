// The file store's catalogue and the erasing of its writable volume, on a
// real receiver object whose file commands mark the volume busy.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/file_store/file_store.h"
#include "receiver/device/file_store_link.h"
#include "tests/remote/executor/session_rig.h"

namespace remote::testing {
namespace file_store_queries_test {

using links::CFileVolume;

constexpr const char* kBusy = "-250,\"Mass storage error;FILE SYSTEM BUSY, try later\"";

std::vector<std::uint8_t> bytesOf(std::size_t count) { return std::vector<std::uint8_t>(count, 0x5A); }

// A built-in volume holding index.html (1144 bytes) and a RAM volume
// holding ant11.bin (872 bytes), mounted as the firmware mounts them.
class FileStoreQueriesTest : public ExecutorTest {
protected:
    FileStoreQueriesTest() : builtInImage(makeBuiltIn()), ram(links::kLargeRamVolumeBytes) {}

    void SetUp() override {
        ExecutorTest::SetUp();
        store.SetMemory(builtInImage, ram);
        store.Mount(0);
        writable = store.Writable();
        const std::vector<std::uint8_t> data = bytesOf(872);
        writable->Create("ant11.bin", data.data(), 872);
        image = writable->Image().data();
        receiver::SetFileStoreLink({[] { return image; }, [] {}});
    }
    void TearDown() override {
        receiver::SetFileStoreLink({});
        store.Unmount();
        ExecutorTest::TearDown();
    }

    static std::vector<std::uint8_t> makeBuiltIn() {
        std::vector<std::uint8_t> made(links::kDataOffset + 2048);
        CFileVolume maker;
        maker.Mount(made.data(), static_cast<std::uint32_t>(made.size()), false, false);
        const std::vector<std::uint8_t> data = bytesOf(1144);
        maker.Create("index.html", data.data(), 1144);
        return made;
    }

    bool hasStoredFile() const { return writable->FindIndex("ant11.bin") >= 0; }

    static inline std::uint8_t* image = nullptr;
    std::vector<std::uint8_t> builtInImage;
    std::vector<std::uint8_t> ram;
    links::CFileStore& store = links::TheFileStore();
    CFileVolume* writable = nullptr;
};

TEST_F(FileStoreQueriesTest, TheCatalogueListsBothVolumesAfterTheirBytes) {
    withSession([&](SessionRig& rig) {
        const std::string expected = "2016," + std::to_string(store.GetFreeBytes()) + ",index.html,READ,1144,ant11.bin,,872";
        EXPECT_EQ(rig.ask("MMEM:CAT?"), expected);
        EXPECT_EQ(rig.session.responses.size(), 1u);
        EXPECT_EQ(rig.error(), "0,\"No error\"");

        writable->SetBusy(true);
        EXPECT_EQ(rig.ask("MMEM:CAT?"), "");
        EXPECT_EQ(rig.error(), kBusy);
    });
}

TEST_F(FileStoreQueriesTest, InitializeAndKillEraseTheWritableVolumeAndReleaseIt) {
    withSession([&](SessionRig& rig) {
        for (const char* command : {"MMEM:INIT", "MMEM:KILL"}) {
            const std::vector<std::uint8_t> data = bytesOf(872);
            writable->Create("ant11.bin", data.data(), 872);
            const std::uint32_t generation = writable->Generation();
            EXPECT_EQ(rig.ask(command), "");
            EXPECT_EQ(rig.error(), "0,\"No error\"") << command;
            EXPECT_FALSE(hasStoredFile()) << command;
            EXPECT_FALSE(writable->IsBusy()) << command;
            EXPECT_TRUE(CFileVolume::IsSoundImage(writable->Image().data(), writable->ImageSize())) << command;
            EXPECT_GT(writable->Generation(), generation) << command;
            EXPECT_EQ(rig.ask("MMEM:CAT?"), "1144," + std::to_string(store.GetFreeBytes()) + ",index.html,READ,1144");
        }
    });
}

// Another file command holds the volume: its mark refuses this one's, so
// the volume is neither erased nor released under it.
TEST_F(FileStoreQueriesTest, KillLeavesAVolumeThatAnotherFileCommandHolds) {
    withSession([&](SessionRig& rig) {
        writable->SetBusy(true);
        EXPECT_EQ(rig.ask("MMEM:KILL"), "");
        EXPECT_EQ(rig.error(), kBusy);
        EXPECT_TRUE(hasStoredFile());
        EXPECT_EQ(rig.ask("FREQ 100 MHZ;FREQ?"), "100000000");
        EXPECT_TRUE(writable->IsBusy()) << "the other command's mark stays";
    });
}

// The busy mark lives in the volume's image: a file command that ends
// without letting it go would hold the volume for good. Each way a file
// command ends lets it go: the next file command of the same message, a
// message whose other settings are refused, a block cut off by the end
// of the session.
TEST_F(FileStoreQueriesTest, EveryEndOfAFileCommandReleasesTheVolume) {
    const struct {
        const char* what;
        std::string message;  // sent as it stands, without a line feed
        bool endSession;
        std::vector<int> errors;
    } cases[] = {
        {"two deletions in one message", "MMEM:DEL 'a.bin';DEL 'b.bin'\n", false, {}},
        {"a file, then a refused setting", "MMEM:DATA 'c.bin',#14abcd;:FREQ 9 GHZ\n", false, {-222}},
        {"a block cut off by the end of the session", "MMEM:DATA 'part.bin',#3100" + std::string(10, 'x'), true, {}},
        {"a file read back twice", "MMEM:DATA? 'a.bin';DATA? 'a.bin'\n", false, {}},
    };
    withSession([&](SessionRig&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const std::vector<std::uint8_t> data = bytesOf(8);
            for (const char* name : {"a.bin", "b.bin", "check.bin"}) writable->Create(name, data.data(), 8);
            SessionRig rig(device);
            std::vector<char> text(c.message.begin(), c.message.end());
            rig.parser.ExecuteMessage(text.data(), static_cast<std::uint16_t>(text.size()));
            if (c.endSession) rig.executor.EndSession();
            std::vector<int> codes;
            for (const std::string& error : rig.errors()) codes.push_back(std::stoi(error));
            EXPECT_EQ(codes, c.errors);
            EXPECT_FALSE(writable->IsBusy());
            SessionRig other(device);
            EXPECT_EQ(other.ask("MMEM:DEL 'check.bin';:SYST:ERR?"), "0,\"No error\"");
            writable->DeleteByIndex(links::kClearWholeVolume);
        }
    });
}

}  // namespace file_store_queries_test
}  // namespace remote::testing
