// The application base without hardware: the non-volatile image is
// flushed every 5 s of the time base whatever the ticks carry, and the
// build date is taken apart as the compiler writes it.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "application/base/build_date.h"
#include "application/base/receiver_app_base.h"
#include "links/network/host_ip_stack.h"
#include "platform/ose/ose_host.h"

namespace application {
namespace receiver_app_base_test {

constexpr receiver::TimerHandle kStaleHandle = 0x12345;

class FlushCountingApplication final : public CReceiverAppBase {
public:
    void SetSelftest(std::int16_t, std::int16_t, CReceiverListener*, std::int16_t*) override {}
    void SetTestStart(std::int16_t, CReceiverListener*, std::int16_t*) override {}

    std::vector<std::uint64_t> flushes;  // virtual time in us

protected:
    void FlushNonvolatileImage() override { flushes.push_back(ose::host::now_us()); }
};

// Runs `body` in a process of its own in fast virtual time, with the
// application attached to that process.
void inApplicationProcess(const std::function<void(FlushCountingApplication&)>& body,
                          FlushCountingApplication*& application) {
    ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
    static FlushCountingApplication* made = nullptr;
    made = new FlushCountingApplication;
    application = made;
    static const std::function<void(FlushCountingApplication&)>* work = nullptr;
    work = &body;
    const ose::PROCESS process = ose::create_process(ose::ProcessType::prioritized, "application", [] {
        made->Attach(ose::current_process());
        (*work)(*made);
    }, 8192, 4);
    ose::start(process);
    kernel.run();
}

// Ticks whose handle is not the application's run no monitoring (there is
// no hardware here) but still flush when 5 s have passed.
TEST(ReceiverAppBaseTest, TheImageIsFlushedEveryFiveSecondsOfTicks) {
    FlushCountingApplication* application = nullptr;
    inApplicationProcess(
        [](FlushCountingApplication& app) {
            for (int tick = 0; tick < 560; ++tick) {
                ose::delay(30);
                app.Post(receiver::NewMessage<receiver::TimerExpiry>(receiver::SIG_APP_TIMER, kStaleHandle));
            }
        },
        application);
    ASSERT_EQ(application->flushes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(static_cast<double>(application->flushes[i]), 5'000'000.0 * static_cast<double>(i + 1), 60'000.0)
            << i;
    }
    delete application;
}

// Before the start-up there is neither an interface nor a server: the
// network settings find nothing to act on and ask the IP stack nothing.
TEST(ReceiverAppBaseTest, NetworkSettingsBeforeTheStartUpDoNothing) {
    links::TheIpStack().Reset();
    FlushCountingApplication* application = nullptr;
    inApplicationProcess(
        [](FlushCountingApplication& app) {
            app.SetLanAddress(10, 0, nullptr);
            app.SetPppAddress(10, 0, nullptr);
            app.SetLanSubnetMask(255, 0, nullptr);
            app.SetLanGateway(10, 0, nullptr);
            app.SetLanPort(6000, nullptr);
            app.SetPppPort(6000, nullptr);
        },
        application);
    EXPECT_TRUE(links::TheIpStack().Requests().empty());
    EXPECT_EQ(application->port(), 0u);
    EXPECT_EQ(application->lanServer(), nullptr);
    delete application;
}

TEST(ReceiverAppBaseTest, TheBuildDateIsTakenApartAsTheCompilerWritesIt) {
    struct Case {
        const char* text;
        std::int32_t year, month, day;
    };
    for (const Case& c : {Case{"Jan 26 2005", 2005, 1, 26}, Case{"Dec  4 2026", 2026, 12, 4},
                          Case{"sep 30 1999", 1999, 9, 30}, Case{"Xyz 01 2000", 2000, 12, 1}}) {
        const BuildDate date = ParseBuildDate(c.text);
        EXPECT_EQ(date.year, c.year) << c.text;
        EXPECT_EQ(date.month, c.month) << c.text;
        EXPECT_EQ(date.day, c.day) << c.text;
    }
}

}  // namespace receiver_app_base_test
}  // namespace application
