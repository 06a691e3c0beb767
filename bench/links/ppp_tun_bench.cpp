// IP over the PPP link against the receiver's TCP port on its own host, in
// one run of the firmware program (tests/support/ppp_namespaces.h): SCPI
// *IDN? round trips over the link beside the same over loopback, each by
// the same client program in the namespace it talks from, and a download
// over the link beside the line's configured speed. Reports both rates and
// the link's share of loopback's, and the download's bytes per second as a
// share of what the line carries (speed / 10 bytes a second, 8N1).
//
// The pseudo-terminal runs at the host's pace, not at the line's speed, so
// the link may carry more than the line would.

#include <benchmark/benchmark.h>

#include <string>

#include "tests/support/ppp_namespaces.h"
#include "tests/support/temporary_folder.h"

namespace {

using test_support::ChildProgram;
using test_support::PppNamespaces;

constexpr int kRoundTrips = 200;
constexpr std::size_t kDownloadBytes = 64 * 1024;

// The client: connects, asks *IDN? n times, prints the seconds it took.
const std::string kRoundTripClient =
    "import socket, sys, time\n"
    "s = socket.create_connection((sys.argv[1], 5555), timeout=30)\n"
    "s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)\n"
    "reader = s.makefile('rb')\n"
    "start = time.perf_counter()\n"
    "for _ in range(int(sys.argv[2])):\n"
    "    s.sendall(b'*IDN?\\n')\n"
    "    reader.readline()\n"
    "print(time.perf_counter() - start)\n";

// Stores the file over SCPI, then fetches it over HTTP; prints the
// download's seconds and the line's speed.
const std::string kDownloadClient =
    "import socket, sys, time, urllib.request\n"
    "content = bytes(i * 13 % 256 for i in range(int(sys.argv[2])))\n"
    "s = socket.create_connection((sys.argv[1], 5555), timeout=60)\n"
    "reader = s.makefile('rb')\n"
    "size = str(len(content)).encode()\n"
    "s.sendall(b\"MMEM:DATA 'bulk.bin',#\" + str(len(size)).encode() + size + content + b';:SYST:ERR?\\n')\n"
    "reader.readline()\n"
    "s.sendall(b'SYST:COMM:SER:BAUD?\\n')\n"
    "speed = reader.readline().strip().decode()\n"
    "start = time.perf_counter()\n"
    "got = urllib.request.urlopen('http://%s/bulk.bin' % sys.argv[1], timeout=120).read()\n"
    "print(time.perf_counter() - start, speed, len(got))\n";

std::vector<double> numbersPrinted(ChildProgram& client) {
    std::vector<double> numbers;
    std::istringstream line(client.readLine(std::chrono::seconds(300)).value_or(""));
    for (double each = 0; line >> each;) numbers.push_back(each);
    client.wait();
    return numbers;
}

void PppLinkAgainstLoopback(benchmark::State& state) {
    const test_support::TemporaryFolder folder("ppp_tun_bench");
    PppNamespaces link(FIRMWARE_PROGRAM, RECEIVER_SOURCE_DIR, folder.path());
    bool refused = false;
    if (const std::string failure = link.start(refused); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        for (auto _ : state) {
        }
        return;
    }
    double overLink = 0, overLoopback = 0, downloadSeconds = 0, lineSpeed = 0;
    for (auto _ : state) {
        ChildProgram viaLink(link.inPeerNamespace(
            {"/usr/bin/python3", "-c", kRoundTripClient, PppNamespaces::kReceiver, std::to_string(kRoundTrips)},
            "link_client.err"));
        const std::vector<double> linkTime = numbersPrinted(viaLink);
        ChildProgram viaLoopback(link.inReceiverNamespace(
            {"/usr/bin/python3", "-c", kRoundTripClient, "127.0.0.1", std::to_string(kRoundTrips)}, "loop_client.err"));
        const std::vector<double> loopTime = numbersPrinted(viaLoopback);
        ChildProgram download(link.inPeerNamespace(
            {"/usr/bin/python3", "-c", kDownloadClient, PppNamespaces::kReceiver, std::to_string(kDownloadBytes)},
            "download.err"));
        const std::vector<double> fetched = numbersPrinted(download);
        if (linkTime.empty() || loopTime.empty() || fetched.size() != 3 || fetched[2] != kDownloadBytes) {
            state.SkipWithError("a client failed");
            break;
        }
        overLink += linkTime[0];
        overLoopback += loopTime[0];
        downloadSeconds += fetched[0];
        lineSpeed = fetched[1];
        state.SetIterationTime(linkTime[0]);
    }
    std::string printed;
    link.stop(printed);
    if (overLink == 0 || overLoopback == 0 || downloadSeconds == 0) return;
    const double rounds = static_cast<double>(kRoundTrips * state.iterations());
    state.counters["idn_link_per_s"] = rounds / overLink;
    state.counters["idn_loopback_per_s"] = rounds / overLoopback;
    state.counters["link_to_loopback"] = overLoopback / overLink;
    const double bytesPerSecond = static_cast<double>(kDownloadBytes * state.iterations()) / downloadSeconds;
    state.counters["download_bytes_per_s"] = bytesPerSecond;
    state.counters["line_bytes_per_s"] = lineSpeed / 10;
    state.counters["download_to_line"] = bytesPerSecond / (lineSpeed / 10);
}
BENCHMARK(PppLinkAgainstLoopback)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
