// Remote audio in the running firmware: while the squelch gate has muted
// the audio, a tick reads nothing from the IF signal processor; once the
// gate opens, the ticks read again.

#include <algorithm>

#include "tests/application/app/receiver_app_fixture.h"
#include "modules/dsp/if_section.h"
#include "platform/board/dsp/signal_processor.h"

namespace application::testing {
namespace {

constexpr std::int16_t kEightBitMono = 12;
constexpr std::uint32_t kSampleQuery = 13;
constexpr receiver::TimerHandle kStaleHandle = 0x12345;

class RemoteAudioMutedTest : public ReceiverAppTest {
protected:
    // Audio reads the IF signal processor has taken so far.
    std::size_t sampleQueries() {
        const auto& taken = firmware.board().processorAt(modules::CDspIfSection::kHostWindow)->commandsTaken();
        return static_cast<std::size_t>(std::count_if(taken.begin(), taken.end(), [](const auto& command) {
            return command.vector == kSampleQuery;
        }));
    }

    static void tick(CReceiverApp& app) {
        app.HandleSignal(receiver::NewMessage<receiver::TimerExpiry>(receiver::SIG_APP_TIMER, kStaleHandle));
    }
};

TEST_F(RemoteAudioMutedTest, AMutedTickReadsNothingAndAnOpenGateReadsAgain) {
    inApplication([&](CReceiverApp& app, receiver::CDevice& device) {
        device.SetAudioRemoteMode(kEightBitMono, nullptr);
        device.SetSquelchThreshold(110, nullptr);
        device.SetSquelchState(1, nullptr);
        app.UpdateSquelchGate();
        ASSERT_EQ(app.audioMuted(), 1);
        const std::size_t before = sampleQueries();
        tick(app);
        EXPECT_EQ(sampleQueries(), before);
        device.SetSquelchThreshold(-30, nullptr);
        app.UpdateSquelchGate();
        ASSERT_EQ(app.audioMuted(), 0);
        tick(app);
        EXPECT_GT(sampleQueries(), before);
    });
}

}  // namespace
}  // namespace application::testing
