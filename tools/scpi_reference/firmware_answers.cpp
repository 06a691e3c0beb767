/*
 * Runs the firmware program as a child process on a temporary folder and sends it SCPI messages
 * over one TCP session on the loopback address. The constructor does the whole start: it forks,
 * waits for the running line on the child's output, connects and reads the identity. Ask needs
 * that identity, because it recognises the end of an answer of unknown length by a closing line
 * that ends with it. stop() undoes the start and serves both the destructor and a failed start.
 */
#include "tools/scpi_reference/firmware_answers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/sha.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace scpi_reference {

namespace {

constexpr int kAnswerWaitMs = 60'000;
// The run's own service access code, so that the service set's forms can
// be tried: its file holds the salted hash, as a user's does.
constexpr const char* kServiceCode = "90210";
constexpr const char* kServiceSalt = "reference";
constexpr int kStartWaitMs = 120'000;
const std::string kNoError = "0,\"No error\"";

// A port of 127.0.0.1 that nobody holds at the moment.
unsigned short freePort() {
    // Binding with port 0 lets the system choose, and getsockname reads the choice; the socket is
    // closed again so that the firmware can bind the port itself.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    unsigned short port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(s);
    if (port == 0) throw std::runtime_error("no free port on 127.0.0.1");
    return port;
}

// Also true when the other end has closed; the read that follows then reports the end. A signal
// restarts the wait at its full length.
bool waitReadable(int fd, int milliseconds) {
    pollfd ready{fd, POLLIN, 0};
    int result = 0;
    while ((result = ::poll(&ready, 1, milliseconds)) < 0 && errno == EINTR) {
    }
    return result == 1;
}

// Reads up to a line feed from a descriptor, a byte at a time (the
// program's standard output, read only until the receiver runs).
bool readOutputLine(int fd, std::string& line) {
    line.clear();
    char c = 0;
    while (waitReadable(fd, kStartWaitMs) && ::read(fd, &c, 1) == 1) {
        if (c == '\n') return true;
        line += c;
    }
    return false;
}

// The line of a service code file: sha256:SALT:hex of SHA-256(salt, code).
std::string serviceCodeLine() {
    const std::string salted = std::string(kServiceSalt) + kServiceCode;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    ::SHA256(reinterpret_cast<const unsigned char*>(salted.data()), salted.size(), digest);
    std::string line = std::string("sha256:") + kServiceSalt + ":";
    for (const unsigned char byte : digest) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        line += hex;
    }
    return line + "\n";
}

}  // namespace

FirmwareAnswers::FirmwareAnswers(const std::string& firmwareProgram) {
    char folder[] = "/tmp/scpi_reference_XXXXXX";
    if (::mkdtemp(folder) == nullptr) throw std::runtime_error("no temporary folder");
    folder_ = folder;
    const unsigned short scpiPort = freePort();
    std::ofstream(folder_ + "/service.code") << serviceCodeLine();
    const std::vector<std::string> arguments{
        firmwareProgram, "--nvram",     folder_ + "/firmware.nvram", "--files", folder_ + "/firmware.files",
        "--scpi-bind",   "127.0.0.1",   "--scpi-port", std::to_string(scpiPort), "--web-port",
        std::to_string(freePort()), "--picture-port", std::to_string(freePort()), "--clock", "fast",
        "--service-code", folder_ + "/service.code"};
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("no pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int errors = ::open((folder_ + "/errors.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(errors, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // With the parent's write end closed, the reads see end of file once the child's side closes,
    // not just a timeout.
    output_ = out[0];
    try {
        awaitRunning();
        connectSession(scpiPort);
        send("*IDN?\n");
        identity_ = readLine();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the child and the folder are
        // cleared away here.
        stop();
        throw;
    }
}

FirmwareAnswers::~FirmwareAnswers() { stop(); }

void FirmwareAnswers::awaitRunning() {
    for (std::string line; readOutputLine(output_, line);) {
        if (line.find("receiver running") != std::string::npos) return;
    }
    throw std::runtime_error("the firmware did not start (see its errors in " + folder_ + ")");
}

void FirmwareAnswers::connectSession(unsigned short port) {
    session_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(session_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot connect to the SCPI port " + std::to_string(port));
    }
}

// Can run twice, as each handle is reset once released. The child is waited for before its folder
// is removed, so it no longer writes there. The test for a positive pid matters: kill with -1
// would signal every process the user may reach.
void FirmwareAnswers::stop() {
    if (session_ >= 0) ::close(session_);
    session_ = -1;
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    if (output_ >= 0) ::close(output_);
    output_ = -1;
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
    folder_.clear();
}

void FirmwareAnswers::send(const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        // One call may take only part of the text, hence the loop. MSG_NOSIGNAL turns a closed
        // session into an error return instead of a SIGPIPE that would end the program.
        const ssize_t n = ::send(session_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("the SCPI session ended");
        sent += static_cast<std::size_t>(n);
    }
}

// Bytes past the first CR LF stay in pending_ for the next call. A lone line feed does not end a
// line, so it stays inside the returned text.
std::string FirmwareAnswers::readLine() {
    for (;;) {
        const std::size_t end = pending_.find("\r\n");
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 2);
            return line;
        }
        char buffer[4096];
        if (!waitReadable(session_, kAnswerWaitMs)) throw std::runtime_error("no answer from the firmware");
        const ssize_t n = ::recv(session_, buffer, sizeof buffer, 0);
        if (n <= 0) throw std::runtime_error("the SCPI session ended");
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

// Reads nothing back: an error raised here would show up in the next Ask.
void FirmwareAnswers::OpenServiceSet() { send("SYST:SEC:PASS '" + std::string(kServiceCode) + "'\n"); }

// The message, then the error queue's oldest entry with the identity in
// one response message: whatever comes before that line is the message's
// answer.
Answer FirmwareAnswers::Ask(const std::string& message) {
    // The error query goes out as a message of its own, so that refusing the first does not drop
    // it.
    send(message + "\nSYST:ERR?;*IDN?\n");
    const std::string closing = ";" + identity_;
    Answer answer;
    std::string line = readLine();
    for (; !line.ends_with(closing); line = readLine()) answer.lines.push_back(line);
    answer.refused = line != kNoError + closing;
    // With the identity A,B the line -113,"Undefined header";A,B leaves -113,"Undefined header" as
    // the error.
    if (answer.refused) answer.error = line.substr(0, line.size() - closing.size());
    if (answer.refused) {
        // Only the oldest error is reported; the rest are read off so that the next Ask starts
        // with an empty queue.
        do {
            send("SYST:ERR?\n");
        } while (readLine() != kNoError);
    }
    return answer;
}

}  // namespace scpi_reference
