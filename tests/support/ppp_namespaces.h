#pragma once
// IP over the PPP link as a user sets it up on a host: the firmware program
// on the rack with the serial remote interface, in a user and network
// namespace of its own with its link's TUN interface, and the RFC peer
// (tests/system/ppp_peer.py) on the line's pseudo-terminal in a second
// network namespace with a TUN interface of its own. Programs run in either
// namespace. The firmware's namespace routes everything not its own to a
// catcher interface, leak0, and forwards.

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_program.h"

namespace test_support {

class PppNamespaces {
public:
    static constexpr const char* kReceiver = "192.168.100.1";
    static constexpr const char* kPeer = "192.168.100.2";

    // `firmware` the program, `source` the source tree, `folder` where its
    // files and the programs' standard error go.
    PppNamespaces(std::string firmware, std::string source, std::filesystem::path folder)
        : firmware_(std::move(firmware)), source_(std::move(source)), folder_(std::move(folder)) {}
    ~PppNamespaces() {
        if (commands_ >= 0) ::close(commands_);
    }
    PppNamespaces(const PppNamespaces&) = delete;
    PppNamespaces& operator=(const PppNamespaces&) = delete;

    // Sets serial mode PPP over the serial line, stops, starts the firmware
    // again with the link's TUN interface and brings the peer up, started
    // with `peerOptions` (as every peer after it). Empty when all went well,
    // else why not: `refused` when the host gives no namespaces or TUN
    // interfaces to a user, or a program the test runs is not installed.
    std::string start(bool& refused, std::vector<std::string> peerOptions = {}) {
        peerOptions_ = std::move(peerOptions);
        // A helper that ended early fails the caller, not the program.
        std::signal(SIGPIPE, SIG_IGN);
        refused = false;
        if (std::string missing = missingProgram(); !missing.empty()) {
            refused = true;
            return missing + " is not installed here, and the link's test needs it";
        }
        if (std::string failure = storeSerialModePpp(refused); !failure.empty()) return failure;
        const std::string catcher =
            "ip link set lo up && ip tuntap add dev leak0 mode tun && ip link set leak0 up && "
            "ip route add default dev leak0 && echo 1 > /proc/sys/net/ipv4/ip_forward &&";
        receiver_.emplace(firmwareStart(catcher, {"--ppp-tun", "PPP0", "--scpi-bind", "0.0.0.0", "--web-bind",
                                                  "0.0.0.0", "--web-port", "80", "--picture-port", "81"}));
        const std::optional<std::string> line = receiver_->readLine();
        if (!line || line->find("go through TUN interface PPP0") == std::string::npos) {
            refused = true;
            return "no TUN interface in a user's network namespace: " + line.value_or("") + errors("firmware.err");
        }
        if (!receiver_->waitForLine(", waiting for its peer")) {
            return "the firmware runs no PPP link:\n" + receiver_->printed() + errors("firmware.err");
        }
        const std::string& printed = receiver_->printed();
        const std::size_t from = printed.find("PPP link PPP0 on ") + std::string("PPP link PPP0 on ").size();
        terminal_ = printed.substr(from, printed.find(',', from) - from);
        return startPeer();
    }

    // The peer leaves, with a Terminate-Request or by vanishing with the
    // link up, and a new one brings the link up on the same terminal. Empty
    // when all went well, else why not.
    std::string replacePeer(bool terminate) {
        if (terminate && tellPeer("terminate") != "terminated") return "the peer's Terminate-Request went unanswered";
        if (!terminate) peer_->signal(SIGKILL);
        ::close(commands_);
        commands_ = -1;
        peer_->wait(std::chrono::seconds(10));
        peer_.reset();
        return startPeer();
    }

    // A program in the receiver's namespace, or in the peer's.
    ChildProgram::Start inReceiverNamespace(std::vector<std::string> program, const char* errorFile) const {
        return start(inNamespacesOf(receiver_->pid(), std::move(program)), errorFile);
    }
    ChildProgram::Start inPeerNamespace(std::vector<std::string> program, const char* errorFile) const {
        return start(inNamespacesOf(peer_->pid(), std::move(program)), errorFile);
    }
    // A command line to the peer, and the next line it answers.
    std::optional<std::string> tellPeer(const std::string& line, std::chrono::milliseconds time = std::chrono::seconds(30)) {
        const std::string text = line + "\n";
        if (::write(commands_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return std::nullopt;
        return peer_->readLine(time);
    }
    // Packets the catcher interface was given (sent and dropped).
    long caught() const {
        std::ifstream table("/proc/" + std::to_string(receiver_->pid()) + "/net/dev");
        for (std::string line; std::getline(table, line);) {
            if (line.find("leak0:") == std::string::npos) continue;
            std::istringstream fields(line.substr(line.find(':') + 1));
            long value[12] = {};
            for (long& each : value) fields >> each;
            return value[9] + value[11];
        }
        return -1;
    }
    // Ends the peer and stops the firmware in order; answers how it ended
    // and leaves what it printed in `printed`.
    Ending stop(std::string& printed) {
        ::close(commands_);
        commands_ = -1;
        peer_->wait(std::chrono::seconds(10));
        receiver_->signal(SIGTERM);
        const Ending ending = receiver_->wait();
        printed = receiver_->printed();
        return ending;
    }
    std::string errors(const char* file) const { return readText(folder_ / file); }

private:
    ChildProgram::Start start(std::vector<std::string> arguments, const char* errorFile) const {
        ChildProgram::Start start;
        start.arguments = std::move(arguments);
        start.errors = folder_ / errorFile;
        return start;
    }
    static std::vector<std::string> inNamespacesOf(int pid, std::vector<std::string> program) {
        std::vector<std::string> arguments{"/usr/bin/nsenter", "--target", std::to_string(pid), "--user", "--net",
                                           "--preserve-credentials"};
        arguments.insert(arguments.end(), program.begin(), program.end());
        return arguments;
    }
    // The firmware in a namespace of its own; `setUp` runs there first.
    ChildProgram::Start firmwareStart(const std::string& setUp, std::vector<std::string> options) const {
        std::vector<std::string> arguments{"/usr/bin/unshare", "-rn", "/bin/sh", "-c", setUp + " exec \"$0\" \"$@\"",
                                           firmware_, "--rack", source_ + "/data/racks/remote-rs232.rack", "--nvram",
                                           (folder_ / "firmware.nvram").string(), "--files",
                                           (folder_ / "firmware.files").string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return start(arguments, "firmware.err");
    }

    // The first of the programs the link's test runs that is not installed;
    // empty when all are.
    static std::string missingProgram() {
        for (const char* program : {"/usr/bin/socat", "/usr/bin/python3", "/usr/bin/unshare", "/usr/bin/nsenter"}) {
            if (::access(program, X_OK) != 0) return program;
        }
        return {};
    }

    std::string storeSerialModePpp(bool& refused) {
        ChildProgram first(firmwareStart("", {}));
        std::optional<std::string> line;
        while ((line = first.readLine()) && line->find("serial remote control on ") == std::string::npos) {
        }
        if (!line) {
            refused = true;
            return "user and network namespaces are refused here: " + errors("firmware.err");
        }
        int commands[2];
        if (::pipe(commands) != 0) return "no pipe";
        ChildProgram::Start socat = start({"/usr/bin/socat", "-", line->substr(line->rfind(' ') + 1) + ",raw,echo=0"},
                                          "socat.err");
        socat.input = commands[0];
        ChildProgram session(socat);
        ::close(commands[0]);
        const std::string message = "SYST:COMM:SER:MODE PPP;*OPC?\n";
        const bool sent = ::write(commands[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
        const bool answered = sent && session.readLine(std::chrono::seconds(20)).value_or("").starts_with("1");
        // The setting reaches the non-volatile memory with the display's
        // next refresh; the second run shows whether it did.
        const std::string before = readText(folder_ / "firmware.nvram");
        for (int i = 0; answered && i < 100 && readText(folder_ / "firmware.nvram") == before; ++i) ::usleep(50'000);
        ::close(commands[1]);
        first.signal(SIGTERM);
        if (first.wait() != exited(0) || !answered) {
            return "the first run did not take serial mode PPP\n" + errors("firmware.err") + errors("socat.err");
        }
        return {};
    }

    std::string startPeer() {
        int commands[2];
        if (::pipe(commands) != 0) return "no pipe";
        std::vector<std::string> program{"/usr/bin/unshare", "-n", "/usr/bin/python3",
                                         source_ + "/tests/system/ppp_peer.py", "--tun", "peer0", terminal_, kPeer,
                                         kReceiver};
        program.insert(program.end(), peerOptions_.begin(), peerOptions_.end());
        ChildProgram::Start peer = inReceiverNamespace(program, "peer.err");
        peer.input = commands[0];
        peer_.emplace(peer);
        ::close(commands[0]);
        commands_ = commands[1];
        if (!peer_->waitForLine("relaying peer0", std::chrono::seconds(60))) {
            return "the peer did not bring the link up:\n" + peer_->printed() + errors("peer.err");
        }
        return {};
    }

    std::string firmware_;
    std::string source_;
    std::filesystem::path folder_;
    std::optional<ChildProgram> receiver_;
    std::optional<ChildProgram> peer_;
    std::string terminal_;
    std::vector<std::string> peerOptions_;
    int commands_ = -1;
};

}  // namespace test_support
