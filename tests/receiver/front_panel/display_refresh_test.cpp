// The 50 ms refresh: values stored by the receiver's setters are reported
// to the front panel once their countdown runs out, all at once when
// forced or a client asks, only saved while the remote screen is up and
// shown when it goes; the remote indicator follows remote commands; the
// sessions pass on what they collected.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "tests/receiver/device/device_fixture.h"

namespace receiver::testing {
namespace {

class DisplayRefreshTest : public DeviceTest {
protected:
    // The parameters the store reported to the front panel since the last
    // call.
    static std::vector<std::int16_t> reported() {
        std::vector<std::int16_t> parameters;
        for (paramdb::testing::Sent& sent : takeSent()) {
            const std::uint8_t method = sent.method();
            if (method == paramdb::ParameterMethod::write || method == paramdb::ParameterMethod::writeAndShow ||
                method == paramdb::ParameterMethod::show) {
                if (std::find(parameters.begin(), parameters.end(), sent.instance()) == parameters.end()) {
                    parameters.push_back(static_cast<std::int16_t>(sent.instance()));
                }
            }
        }
        return parameters;
    }
    // Reports what the start-up left pending.
    void runSettled(const std::function<void()>& body) {
        runDevice([&] {
            device.RefreshTick(1);
            takeSent();
            body();
        });
    }
};

TEST_F(DisplayRefreshTest, AValueChangedSeveralTimesIsReportedOnceAtTheFourthTick) {
    runSettled([&] {
        takeSent();
        for (const std::uint32_t f : {100'000'000u, 101'000'000u, 102'000'000u}) device.SetFrequency(f, nullptr);
        EXPECT_EQ(stored<std::uint32_t>(PAR_FREQUENCY), 102'000'000u);
        for (int tick = 1; tick <= 3; ++tick) {
            device.RefreshTick(0);
            EXPECT_TRUE(reported().empty()) << "tick " << tick;
        }
        device.RefreshTick(0);
        EXPECT_EQ(reported(), std::vector<std::int16_t>{PAR_FREQUENCY});
        device.RefreshTick(0);
        EXPECT_TRUE(reported().empty());
    });
}

TEST_F(DisplayRefreshTest, AForcedTickReportsEveryPendingValueAndNoOther) {
    runSettled([&] {
        device.SetFrequency(100'000'000, nullptr);
        device.SetAttenuator(1, nullptr);
        takeSent();
        device.RefreshTick(1);
        std::vector<std::int16_t> parameters = reported();
        std::sort(parameters.begin(), parameters.end());
        EXPECT_EQ(parameters, (std::vector<std::int16_t>{PAR_ATTENUATOR, PAR_FREQUENCY}));
        EXPECT_EQ(countdownOf(PAR_FREQUENCY), 0);
    });
}

// What the remote screen held back is shown when the panel is given back,
// by the display enabled again or by the panel asking for a screen of its
// own (LOCAL); while it stands, a client's question shows nothing either.
struct GivenBack {
    const char* how;
    void (*giveBack)(CDevice& device);
};

void PrintTo(const GivenBack& way, std::ostream* out) { *out << way.how; }

class DisplayRefreshGivenBackTest : public DisplayRefreshTest, public ::testing::WithParamInterface<GivenBack> {};

TEST_P(DisplayRefreshGivenBackTest, BehindTheRemoteScreenValuesAreSavedAndShownWhenThePanelIsBack) {
    runSettled([&] {
        device.SetDisplayEnable(1, nullptr);
        ASSERT_NE(device.IsModeBusy(), 0);
        device.SetFrequency(100'000'000, nullptr);
        takeSent();
        for (int tick = 0; tick < 4; ++tick) device.RefreshTick(0);
        EXPECT_TRUE(reported().empty());
        device.SetAttenuator(1, nullptr);
        inClientProcess([&] { device.ShowPendingNow(); });
        EXPECT_TRUE(reported().empty()) << "the remote screen shows no change";
        GetParam().giveBack(device);
        EXPECT_EQ(device.IsModeBusy(), 0);
        std::vector<std::int16_t> parameters = reported();
        std::sort(parameters.begin(), parameters.end());
        EXPECT_EQ(parameters, (std::vector<std::int16_t>{PAR_MENU_SELECTION, PAR_ATTENUATOR, PAR_FREQUENCY}));
        device.RefreshTick(1);
        EXPECT_TRUE(reported().empty()) << "shown once";
    });
}

INSTANTIATE_TEST_SUITE_P(Ways, DisplayRefreshGivenBackTest,
                         ::testing::Values(GivenBack{"DisplayEnabled", [](CDevice& d) { d.SetDisplayEnable(0, nullptr); }},
                                           GivenBack{"Local", [](CDevice& d) { d.ModeControl().ApplyMenu(kMainMenu); }}),
                         [](const ::testing::TestParamInfo<GivenBack>& way) { return std::string(way.param.how); });

TEST_F(DisplayRefreshTest, AClientsQuestionShowsWhatWaitsForItsRefresh) {
    runSettled([&] {
        device.SetFrequency(100'000'000, nullptr);
        takeSent();
        inClientProcess([&] { device.ShowPendingNow(); });
        EXPECT_EQ(reported(), std::vector<std::int16_t>{PAR_FREQUENCY});
        EXPECT_EQ(countdownOf(PAR_FREQUENCY), 0);
    });
}

TEST_F(DisplayRefreshTest, TheRemoteIndicatorGoesOffTenTicksAfterTheLastCommand) {
    runDevice([&] {
        ASSERT_EQ(device.AddSession(SessionKind::network, {}), 1);
        RecordingSession& remote = *sessionsMade[0];
        device.MarkRemoteActivity();
        std::vector<std::int64_t> indicator;
        for (int tick = 0; tick < 11; ++tick) {
            remote.heard.clear();
            device.RefreshTick(0);
            for (const Heard& h : remote.heard) {
                if (h.operation == "SetPanelIndicator") indicator.push_back(h.values[0]);
            }
            EXPECT_EQ(remote.heard.back(), (Heard{"RefreshDisplay", {kRefreshPeriodUs}, nullptr}));
        }
        std::vector<std::int64_t> expected(9, 1);
        expected.push_back(0);
        EXPECT_EQ(indicator, expected);
        EXPECT_TRUE(std::none_of(application.heard.begin(), application.heard.end(),
                                 [](const Heard& h) { return h.operation == "RefreshDisplay"; }))
            << "the application is not refreshed";
    });
}

}  // namespace
}  // namespace receiver::testing
