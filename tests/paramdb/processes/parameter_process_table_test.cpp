// Checks the ROM process table: the checks the engine makes when it installs
// the processes, its agreement with the drains of the receiver parameter
// table, and the totals of every kind of process.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "data/parameters/parameter_process_table.h"
#include "data/parameters/receiver_parameter_table.h"
#include "kernel/core/call_message.h"

namespace paramdb {
namespace {

const ProcessDescriptor& process(std::int16_t number) {
    return romdata::kParameterProcessTable[static_cast<std::size_t>(number)];
}

bool isValueBody(ProcessBody body) {
    return body == ProcessBody::simulateValueNoResponse || body == ProcessBody::simulateValue ||
           body == ProcessBody::simulateQuery || body == ProcessBody::control;
}

TEST(ParameterProcessTable, PassesTheInstallChecks) {
    for (std::int16_t p = 0; p < kProcessCount; ++p) {
        const ProcessDescriptor& d = process(p);
        EXPECT_EQ(d.number, p);
        if (d.staticWaitMessage != nullptr) {
            EXPECT_EQ(kernel::callMessageAt(kernel::dataAddressOf(*d.staticWaitMessage)).instance, p);
        }
    }
}

// Every drain process is named by exactly one drain, and runs the body for
// that drain's events on the drain's parameter.
TEST(ParameterProcessTable, EveryDrainProcessServesTheParameterWhoseDrainNamesIt) {
    std::map<std::int16_t, int> namings;
    const auto expect = [&namings](const Drain& drain, std::int16_t parameter, bool (*fits)(ProcessBody)) {
        if (isNone(drain)) {
            return;
        }
        ASSERT_EQ(drain.drainClass, DrainClass::Process);
        ++namings[drain.instance];
        const ProcessDescriptor& d = process(drain.instance);
        EXPECT_EQ(d.settings.parameter, parameter) << drain.instance;
        EXPECT_TRUE(fits(d.body)) << drain.instance;
    };
    for (const UserParameterDescriptor& parameter : romdata::kReceiverParameterTable) {
        const auto number = static_cast<std::int16_t>(parameter.number);
        expect(parameter.valueDrain, number, isValueBody);
        expect(parameter.limitDrain, number,
               [](ProcessBody b) { return b == ProcessBody::simulateLimitEventNumericValue; });
        expect(parameter.checkDrain, number,
               [](ProcessBody b) { return b == ProcessBody::simulateCheckEventNumericValue; });
    }
    EXPECT_EQ(namings.size(), static_cast<std::size_t>(kDrainProcessCount));
    for (const auto& [drainProcess, count] : namings) {
        EXPECT_EQ(count, 1) << drainProcess;
    }
}

TEST(ParameterProcessTable, CountsEveryKindOfProcess) {
    std::map<ProcessBody, int> bodies;
    for (const ProcessDescriptor& d : romdata::kParameterProcessTable) {
        ++bodies[d.body];
    }
    EXPECT_EQ(bodies[ProcessBody::simulateValueNoResponse], 113);
    EXPECT_EQ(bodies[ProcessBody::simulateValue], 74);
    EXPECT_EQ(bodies[ProcessBody::simulateLimitEventNumericValue], 33);
    EXPECT_EQ(bodies[ProcessBody::simulateCheckEventNumericValue], 33);
    EXPECT_EQ(bodies[ProcessBody::control], 5);
    EXPECT_EQ(bodies[ProcessBody::simulateQuery], 1);
    const ProcessBody systemBodies[] = {ProcessBody::simulateCompleteStartup, ProcessBody::simulateReset,
                                        ProcessBody::simulateSetDef, ProcessBody::simulateShutDown,
                                        ProcessBody::simulateError};
    for (std::int16_t p = kStartupCompleteProcess; p <= kErrorProcess; ++p) {
        EXPECT_EQ(process(p).body, systemBodies[p - kStartupCompleteProcess]);
        EXPECT_EQ(process(p).settings.parameter, -6);
    }
}

// A process driven by a control process gets its queue events; only the
// generating body takes them, so only generating processes name one, and
// every one of them names a control process.
TEST(ParameterProcessTable, OnlyGeneratingProcessesAreDrivenByControlProcesses) {
    std::map<std::int16_t, int> driven;
    for (const ProcessDescriptor& d : romdata::kParameterProcessTable) {
        const std::int16_t control = d.settings.controlProcess;
        EXPECT_EQ(control != -6, d.body == ProcessBody::simulateValue) << d.number;
        if (control != -6) {
            EXPECT_EQ(process(control).body, ProcessBody::control) << d.number;
            ++driven[control];
        }
    }
    EXPECT_EQ(driven, (std::map<std::int16_t, int>{{95, 1}, {97, 1}, {137, 1}, {232, 53}, {233, 18}}));
}

TEST(ParameterProcessTable, CarriesTheLimitsAndModesOfItsBodies) {
    EXPECT_EQ(process(54).settings.lowLimit, 10000);
    EXPECT_EQ(process(55).settings.highLimit, 3000000000.0);
    EXPECT_EQ(process(29).settings.lowLimit, -30);
    EXPECT_EQ(process(29).settings.mode, 0);
    EXPECT_EQ(process(0).settings.highLimit, 36);
    EXPECT_EQ(process(0).settings.mode, 0x1);
    EXPECT_EQ(process(96).settings.mode, 0x5);
    EXPECT_EQ(process(96).settings.controlProcess, 97);
    EXPECT_EQ(process(238).settings.mode, 0x2);
    EXPECT_EQ(process(2).body, ProcessBody::simulateValueNoResponse);
}

}  // namespace
}  // namespace paramdb
