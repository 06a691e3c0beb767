// Receiver settings changed on the front panel (stored with the change
// dispatcher told, as the interface stores them) and by a SCPI controller
// over TCP reach the simulated hardware: the IF signal processor takes
// the new setting words, the modules on the byte bus their new bytes, the
// AUX output latch its new code, and the signal path tunes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "application/app/receiver_app.h"
#include "modules/base/module_registry.h"
#include "modules/board/board_startup.h"
#include "modules/dsp/if_section.h"
#include "modules/dsp/panorama_ddc.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/store/userbase.h"
#include "receiver/device/device.h"
#include "receiver/request/param_request.h"
#include "receiver/startup/receiver_start.h"
#include "tests/system/scpi_firmware_test.h"
#include "tests/system/in_receiver_loop.h"

namespace programs::testing {
namespace receiver_settings_test {

using net::testing::TcpClient;
using DspCommand = board::SignalProcessor::HostCommandTaken;

constexpr int kIfDspWindow = modules::CDspIfSection::kHostWindow;
constexpr std::uint32_t kAuxLatch = 0x10004000;
// The signal path follows FRONTEND 1's synthesizer, whose steps do not hit
// every frequency to the hertz.
constexpr double kSynthesizerStepHz = 2;
// The attribute that marks a value: on the span index, the span follows
// the IF bandwidth.
constexpr std::uint8_t kMarker = 16;

// What the hardware saw of one change.
struct Seen {
    std::vector<DspCommand> dsp;
    std::vector<board::ByteBusTransfer> byteBus;
    std::vector<std::uint32_t> auxLatch;
    std::uint64_t tuned = 0;
    std::int32_t stored = 0;  // the changed parameter's value afterwards
    std::vector<std::int32_t> values;  // the watched parameters' values afterwards
    bool panoramaShown = false;  // the trace analysis takes the panorama's stream
    std::int32_t panoramaSpanIndex = -1;  // the IF PANORAMA DDC's span
};

struct Change {
    std::int16_t parameter;
    std::int32_t value;
    std::uint8_t attribute = 0;  // 16: the parameter's marker
};

// The remote change: a SCPI program message, or, for the settings
// written as character data, the request record a session applies.
struct Remote {
    std::string scpi;
    std::function<void(receiver::CParamRequest&)> request;
};

struct Setting {
    const char* name;
    std::vector<Change> panel;  // stored in this order
    Remote remote;
    std::function<void(const Seen& panel, const Seen& remote)> check;
    std::vector<std::int16_t> watched = {};
    // Run in the receiver's process before the changes.
    std::function<void(receiver::CDevice&)> setUp = {};
};

Remote scpi(std::string text) { return {std::move(text), {}}; }
Remote request(std::function<void(receiver::CParamRequest&)> fill) { return {{}, std::move(fill)}; }

// A front-panel change: the parameter stored with its value drain told.
void storeAsThePanelDoes(const Change& change) {
    paramdb::ParameterReference reference{};
    paramdb::userbase_getReference(change.parameter, kernel::argumentOf(&reference));
    std::uint8_t bytes[4] = {};
    if (reference.elementSize == 2) {
        const auto value = static_cast<std::int16_t>(change.value);
        std::memcpy(bytes, &value, sizeof value);
    } else {
        std::memcpy(bytes, &change.value, sizeof change.value);
    }
    std::uint8_t attribute = change.attribute;
    paramdb::ValueDescriptor write{0, 1, change.attribute != 0 ? &attribute : nullptr, bytes, reference.elementSize,
                                   paramdb::ChangeFlag::store | paramdb::ChangeFlag::notify};
    paramdb::userbase_changeValue(change.parameter, kernel::argumentOf(&write));
}

std::int32_t storedValue(std::int16_t parameter) {
    std::uint8_t bytes[4] = {};
    paramdb::ParameterReference reference{};
    paramdb::userbase_getReference(parameter, kernel::argumentOf(&reference));
    paramdb::ValueDescriptor read{0, 1, nullptr, bytes, reference.elementSize, 0};
    paramdb::userbase_getValue(parameter, kernel::argumentOf(&read));
    if (reference.elementSize == 2) {
        std::int16_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    std::int32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

bool hasCommand(const Seen& seen, std::uint32_t vector, std::uint32_t word) {
    return std::find(seen.dsp.begin(), seen.dsp.end(), DspCommand{vector, word}) != seen.dsp.end();
}

bool wrote(const Seen& seen, std::uint8_t device, std::vector<std::uint8_t> bytes) {
    return std::any_of(seen.byteBus.begin(), seen.byteBus.end(), [&](const board::ByteBusTransfer& transfer) {
        return !transfer.read && transfer.device == device && transfer.bytes == bytes;
    });
}

bool wroteTo(const Seen& seen, std::uint8_t device) {
    return std::any_of(seen.byteBus.begin(), seen.byteBus.end(),
                       [&](const board::ByteBusTransfer& transfer) { return !transfer.read && transfer.device == device; });
}

class ReceiverSettingsTest : public ScpiFirmwareTest {
protected:
    // Runs `apply` and answers what the hardware saw of it, with the value
    // of `parameter` afterwards.
    Seen watch(std::int16_t parameter, const std::vector<std::int16_t>& watched, const std::function<void()>& apply) {
        Seen seen;
        firmware.inFirmware([&] {
            board::SimulatedBoard& board = firmware.board();
            board.processorAt(kIfDspWindow)->forgetCommands();
            latchWrites = board.logic().writes(kAuxLatch).size();
            board.byteBus().onTransfer = [&seen](const board::ByteBusTransfer& transfer) {
                seen.byteBus.push_back(transfer);
            };
        });
        apply();
        firmware.inFirmware([&] {
            board::SimulatedBoard& board = firmware.board();
            board.byteBus().onTransfer = nullptr;
            seen.dsp = board.processorAt(kIfDspWindow)->commandsTaken();
            const std::vector<std::uint32_t>& latch = board.logic().writes(kAuxLatch);
            seen.auxLatch.assign(latch.begin() + static_cast<std::ptrdiff_t>(latchWrites), latch.end());
            seen.tuned = board.signalPath().tunedFrequency();
            seen.stored = storedValue(parameter);
            for (const std::int16_t other : watched) seen.values.push_back(storedValue(other));
            const application::CTraceAnalysis* analysis = application::TheReceiverApplication().traceAnalysis();
            seen.panoramaShown = analysis != nullptr && analysis->attached();
            if (const auto* ddc = dynamic_cast<const modules::CIfPanoramaDdc*>(
                    modules::Hardware().registry.FindByType(modules::ModuleType::ifPanoramaDdc))) {
                seen.panoramaSpanIndex = ddc->spanIndex;
            }
        });
        return seen;
    }

    Seen fromPanel(const std::vector<Change>& changes, const std::vector<std::int16_t>& watched) {
        return watch(changes.back().parameter, watched, [&] {
            firmware.inFirmware([&] {
                InReceiverLoop::run([&] {
                    for (const Change& change : changes) storeAsThePanelDoes(change);
                });
            });
        });
    }

    Seen fromRemote(TcpClient& client, std::int16_t parameter, const std::vector<std::int16_t>& watched,
                    const Remote& remote) {
        if (remote.scpi.empty()) {
            return watch(parameter, watched, [&] {
                firmware.inFirmware([&] {
                    auto* record = receiver::NewMessage<receiver::CParamRequest>();
                    receiver::CDevice& device = receiver::TheDevice();
                    record->Begin(&device);
                    remote.request(*record);
                    device.ApplyRequest(record);
                    receiver::DeleteMessage(record);
                });
            });
        }
        const std::string& command = remote.scpi;
        return watch(parameter, watched, [&] {
            client.send(command + ";*OPC?\n");
            EXPECT_EQ(client.readLine(kAnswerWaitMs), "1\r\n") << command;
            client.send("SYST:ERR?\n");
            EXPECT_EQ(client.readLine(kAnswerWaitMs), "0,\"No error\"\r\n") << command;
        });
    }

    void runTable(const std::vector<Setting>& settings) {
        runWithClient([&] {
            TcpClient client;
            firmware.awaitReceiverRunning();
            ASSERT_TRUE(firmware.connectScpi(client));
            for (const Setting& setting : settings) {
                SCOPED_TRACE(setting.name);
                if (setting.setUp) {
                    firmware.inFirmware([&] { InReceiverLoop::run([&] { setting.setUp(receiver::TheDevice()); }); });
                }
                const Seen panel = fromPanel(setting.panel, setting.watched);
                const Seen remote = fromRemote(client, setting.panel.back().parameter, setting.watched, setting.remote);
                setting.check(panel, remote);
            }
        });
    }

    std::size_t latchWrites = 0;
};

// The IF signal processor's setting words: vector 1 the demodulation,
// vector 2 the detector, vector 3 the switches (gain 1 AGC / 2 MGC,
// squelch 0x40 on / 0x80 off, level tone 0x10 on / 0x20 off), vector 5
// the tagged levels (MGC 0x400000 | level + 30 dB).
TEST_F(ReceiverSettingsTest, SignalProcessorSettingsFromThePanelAndFromSCPI) {
    runTable({
        {"demodulation", {{PAR_DEMODULATION, 1}}, request([](receiver::CParamRequest& r) { r.SetDemodulation(0); }),
         [](const Seen& panel, const Seen& remote) {
             EXPECT_TRUE(hasCommand(panel, 1, 1)) << "AM";
             EXPECT_TRUE(hasCommand(remote, 1, 2)) << "FM";
             EXPECT_EQ(remote.stored, 0);
         }},
        {"detector", {{PAR_DETECTOR, 2}}, request([](receiver::CParamRequest& r) { r.SetDetector(0); }),
         [](const Seen& panel, const Seen& remote) {
             EXPECT_TRUE(hasCommand(panel, 2, 4));
             EXPECT_TRUE(hasCommand(remote, 2, 1));
         }},
        {"gain control", {{PAR_MGC_LEVEL, 40}, {PAR_GAIN_CONTROL_MODE, 1}}, request([](receiver::CParamRequest& r) { r.SetGainControlMode(0); }),
         [](const Seen& panel, const Seen& remote) {
             EXPECT_TRUE(hasCommand(panel, 3, 2)) << "MGC";
             EXPECT_TRUE(std::any_of(panel.dsp.begin(), panel.dsp.end(),
                                     [](const DspCommand& c) { return c.vector == 5 && (c.word & 0x400000) != 0; }))
                 << "the MGC level with the gain correction";
             EXPECT_TRUE(hasCommand(remote, 3, 1)) << "AGC";
         }},
        {"squelch", {{PAR_SQUELCH_THRESHOLD, 20}, {PAR_SQUELCH_STATE, 1}}, scpi("OUTP:SQU OFF"),
         [](const Seen& panel, const Seen& remote) {
             EXPECT_TRUE(hasCommand(panel, 3, 0x40));
             EXPECT_TRUE(std::any_of(panel.dsp.begin(), panel.dsp.end(),
                                     [](const DspCommand& c) { return c.vector == 5 && (c.word & 0x800000) != 0; }))
                 << "the threshold";
             EXPECT_TRUE(hasCommand(remote, 3, 0x80));
         }},
        {"level tone", {{PAR_TONE_STATE, 1}}, scpi("OUTP:TONE OFF"),
         [](const Seen& panel, const Seen& remote) {
             EXPECT_TRUE(hasCommand(panel, 3, 0x10));
             EXPECT_TRUE(hasCommand(remote, 3, 0x20));
         }},
        {"bandwidth", {{PAR_BANDWIDTH_INDEX, 3}}, scpi("BAND 30000"),
         [](const Seen& panel, const Seen& remote) {
             EXPECT_TRUE(std::any_of(panel.dsp.begin(), panel.dsp.end(), [](const DspCommand& c) { return c.vector == 0; }))
                 << "the new filter";
             EXPECT_TRUE(std::any_of(remote.dsp.begin(), remote.dsp.end(), [](const DspCommand& c) { return c.vector == 0; }));
             EXPECT_EQ(remote.stored, 8) << "30 kHz is row 8";
         }},
        // Under automatic resolution the digital scan's span is 95 IF
        // bandwidths, centred on the receive frequency as far as the
        // frequency range allows: at 10 kHz the centre is a quarter of 190
        // bandwidths up.
        {"bandwidth with automatic resolution",
         {{PAR_FREQUENCY, 10'000}, {PAR_DSCAN_RESOLUTION_AUTO, 1}, {PAR_BANDWIDTH_INDEX, 10}},
         scpi("BAND 15000"),
         [](const Seen& panel, const Seen& remote) {
             EXPECT_EQ(panel.values, (std::vector<std::int32_t>{11'400'000, 10'000 + 5'700'000}));
             EXPECT_EQ(remote.values, (std::vector<std::int32_t>{1'425'000, 10'000 + 712'500}));
         },
         {PAR_DSCAN_SPAN, PAR_DSCAN_CENTER}},
    });
}

// Tuning reaches FRONTEND 1's synthesizer (0xC0) and the signal path, and
// the AUX output latch shows the frequency's MHz digits; the reference
// switch (0xCA) and the preselector's attenuator go over the byte bus.
TEST_F(ReceiverSettingsTest, ByteBusAndLatchSettingsFromThePanelAndFromSCPI) {
    runTable({
        {"frequency", {{PAR_FREQUENCY, 145'500'000}}, scpi("FREQ 1234567800"),
         [](const Seen& panel, const Seen& remote) {
             EXPECT_NEAR(static_cast<double>(panel.tuned), 145'500'000, kSynthesizerStepHz);
             EXPECT_TRUE(wroteTo(panel, 0xC0));
             ASSERT_FALSE(panel.auxLatch.empty());
             EXPECT_EQ(panel.auxLatch.back(), 0x4501u);
             EXPECT_NEAR(static_cast<double>(remote.tuned), 1'234'567'800, kSynthesizerStepHz);
             ASSERT_EQ(remote.auxLatch.size(), 4u) << "one write per digit";
             EXPECT_EQ(remote.auxLatch.back(), 0x3412u);
         }},
        {"frequency in the same MHz", {{PAR_FREQUENCY, 1'234'900'000}}, scpi("FREQ 1234100000"),
         [](const Seen& panel, const Seen& remote) {
             EXPECT_NEAR(static_cast<double>(panel.tuned), 1'234'900'000, kSynthesizerStepHz);
             EXPECT_TRUE(panel.auxLatch.empty()) << "the latch shows 1234 MHz already";
             EXPECT_TRUE(remote.auxLatch.empty());
         }},
        {"reference", {{PAR_REFERENCE_SOURCE, 0}}, request([](receiver::CParamRequest& r) { r.SetReferenceSource(1); }),
         [](const Seen& panel, const Seen& remote) {
             EXPECT_TRUE(wrote(panel, 0xCA, {1})) << "external";
             EXPECT_TRUE(wrote(remote, 0xCA, {0})) << "internal";
         }},
        {"antenna on the AUX latch", {{PAR_AUX_MODE, 1}, {PAR_ANTENNA_NUMBER, 7}}, request([](receiver::CParamRequest& r) { r.SetAuxMode(0); }),
         [](const Seen& panel, const Seen& remote) {
             ASSERT_FALSE(panel.auxLatch.empty());
             EXPECT_EQ(panel.auxLatch.back() >> 8, 0x07u);
             ASSERT_FALSE(remote.auxLatch.empty()) << "the frequency's code again";
             EXPECT_EQ(remote.auxLatch.back(), 0x3412u);
         }},
    });
}

// The IF panorama is shown while the display mode or the menu asks for it;
// its span follows the IF bandwidth while it is not set on its own, and a
// marker search without a peak leaves the frequency where it is.
TEST_F(ReceiverSettingsTest, PanoramaSettingsFromThePanelAndFromAController) {
    runTable({
        {"display mode", {{PAR_DISPLAY_MENU, 0}, {PAR_DISPLAY_MODE, 2}},
         request([](receiver::CParamRequest& r) { r.SetDisplayMode(1); }),
         [](const Seen& panel, const Seen& remote) {
             EXPECT_TRUE(panel.panoramaShown);
             EXPECT_FALSE(remote.panoramaShown);
         }},
        {"menu while the display shows the panorama", {{PAR_DISPLAY_MODE, 2}, {PAR_DISPLAY_MENU, 0}},
         request([](receiver::CParamRequest& r) {
             r.SetDisplayMode(1);
             r.SetDisplayMenu(1);
         }),
         [](const Seen& panel, const Seen& remote) {
             EXPECT_TRUE(panel.panoramaShown) << "the display mode keeps it";
             EXPECT_TRUE(remote.panoramaShown) << "the menu keeps it";
         }},
        {"span following the bandwidth", {{PAR_SPAN_INDEX, 16, kMarker}, {PAR_BANDWIDTH_INDEX, 5}}, scpi("BAND 120000"),
         [](const Seen& panel, const Seen& remote) {
             EXPECT_EQ(panel.values, (std::vector<std::int32_t>{6'000, 16})) << "the marked index stays";
             EXPECT_EQ(panel.panoramaSpanIndex, 5);
             EXPECT_EQ(remote.values, (std::vector<std::int32_t>{120'000, 16}));
             EXPECT_EQ(remote.panoramaSpanIndex, 12);
         },
         {PAR_SPAN, PAR_SPAN_INDEX}},
        {"marker search without a peak", {{PAR_FREQUENCY, 145'500'000}, {PAR_IFPAN_MARKER_SEARCH, 2}},
         request([](receiver::CParamRequest& r) { r.SetIfpanMarkerSearch(1); }),
         [](const Seen& panel, const Seen& remote) {
             EXPECT_EQ(panel.values, (std::vector<std::int32_t>{145'500'000}));
             EXPECT_EQ(remote.values, (std::vector<std::int32_t>{145'500'000}));
         },
         {PAR_FREQUENCY}},
    });
}

// While a digital scan runs, a new receive frequency only moves the scan's
// marker (190 columns from 1 to 2 GHz); the receiver stays tuned where the
// scan has it.
TEST_F(ReceiverSettingsTest, AFrequencyDuringADigitalScanMovesOnlyItsMarker) {
    runTable({
        {"frequency", {{PAR_FREQUENCY, 1'500'000'000}},
         request([](receiver::CParamRequest& r) { r.SetFrequency(1'250'000'000); }),
         [](const Seen& panel, const Seen& remote) {
             EXPECT_EQ(panel.values, (std::vector<std::int32_t>{95}));
             EXPECT_EQ(remote.values, (std::vector<std::int32_t>{47}));
             EXPECT_NEAR(static_cast<double>(panel.tuned), 100'000'000, kSynthesizerStepHz) << "where it was";
             EXPECT_NEAR(static_cast<double>(remote.tuned), 100'000'000, kSynthesizerStepHz);
             EXPECT_FALSE(wroteTo(panel, 0xC0));
         },
         {PAR_DSCAN_MARKER_COLUMN},
         [](receiver::CDevice& device) {
             device.SetDscanStart(1'000'000'000, nullptr);
             device.SetDscanStop(2'000'000'000, nullptr);
             device.SetOperatingMode(3, nullptr);
             device.SetScanStatus(2, nullptr);
         }},
    });
}

}  // namespace receiver_settings_test
}  // namespace programs::testing
