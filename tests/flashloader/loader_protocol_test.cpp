// The loader's command protocol, driven byte by byte by a scripted host.

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

#include "flashloader/loader.h"
#include "flashloader/loader_board.h"
#include "flashloader/pictures.h"
#include "platform/byteorder/byte_order.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using flashloader::firmware_start;

// The scripted host has nothing more to say: the loader waits for it.
struct HostSilent {};

// The first two come from the loader's own return value. The last is reached by exception, when
// the loader asks for a byte the script does not have.
enum class End { stopped, firmware_started, waiting };

// Takes the left side by value, so shared pieces such as start and erased stay unchanged when
// longer scripts are built from them.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Addresses travel low byte first: firmware_start, 0xF8020000, is sent as 00 00 02 F8.
Bytes le32(std::uint32_t value) {
    Bytes bytes(4);
    byteorder::store_le32(bytes.data(), value);
    return bytes;
}

// Chosen so that the data and the checksum add up to 0 modulo 256. For 12 34 56 78 the sum is
// 0x114, kept as 0x14, and the checksum is 0xEC. A sum of 0 gives 0x100, which the cast turns into
// 0.
std::uint8_t checksum_of(const Bytes& data) {
    std::uint8_t sum = 0;
    for (const std::uint8_t byte : data) {
        sum = static_cast<std::uint8_t>(sum + byte);
    }
    return static_cast<std::uint8_t>(0x100 - sum);
}

// Data and checksum, as sent after the length byte.
Bytes framed(const Bytes& data) { return data + Bytes{checksum_of(data)}; }
// One more than the right checksum, so the packet has the right length and fails on the checksum
// alone.
Bytes damaged(const Bytes& data) { return data + Bytes{static_cast<std::uint8_t>(checksum_of(data) + 1)}; }
// The length byte holds the size less one, so 8 data bytes send 7 and the largest packet, 256
// bytes, sends 255. Empty data would wrap to 255 as well, so it must not be passed.
Bytes packet(const Bytes& data) { return Bytes{static_cast<std::uint8_t>(data.size() - 1)} + framed(data); }

const Bytes word = {0x12, 0x34, 0x56, 0x78};
const Bytes start = {'s'};
// Follows a packet once its checksum is right; in the scripts with damaged attempts the next
// attempt comes without it.
const Bytes filler = {0};

// For one word at firmware_start this gives 'C', 7, then 00 00 02 F8 12 34 56 78, the checksum
// 0xF2 and the filler.
Bytes program(std::uint32_t address, const Bytes& words) {
    return Bytes{'C'} + packet(le32(address) + words) + filler;
}

// The end address is exclusive: from firmware_start to firmware_start + 4 is four bytes, which sum
// to 4 * 0xFF = 0x03FC when erased.
Bytes checksum(std::uint32_t from, std::uint32_t to) {
    return Bytes{'H'} + packet(le32(from) + le32(to)) + filler;
}

// The host's part of the two-byte answer: go-ahead, length echo, one
// byte before each data byte, then the verdict.
Bytes take_answer(std::uint8_t verdict) { return Bytes{0, 1, 0, 0, verdict}; }

// The loader's part: 'X', length less one, checksum, the sum low byte first.
Bytes answer(std::uint16_t sum) {
    // For 0x03FC the data is FC 03 and its checksum 0x01. When the host refuses the answer, the
    // loader repeats 01 FC 03 without the 'X' and the length.
    const Bytes data{static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(sum >> 8)};
    return Bytes{'X', 1, checksum_of(data)} + data;
}

class ScriptedLoader {
public:
    explicit ScriptedLoader(const board::NorChipType& chips = *board::find_nor_chip(0x22DA))
        : memory(board::NorFlashBank::bank_size(chips), 0xFF), board(chips, memory) {
        // The loader waits for commands without end, so an exception is the way out of loader_main
        // once the script is used up.
        services.get_byte = [this] {
            if (host.empty()) {
                throw HostSilent{};
            }
            const std::uint8_t byte = host.front();
            host.pop_front();
            return byte;
        };
        services.put_byte = [this](std::uint8_t byte) { output.push_back(byte); };
        // Keeps addresses, not copies, so a test can tell by identity which picture was shown.
        services.show_picture = [this](const bootmon::Picture& picture) { pictures.push_back(&picture); };
        services.keep_alive = [this] { ++keep_alive_calls; };
    }

    // Replaces the host's bytes but not the output, pictures or counters, which would add up over
    // several runs of one object.
    End run(const Bytes& script) {
        host.assign(script.begin(), script.end());
        try {
            return flashloader::loader_main(services, board.bus()) == flashloader::LoaderEnd::stopped
                       ? End::stopped
                       : End::firmware_started;
        } catch (const HostSilent&) {
            return End::waiting;
        }
    }

    bool flash_blank() const {
        return std::all_of(memory.begin(), memory.end(), [](std::uint8_t b) { return b == 0xFF; });
    }

    // Must stay above the board, which is constructed on this memory; members are initialised in
    // the order they are declared.
    std::vector<std::uint8_t> memory;
    flashloader::LoaderBoard board;
    bootmon::ServiceVector services;
    std::deque<std::uint8_t> host;
    Bytes output;
    std::vector<const bootmon::Picture*> pictures;
    int keep_alive_calls = 0;
};

struct ProtocolCase {
    const char* name;
    Bytes host;
    Bytes loader;
    End end;
    // Names the operation that the first chip is to fail at; left empty, every chip works.
    std::optional<board::NorOperation> failing = std::nullopt;
};

void PrintTo(const ProtocolCase& exchange, std::ostream* out) { *out << exchange.name; }

class Protocol : public testing::TestWithParam<ProtocolCase> {};

TEST_P(Protocol, AnswersAndEndsAsTheProtocolSays) {
    const ProtocolCase& exchange = GetParam();
    ScriptedLoader loader;
    if (exchange.failing) {
        // Set before the run, because the loader goes through erasing and programming within the
        // one call and leaves no point to step in.
        loader.board.flash().fail(*exchange.failing, 0b01);
    }
    EXPECT_EQ(loader.run(exchange.host), exchange.end);
    EXPECT_EQ(loader.output, exchange.loader);
}

// Built from start, so it must be defined after it: these globals are initialised in the order in
// which they appear.
const Bytes erased = start + Bytes{'E'};
const Bytes greeted_and_erased = {'A', 'A'};
// The length byte echoed, then one 'A' for the checksum and one for the programming itself.
const Bytes program_accepted = {7, 'A', 'A'};

// A trailing 'V' probes whether the loader goes on: 0x02 comes back if it still takes commands,
// nothing if it has stopped. A packet that is not an address plus whole words, or an unaligned
// target, stops it without a verdict; a well-formed range outside the firmware region gets 'N' and
// it goes on. Two words at 0xF81FFFFC would end at 0xF8200004, past the flash, and at 0xFFFFFFFC
// the end would wrap to 4. A sum whose end is not above its start still covers the start byte,
// hence 0x00FF.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, Protocol,
    testing::Values(
        ProtocolCase{"AnyStartByteIsAnsweredA", {0xC3}, {'A'}, End::waiting},
        ProtocolCase{"VersionRightAfterStart", start + Bytes{'V'}, {'A', 0x02}, End::waiting},
        ProtocolCase{"PresenceInBothCases", start + Bytes{'F', 'f'}, {'A', 'A', 'A'}, End::waiting},
        ProtocolCase{"OtherBytesAreIgnored", start + Bytes{'Z', 'D', 0x00, 'v', 'V'}, {'A', 0x02}, End::waiting},
        ProtocolCase{"ProgramBeforeEraseIsRefusedAndTheLoaderGoesOn", start + Bytes{'C', 'V'},
                     {'A', 'N', 0x02}, End::waiting},
        ProtocolCase{"EraseAnswersA", erased, greeted_and_erased, End::waiting},
        ProtocolCase{"EraseFailureAnswersNAndTheLoaderGoesOn", erased + Bytes{'V'}, {'A', 'N', 0x02},
                     End::waiting, board::NorOperation::erase},
        ProtocolCase{"FailedEraseLeavesProgramRefused", erased + Bytes{'C', 'V'}, {'A', 'N', 'N', 0x02},
                     End::waiting, board::NorOperation::erase},
        ProtocolCase{"ProgramOneWord", erased + program(firmware_start, word),
                     greeted_and_erased + program_accepted, End::waiting},
        ProtocolCase{"ProgramFailureAnswersNAndStops", erased + program(firmware_start, word) + Bytes{'V'},
                     greeted_and_erased + Bytes{7, 'A', 'N'}, End::stopped, board::NorOperation::program},
        ProtocolCase{"PacketOfFourBytesStops", erased + Bytes{'C'} + packet(le32(firmware_start)) + filler,
                     greeted_and_erased + Bytes{3, 'A'}, End::stopped},
        ProtocolCase{"PacketOfTenBytesStops",
                     erased + Bytes{'C'} + packet(le32(firmware_start) + word + Bytes{1, 2}) + filler,
                     greeted_and_erased + Bytes{9, 'A'}, End::stopped},
        ProtocolCase{"UnalignedTargetStops", erased + program(firmware_start + 2, word) + Bytes{'V'},
                     greeted_and_erased + Bytes{7, 'A'}, End::stopped},
        ProtocolCase{"TargetInTheBootMonitorIsRefused", erased + program(0xF801FFFC, word) + Bytes{'V'},
                     greeted_and_erased + Bytes{7, 'A', 'N', 0x02}, End::waiting},
        ProtocolCase{"TargetRunningPastTheFlashIsRefused",
                     erased + program(0xF81FFFFC, word + word) + Bytes{'V'},
                     greeted_and_erased + Bytes{11, 'A', 'N', 0x02}, End::waiting},
        ProtocolCase{"TargetRangeThatWrapsIsRefused", erased + program(0xFFFFFFFC, word + word),
                     greeted_and_erased + Bytes{11, 'A', 'N'}, End::waiting},
        ProtocolCase{"TargetBelowTheFlashIsRefused", erased + program(0x00001000, word),
                     greeted_and_erased + Bytes{7, 'A', 'N'}, End::waiting},
        ProtocolCase{"WrongChecksumTwiceThenRight",
                     erased + Bytes{'C', 7} + damaged(le32(firmware_start) + word) +
                         damaged(le32(firmware_start) + word) + framed(le32(firmware_start) + word) + filler,
                     greeted_and_erased + Bytes{7, 'N', 'N', 'A', 'A'}, End::waiting},
        ProtocolCase{"WrongChecksumThreeTimesStops",
                     erased + Bytes{'C', 7} + damaged(le32(firmware_start) + word) +
                         damaged(le32(firmware_start) + word) + damaged(le32(firmware_start) + word) +
                         Bytes{'V'},
                     greeted_and_erased + Bytes{7, 'N', 'N', 'N'}, End::stopped},
        ProtocolCase{"HostSilentMidPacket", erased + Bytes{'C', 7, 0x00, 0x00, 0x02},
                     greeted_and_erased + Bytes{7}, End::waiting},
        ProtocolCase{"SumOfFourErasedBytes", start + checksum(firmware_start, firmware_start + 4) +
                                                 take_answer('A') + Bytes{'V'},
                     Bytes{'A', 7, 'A'} + answer(0x03FC) + Bytes{0x02}, End::waiting},
        ProtocolCase{"SumWithEndEqualToStartIsTheStartByte",
                     start + checksum(firmware_start, firmware_start) + take_answer('A'),
                     Bytes{'A', 7, 'A'} + answer(0x00FF), End::waiting},
        ProtocolCase{"SumAnswerSentAgainAfterN",
                     start + checksum(firmware_start, firmware_start + 4) + take_answer('N') + Bytes{0, 0, 'A', 'V'},
                     Bytes{'A', 7, 'A'} + answer(0x03FC) + Bytes{0x01, 0xFC, 0x03, 0x02}, End::waiting},
        ProtocolCase{"SumAnswerRefusedThreeTimesStops",
                     start + checksum(firmware_start, firmware_start + 4) + take_answer('N') +
                         Bytes{0, 0, 'N', 0, 0, 'N', 'V'},
                     Bytes{'A', 7, 'A'} + answer(0x03FC) + Bytes{0x01, 0xFC, 0x03, 0x01, 0xFC, 0x03},
                     End::stopped},
        ProtocolCase{"SumAnswerWithAWrongEchoStops",
                     start + checksum(firmware_start, firmware_start + 4) + Bytes{0, 2, 'V'},
                     Bytes{'A', 7, 'A', 'X', 1}, End::stopped},
        ProtocolCase{"SumAnswerWithAnOtherVerdictStops",
                     start + checksum(firmware_start, firmware_start + 4) + take_answer('Q') + Bytes{'V'},
                     Bytes{'A', 7, 'A'} + answer(0x03FC), End::stopped},
        ProtocolCase{"SumWithEndBeforeStartIsTheStartByte",
                     start + checksum(firmware_start + 4, firmware_start) + take_answer('A') + Bytes{'V'},
                     Bytes{'A', 7, 'A'} + answer(0x00FF) + Bytes{0x02}, End::waiting},
        ProtocolCase{"SumBelowTheFlashIsRefused", start + checksum(0x00000000, 0x00000004),
                     Bytes{'A', 7, 'A', 'N'}, End::waiting},
        ProtocolCase{"SumPastTheFlashIsRefused", start + checksum(0xF81FFFFC, 0xF8200001),
                     Bytes{'A', 7, 'A', 'N'}, End::waiting},
        ProtocolCase{"SumOfTheLastFlashByte", start + checksum(0xF81FFFFF, 0xF8200000) + take_answer('A'),
                     Bytes{'A', 7, 'A'} + answer(0x00FF), End::waiting},
        ProtocolCase{"SumPacketWithoutAnEndIsRefused", start + Bytes{'H'} + packet(le32(firmware_start)) + filler,
                     Bytes{'A', 3, 'A', 'N'}, End::waiting},
        ProtocolCase{"RunOverAnErasedFirmwareAnswersAAndStops", start + Bytes{'R', 'V'}, {'A', 'A'},
                     End::stopped},
        ProtocolCase{"RunAfterProgrammingStartsTheFirmware",
                     erased + program(firmware_start, word) + Bytes{'R', 'V'},
                     greeted_and_erased + program_accepted + Bytes{'A'}, End::firmware_started}),
    [](const testing::TestParamInfo<ProtocolCase>& param_info) { return param_info.param.name; });

TEST(LoaderProtocol, ProgramsWordsWithTheirBytesInTheOrderReceived) {
    ScriptedLoader loader;
    const Bytes words{1, 2, 3, 4, 5, 6, 7, 8};
    loader.run(erased + program(firmware_start + 8, words));
    EXPECT_TRUE(std::equal(words.begin(), words.end(), loader.memory.begin() + 0x20008));
    // The bytes on both sides of the eight must still be erased, so a write that is misplaced or
    // too long shows.
    EXPECT_EQ(loader.memory[0x20007], 0xFF);
    EXPECT_EQ(loader.memory[0x20010], 0xFF);
}

TEST(LoaderProtocol, APacketOf63WordsIsProgrammedWhole) {
    ScriptedLoader loader;
    // 252 bytes of words and 4 of address make 256, the most a length byte can announce, so the
    // echo is 255.
    Bytes words(252);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Gives every byte a different value, so a lost or swapped one cannot go unnoticed.
        words[i] = static_cast<std::uint8_t>(i);
    }
    EXPECT_EQ(loader.run(erased + program(firmware_start, words)), End::waiting);
    EXPECT_EQ(loader.output, (greeted_and_erased + Bytes{255, 'A', 'A'}));
    EXPECT_TRUE(std::equal(words.begin(), words.end(), loader.memory.begin() + 0x20000));
}

// The erase in each script leaves the blank memory at 0xFF, so any other byte would come from the
// packet. The last script breaks off after the address and one data byte: the loader must write
// nothing until the whole packet and its checksum are in.
TEST(LoaderProtocol, RefusedOrBrokenProgramPacketsLeaveTheFlashUntouched) {
    for (const Bytes& script :
         {erased + program(0xF8000000, word), erased + program(firmware_start + 2, word),
          erased + Bytes{'C', 7} + damaged(le32(firmware_start) + word) + damaged(le32(firmware_start) + word) +
              damaged(le32(firmware_start) + word),
          erased + Bytes{'C', 7, 0x00, 0x00, 0x02, 0xF8, 0x12}}) {
        ScriptedLoader loader;
        loader.run(script);
        EXPECT_TRUE(loader.flash_blank());
    }
}

TEST(LoaderProtocol, ShowsTheErasingPictureAtEachEraseAndTheUpdatingPictureAtTheFirstProgram) {
    ScriptedLoader loader;
    // The first 'C' comes before any erase and is refused, yet it already shows the updating
    // picture. The two later program commands therefore show none, and each 'E' shows the erasing
    // one.
    loader.run(start + Bytes{'C', 'E'} + program(firmware_start, word) + program(firmware_start + 4, word) +
               Bytes{'E'});
    const std::vector<const bootmon::Picture*> expected{&flashloader::updating_picture(),
                                                        &flashloader::erasing_picture(),
                                                        &flashloader::erasing_picture()};
    EXPECT_EQ(loader.pictures, expected);
}

TEST(LoaderProtocol, KeepsAliveBeforeEachProgramCommandAndEachSectorOfAnErase) {
    ScriptedLoader loader;
    loader.run(start + Bytes{'C', 'E'} + program(firmware_start, word));
    // One call for the refused 'C', 19 for the sectors of 22DA, the kept first sector included,
    // and one for the accepted program command.
    EXPECT_EQ(loader.keep_alive_calls, 1 + 19 + 1);
}

TEST(LoaderProtocol, SetsUpTheBoardBeforeGreetingTheHost) {
    ScriptedLoader loader;
    loader.run({});
    // The first request for a byte ends the run, before the loader has sent anything. The register
    // must hold its value by then, so the setup cannot depend on the host.
    EXPECT_TRUE(loader.output.empty());
    EXPECT_EQ(loader.board.registers().read32(0x10000000), 0x1B20U);
}

// Of the chip sets only 00A4 has a first sector that reaches into the
// firmware region: its erase is refused and leaves every byte as it was.
TEST(LoaderProtocol, AnEraseIsRefusedWhereTheFirstSectorReachesIntoTheFirmwareRegion) {
    for (const std::uint16_t code :
         std::initializer_list<std::uint16_t>{0x0020, 0x00A4, 0x22DA, 0x225B, 0x22C4, 0x2249}) {
        SCOPED_TRACE(code);
        ScriptedLoader loader(*board::find_nor_chip(code));
        // Overwrites the blank fill in place, so that three states can be told apart: 0x5A for
        // kept, 0xFF for erased, and the programmed word.
        std::fill(loader.memory.begin(), loader.memory.end(), 0x5A);
        if (code == 0x00A4) {
            // The program command is refused as well, since it needs an erase that succeeded. The
            // whole bank is checked because the later sectors, which lie fully in the firmware
            // region, must not be erased either.
            loader.run(erased + Bytes{'C'});
            EXPECT_EQ(loader.output, (Bytes{'A', 'N', 'N'})) << "the erase and the program command are refused";
            EXPECT_TRUE(
                std::all_of(loader.memory.begin(), loader.memory.end(), [](std::uint8_t b) { return b == 0x5A; }));
        } else {
            loader.run(erased + program(firmware_start, word));
            EXPECT_EQ(loader.output, (greeted_and_erased + Bytes{7, 'A', 'A'}));
            // Offset 0x1FFFF is the last byte below the firmware and 0x20000 its first, so these
            // two lines check both sides of the boundary; the last byte of the bank shows that the
            // erase ran to the end.
            EXPECT_EQ(loader.memory[0x1FFFF], 0x5A) << "the boot monitor's region is kept";
            EXPECT_EQ(loader.memory[0x20000], 0x12);
            EXPECT_EQ(loader.memory.back(), 0xFF);
        }
    }
}

TEST(LoaderProtocol, WithoutAnIdentifiedFlashEraseAndSumsAreRefused) {
    board::NorChipType unknown = *board::find_nor_chip(0x22DA);
    unknown.device = 0x1234;
    ScriptedLoader loader(unknown);
    // The sum request is still received in full: its length is echoed and its checksum gets 'A'
    // before the range is refused with 'N'. The final 'C' is refused because no erase has
    // succeeded.
    const End end = loader.run(start + Bytes{'E'} + checksum(firmware_start, firmware_start + 4) + Bytes{'C'});
    EXPECT_EQ(end, End::waiting);
    EXPECT_EQ(loader.output, (Bytes{'A', 'N', 7, 'A', 'N', 'N'}));
}

TEST(LoaderProtocol, TheSumCoversTheProgrammedBytes) {
    ScriptedLoader loader;
    // The first four bytes add up to 0xA0 and the last four to 0x3C0, together 0x0460. The total
    // does not fit in one byte, so a sum cut to eight bits would fail here.
    const Bytes words{0x10, 0x20, 0x30, 0x40, 0xF0, 0xF0, 0xF0, 0xF0};
    loader.run(erased + program(firmware_start, words) + checksum(firmware_start, firmware_start + 8) +
               take_answer('A'));
    EXPECT_EQ(loader.output, (greeted_and_erased + Bytes{11, 'A', 'A', 7, 'A'} + answer(0x0460)));
}

}  // namespace
