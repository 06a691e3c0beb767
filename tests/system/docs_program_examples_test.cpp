// The user guide's examples that start programs and scripts, run as a
// user runs them: the shell lines of a page's block, with the test's own
// folder, ports and program paths put in for the page's, and what they
// print compared with what the page shows. The SCPI exchanges and the
// PyVISA recipes over TCP are played by readme_examples_test.cpp.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/net/tcp_client.h"
#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"
#include "tests/system/documentation_pages.h"

namespace docs_program_examples_test {

using documentation::Block;
using test_support::ChildProgram;
using test_support::exited;
using test_support::TemporaryFolder;
using Substitutions = std::vector<std::pair<std::string, std::string>>;

const std::string kScripts = std::string(RECEIVER_SOURCE_DIR) + "/scripts/";
// How long a script may take to say something: a loaded machine starts a
// Python program slowly.
constexpr std::chrono::seconds kScriptWait{120};

// What stands on the pages for the programs, and where the test build has
// them.
Substitutions programPaths() {
    return {{"build/release/programs/firmware", FIRMWARE_PROGRAM},
            {"build/release/programs/flashloader", FLASHLOADER_PROGRAM},
            {"build/release/tools/flash_update", FLASH_UPDATE_PROGRAM},
            {"build/release/tools/antfile", ANTFILE_PROGRAM},
            {"scripts/", kScripts}};
}

// Each `from` put in by its `to` in one pass, so that what one puts in is
// never taken for another's `from`.
std::string substituted(const std::string& text, const Substitutions& substitutions) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const auto match = std::find_if(substitutions.begin(), substitutions.end(),
                                        [&](const auto& s) { return text.compare(at, s.first.size(), s.first) == 0; });
        if (match == substitutions.end()) {
            out += text[at++];
        } else {
            out += match->second;
            at += match->first.size();
        }
    }
    return out;
}

// The commands of a block: with prompts, the lines after a "$ " and the
// lines that continue them; without, every line. Continued lines are
// joined.
std::vector<std::string> commandsOf(const Block& block) {
    const bool prompted = std::any_of(block.begin(), block.end(), [](const std::string& l) { return l.starts_with("$ "); });
    std::vector<std::string> commands;
    bool continued = false;
    for (const std::string& line : block) {
        const bool command = !prompted || line.starts_with("$ ");
        if (!command && !continued) continue;
        std::string text = continued ? line : line.substr(prompted ? 2 : 0);
        if (continued) commands.back() += " " + text;
        else commands.push_back(text);
        continued = !commands.back().empty() && commands.back().back() == '\\';
        if (continued) commands.back().pop_back();
    }
    return commands;
}

// The lines a block shows that are no commands (what the commands print).
std::vector<std::string> printedLinesOf(const Block& block) {
    std::vector<std::string> printed;
    bool continued = false;
    for (const std::string& line : block) {
        const bool command = line.starts_with("$ ") || continued;
        continued = command && line.ends_with("\\");
        if (!command) printed.push_back(line);
    }
    return printed;
}

// A command without its trailing " &" and comment, as bash runs it in
// `folder` in place of itself.
ChildProgram startCommand(const std::string& command, const TemporaryFolder& folder, const std::string& name,
                          int input = -1) {
    std::string text = command.substr(0, command.find("  #"));
    while (!text.empty() && (text.back() == ' ' || text.back() == '&')) text.pop_back();
    ChildProgram::Start start;
    start.arguments = {"/bin/bash", "-c", "cd '" + folder.path().string() + "' && exec " + text};
    start.errors = folder / (name + ".errors");
    start.input = input;
    return ChildProgram(start);
}

// Runs the commands in `folder` as one bash script, standard error with
// standard output, and waits for the background ones; answers the lines
// printed (a last one without its line feed too), each without the CR of
// a CR LF, as a terminal shows them.
std::vector<std::string> runScript(const std::vector<std::string>& commands, const TemporaryFolder& folder) {
    std::ofstream script(folder / "example.sh");
    script << "cd '" << folder.path().string() << "'\nexec 2>&1\n";
    for (const std::string& command : commands) script << command << "\n";
    script << "wait\n";
    script.close();
    ChildProgram::Start start;
    start.arguments = {"/bin/bash", (folder / "example.sh").string()};
    start.errors = folder / "example.errors";
    ChildProgram run(start);
    std::vector<std::string> lines;
    while (const std::optional<std::string> line = run.readLine(std::chrono::seconds(120))) lines.push_back(*line);
    EXPECT_EQ(run.wait(), exited(0)) << test_support::readText(folder / "example.errors");
    const std::string& printed = run.printed();
    if (!printed.empty() && printed.back() != '\n') lines.push_back(printed.substr(printed.rfind('\n') + 1));
    for (std::string& line : lines) {
        if (line.ends_with('\r')) line.pop_back();
    }
    return lines;
}

std::uint16_t freeUdpPort() {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// The firmware program in `folder` on ports of its own, as a user starts
// it for the examples, until its receiver runs.
struct RunningFirmware {
    RunningFirmware(const TemporaryFolder& folder, std::vector<std::string> options = {})
        : scpiPort(net::testing::freeHostPort()),
          webPort(net::testing::freeHostPort()),
          picturePort(net::testing::freeHostPort()),
          program(start(folder, options)) {}

    ChildProgram start(const TemporaryFolder& folder, const std::vector<std::string>& options) const {
        ChildProgram::Start s;
        s.arguments = {FIRMWARE_PROGRAM, "--nvram", (folder / "firmware.nvram").string(), "--files",
                       (folder / "firmware.files").string(), "--scpi-bind", "127.0.0.1", "--scpi-port",
                       std::to_string(scpiPort), "--web-port", std::to_string(webPort),
                       "--picture-port", std::to_string(picturePort), "--clock", "fast"};
        s.arguments.insert(s.arguments.end(), options.begin(), options.end());
        s.errors = folder / "firmware.errors";
        return ChildProgram(s);
    }

    std::uint16_t scpiPort;
    std::uint16_t webPort;
    std::uint16_t picturePort;
    ChildProgram program;
};

// A page's firmware line with the test's own ports and memory files in
// place of the usual ones, so that it runs beside other firmwares.
std::string withTestPorts(std::string command) {
    const std::string ports = " --scpi-bind 127.0.0.1 --scpi-port " + std::to_string(net::testing::freeHostPort()) +
                              " --web-port " + std::to_string(net::testing::freeHostPort()) + " --picture-port " +
                              std::to_string(net::testing::freeHostPort()) +
                              " --nvram firmware.nvram --files firmware.files";
    const std::size_t redirection = command.find(" 2>");
    command.insert(redirection == std::string::npos ? command.size() : redirection, ports);
    return command;
}

// The file's text once it holds every one of `texts`; what it held when
// `time` passed first.
std::string awaitTexts(const std::filesystem::path& file, const std::vector<std::string>& texts,
                       std::chrono::seconds time = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    for (;;) {
        const std::string text = test_support::readText(file);
        const bool all = std::all_of(texts.begin(), texts.end(),
                                     [&text](const std::string& t) { return text.find(t) != std::string::npos; });
        if (all || std::chrono::steady_clock::now() > deadline) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// ---- The README's start ----

// The README's excerpt of what the firmware prints as it starts and stops,
// against a run started as scripts/run-firmware.sh starts it (with its
// front-panel socket) and stopped with Ctrl-C: each line of the excerpt is
// the next line printed, unless a "..." before it stands for lines left
// out.
TEST(DocsProgramExamples, TheReadmesStartLinesAreTheFirmwaresWithEveryGapMarked) {
    const Block excerpt = documentation::blockStartingWith("README.md", "$ scripts/run-firmware.sh");
    ASSERT_GE(excerpt.size(), 5u);
    TemporaryFolder folder{"docs_readme_start"};
    RunningFirmware firmware(folder, {"--panel", (folder / "panel").string()});
    ASSERT_TRUE(firmware.program.waitForLine("receiver running", std::chrono::seconds(120)));
    firmware.program.signal(SIGINT);
    EXPECT_EQ(firmware.program.wait(), exited(0));
    const std::string printed =
        std::regex_replace(firmware.program.printed(), std::regex("/dev/pts/[0-9]+"), "/dev/pts/3");
    std::vector<std::string> lines;
    std::istringstream text(printed);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    const Substitutions ours{{"firmware.nvram", (folder / "firmware.nvram").string()},
                             {"127.0.0.1:5555", "127.0.0.1:" + std::to_string(firmware.scpiPort)},
                             {"build/release/panel", (folder / "panel").string()},
                             {"^C", ""}};
    std::size_t next = 0;
    bool linesLeftOut = false;
    for (std::size_t n = 1; n < excerpt.size(); ++n) {
        if (excerpt[n] == "...") {
            linesLeftOut = true;
            continue;
        }
        const std::string shown = substituted(excerpt[n], ours);
        std::size_t at = next;
        while (linesLeftOut && at < lines.size() && lines[at] != shown) ++at;
        ASSERT_LT(at, lines.size()) << shown << " is not printed\n" << printed;
        EXPECT_EQ(lines[at], shown) << "printed before it without a \"...\": " << lines[next] << "\n" << printed;
        next = at + 1;
        linesLeftOut = false;
    }
}

// ---- The front panel ----

// The panel page's first session as it stands, its socket in the test's
// folder: the firmware says where the panel is, socat connects there, and
// each line typed brings the key event the page shows on standard error.
TEST(DocsProgramExamples, ThePanelSocketTakesTheLinesAsShown) {
    TemporaryFolder folder{"docs_panel_socket"};
    const Block block = documentation::blockStartingWith("docs/panel.md", "$ firmware --panel /tmp/panel --trace-keys &");
    const std::vector<std::string> commands = commandsOf(block);
    ASSERT_EQ(commands.size(), 2u);
    const Substitutions ours{{"/tmp/panel", (folder / "panel").string()}};
    ASSERT_TRUE(commands[0].starts_with("firmware ") && commands[0].ends_with(" &"));
    const std::string firmwareLine = substituted(commands[0].substr(0, commands[0].size() - 2), ours);
    ChildProgram firmware = startCommand(withTestPorts(FIRMWARE_PROGRAM + firmwareLine.substr(8)), folder, "firmware");
    EXPECT_TRUE(firmware.waitForLine(substituted(block[1], ours), std::chrono::seconds(120))) << firmware.printed();
    ASSERT_TRUE(firmware.waitForLine("receiver running", std::chrono::seconds(120))) << firmware.printed();
    int typed[2];
    ASSERT_EQ(::pipe2(typed, O_CLOEXEC), 0);
    ChildProgram socat = startCommand(substituted(commands[1], ours), folder, "socat", typed[0]);
    ::close(typed[0]);
    const auto session = std::find(block.begin(), block.end(), "$ " + commands[1]);
    ASSERT_NE(session, block.end());
    for (auto line = session + 1; line + 1 < block.end(); line += 2) {
        const std::string text = *line + "\n";
        EXPECT_EQ(::write(typed[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        EXPECT_NE(awaitTexts(folder / "firmware.errors", {line[1]}).find(line[1]), std::string::npos) << *line;
    }
    ::close(typed[1]);
    EXPECT_EQ(socat.wait(), exited(0)) << test_support::readText(folder / "socat.errors");
    firmware.signal(SIGTERM);
    EXPECT_EQ(firmware.wait(), exited(0));
}

// What a display line of the panel page leaves to see: the picture file
// it names, with its format's magic, or braille cells on standard error.
bool displayShown(const std::string& line, const TemporaryFolder& folder) {
    static const std::regex named(R"(--display (\S+))");
    std::smatch display;
    if (!std::regex_search(line, display, named)) return false;
    if (display[1] == "terminal") return test_support::readText(folder / "firmware.errors").find("\xE2\xA3") != std::string::npos;
    const std::string picture = test_support::readText(folder / display[1].str());
    return picture.starts_with(display[1].str().ends_with(".png") ? "\x89PNG" : "P");
}

// Each firmware line of the panel page that watches the display, as it
// stands on the test's ports: the receiver runs, the picture comes where
// the line says, and a demo line names its first page.
TEST(DocsProgramExamples, ThePanelPagesDisplayLinesShowTheDisplay) {
    int lines = 0;
    for (const Block& block : documentation::indentedBlocks(documentation::linesOf(documentation::sourceFolder() / "docs/panel.md"))) {
        for (const std::string& command : commandsOf(block)) {
            if (!command.starts_with("build/release/programs/firmware ") || command.find("--display") == std::string::npos) continue;
            SCOPED_TRACE(command);
            ++lines;
            TemporaryFolder folder{"docs_panel_display"};
            ChildProgram firmware = startCommand(
                withTestPorts(substituted(command, {{"build/release/programs/firmware", FIRMWARE_PROGRAM},
                                                    {"data/", std::string(RECEIVER_SOURCE_DIR) + "/data/"}})),
                folder, "firmware");
            // A demo names its page once the receiver runs.
            const std::string awaited =
                command.find("--demo") != std::string::npos ? "firmware: demo page 1 of 36: " : "receiver running";
            ASSERT_TRUE(firmware.waitForLine(awaited, std::chrono::seconds(120))) << firmware.printed();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!displayShown(command, folder) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            EXPECT_TRUE(displayShown(command, folder));
            firmware.signal(SIGTERM);
            EXPECT_EQ(firmware.wait(), exited(0));
        }
    }
    EXPECT_EQ(lines, 6);
}

// ---- What an orderly stop keeps ----

// The running page's table: each row's settings made on one start, the
// stop of Ctrl-C, and on the next start on the same files each row's query
// answers the row's answer.
TEST(DocsProgramExamples, AnOrderlyStopKeepsWhatTheRunningPageSays) {
    const std::vector<documentation::Table> tables =
        documentation::tablesOf("docs/running.md", "| Set before the stop | Asked after the next start | Answer |");
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_GE(tables[0].size(), 4u);
    TemporaryFolder folder{"docs_orderly_stop"};
    {
        RunningFirmware firmware(folder);
        ASSERT_TRUE(firmware.program.waitForLine("receiver running", std::chrono::seconds(120)));
        net::testing::TcpClient client(firmware.scpiPort);
        for (const std::vector<std::string>& row : tables[0]) client.send(documentation::unquoted(row.at(0)) + "\n");
        client.send("SYST:ERR?\n");
        EXPECT_EQ(client.readLine(), "0,\"No error\"\r\n");
        firmware.program.signal(SIGINT);
        EXPECT_EQ(firmware.program.wait(), exited(0));
    }
    RunningFirmware again(folder);
    ASSERT_TRUE(again.program.waitForLine("receiver running", std::chrono::seconds(120)));
    net::testing::TcpClient client(again.scpiPort);
    for (const std::vector<std::string>& row : tables[0]) {
        SCOPED_TRACE(row.at(0));
        const std::vector<std::string> answer = documentation::quotedIn(row.at(2));
        ASSERT_FALSE(answer.empty());
        client.send(documentation::unquoted(row.at(1)) + "\n");
        EXPECT_EQ(client.readLine(), answer.front() + "\r\n");
    }
    again.program.signal(SIGTERM);
    EXPECT_EQ(again.program.wait(), exited(0));
}

// ---- Pointers into the pages ----

// A heading's anchor, as the pages' links name it: lower case, spaces as
// hyphens, other punctuation left out.
std::string anchorOf(const std::string& heading) {
    std::string anchor;
    for (const char c : heading) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-') {
            anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (c == ' ') {
            anchor += '-';
        }
    }
    return anchor;
}

// A page's headings, and their anchors.
std::set<std::string> headingsOf(const std::filesystem::path& page) {
    std::set<std::string> headings;
    static const std::regex heading("^#+ (.*)$");
    for (const std::string& line : documentation::linesOf(page)) {
        std::smatch found;
        if (std::regex_match(line, found, heading)) {
            headings.insert(found[1].str());
            headings.insert(anchorOf(found[1].str()));
        }
    }
    return headings;
}

// The files of the source tree that may point into the pages (the tests,
// which quote such pointers, aside).
std::vector<std::filesystem::path> sourceTextFiles() {
    static const std::set<std::string> texts{".md", ".rack", ".scene", ".txt", ".cpp", ".h", ".py", ".sh", ".in"};
    std::vector<std::filesystem::path> files;
    const std::filesystem::path root = documentation::sourceFolder();
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name.starts_with(".") || name == "build" || it->path() == root / "tests")) {
            it.disable_recursion_pending();
        } else if (it->is_regular_file() && texts.contains(it->path().extension().string())) {
            files.push_back(it->path());
        }
    }
    return files;
}

// Every pointer to a section of a page finds it: a page's links to a
// section (`[...](page.md#anchor)`, `[...](#anchor)`) and the notes of the
// data files and the sources that name a page and a section
// (`page.md ("Heading")`). A page is looked for beside the file, in the
// source folder and in docs/.
TEST(DocsProgramExamples, EveryPointerToASectionOfAPageFindsIt) {
    static const std::regex link(R"(\]\(([A-Za-z0-9_./-]*\.md)?#([A-Za-z0-9-]+)\))");
    static const std::regex note(R"re(([A-Za-z0-9_./-]+\.md) \("([^"]+)"\))re");
    const std::filesystem::path root = documentation::sourceFolder();
    const auto pageNamed = [&root](const std::filesystem::path& from, const std::string& name) {
        for (const std::filesystem::path& folder : {from.parent_path(), root, root / "docs"}) {
            if (std::filesystem::exists(folder / name)) return folder / name;
        }
        return std::filesystem::path();
    };
    int pointers = 0;
    for (const std::filesystem::path& file : sourceTextFiles()) {
        const std::string text = test_support::readText(file);
        if (text.find(".md") == std::string::npos && text.find("](#") == std::string::npos) continue;
        const auto check = [&](const std::regex& pattern) {
            for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
                ++pointers;
                const std::string name = (*it)[1].str();
                const std::filesystem::path page = name.empty() ? file : pageNamed(file, name);
                const std::string where = file.lexically_relative(root).string() + ": " + it->str();
                ASSERT_FALSE(page.empty()) << where << " names no page there is";
                EXPECT_TRUE(headingsOf(page).contains((*it)[2].str())) << where << " finds no such section";
            }
        };
        check(link);
        check(note);
    }
    EXPECT_GE(pointers, 40);
}

// ---- The flash loader ----

// The page's image line, the socat pair and the check, as they stand.
TEST(DocsProgramExamples, TheFlashLoaderRecipeProgramsItsImage) {
    TemporaryFolder folder{"docs_flash_loader"};
    const Block recipe = documentation::blockStartingWith("docs/flash-loader.md", "head -c 65536");
    ASSERT_FALSE(recipe.empty());
    const std::vector<std::string> commands = commandsOf(recipe);
    std::vector<std::string> run;
    for (const std::string& command : commands) run.push_back(substituted(command, programPaths()));
    const std::vector<std::string> printed = runScript(run, folder);
    const Block shown = documentation::blockAfter("docs/flash-loader.md", "head -c 65536");
    // The two programs print side by side: the lines, not their order.
    EXPECT_EQ(std::multiset<std::string>(printed.begin(), printed.end()),
              std::multiset<std::string>(shown.begin(), shown.end()));
}

// The loader on a pseudo-terminal of its own, as the page's lines stand
// (the image made as the page's first recipe makes it): flash_update on
// the terminal the loader prints says what it says over socat, and the
// loader ends having handed over.
TEST(DocsProgramExamples, TheFlashLoaderOnAPseudoTerminalTakesTheImage) {
    TemporaryFolder folder{"docs_flash_loader_pty"};
    const Block recipe = documentation::blockStartingWith("docs/flash-loader.md", "build/release/programs/flashloader --channel pty");
    ASSERT_EQ(recipe.size(), 3u);
    EXPECT_TRUE(runScript({commandsOf(documentation::blockStartingWith("docs/flash-loader.md", "head -c 65536")).front()}, folder)
                    .empty());
    ChildProgram loader = startCommand(substituted(recipe[0], programPaths()), folder, "loader");
    const std::optional<std::string> terminal = loader.readLine(std::chrono::seconds(60));
    ASSERT_TRUE(terminal && terminal->starts_with("/dev/pts/")) << test_support::readText(folder / "loader.errors");
    const std::vector<std::string> printed =
        runScript({substituted(substituted(recipe[2], {{"/dev/pts/3", *terminal}}), programPaths())}, folder);
    std::vector<std::string> shown;
    for (const std::string& line : documentation::blockAfter("docs/flash-loader.md", "head -c 65536")) {
        if (line.starts_with("flash_update: ")) shown.push_back(line);
    }
    EXPECT_EQ(printed, shown);
    EXPECT_EQ(loader.wait(), exited(0)) << test_support::readText(folder / "loader.errors");
}

// ---- Antenna-factor files ----

// The measurement page's antfile lines as they stand, on the source's
// description: the file shown gives the description back, which written
// again makes the same file.
TEST(DocsProgramExamples, TheAntennaFileRecipeShowsTheDescriptionBack) {
    TemporaryFolder folder{"docs_antenna_file"};
    const std::vector<std::string> commands =
        commandsOf(documentation::blockStartingWith("docs/measurement.md", "build/release/tools/antfile write"));
    ASSERT_EQ(commands.size(), 2u);
    Substitutions paths = programPaths();
    paths.emplace_back("data/", std::string(RECEIVER_SOURCE_DIR) + "/data/");
    runScript({substituted(commands[0], paths)}, folder);
    const std::vector<std::string> shown = runScript({substituted(commands[1], paths)}, folder);
    ASSERT_FALSE(shown.empty());
    std::ofstream description(folder / "shown.txt");
    for (const std::string& line : shown) description << line << "\n";
    description.close();
    runScript({std::string(ANTFILE_PROGRAM) + " write shown.txt again.bin"}, folder);
    EXPECT_EQ(test_support::readText(folder / "again.bin"), test_support::readText(folder / "ant05.bin"));
    EXPECT_FALSE(test_support::readText(folder / "ant05.bin").empty());
}

// ---- The byte-bus trace ----

TEST(DocsProgramExamples, TheByteBusTraceShowsEachRetune) {
    TemporaryFolder folder{"docs_byte_bus"};
    const Block block = documentation::blockStartingWith("docs/racks-and-scenes.md", "build/release/programs/firmware");
    ASSERT_EQ(commandsOf(block).size(), 1u);
    // The page's line on a rack and scene of the source tree.
    const std::string command = withTestPorts(substituted(
        commandsOf(block).front(),
        {{"data/", std::string(RECEIVER_SOURCE_DIR) + "/data/"}, {"build/release/programs/firmware", FIRMWARE_PROGRAM}}));
    ChildProgram firmware = startCommand(command, folder, "firmware");
    ASSERT_TRUE(firmware.waitForLine("receiver running", std::chrono::seconds(120))) << firmware.printed();
    firmware.signal(SIGTERM);
    EXPECT_EQ(firmware.wait(), exited(0));
    // FRONTEND 1's register 3, its synthesizer words (registers 5 and 4)
    // and its monitor ADC read back; this rack has no PRESELECTOR.
    const std::string log = test_support::readText(folder / "bus.log");
    for (const char* transfer : {R"(byte bus 0xC0 <- (\w\w )+03\n)", R"(byte bus 0xC0 <- (\w\w )+05\n)",
                                 R"(byte bus 0xC0 <- (\w\w )+04\n)", R"(byte bus 0xC1 -> \w\w \w\w\n)"}) {
        EXPECT_TRUE(std::regex_search(log, std::regex(transfer))) << transfer << " in\n" << log.substr(0, 2000);
    }
    EXPECT_EQ(log.find("byte bus 0xD1"), std::string::npos);
}

// ---- SCPI from the shell ----

// The SCPI page's three ways of sending a script, as they stand on the
// test's port: the two that read a file carry out its settings, the pipe
// prints its query's answer.
TEST(DocsProgramExamples, TheScpiPagesScriptsAreCarriedOutAsShown) {
    TemporaryFolder folder{"docs_scpi_scripts"};
    RunningFirmware firmware(folder);
    ASSERT_TRUE(firmware.program.waitForLine("receiver running", std::chrono::seconds(120)));
    const Block block = documentation::blockStartingWith("docs/scpi.md", "$ socat -t 60 - TCP:127.0.0.1:5555 < setup.scpi");
    const std::vector<std::string> commands = commandsOf(block);
    ASSERT_EQ(commands.size(), 3u);
    const Substitutions port{{"5555", std::to_string(firmware.scpiPort)}};
    net::testing::TcpClient client(firmware.scpiPort);
    for (const char* bandwidth : {"15000", "30000"}) {
        std::ofstream(folder / "setup.scpi") << "*RST\nBWID " << bandwidth << "\n";
        const std::size_t command = std::string(bandwidth) == "15000" ? 0 : 1;
        EXPECT_TRUE(runScript({substituted(commands[command], port)}, folder).empty()) << commands[command];
        client.send("BWID?\n");
        EXPECT_EQ(client.readLine(), std::string(bandwidth) + "\r\n") << commands[command];
    }
    EXPECT_EQ(runScript({substituted(commands[2], port)}, folder), printedLinesOf(block));
    firmware.program.signal(SIGTERM);
    EXPECT_EQ(firmware.program.wait(), exited(0));
}

// The service code's lines as they stand, and the firmware started on the
// file they write (on the test's ports): the page's code opens the service
// command set, which is shut before it.
TEST(DocsProgramExamples, TheServiceCodeRecipeOpensTheServiceSet) {
    TemporaryFolder folder{"docs_service_code"};
    const Block block = documentation::blockStartingWith("docs/scpi.md", "salt=$(openssl rand -hex 8)");
    const std::vector<std::string> commands = commandsOf(block);
    ASSERT_EQ(commands.size(), 3u);
    std::smatch code;
    ASSERT_TRUE(std::regex_search(commands[0], code, std::regex(R"(code=(\d+))")));
    EXPECT_TRUE(runScript({commands[0], commands[1]}, folder).empty());
    ASSERT_TRUE(commands[2].starts_with("firmware "));
    const std::uint16_t port = net::testing::freeHostPort();
    ChildProgram firmware = startCommand(FIRMWARE_PROGRAM + commands[2].substr(8) + " --clock fast --scpi-bind 127.0.0.1 --scpi-port " +
                                             std::to_string(port) + " --web-port " + std::to_string(net::testing::freeHostPort()) +
                                             " --picture-port " + std::to_string(net::testing::freeHostPort()) +
                                             " --nvram firmware.nvram --files firmware.files",
                                         folder, "firmware");
    ASSERT_TRUE(firmware.waitForLine("receiver running", std::chrono::seconds(120))) << firmware.printed();
    net::testing::TcpClient client(port);
    client.send("DIAG:EEPR? #HC0,0,8\nSYST:ERR?\n");
    EXPECT_TRUE(client.readLine().starts_with("-113,")) << "shut before the code";
    client.send("SYST:SEC:PASS '" + code[1].str() + "'\nDIAG:EEPR? #HC0,0,8\n");
    EXPECT_FALSE(client.readLine().empty());
    client.send("SYST:ERR?\n");
    EXPECT_EQ(client.readLine(), "0,\"No error\"\r\n");
    firmware.signal(SIGTERM);
    EXPECT_EQ(firmware.wait(), exited(0));
}

// ---- The web servers ----

// The web page's delete recipes, as they stand on the test's ports: a
// file stored over SCPI and deleted by its number, the same number again
// refused, a request from another site refused and one from a loopback
// name taken.
TEST(DocsProgramExamples, TheWebPagesDeleteRecipesAnswerAsShown) {
    TemporaryFolder folder{"docs_web_delete"};
    RunningFirmware firmware(folder);
    ASSERT_TRUE(firmware.program.waitForLine("receiver running", std::chrono::seconds(120)));
    const Substitutions ports{{"5555", std::to_string(firmware.scpiPort)}, {"8080", std::to_string(firmware.webPort)}};
    int recipes = 0;
    for (const Block& block : documentation::indentedBlocks(documentation::linesOf(documentation::sourceFolder() / "docs/web.md"))) {
        if (block.empty() || !block.front().starts_with("$ printf \"MMEM:DATA")) continue;
        ++recipes;
        std::vector<std::string> run;
        for (const std::string& command : commandsOf(block)) run.push_back(substituted(command, ports));
        EXPECT_EQ(runScript(run, folder), printedLinesOf(block)) << block.front();
    }
    EXPECT_EQ(recipes, 2);
    firmware.program.signal(SIGTERM);
    EXPECT_EQ(firmware.program.wait(), exited(0));
}

// The web page's first lines as they stand, on the test's ports: the
// welcome page's first three lines, the service tool's archive of the
// size the comment gives, both volumes' files, and the display as a BMP.
TEST(DocsProgramExamples, TheWebPagesDownloadsComeAsShown) {
    TemporaryFolder folder{"docs_web_downloads"};
    RunningFirmware firmware(folder);
    ASSERT_TRUE(firmware.program.waitForLine("receiver running", std::chrono::seconds(120)));
    const Substitutions ports{{"8080", std::to_string(firmware.webPort)}, {"8081", std::to_string(firmware.picturePort)}};
    const Block block = documentation::blockStartingWith("docs/web.md", "$ curl -s http://127.0.0.1:8080/ | head -3");
    const std::vector<std::string> commands = commandsOf(block);
    ASSERT_EQ(commands.size(), 4u);
    const std::vector<std::string> welcome = runScript({substituted(commands[0], ports)}, folder);
    ASSERT_EQ(welcome.size(), 3u);
    EXPECT_TRUE(welcome[0].starts_with("<")) << welcome[0];
    EXPECT_TRUE(runScript({substituted(commands[1], ports)}, folder).empty());
    std::smatch size;
    ASSERT_TRUE(std::regex_search(commands[1], size, std::regex(R"((\d+) bytes)")));
    EXPECT_EQ(std::filesystem::file_size(folder / "ovs.jar"), std::stoul(size[1].str()));
    const std::vector<std::string> listing = runScript({substituted(commands[2], ports)}, folder);
    EXPECT_TRUE(std::any_of(listing.begin(), listing.end(), [](const std::string& l) { return l.find("ovs.jar") != std::string::npos; }));
    EXPECT_TRUE(runScript({substituted(commands[3], ports)}, folder).empty());
    EXPECT_TRUE(test_support::readText(folder / "display.bmp").starts_with("BM"));
    firmware.program.signal(SIGTERM);
    EXPECT_EQ(firmware.program.wait(), exited(0));
}

// ---- The debug channels ----

// The port a console's connection came from is the host's choice.
std::string withoutPeerPort(const std::string& line) {
    return std::regex_replace(line, std::regex("^(\\[connection from [0-9.]+ port )[0-9]+"), "$1N");
}

// The page's recipe as it stands, on ports of the test's own: the firmware
// says where its channels go, the console says whom it took, and a dump
// comes whole.
TEST(DocsProgramExamples, TheDebugConsoleRecipeDumpsTheMemory) {
    TemporaryFolder folder{"docs_debug_channels"};
    const Block host = documentation::blockStartingWith("docs/running.md", "$ socat -u UDP-RECV:7001");
    const Block firmwareLine = documentation::blockAfter("docs/running.md", "$ socat -u UDP-RECV:7001");
    const Block console = documentation::blockStartingWith("docs/running.md", "[connection from ");
    ASSERT_EQ(commandsOf(host).size(), 3u);
    ASSERT_EQ(commandsOf(firmwareLine).size(), 1u);
    ASSERT_FALSE(console.empty());
    const Substitutions ports{{"7000", std::to_string(net::testing::freeHostPort())},
                              {"7001", std::to_string(freeUdpPort())},
                              {"7002", std::to_string(freeUdpPort())}};
    const std::vector<std::string> commands = commandsOf(host);
    ChildProgram textLines = startCommand(substituted(commands[0], ports), folder, "text");
    ChildProgram dumps = startCommand(substituted(commands[1], ports), folder, "dumps");
    // Only the console's host reads it: no other child may hold it open.
    int typed[2];
    ASSERT_EQ(::pipe2(typed, O_CLOEXEC), 0);
    ChildProgram consoleHost = startCommand(substituted(substituted(commands[2], ports), programPaths()), folder,
                                            "console", typed[0]);
    ::close(typed[0]);
    ASSERT_EQ(consoleHost.readLine(kScriptWait), substituted(printedLinesOf(host).front(), ports));

    ChildProgram firmware =
        startCommand(withTestPorts(substituted(substituted(commandsOf(firmwareLine).front(), ports), programPaths())),
                     folder, "firmware");
    ASSERT_TRUE(firmware.waitForLine("receiver running", std::chrono::seconds(120))) << firmware.printed();
    EXPECT_NE(firmware.printed().find(substituted(printedLinesOf(firmwareLine).back(), ports) + "\n"), std::string::npos)
        << firmware.printed();
    std::vector<std::string> shown = console;
    // The typed line stands in the terminal's echo, not in what the
    // console writes.
    const std::string line = "dump";
    shown.erase(std::find(shown.begin(), shown.end(), line));
    std::vector<std::string> printed;
    for (std::size_t n = 0; n < shown.size() - 1; ++n) {
        printed.push_back(consoleHost.readLine(kScriptWait).value_or("(none)"));
    }
    ASSERT_EQ(::write(typed[1], "dump\n", 5), 5);
    printed.push_back(consoleHost.readLine(kScriptWait).value_or("(none)"));
    std::transform(printed.begin(), printed.end(), printed.begin(), withoutPeerPort);
    std::transform(shown.begin(), shown.end(), shown.begin(), withoutPeerPort);
    EXPECT_EQ(printed, shown);
    ::close(typed[1]);
    EXPECT_EQ(consoleHost.readLine(kScriptWait), "[console closed]");
    EXPECT_EQ(consoleHost.wait(), exited(0));
    firmware.signal(SIGTERM);
    EXPECT_EQ(firmware.wait(), exited(0));
    EXPECT_EQ(std::filesystem::file_size(folder / "dump.bin"), 28672u);
    EXPECT_TRUE(textLines.waitForLine("firmware: receiver running")) << textLines.printed();
}

// ---- What each process waits for ----


// The page's commands as they stand, the firmware on the test's ports
// beside other firmwares: the signal reaches the firmware the shell
// started. The page's list is an excerpt: its heading and each process it
// names stand in what the signal prints, and a wait with its start; what
// each named process does at that moment varies.
TEST(DocsProgramExamples, TheUserSignalListsWhatEachProcessWaitsFor) {
    TemporaryFolder folder{"docs_process_list"};
    const Block block = documentation::blockStartingWith("docs/running.md", "$ build/release/programs/firmware &");
    const std::vector<std::string> commands = commandsOf(block);
    ASSERT_EQ(commands.size(), 3u);
    ASSERT_TRUE(commands[2].starts_with("kill -USR1")) << commands[2];
    // The signal waits for the firmware's running line, as a user does;
    // then the firmware the shell started is stopped in order.
    const std::string firmwareLine = commands[0].substr(0, commands[0].size() - 2);
    std::ofstream(folder / "example.sh")
        << "cd '" << folder.path().string() << "'\n"
        << withTestPorts(substituted(firmwareLine, programPaths())) << " > firmware.out 2> firmware.errors &\n"
        << commands[1] << "\n"
        << "until grep -q 'receiver running' firmware.out; do sleep 0.1; done\n"
        << commands[2] << "\n"
        << "until grep -q ': blocked, waits for receive' firmware.errors; do sleep 0.1; done\n"
        << "kill $firmware; wait $firmware\n";
    ChildProgram::Start start;
    start.arguments = {"/usr/bin/timeout", "300", "/bin/bash", (folder / "example.sh").string()};
    start.errors = folder / "example.errors";
    ChildProgram run(start);
    EXPECT_EQ(run.wait(std::chrono::minutes(6)), exited(0)) << test_support::readText(folder / "example.errors");
    std::vector<std::string> expected{"firmware: processes at ", ": blocked, waits for receive"};
    const std::regex named(R"(^  (\w+) \(0x\w+, priority \d+\): )");
    for (const std::string& line : printedLinesOf(block)) {
        std::smatch match;
        if (std::regex_search(line, match, named)) expected.push_back("  " + match[1].str() + " (0x");
    }
    ASSERT_GE(expected.size(), 4u) << "the page names no process";
    const std::string printed = awaitTexts(folder / "firmware.errors", expected);
    for (const std::string& text : expected) {
        EXPECT_NE(printed.find(text), std::string::npos) << text << " in\n" << printed;
    }
    EXPECT_TRUE(std::regex_search(printed, std::regex(R"(waits for receive.* since \d+\.\d{3} s)"))) << printed;
}

// A console that nothing listens for: the firmware says at its start that
// it cannot connect and why, as the page shows it.
TEST(DocsProgramExamples, AConsoleWithoutItsHostEndIsToldAtTheStart) {
    TemporaryFolder folder{"docs_debug_unconnected"};
    const Block shown = documentation::blockStartingWith("docs/running.md", "firmware: debug console cannot connect");
    ASSERT_EQ(shown.size(), 1u);
    const Substitutions ports{{"7000", std::to_string(net::testing::freeHostPort())},
                              {"7001", std::to_string(freeUdpPort())},
                              {"7002", std::to_string(freeUdpPort())}};
    RunningFirmware firmware(folder, {"--debug-host", "127.0.0.1", "--debug-ports",
                                      substituted("7000,7001,7002", ports)});
    ASSERT_TRUE(firmware.program.waitForLine("receiver running", std::chrono::seconds(120))) << firmware.program.printed();
    EXPECT_NE(firmware.program.printed().find(substituted(shown.front(), ports) + "\n"), std::string::npos)
        << firmware.program.printed();
    firmware.program.signal(SIGTERM);
    EXPECT_EQ(firmware.program.wait(), exited(0));
}

// The console's host end takes only the firmware's address: a connection
// from another is closed, said so, and the console waits on for the
// firmware.
TEST(DocsProgramExamples, TheDebugConsoleClosesAConnectionFromAnotherAddress) {
    TemporaryFolder folder{"docs_debug_stranger"};
    const std::uint16_t port = net::testing::freeHostPort();
    ChildProgram::Start start;
    start.arguments = {"/usr/bin/python3", kScripts + "debug-console.py", "--firmware", "127.0.0.2", std::to_string(port)};
    start.errors = folder / "console.errors";
    ChildProgram console(start);
    ASSERT_EQ(console.readLine(kScriptWait),
              "waiting for the firmware's console on 127.0.0.1 port " + std::to_string(port));
    // Two in a row: after the first the console still waits.
    for (int stranger = 0; stranger < 2; ++stranger) {
        net::testing::TcpClient client(port);
        const std::optional<std::string> said = console.readLine(kScriptWait);
        ASSERT_TRUE(said) << stranger;
        EXPECT_TRUE(std::regex_match(
            *said, std::regex(R"(\[connection from 127\.0\.0\.1 port \d+ closed: the firmware is at 127\.0\.0\.2\])")))
            << *said;
        EXPECT_TRUE(client.closedByPeer()) << stranger;
    }
    console.signal(SIGTERM);
    EXPECT_EQ(console.wait(), test_support::killedBy(SIGTERM));
}

// ---- UDP traces ----

// The messages a page's PyVISA recipe sends (its rx.write and apply
// lines), sent as a client that ran it before leaves the receiver: the
// measurement page's first recipe leaves the frequency scan's mode, held
// on a signal and stopped.
void leaveTheMeasurementPagesScan(std::uint16_t port) {
    static const std::regex written(R"(^(?:rx\.write|apply)\('(.*)'\)$)");
    net::testing::TcpClient client(port);
    for (const Block& block : documentation::indentedBlocks(documentation::linesOf(documentation::sourceFolder() /
                                                                                  "docs/measurement.md"))) {
        if (block.empty() || !block.front().starts_with("apply('FREQ:MODE SWE")) continue;
        for (const std::string& line : block) {
            std::smatch message;
            if (std::regex_match(line, message, written)) client.send(message[1].str() + "\n");
        }
        break;
    }
    client.send("FREQ:MODE?\n");
    EXPECT_EQ(client.readLine(), "SWE\r\n");
}

// The levels recipe against a running firmware that another page's
// recipe left in a scan mode: the decoder prints its first line and then
// CW datagrams with levels and frequencies.
TEST(DocsProgramExamples, TheLevelsRecipePrintsCwValues) {
    TemporaryFolder folder{"docs_udp_levels"};
    RunningFirmware firmware(folder);
    ASSERT_TRUE(firmware.program.waitForLine("receiver running", std::chrono::seconds(120)));
    leaveTheMeasurementPagesScan(firmware.scpiPort);
    const Block recipe = documentation::blockStartingWith("docs/udp-traces.md", "$ scripts/udp_trace_decode.py");
    ASSERT_EQ(commandsOf(recipe).size(), 2u);
    const std::string tracePort = std::to_string(freeUdpPort());
    Substitutions ports{{"19000", tracePort}, {"5555", std::to_string(firmware.scpiPort)}};
    std::vector<std::string> run;
    for (const std::string& command : commandsOf(recipe)) run.push_back(substituted(substituted(command, ports), programPaths()));
    const std::vector<std::string> printed = runScript(run, folder);
    const Block shown = documentation::blockAfter("docs/udp-traces.md", "$ scripts/udp_trace_decode.py");
    ASSERT_EQ(printed.size(), 4u);
    EXPECT_EQ(printed[0], substituted(shown[0], ports));
    for (std::size_t n = 1; n < printed.size(); ++n) {
        EXPECT_NE(printed[n].find("\"tag\": 801"), std::string::npos) << printed[n];
        EXPECT_NE(printed[n].find("\"data\": {\"level\": ["), std::string::npos) << printed[n];
        EXPECT_NE(printed[n].find("\"frequency\": [100000000"), std::string::npos) << printed[n];
        EXPECT_EQ(printed[n].find("\"error\""), std::string::npos) << printed[n];
    }
    firmware.program.signal(SIGTERM);
    EXPECT_EQ(firmware.program.wait(), exited(0));
}

// The coded-speech recipe writes a WAV file that sox decodes into 16-bit
// PCM.
TEST(DocsProgramExamples, TheCodedSpeechRecipeWritesAWavFileSoxPlays) {
    if (!std::filesystem::exists("/usr/bin/sox")) GTEST_SKIP() << "sox is not installed";
    TemporaryFolder folder{"docs_udp_speech"};
    RunningFirmware firmware(folder);
    ASSERT_TRUE(firmware.program.waitForLine("receiver running", std::chrono::seconds(120)));
    const Block recipe = documentation::blockStartingWith("docs/udp-traces.md", "$ scripts/udp_trace_decode.py --port 19000 --count 50 --wav");
    ASSERT_EQ(commandsOf(recipe).size(), 3u);
    Substitutions ports{{"19000", std::to_string(freeUdpPort())}, {"5555", std::to_string(firmware.scpiPort)}};
    std::vector<std::string> run;
    for (const std::string& command : commandsOf(recipe)) run.push_back(substituted(substituted(command, ports), programPaths()));
    runScript(run, folder);
    // Whole blocks of two frames, 320 samples each, at least one a datagram.
    ChildProgram::Start soxi;
    soxi.arguments = {"/usr/bin/soxi", "-s", (folder / "speech-pcm.wav").string()};
    soxi.errors = folder / "soxi.errors";
    ChildProgram samples(soxi);
    const std::string count = samples.readLine().value_or("0");
    EXPECT_EQ(std::stoul(count) % 320, 0u) << count;
    EXPECT_GE(std::stoul(count), 50u * 320) << test_support::readText(folder / "soxi.errors");
    soxi.arguments[1] = "-e";
    EXPECT_EQ(ChildProgram(soxi).readLine(), "Signed Integer PCM");
    firmware.program.signal(SIGTERM);
    EXPECT_EQ(firmware.program.wait(), exited(0));
}

// Every trace kind, with an optional header and every value flagged, once
// big-endian and once swapped: the decoder decodes each datagram without
// a fault, with the optional header the tables give.
// Waits until the scan no longer holds, runs up or runs down (a minute at
// most); answers whether it ended.
bool awaitScanEnd(net::testing::TcpClient& client) {
    for (int attempt = 0; attempt < 600; ++attempt) {
        client.send("STAT:OPER:SWE:COND?\n");
        const std::string state = client.readLine();
        if (!state.empty() && (std::stoi(state) & 7) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(DocsProgramExamples, EveryTraceKindDecodesAsTheTablesSay) {
    TemporaryFolder folder{"docs_udp_kinds"};
    RunningFirmware firmware(folder);
    ASSERT_TRUE(firmware.program.waitForLine("receiver running", std::chrono::seconds(120)));
    std::list<ChildProgram> decoders;  // started in place, never moved
    std::vector<std::string> destinations;
    for (const std::string& option : {std::string(), std::string(",\"SWAP\"")}) {
        const std::string port = std::to_string(freeUdpPort());
        ChildProgram::Start start;
        start.arguments = {"/usr/bin/python3", kScripts + "udp_trace_decode.py", "--port", port, "--timeout", "120"};
        start.errors = folder / ("decoder" + port + ".errors");
        decoders.emplace_back(start);
        ASSERT_TRUE(decoders.back().waitForLine("listening on"));
        destinations.push_back("\"127.0.0.1\"," + port);
        destinations.back() += "|" + option;
    }
    net::testing::TcpClient client(firmware.scpiPort);
    for (const std::string& both : destinations) {
        const std::string destination = both.substr(0, both.find('|'));
        client.send("TRAC:UDP:TAG " + destination + ",FSC,MSC,DSC,AUD,IFP,FAST,LIST,CW\n");
        client.send("TRAC:UDP:FLAG " + destination +
                    ",\"VOLT:AC\",\"FREQ:OFFS\",\"FSTR\",\"AM\",\"AM:POS\",\"AM:NEG\",\"FM\",\"FM:POS\",\"FM:NEG\","
                    "\"PM\",\"BAND\",\"CHAN\",\"FREQ:RX\",\"OPT\"" + both.substr(both.find('|') + 1) + "\n");
    }
    // Each step, and the tag it brings; the decoders' lines are read until
    // both have seen it.
    const std::vector<std::pair<std::string, std::string>> steps{
        {"FUNC:ON \"VOLT:AC\",\"FREQ:OFFS\",\"AM\",\"FM\",\"PM\",\"BAND\";:MEAS:MODE PER;:INIT", "801"},
        {"ABOR;:MEAS:MODE CONT;:SYST:AUD:REM:MOD 10", "401"},
        {"SYST:AUD:REM:MOD 0;:DISP:MENU:NAME IFPAN", "501"},
        {"FREQ:MODE SWE;:FREQ:STAR 99.6 MHz;STOP 100.4 MHz;:SWE:STEP 200 kHz;COUN 1;DWEL 0;:INIT", "101"},
        {"MEM:CONT MEM1,100000000,70,FM,120000,(@2),0,0,1,0,1;:FREQ:MODE MSC;:MSC:COUN 1;DWEL 0;:INIT", "201"},
        {"FREQ:MODE DSC;:FREQ:DSC:STAR 99.05 MHz;STOP 100.95 MHz;SPE MTIM;:DSC:COUN 1;:INIT", "301"},
        {"FREQ:MODE LIST;:LIST:FREQ 100 MHz,145.5 MHz;:TRIG:SOUR INT;:INIT", "701"},
        {"ABOR;:FREQ:MODE FASTLEVCW;:TRIG:SOUR TIM;TIM 0.01;:INIT", "601"},
    };
    const std::map<std::string, std::string> optionalFields{
        {"101", "\"step\""}, {"201", "\"stop_control\""}, {"301", "\"first_channel\""}, {"401", "\"demodulation_name\""},
        {"501", "\"average_time\""}, {"801", "\"frequency\""}};
    const std::set<std::string> scansOfOneCycle{"101", "201", "301"};
    static const std::regex tagOfLine(R"("tag": (\d+))");
    for (const auto& [step, awaited] : steps) {
        client.send(step + "\n");
        client.send("SYST:ERR?\n");
        EXPECT_EQ(client.readLine(), "0,\"No error\"\r\n") << step;
        for (ChildProgram& decoder : decoders) {
            bool seen = false;
            while (!seen) {
                const std::optional<std::string> line = decoder.readLine(std::chrono::seconds(60));
                ASSERT_TRUE(line) << "no datagram of tag " << awaited << " after " << step;
                EXPECT_EQ(line->find("\"error\""), std::string::npos) << *line;
                std::smatch found;
                if (!std::regex_search(*line, found, tagOfLine)) continue;
                seen = found[1] == awaited;
                const auto field = optionalFields.find(found[1]);
                if (field != optionalFields.end()) {
                    EXPECT_NE(line->find(field->second), std::string::npos) << *line;
                }
            }
        }
        // A scan's first datagrams come while it runs, and the next mode is
        // refused until it has ended: wait for its end as the measurement
        // page does.
        if (scansOfOneCycle.contains(awaited)) {
            ASSERT_TRUE(awaitScanEnd(client)) << step;
        }
    }
    client.send("ABOR;:FREQ:MODE CW\n");
    firmware.program.signal(SIGTERM);
    EXPECT_EQ(firmware.program.wait(), exited(0));
}

// ---- The serial line ----

// The pseudo-terminal the firmware names in a line of its start.
std::string terminalOf(ChildProgram& firmware, const std::string& text) {
    while (const std::optional<std::string> line = firmware.readLine(std::chrono::seconds(120))) {
        const std::size_t at = line->find(text);
        if (at != std::string::npos) return line->substr(at + text.size());
    }
    return "";
}

constexpr const char* kSocatOnTheLine = "$ socat - /dev/pts/3,raw,echo=0";

// A serial block's socat line as it stands, on the firmware's terminal
// for the page's, started as a script starts it: its standard input is no
// terminal. The lines after it are typed in turn, each query's answer read
// and compared with the line after it.
void playOnTerminal(const Block& block, const std::string& terminal, const TemporaryFolder& folder) {
    const auto session = std::find(block.begin(), block.end(), kSocatOnTheLine);
    ASSERT_NE(session, block.end());
    int typed[2];
    ASSERT_EQ(::pipe2(typed, O_CLOEXEC), 0);
    ChildProgram socat =
        startCommand(substituted(session->substr(2), {{"/dev/pts/3", terminal}}), folder, "socat", typed[0]);
    ::close(typed[0]);
    for (auto line = session + 1; line != block.end(); ++line) {
        const std::string message = *line + "\n";
        EXPECT_EQ(::write(typed[1], message.data(), message.size()), static_cast<ssize_t>(message.size()));
        if (line->find('?') == std::string::npos) continue;
        ASSERT_NE(line + 1, block.end());
        ++line;
        EXPECT_EQ(socat.readLine(std::chrono::seconds(60)), *line + "\r") << test_support::readText(folder / "socat.errors");
    }
    ::close(typed[1]);
    EXPECT_EQ(socat.wait(), exited(0)) << test_support::readText(folder / "socat.errors");
}

TEST(DocsProgramExamples, TheSerialLineAnswersAsShown) {
    TemporaryFolder folder{"docs_serial_line"};
    RunningFirmware firmware(folder);
    const std::string terminal = terminalOf(firmware.program, "firmware: serial remote control on ");
    ASSERT_FALSE(terminal.empty()) << firmware.program.printed();
    const Block block = documentation::blockStartingWith("docs/serial.md", "$ firmware | grep serial");
    ASSERT_FALSE(block.empty());
    EXPECT_TRUE(block[1].starts_with("firmware: serial remote control on /dev/pts/")) << block[1];
    ASSERT_TRUE(firmware.program.waitForLine("receiver running", std::chrono::seconds(120)));
    playOnTerminal(block, terminal, folder);
    if (std::system("/usr/bin/python3 -c 'import pyvisa, pyvisa_py, serial' 2>/dev/null") != 0) {
        GTEST_SKIP() << "PyVISA's serial resources need pyserial (python3-serial)";
    }
    std::string script;
    std::string shown;
    for (const std::string& line : documentation::blockStartingWith("docs/serial.md", "import pyvisa")) {
        const std::size_t comment = line.find("   # ");
        script += substituted(line.substr(0, comment), {{"/dev/pts/3", terminal}}) + "\n";
        if (comment != std::string::npos) shown += line.substr(comment + 5) + "\n";
    }
    std::ofstream(folder / "asrl_recipe.py") << script;
    ChildProgram::Start start;
    start.arguments = {"/usr/bin/python3", (folder / "asrl_recipe.py").string()};
    start.errors = folder / "asrl_recipe.errors";
    ChildProgram recipe(start);
    EXPECT_EQ(recipe.wait(), exited(0)) << test_support::readText(folder / "asrl_recipe.errors");
    EXPECT_EQ(recipe.printed(), shown);
    firmware.program.signal(SIGTERM);
    EXPECT_EQ(firmware.program.wait(), exited(0));
}

// The PPP mode set on the serial remote interface's line is kept by a stop
// that follows its answer at once, and the next start runs PPP there.
TEST(DocsProgramExamples, ThePppModeIsKeptOverAStopRightAfterItsAnswer) {
    TemporaryFolder folder{"docs_ppp_mode"};
    const Block block = documentation::blockStartingWith("docs/serial.md", "$ firmware --rack data/racks/remote-rs232.rack | grep serial");
    ASSERT_FALSE(block.empty());
    const std::string rack = std::string(RECEIVER_SOURCE_DIR) + "/data/racks/remote-rs232.rack";
    std::string terminal;
    {
        RunningFirmware firmware(folder, {"--rack", rack});
        terminal = terminalOf(firmware.program, "firmware: serial remote control on ");
        ASSERT_TRUE(firmware.program.waitForLine("receiver running", std::chrono::seconds(120)));
        playOnTerminal(block, terminal, folder);
        firmware.program.signal(SIGINT);
        EXPECT_EQ(firmware.program.wait(), exited(0));
    }
    const Block next = documentation::blockStartingWith("docs/serial.md", "firmware: PPP link PPP0 on /dev/pts/3");
    ASSERT_FALSE(next.empty());
    RunningFirmware again(folder, {"--rack", rack});
    const std::regex shown(substituted(next.front(), {{"/dev/pts/3", "/dev/pts/[0-9]+"}}));
    bool found = false;
    while (const std::optional<std::string> line = again.program.readLine(std::chrono::seconds(120))) {
        if ((found = std::regex_match(*line, shown))) break;
    }
    EXPECT_TRUE(found) << again.program.printed();
    again.program.signal(SIGTERM);
    EXPECT_EQ(again.program.wait(), exited(0));
}

// The serial router's lines as they stand, on a port of the test's own:
// the firmware names the router's port and the line, the far end's socat
// and the client's take their places, the client's first line configures
// the line as the page shows, and then bytes go both ways.
TEST(DocsProgramExamples, TheSerialRouterConnectsAsShown) {
    TemporaryFolder folder{"docs_serial_router"};
    const Block block = documentation::blockStartingWith("docs/serial.md", "$ firmware --serial-router 10000 | grep router");
    const std::vector<std::string> commands = commandsOf(block);
    ASSERT_EQ(commands.size(), 3u);
    const std::string port = std::to_string(net::testing::freeHostPort());
    RunningFirmware firmware(folder, {"--serial-router", port});
    const std::string line = terminalOf(firmware.program, "for the line on ");
    ASSERT_FALSE(line.empty()) << firmware.program.printed();
    const Substitutions ours{{"10000", port}, {"/dev/pts/4", line}};
    EXPECT_NE(firmware.program.printed().find(substituted(block[1], ours) + "\n"), std::string::npos) << firmware.program.printed();
    ASSERT_TRUE(firmware.program.waitForLine("receiver running", std::chrono::seconds(120)));
    int farTyped[2];
    int clientTyped[2];
    ASSERT_EQ(::pipe2(farTyped, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(clientTyped, O_CLOEXEC), 0);
    ChildProgram farEnd = startCommand(substituted(commands[1], ours), folder, "far_end", farTyped[0]);
    ChildProgram client = startCommand(substituted(commands[2], ours), folder, "client", clientTyped[0]);
    ::close(farTyped[0]);
    ::close(clientTyped[0]);
    const auto type = [](int into, const std::string& text) {
        EXPECT_EQ(::write(into, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    };
    const auto session = std::find(block.begin(), block.end(), "$ " + commands[2]);
    ASSERT_EQ(block.end() - session, 4);
    type(clientTyped[1], session[1] + "\n");
    EXPECT_EQ(client.readLine(std::chrono::seconds(60)), session[2] + "\r") << test_support::readText(folder / "client.errors");
    EXPECT_EQ(client.readLine(std::chrono::seconds(60)), session[3] + "\r");
    type(clientTyped[1], "to the line\n");
    EXPECT_EQ(farEnd.readLine(std::chrono::seconds(60)), "to the line") << test_support::readText(folder / "far_end.errors");
    type(farTyped[1], "to the client\n");
    EXPECT_EQ(client.readLine(std::chrono::seconds(60)), "to the client");
    ::close(clientTyped[1]);
    ::close(farTyped[1]);
    EXPECT_EQ(client.wait(), exited(0));
    EXPECT_EQ(farEnd.wait(), exited(0));
    firmware.program.signal(SIGTERM);
    EXPECT_EQ(firmware.program.wait(), exited(0));
}

}  // namespace docs_program_examples_test
