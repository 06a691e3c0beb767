// The communication processor's correlation functions: the job's buffers
// and descriptors, its results against a direct computation, the
// completion interrupt of both channels, a run that completes late and a
// command flag that never clears.

#include <array>
#include <cstdint>
#include <vector>

#include "dsp/dsp_fixture.h"
#include "modules/cpm_dsp/cpm_dsp.h"
#include "platform/byteorder/byte_order.h"

namespace modules::testing {
namespace {

// The tests set up correlation jobs in the simulated processor's dual-port memory, run them and
// compare the outputs with a plain computation on the host. A job is made once and may be run many
// times; its pointer pair moves on with each run and is put back to the buffers' starts by the
// test where a known position is needed. The signals come from seeded sequences, so a failure can
// be repeated. All bodies run through the fixture's inReceiver, which also fails on leaked
// buffers, so every block from a set-up has to be released.
constexpr std::int32_t kCoefficients = 40;
constexpr std::int32_t kSamples = 120;
// An output needs 40 samples from its start position on, so 120 samples give 120 - 40 + 1 = 81
// outputs; the last one uses samples 80 to 119.
constexpr std::int32_t kLags = kSamples - kCoefficients + 1;
constexpr std::int32_t kDsp2 = 1;

// What the long-term predictor needs: output j is the correlation of the
// coefficients with the samples from j on, in Q15 and rounded.
std::vector<std::int16_t> directCorrelation(const std::int16_t* a, const std::int16_t* b) {
    std::vector<std::int16_t> results;
    for (std::int32_t j = 0; j < kLags; ++j) {
        // The sum needs 64 bits: 40 products of up to 8192 * 32768 can reach about 1.07e10, beyond
        // a 32-bit value.
        std::int64_t sum = 0;
        for (std::int32_t k = 0; k < kCoefficients; ++k) sum += std::int64_t{a[k]} * b[k + j];
        // Adding 0x4000, half of the last place kept, rounds before the shift: a sum of 0x3FFF
        // gives 0 and 0x4000 gives 1. The result is then limited to 16 bits instead of wrapping.
        results.push_back(static_cast<std::int16_t>(std::clamp<std::int64_t>((sum + 0x4000) >> 15, -32768, 32767)));
    }
    return results;
}

struct Signals {
    std::array<std::int16_t, kCoefficients> a;
    std::array<std::int16_t, kSamples> b;
};

// The same seed gives the same signals on every run. The coefficients are drawn first and the
// samples continue the sequence, so changing the loops' order or kCoefficients changes both
// arrays.
Signals signalsWithSeed(std::uint32_t seed) {
    Signals s{};
    std::uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1'103'515'245u + 12'345u;
        // The upper 16 bits of the state, 0 to 65535, are moved down to -32768 to 32767. The
        // unsigned arithmetic in the line above may wrap without harm.
        return static_cast<std::int16_t>(static_cast<std::int32_t>(state >> 16) - 32768);
    };
    // Dividing by 4 keeps the coefficients within -8192 to 8191, which leaves headroom in the sum
    // against full-scale samples.
    for (std::int16_t& v : s.a) v = static_cast<std::int16_t>(next() / 4);
    for (std::int16_t& v : s.b) v = next();
    return s;
}

// The descriptors are used through `first`, while `block` is what has to be given back; the two
// pointers are not interchangeable.
struct Job {
    FunctionDescriptor* first = nullptr;
    void* block = nullptr;
};

// Only a local copy of the pointer is passed on, so job.block keeps its old value. A job must be
// released once and not used afterwards.
void release(Job& job) {
    ose::Signal* pool = static_cast<ose::Signal*>(job.block);
    ose::free_buf(&pool);
}

class CpmDspTest : public DspTest {
protected:
    // A correlation job on DSP2, its completions reaching `dsp`'s process.
    static Job runnableJob(CCpmDsp& dsp) {
        dsp.AttachInterrupt();
        Job job;
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(dsp.SetUpCorrelationJob(kCoefficients, kSamples, &job.first, &job.block), 0);
        dsp.InitDsp(kDsp2, job.first);
        return job;
    }

    // The offsets found in the descriptors count from the start of the dual-port memory, which
    // lies at 0x2000 in the internal registers.
    std::uint16_t dualPort(std::uint32_t offset) {
        return static_cast<std::uint16_t>(board_.internalRegisters().peek(0x2000 + offset, 16));
    }

    std::vector<std::int16_t> outputs(const FunctionDescriptor* job) {
        // Bytes 10 and 11 of the descriptor give the offset of the pointer pair: the input pointer
        // first, the output pointer two bytes on.
        const std::uint32_t pair = byteorder::load_be16(job->bytes + 10);
        // This reads the live output pointer. It marks the first result only when the pointer
        // stands at its buffer's start, as it does after a full run of 81 outputs.
        const std::uint32_t output = dualPort(pair + 2);
        std::vector<std::int16_t> values;
        for (std::int32_t j = 0; j < kLags; ++j) values.push_back(static_cast<std::int16_t>(dualPort(output + 2 * j)));
        return values;
    }

    // The caller puts the job's pointer pair back to its buffers between
    // runs, as the speech encoder does.
    void resetPointers(const FunctionDescriptor* job, std::uint16_t input, std::uint16_t output) {
        const std::uint32_t pair = byteorder::load_be16(job->bytes + 10);
        board_.internalRegisters().poke(0x2000 + pair, 16, input);
        board_.internalRegisters().poke(0x2000 + pair + 2, 16, output);
    }
};

TEST_F(CpmDspTest, AJobOf40CoefficientsOver120SamplesHasThreeDescriptorsAndAlignedBuffers) {
    inReceiver([&] {
        CCpmDsp dsp;
        FunctionDescriptor* job = nullptr;
        void* block = nullptr;
        ASSERT_EQ(dsp.SetUpCorrelationJob(kCoefficients, kSamples, &job, &block), 0);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(job) % 16, 0u);
        struct Expected {
            std::uint8_t control;
            std::uint16_t outputs;
        };
        // The 81 outputs are split into 32 + 32 + 17, and the last descriptor carries a different
        // control byte.
        const Expected expected[] = {{0x05, 32}, {0x05, 32}, {0xB5, 17}};
        for (int d = 0; d < 3; ++d) {
            const std::uint8_t* bytes = job[d].bytes;
            EXPECT_EQ(bytes[0], expected[d].control) << d;
            EXPECT_EQ(bytes[1], 0x81) << d;
            EXPECT_EQ(byteorder::load_be16(bytes + 2), expected[d].outputs) << d;
            // Lengths are stored less one: 40 coefficients give 39, while the circular buffers
            // count bytes, 2 * 120 - 1 = 239 for the samples and 2 * 81 - 1 = 161 for the outputs.
            EXPECT_EQ(byteorder::load_be16(bytes + 4), 39) << d;
            // The outputs start at 0x300 and take 162 bytes up to 0x3A2; the next multiple of 128
            // is 0x400.
            EXPECT_EQ(byteorder::load_be16(bytes + 6), 0x400) << "coefficients on 128 bytes after the output";
            EXPECT_EQ(byteorder::load_be16(bytes + 8), 239) << d;
            EXPECT_EQ(byteorder::load_be16(bytes + 10), 0xA00) << d;
            EXPECT_EQ(byteorder::load_be16(bytes + 12), 161) << d;
        }
        EXPECT_EQ(dualPort(0xA00), 0x200) << "input on 256 bytes";
        EXPECT_EQ(dualPort(0xA02), 0x300) << "output on 256 bytes";
        FunctionDescriptor* second = nullptr;
        void* secondBlock = nullptr;
        // The first job's 80 coefficient bytes end at 0x450, so a second input would go to 0x500
        // and end at 0x5F0. Its output would then start at 0x600, beyond the area.
        EXPECT_EQ(dsp.SetUpCorrelationJob(kCoefficients, kSamples, &second, &secondBlock), CpmDspStatus::noRoom);
        // The refused job's block is handed back as well, or the fixture's leak check would fail.
        ose::Signal* blocks[] = {static_cast<ose::Signal*>(block), static_cast<ose::Signal*>(secondBlock)};
        for (ose::Signal*& each : blocks) ose::free_buf(&each);
    });
}

TEST_F(CpmDspTest, ABufferEndingExactlyAtTheAreasEndDoesNotFit) {
    inReceiver([&] {
        CCpmDsp dsp;
        FunctionDescriptor* job = nullptr;
        void* block = nullptr;
        // 128 inputs from 0x200 to 0x300, 1 output at 0x300, 1 coefficient at 0x302: room up to 0x600.
        ASSERT_EQ(dsp.SetUpCorrelationJob(128, 128, &job, &block), 0);
        ose::Signal* first = static_cast<ose::Signal*>(block);
        // This frees the message block but not the job's room in the dual-port memory, which is
        // why the next job starts at 0x400 and not at 0x200 again.
        ose::free_buf(&first);
        // 256 inputs would take 0x400 to 0x600: the area's last byte is 0x5FF.
        EXPECT_EQ(dsp.SetUpCorrelationJob(256, 256, &job, &block), CpmDspStatus::noRoom);
        ose::Signal* second = static_cast<ose::Signal*>(block);
        ose::free_buf(&second);
    });
}

TEST_F(CpmDspTest, TheCorrelationMatchesADirectComputationRunAfterRun) {
    inReceiver([&] {
        CCpmDsp dsp;
        Job setUp = runnableJob(dsp);
        FunctionDescriptor* job = setUp.first;
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            const Signals s = signalsWithSeed(seed);
            // 0x200 and 0x300 are where the first job's input and output buffers lie, as the
            // descriptor test shows.
            resetPointers(job, 0x200, 0x300);
            ASSERT_EQ(dsp.RunCorrelation(kDsp2, s.a.data(), s.b.data(), job), 0) << seed;
            EXPECT_EQ(outputs(job), directCorrelation(s.a.data(), s.b.data())) << seed;
        }
        // Without the reset the input pointer has moved on by 81 samples:
        // the samples go into the circular buffer from there, and the
        // output pointer has come round to its buffer's start.
        EXPECT_EQ(dualPort(0xA00), 0x200 + 2 * kLags);
        const Signals s = signalsWithSeed(4);
        ASSERT_EQ(dsp.RunCorrelation(kDsp2, s.a.data(), s.b.data(), job), 0);
        EXPECT_EQ(outputs(job), directCorrelation(s.a.data(), s.b.data()));
        release(setUp);
    });
}

TEST_F(CpmDspTest, ALateCompletionIsNotTakenForTheNextRunsResults) {
    inReceiver([&] {
        CCpmDsp dsp;
        Job setUp = runnableJob(dsp);
        FunctionDescriptor* job = setUp.first;
        const Signals slow = signalsWithSeed(11);
        // The run is made longer than RunCorrelation is ready to wait, so the call gives up while
        // the processor is still working.
        board_.cpmDsp().setRunTime(15'000);
        resetPointers(job, 0x200, 0x300);
        EXPECT_EQ(dsp.RunCorrelation(kDsp2, slow.a.data(), slow.b.data(), job), CpmDspStatus::notCompleted);
        board_.cpmDsp().setRunTime(std::nullopt);
        // Two runs follow, not one: if the late completion were taken for the first run's, the
        // results could also be one run behind in the second.
        for (std::uint32_t seed : {12u, 13u}) {
            ose::delay(10);  // the slow run ends meanwhile, its event masked
            const Signals next = signalsWithSeed(seed);
            resetPointers(job, 0x200, 0x300);
            ASSERT_EQ(dsp.RunCorrelation(kDsp2, next.a.data(), next.b.data(), job), 0) << seed;
            EXPECT_EQ(outputs(job), directCorrelation(next.a.data(), next.b.data())) << seed;
        }
        release(setUp);
    });
}

TEST_F(CpmDspTest, ACommandFlagThatNeverClearsEndsTheRunWithATimeOut) {
    inReceiver([&] {
        CCpmDsp dsp;
        Job setUp = runnableJob(dsp);
        FunctionDescriptor* job = setUp.first;
        board_.i2cController().stallCommands(true);
        // The flag is already set when the run begins, and with commands stalled nothing clears
        // it.
        board_.internalRegisters().poke(0x9C0, 16, 0x0001);
        const Signals s = signalsWithSeed(5);
        EXPECT_EQ(dsp.RunCorrelation(kDsp2, s.a.data(), s.b.data(), job), CpmDspStatus::notCompleted);
        // No chain was run, so the call gave up while waiting for the flag and the signals were
        // not processed.
        EXPECT_EQ(board_.cpmDsp().chainsRun(), 0u);
        release(setUp);
    });
}

// An object that counts the completions posted to it.
class Completions final : public receiver::CGeneric {
public:
    // Attaching to the current process means the object must be created in the process that is to
    // receive its completions.
    Completions() { Attach(ose::current_process()); }
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override {
        // The number is noted before the message goes to the base class, so nothing here touches
        // the message after it has been passed on.
        numbers.push_back(receiver::messageNumberOf(message->signalNumber));
        return CGeneric::HandleSignal(message);
    }
    std::vector<ose::SIGSELECT> numbers;
};

TEST_F(CpmDspTest, OneInterruptServesBothChannelsAndMasksAChannelNobodyWaitsFor) {
    inReceiver([&] {
        Completions first;
        Completions second;
        CpmDspState.waiting[0] = &first;
        CpmDspState.waiting[1] = &second;
        // Bit 0 belongs to the first channel and bit 1 to the second. 0x908 holds the events and
        // 0x90C their mask, so both channels report and both are enabled.
        board_.internalRegisters().poke(0x908, 8, 0x03);
        board_.internalRegisters().poke(0x90C, 8, 0x03);
        DspInterruptProcessBody();
        // No message loop runs between the call and these checks, so the completions must have
        // been handled by the time the interrupt body returns.
        EXPECT_EQ(first.numbers, (std::vector<ose::SIGSELECT>{SIG_CPM_DSP1_DONE}));
        EXPECT_EQ(second.numbers, (std::vector<ose::SIGSELECT>{SIG_CPM_DSP2_DONE}));
        EXPECT_EQ(CpmDspState.waiting[0], nullptr);
        EXPECT_EQ(board_.internalRegisters().peek(0x90C, 8), 0u);
        // Only DSP2 reports now, and its waiting entry was used up by the first pass. The event
        // must be masked without a message being posted.
        board_.internalRegisters().poke(0x908, 8, 0x02);
        board_.internalRegisters().poke(0x90C, 8, 0x02);
        DspInterruptProcessBody();
        EXPECT_EQ(second.numbers.size(), 1u) << "nobody waits on DSP2 any more";
        EXPECT_EQ(board_.internalRegisters().peek(0x90C, 8), 0u);
    });
}

}  // namespace
}  // namespace modules::testing
