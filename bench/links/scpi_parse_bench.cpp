// Parse-and-dispatch rate of the SCPI parser: a realistic mix of program
// messages (settings with units, queries, character data, a channel list,
// a UDP destination and a block) through the lexer and the parser to a
// null executor, in messages per second.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string_view>

#include "tests/remote/language/parser_harness.h"

namespace {

constexpr std::array<std::string_view, 10> kMix{
    "FREQ 101.7 MHz;BAND 120 kHz;DEM FM\n",
    "FREQ?\n",
    "SYST:AUD:VOL 30;:OUTP:SQU:THR 10 DBUV;:OUTP:SQU ON\n",
    "SENS:FUNC \"VOLT:AC\",\"FREQ:OFFS\";:SENS:DATA?\n",
    "ROUT:CLOS (@1,3:5,12)\n",
    "TRAC:UDP:TAG \"192.168.1.10\",19000,FSC,MSC,IFP\n",
    "SWE:DWEL 20 MS;:FREQ:STAR 88 MHZ;STOP 108 MHZ;:SWE:STEP 100 KHZ;:FREQ:MODE SWE\n",
    "*IDN?;*OPT?\n",
    "MMEM:DATA 'ant.dat',#232ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\n",
    "STAT:OPER:ENAB 16;*SRE 128;:SYST:ERR?\n",
};

void ParseAndDispatch(benchmark::State& state) {
    remote::testing::ParserHarness rig;
    rig.executor.quiet = true;
    std::array<char, 256> buffer{};
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string_view message = kMix[next];
        next = (next + 1) % kMix.size();
        std::memcpy(buffer.data(), message.data(), message.size());
        rig.parser.ExecuteMessage(buffer.data(), static_cast<std::uint16_t>(message.size()));
        rig.session.events.clear();
        rig.session.prepared.clear();
    }
    state.counters["messages/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
    bool tooSmall = false;
    rig.status.PopError(buffer.data(), buffer.size(), tooSmall);
    if (std::string_view(buffer.data()).substr(0, 2) != "0,") {
        state.SkipWithError("a message of the mix failed");
    }
}
BENCHMARK(ParseAndDispatch);

}  // namespace

BENCHMARK_MAIN();
