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
// The Python recipes (PyVISA and plain sockets) run as they stand, on the
// test's port: each alone, in its page's session where it opens none; the
// service-request ones with a scan already running; the ones that wait
// while another session's scan refuses their settings; and all of them
// pasted in order into one session. A claim of the page of what is not
// built is tried. The examples that start programs
// and scripts are played by docs_program_examples_test.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <iterator>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/platform/net/tcp_client.h"
#include "tools/antenna_file.h"
#include "tests/system/documentation_pages.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace {

using net::testing::TcpClient;

constexpr const char* kMore = "...";
constexpr const char* kServiceRequest = "&SRQ";
constexpr const char* kPoll = "&POL";
constexpr const char* kSocatSession = "$ socat - TCP:";
constexpr std::uint32_t kSupplyReadingMs = 3500;

using documentation::Block;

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

// How long a recipe may run: far above what any takes, so that a recipe
// that waits for ever fails instead of holding up the run.
constexpr const char* kRecipeBound = "600";

// How a script runs: as a program, with or without its standard error
// after what it printed, or pasted into the interactive interpreter, as a
// user pastes recipes (which needs a blank line after each compound
// statement; the values of expression statements that it echoes are left
// out, and its prompts and errors follow what it printed).
enum class Python { program, programWithErrors, pasted };

// Runs a Python script in `folder` with the port for the page's 5555 (a
// PyVISA resource's or a socket's); answers what it printed.
std::string runPython(const std::string& script, std::uint16_t port, const std::filesystem::path& folder,
                      Python how = Python::program) {
    const std::filesystem::path path = folder / ("readme_python_" + std::to_string(::getpid()) + ".py");
    const std::string host = std::to_string(port);
    const std::string echoOff = how == Python::pasted ? "import sys\nsys.displayhook = lambda value: None\n" : "";
    std::ofstream(path) << echoOff
                        << std::regex_replace(std::regex_replace(script, std::regex("::5555::"), "::" + host + "::"),
                                              std::regex("', 5555\\)"), "', " + host + ")");
    const std::string run = how == Python::pasted ? "-q -i < " + path.string() + " 2> " + path.string() + ".errors"
                            : how == Python::programWithErrors ? path.string() + " 2>&1"
                                                               : path.string();
    std::string printed;
    FILE* pipe = ::popen(("cd '" + folder.string() + "' && timeout " + kRecipeBound + " /usr/bin/python3 -u " + run).c_str(),
                         "r");
    if (pipe == nullptr) return printed;
    char text[256];
    while (std::fgets(text, sizeof text, pipe) != nullptr) printed += text;
    ::pclose(pipe);
    if (how == Python::pasted) {
        std::ifstream errors(path.string() + ".errors");
        printed.append(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + ".errors");
    return printed;
}

class ReadmeExamplesTest : public ScpiFirmwareTest {
protected:
    // Runs the script in `folder`, with the runner's port for 5555, against
    // the runner's booted firmware; answers what it printed.
    std::string runPyVisa(FirmwareRunner& runner, const std::string& script,
                          const std::filesystem::path& folder = ::testing::TempDir()) {
        std::string printed;
        runWithClient(runner, [&] {
            runner.awaitReceiverRunning();
            printed = runPython(script, runner.scpiHostPort(), folder);
        });
        return printed;
    }
};

TEST_F(ReadmeExamplesTest, EveryScpiExchangeShownIsWhatTheFirmwareAnswers) {
    std::vector<Block> exchanges;
    for (const Block& block : documentation::allBlocks()) {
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

// A PyVISA recipe: its lines as a script, and what its lines' comments
// say they print.
struct PyVisaRecipe {
    std::string script;
    std::string shown;
};

PyVisaRecipe recipeOf(const Block& block) {
    PyVisaRecipe recipe;
    for (const std::string& line : block) {
        const std::size_t comment = line.find("   # ");
        recipe.script += line.substr(0, comment) + "\n";
        if (comment != std::string::npos) recipe.shown += line.substr(comment + 5) + "\n";
    }
    return recipe;
}

bool pyVisaInstalled() { return std::system("/usr/bin/python3 -c 'import pyvisa, pyvisa_py' 2>/dev/null") == 0; }

// A block of Python: its first line is a statement, where an exchange
// starts with a header and a shell block with a command or a prompt.
bool isPython(const Block& block) {
    static const std::regex statement(R"(^(import [a-z]|(rx|sock)\.|[a-z_]+\(|[a-z_]+ = ).*)");
    return !block.empty() && std::regex_match(block.front(), statement);
}

bool holds(const Block& block, const std::string& text) {
    return std::any_of(block.begin(), block.end(),
                       [&text](const std::string& line) { return line.find(text) != std::string::npos; });
}

bool opensASession(const Block& block) { return holds(block, "open_resource(") || holds(block, "create_connection("); }

// The Python blocks of a page that talk to the SCPI port (the serial
// line's recipe is played on a terminal, by docs_program_examples_test).
std::vector<Block> pythonBlocksOf(const std::filesystem::path& page) {
    std::vector<Block> python;
    for (Block& block : documentation::indentedBlocks(documentation::linesOf(page))) {
        if (isPython(block) && !holds(block, "ASRL")) python.push_back(std::move(block));
    }
    return python;
}

// The session a page's recipes continue: its first block that opens one,
// up to that block's first print.
std::string sessionOf(const std::filesystem::path& page) {
    std::string session;
    for (const Block& block : pythonBlocksOf(page)) {
        if (!opensASession(block)) continue;
        for (const std::string& line : block) {
            if (line.find("print(") != std::string::npos) break;
            session += line + "\n";
        }
        break;
    }
    return session;
}

std::filesystem::path pagePath(const std::string& page) { return documentation::sourceFolder() / page; }

std::string pyVisaSession() { return sessionOf(pagePath("docs/scpi.md")); }

// A page's recipe as a user runs it: in the page's session unless it
// opens one of its own.
PyVisaRecipe runnableRecipe(const std::filesystem::path& page, const Block& block) {
    PyVisaRecipe recipe = recipeOf(block);
    if (!opensASession(block)) recipe.script = sessionOf(page) + recipe.script;
    return recipe;
}

// The recipes of a page that continue its session.
std::vector<Block> continuingRecipesOf(const std::filesystem::path& page) {
    std::vector<Block> recipes;
    for (Block& block : pythonBlocksOf(page)) {
        if (!opensASession(block)) recipes.push_back(std::move(block));
    }
    return recipes;
}

// What a comment shows a line prints: up to ": ", which starts an
// explanation; a closing "..." shortens it.
bool printedAsCommented(const std::string& printed, std::string comment) {
    comment = comment.substr(0, comment.find(": "));
    if (comment.ends_with("...")) return printed.starts_with(comment.substr(0, comment.size() - 3));
    return printed == comment;
}

// Each line a recipe printed against the line its comment shows.
void expectPrintedAsCommented(const std::string& printed, const std::string& shown) {
    std::istringstream lines(printed);
    std::istringstream comments(shown);
    for (std::string comment; std::getline(comments, comment);) {
        std::string line;
        std::getline(lines, line);
        EXPECT_TRUE(printedAsCommented(line, comment))
            << "printed " << line << ", the page shows " << comment << "; all it printed:\n" << printed;
    }
}

// The recipe's lines run as they stand, with the test's port for 5555;
// each printed value is the one its line's comment shows.
TEST_F(ReadmeExamplesTest, ThePyVisaRecipeWorksAsShown) {
    if (!pyVisaInstalled()) GTEST_SKIP() << "pyvisa-py is not installed (scripts/install-packages.sh installs it)";
    const PyVisaRecipe recipe = recipeOf(documentation::blockStartingWith("docs/scpi.md", "import pyvisa"));
    ASSERT_FALSE(recipe.script.empty());
    EXPECT_EQ(runPyVisa(firmware, recipe.script), recipe.shown);
}

// The antenna description the measurement page's field-strength recipe
// names in its text.
std::string measurementPagesAntenna() {
    std::ifstream file(pagePath("docs/measurement.md"));
    const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::smatch found;
    if (!std::regex_search(page, found, std::regex("from `(name [^`]*)`"))) return "";
    return std::regex_replace(found[1].str(), std::regex("\n"), " ");
}

// A folder for the recipes to run in, with the antenna file the
// field-strength recipe sends made from the page's description.
std::filesystem::path recipeFolder(const std::string& name) {
    const std::filesystem::path folder = ::testing::TempDir() + name + "_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::vector<std::uint8_t> antenna = tools::WriteAntennaFile(measurementPagesAntenna());
    EXPECT_FALSE(antenna.empty());
    std::ofstream(folder / "ant01.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(antenna.data()), static_cast<std::streamsize>(antenna.size()));
    return folder;
}

// Each recipe of the measurement page (the scans held on a signal, the
// digital scan's marker, the memory scan, a scan waited for to its end by
// polling and by service request, the field strength) against a firmware
// of its own, in the page's session.
TEST_F(ReadmeExamplesTest, TheMeasurementPagesRecipesPrintWhatTheirCommentsSay) {
    if (!pyVisaInstalled()) GTEST_SKIP() << "pyvisa-py is not installed (scripts/install-packages.sh installs it)";
    const std::filesystem::path folder = recipeFolder("measurement_recipes");
    const std::filesystem::path page = pagePath("docs/measurement.md");
    int recipes = 0;
    for (const Block& block : continuingRecipesOf(page)) {
        SCOPED_TRACE(block.front());
        const PyVisaRecipe recipe = runnableRecipe(page, block);
        FirmwareRunner runner("MeasurementRecipe" + std::to_string(++recipes));
        expectPrintedAsCommented(runPyVisa(runner, recipe.script, folder), recipe.shown);
    }
    std::filesystem::remove_all(folder);
    EXPECT_EQ(recipes, 6);
}

// The lines of the SCPI page's recipe that starts with `first` up to the
// end of its function `ask`, which reads an answer past the service
// requests that come before it.
std::string askFunctionOf(const std::string& first) {
    for (const Block& recipe : documentation::indentedBlocks(documentation::linesOf(pagePath("docs/scpi.md")))) {
        if (recipe.empty() || !recipe.front().starts_with(first)) continue;
        std::string lines;
        bool inFunction = false;
        for (const std::string& line : recipe) {
            if (inFunction && !line.starts_with(" ")) return lines;
            inFunction = inFunction || line.starts_with("def ask(");
            lines += line + "\n";
        }
    }
    return "";
}

constexpr const char* kServiceRequestRecipe = "apply('*RST;*CLS;:STAT:OPER:SWE:PTR 0";

// The messages the measurement page's wait for a service request sends
// before it starts the scan: the status registers' set-up and the scan's
// settings.
std::vector<std::string> serviceRequestSetUp() {
    static const std::regex applied(R"(^apply\('(.*)'\)$)");
    std::vector<std::string> messages;
    for (const std::string& line : documentation::blockStartingWith("docs/measurement.md", kServiceRequestRecipe)) {
        std::smatch message;
        if (std::regex_match(line, message, applied) && message[1] != "*SRE 0") messages.push_back(message[1]);
    }
    return messages;
}

// The SCPI page's two ways of reading answers past the service requests
// (PyVISA and a plain socket), with the measurement page's set-up for a
// request at each scan's end: three scans, each waited for by asking
// queries until its request has been read, and every answer the query's
// own.
TEST_F(ReadmeExamplesTest, TheServiceRequestRecipesKeepTheSessionInStepThroughScans) {
    if (!pyVisaInstalled()) GTEST_SKIP() << "pyvisa-py is not installed (scripts/install-packages.sh installs it)";
    const std::vector<std::string> setUp = serviceRequestSetUp();
    ASSERT_EQ(setUp.size(), 2u);
    std::string driver;
    for (const std::string& message : setUp) driver += "send('" + message + "')\n";
    driver +=
        "deadline, wrong = time.monotonic() + 120, 0\n"
        "for scan in range(3):\n"
        "    send('*CLS;:INIT')\n"
        "    while requests == scan and time.monotonic() < deadline:\n"
        "        wrong += ask('FREQ:STOP?') != '102000000'\n"
        "        wrong += not ask('*IDN?').startswith('KELLMAR,')\n"
        "print(requests, wrong)\n";
    const std::string pyVisa = askFunctionOf("import time");
    const std::string socket = askFunctionOf("import socket, time");
    ASSERT_FALSE(pyVisa.empty());
    ASSERT_FALSE(socket.empty());
    const std::vector<std::pair<std::string, std::string>> clients{
        {"PyVISA", pyVisaSession() + pyVisa + "def send(message):\n    rx.write(message)\n"},
        {"socket", socket + "def send(message):\n    sock.sendall(message.encode() + b'\\n')\n"}};
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        for (const auto& [name, client] : clients) {
            SCOPED_TRACE(name);
            EXPECT_EQ(runPython(client + driver, firmware.scpiHostPort(), ::testing::TempDir()), "3 0\n");
        }
    });
}

// The recipes that wait for a scan's end by service request: the SCPI
// page's two and the measurement page's, each with the page it is on.
std::vector<std::pair<std::filesystem::path, Block>> serviceRequestRecipes() {
    return {{pagePath("docs/scpi.md"), documentation::blockStartingWith("docs/scpi.md", "import time")},
            {pagePath("docs/scpi.md"), documentation::blockStartingWith("docs/scpi.md", "import socket, time")},
            {pagePath("docs/measurement.md"),
             documentation::blockStartingWith("docs/measurement.md", kServiceRequestRecipe)}};
}

// A frequency scan without end, started in a session of its own, that
// runs on once the session has gone.
constexpr const char* kEndlessScan =
    "FREQ:MODE SWE;:FREQ:STAR 20 MHz;STOP 2000 MHz;:SWE:STEP 100 kHz;COUN INF;DWEL 0;:OUTP:SQU OFF;:INIT";

// The recipe's lines up to the one that starts its scan: a run of it cut
// short while its scan runs.
Block cutShortAtItsScan(const Block& recipe) {
    Block cut;
    for (const std::string& line : recipe) {
        cut.push_back(line);
        if (line.find(":INIT')") != std::string::npos) break;
    }
    return cut;
}

// A scan already runs as each service-request recipe starts: another
// session's, and the recipe's own from a run of it cut short (its reset
// stops either, and the end of that scan brings a request of its own).
// The recipe reports its own scan's end all the same, as its comments show.
TEST_F(ReadmeExamplesTest, TheServiceRequestRecipesWaitForTheirOwnScanWhateverRunsBefore) {
    if (!pyVisaInstalled()) GTEST_SKIP() << "pyvisa-py is not installed (scripts/install-packages.sh installs it)";
    const auto recipes = serviceRequestRecipes();
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        for (const auto& [page, block] : recipes) {
            ASSERT_FALSE(block.empty());
            SCOPED_TRACE(block.front());
            const PyVisaRecipe recipe = runnableRecipe(page, block);
            {
                SCOPED_TRACE("another session's scan");
                TcpClient other;
                ASSERT_TRUE(firmware.connectScpi(other));
                EXPECT_EQ(ask(other, std::string(kEndlessScan) + ";:STAT:OPER:SWE:COND?"), "10\r\n");
                expectPrintedAsCommented(runPython(recipe.script, firmware.scpiHostPort(), ::testing::TempDir(), Python::programWithErrors),
                                         recipe.shown);
            }
            SCOPED_TRACE("the recipe's own scan");
            Block twice = cutShortAtItsScan(block);
            twice.insert(twice.end(), block.begin(), block.end());
            expectPrintedAsCommented(
                runPython(runnableRecipe(page, twice).script, firmware.scpiHostPort(), ::testing::TempDir(),
                          Python::programWithErrors),
                recipe.shown);
        }
    });
}

// Each measurement recipe that waits, in its page's session, while a scan
// of another session started after the session's reset runs: one that
// resets first waits for what it waits for and prints what its comments
// show; any other stops at once with the receiver's reason, instead of
// waiting for ever for a hold or an end that its refused settings never
// bring.
TEST_F(ReadmeExamplesTest, TheRecipesThatWaitSayWhyWhileAnotherSessionsScanRuns) {
    if (!pyVisaInstalled()) GTEST_SKIP() << "pyvisa-py is not installed (scripts/install-packages.sh installs it)";
    const std::filesystem::path page = pagePath("docs/measurement.md");
    const std::string otherSession = std::string("import socket\n") +
                                     "other = socket.create_connection(('127.0.0.1', 5555))\n"
                                     "other.sendall(b'" + kEndlessScan + ";*OPC?\\n')\n"
                                     "other.recv(100)\n";
    int waiting = 0;
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        for (const Block& block : continuingRecipesOf(page)) {
            if (!holds(block, "wait_until(") && !holds(block, "rx.read()")) continue;
            ++waiting;
            SCOPED_TRACE(block.front());
            const PyVisaRecipe recipe = recipeOf(block);
            const std::string printed =
                runPython(sessionOf(page) + otherSession + recipe.script, firmware.scpiHostPort(),
                          ::testing::TempDir(), Python::programWithErrors);
            if (holds(block, "*RST")) {
                expectPrintedAsCommented(printed, recipe.shown);
            } else {
                EXPECT_TRUE(printed.ends_with("ValueError: -221,\"Settings conflict;Not during scan\"\n")) << printed;
            }
        }
    });
    EXPECT_EQ(waiting, 5);
}

// Every Python recipe of the guide (the serial line's aside), pasted block
// by block in the order of the guide's pages into one interactive Python
// session, as a client author tries them: each prints what its comments
// show, whatever the recipes before it left (names, sessions, settings).
TEST_F(ReadmeExamplesTest, ThePythonRecipesPastedInOrderIntoOneSessionPrintWhatTheyShow) {
    if (!pyVisaInstalled()) GTEST_SKIP() << "pyvisa-py is not installed (scripts/install-packages.sh installs it)";
    static const std::regex listed(R"(^- \[[^\]]*\]\(([a-z-]+\.md)\))");
    std::vector<std::filesystem::path> pages{pagePath("README.md")};
    for (const std::string& line : documentation::linesOf(pagePath("docs/README.md"))) {
        std::smatch page;
        if (std::regex_search(line, page, listed)) pages.push_back(pagePath("docs/" + page[1].str()));
    }
    ASSERT_GE(pages.size(), 10u);
    PyVisaRecipe pasted;
    for (const std::filesystem::path& page : pages) {
        for (const Block& block : pythonBlocksOf(page)) {
            const PyVisaRecipe recipe = recipeOf(block);
            pasted.script += recipe.script + "\n";
            pasted.shown += recipe.shown;
        }
    }
    const std::filesystem::path folder = recipeFolder("pasted_recipes");
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        expectPrintedAsCommented(runPython(pasted.script, firmware.scpiHostPort(), folder, Python::pasted), pasted.shown);
    });
    std::filesystem::remove_all(folder);
}

// One example of a page: an SCPI exchange, played in a session of its own,
// or a Python recipe (in the page's session unless it opens one) with what
// its comments show.
struct Example {
    Block exchange;
    PyVisaRecipe recipe;
};

std::vector<Example> examplesOf(const std::filesystem::path& page) {
    std::vector<Example> examples;
    for (const Block& block : documentation::indentedBlocks(documentation::linesOf(page))) {
        Block exchange = exchangeOf(block);
        if (!exchange.empty()) {
            examples.push_back({std::move(exchange), {}});
        } else if (isPython(block) && !holds(block, "ASRL")) {
            examples.push_back({{}, runnableRecipe(page, block)});
        }
    }
    return examples;
}

// Plays the page's examples in their order on the running firmware; each
// difference is a failure.
void playPage(const std::vector<Example>& examples, std::uint16_t port, const std::filesystem::path& folder) {
    for (const Example& example : examples) {
        if (!example.exchange.empty()) {
            SCOPED_TRACE(example.exchange.front());
            TcpClient client;
            ASSERT_TRUE(client.connect(port));
            for (const std::string& difference : play(client, example.exchange)) ADD_FAILURE() << difference;
            continue;
        }
        SCOPED_TRACE(example.recipe.shown.substr(0, example.recipe.shown.find('\n')));
        expectPrintedAsCommented(runPython(example.recipe.script, port, folder), example.recipe.shown);
    }
}

// Each page's examples start from a state they set themselves: played after
// other pages' examples on one firmware, in page order, the other way
// round and every other page first, they show what they show from a fresh
// firmware (a page that leaves a scan mode, a bandwidth or a trace
// destination behind changes no other page's results).
TEST_F(ReadmeExamplesTest, EachPagesExamplesHoldAfterTheOtherPages) {
    if (!pyVisaInstalled()) GTEST_SKIP() << "pyvisa-py is not installed (scripts/install-packages.sh installs it)";
    const std::filesystem::path folder = recipeFolder("page_orders");
    std::vector<std::pair<std::string, std::vector<Example>>> pages;
    for (const std::filesystem::path& page : documentation::pages()) {
        std::vector<Example> examples = examplesOf(page);
        if (!examples.empty()) pages.emplace_back(page.filename().string(), std::move(examples));
    }
    ASSERT_GE(pages.size(), 4u);
    std::vector<std::size_t> forward(pages.size());
    std::iota(forward.begin(), forward.end(), 0);
    std::vector<std::size_t> backward(forward.rbegin(), forward.rend());
    std::vector<std::size_t> interleaved;
    for (const std::size_t start : {std::size_t{1}, std::size_t{0}}) {
        for (std::size_t n = start; n < pages.size(); n += 2) interleaved.push_back(n);
    }
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        firmware.inFirmware([] { ose::delay(kSupplyReadingMs); });
        for (const std::vector<std::size_t>* order : {&forward, &backward, &interleaved}) {
            for (const std::size_t page : *order) {
                SCOPED_TRACE(pages[page].first);
                playPage(pages[page].second, firmware.scpiHostPort(), folder);
            }
        }
    });
    std::filesystem::remove_all(folder);
}

// What is not built: a query right behind a message whose last unit failed
// to parse, in the same piece of input, commits the message's settings
// first; that commit fails, so the query answers an empty line.
TEST_F(ReadmeExamplesTest, AQueryInThePieceOfAFailedMessageAnswersAnEmptyLine) {
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        client.send("BWID 100000000;BOGUS\n*IDN?\n");
        EXPECT_EQ(client.readLine(kAnswerWaitMs), "\r\n");
        EXPECT_EQ(ask(client, "SYST:ERR?"), "-113,\"Undefined header;BOGUS\"\r\n");
        EXPECT_EQ(ask(client, "SYST:ERR?"), "-222,\"Data out of range;Value too high\"\r\n");
    });
}

}  // namespace
}  // namespace programs::testing
