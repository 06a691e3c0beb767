// flash_update against the flash loader program, the two joined as socat
// joins them: each one's standard input and output on one end of a socket.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using test_support::ChildProgram;
using test_support::exited;
using test_support::readText;

// The firmware region of the 0020 chips: 0xF8020000 up to the end of their
// 512 KiB.
constexpr std::size_t kRegion0020 = 0x60000;
// The region's 0x60000 bytes are what remains of this after the first 0x20000, so address
// 0xF8020000 is offset 0x20000 in the flash file.
constexpr std::size_t kFlash0020 = 0x80000;
// Differs from the erased value 0xFF and from the bytes of the images used here, so both an erase
// and a write show up against it.
constexpr std::uint8_t kOld = 0x5A;

// Gives a test its own folder, flash file and image file. A test calls update(), which runs both
// programs to their end, and then looks at the returned endings and messages and at the flash file
// the loader left.
class FlashUpdate : public testing::Test {
protected:
    struct Outcome {
        test_support::Ending update;
        test_support::Ending loader;
        std::string said;  // what flash_update said
    };

    // Runs flash_update with `options` and the image against a loader on
    // the 0020 chips (or `chip`) whose flash holds kOld everywhere.
    Outcome update(const Bytes& image, std::vector<std::string> options, const std::string& chip = "0020") {
        std::ofstream(imageFile, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                         static_cast<std::streamsize>(image.size()));
        // The flash is filled only once per test, so a second update() meets what the first one
        // left. The chip therefore counts for the file's size only on the first call.
        if (!std::filesystem::exists(flashFile)) {
            std::ofstream(flashFile, std::ios::binary)
                << std::string(chip == "00A4" ? 0x200000 : kFlash0020, char(kOld));
        }
        int ends[2];
        // Close-on-exec keeps a child from inheriting the other end of the pair. A program holding
        // a copy of its partner's end would never read end of file when the partner exits.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        ChildProgram::Start loader;
        loader.arguments = {FLASHLOADER_PROGRAM, "--flash", flashFile.string(), "--flash-chip", chip,
                            "--picture",         (folder / "display.pbm").string()};
        loader.errors = folder / "loader.txt";
        // One socket end serves for both directions, since a stream socket pair carries data both
        // ways.
        loader.input = loader.output = ends[0];
        ChildProgram loaderRun(loader);
        options.insert(options.begin(), FLASH_UPDATE_PROGRAM);
        // The options go before the two positional arguments. The dash stands in the terminal's
        // place and makes flash_update talk over its standard input and output.
        options.insert(options.end(), {"-", imageFile.string()});
        ChildProgram::Start host;
        host.arguments = options;
        host.errors = folder / "update.txt";
        host.input = host.output = ends[1];
        ChildProgram updateRun(host);
        ::close(ends[0]);
        ::close(ends[1]);
        Outcome outcome;
        // This process has closed its own copies of both ends by now, so the loader sees end of
        // file once flash_update exits. The host is waited for first because the loader may go on
        // waiting for commands until then.
        outcome.update = updateRun.wait();
        outcome.loader = loaderRun.wait();
        outcome.said = readText(folder / "update.txt");
        return outcome;
    }

    Bytes flash() const {
        const std::string text = readText(flashFile);
        return Bytes(text.begin(), text.end());
    }
    // Looks at the whole flash file, so a change outside the firmware region counts too.
    bool flashUntouched() const {
        const Bytes bytes = flash();
        return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == kOld; });
    }

    // Must stay declared before the two paths, which are built from it when the members are
    // initialised in order.
    test_support::TemporaryFolder folder{"flash_update"};
    const std::filesystem::path flashFile = folder / "board.flash";
    const std::filesystem::path imageFile = folder / "firmware.bin";
};

TEST_F(FlashUpdate, ProgramsChecksAndStartsTheFirmware) {
    const Bytes image{'f', 'i', 'r', 'm', 'w', 'a', 'r', 'e'};
    const Outcome outcome = update(image, {"--run"});
    EXPECT_EQ(outcome.update, exited(0)) << outcome.said;
    EXPECT_EQ(outcome.loader, exited(0)) << "the loader handed over to the firmware";
    EXPECT_NE(outcome.said.find("8 bytes programmed at 0xF8020000 and checked"), std::string::npos);
    EXPECT_NE(outcome.said.find("the loader started the firmware at 0xF8020000"), std::string::npos) << outcome.said;
    const Bytes bytes = flash();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), bytes.begin() + 0x20000));
    // Offset 0x1FFFF is the last byte below the region, the first to suffer if an erase began too
    // low.
    EXPECT_EQ(bytes[0x1FFFF], kOld) << "the boot monitor's region is kept";
}

// Over an erased entry word the loader would answer and then stop for good.
TEST_F(FlashUpdate, DoesNotAskForAStartOverAnErasedEntryWord) {
    // Only the first four bytes, the entry word, look erased. The bytes after them keep the image
    // from being blank as a whole.
    const Outcome outcome = update({0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}, {"--run"});
    EXPECT_EQ(outcome.update, exited(1));
    EXPECT_NE(outcome.said.find("not started: the firmware's entry word at 0xF8020000 is erased"), std::string::npos)
        << outcome.said;
    EXPECT_EQ(outcome.loader, exited(3)) << "the loader waited for commands until the host went away";
}

TEST_F(FlashUpdate, AnImageThatFillsTheRegionExactlyIsTaken) {
    // 0x60000 bytes from 0xF8020000 end at 0xF807FFFF, the last byte of the chips. One byte more
    // is the first refused case in the next test.
    const Outcome outcome = update(Bytes(kRegion0020, 0x11), {});
    EXPECT_EQ(outcome.update, exited(0)) << outcome.said;
    EXPECT_EQ(flash().back(), 0x11);
}

// Whatever can be known before the erase is refused before it.
TEST_F(FlashUpdate, RefusesBeforeErasingWhatCannotBeProgrammed) {
    struct Case {
        Bytes image;
        std::vector<std::string> options;
        std::string complaint;
    };
    // The size is rounded up to whole words of 4: 393217 bytes become 393220, whose last byte
    // would be 0xF8080003. Eight bytes from 0xF807FFFC end at the same address. Eight bytes from
    // 0xFFFFFFFC run past the end of the 32-bit address range, where a wrapped sum would look
    // small.
    const std::vector<Case> cases{
        {Bytes(kRegion0020 + 1, 0x11),
         {},
         "(393217 bytes from 0xF8020000) does not fit the loader's flash, which has no byte at 0xF8080003"},
        {Bytes(8, 0x11),
         {"--address", "0xF807FFFC"},
         "does not fit the loader's flash, which has no byte at 0xF8080003"},
        {Bytes(8, 0x11), {"--address", "0xFFFFFFFC"}, "does not fit the loader's flash"},
        {Bytes{}, {}, "firmware.bin is empty: nothing to program, nothing erased"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = update(c.image, c.options);
        EXPECT_EQ(outcome.update, exited(1)) << c.complaint;
        EXPECT_NE(outcome.said.find(c.complaint), std::string::npos) << outcome.said;
        // The cases share one flash file, so damage done by one would show in those after it as
        // well.
        EXPECT_TRUE(flashUntouched()) << c.complaint;
    }
}

TEST_F(FlashUpdate, TheEraseOfThe00A4ChipsIsRefusedAndNothingIsErased) {
    const Outcome outcome = update(Bytes(8, 0x11), {}, "00A4");
    EXPECT_EQ(outcome.update, exited(1));
    EXPECT_NE(outcome.said.find("the loader could not erase the firmware region"), std::string::npos) << outcome.said;
    // Checks the file itself, 0x200000 bytes for this chip, and not just the complaint.
    EXPECT_TRUE(flashUntouched());
}

TEST_F(FlashUpdate, CommandLineMistakesAreNamed) {
    struct Case {
        std::vector<std::string> arguments;
        std::string complaint;
    };
    // No loader runs here and no image file is made, so the complaint has to come from the
    // arguments alone. The two numeric addresses break one half of the rule each: 0xF8000000 is a
    // multiple of 4 but too low, 0xF8020002 is high enough but not a multiple of 4.
    const std::vector<Case> cases{
        {{"--bogus", "-", "image"}, "unknown option --bogus"},
        {{"-", "image", "--address"}, "--address needs an address"},
        {{"--address", "0xF8000000", "-", "image"},
         "--address 0xF8000000: the image must start at a multiple of 4 at or above 0xF8020000"},
        {{"--address", "0xF8020002", "-", "image"},
         "--address 0xF8020002: the image must start at a multiple of 4 at or above 0xF8020000"},
        {{"--address", "lots", "-", "image"}, "--address lots: not an address"},
        {{"-"}, "needs a TERMINAL and an IMAGE (see flash_update --help)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), FLASH_UPDATE_PROGRAM);
        ChildProgram::Start start;
        start.arguments = arguments;
        start.errors = folder / "update.txt";
        ChildProgram run(start);
        EXPECT_EQ(run.wait(), exited(1)) << c.complaint;
        // Compares the whole text, so a second message or a missing newline fails too.
        EXPECT_EQ(readText(folder / "update.txt"), "flash_update: " + c.complaint + "\n");
    }
    ChildProgram::Start help;
    // The unknown option comes first, yet help still wins and the program exits with 0.
    help.arguments = {FLASH_UPDATE_PROGRAM, "--bogus", "--help"};
    help.errors = folder / "update.txt";
    ChildProgram run(help);
    EXPECT_EQ(run.wait(), exited(0));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the usage line.
    EXPECT_EQ(run.printed().rfind("Usage: flash_update", 0), 0u);
}

}  // namespace
