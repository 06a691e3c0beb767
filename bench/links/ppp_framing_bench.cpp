// The PPP link's framing (stuffing with the control-character map and the
// table-driven check sequence) and unframing of 1,500-byte datagrams, beside
// a plain copy of the same bytes and a straightforward reference that
// stuffs byte by byte and computes the check sequence bit by bit, in the
// same run. The report ends with bytes per second of each and the ratios.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/rate_reporter.h"
#include "links/ppp/ppp_framing.h"
#include "links/ppp/ppp_link.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The generator has a fixed seed, so each run measures the same 1,504 bytes: address and control
// (FF 03), the protocol number of IPv4 (00 21) and 1,500 pseudo-random bytes, each the low eight
// bits of one draw.
Bytes datagramFrame() {
    std::mt19937 random(7);
    Bytes frame{0xFF, 0x03, 0x00, 0x21};
    for (int i = 0; i < 1500; ++i) frame.push_back(static_cast<std::uint8_t>(random()));
    return frame;
}
// Must stay above kLine, whose initializer encodes this frame: globals of one source file are
// initialized in the order of their definitions.
const Bytes kFrame = datagramFrame();

// Runs the CRC least significant bit first, hence the right shift and the reflected polynomial
// 0x8408. The result is not complemented: referenceEncode does that before sending, and
// referenceDecode needs the plain remainder.
std::uint16_t referenceFcs(const std::uint8_t* bytes, std::size_t length) {
    std::uint16_t fcs = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        fcs ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) fcs = static_cast<std::uint16_t>((fcs & 1) != 0 ? (fcs >> 1) ^ 0x8408 : fcs >> 1);
    }
    return fcs;
}

// Writes to `out` without a bounds check. With every byte escaped, n frame bytes take 2 * (n + 2)
// + 2, so 3,014 for kFrame.
std::size_t referenceEncode(const Bytes& frame, std::uint32_t accm, std::uint8_t* out) {
    std::size_t at = 0;
    const auto put = [&](std::uint8_t byte) {
        // Bit n of the map asks for control character n to be escaped; testing byte < 0x20 first
        // keeps the shift within 32 bits. With the full map 0x03 goes out as 7D 23, with map 0 as
        // it is; 0x7E becomes 7D 5E under either.
        if (byte == 0x7E || byte == 0x7D || (byte < 0x20 && ((accm >> byte) & 1) != 0)) {
            out[at++] = 0x7D;
            out[at++] = static_cast<std::uint8_t>(byte ^ 0x20);
        } else {
            out[at++] = byte;
        }
    };
    out[at++] = 0x7E;
    for (const std::uint8_t byte : frame) put(byte);
    // The complemented check sequence goes out low byte first and through `put`, since its bytes
    // can equal a flag or an escape too.
    const auto fcs = static_cast<std::uint16_t>(~referenceFcs(frame.data(), frame.size()));
    put(static_cast<std::uint8_t>(fcs & 0xFF));
    put(static_cast<std::uint8_t>(fcs >> 8));
    out[at++] = 0x7E;
    return at;
}

// `line` must begin after the opening flag: the loop ends at the first 0x7E, so a leading one
// would give a count of 0 and `good` false.
std::size_t referenceDecode(const std::uint8_t* line, std::size_t length, std::uint8_t* out, bool& good) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < length && line[i] != 0x7E; ++i) {
        // A bare control character is taken as inserted on the way and dropped. This fits only
        // lines encoded with the full map, where the frame's own control characters arrive
        // escaped.
        if (line[i] < 0x20) continue;
        out[count++] = line[i] == 0x7D && i + 1 < length ? static_cast<std::uint8_t>(line[++i] ^ 0x20) : line[i];
    }
    // The count still includes the two check bytes, 1,506 for kFrame. Running the CRC over a frame
    // and its complemented check sequence leaves the constant 0xF0B8 when nothing was altered.
    good = count >= 2 && referenceFcs(out, count) == 0xF0B8;
    return count;
}

void setBytes(benchmark::State& state) {
    // Counts the frame's bytes before stuffing, not those on the line, so that the rates of
    // framing, unframing and copying compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrame.size()));
}

void Frame(benchmark::State& state) {
    Bytes out(links::ppp::FramedBytesAtMost(kFrame.size()));
    const auto accm = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(links::ppp::FrameEncode(kFrame, accm, out));
    setBytes(state);
}
// The argument becomes part of the benchmark's name in decimal, here Frame/4294967295, and
// printByteRates looks it up by that text.
BENCHMARK(Frame)->Arg(0)->Arg(0xFFFFFFFF);

void ReferenceFrame(benchmark::State& state) {
    Bytes out(links::ppp::FramedBytesAtMost(kFrame.size()));
    const auto accm = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(referenceEncode(kFrame, accm, out.data()));
    setBytes(state);
}
BENCHMARK(ReferenceFrame)->Arg(0)->Arg(0xFFFFFFFF);

void Copy(benchmark::State& state) {
    Bytes out(kFrame.size());
    for (auto _ : state) {
        std::memcpy(out.data(), kFrame.data(), kFrame.size());
        benchmark::ClobberMemory();
    }
    setBytes(state);
}
BENCHMARK(Copy);

Bytes framedLine() {
    Bytes out(links::ppp::FramedBytesAtMost(kFrame.size()));
    // The buffer is sized for the worst case, then cut to the length the encoder returned.
    out.resize(links::ppp::FrameEncode(kFrame, 0xFFFFFFFF, out));
    // Leaves out the opening flag, at which referenceDecode would stop, and keeps the closing one.
    return Bytes(out.begin() + 1, out.end());
}
const Bytes kLine = framedLine();

void Unframe(benchmark::State& state) {
    Bytes out(links::ppp::kDataAreaBytes);
    for (auto _ : state) {
        const links::ppp::Deframed d = links::ppp::FrameDecode(kLine, 0xFFFFFFFF, 1506, out);
        if (!d.fcsGood) state.SkipWithError("bad frame");
    }
    setBytes(state);
}
BENCHMARK(Unframe);

void ReferenceUnframe(benchmark::State& state) {
    // Unstuffing writes at most one byte for each byte read, so the line's own length is room
    // enough.
    Bytes out(kLine.size());
    for (auto _ : state) {
        bool good = false;
        benchmark::DoNotOptimize(referenceDecode(kLine.data(), kLine.size(), out.data(), good));
        if (!good) state.SkipWithError("bad frame");
    }
    setBytes(state);
}
BENCHMARK(ReferenceUnframe);

void printByteRates(const RateReporter& reporter) {
    const auto megabytes = [&reporter](const char* name) {
        // Scales a rate by the 1,504 bytes of a frame, in units of 10^6 bytes: 100,000 a second
        // print as 150.4 MB/s.
        return reporter.rate(name) * static_cast<double>(kFrame.size()) / 1e6;
    };
    const std::pair<const char*, const char*> pairs[] = {{"Frame/0", "ReferenceFrame/0"},
                                                         {"Frame/4294967295", "ReferenceFrame/4294967295"},
                                                         {"Frame/0", "Copy"},
                                                         {"Unframe", "ReferenceUnframe"},
                                                         {"Unframe", "Copy"}};
    for (const auto& [ours, other] : pairs) {
        // A filter on the command line can leave out either side, and then the pair has no ratio
        // to print.
        if (!reporter.ran(ours) || !reporter.ran(other)) continue;
        std::printf("%-18s %8.1f MB/s, %-26s %8.1f MB/s: %.3g of its rate\n", ours, megabytes(ours), other,
                    megabytes(other), megabytes(ours) / megabytes(other));
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so whatever remains is a mistake and
    // ends the program before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RateReporter reporter(printByteRates);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
