// Character data as a session executes it against the receiver object:
// limits, steps and infinities, switches and enumerations, the FORMat
// settings, the TRACe commands and their UDP subscriptions; the limit,
// trace and self-test queries; and the diagnostic listings of the fitted
// modules' test points.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/byteorder/byte_order.h"
#include "receiver/device_only/test_point_list.h"
#include "remote/responses/fixed_point_text.h"
#include "remote/udp_trace/udp_trace_request.h"
#include "tests/remote/executor/session_rig.h"

namespace remote::testing {
namespace character_data_test {

using receiver::CDevice;
using Strings = std::vector<std::string>;

// Feeds SCPI messages to a session rig on the running receiver object and compares what comes
// back: the device's getters for settings, the joined response text for queries, and the error
// queue for refusals. Reading the queue also empties it, so each check sees what was queued since
// the previous one. The UDP tests have the receiver object create a sender that records decoded
// requests and is reached through a global pointer. The listing tests swap in a fake test point
// finder, which has to be reset to null afterwards because it outlives the test.
class CharacterDataTest : public ExecutorTest {};

// ---- Settings ----

struct SettingCase {
    std::string message;
    // Reads the setting back from the receiver object itself, so a case passes only if the value
    // got through parser and executor to the device.
    std::function<std::int64_t(const CDevice&)> read;
    // A function, not a constant, because limits such as GetMaxFrequency come from the device. It
    // is evaluated after the message has run.
    std::function<std::int64_t(const CDevice&)> expected;
};

// Infinity takes one value of its own. For SWE:COUN the device's maximum stands for INF, so MAX
// must land one below it. For DISP:BRIG:DWEL the stored 0 stands for INF and MAX gives the same 0,
// while MIN gives 1.
TEST_F(CharacterDataTest, LimitsCountsAndKeywordsReachTheReceiverObject) {
    const std::vector<SettingCase> cases = {
        {"FREQ MAX", [](const CDevice& d) { return d.GetFrequency(); }, [](const CDevice& d) { return d.GetMaxFrequency(); }},
        {"FREQ MIN", [](const CDevice& d) { return d.GetFrequency(); }, [](const CDevice& d) { return d.GetMinFrequency(); }},
        {"SYST:AUD:VOL MAX", [](const CDevice& d) { return d.GetAudioVolume(); }, [](const CDevice& d) { return d.GetMaxAudioVolume(); }},
        {"SYST:BEEP:VOL MIN", [](const CDevice& d) { return d.GetBeeper(); }, [](const CDevice& d) { return d.GetMinBeeper(); }},
        {"SWE:COUN MAX", [](const CDevice& d) { return d.GetFscanCount(nullptr); },
         [](const CDevice& d) { return d.GetMaxFscanCount() - 1; }},
        {"SWE:COUN INF", [](const CDevice& d) { return d.GetFscanCount(nullptr); },
         [](const CDevice& d) { return d.GetMaxFscanCount(); }},
        {"SWE:DWEL MAX", [](const CDevice& d) { return d.GetFscanDwell(nullptr); },
         [](const CDevice& d) { return d.GetMaxFscanDwell(); }},
        {"DISP:BRIG:DWEL MIN", [](const CDevice& d) { return d.GetIlluminationOffTime(); }, [](const CDevice&) { return 1; }},
        {"DISP:BRIG:DWEL INF", [](const CDevice& d) { return d.GetIlluminationOffTime(); }, [](const CDevice&) { return 0; }},
        {"DISP:BRIG:DWEL MAX", [](const CDevice& d) { return d.GetIlluminationOffTime(); }, [](const CDevice&) { return 0; }},
        {"ROUT:SEL MAX", [](const CDevice& d) { return d.GetAntennaNumber(); }, [](const CDevice& d) { return d.GetMaxAntennaNumber(); }},
        {"DEM USB", [](const CDevice& d) { return d.GetDemodulation(); }, [](const CDevice&) { return 4; }},
        {"DET POS", [](const CDevice& d) { return d.GetDetector(); }, [](const CDevice&) { return 1; }},
        {"FREQ:MODE SWE", [](const CDevice& d) { return d.GetOperatingMode(); }, [](const CDevice&) { return 2; }},
        {"INP:ATT:MODE LOWD", [](const CDevice& d) { return d.GetRfMode(); }, [](const CDevice&) { return 2; }},
        {"INP:ATT:AUTO ON", [](const CDevice& d) { return d.GetAttenuator(); }, [](const CDevice&) { return 2; }},
        {"OUTP:SQU:CONT MEM", [](const CDevice& d) { return d.GetSquelchControl(); }, [](const CDevice&) { return 1; }},
        {"OUTP:SQU:CONT NONE", [](const CDevice& d) { return d.GetSquelchControl(); }, [](const CDevice&) { return 0; }},
        {"MEAS:MODE PER", [](const CDevice& d) { return d.GetMeasureMode(); }, [](const CDevice&) { return 1; }},
        {"MEAS:TIME MAX", [](const CDevice& d) { return d.GetMeasureTime(); }, [](const CDevice& d) { return d.GetMaxMeasureTime(); }},
    };
    // One rig runs all rows, so settings pile up from row to row. OUTP:SQU:CONT NONE, for example,
    // is checked against the 1 that the MEM row before it left behind.
    withSession([&](SessionRig& rig) {
        for (const SettingCase& c : cases) {
            // A setting brings no response unit, so the joined answer has to be empty.
            EXPECT_EQ(rig.ask(c.message), "") << c.message;
            EXPECT_EQ(rig.errors(), Strings{}) << c.message;
            EXPECT_EQ(c.read(device), c.expected(device)) << c.message;
        }
    });
}

// Frequency steps in one message build on each other although nothing has been applied yet: 100
// MHz plus two steps of 12.5 kHz is 100025000 Hz. Span steps do not add up: two DOWNs in one
// message move the index by one.
TEST_F(CharacterDataTest, StepsAddUpInOneMessageAndTheSpanStepsOnce) {
    withSession([&](SessionRig& rig) {
        rig.ask("FREQ 100 MHZ;:FREQ:STEP 12.5 KHZ");
        rig.ask("FREQ UP;FREQ UP");
        EXPECT_EQ(device.GetFrequency(), 100025000u);
        rig.ask("FREQ DOWN");
        EXPECT_EQ(device.GetFrequency(), 100012500u);
        const std::int32_t span = device.GetSpanIndex();
        rig.ask("FREQ:SPAN DOWN;:FREQ:SPAN DOWN");
        EXPECT_EQ(device.GetSpanIndex(), span - 1);
        // This step up returns to the starting span without an error and the next one is refused,
        // so the test relies on the device starting at its widest span.
        rig.ask("FREQ:SPAN UP");
        EXPECT_EQ(device.GetSpanIndex(), span);
        EXPECT_EQ(rig.errors(), Strings{});
        rig.ask("FREQ:SPAN UP");
        EXPECT_EQ(rig.errors(), Strings{"-222,\"Data out of range;Value too high\""}) << "beyond the widest span";
    });
}

// Stepping past either end must queue an error and leave the index alone; it neither wraps nor
// clamps silently. The two ends differ only in the detail text, too low against too high.
TEST_F(CharacterDataTest, TheBandwidthStepsThroughItsTableAndStopsAtItsEnds) {
    withSession([&](SessionRig& rig) {
        rig.ask("BAND MIN");
        const std::int32_t narrowest = device.GetBandwidthIndex();
        rig.ask("BAND DOWN");
        EXPECT_EQ(rig.errors(), Strings{"-222,\"Data out of range;Value too low\""});
        EXPECT_EQ(device.GetBandwidthIndex(), narrowest);
        rig.ask("BAND UP");
        EXPECT_EQ(rig.errors(), Strings{});
        // The expected neighbour comes from the bandwidth table itself, so the test holds whatever
        // bandwidths the table contains.
        EXPECT_EQ(device.GetBandwidthIndex(), receiver::IfBandwidthTable->NextUp(narrowest, nullptr));
        rig.ask("BAND MAX");
        // The queue is read once for both messages, so BAND MAX must itself pass without an error
        // for the single expected entry to match.
        rig.ask("BAND UP");
        EXPECT_EQ(rig.errors(), Strings{"-222,\"Data out of range;Value too high\""});
    });
}

// BITA suffixes count from 1, so BITA3 has the value 4 and BITA8 the value 128. Starting at 129
// (128 + 1), switching bit 3 on gives 133, and switching bit 8 off then leaves 5.
TEST_F(CharacterDataTest, AnAuxiliaryBitKeepsTheOtherBits) {
    withSession([&](SessionRig& rig) {
        rig.ask("OUTP:BYTA 129");
        rig.ask("OUTP:BITA3 ON");
        EXPECT_EQ(device.GetAuxByte(), 129 | 4);
        rig.ask("OUTP:BITA8 OFF");
        EXPECT_EQ(device.GetAuxByte(), 1 | 4);
    });
}

// Shared by two tests that read error differently: the settings test compares it with the whole
// queue text, the query test holds just the code, such as "-141", and converts it with std::stoi.
struct RefusalCase {
    std::string message;
    std::string error;
};

// The expected queue is a one-element list, so a command that reports its refusal twice fails as
// well. Most texts repeat the refused command after the semicolon, but the -222 for TRAC:FEED:CONT
// IFPAN,SQU comes without that detail.
TEST_F(CharacterDataTest, RefusesCharacterDataTheCommandDoesNotTake) {
    const std::vector<RefusalCase> cases = {
        {"SYST:AUD:VOL UP", "-141,\"Invalid character data;SYST:AUD:VOL UP\""},
        {"SYST:AUD:BAL DOWN", "-141,\"Invalid character data;SYST:AUD:BAL DOWN\""},
        {"OUTP:SQU:CONT JOB", "-141,\"Invalid character data;OUTP:SQU:CONT JOB\""},
        {"OUTP:BITA9 ON", "-114,\"Header suffix out of range;OUTP:BITA9 ON\""},
        {"OUTP2:BITA ON", "-114,\"Header suffix out of range;OUTP2:BITA ON\""},
        {"SYST:COMM:SER:BYT ON", "-221,\"Settings conflict;SYST:COMM:SER:BYT ON\""},
        {"TRAC:FEED:CONT MTRACE", "-109,\"Missing parameter;TRAC:FEED:CONT MTRACE\""},
        {"TRAC:FEED:CONT SSTART,ALW", "-141,\"Invalid character data;TRAC:FEED:CONT SSTART,ALW\""},
        {"TRAC:FEED:CONT IFPAN,SQU", "-222,\"Data out of range\""},
        {"TRAC:LIM MTRACE,MAX,MAX", "-108,\"Parameter not allowed;TRAC:LIM MTRACE,MAX,MAX\""},
        {"TRAC SSTART", "-109,\"Missing parameter;TRAC SSTART\""},
        {"TRAC MTRACE,5", "-141,\"Invalid character data;TRAC MTRACE,5\""},
    };
    withSession([&](SessionRig& rig) {
        for (const RefusalCase& c : cases) {
            rig.ask(c.message);
            EXPECT_EQ(rig.errors(), Strings{c.error}) << c.message;
        }
    });
}

// Every setting of a program message is checked before any takes effect:
// one the executor refuses leaves the others unapplied, before and after
// it, and is reported once.
TEST_F(CharacterDataTest, ARefusedSettingLeavesTheWholeMessageUnapplied) {
    // Each message holds one refused setting among valid ones, placed in the middle or at the end,
    // so both settings already accepted and settings still to come are covered.
    const Strings messages = {
        "FREQ 90 MHZ;:OUTP:SQU:CONT JOB;:DEM AM",
        "DEM AM;:FREQ 90 MHZ;:OUTP:BITA9 ON",
        "FREQ 90 MHZ;:SYST:BEEP:VOL 2;:DEM AM",
        "FREQ 90 MHZ;:SYST:AUD:VOL UP;:DEM AM",
    };
    withSession([&](SessionRig& rig) {
        for (const std::string& message : messages) {
            // Puts back a baseline that differs from what the refused message asks for, 80 MHz
            // against 90 MHz and FM (0) against AM, so a partly applied message shows up in either
            // getter.
            rig.ask("FREQ 80 MHZ;:DEM FM");
            rig.ask(message);
            EXPECT_EQ(rig.errors().size(), 1u) << message;
            EXPECT_EQ(device.GetFrequency(), 80000000u) << message;
            EXPECT_EQ(device.GetDemodulation(), 0) << message;
        }
        // A refusal must not stick: whatever blocked the last message has to be cleared by the
        // time the next one starts.
        rig.ask("FREQ 95 MHZ");
        EXPECT_EQ(device.GetFrequency(), 95000000u) << "the next message is applied again";
    });
}

TEST_F(CharacterDataTest, FormatSettingsChangeThisSessionsAnswers) {
    withSession([&](SessionRig& rig) {
        EXPECT_EQ(rig.ask("*ESE 32;*ESE?"), "32");
        // The format change already applies to the query later in the same message, so the answer
        // turns from decimal to the #H form at once.
        EXPECT_TRUE(rig.ask("FORM:SREG HEX;*ESE?").starts_with("#H"));
        // SWAP, PACK and ASC are each stored as 0 in their own field. Zero therefore means swapped
        // or packed in four of the fields but plain decimal in statusRegister.
        rig.ask("FORM:SREG ASC;:FORM:BORD SWAP;:FORM PACK;:FORM:MEM PACK;:FORM:DIAG:MON PACK");
        const FormatSettings& formats = rig.executor.Formats();
        EXPECT_EQ(formats.byteOrder, 0);
        EXPECT_EQ(formats.data, 0);
        EXPECT_EQ(formats.memory, 0);
        EXPECT_EQ(formats.monitor, 0);
        EXPECT_EQ(formats.statusRegister, 0);
    });
}

// ---- UDP trace subscriptions ----

// A trace sender that keeps the subscription requests it is given.
class SubscriptionSender : public receiver::testing::QuietTraceSender {
public:
    // Decodes the record at once and keeps the result by value, so the tests can look at requests
    // after the call without depending on the record's storage.
    void ApplyRequest(const std::uint8_t* record, std::intptr_t) override {
        requests.push_back(DecodeUdpTraceRequest(record));
    }
    std::vector<UdpTraceRequest> requests;
};

// Borrowed pointer: set when the receiver object calls the factory in SetUp and cleared in
// TearDown. It is valid only while that receiver object lives, so use it inside withSession.
SubscriptionSender* subscriptions = nullptr;

class UdpSubscriptionTest : public CharacterDataTest {
protected:
    void SetUp() override {
        CharacterDataTest::SetUp();
        // Comes after the base set-up, so these links are the last ones set before withSession
        // runs the device.
        receiver::SetRemoteControlLinks({makeSession,
                                         [](CDevice&) -> receiver::CUdpTraceSender* {
                                             subscriptions = new SubscriptionSender;
                                             return subscriptions;
                                         },
                                         nullptr});
    }
    void TearDown() override {
        CharacterDataTest::TearDown();
        // The sender belongs to the receiver object, so the pointer is dropped here and cannot
        // carry over into the next test.
        subscriptions = nullptr;
    }

    // TRACe:UDP:<command> "10.0.0.7",<port>,<tags...>: the address as the
    // string data leaves it, then the port and the tags as the parser
    // hands them over.
    static void subscribe(SessionRig& rig, std::int16_t id, const char* port, const std::vector<std::uint32_t>& tags,
                          Strings& errors) {
        rig.executor.StartUdpTraceRequest(0x0A000007);
        std::array<std::uint16_t, kSuffixEntries> suffixes{1, 1, 1, 1, 0};
        std::string number = port;
        receiver::StatusRecord result{};
        // The port is parameter 2 and is passed with the separator that follows it: a comma if
        // tags come next, a line feed if it ends the message. The executor needs this to tell a
        // complete command from one with missing or surplus parameters.
        rig.executor.ExecuteNumeric(id, suffixes.data(), 2, number.data(), 0, 0, 0, tags.empty() ? '\n' : ',', result);
        errors.push_back(std::to_string(result.errorIndex));
        for (std::size_t i = 0; i < tags.size(); ++i) {
            // Tags take the positions from 3 on. With two tags the calls are position 3 with a
            // comma, then position 4 with a line feed.
            rig.executor.ExecuteSetting(id, suffixes.data(), static_cast<std::uint16_t>(3 + i), 0, tags[i], 0,
                                        i + 1 == tags.size() ? '\n' : ',', result);
            errors.push_back(std::to_string(result.errorIndex));
        }
        // Adds one last entry for the commit, so a call leaves one entry for the port, one per tag
        // and one for the commit, in that order. The tests index into errors on that basis.
        errors.push_back(std::to_string(rig.executor.Commit().errorIndex));
    }

    // Made, and owned, by the receiver object.
    static SubscriptionSender& sender() { return *subscriptions; }
};

// The ids select the command, as the decoded requests show: 94 switches tags on for an address, 99
// switches default tags off, and 93 deletes one address and port.
TEST_F(UdpSubscriptionTest, TheCommandsFillTheRequestThatReachesTheTraceSender) {
    withSession([&](SessionRig& rig) {
        device.SetEquipmentFlags(1, 3, nullptr);
        Strings errors;
        subscribe(rig, 94, "5555", {UdpTraceTag::ifpan, UdpTraceTag::audio}, errors);
        subscribe(rig, 99, "6000", {UdpTraceTag::cw}, errors);
        subscribe(rig, 93, "5555", {}, errors);
        rig.ask("TRAC:UDP:DEL ALL");
        // Nine entries from three calls: two tags give 4, one tag gives 3 and no tags give 2. All
        // of them must be 0, meaning no error.
        EXPECT_EQ(errors, Strings(9, "0"));
        ASSERT_EQ(sender().requests.size(), 4u);
        const UdpTraceRequest& tags = sender().requests[0];
        EXPECT_EQ(tags.address, 0x0A000007u);
        EXPECT_EQ(tags.port, 5555);
        EXPECT_EQ(tags.tags, UdpTraceTag::ifpan | UdpTraceTag::audio);
        EXPECT_EQ((std::vector<int>{tags.deleteDestination, tags.defaultDestination, tags.tagRequest, tags.on}),
                  (std::vector<int>{0, 0, 1, 1}));
        const UdpTraceRequest& defaultOff = sender().requests[1];
        EXPECT_EQ(defaultOff.tags, UdpTraceTag::cw) << "a new address starts without the tags of the last";
        EXPECT_EQ((std::vector<int>{defaultOff.defaultDestination, defaultOff.tagRequest, defaultOff.on}),
                  (std::vector<int>{1, 1, 0}));
        // Deleting one destination keeps its port and leaves all at 0, while DEL ALL sets all and
        // carries no tags.
        EXPECT_EQ((std::vector<int>{sender().requests[2].deleteDestination, sender().requests[2].all, sender().requests[2].port}),
                  (std::vector<int>{1, 0, 5555}));
        EXPECT_EQ((std::vector<int>{sender().requests[3].deleteDestination, sender().requests[3].all, sender().requests[3].tags}),
                  (std::vector<int>{1, 1, 0}));
    });
}

TEST_F(UdpSubscriptionTest, APortInTheWrongPlaceIsAnInvalidSeparator) {
    withSession([&](SessionRig& rig) {
        device.SetEquipmentFlags(1, 3, nullptr);
        Strings errors;
        subscribe(rig, 94, "5555", {}, errors);  // tags missing after the port
        subscribe(rig, 93, "5555", {UdpTraceTag::cw}, errors);  // nothing may follow DELete's port
        // The first call has no tags and leaves two entries, port and commit, so the second call's
        // port result is at index 2. These are error indexes from the status record, not SCPI
        // codes, and both ports must fail on their separator.
        EXPECT_EQ(errors[0], "4");
        EXPECT_EQ(errors[2], "4");
        EXPECT_TRUE(sender().requests.empty());
    });
}

// A port is sixteen bits: a number beyond them is refused, never cut to
// another port, and the command queues nothing.
TEST_F(UdpSubscriptionTest, APortBeyondSixteenBitsIsOutOfRange) {
    withSession([&](SessionRig& rig) {
        device.SetEquipmentFlags(1, 3, nullptr);
        // Cut to sixteen bits these would look like ordinary ports: 85536 would become 20000,
        // 70000 would become 4464, and 65536 and 131072 would both become 0. The four commands
        // cover flags, tags, delete and the default form.
        for (const char* refused : {"TRAC:UDP:FLAG \"127.0.0.1\",85536,\"VOLT:AC\"", "TRAC:UDP:TAG \"127.0.0.1\",65536,CW",
                                    "TRAC:UDP:DEL \"127.0.0.1\",70000", "TRAC:UDP:DEF:TAG \"127.0.0.1\",131072,CW"}) {
            rig.ask(refused);
            EXPECT_EQ(rig.firstError(), -222) << refused;
        }
        EXPECT_TRUE(sender().requests.empty());
        // The largest sixteen-bit value must still be accepted, which pins the limit between 65535
        // and 65536.
        rig.ask("TRAC:UDP:TAG \"127.0.0.1\",65535,CW");
        EXPECT_EQ(rig.firstError(), 0);
        ASSERT_EQ(sender().requests.size(), 1u);
        EXPECT_EQ(sender().requests[0].port, 65535);
    });
}

// The whole command as a session sends it: the address as string data,
// the port, and flag names (measurement functions and option flags alike);
// only flag names follow the port of a FLAG command, and a loose address
// or a name that is no flag refuses the command.
TEST_F(UdpSubscriptionTest, AFlagCommandTakesItsAddressAndFlagNamesAsStrings) {
    withSession([&](SessionRig& rig) {
        device.SetEquipmentFlags(1, 3, nullptr);
        rig.ask("TRAC:UDP:FLAG \"10.0.0.7\",5555,\"CHAN\",\"SQU\"");
        EXPECT_EQ(rig.firstError(), 0);
        ASSERT_EQ(sender().requests.size(), 1u);
        const UdpTraceRequest& flags = sender().requests[0];
        EXPECT_EQ(flags.address, 0x0A000007u);
        EXPECT_EQ(flags.port, 5555);
        // The two names arrive as one mask, a single bit for each, combined with OR.
        EXPECT_EQ(flags.flags, 0x00010000u | 0x40000000u);
        EXPECT_EQ((std::vector<int>{flags.deleteDestination, flags.tagRequest, flags.on}), (std::vector<int>{0, 0, 1}));
        // Three separate reasons for the same -151: an address of only three numbers, a name that
        // is no flag, and a valid flag name given to a TAG command.
        for (const char* refused : {"TRAC:UDP:FLAG \"10.0.0\",5555,\"CHAN\"", "TRAC:UDP:FLAG \"10.0.0.7\",5555,\"FREQ\"",
                                    "TRAC:UDP:TAG \"10.0.0.7\",5555,\"CHAN\""}) {
            rig.ask(refused);
            EXPECT_EQ(rig.firstError(), -151) << refused;
        }
        // Still just the accepted command's request. The flags reference above points into this
        // vector, so it must not be used after another request has been added, as growth may move
        // the elements.
        EXPECT_EQ(sender().requests.size(), 1u);
    });
}

// The measurement functions a datagram carries are flags as well, for
// every FLAG command and its DEFault form.
TEST_F(UdpSubscriptionTest, MeasurementFunctionNamesAreFlags) {
    withSession([&](SessionRig& rig) {
        device.SetEquipmentFlags(1, 3, nullptr);
        // The names of a command combine into one mask, and the OFF forms change only the on
        // field. The last row gives a long, lower-case name with a leading sense node, which must
        // select the same bit as VOLT:AC.
        const struct {
            const char* command;
            std::uint32_t flags;
            int on;
        } cases[] = {
            {"TRAC:UDP:FLAG \"10.0.0.7\",5555,\"VOLT:AC\",\"FSTR\"", 0x00000001u | 0x00000004u, 1},
            {"TRAC:UDP:FLAG:OFF \"10.0.0.7\",5555,\"AM\",\"FREQ:OFFS\",\"BAND\"", 0x00000008u | 0x00000002u | 0x400u, 0},
            {"TRAC:UDP:DEF:FLAG \"10.0.0.7\",5555,\"FM:NEG\",\"OPT\"", 0x00000100u | 0x80000000u, 1},
            {"TRAC:UDP:DEF:FLAG:OFF \"10.0.0.7\",5555,\"sense:voltage:ac\"", 0x00000001u, 0},
        };
        for (const auto& c : cases) {
            // Emptied for each row, so element 0 is the request of the command just sent.
            sender().requests.clear();
            rig.ask(c.command);
            EXPECT_EQ(rig.firstError(), 0) << c.command;
            ASSERT_EQ(sender().requests.size(), 1u) << c.command;
            EXPECT_EQ(sender().requests[0].flags, c.flags) << c.command;
            EXPECT_EQ(sender().requests[0].on, c.on) << c.command;
        }
    });
}

// ---- Queries ----

struct AnswerCase {
    std::string query;
    std::function<std::string(const CDevice&)> answer;
};

std::string fixed(const char* text) { return text; }

TEST_F(CharacterDataTest, LimitQueriesAnswerInTheUnitTheSettingTakes) {
    // Limits appear in the command's own unit and form. DISP:BRIG:DWEL? MAX gives 9.9E37, SCPI's
    // number for infinity, in line with MAX storing the same value as INF. The route answers are
    // length-prefixed blocks: #14(@0) is one length digit, the length 4, then the four characters
    // (@0).
    const std::vector<AnswerCase> cases = {
        {"FREQ? MAX", [](const CDevice& d) { return std::to_string(d.GetMaxFrequency()); }},
        {"FREQ? MIN", [](const CDevice& d) { return std::to_string(d.GetMinFrequency()); }},
        {"BAND? MAX", [](const CDevice& d) { return std::to_string(d.GetMaxBandwidth()); }},
        {"SWE:COUN? MAX", [](const CDevice& d) { return std::to_string(d.GetMaxFscanCount() - 1); }},
        {"SWE:DWEL? MAX", [](const CDevice&) { return fixed("10.0"); }},
        {"SWE:DWEL? MIN", [](const CDevice&) { return fixed("0.0"); }},
        {"SYST:AUD:BAL? MIN", [](const CDevice&) { return fixed("-0.50"); }},
        {"SYST:AUD:BAL? MAX", [](const CDevice&) { return fixed("0.50"); }},
        {"SYST:AUD:VOL? MAX", [](const CDevice&) { return fixed("1.0"); }},
        {"SYST:BEEP:VOL? MIN", [](const CDevice&) { return fixed("0.0"); }},
        {"SYST:COMM:SER:BAUD? MAX", [](const CDevice&) { return fixed("115200"); }},
        {"SYST:COMM:LAN:PORT? MIN", [](const CDevice&) { return fixed("5000"); }},
        {"DISP:BRIG:DWEL? MIN", [](const CDevice&) { return fixed("30"); }},
        {"DISP:BRIG:DWEL? MAX", [](const CDevice&) { return fixed("9.9E37"); }},
        {"ROUT:CLOS:STAT? MIN", [](const CDevice&) { return fixed("#14(@0)"); }},
        {"ROUT:CLOS:STAT? MAX", [](const CDevice&) { return fixed("#15(@99)"); }},
        {"MEAS:TIME? MIN", [](const CDevice& d) {
             char text[32];
             // Six decimal places, all kept, turn the stored integer into text in millionths: 100
             // reads as 0.000100.
             WriteFixedPoint(text, d.GetMinMeasureTime(), 6, 6);
             return std::string(text);
         }},
        {"MEAS:TIME? DEF", [](const CDevice&) { return fixed(""); }},
        {"TRAC:UDP? MAX", [](const CDevice&) { return fixed("3"); }},
        {"TRAC:FEED? ITRACE", [](const CDevice&) { return fixed("\"FREQ\""); }},
        {"TRAC:FEED? MTRACE", [](const CDevice&) { return fixed("\"SENS\""); }},
        {"TRAC:FEED:CONT? IFPAN", [](const CDevice&) { return fixed("NEV"); }},
        {"TRAC:LIM? ITRACE,MAX", [](const CDevice&) { return fixed("100"); }},
        {"TRAC:POIN? SSTOP", [](const CDevice&) { return fixed("100"); }},
        {"TRAC:POIN:AUTO? IFPAN", [](const CDevice&) { return fixed("1"); }},
        {"TRAC:POIN:AUTO? SSTART", [](const CDevice&) { return fixed("0"); }},
    };
    withSession([&](SessionRig& rig) {
        for (const AnswerCase& c : cases) {
            EXPECT_EQ(rig.ask(c.query), c.answer(device)) << c.query;
            EXPECT_EQ(rig.errors(), Strings{}) << c.query;
        }
    });
}

TEST_F(CharacterDataTest, QueriesRefuseCharacterDataTheyDoNotTake) {
    const std::vector<RefusalCase> cases = {
        {"FREQ? UP", "-141"},
        {"TRAC:FEED? SSTART", "-141"},
        {"TRAC? MTRACE,MTRACE", "-108"},
        {"TRAC:LIM? SSTART", "-141"},
        {"DIAG:TPO3? ALL", "-141"},
        {"INP:ATT:MODE? LOWN", "-148"},
    };
    withSession([&](SessionRig& rig) {
        for (const RefusalCase& c : cases) {
            // A refused query must answer nothing at all, so a client cannot take a partial answer
            // for a valid one.
            EXPECT_EQ(rig.ask(c.message), "") << c.message;
            EXPECT_EQ(rig.firstError(), std::stoi(c.error)) << c.message;
        }
    });
}

// A query sees the settings made before it in the same message.
TEST_F(CharacterDataTest, ACharacterDataQueryCommitsTheSettingsBeforeIt) {
    withSession([&](SessionRig& rig) {
        rig.ask("TRAC SSTART,1000,2000;:TRAC? SSTART");
        // at() throws if no response came, so a missing answer fails the test instead of reading
        // past the end of an empty vector.
        const std::string answer = rig.session.responses.at(0);
        EXPECT_TRUE(answer.starts_with("1000,2000,0,0,")) << answer;
        // The answer holds the whole table of 100 entries, with zeros after the two that were set:
        // 99 commas between them and none at the end.
        EXPECT_EQ(std::count(answer.begin(), answer.end(), ','), 99);
        EXPECT_NE(answer.back(), ',');
    });
}

TEST_F(CharacterDataTest, ASuppressTableReadsAsABlockInEitherByteOrderAndClearsItsStatusBit) {
    withSession([&](SessionRig& rig) {
        rig.ask("TRAC SSTART,1000,2000;:TRAC SSTOP,1500,2500");
        // 0xC0 raises two bits of the trace register, 128 and 64. Reading SSTOP must clear 128 and
        // leave 64, and reading SSTART must then clear the other.
        const StatusUpdate pending{static_cast<std::int8_t>(rig.status.traceRegister()), 0xC0, 0, 1};
        rig.status.Call(receiver::NewMessage<StatusUpdateMessage>(pending));
        const std::string packed = rig.ask("FORM PACK;:TRAC? SSTOP");
        // One hundred entries of four bytes make 400, announced by the five characters #3400:
        // three length digits, then the length. The size is asserted first because the reads below
        // go through raw pointers.
        ASSERT_EQ(packed.size(), 5u + 400u);
        EXPECT_EQ(packed.substr(0, 5), "#3400");
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(packed.data() + 5);
        EXPECT_EQ(byteorder::load_be32(bytes), 1500u);
        EXPECT_EQ(byteorder::load_be32(bytes + 4), 2500u);
        EXPECT_EQ(rig.ask("STAT:TRAC:COND?"), "64") << "SSTOP read, SSTART still pending";
        const std::string swapped = rig.ask("FORM:BORD SWAP;:TRAC? SSTART");
        // Skips the five header characters and the first four-byte entry to reach the second one,
        // 2000, now with its low byte first. PACK still holds from the earlier message.
        EXPECT_EQ(byteorder::load_le32(reinterpret_cast<const std::uint8_t*>(swapped.data() + 5 + 4)), 2000u);
        EXPECT_EQ(rig.ask("STAT:TRAC:COND?"), "0");
    });
}

TEST_F(CharacterDataTest, TheSelfTestQueryAnswersWhatTheTestReported) {
    withSession([&](SessionRig& rig) {
        const std::string answer = rig.ask("TEST? SHOR,REP");
        // The outcome depends on the device, so either result is accepted; what counts is a single
        // plain digit and an empty error queue.
        EXPECT_TRUE(answer == "0" || answer == "1") << answer;
        EXPECT_EQ(rig.errors(), Strings{});
    });
}

TEST(FixedPointText, ZeroPadsTheFractionAndKeepsItsSignificantDigits) {
    struct Case {
        std::int64_t value;
        // Number of decimal places the integer is scaled by: 1500 with 3 digits is 1.500.
        int digits;
        // Fewest decimal places to leave when trailing zeros are dropped: 10000 with 3 digits and
        // 1 kept goes from 10.000 to 10.0, while -50 with 2 and 2 stays -0.50. The sign must
        // survive a zero whole part, as in -0.05.
        int kept;
        std::string text;
    };
    const std::vector<Case> cases = {
        {50, 3, 1, "0.05"},      {10000, 3, 1, "10.0"},   {0, 3, 1, "0.0"},      {1500, 3, 1, "1.5"},
        {5, 2, 1, "0.05"},       {100, 2, 1, "1.0"},      {-50, 2, 2, "-0.50"},  {-5, 2, 2, "-0.05"},
        {100, 6, 6, "0.000100"}, {1000000000, 6, 6, "1000.000000"},
    };
    for (const Case& c : cases) {
        char text[32];
        WriteFixedPoint(text, c.value, c.digits, c.kept);
        EXPECT_EQ(std::string(text), c.text) << c.value;
    }
}

// ---- Diagnostic listings ----

// Fitted modules as the module registry shows them: Z1 (2) with three
// test points, V1 (15) with one; or 22 on every module 0 to 19.
struct FakePoint {
    std::uint32_t module;
    const char* name;
    std::int32_t value;
    // Chooses the mark in the text listing: 0 prints a blank, 1 prints v and 2 prints ^.
    std::int32_t state;
    // When false, the finder hands out no limit record and the listing leaves out the bracketed
    // range.
    bool limits;
    std::int16_t lower;
    std::int16_t upper;
};

const FakePoint kFakePoints[] = {
    {2, "SUPPLY +5V", 502, 0, true, 480, 520},
    {2, "TEMPERATURE1", 45, 2, true, 0, 40},
    {2, "LO LOCK", -3, 1, false, 0, 0},
    {15, "VTUNE", 1234, 0, false, 0, 0},
};

// Static storage with one row per point, because selectedLimit points in here and is read after
// the finder has returned.
std::uint8_t fakeLimits[std::size(kFakePoints)][8];

bool findFakePoint(std::uint32_t module, std::int32_t channel, receiver::TestPointView& found) {
    std::int32_t seen = 0;
    for (std::size_t i = 0; i < std::size(kFakePoints); ++i) {
        const FakePoint& point = kFakePoints[i];
        // seen advances only for points of the requested module, since the first condition
        // short-circuits. Channels therefore count from 0 within a module: module 2, channel 2
        // passes over two points and finds LO LOCK.
        if (point.module != module || seen++ != channel) continue;
        found.name = {};
        std::copy_n(point.name, std::min(std::strlen(point.name), found.name.size()), found.name.begin());
        found.value = point.value;
        found.state = point.state;
        // Lays out the limit record as the listing reads it, low byte first whatever the host:
        // four bytes holding 1, then the lower and the upper limit with two bytes each.
        byteorder::store_le32(fakeLimits[i], 1);
        byteorder::store_le16(fakeLimits[i] + 4, static_cast<std::uint16_t>(point.lower));
        byteorder::store_le16(fakeLimits[i] + 6, static_cast<std::uint16_t>(point.upper));
        found.selectedLimit = point.limits ? fakeLimits[i] : nullptr;
        return true;
    }
    // No such channel, for example channel 1 of module 15, which has a single point.
    return false;
}

// Accepts any module and channel, so the caller alone sets the bounds. The value encodes both
// numbers, module * 100 + channel, which lets a test identify a record by its value.
bool findEverywhere(std::uint32_t module, std::int32_t channel, receiver::TestPointView& found) {
    found.name = {};
    std::snprintf(found.name.data(), found.name.size(), "P%02u-%02d", module, channel);
    found.value = static_cast<std::int32_t>(module * 100 + static_cast<std::uint32_t>(channel));
    found.state = 0;
    found.selectedLimit = nullptr;
    return true;
}

class DiagnosticListingTest : public CharacterDataTest {
protected:
    void SetUp() override {
        CharacterDataTest::SetUp();
        receiver::SetTestPointFinder(findFakePoint);
    }
    void TearDown() override {
        // The finder is set through a free function and not held by the fixture, so it has to be
        // reset or later tests would see the fake modules.
        receiver::SetTestPointFinder(nullptr);
        CharacterDataTest::TearDown();
    }
};

TEST_F(DiagnosticListingTest, TheMonitorListsEveryTestPointOfTheNamedModules) {
    withSession([&](SessionRig& rig) {
        // The name column shows eleven characters, so TEMPERATURE1 loses its last one, and the
        // mark follows in the thirteenth column. Values are right-aligned, and points without
        // limits end after the value.
        EXPECT_EQ(rig.ask("DIAG:MON? ALL"),
                  "Z1\tSUPPLY +5V       502   (    480 /    520 )\r\n"
                  "Z1\tTEMPERATURE ^     45   (      0 /     40 )\r\n"
                  "Z1\tLO LOCK     v     -3\r\n"
                  "V1\tVTUNE           1234\r\n");
        EXPECT_EQ(rig.ask("DIAG:MON? V1"), "V1\tVTUNE           1234\r\n");
        EXPECT_EQ(rig.ask("DIAG:MOD:STAT? ALL"),
                  "Z1," + std::to_string(device.GetModuleStatus(2, nullptr)) + ",V1," +
                      std::to_string(device.GetModuleStatus(15, nullptr)));
        // The suffix picks the test point, counted from 1, and a missing suffix means the first.
        // Z1 has three points, so suffix 4 further down is out of range.
        EXPECT_EQ(rig.ask("DIAG:TPO2? Z1"), "45");
        EXPECT_EQ(rig.ask("DIAG:TPO? V1"), "1234");
        EXPECT_EQ(rig.errors(), Strings{});
        rig.ask("DIAG:TPO4? Z1");
        EXPECT_EQ(rig.firstError(), -114);
    });
}

TEST_F(DiagnosticListingTest, PackedRecordsCarryTheModuleNameAndTheByteOrder) {
    withSession([&](SessionRig& rig) {
        const std::string normal = rig.ask("FORM:DIAG:MON PACK;:DIAG:MON? Z1");
        // Three records of 22 bytes make 66, so the header is #266 and the first record starts at
        // offset 4.
        ASSERT_EQ(normal.size(), 4u + 3u * 22u);
        EXPECT_EQ(normal.substr(0, 4), "#266");
        const auto* first = reinterpret_cast<const std::uint8_t*>(normal.data() + 4);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), 4), std::string("Z1\0\0", 4));
        // The record carries the last eight characters of the ten in SUPPLY +5V. The module name
        // before it fills four bytes, padded with zeros.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(first + 4), 8), "PPLY +5V");
        EXPECT_EQ(byteorder::load_be16(first + 14), 502);
        EXPECT_EQ((std::vector<int>{first[16], first[17]}), (std::vector<int>{0, 1}));
        EXPECT_EQ(byteorder::load_be16(first + 20), 520);
        const std::string swapped = rig.ask("FORM:BORD SWAP;:DIAG:MON? Z1");
        // Offset 18 in the record is the lower limit, 480, and offset 20 above is the upper one,
        // 520. Both follow the selected byte order.
        EXPECT_EQ(byteorder::load_le16(reinterpret_cast<const std::uint8_t*>(swapped.data() + 4 + 18)), 480);
    });
}

TEST_F(CharacterDataTest, APackedMonitorWithoutTestPointsIsAOneByteBlock) {
    // With no finder set there are no points. The answer is then a block of length 1 holding the
    // character 0: #, one length digit, the length 1, and the 0 itself.
    withSession([&](SessionRig& rig) { EXPECT_EQ(rig.ask("FORM:DIAG:MON PACK;:DIAG:MON? ALL"), "#110"); });
}

// Twenty modules of 22 test points are 440 records, far more than one
// listing buffer of 3000 bytes holds (136): every record is still
// answered, in one block.
TEST_F(CharacterDataTest, APackedMonitorOfEveryModuleIsAnsweredWhole) {
    receiver::SetTestPointFinder(findEverywhere);
    withSession([&](SessionRig& rig) {
        const std::string block = rig.ask("FORM:DIAG:MON PACK;:DIAG:MON? ALL");
        // 440 records of 22 bytes are 9680 bytes. That length takes four digits, so the header is
        // six characters long.
        ASSERT_EQ(block.size(), 6u + 440u * 22u);
        EXPECT_EQ(block.substr(0, 6), "#49680");
        // The last record has index 439 and belongs to module 19, channel 21, whose value is 1921.
        // Finding it there shows that no record was lost or moved where the listing buffer filled
        // up.
        const auto* last = reinterpret_cast<const std::uint8_t*>(block.data() + 6 + 439 * 22);
        EXPECT_EQ(byteorder::load_be16(last + 14), 19 * 100 + 21);
    });
    // This fixture does not reset the finder itself. A failed ASSERT above returns only from the
    // lambda, so this line is still reached.
    receiver::SetTestPointFinder(nullptr);
}

}  // namespace character_data_test
}  // namespace remote::testing
