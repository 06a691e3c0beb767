// The output part of a session: response messages assembled from units,
// the held trace output that keeps trace queries of one message together,
// discarded responses, and the trace buffers' limits, counts and clearing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/remote/session/session_fixture.h"

namespace remote::testing {
namespace {

using Messages = std::vector<std::string>;

TEST_F(SessionTest, AMessageWithoutAQueryWritesNothingAtAll) {
    session.EndResponse();
    EXPECT_EQ(session.messages, Messages{});
}

TEST_F(SessionTest, JoinsTheUnitsOfOneMessageAndSaysMessageAvailableMeanwhile) {
    session.BeginResponse();
    session.Respond("100000000", 9);
    EXPECT_EQ(statusByte() & kMessageAvailable, kMessageAvailable);
    session.BeginResponse();
    session.Respond("15000", 5);
    session.RespondMore("0", 1);
    session.EndResponse();
    EXPECT_EQ(session.messages, Messages{"100000000;150000"});
    EXPECT_EQ(statusByte() & kMessageAvailable, 0);
}

TEST_F(SessionTest, DropsADiscardedResponseAndWritesNothingAtItsEnd) {
    session.BeginResponse();
    session.Respond("12", 2);
    session.DiscardResponse();
    EXPECT_EQ(statusByte() & kMessageAvailable, 0);
    session.EndResponse();
    EXPECT_EQ(session.messages, Messages{});
}

// MTRACE and ITRACE queried in one message go out in one go when the
// second arrives; a unit that follows a held trace comes after it.
TEST_F(SessionTest, KeepsTheTracesOfOneMessageTogetherAndInTheOrderOfTheQueries) {
    addMeasurementRecords(0x1, {{452}}, {2});
    addScanSteps({{3, 100000000}});
    session.BeginResponse();
    session.SendTrace(kTraceMtrace, 1, 0);
    session.SendTrace(kTraceItrace, 1, 0);
    session.EndResponse();
    addMeasurementRecords(0x1, {{17}}, {2});
    session.BeginResponse();
    session.SendTrace(kTraceMtrace, 1, 0);
    session.Respond("0", 1);
    session.EndResponse();
    EXPECT_EQ(session.messages, (Messages{"45.2;3,100000000", "1.7;0"}));
}

// The first MTRACE query is written when the second arrives; the second
// at the end, with the records that came in between.
TEST_F(SessionTest, WritesTwoQueriesOfOneTraceWithTheRecordsOfTheirMoments) {
    addMeasurementRecords(0x1, {{10}}, {2});
    session.BeginResponse();
    session.SendTrace(kTraceMtrace, 1, 0);
    addMeasurementRecords(0x1, {{20}}, {2});
    session.SendTrace(kTraceMtrace, 1, 0);
    addMeasurementRecords(0x1, {{30}}, {2});
    session.EndResponse();
    EXPECT_EQ(session.messages, Messages{"1.0,2.0;3.0"});
}

TEST_F(SessionTest, ClearsOneTraceOrAllThree) {
    addMeasurementRecords(0x1, {{1}}, {2});
    addScanSteps({{1, 1}});
    addPanorama({1});
    session.ClearTrace(kTraceItrace);
    EXPECT_EQ(session.TraceBuffer(kTraceItrace).Fill(), 0u);
    EXPECT_EQ(session.TraceBuffer(kTraceMtrace).Fill(), 2u);
    session.ClearTrace(7);
    for (std::uint32_t trace = 0; trace < kTraceCount; ++trace) EXPECT_EQ(session.TraceBuffer(trace).Fill(), 0u);
}

// The buffers take their record sizes from the first records moved in.
TEST_F(SessionTest, SetsAndAnswersFillLimitsAndPoints) {
    addScanSteps({});
    addPanorama({});
    session.SetTraceLimit(kTraceItrace, 50);
    EXPECT_EQ(session.TraceBuffer(kTraceItrace).Watermark(), 6144);
    session.SetTraceLimit(kTraceIfpan, 33);
    EXPECT_EQ(session.TraceBuffer(kTraceIfpan).Watermark(), 812);  // ceil(405.57) values
    session.SetTraceLimit(5, 10);
    addPanorama(std::vector<std::int16_t>(1229, 0));
    session.BeginResponse();
    session.QueryTraceLimit(kTraceItrace);
    session.QueryTraceLimit(kTraceIfpan);
    session.QueryTracePoints(kTraceIfpan, -1);
    session.QueryTracePoints(kTraceIfpan, 0);
    session.QueryTracePoints(kTraceMtrace, 1);
    session.EndResponse();
    EXPECT_EQ(session.messages, Messages{"50;33;1229;0;2048"});
}

TEST_F(SessionTest, ReportsAUnitThatDoesNotFitTheResponseAsQueryDeadlocked) {
    session.LimitBuffer(8);
    session.BeginResponse();
    session.Respond("1234", 4);
    session.Respond("56789", 5);
    session.Respond("567", 3);
    session.EndResponse();
    EXPECT_EQ(session.messages, Messages{"1234;567"});
    char error[kErrorResponseSize];
    bool tooSmall = false;
    status.PopError(error, sizeof error, tooSmall);
    EXPECT_STREQ(error, "-430,\"Query DEADLOCKED\"");
}

}  // namespace
}  // namespace remote::testing
