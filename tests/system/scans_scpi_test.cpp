// The scans and the measurement results in the whole firmware, driven over
// SCPI as a user would: a frequency scan that holds on the default scene's
// carrier at 100 MHz and goes on from a frequency the user tuned, a memory
// scan that judges each channel with its own squelch, fresh levels after
// each setting, the field strength from an antenna file sent with
// MMEM:DATA (PyVISA), the digital scan's graph and marker, and the list
// scan's levels and ignored triggers.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "application/app/receiver_app.h"
#include "platform/board/dsp/signal_scene.h"
#include "receiver/device/device.h"
#include "tests/support/patience.h"
#include "tests/system/in_receiver_loop.h"
#include "tests/system/scpi_firmware_test.h"
#include "tools/antenna_file.h"

namespace programs::testing {
namespace scans_scpi_test {

using net::testing::TcpClient;

class ScansScpiTest : public ScpiFirmwareTest {
protected:
    // Whether the run of the present operating mode has stopped.
    bool scanIdle(bool memoryScan) {
        bool idle = false;
        firmware.inFirmware([&] {
            InReceiverLoop::run([&] {
                application::CReceiverApp& app = application::TheReceiverApplication();
                idle = memoryScan ? app.memScan()->IsIdle() : app.freqScan()->IsIdle();
            });
        });
        return idle;
    }

    bool awaitScanEnd(bool memoryScan) {
        return test_support::eventually([&] { return scanIdle(memoryScan); });
    }
};

double levelOf(const std::string& answer) { return std::strtod(answer.c_str(), nullptr); }

constexpr char kNoError[] = "0,\"No error\"\r\n";
// TRAC:DATA? of a trace that has recorded nothing.
constexpr char kNoRecords[] = "9.91E37\r\n";

// 99.6 to 100.4 MHz in 200 kHz steps: only the point at 100 MHz lies on
// the carrier (65 dBuV); its neighbours read the noise. The scan holds
// there, goes on from a frequency the user tuned, and passes the carrier
// by once its range is suppressed.
TEST_F(ScansScpiTest, AFrequencyScanHoldsOnTheCarrierAndGoesOnFromTheUsersGridPoint) {
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        EXPECT_EQ(errorOf(client, "FREQ:MODE SWE;:FREQ:STAR 99.6 MHz;STOP 100.4 MHz;:SWE:STEP 200 kHz;DIR UP;"
                                  "COUN 1;DWEL INF;:OUTP:SQU ON;SQU:THR 40"),
                  kNoError);
        client.send("INIT\n");
        EXPECT_EQ(awaitAnswer(client, "FREQ?", "100000000\r\n"), "100000000\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(ask(client, "FREQ?"), "100000000\r\n") << "an endless dwell holds on the signal";
        EXPECT_NEAR(levelOf(ask(client, "SENS:DATA?")), 65, 3);
        EXPECT_FALSE(scanIdle(false));
        client.send("ABOR\n");
        EXPECT_TRUE(awaitScanEnd(false));

        // 100.29 MHz lies nearest the grid point 100.2 MHz: the scan goes
        // on at 100.4 MHz, the range's end, and its one cycle is over
        // without passing the carrier again.
        EXPECT_EQ(errorOf(client, "FREQ 100.29 MHz"), kNoError);
        client.send("INIT:CONM\n");
        EXPECT_EQ(awaitAnswer(client, "FREQ?", "100400000\r\n"), "100400000\r\n");
        EXPECT_TRUE(awaitScanEnd(false));

        // Outside the range the scan begins again at its start and holds
        // on the carrier.
        EXPECT_EQ(errorOf(client, "FREQ 120 MHz"), kNoError);
        client.send("INIT:CONM\n");
        EXPECT_EQ(awaitAnswer(client, "FREQ?", "100000000\r\n"), "100000000\r\n");
        client.send("ABOR\n");
        EXPECT_TRUE(awaitScanEnd(false));

        // With the carrier's range suppressed the scan passes it by.
        EXPECT_EQ(errorOf(client, "TRAC SSTART,99.9 MHz;:TRAC SSTOP,100.1 MHz"), kNoError);
        client.send("INIT\n");
        EXPECT_EQ(awaitAnswer(client, "FREQ?", "100400000\r\n"), "100400000\r\n");
        EXPECT_TRUE(awaitScanEnd(false));
    });
}

// Channel 1 lies on the 100 MHz carrier but asks for 70 dBuV; channel 2,
// on the 145.5 MHz carrier (32 dBuV), for 20.
TEST_F(ScansScpiTest, AMemoryScanJudgesEachChannelWithItsOwnSquelch) {
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        EXPECT_EQ(errorOf(client, "MEM:CONT MEM1,100000000,70,FM,120000,(@2),0,0,1,0,1"), kNoError);
        EXPECT_EQ(errorOf(client, "MEM:CONT MEM2,145500000,20,FM,15000,(@2),0,0,1,0,1"), kNoError);
        EXPECT_EQ(errorOf(client, "MEM:CONT MEM3,146500000,20,FM,15000,(@2),0,0,1,0,1"), kNoError);
        EXPECT_EQ(errorOf(client, "OUTP:SQU:CONT MEM;:MSC:DIR UP;DWEL INF;:FREQ:MODE MSC"), kNoError);
        client.send("INIT\n");
        EXPECT_EQ(awaitAnswer(client, "MSC:CHAN?", "2\r\n"), "2\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(ask(client, "MSC:CHAN?;:FREQ?;:BAND?"), "2;145500000;15000\r\n");
        EXPECT_NEAR(levelOf(ask(client, "SENS:DATA?")), 32, 2);
        client.send("ABOR\n");
        EXPECT_TRUE(awaitScanEnd(true));
    });
}

// The digital scan over 99.05 to 100.95 MHz channel by channel, with the
// display on (the default rack's panel has none, which keeps the graph
// standing): the graph's highest column lies on the 100 MHz carrier at its
// level, and the marker search tunes the receiver there. The sweeps at
// each speed draw a carrier where and as strong as the stepped scan does,
// from weak carriers up to the highest reference level.
TEST_F(ScansScpiTest, ADigitalScanDrawsTheCarrierInItsColumnAndTheMarkerFindsIt) {
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        const auto runScan = [&](const char* speed) {
            EXPECT_EQ(errorOf(client, std::string("DISP:ENAB ON;:FREQ 145 MHz;:FREQ:MODE DSC;:FREQ:DSC:STAR 99.05 MHz;"
                                                  "STOP 100.95 MHz;SPE ") + speed + ";:DSC:COUN 1;:OUTP:SQU OFF"),
                      kNoError);
            const auto scanIdle = [&] {
                bool idle = false;
                firmware.inFirmware([&] {
                    InReceiverLoop::run(
                        [&] { idle = application::TheReceiverApplication().digitalScan()->IsIdle(); });
                });
                return idle;
            };
            client.send("INIT\n");
            // The scan starts once the receiver has taken the INIT, which on
            // a loaded host can come after the first look; a sweep that ends
            // between two looks is over all the same.
            for (int attempt = 0; attempt < 250 && scanIdle(); ++attempt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return test_support::eventually(scanIdle);
        };
        // The highest column and its frequency.
        const auto topColumn = [&] {
            std::pair<double, std::int32_t> top{0, -1000};
            firmware.inFirmware([&] {
                InReceiverLoop::run([&] {
                    const application::CDigitalScan& scan = *application::TheReceiverApplication().digitalScan();
                    for (std::int32_t c = 0; c < application::kGraphColumns; ++c) {
                        if (scan.liveColumn(c) > top.second) top = {scan.columnFrequency(c), scan.liveColumn(c)};
                    }
                });
            });
            return top;
        };
        // Whether the overload was flagged since the last look, as the
        // questionable event register latched it: once a counted scan is
        // over, the receiver's own refresh sets the flag from its reading at
        // the tuned frequency, so the flag itself may no longer hold the
        // scan's verdict.
        const auto overloadFlagged = [&] {
            return (std::stoi(ask(client, "STAT:QUES:EVEN?")) & 0x0200) != 0;
        };
        ASSERT_TRUE(runScan("MTIM"));
        const auto [frequency, level] = topColumn();
        EXPECT_NEAR(frequency, 100e6, 30e3) << "the column of the channel on the carrier";
        EXPECT_NEAR(level, 63, 4);
        EXPECT_EQ(errorOf(client, "CALC:DSC:MARK:MAX"), kNoError);
        EXPECT_NEAR(std::strtod(ask(client, "FREQ?").c_str(), nullptr), 100e6, 60e3);
        for (const char* speed : {"LOW", "NORM", "HIGH"}) {
            ASSERT_TRUE(runScan(speed)) << speed;
            const auto [sweptFrequency, sweptLevel] = topColumn();
            EXPECT_NEAR(sweptFrequency, frequency, 10e3) << speed << ": within one column";
            EXPECT_NEAR(sweptLevel, level, 2) << speed;
        }
        // Carriers from weak to strong, each with a reference level above it
        // (the attenuator is in from 75 dBuV on) and one below it: each
        // speed sweeps the carrier into the column and at the level the
        // stepped scan finds, and flags the overload only where the carrier
        // stands above the reference.
        struct SweptCase {
            double level;
            int reference;
        };
        for (const SweptCase c : {SweptCase{45, 80}, SweptCase{65, 70}, SweptCase{65, 80}, SweptCase{90, 100},
                                  SweptCase{105, 110}, SweptCase{75, 70}}) {
            const std::string name = std::to_string(int(c.level)) + " dBuV, reference " + std::to_string(c.reference);
            firmware.inFirmware([&] {
                firmware.board().signalPath().setScene(board::readScene(
                    "noise -20 dBuV in 1 kHz\ncarrier 100.22 MHz level " + std::to_string(c.level) +
                    " dBuV bandwidth 20 kHz fm 5 kHz tone 1 kHz\n"));
            });
            EXPECT_EQ(errorOf(client, "VOLT:AC:RANG " + std::to_string(c.reference)), kNoError);
            ASSERT_TRUE(runScan("MTIM")) << name;
            const auto [steppedFrequency, steppedLevel] = topColumn();
            EXPECT_NEAR(steppedFrequency, 100.22e6, 10e3) << name;
            EXPECT_NEAR(steppedLevel, c.level, 2) << name;
            for (const char* speed : {"LOW", "NORM", "HIGH"}) {
                overloadFlagged();
                ASSERT_TRUE(runScan(speed)) << name << ", " << speed;
                const auto [sweptFrequency, sweptLevel] = topColumn();
                EXPECT_NEAR(sweptFrequency, steppedFrequency, 10e3) << name << ", " << speed << ": within one column";
                EXPECT_NEAR(sweptLevel, steppedLevel, 2) << name << ", " << speed;
                EXPECT_EQ(overloadFlagged(), c.level > c.reference) << name << ", " << speed;
            }
        }
    });
}

// The IF panorama's marker over spans from 1 MHz down to 25 kHz: a carrier
// without bandwidth beside the receive frequency is one bin of the
// spectrum (span / 1228 wide), and the marker search tunes the receiver
// into that bin.
TEST_F(ScansScpiTest, TheIfPanoramaMarkerTunesToANarrowCarrierWithinOneBinAtEachSpan) {
    struct Case {
        const char* span;
        double spanHz;
        double carrierHz;
    };
    const Case cases[] = {{"1 MHz", 1e6, 100.0e6},
                          {"500 kHz", 500e3, 100.35e6},
                          {"200 kHz", 200e3, 100.16e6},
                          {"25 kHz", 25e3, 100.2053e6}};
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        const auto blocks = [&] {
            std::uint32_t count = 0;
            firmware.inFirmware([&] {
                InReceiverLoop::run([&] { count = application::TheReceiverApplication().traceAnalysis()->blocks(); });
            });
            return count;
        };
        for (const Case& c : cases) {
            firmware.inFirmware([&] {
                firmware.board().signalPath().setScene(board::readScene(
                    "noise -20 dBuV in 1 kHz\ncarrier " + std::to_string(c.carrierHz / 1e6) + " MHz level 40 dBuV\n"));
            });
            EXPECT_EQ(errorOf(client, std::string("FREQ 100.2 MHz;:FREQ:SPAN ") + c.span + ";:DISP:MENU:NAME IFPAN"),
                      kNoError);
            // A block or two may still come from before the settings.
            const std::uint32_t before = blocks();
            test_support::eventually([&] { return blocks() >= before + 3; }, std::chrono::milliseconds(10));
            EXPECT_EQ(errorOf(client, "CALC:IFP:MARK:MAX"), kNoError) << c.span;
            EXPECT_NEAR(std::strtod(ask(client, "FREQ?").c_str(), nullptr), c.carrierHz, c.spanHz / 1228) << c.span;
        }
    });
}

// Fifty list frequencies measured on a timer faster than a pass: each pass
// reads the carriers' levels, and the expiries during a pass are reported
// as ignored triggers.
TEST_F(ScansScpiTest, AListScanReadsEachFrequencyAndReportsTriggersDuringAPass) {
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        std::string list = "LIST:FREQ 100 MHz,145.5 MHz";
        for (int i = 2; i < 50; ++i) list += "," + std::to_string(120 + i) + " MHz";
        EXPECT_EQ(errorOf(client, list + ";:TRIG:SOUR TIM;TIM 0.0005;:FREQ:MODE LIST"), kNoError);
        client.send("INIT\n");
        std::string error;
        test_support::eventually([&] {
            error = ask(client, "SYST:ERR?");
            return error != kNoError;
        });
        EXPECT_EQ(error, "-211,\"Trigger ignored\"\r\n");
        // The levels stay from the pass that measured them.
        std::int16_t carrier = 0;
        std::int16_t second = 0;
        test_support::eventually([&] {
            firmware.inFirmware([&] {
                InReceiverLoop::run([&] {
                    const application::CListScan& scan = *application::TheReceiverApplication().listScan();
                    carrier = scan.level(0);
                    second = scan.level(1);
                });
            });
            return second != 0;
        });
        EXPECT_NEAR(carrier, 650, 40);
        EXPECT_NEAR(second, 320, 40);
        client.send("ABOR\n");
    });
}

// The remote audio, the IF panorama and the periodic measurement all read
// the IF signal processor while its measurements run; no mix of them, in
// any order, may leave it out of step with the driver. After each mix
// (half a second of it, then back to no audio, CONT and the receiver
// display) the single measurements read each frequency's own level, the
// periodic measurement records values, and the short built-in test passes.
TEST_F(ScansScpiTest, NoMixOfAudioPanoramaAndMeasurementModeLeavesTheMeasurementOutOfStep) {
    struct Mix {
        int audioMode;
        const char* measureMode;
        const char* displayMenu;
    };
    std::vector<Mix> mixes;
    for (int audio : {0, 2, 13}) {
        for (const char* mode : {"CONT", "PER"}) {
            for (const char* menu : {"DEFAULT", "IFPAN"}) mixes.push_back({audio, mode, menu});
        }
    }
    // In real time, as a user meets it: the processor's acknowledgements
    // then arrive while the receiver's process is busy with other work.
    FirmwareRunner receiver("MixOfModes", DefaultRack(), ose::host::ClockMode::real_time);
    runWithClient(receiver, [&] {
        receiver.awaitReceiverRunning();
        TcpClient client;
        ASSERT_TRUE(receiver.connectScpi(client));
        for (const Mix& mix : mixes) {
            SCOPED_TRACE(std::string("audio ") + std::to_string(mix.audioMode) + ", " + mix.measureMode + ", " +
                         mix.displayMenu);
            EXPECT_EQ(errorOf(client, "SYST:AUD:REM:MOD " + std::to_string(mix.audioMode) + ";:MEAS:MODE " +
                                          mix.measureMode + ";:DISP:MENU:NAME " + mix.displayMenu + ";:INIT"),
                      kNoError);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_EQ(errorOf(client, "SYST:AUD:REM:MOD 0;:MEAS:MODE CONT;:DISP:MENU:NAME DEFAULT"), kNoError);
            for (int round = 0; round < 2; ++round) {
                EXPECT_NEAR(levelOf(ask(client, "FREQ 145.5 MHz;:INIT;:SENS:DATA?")), 32, 2);
                EXPECT_NEAR(levelOf(ask(client, "FREQ 100 MHz;:INIT;:SENS:DATA?")), 63, 2);
            }
            client.send("TRAC:FEED:CONT MTRACE,ALW;:MEAS:MODE PER;:INIT\n");
            std::string records;
            test_support::eventually([&] {
                records = ask(client, "TRAC:DATA? MTRACE");
                return records != kNoRecords;
            });
            client.send("MEAS:MODE CONT;:TRAC:FEED:CONT MTRACE,NEV\n");
            EXPECT_NEAR(levelOf(records), 63, 2) << records;
            EXPECT_EQ(ask(client, "TEST? SHOR,REP"), "0\r\n");
        }
    });
}

// FRONTEND 1 is pre-tuned only on large steps: 5 MHz steps from 20 to 700
// MHz are all small ones, and the test-point round robin, which checks the
// tuning voltage meanwhile and for seconds after, finds no fault.
TEST_F(ScansScpiTest, SmallFrequencyStepsOverHundredsOfMegahertzReportNoFrontEndFault) {
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        TcpClient client;
        ASSERT_TRUE(firmware.connectScpi(client));
        for (int mhz = 20; mhz <= 700; mhz += 5) EXPECT_EQ(ask(client, "FREQ " + std::to_string(mhz) + " MHz;*OPC?"), "1\r\n");
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_EQ(ask(client, "SYST:ERR?"), kNoError);
        EXPECT_EQ(ask(client, "DIAG:MOD:STAT? S1"), "S1,1\r\n");
    });
}

// PyVISA as a user would drive it: every setting brings its own level, and
// an antenna file sent with MMEM:DATA gives the field strength of its
// antenna; a broken one is dropped whole.
TEST_F(ScansScpiTest, SettingsBringFreshLevelsAndAnAntennaFileGivesTheFieldStrength) {
    const char* python = "/usr/bin/python3";
    if (std::system((std::string(python) + " -c 'import pyvisa, pyvisa_py' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "pyvisa-py is not installed (scripts/install-packages.sh installs it)";
    }
    const std::string stem = ::testing::TempDir() + "scans_pyvisa_" + std::to_string(::getpid());
    const auto writeFile = [](const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    };
    writeFile(stem + ".good",
              tools::WriteAntennaFile("name \"TEST ROD\" table curve passive start 50 MHz step 100 MHz factors 10.0 "
                                      "20.0 end"));
    writeFile(stem + ".bad", tools::WriteAntennaFile("name \"TEST ROD\" table curve passive start 50 MHz step 100 "
                                                     "MHz factors 10.0 20.0 checksum 0x1234 end"));
    // Wall time says nothing of the firmware's virtual time: each answer is
    // asked again until it shows what the setting brings, for 10 s at most.
    std::ofstream(stem + ".py")
        << "import sys, time, pyvisa\n"
           "rm = pyvisa.ResourceManager('@py')\n"
           "rx = rm.open_resource('TCPIP::127.0.0.1::' + sys.argv[1] + '::SOCKET',\n"
           "                      read_termination='\\r\\n', write_termination='\\n', timeout=20000)\n"
           "def settled(setting, read, done):\n"
           "    rx.write(setting)\n"
           "    for _ in range(100):\n"
           "        value = read(rx.query('SENS:DATA?'))\n"
           "        if done(value): break\n"
           "        time.sleep(0.1)\n"
           "    return value\n"
           "def level(setting, done):\n"
           "    return settled(setting, lambda a: float(a.split(',')[0]), done)\n"
           "print(round(level('FREQ 145.5 MHz', lambda v: abs(v - 32) < 2)), level('FREQ 146.5 MHz', lambda v: v < 10) < 10,\n"
           "      round(level('FREQ 100 MHz', lambda v: abs(v - 63) < 2)), level('BAND 15 kHz', lambda v: v < 60) < 60,\n"
           "      round(level('BAND 120 kHz', lambda v: abs(v - 63) < 2)))\n"
           "def send(name, replacing):\n"
           "    if replacing:\n"
           "        rx.write('MMEM:DEL \\'ant01.bin\\'')\n"
           "    rx.write_binary_values('MMEM:DATA \\'ant01.bin\\',', open(name, 'rb').read(), datatype='B')\n"
           "    print(rx.query('SYST:ERR?'))\n"
           "    print(rx.query('ROUT:PATH:CAT?').split(',')[0])\n"
           "def factor(answer):\n"
           "    values = answer.split(', ')\n"
           "    return values[1] if values[1] == '-9.9E37' else str(round(float(values[1]) - float(values[0]), 1))\n"
           "send(sys.argv[2] + '.good', False)\n"
           "rx.write('ROUT:OPEN:ALL')\n"
           "rx.write('ROUT:CLOS (@1)')\n"
           "rx.write('FUNC \"VOLT:AC\",\"FSTR\"')\n"
           "for f, wanted in (('100 MHz', '15.0'), ('150 MHz', '20.0'), ('150.05 MHz', '-9.9E37')):\n"
           "    print(settled('FREQ ' + f, factor, lambda v: v == wanted))\n"
           "send(sys.argv[2] + '.bad', True)\n"
           "print(settled('FREQ 100 MHz', factor, lambda v: v == '-9.9E37'))\n"
           "rx.close()\n";
    std::string printed;
    runWithClient([&] {
        firmware.awaitReceiverRunning();
        const std::string command = std::string(python) + " " + stem + ".py " +
                                    std::to_string(firmware.scpiHostPort()) + " " + stem;
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[256];
        while (std::fgets(line, sizeof line, pipe) != nullptr) printed += line;
        ::pclose(pipe);
    });
    for (const char* suffix : {".py", ".good", ".bad"}) std::remove((stem + suffix).c_str());
    EXPECT_EQ(printed,
              "32 True 63 True 63\n"
              "0,\"No error\"\n\"TEST ROD     \"\n"
              "15.0\n20.0\n-9.9E37\n"
              "0,\"No error\"\n\"RUSKA VHF    \"\n"
              "-9.9E37\n");
}

}  // namespace scans_scpi_test
}  // namespace programs::testing
