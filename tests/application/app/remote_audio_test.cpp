// The remote audio stream of the receiver application: what a mode change
// asks of the IF signal processor, what each tick reads and hands to the
// receiver object in the 16-bit, 8-bit and coded-speech modes, and when it
// reads nothing. The IF signal processor is scripted; the speech encoder
// runs its correlation job on the simulated communication processor.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "application/app/receiver_app.h"
#include "dsp/dsp_fixture.h"
#include "modules/base/module_registry.h"
#include "modules/board/board_startup.h"
#include "modules/dsp/if_section.h"
#include "modules/dsp/if_section_variants.h"
#include "platform/byteorder/byte_order.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::int16_t kScanRunning = 2;
// A tick whose handle is not the application timer's runs no module
// monitoring (there are no modules here), only the tick's step.
constexpr receiver::TimerHandle kStaleHandle = 0x12345;

// An IF signal processor whose audio reads answer from a script, each
// read taking the next entry; it notes the formats it is given.
class ScriptedIfSection final : public modules::CDspIfSection {
public:
    struct Read {
        std::vector<std::int16_t> samples;
        std::optional<std::uint32_t> claimedCount;  // a count other than the samples written
    };
    struct Format {
        std::uint32_t rate, channels;
        bool operator==(const Format&) const = default;
    };

    std::int32_t ReadAudioBlock(std::uint8_t* buffer, std::uint32_t* count) override {
        ++reads;
        *count = 0;
        if (script.empty()) return 0;
        const Read read = script.front();
        script.pop_front();
        for (std::size_t i = 0; i < read.samples.size(); ++i) {
            byteorder::store_be16(buffer + 2 * i, static_cast<std::uint16_t>(read.samples[i]));
        }
        *count = read.claimedCount.value_or(static_cast<std::uint32_t>(read.samples.size()));
        return 0;
    }
    std::int32_t SetAudioFormat(std::uint32_t rate, std::uint32_t channels) override {
        formats.push_back({rate, channels});
        return 0;
    }
    void SelectFilterTable(std::uint32_t) override {}
    std::int32_t LoadFirmware() override { return 0; }
    std::uint32_t ResolutionForBandwidth(std::uint32_t) override { return 0; }
    std::int32_t ConvertOffset(std::uint32_t) override { return 0; }

    void queue(std::vector<std::int16_t> samples, std::optional<std::uint32_t> claimed = std::nullopt) {
        script.push_back({std::move(samples), claimed});
    }

    std::deque<Read> script;
    int reads = 0;
    std::vector<Format> formats;
};

struct Sent {
    std::int32_t mode;
    std::int32_t blockSize;
    std::vector<std::uint8_t> data;
    std::uint32_t bytes;
};

// The application with what it hands to the receiver object written down.
class RecordingApplication final : public CReceiverApp {
public:
    std::vector<Sent> sent;

protected:
    void FlushNonvolatileImage() override {}

private:
    void PassAudio(std::int32_t mode, std::int32_t blockSize, const std::uint8_t* data, std::uint32_t bytes) override {
        sent.push_back({mode, blockSize, data == nullptr ? std::vector<std::uint8_t>{}
                                                         : std::vector<std::uint8_t>(data, data + bytes),
                        bytes});
    }
};

std::vector<std::int16_t> filled(std::size_t count, std::int16_t value) {
    return std::vector<std::int16_t>(count, value);
}

class RemoteAudioTest : public modules::testing::DspTest {
protected:
    ~RemoteAudioTest() override { modules::ModuleRegistry = nullptr; }

    // Runs `body` in the receiver's process with the application on the
    // scripted IF signal processor and a receiver object in `mode`.
    template <typename Body>
    void withApplication(std::int16_t mode, Body body) {
        inReceiver([&] {
            receiver::CDevice device;
            ScriptedIfSection ifSection;
            auto application = std::make_unique<RecordingApplication>();
            modules::Hardware().registry.Add(&ifSection, modules::ModuleType::dspIfSection);
            application->AttachModuleRegistry(&modules::Hardware().registry);
            application->PublishModuleRegistry();
            modules::Hardware().rxHardware.FindModules();
            application->SetDevice(&device);
            application->Attach(ose::current_process());
            device.SetAudioRemoteModeValue(mode);
            body(*application, device, ifSection);
            application.reset();
        });
    }

    static void tick(RecordingApplication& application) {
        application.HandleSignal(receiver::NewMessage<receiver::TimerExpiry>(receiver::SIG_APP_TIMER, kStaleHandle));
    }
};

TEST_F(RemoteAudioTest, ANonzeroModeSetsTheProcessorsRateAndChannelsAndSendsNothing) {
    withApplication(0, [](RecordingApplication& app, receiver::CDevice&, ScriptedIfSection& ifSection) {
        for (std::int16_t mode : std::initializer_list<std::int16_t>{1, 6, 11, 13}) app.SetAudioRemoteMode(mode, nullptr);
        EXPECT_EQ(ifSection.formats, (std::vector<ScriptedIfSection::Format>{
                                         {32000, 2}, {16000, 1}, {8000, 2}, {8000, 1}}));
        EXPECT_TRUE(app.sent.empty());
    });
}

TEST_F(RemoteAudioTest, ModeZeroWhileStreamingEndsTheStreamOnceAndReadsNoMore) {
    withApplication(5, [](RecordingApplication& app, receiver::CDevice& device, ScriptedIfSection& ifSection) {
        ifSection.queue(filled(64, 100));
        tick(app);
        ASSERT_EQ(app.sent.size(), 1u);
        device.SetAudioRemoteModeValue(0);
        app.SetAudioRemoteMode(0, nullptr);
        ifSection.queue(filled(64, 100));
        tick(app);
        ASSERT_EQ(app.sent.size(), 2u);
        EXPECT_EQ(app.sent[1].mode, 0);
        EXPECT_EQ(app.sent[1].blockSize, 0);
        EXPECT_TRUE(app.sent[1].data.empty());
        EXPECT_EQ(app.sent[1].bytes, 0u);
        EXPECT_TRUE(ifSection.formats.empty()) << "the IF signal processor is left as it is";
        EXPECT_EQ(ifSection.reads, 1);
    });
}

// One read in each mode: the bytes sent, their block size and the first
// bytes as they leave (16-bit samples big-endian, as delivered).
TEST_F(RemoteAudioTest, EachReadIsSentWholeInTheModesSampleFormat) {
    struct Case {
        std::int16_t mode;
        std::vector<std::int16_t> samples;
        std::uint32_t bytes;
        std::int32_t blockSize;
        std::vector<std::uint8_t> firstBytes;
    };
    const Case cases[] = {
        {4, filled(960, -32768), 960, 1, {0, 0, 0}},
        {4, filled(10, 0), 10, 1, {128, 128}},
        {4, filled(10, 0x7FFF), 10, 1, {255, 255}},
        {12, {-32768, -256, -1, 0, 255, 256, 0x7FFF}, 7, 1, {0, 127, 127, 128, 128, 129, 255}},
        {3, filled(1000, 0), 1000, 2, {128, 128}},
        {3, filled(1001, 0), 1000, 2, {128}},
        {1, filled(1920, 0x1234), 3840, 4, {0x12, 0x34}},
        {10, {0x0102, -2}, 4, 2, {0x01, 0x02, 0xFF, 0xFE}},
    };
    for (const Case& c : cases) {
        withApplication(c.mode, [&](RecordingApplication& app, receiver::CDevice&, ScriptedIfSection& ifSection) {
            ifSection.queue(c.samples);
            tick(app);
            ASSERT_EQ(app.sent.size(), 1u) << c.mode;
            EXPECT_EQ(app.sent[0].mode, c.mode);
            EXPECT_EQ(app.sent[0].blockSize, c.blockSize) << c.mode;
            EXPECT_EQ(app.sent[0].bytes, c.bytes) << c.mode;
            const std::vector<std::uint8_t> first(app.sent[0].data.begin(),
                                                  app.sent[0].data.begin() + static_cast<long>(c.firstBytes.size()));
            EXPECT_EQ(first, c.firstBytes) << c.mode;
        });
    }
}

TEST_F(RemoteAudioTest, EightBitSamplesAreAllConvertedInPlace) {
    withApplication(4, [](RecordingApplication& app, receiver::CDevice&, ScriptedIfSection& ifSection) {
        std::vector<std::int16_t> ramp;
        for (int i = 0; i < 4095; ++i) ramp.push_back(static_cast<std::int16_t>(i * 16 - 32768));
        ifSection.queue(ramp);
        tick(app);
        ASSERT_EQ(app.sent.size(), 1u);
        ASSERT_EQ(app.sent[0].bytes, 4095u);
        for (int i = 0; i < 4095; ++i) {
            ASSERT_EQ(app.sent[0].data[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(i / 16)) << i;
        }
    });
}

// A module that claims more samples than the application's buffer holds
// does not make it send memory beyond the buffer.
TEST_F(RemoteAudioTest, ACountBeyondTheSampleBufferIsCutToTheBuffer) {
    withApplication(2, [](RecordingApplication& app, receiver::CDevice&, ScriptedIfSection& ifSection) {
        ifSection.queue(filled(4095, 7), 6000);
        tick(app);
        ASSERT_EQ(app.sent.size(), 1u);
        EXPECT_EQ(app.sent[0].bytes, 4096u * 2);
    });
}

TEST_F(RemoteAudioTest, NothingIsReadWhileAScanRunsAndNothingSentForAnEmptyRead) {
    for (std::int16_t mode : std::initializer_list<std::int16_t>{2, 13}) {
        withApplication(mode, [&](RecordingApplication& app, receiver::CDevice& device, ScriptedIfSection& ifSection) {
            device.SetScanStatusField(kScanRunning);
            ifSection.queue(filled(400, 5));
            tick(app);
            EXPECT_EQ(ifSection.reads, 0) << mode;
            device.SetScanStatusField(0);
            ifSection.script.clear();
            tick(app);
            EXPECT_EQ(ifSection.reads, 1) << mode;
            EXPECT_TRUE(app.sent.empty()) << mode;
            EXPECT_EQ(app.speechFill(), 0);
        });
    }
}

// Reads of 100, 100 and 200 samples: the first fills part of a frame, the
// second completes the first frame of a pair, the third the second frame,
// which sends the pair.
TEST_F(RemoteAudioTest, SpeechFramesAreCollectedAcrossReadsAndSentInPairs) {
    withApplication(13, [](RecordingApplication& app, receiver::CDevice&, ScriptedIfSection& ifSection) {
        struct Step {
            std::size_t samples;
            std::int32_t fill;
            std::uint8_t second;
            std::size_t sends;
        };
        for (const Step& step : {Step{100, 100, 0, 0}, Step{100, 40, 1, 0}, Step{200, 80, 0, 1}}) {
            ifSection.queue(filled(step.samples, 0));
            tick(app);
            EXPECT_EQ(app.speechFill(), step.fill) << step.samples;
            EXPECT_EQ(app.secondFrame(), step.second) << step.samples;
            EXPECT_EQ(app.sent.size(), step.sends) << step.samples;
        }
        ASSERT_EQ(app.sent.size(), 1u);
        EXPECT_EQ(app.sent[0].mode, 13);
        EXPECT_EQ(app.sent[0].blockSize, 65);
        EXPECT_EQ(app.sent[0].bytes, 65u);
        EXPECT_EQ(app.sent[0].data.size(), 65u);
    });
}

// A read of exactly two frames: one block, nothing held back.
TEST_F(RemoteAudioTest, AReadOfTwoWholeFramesSendsOneBlockAndHoldsNothing) {
    withApplication(13, [](RecordingApplication& app, receiver::CDevice&, ScriptedIfSection& ifSection) {
        std::vector<std::int16_t> samples;
        for (int i = 0; i < 320; ++i) samples.push_back(static_cast<std::int16_t>((i % 40) * 400 - 8000));
        ifSection.queue(samples);
        tick(app);
        EXPECT_EQ(app.speechFill(), 0);
        EXPECT_EQ(app.secondFrame(), 0);
        ASSERT_EQ(app.sent.size(), 1u);
        EXPECT_EQ(app.sent[0].bytes, 65u);
    });
}


// The stream from the simulated IF signal processor: an AM carrier with a
// 1 kHz tone, demodulated and read 100 ms after the mode was set.
class RemoteAudioFromProcessorTest : public modules::testing::DspTest {
protected:
    RemoteAudioFromProcessorTest()
        : DspTest("noise -25 dBuV in 1 kHz\n"
                  "carrier 433.82 MHz level 40 dBuV bandwidth 25 kHz am 30 % tone 1 kHz\n") {}
    ~RemoteAudioFromProcessorTest() override { modules::ModuleRegistry = nullptr; }
};

TEST_F(RemoteAudioFromProcessorTest, TheToneArrivesAsBigEndianSamplesAtTheModesRate) {
    inReceiver([&] {
        constexpr std::array<std::uint32_t, 43> kLevelTable{};
        constexpr std::uint32_t kRow50Khz = 9;
        modules::CIfSectionC ifSection;
        modules::Hardware().registry.Add(&ifSection, modules::ModuleType::dspIfSection);
        start(ifSection);
        ifSection.Initialize(kLevelTable.data(), kLevelTable.size(), 0, 0);
        ASSERT_EQ(ifSection.SelectFilter(kRow50Khz), 0);
        ASSERT_EQ(ifSection.SetDemodulation(1), 0);  // AM
        board_.signalPath().tune(433'820'000);
        receiver::CDevice device;
        auto app = std::make_unique<RecordingApplication>();
        app->AttachModuleRegistry(&modules::Hardware().registry);
        app->PublishModuleRegistry();
        modules::Hardware().rxHardware.FindModules();
        app->SetDevice(&device);
        app->Attach(ose::current_process());
        device.SetAudioRemoteModeValue(10);
        app->SetAudioRemoteMode(10, nullptr);
        std::uint32_t discarded = 0;
        std::array<std::uint8_t, 2 * 4095> buffer{};
        ifSection.ReadAudioBlock(buffer.data(), &discarded);
        ose::delay(100);
        app->HandleSignal(receiver::NewMessage<receiver::TimerExpiry>(receiver::SIG_APP_TIMER, kStaleHandle));
        ASSERT_EQ(app->sent.size(), 1u);
        const Sent& sent = app->sent[0];
        EXPECT_EQ(sent.bytes, 1600u) << "100 ms of 8000 16-bit samples per second";
        std::int32_t peak = 0;
        for (std::size_t i = 8; 2 * i < sent.bytes; ++i) {
            const auto sample = static_cast<std::int16_t>(byteorder::load_be16(sent.data.data() + 2 * i));
            const auto period = static_cast<std::int16_t>(byteorder::load_be16(sent.data.data() + 2 * (i - 8)));
            peak = std::max<std::int32_t>(peak, std::abs(sample));
            EXPECT_NEAR(sample, period, 200) << i;
        }
        EXPECT_GT(peak, 5000);
        app.reset();
    });
}

}  // namespace
}  // namespace application
