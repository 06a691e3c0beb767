// The SCPI exchanges the README and the user guide (docs/*.md) show, played
// against the booted firmware (the default rack and scene), so that they say
// what the firmware answers. An exchange is an indented block of a page
// whose first line is a program message, or the part of a block after a
// line that starts a socat session with the SCPI port. In it:
//  - a line is a program message, sent as it stands;
//  - a message with a query, and the &POL escape, bring one answer: the
//    page's next line, compared whole, or up to a closing "..." (a
//    shortened answer);
//  - "..." alone on a line stands for further lines of the answer before;
//  - &SRQ is a line the firmware sends unasked.
// Each block runs in a session of its own, the README's first, then the
// guide's pages by name, each in page order, on one run of the firmware.
// The PyVISA recipe runs as it stands, on the test's port.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/platform/net/tcp_client.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace {

using net::testing::TcpClient;

constexpr const char* kIndent = "    ";
constexpr const char* kMore = "...";
constexpr const char* kServiceRequest = "&SRQ";
constexpr const char* kPoll = "&POL";
constexpr const char* kSocatSession = "$ socat - TCP:";
constexpr std::uint32_t kSupplyReadingMs = 3500;

using Block = std::vector<std::string>;

// The README, then the user guide's pages in the order of their names.
std::vector<std::filesystem::path> documentationPages() {
    const std::filesystem::path source(RECEIVER_SOURCE_DIR);
    std::set<std::filesystem::path> guide;
    for (const auto& entry : std::filesystem::directory_iterator(source / "docs")) {
        if (entry.path().extension() == ".md") guide.insert(entry.path());
    }
    std::vector<std::filesystem::path> pages{source / "README.md"};
    pages.insert(pages.end(), guide.begin(), guide.end());
    return pages;
}

std::vector<std::string> pageLines(const std::filesystem::path& page) {
    std::ifstream file(page);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// Indented blocks that follow a blank line, without their indent.
std::vector<Block> indentedBlocks(const std::vector<std::string>& lines) {
    std::vector<Block> blocks;
    bool inBlock = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool indented = lines[i].rfind(kIndent, 0) == 0;
        if (indented && (inBlock || (i > 0 && lines[i - 1].empty()))) {
            if (!inBlock) blocks.emplace_back();
            blocks.back().push_back(lines[i].substr(4));
            inBlock = true;
        } else if (!lines[i].empty()) {
            inBlock = false;
        }
    }
    return blocks;
}

bool isProgramMessage(const std::string& line) {
    static const std::regex header(R"(^\*?[A-Z][A-Z0-9]*(:[A-Z][A-Z0-9]*)*\??( |;|$).*)");
    return std::regex_match(line, header);
}

// The exchange of a block, or none.
Block exchangeOf(const Block& block) {
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (block[i].rfind(kSocatSession, 0) == 0) return Block(block.begin() + static_cast<std::ptrdiff_t>(i) + 1, block.end());
    }
    return !block.empty() && isProgramMessage(block.front()) ? block : Block{};
}

bool holdsQuery(const std::string& message) {
    bool quoted = false;
    for (const char c : message) {
        if (c == '\'' || c == '"') quoted = !quoted;
        if (c == '?' && !quoted) return true;
    }
    return message == kPoll;
}

bool answerMatches(const std::string& shown, const std::string& answered) {
    const std::size_t cut = shown.size() >= 3 ? shown.size() - 3 : 0;
    if (shown.size() > 3 && shown.compare(cut, 3, kMore) == 0) return answered.rfind(shown.substr(0, cut), 0) == 0;
    return answered == shown;
}

// Reads the rest of a longer answer: everything up to the answer of a
// *OPC? sent after it.
void skipTheRest(TcpClient& client) {
    client.send("*OPC?\n");
    for (int line = 0; line < 100 && client.readLine(kAnswerWaitMs) != "1\r\n"; ++line) {
    }
}

// Plays one exchange; answers the differences, one line each.
std::vector<std::string> play(TcpClient& client, const Block& exchange) {
    std::vector<std::string> differences;
    for (std::size_t i = 0; i < exchange.size(); ++i) {
        const std::string& line = exchange[i];
        if (line == kServiceRequest || line == kMore) {
            if (line == kMore) continue;
            const std::string sent = client.readLine(kAnswerWaitMs);
            if (sent != line + "\r\n") differences.push_back("expected " + line + " unasked, got " + sent);
            continue;
        }
        client.send(line + "\n");
        if (!holdsQuery(line)) continue;
        if (i + 1 >= exchange.size()) {
            differences.push_back(line + ": the page shows no answer");
            break;
        }
        const std::string& shown = exchange[++i];
        std::string answered = client.readLine(kAnswerWaitMs);
        if (answered.size() >= 2) answered.resize(answered.size() - 2);
        if (!answerMatches(shown, answered)) differences.push_back(line + ": documented " + shown + ", firmware " + answered);
        if (i + 1 < exchange.size() && exchange[i + 1] == kMore) skipTheRest(client);
    }
    return differences;
}

// The indented blocks of every page, in page order.
std::vector<Block> documentedBlocks() {
    std::vector<Block> blocks;
    for (const std::filesystem::path& page : documentationPages()) {
        for (Block& block : indentedBlocks(pageLines(page))) blocks.push_back(std::move(block));
    }
    return blocks;
}

// The indented lines of the block that starts with `first`.
Block blockStartingWith(const std::string& first) {
    for (const Block& block : documentedBlocks()) {
        if (!block.empty() && block.front().rfind(first, 0) == 0) return block;
    }
    return {};
}

using ReadmeExamplesTest = ScpiFirmwareTest;

TEST_F(ReadmeExamplesTest, EveryScpiExchangeShownIsWhatTheFirmwareAnswers) {
    std::vector<Block> exchanges;
    for (const Block& block : documentedBlocks()) {
        Block exchange = exchangeOf(block);
        if (!exchange.empty()) exchanges.push_back(std::move(exchange));
    }
    ASSERT_GE(exchanges.size(), 5u) << "the documented exchanges were not found";
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        // The DC converter's supplies are read every 3 s; no client is
        // connected yet, so this passes in no time.
        firmware.inFirmware([] { ose::delay(kSupplyReadingMs); });
        for (const Block& exchange : exchanges) {
            TcpClient client;
            ASSERT_TRUE(firmware.connectScpi(client));
            for (const std::string& difference : play(client, exchange)) ADD_FAILURE() << difference;
        }
    });
}

// The recipe's lines run as they stand, with the test's port for 5555;
// each printed value is the one its line's comment shows.
TEST_F(ReadmeExamplesTest, ThePyVisaRecipeWorksAsShown) {
    if (std::system("/usr/bin/python3 -c 'import pyvisa, pyvisa_py' 2>/dev/null") != 0) {
        GTEST_SKIP() << "pyvisa-py is not installed (scripts/install-packages.sh installs it)";
    }
    const Block recipe = blockStartingWith("import pyvisa");
    ASSERT_FALSE(recipe.empty());
    std::string script;
    std::string shown;
    for (const std::string& line : recipe) {
        const std::size_t comment = line.find("   # ");
        script += line.substr(0, comment) + "\n";
        if (comment != std::string::npos) shown += line.substr(comment + 5) + "\n";
    }
    std::string printed;
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        const std::string path = ::testing::TempDir() + "readme_pyvisa_" + std::to_string(::getpid()) + ".py";
        std::ofstream(path) << std::regex_replace(script, std::regex("::5555::"),
                                                  "::" + std::to_string(firmware.scpiHostPort()) + "::");
        FILE* pipe = ::popen(("/usr/bin/python3 " + path).c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char text[256];
        while (std::fgets(text, sizeof text, pipe) != nullptr) printed += text;
        ::pclose(pipe);
        std::remove(path.c_str());
    });
    EXPECT_EQ(printed, shown);
}

}  // namespace
}  // namespace programs::testing
