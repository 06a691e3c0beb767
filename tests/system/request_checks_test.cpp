// The receiver application's checks of a request before the receiver
// object applies it, on the booted firmware: what each scan status keeps,
// the combinations of bandwidth, demodulation and AFC, the frequency and
// digital-scan ranges and the settings that need hardware, on the fully
// equipped rack and on the rack without options (first-generation IF
// signal processor, no IF panorama). Then the built-in test's answers,
// and refusals over SCPI: the receiver is left as it was and the error
// queue tells why.

#include <functional>
#include <string>
#include <vector>

#include "application/app/receiver_app.h"
#include "platform/board/rack/rack_description.h"
#include "receiver/device/device.h"
#include "receiver/request/param_request.h"
#include "tests/system/in_receiver_loop.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace request_checks_test {

using receiver::CParamRequest;
using receiver::StatusRecord;
using net::testing::TcpClient;

using Fill = std::function<void(CParamRequest&)>;
using Present = std::function<void(receiver::CDevice&, receiver::CReceiverListener*)>;

// The default record stands for "nothing to report". It is compared both with a check's answer and
// with the request's own error.
constexpr StatusRecord kAccepted{};
// A settings conflict is always error 34, and the user text tells which rule refused. For example,
// 15 kHz with CW present gives conflict(14), and the same refusal over SCPI reads "Bandwidth too
// high with CW" in the last test below.
constexpr StatusRecord conflict(std::uint8_t text) { return {34, text, 0}; }
constexpr StatusRecord kNotInstalled{38, 1, 0};
constexpr StatusRecord kOutOfRange{35, 0, 0};
// Shares error 35 with kOutOfRange and differs in the user text alone, so a comparison of the
// error index would not tell the two apart. Expected where a value falls between two rows, such as
// a bandwidth of 4000.
constexpr StatusRecord kBandwidthNotInstalled{35, 7, 0};

constexpr std::int16_t kCw = 3;
constexpr std::int16_t kUsb = 4;
constexpr std::int16_t kLsb = 5;
constexpr std::int16_t kIq = 6;
constexpr std::int16_t kFm = 0;

// One request and the answer it should get. The fill works on a fresh request, so a case lists
// just the values it sends. What it leaves out has to come from the receiver, which `present` can
// prepare.
struct CheckCase {
    const char* name;
    // 0 is idle, 1 under test, 2 a running scan and 3 a holding one. It is written straight into
    // the device, so no scan has to run.
    std::int16_t scanStatus;
    std::int16_t operatingMode;
    Fill fill;
    StatusRecord expected;
    // Present settings, stored as the application's own changes before the
    // check and put back afterwards.
    Present present = {};
};

// The two records are kept apart so that a value refused while the request was being filled is not
// mistaken for the verdict of the check.
struct Answer {
    StatusRecord status;
    StatusRecord requestError;  // a value the request itself refused
};

// The path starts at the source directory fixed at compile time, so the source tree has to be
// present when the test runs.
board::RackDescription rackNamed(const char* name) {
    return board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/" + name);
}

// A listener that notes the status records it is sent.
class ReportRecorder final : public receiver::EmptyListener {
public:
    // Keeps the records in the order of arrival, repeats included, so a test can also prove that
    // nothing was sent. The two listeners are ignored.
    void ReportStatus(StatusRecord status, receiver::CReceiverListener*, receiver::CReceiverListener*) override {
        reports.push_back(status);
    }
    std::vector<StatusRecord> reports;
};

// The checks run inside the firmware, but their answers are judged outside it: checkEach collects,
// expectAnswers compares, and runChecks joins the two for the common case.
class RequestChecksTest : public ScpiFirmwareTest {
protected:
    // Runs every case in the receiver's process: the scan status and the
    // operating mode are set as the scans keep them, the request filled,
    // and `check` asked; the receiver is put back after each case.
    static std::vector<Answer> checkEach(
        const std::vector<CheckCase>& cases,
        StatusRecord (application::CReceiverApp::*check)(const CParamRequest&) =
            &application::CReceiverApp::CheckRequest) {
        // Filled by reference from the lambda below and returned after it, so run() must have
        // finished the lambda before it comes back.
        std::vector<Answer> answers;
        InReceiverLoop::run([&] {
            receiver::CDevice& device = receiver::TheDevice();
            application::CReceiverApp& app = application::TheReceiverApplication();
            // Read once, before the first case. These three settings are the ones the `present`
            // functions in this file change. A new `present` that touches another setting needs it
            // saved here and put back at the end of the loop, or it leaks into the cases that
            // follow.
            const std::int32_t demodulation = device.GetDemodulation();
            const std::int32_t bandwidth = device.GetBandwidth();
            const std::int32_t gainControl = device.GetGainControlMode();
            for (const CheckCase& c : cases) {
                // Present settings go in before the status and mode are forced, so they are stored
                // while the fields still hold the 0 left by the case before, not in the middle of
                // a pretended scan.
                if (c.present) c.present(device, &app);
                device.SetScanStatusField(c.scanStatus);
                device.SetModeValue(c.operatingMode);
                auto* request = receiver::NewMessage<CParamRequest>();
                // The request is begun before the fill, so that the values are put into an opened
                // request.
                request->Begin(nullptr);
                c.fill(*request);
                // A braced list is evaluated from left to right, so the check runs first and the
                // request's error is read after it. Both must happen before the message is
                // deleted.
                answers.push_back({(app.*check)(*request), request->Error()});
                receiver::DeleteMessage(request);
                // Status and mode return to idle first, so that the settings below are restored
                // outside the pretended scan.
                device.SetScanStatusField(0);
                device.SetModeValue(0);
                // Demodulation goes back before bandwidth. After narrowSideband, for instance, the
                // sideband is gone before a possibly wider bandwidth returns, so the two never
                // stand together.
                device.SetDemodulation(static_cast<std::int16_t>(demodulation), &app);
                device.SetBandwidth(bandwidth, &app);
                device.SetGainControlMode(static_cast<std::int16_t>(gainControl), &app);
            }
        });
        return answers;
    }

    static void expectAnswers(const std::vector<CheckCase>& cases, const std::vector<Answer>& answers) {
        // A failed ASSERT leaves this function, which keeps the loop below from reading past the
        // shorter list. It also catches a run in which the cases were never reached and the
        // answers stayed empty.
        ASSERT_EQ(answers.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // Checked for each case, also for those that expect a refusal. Remote audio mode 14,
            // for example, must pass the setter without an error, so that its out-of-range answer
            // comes from the check under test.
            EXPECT_EQ(answers[i].requestError, kAccepted) << cases[i].name << ": the request refused a value";
            const StatusRecord& got = answers[i].status;
            const StatusRecord& want = cases[i].expected;
            // The fields are widened to int because a byte-sized one would be printed as a
            // character instead of a number.
            EXPECT_EQ(got, want) << cases[i].name << ": got {" << int{got.errorIndex} << ", " << int{got.userText}
                                 << "}, want {" << int{want.errorIndex} << ", " << int{want.userText} << "}";
        }
    }

    // The runner is a parameter so that the same path serves the fixture's own firmware and one
    // started with another rack. The checks wait until the receiver runs, since they read and
    // write its device object.
    void runChecks(FirmwareRunner& runner, const std::vector<CheckCase>& cases) {
        std::vector<Answer> answers;
        runWithClient(runner, [&] {
            runner.awaitReceiverRunning();
            runner.inFirmware([&] { answers = checkEach(cases); });
        });
        expectAnswers(cases, answers);
    }
};

// The value is captured by copy, because the returned function is called long after this one has
// ended.
Present demodulationIs(std::int16_t demodulation) {
    return [=](receiver::CDevice& device, receiver::CReceiverListener* app) { device.SetDemodulation(demodulation, app); };
}

Present narrowSideband(std::int16_t demodulation) {
    return [=](receiver::CDevice& device, receiver::CReceiverListener* app) {
        // 2400 Hz lies well under the 9000 Hz at which CW and the sidebands stop, so in an AFC
        // case the bandwidth cannot be the reason for a refusal and text 19 must come from the AFC
        // rule.
        device.SetBandwidth(2400, app);
        device.SetDemodulation(demodulation, app);
    };
}

// Cases whose answer depends on the IF signal processor's generation and
// the IF panorama: what the full rack accepts and the rack without
// options refuses.
struct HardwareCase {
    const char* name;
    Fill fill;
    // The answer on the fixture's default firmware, which the first of the two rack tests uses.
    StatusRecord withOptions;
    // Missing hardware answers before the range does. Remote audio mode 14 is out of range on the
    // full rack but "not installed" here, and so is the 700 kHz span that the full rack refuses
    // for lying between two rows.
    StatusRecord withoutOptions;
};

// Both expected answers stand side by side, so a new case has to state what each rack does with
// it. Cases accepted on both, such as operating mode DSCAN, show that the rack without options
// does not refuse everything. The list is a function-local static, so the returned reference stays
// valid.
const std::vector<HardwareCase>& hardwareCases() {
    static const std::vector<HardwareCase> cases = {
        {"IQ at 15 kHz",
         [](CParamRequest& r) {
             // Without options this is a settings conflict and not "not installed": IQ itself
             // exists there, as the next case shows, but not at this bandwidth.
             r.SetDemodulation(kIq);
             r.SetBandwidth(15000);
         },
         kAccepted, conflict(15)},
        {"IQ at 9 kHz",
         [](CParamRequest& r) {
             // The counterpart to 15 kHz: 9000 Hz passes on both racks, so the limit without
             // options lies somewhere from 9000 up to below 15000 Hz.
             r.SetDemodulation(kIq);
             r.SetBandwidth(9000);
         },
         kAccepted, kAccepted},
        {"remote audio mode 13", [](CParamRequest& r) { r.SetAudioRemoteMode(13); }, kAccepted, kNotInstalled},
        {"remote audio mode 14", [](CParamRequest& r) { r.SetAudioRemoteMode(14); }, kOutOfRange, kNotInstalled},
        {"remote audio mode -1", [](CParamRequest& r) { r.SetAudioRemoteMode(-1); }, kOutOfRange, kNotInstalled},
        {"measurement time", [](CParamRequest& r) { r.SetMeasureTime(1000); }, kAccepted, kNotInstalled},
        {"default measurement time", [](CParamRequest& r) { r.SetAverageTime(1); }, kAccepted, kNotInstalled},
        {"operating mode FASTLEVCW", [](CParamRequest& r) { r.SetOperatingMode(4); }, kAccepted, kNotInstalled},
        {"operating mode LIST", [](CParamRequest& r) { r.SetOperatingMode(5); }, kAccepted, kNotInstalled},
        {"operating mode DSCAN", [](CParamRequest& r) { r.SetOperatingMode(3); }, kAccepted, kAccepted},
        {"panorama span index", [](CParamRequest& r) { r.SetSpanIndex(8); }, kAccepted, kNotInstalled},
        {"panorama span 25 kHz", [](CParamRequest& r) { r.SetSpan(25000); }, kAccepted, kNotInstalled},
        {"panorama span 700 kHz, between two rows", [](CParamRequest& r) { r.SetSpan(700000); },
         kBandwidthNotInstalled, kNotInstalled},
        {"panorama menu", [](CParamRequest& r) { r.SetDisplayMenu(1); }, kAccepted, kNotInstalled},
        {"panorama display", [](CParamRequest& r) { r.SetDisplayMode(2); }, kAccepted, kNotInstalled},
    };
    return cases;
}

// Turns the table into cases for one rack by picking the matching column. Status and mode are 0
// and no present setting is given, so a refusal cannot stem from a scan.
std::vector<CheckCase> idleCases(bool withOptions) {
    std::vector<CheckCase> cases;
    for (const HardwareCase& c : hardwareCases()) {
        cases.push_back({c.name, 0, 0, c.fill, withOptions ? c.withOptions : c.withoutOptions});
    }
    return cases;
}

// Bandwidth against demodulation and AFC, the frequency-scan and the
// digital-scan ranges, with the receiver idle.
TEST_F(RequestChecksTest, CombinationsAndRangesAreCheckedWithRequestedOrPresentValues) {
    // Limits are tested from both sides: CW takes 9000 Hz and refuses 9001. A value missing from
    // the request is taken from the receiver, so 9001 Hz alone is refused when CW is present, and
    // CW alone when 15 kHz is. A bandwidth index counts as the bandwidth it stands for: 7 is
    // refused with CW, 6 is accepted.
    std::vector<CheckCase> cases = {
        {"CW at 9000 Hz", 0, 0, [](CParamRequest& r) { r.SetDemodulation(kCw); r.SetBandwidth(9000); }, kAccepted},
        {"CW at 9001 Hz", 0, 0, [](CParamRequest& r) { r.SetDemodulation(kCw); r.SetBandwidth(9001); },
         conflict(14)},
        {"9001 Hz with CW present", 0, 0, [](CParamRequest& r) { r.SetBandwidth(9001); }, conflict(14),
         demodulationIs(kCw)},
        {"CW requested, 15 kHz present", 0, 0, [](CParamRequest& r) { r.SetDemodulation(kCw); }, conflict(14),
         [](receiver::CDevice& d, receiver::CReceiverListener* app) { d.SetBandwidth(15000, app); }},
        {"CW at the index of 15 kHz", 0, 0, [](CParamRequest& r) { r.SetDemodulation(kCw); r.SetBandwidthIndex(7); },
         conflict(14)},
        {"CW at the index of 9 kHz", 0, 0, [](CParamRequest& r) { r.SetDemodulation(kCw); r.SetBandwidthIndex(6); },
         kAccepted},
        {"USB at 15 kHz", 0, 0, [](CParamRequest& r) { r.SetDemodulation(kUsb); r.SetBandwidth(15000); },
         conflict(13)},
        {"LSB at 9001 Hz", 0, 0, [](CParamRequest& r) { r.SetDemodulation(kLsb); r.SetBandwidth(9001); },
         conflict(13)},
        {"FM at 150 kHz", 0, 0, [](CParamRequest& r) { r.SetDemodulation(kFm); r.SetBandwidth(150000); }, kAccepted},
        {"4 kHz, between two rows", 0, 0, [](CParamRequest& r) { r.SetBandwidth(4000); }, kBandwidthNotInstalled},
        {"AFC with LSB", 0, 0,
         [](CParamRequest& r) {
             // The bandwidth is given so that the case does not hang on the present one. At 2400
             // Hz the sideband limit is kept, which leaves AFC as the reason for the refusal.
             r.SetDemodulation(kLsb);
             r.SetBandwidth(2400);
             r.SetAfc(1);
         },
         conflict(19)},
        {"AFC with USB present", 0, 0, [](CParamRequest& r) { r.SetAfc(1); }, conflict(19), narrowSideband(kUsb)},
        {"AFC with FM", 0, 0, [](CParamRequest& r) { r.SetDemodulation(kFm); r.SetAfc(1); }, kAccepted},
        {"frequency scan stop below start", 0, 0,
         [](CParamRequest& r) {
             // The stop lies 10 MHz below the start. The next case sets both to 100 MHz and is
             // accepted, so the rule refuses a stop below the start but not an equal one.
             r.SetFscanStart(100'000'000);
             r.SetFscanStop(90'000'000);
         },
         conflict(4)},
        {"frequency scan start at its stop", 0, 0,
         [](CParamRequest& r) {
             r.SetFscanStart(100'000'000);
             r.SetFscanStop(100'000'000);
         },
         kAccepted},
        {"digital scan start and centre", 0, 0,
         [](CParamRequest& r) {
             // A digital-scan range is given either as start and stop or as centre and span. One
             // value from each pair describes no range, hence a conflict with no particular text,
             // 0.
             r.SetDscanStart(100'000'000);
             r.SetDscanCenter(200'000'000);
         },
         conflict(0)},
        {"digital scan stop and span", 0, 0,
         [](CParamRequest& r) {
             // The opposite mix, one value from each pair again, is refused in the same way.
             r.SetDscanStop(300'000'000);
             r.SetDscanSpan(10'000'000);
         },
         conflict(0)},
        // Start above stop, but centre and span decide.
        {"digital scan, all four", 0, 0,
         [](CParamRequest& r) {
             // Taken alone, this start and stop would be refused with text 4. The centre and span
             // give 195 to 205 MHz, which is valid, so acceptance proves that they take precedence
             // when both pairs are complete.
             r.SetDscanStart(500'000'000);
             r.SetDscanStop(100'000'000);
             r.SetDscanCenter(200'000'000);
             r.SetDscanSpan(10'000'000);
         },
         kAccepted},
        {"digital scan centre too near the bottom", 0, 0,
         [](CParamRequest& r) {
             // Half the span is 5 MHz, so the range would begin at 5'009'999 - 5'000'000 = 9'999
             // Hz, one below the lowest frequency of 10'000 Hz.
             r.SetDscanCenter(10'000 + 5'000'000 - 1);
             r.SetDscanSpan(10'000'000);
         },
         conflict(5)},
        {"digital scan centre lowest", 0, 0,
         [](CParamRequest& r) {
             // One hertz higher, the range begins at exactly 10'000 Hz, which still belongs to it.
             r.SetDscanCenter(10'000 + 5'000'000);
             r.SetDscanSpan(10'000'000);
         },
         kAccepted},
        {"digital scan centre too near the top", 0, 0,
         [](CParamRequest& r) {
             // The upper end would be 2'995'000'001 + 5'000'000 = 3'000'000'001 Hz, one above the
             // top of 3 GHz.
             r.SetDscanCenter(3'000'000'000 - 5'000'000 + 1);
             r.SetDscanSpan(10'000'000);
         },
         conflict(5)},
        {"digital scan stop below start", 0, 0,
         [](CParamRequest& r) {
             // The same kind of reversed range as in the case with four values, but without centre
             // and span to override it, so the order of start and stop is checked.
             r.SetDscanStart(200'000'000);
             r.SetDscanStop(100'000'000);
         },
         conflict(4)},
        {"digital scan span below its minimum", 0, 0,
         [](CParamRequest& r) {
             // The order is right here, but the span is 100'010'000 - 100'000'000 = 10'000 Hz,
             // which is under the minimum. Text 6 keeps this apart from a reversed range.
             r.SetDscanStart(100'000'000);
             r.SetDscanStop(100'010'000);
         },
         conflict(6)},
    };
    runChecks(firmware, cases);
}

TEST_F(RequestChecksTest, TheFullRackTakesWhatNeedsTheSecondIfGenerationAndThePanorama) {
    runChecks(firmware, idleCases(true));
}

TEST_F(RequestChecksTest, TheRackWithoutOptionsRefusesWhatNeedsMissingHardware) {
    // A second runner with its own name and rack file is started for this test, because the
    // fixture's firmware runs with the full equipment.
    FirmwareRunner bare("RequestChecksWithoutOptions", rackNamed("without-options.rack"));
    runChecks(bare, idleCases(false));
}

// What a running or holding scan and the built-in test keep; the operating
// mode decides whether a change would disturb a measurement (user text
// 12) or a scan (8).
TEST_F(RequestChecksTest, EachScanStatusKeepsWhatItsRunNeeds) {
    constexpr std::int16_t idle = 0, test = 1, running = 2, holding = 3;
    // The same numbers that SetOperatingMode takes in the hardware cases: 3 is DSCAN and 5 is
    // LIST.
    constexpr std::int16_t cw = 0, mscan = 1, sweep = 2, dscan = 3, list = 5;
    // The same request is tried under several modes to show what decides. A frequency is refused
    // with 8 in a running sweep or memory scan, but taken during a CW measurement or a digital
    // scan. Texts 10 and 11 name the memory scan and the digital scan for settings that those
    // scans keep for themselves. A bandwidth refused with 10 while the memory scan runs is taken
    // once it holds.
    const std::vector<CheckCase> cases = {
        {"idle: initiate with MGC present", idle, cw, [](CParamRequest& r) { r.SetInitiate(1); }, conflict(9),
         [](receiver::CDevice& d, receiver::CReceiverListener* app) { d.SetGainControlMode(1, app); }},
        {"idle: initiate asking for MGC", idle, sweep,
         [](CParamRequest& r) {
             // The value is 0, yet the refusal is expected all the same: with MGC asked for, it is
             // the presence of an initiate in the request that counts, not its value.
             r.SetInitiate(0);
             r.SetGainControlMode(1);
         },
         conflict(9)},
        {"idle: initiate with MGC in DSCAN", idle, dscan, [](CParamRequest& r) { r.SetInitiate(1); }, kAccepted,
         [](receiver::CDevice& d, receiver::CReceiverListener* app) { d.SetGainControlMode(1, app); }},
        {"idle: initiate with AGC", idle, cw, [](CParamRequest& r) { r.SetInitiate(1); }, kAccepted},
        {"test: frequency", test, cw, [](CParamRequest& r) { r.SetFrequency(100'000'000); }, conflict(16)},
        {"test: loudspeaker", test, cw, [](CParamRequest& r) { r.SetSpeaker(1); }, conflict(16)},
        {"test: default measurement time", test, cw, [](CParamRequest& r) { r.SetAverageTime(1); }, conflict(16)},
        {"test: squelch threshold", test, cw, [](CParamRequest& r) { r.SetSquelchThreshold(20); }, kAccepted},
        {"running sweep: frequency", running, sweep, [](CParamRequest& r) { r.SetFrequency(100'000'000); },
         conflict(8)},
        {"running sweep: step", running, sweep, [](CParamRequest& r) { r.SetFscanStep(25'000); }, conflict(8)},
        {"running sweep: squelch threshold", running, sweep, [](CParamRequest& r) { r.SetSquelchThreshold(20); },
         kAccepted},
        {"running list: measurement time", running, list, [](CParamRequest& r) { r.SetMeasureTime(1000); },
         conflict(8)},
        {"running CW measurement: measurement time", running, cw, [](CParamRequest& r) { r.SetMeasureTime(1000); },
         conflict(12)},
        {"running CW measurement: frequency", running, cw, [](CParamRequest& r) { r.SetFrequency(100'000'000); },
         kAccepted},
        {"running CW measurement: MGC", running, cw, [](CParamRequest& r) { r.SetGainControlMode(1); },
         conflict(12)},
        {"running CW measurement: self-test", running, cw, [](CParamRequest& r) { r.SetSelftest(1); },
         conflict(12)},
        {"running sweep: test start", running, sweep, [](CParamRequest& r) { r.SetTestStart(1); }, conflict(8)},
        {"running sweep: copy a channel to the receiver", running, sweep,
         [](CParamRequest& r) {
             // -1 in a memory range means the receiver itself. Copying channel 3 to it would
             // overwrite settings the sweep is using, so it is refused.
             r.SetMemoryRangeFrom(3);
             r.SetMemoryRangeTo(-1);
             r.SetMemoryCommand(5);
         },
         conflict(8)},
        {"running sweep: copy the receiver to a channel", running, sweep,
         [](CParamRequest& r) {
             // With the ends swapped the receiver is only read and channel 3 is written, which
             // does not disturb the sweep.
             r.SetMemoryRangeFrom(-1);
             r.SetMemoryRangeTo(3);
             r.SetMemoryCommand(5);
         },
         kAccepted},
        {"running sweep: exchange with the receiver", running, sweep,
         [](CParamRequest& r) {
             // The range is that of the accepted copy above, but command 2 exchanges the contents
             // and so writes the receiver as well. Command and direction have to be judged
             // together.
             r.SetMemoryRangeFrom(-1);
             r.SetMemoryRangeTo(3);
             r.SetMemoryCommand(2);
         },
         conflict(8)},
        {"running memory scan: frequency", running, mscan, [](CParamRequest& r) { r.SetFrequency(100'000'000); },
         conflict(8)},
        {"running memory scan: count", running, mscan, [](CParamRequest& r) { r.SetMscanCount(5); }, conflict(8)},
        {"running memory scan: bandwidth", running, mscan, [](CParamRequest& r) { r.SetBandwidth(15000); },
         conflict(10)},
        {"running memory scan: antenna", running, mscan, [](CParamRequest& r) { r.SetAntennaNumber(1); },
         conflict(10)},
        {"running memory scan: squelch under squelch control", running, mscan,
         [](CParamRequest& r) {
             // Squelch control is set in the request itself, here and in the next case, so the
             // answer does not depend on the receiver's present setting. With it on, the scan
             // relies on the threshold and the change is refused.
             r.SetSquelchControl(1);
             r.SetSquelchThreshold(20);
         },
         conflict(10)},
        {"running memory scan: squelch without squelch control", running, mscan,
         [](CParamRequest& r) {
             // With squelch control off, the same threshold of 20 is taken while the scan runs.
             r.SetSquelchControl(0);
             r.SetSquelchThreshold(20);
         },
         kAccepted},
        {"running digital scan: tone state", running, dscan, [](CParamRequest& r) { r.SetToneState(1); },
         conflict(11)},
        {"running digital scan: first channel", running, dscan, [](CParamRequest& r) { r.SetDscanFirstChannel(1); },
         conflict(11)},
        {"running digital scan: count", running, dscan, [](CParamRequest& r) { r.SetDscanCount(3); }, conflict(8)},
        {"running digital scan: frequency", running, dscan, [](CParamRequest& r) { r.SetFrequency(100'000'000); },
         kAccepted},
        {"holding memory scan: bandwidth", holding, mscan, [](CParamRequest& r) { r.SetBandwidth(15000); },
         kAccepted},
        {"holding memory scan: hold time", holding, mscan, [](CParamRequest& r) { r.SetMscanHoldTime(5); },
         conflict(8)},
        {"holding sweep: stop", holding, sweep, [](CParamRequest& r) { r.SetFscanStop(200'000'000); }, conflict(8)},
        {"holding: measure mode", holding, cw, [](CParamRequest& r) { r.SetMeasureMode(1); }, conflict(8)},
        {"holding: MGC", holding, dscan, [](CParamRequest& r) { r.SetGainControlMode(1); }, conflict(8)},
        {"holding digital scan: count", holding, dscan, [](CParamRequest& r) { r.SetDscanCount(3); }, conflict(8)},
    };
    runChecks(firmware, cases);
}

// A memory channel's contents are checked for their own combination
// only; a value they lack is the receiver's present one, never read from
// nowhere.
TEST_F(RequestChecksTest, TheBandwidthCheckTakesAMissingValueFromTheReceiver) {
    // The last case marks the difference from the full check: status 2 with mode 1 is a running
    // memory scan, in which CheckRequest refuses a bandwidth with text 10, while this check looks
    // at the combination alone and accepts FM at 15 kHz.
    const std::vector<CheckCase> cases = {
        {"CW at 15 kHz", 0, 0, [](CParamRequest& r) { r.SetDemodulation(kCw); r.SetBandwidth(15000); },
         conflict(14)},
        {"bandwidth alone, CW present", 0, 0, [](CParamRequest& r) { r.SetBandwidth(15000); }, conflict(14),
         demodulationIs(kCw)},
        {"demodulation alone, 15 kHz present", 0, 0, [](CParamRequest& r) { r.SetDemodulation(kUsb); },
         conflict(13), [](receiver::CDevice& d, receiver::CReceiverListener* app) { d.SetBandwidth(15000, app); }},
        {"nothing", 0, 0, [](CParamRequest&) {}, kAccepted},
        {"AFC alone, LSB present", 0, 0, [](CParamRequest& r) { r.SetAfc(1); }, conflict(19), narrowSideband(kLsb)},
        {"during a memory scan", 2, 1, [](CParamRequest& r) { r.SetDemodulation(kFm); r.SetBandwidth(15000); },
         kAccepted},
    };
    std::vector<Answer> answers;
    // Written out instead of going through runChecks, which asks CheckRequest and has no parameter
    // for another check.
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        firmware.inFirmware([&] { answers = checkEach(cases, &application::CReceiverApp::CheckBandwidthRequest); });
    });
    expectAnswers(cases, answers);
}

// The built-in test by scan status: idle, the signal-path test runs and
// leaves the receiver in the test state until it is switched off, the
// full test runs within the call; during a scan both are refused;
// switched off while none runs, the test does nothing. The default rack's
// hardware passes, and a remote requester hears of no success.
TEST_F(RequestChecksTest, TheBuiltInTestAnswersByScanStatus) {
    struct Case {
        const char* name;
        std::int16_t scanStatus;
        // Wraps the call with its arguments, so that self-test and test start, whose parameter
        // lists differ, fit into one table. The listener receives the reports and the pointer the
        // result.
        std::function<void(application::CReceiverApp&, receiver::CReceiverListener*, std::int16_t*)> call;
        std::vector<StatusRecord> reports;
        // 0 when the call was carried out or had nothing to do, 1 when it was refused.
        std::int16_t result;
        std::int16_t scanStatusAfter;
    };
    // The two tests refuse a running scan with different texts: the self-test reports 8, the test
    // start 16. Switching the self-test off during a scan is not a refusal: it reports nothing,
    // returns 0 and leaves the status at 2.
    const std::vector<Case> cases = {
        {"self-test on, idle", 0, [](auto& app, auto* s, auto* r) { app.SetSelftest(1, 1, s, r); }, {}, 0, 1},
        {"self-test off, under test", 1, [](auto& app, auto* s, auto* r) { app.SetSelftest(0, 1, s, r); }, {}, 0, 0},
        {"self-test on, scan running", 2, [](auto& app, auto* s, auto* r) { app.SetSelftest(1, 1, s, r); },
         {conflict(8)}, 1, 2},
        {"self-test on, scan holding", 3, [](auto& app, auto* s, auto* r) { app.SetSelftest(1, 1, s, r); },
         {conflict(8)}, 1, 3},
        {"self-test off, idle", 0, [](auto& app, auto* s, auto* r) { app.SetSelftest(0, 1, s, r); }, {}, 0, 0},
        {"self-test off, scan running", 2, [](auto& app, auto* s, auto* r) { app.SetSelftest(0, 1, s, r); }, {}, 0, 2},
        {"test start, idle", 0, [](auto& app, auto* s, auto* r) { app.SetTestStart(1, s, r); }, {}, 0, 0},
        {"test start, scan running", 2, [](auto& app, auto* s, auto* r) { app.SetTestStart(1, s, r); },
         {conflict(16)}, 1, 2},
    };
    struct Seen {
        std::vector<StatusRecord> reports;
        std::int16_t result;
        std::int16_t scanStatusAfter;
    };
    std::vector<Seen> seen;
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        firmware.inFirmware([&] {
            InReceiverLoop::run([&] {
                receiver::CDevice& device = receiver::TheDevice();
                for (const Case& c : cases) {
                    // A new recorder for each case, so that reports from one call cannot count for
                    // the next.
                    ReportRecorder sender;
                    // No case expects -1, so a call that never writes its result is noticed.
                    std::int16_t result = -1;
                    device.SetScanStatusField(c.scanStatus);
                    c.call(application::TheReceiverApplication(), &sender, &result);
                    // The status is read before the reset below, because whether the call itself
                    // left the receiver idle, under test or scanning is part of what is tested.
                    seen.push_back({sender.reports, result, device.GetScanStatus()});
                    // Needed above all after the first case, which leaves the receiver in the test
                    // state.
                    device.SetScanStatusField(0);
                }
            });
        });
    });
    ASSERT_EQ(seen.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(seen[i].reports, cases[i].reports) << cases[i].name;
        EXPECT_EQ(seen[i].result, cases[i].result) << cases[i].name;
        EXPECT_EQ(seen[i].scanStatusAfter, cases[i].scanStatusAfter) << cases[i].name;
    }
}

// Over SCPI: a refused setting leaves the receiver as it was and puts the
// reason into the error queue; the self-test queries of the sound default
// rack answer 0 with nothing queued; a memory channel's contents are refused for their own
// combination only, so a running memory scan, which keeps the receiver's
// bandwidth, takes a new channel of any bandwidth.
TEST_F(RequestChecksTest, RefusalsOverScpiLeaveTheReceiverAndTellWhy) {
    const std::string kNoError = "0,\"No error\"\r\n";
    // Gathers the queue's reply after each step, good or bad, and is compared as a whole at the
    // end. The order of the calls is therefore the order of the expected list, and a step added in
    // between shifts both.
    std::vector<std::string> errors;
    std::vector<std::string> answers;
    std::int32_t bandwidthBefore = 0;
    std::int32_t bandwidthAfter = 0;
    std::int32_t indexBefore = 0;
    std::int32_t indexAfter = 0;
    runWithClient([&] {
        TcpClient client;
        // A failed ASSERT in a lambda leaves just the lambda. The comparisons after it still run
        // and then fail on the empty lists.
        ASSERT_TRUE(firmware.connectScpi(client));
        firmware.awaitReceiverRunning();
        // Brings the receiver to a known state, CW at the widest bandwidth CW allows, before the
        // values are noted.
        errors.push_back(errorOf(client, "DEM CW;:BAND 9000"));
        firmware.inFirmware([&] {
            bandwidthBefore = receiver::TheDevice().GetBandwidth();
            indexBefore = receiver::TheDevice().GetBandwidthIndex();
        });
        // Sends the bandwidth alone, so the refusal has to come from the CW that is already
        // present.
        errors.push_back(errorOf(client, "BAND 15000"));
        firmware.inFirmware([&] {
            bandwidthAfter = receiver::TheDevice().GetBandwidth();
            indexAfter = receiver::TheDevice().GetBandwidthIndex();
        });
        // The bandwidth refused a moment ago is taken with FM. This also leaves the receiver on FM
        // at 15 kHz for the memory channels below.
        errors.push_back(errorOf(client, "DEM FM;:BAND 15000"));
        errors.push_back(errorOf(client, "SYST:AUD:REM:MOD 14"));
        // The receiver is on FM by now, so the refusal can only come from the CW and 15000 in the
        // channel's own contents. The next line differs in the bandwidth alone and is accepted.
        errors.push_back(errorOf(client, "MEM:CONT MEM7,98500000,10,CW,15000,(@1),0,0,1,0,1"));
        errors.push_back(errorOf(client, "MEM:CONT MEM7,98500000,10,CW,9000,(@1),0,0,1,0,1"));
        // Sets the fields within the receiver's loop to imitate a scan without starting one. The
        // commands sent afterwards meet the receiver as if that scan were under way.
        const auto scanAs = [&](std::int16_t status, std::int16_t mode) {
            firmware.inFirmware([&] {
                InReceiverLoop::run([&] {
                    receiver::TheDevice().SetScanStatusField(status);
                    receiver::TheDevice().SetModeValue(mode);
                });
            });
        };
        scanAs(2, 1);
        errors.push_back(errorOf(client, "MEM:CONT MEM8,98500000,10,FM,15000,(@1),0,0,1,0,1"));
        // FM is still present and takes this bandwidth, so the memory scan is what stands in the
        // way, as the expected text says.
        errors.push_back(errorOf(client, "BAND 30000"));
        // Back to idle before the test queries, because the built-in test is refused while a scan
        // runs.
        scanAs(0, 0);
        answers.push_back(ask(client, "TEST? SHOR,REP"));
        // The query's own answer is read first and the queue asked separately, so that a 0 with an
        // error behind it would show.
        errors.push_back(ask(client, "SYST:ERR?"));
        answers.push_back(ask(client, "*TST?"));
        errors.push_back(ask(client, "SYST:ERR?"));
    });
    EXPECT_EQ(errors, (std::vector<std::string>{
                          kNoError,
                          "-221,\"Settings conflict;Bandwidth too high with CW\"\r\n",
                          kNoError,
                          "-222,\"Data out of range\"\r\n",
                          "-221,\"Settings conflict;Bandwidth too high with CW\"\r\n",
                          kNoError,
                          kNoError,
                          "-221,\"Settings conflict;Not during memory scan\"\r\n",
                          kNoError,
                          kNoError,
                      }));
    EXPECT_EQ(answers, (std::vector<std::string>{"0\r\n", "0\r\n"}));
    EXPECT_EQ(bandwidthBefore, 9000);
    EXPECT_EQ(bandwidthAfter, bandwidthBefore) << "the refused bandwidth must not be applied";
    // The index is kept beside the bandwidth in hertz, so a refused change must leave both
    // untouched, or the two would disagree.
    EXPECT_EQ(indexAfter, indexBefore);
}

}  // namespace request_checks_test
}  // namespace programs::testing
