// The web file server under load beside nginx (one worker process)
// serving the same 100 KiB file in the same run: 1, 20 and 50 clients at
// once, each sending its whole request head in one write and reading the
// answer to the server's close, again and again. Each iteration loads the
// firmware, then nginx, for the same time; the counters give both servers'
// whole downloads per second, their 99th-percentile latency, their
// failures (empty, cut short or unanswered) and the firmware's rate as a
// share of nginx's. Without nginx (Debian's nginx-light or nginx) the
// benchmark reports an error.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temporary_folder.h"
#include "tests/system/download_load.h"
#include "tests/system/firmware_runner.h"

namespace {

using net::testing::TcpClient;
using programs::testing::DownloadLoad;

constexpr auto kLoadTime = std::chrono::seconds(2);
constexpr std::size_t kFileBytes = 100 * 1024;
constexpr const char* kNginx = "/usr/sbin/nginx";

std::string fileContent() {
    std::string content(kFileBytes, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
    return content;
}

// nginx with one worker on a loopback port, serving a folder; its
// configuration, logs and temporary files stay in the folder beside it.
class Nginx {
public:
    explicit Nginx(const std::filesystem::path& folder) : port_(net::testing::freeHostPort()) {
        const std::filesystem::path config = folder / "nginx.conf";
        std::ofstream(config) << "worker_processes 1;\ndaemon off;\npid " << (folder / "nginx.pid").string()
                              << ";\nerror_log " << (folder / "error.log").string()
                              << ";\nevents { worker_connections 1024; }\nhttp {\n access_log off;\n"
                              << " client_body_temp_path " << folder.string() << ";\n proxy_temp_path "
                              << folder.string() << ";\n fastcgi_temp_path " << folder.string()
                              << ";\n uwsgi_temp_path " << folder.string() << ";\n scgi_temp_path "
                              << folder.string() << ";\n server { listen 127.0.0.1:" << port_ << "; root "
                              << (folder / "www").string() << "; }\n}\n";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::freopen("/dev/null", "w", stderr);
            ::execl(kNginx, "nginx", "-p", folder.c_str(), "-e", (folder / "error.log").c_str(), "-c", config.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        TcpClient probe;
        probe.connect(port_);
    }
    ~Nginx() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    std::uint16_t port() const { return port_; }

private:
    std::uint16_t port_;
    pid_t pid_ = -1;
};

void addUp(DownloadLoad& total, const DownloadLoad& load) {
    total.whole += load.whole;
    total.empty += load.empty;
    total.wrong += load.wrong;
    total.unanswered += load.unanswered;
    total.seconds += load.seconds;
    total.latencies.insert(total.latencies.end(), load.latencies.begin(), load.latencies.end());
}

void report(benchmark::State& state, const char* name, const DownloadLoad& load) {
    state.counters[std::string(name) + "_per_s"] = load.perSecond();
    state.counters[std::string(name) + "_p99_ms"] = load.p99() * 1000;
    state.counters[std::string(name) + "_failures"] = static_cast<double>(load.failures());
}

void DownloadsAtOnce(benchmark::State& state) {
    if (::access(kNginx, X_OK) != 0) {
        state.SkipWithError("nginx is not installed (Debian's nginx-light)");
        return;
    }
    const auto clients = static_cast<int>(state.range(0));
    const std::string content = fileContent();
    const test_support::TemporaryFolder folder("web_load_bench");
    std::filesystem::create_directories(folder.path() / "www");
    std::ofstream(folder.path() / "www" / "f100k.bin", std::ios::binary) << content;
    const std::string firmwareAnswer =
        "HTTP/1.0 200 OK\r\nContent-type: text/html\r\nContent-length: 102400\r\n\r\n" + content;
    const auto isFirmwareWhole = [&](const std::string& answer) { return answer == firmwareAnswer; };
    const auto isNginxWhole = [&](const std::string& answer) {
        return answer.starts_with("HTTP/1.1 200 OK\r\n") && answer.ends_with("\r\n\r\n" + content);
    };
    programs::testing::FirmwareRunner firmware("web_load_bench");
    firmware.run([&] {
        firmware.awaitReceiverRunning();
        TcpClient scpi;
        firmware.connectScpi(scpi);
        scpi.send("MMEM:DATA 'f100k.bin',#6" + std::to_string(content.size()) + content + ";:SYST:ERR?\n");
        scpi.readLine(20000);
        const Nginx nginx(folder.path());
        DownloadLoad mine;
        DownloadLoad theirs;
        for (auto _ : state) {
            const DownloadLoad firmwareLoad =
                programs::testing::loadDownloads(firmware.webHostPort(), "/f100k.bin", isFirmwareWhole, clients, kLoadTime);
            const DownloadLoad nginxLoad =
                programs::testing::loadDownloads(nginx.port(), "/f100k.bin", isNginxWhole, clients, kLoadTime);
            state.SetIterationTime(firmwareLoad.seconds);
            addUp(mine, firmwareLoad);
            addUp(theirs, nginxLoad);
        }
        report(state, "firmware", mine);
        report(state, "nginx", theirs);
        state.counters["firmware_to_nginx"] = theirs.perSecond() > 0 ? mine.perSecond() / theirs.perSecond() : 0;
    });
}
BENCHMARK(DownloadsAtOnce)->Arg(1)->Arg(20)->Arg(50)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
