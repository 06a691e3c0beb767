// A session's status registers follow what other parties change, and its
// trace recording stages measured values for TRACe:DATA?: on a session of
// a real connection, driven from the receiver object's process.

#include <gtest/gtest.h>

#include <netinet/in.h>

#include <vector>

#include "platform/byteorder/byte_order.h"
#include "platform/net/host_binding.h"
#include "receiver/listener/listener_table.h"
#include "remote/listener/remote_listener.h"
#include "remote/session/lan_session.h"
#include "tests/platform/net/tcp_client.h"
#include "tests/receiver/device/device_fixture.h"

namespace remote::testing {
namespace session_notifications_test {

// Runs one session over a real loopback connection and checks what it shows afterwards.
// withSession makes the session in slot 1 and passes it to the test body, which either changes the
// device or calls the session's notification methods directly. The helpers then read back a status
// register's condition and event parts, or the bytes in a trace's ring. Recorded values go through
// a staging buffer and the output part before they reach that ring, so a test that wants a partly
// filled staging buffer calls FlushTrace before traceBytes.
constexpr std::uint16_t kLanPort = 5555;

class SessionNotificationsTest : public receiver::testing::DeviceTest {
protected:
    SessionNotificationsTest() : hostPort_(net::testing::freeHostPort()) {
        net::host::SetListenAddress(INADDR_LOOPBACK);
        net::host::MapPort(kLanPort, hostPort_);
    }
    // The port mapping is set through free functions and not held by the fixture, so it must be
    // undone here or it would carry over into the next test.
    ~SessionNotificationsTest() override { net::host::ResetBindings(); }

    // Runs `body` in the receiver object's process with one session on a
    // connection of 127.0.0.1.
    void withSession(const std::function<void(CRemoteListener&)>& body) {
        runDevice([&] {
            InstallRemoteControlLinks();
            const net::Socket listening = net::socket(net::kFamilyInternet, net::kTypeStream, 0);
            const net::SocketAddress address = net::InternetAddress(0, kLanPort);
            net::bind(listening, &address, sizeof address);
            net::listen(listening, 2);
            // The socket already listens, so the connection completes into its backlog and the
            // client can be made in the same process that accepts it afterwards.
            net::testing::TcpClient client(hostPort_);
            net::SocketAddress peer{};
            int length = sizeof peer;
            const net::Socket socket = net::accept(listening, &peer, &length);
            // Slot 1 is what the cast below reads. A failed assertion returns from this lambda
            // alone, so the body is then skipped.
            ASSERT_EQ(device.AcceptConnection(receiver::SessionKind::network,
                                              {static_cast<std::uint32_t>(socket), 0, 0, 0, 0, 0}),
                      1);
            body(*static_cast<CRemoteListener*>(receiver::GetListenerTable().slots[1]));
            client.close();
            // Closing the client only starts the end of the session. The slot is emptied while
            // this process serves its messages, so it has to keep serving until then.
            serveUntil([] { return receiver::GetListenerTable().slots[1] == nullptr; });
            net::close(listening);
        });
    }

    // Register's result is used without a null check, so the number must be that of an existing
    // register.
    static std::uint16_t condition(CRemoteListener& session, std::int32_t number) {
        return session.StatusPart().Register(static_cast<std::uint32_t>(number))->condition;
    }
    static std::uint16_t event(CRemoteListener& session, std::int32_t number) {
        return session.StatusPart().Register(static_cast<std::uint32_t>(number))->event;
    }
    // The value read is dropped on purpose: reading the event part is what clears it, while the
    // condition part stays as it was.
    static void clearEvent(CRemoteListener& session, std::int32_t number) {
        session.StatusPart().ReadRegister(static_cast<std::uint32_t>(number), kPartEvent);
    }
    // The handed-over records of a trace, once the output part has taken
    // them in.
    static std::vector<std::uint8_t> traceBytes(CRemoteListener& session, std::uint32_t trace) {
        // The output part runs in a process of its own and needs this pause to move handed-over
        // records into the ring. Reading then empties the ring, so a second call returns just what
        // has arrived since the first.
        ose::delay(20);
        receiver::CRingBuffer& ring = session.Session()->TraceBuffer(trace);
        std::vector<std::uint8_t> bytes(ring.Fill());
        ring.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return bytes;
    }

    std::uint16_t hostPort_;
};

// ---- Change notifications ----

TEST_F(SessionNotificationsTest, AChangeReachesTheOtherPartiesRegistersOnlyOnceUntilQueried) {
    withSession([&](CRemoteListener& session) {
        const std::int32_t extension = session.StatusPart().extensionRegister();
        // The last argument names the party that made the change. Passing the session itself keeps
        // its own register quiet, while nullptr stands for somebody else.
        device.SetDemodulation(1, &session);
        EXPECT_EQ(condition(session, extension) & 0x0001, 0) << "the session's own change is silent";
        device.SetDemodulation(2, nullptr);
        EXPECT_EQ(event(session, extension) & 0x0001, 0x0001);
        clearEvent(session, extension);
        // The event part was cleared but condition bit 0x0001 is still set, so this change gives
        // no transition from 0 to 1 and the event stays 0.
        device.SetDemodulation(3, nullptr);
        EXPECT_EQ(event(session, extension) & 0x0001, 0) << "still set: no new positive transition";
        // Preparing the query takes the condition bit back to 0, which is what lets the next
        // change raise the event again.
        static_cast<CLanSession*>(session.Session())->PrepareCommand(131, 1);  // DEM?
        EXPECT_EQ(condition(session, extension) & 0x0001, 0) << "the query cleared it";
        device.SetDemodulation(4, nullptr);
        EXPECT_EQ(event(session, extension) & 0x0001, 0x0001);
        EXPECT_NE(event(session, 0) & 0x01, 0) << "EXTension sums up into the status byte";
    });
}

TEST_F(SessionNotificationsTest, TenKnobStepsInOnePeriodGiveTwoNotices) {
    withSession([&](CRemoteListener& session) {
        const std::int32_t extension = session.StatusPart().extensionRegister();
        // Starts a fresh notice period, so that the first step below is reported at once.
        session.RefreshDisplay(50000);
        std::vector<std::uint16_t> seen;
        for (std::uint32_t step = 0; step < 10; ++step) {
            session.SetFrequency(100000000 + step * 1000, nullptr);
            seen.push_back(condition(session, extension) & 0x0401);
            // Clears both bits by hand after each step; otherwise the first notice would still be
            // standing and would look like a new one at the following steps.
            session.StatusPart().SetCondition(static_cast<std::uint32_t>(extension), 0x0401, false);
        }
        // The nine steps after the first were held back. The next refresh reports them together as
        // one notice, which makes the eleventh entry 0x0401 again.
        session.RefreshDisplay(50000);
        seen.push_back(condition(session, extension) & 0x0401);
        EXPECT_EQ(seen, (std::vector<std::uint16_t>{0x0401, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0401}));
    });
}

TEST_F(SessionNotificationsTest, ModesAndScanStatesKeepExactlyTheirSweepingBits) {
    withSession([&](CRemoteListener& session) {
        const std::int32_t sweeping = session.StatusPart().sweepingRegister();
        struct Step {
            std::int16_t mode;
            std::int16_t status;
            std::uint16_t bits;
        };
        // The steps run on one session and the whole register is compared, so a bit left over from
        // an earlier step fails the test. Mode 1 with status 3 gives 0x11, and going back to
        // status 0 must drop 0x01 but keep 0x10.
        const std::vector<Step> steps{{2, 0, 0x08}, {0, 0, 0x00}, {5, 0, 0x80}, {1, 3, 0x11}, {1, 0, 0x10}};
        for (const Step& step : steps) {
            session.SetOperatingMode(step.mode, nullptr);
            session.SetScanStatus(step.status, nullptr);
            EXPECT_EQ(condition(session, sweeping), step.bits) << step.mode << "/" << step.status;
        }
        // Mode 1 is still set from the last step, yet with scan status 1 bit 0x0010 must be clear
        // and 0x0100 set.
        session.SetScanStatus(1, nullptr);
        EXPECT_EQ(condition(session, kOperationRegister) & 0x0110, 0x0100) << "a built-in test runs";
        session.SetOverload(2, nullptr);
        EXPECT_EQ(condition(session, kQuestionableRegister) & 0x0200, 0);
    });
}

TEST_F(SessionNotificationsTest, AResetReturnsTheFeedsFunctionsAndConcurrency) {
    withSession([&](CRemoteListener& session) {
        // Moves the feed of trace 0, the function mask and the concurrency away from the values
        // expected after the reset, so that the reset has something to undo. Feeds 1 and 2 are not
        // touched here.
        session.SetFeedControl(kFeedAlways, &session);
        session.SetFunctions(7, &session);
        session.SetConcurrent(0);
        device.SetReset(1, nullptr);
        EXPECT_EQ((std::vector<std::uint32_t>{session.Feed(0), session.Feed(1), session.Feed(2), session.FunctionMask(),
                                              session.Concurrent()}),
                  (std::vector<std::uint32_t>{kFeedNever, kFeedNever, kFeedNever, 1, 1}));
    });
}

// ---- Trace recording ----

TEST_F(SessionNotificationsTest, ABlockOfLevelsIsHandedOverInWholeStagingBuffers) {
    withSession([&](CRemoteListener& session) {
        session.SetFeedControl(kFeedAlways, &session);
        std::vector<std::int16_t> levels(250);
        // Each level equals its index, so the first value of a hand-over tells where in the block
        // it began.
        for (std::size_t n = 0; n < levels.size(); ++n) levels[n] = static_cast<std::int16_t>(n);
        const auto address = [](const auto& v) { return reinterpret_cast<std::intptr_t>(v.data()); };
        // Lists are passed as plain addresses with 0 for an absent one, so the vectors must live
        // through the call. Of the 250 levels, two buffers of 100 go out at once, 400 bytes in
        // all, and the flush brings the other 50, starting with level 200.
        session.SendTrace(250, address(levels), 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        EXPECT_EQ(traceBytes(session, 0).size(), 200u * 2) << "two hand-overs, 50 staged";
        session.FlushTrace(nullptr);
        const std::vector<std::uint8_t> rest = traceBytes(session, 0);
        ASSERT_EQ(rest.size(), 50u * 2);
        EXPECT_EQ(byteorder::load_be16(rest.data()), 200);
    });
}

TEST_F(SessionNotificationsTest, BlockItemsBecomeRecordsOfTheSessionsFunctionsWithTheirEndMarks) {
    withSession([&](CRemoteListener& session) {
        // Mask 7 selects three functions, so a record has a 2-byte level, a 4-byte value and a
        // 2-byte strength: 8 bytes, or 16 for the two items.
        session.SetFunctions(7, &session);
        session.SetFeedControl(kFeedAlways, &session);
        std::vector<std::int16_t> levels{150, 2000};
        std::vector<std::int16_t> strengths{33, 44};
        const auto address = [](const auto& v) { return reinterpret_cast<std::intptr_t>(v.data()); };
        session.SendTrace(2, address(levels), address(strengths), 0, 0, 0, 0, 0, 0, 0, nullptr);
        session.FlushTrace(nullptr);
        const std::vector<std::uint8_t> bytes = traceBytes(session, 0);
        ASSERT_EQ(bytes.size(), 16u);
        const auto field = [&](std::size_t at, std::size_t width) {
            return width == 2 ? std::int32_t{static_cast<std::int16_t>(byteorder::load_be16(&bytes[at]))}
                              : static_cast<std::int32_t>(byteorder::load_be32(&bytes[at]));
        };
        // No list was given for the middle field, so it is filled with 9999999.
        EXPECT_EQ((std::vector<std::int32_t>{field(0, 2), field(2, 4), field(6, 2)}),
                  (std::vector<std::int32_t>{150, 9999999, 33}));
        // Level 2000 marks an end: the other two fields get marks of their own, and the strength
        // 44 passed with it does not appear.
        EXPECT_EQ((std::vector<std::int32_t>{field(8, 2), field(10, 4), field(14, 2)}),
                  (std::vector<std::int32_t>{2000, 10000000, 0x7FFF}));
    });
}

TEST_F(SessionNotificationsTest, TheSquelchFeedRecordsTheGatedSetAndStepsWithAnOpenSquelch) {
    withSession([&](CRemoteListener& session) {
        session.SetFeedControl(kFeedSquelch, &session);
        session.SetFeedLimit(kFeedSquelch, &session);
        std::vector<std::int16_t> levels{1, 2, 3};
        std::vector<std::int16_t> gated{2};
        std::vector<std::int16_t> channels{5};
        std::vector<std::uint32_t> frequencies{7000};
        const auto address = [](const auto& v) { return reinterpret_cast<std::intptr_t>(v.data()); };
        // Three levels are sent, but under the squelch feed trace 0 takes the gated set, here the
        // single level 2. Trace 1 takes channel 5 in two bytes and frequency 7000, which is
        // 0x1B58, in four.
        session.SendTrace(3, address(levels), 0, 0, 0, 1, address(gated), 0, address(channels), address(frequencies),
                          nullptr);
        // These three reports carry 0 for the squelch, so neither level 9 nor channel 6 with
        // frequency 8000 may show up in the traces.
        session.ReportLevel(9, 0, nullptr);
        session.ReportScanStep(0, nullptr);
        session.ReportScanFlags(6, 8000, 0, nullptr);
        session.FlushTrace(nullptr);
        EXPECT_EQ(traceBytes(session, 0), (std::vector<std::uint8_t>{0, 2}));
        EXPECT_EQ(traceBytes(session, 1), (std::vector<std::uint8_t>{0, 5, 0, 0, 0x1B, 0x58}));
    });
}

// Steps alone (no value report in between) never write over a full ring.
TEST_F(SessionNotificationsTest, StepsBeyondTheStagingRingAreHandedOverFirst) {
    withSession([&](CRemoteListener& session) {
        session.SetFeedControl(kFeedAlways, &session);
        // The report alone adds no record. Each step below records the level it left behind, hence
        // 150 records and not 151.
        session.ReportLevel(5, 1, nullptr);
        for (int step = 0; step < 150; ++step) session.ReportScanStep(1, nullptr);
        session.FlushTrace(nullptr);
        EXPECT_EQ(traceBytes(session, 0).size(), 150u * 2);
    });
}

TEST_F(SessionNotificationsTest, InitiateEmptiesWhatIsStagedAndHeld) {
    withSession([&](CRemoteListener& session) {
        session.SetFeedControl(kFeedAlways, &session);
        session.ReportLevel(5, 1, nullptr);
        session.ReportScanStep(1, nullptr);
        session.FlushTrace(nullptr);
        session.ReportScanStep(1, nullptr);
        // Gives the output part time to take in the flushed record, so that Initiate meets one
        // record in the ring and another still staged. The flush after it would bring out a staged
        // record that had survived.
        ose::delay(20);
        session.Initiate(0, nullptr);
        session.FlushTrace(nullptr);
        EXPECT_TRUE(traceBytes(session, 0).empty());
    });
}

TEST_F(SessionNotificationsTest, APanoramaLargerThanTheRingIsCutToIt) {
    withSession([&](CRemoteListener& session) {
        // Despite its name, QueryFeed sets a feed here, the one that governs the panorama in trace
        // 2.
        session.QueryFeed(kFeedAlways, &session);
        std::vector<std::int16_t> values(1500, -12);
        session.ReportPanorama(1500, reinterpret_cast<std::intptr_t>(values.data()), 0, nullptr);
        // The ring has room for 1229 values of two bytes, so 271 of the 1500 are dropped. This
        // read also empties it, so the check below sees the second report alone.
        EXPECT_EQ(traceBytes(session, 2).size(), 1229u * 2);
        session.QueryFeed(kFeedSquelch, &session);
        session.ReportPanorama(1500, reinterpret_cast<std::intptr_t>(values.data()), 0, nullptr);
        EXPECT_TRUE(traceBytes(session, 2).empty()) << "only ALWays records the panorama";
    });
}

}  // namespace session_notifications_test
}  // namespace remote::testing
