// The receiver's queries over TCP against the whole firmware: every
// receiver setting is made and queried back in one program message, and
// the answer, with the error queue's "no error" after it, is compared
// byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "links/file_store/file_store.h"
#include "receiver/device/device.h"
#include "receiver/listener/listener_table.h"
#include "receiver/request/param_request.h"
#include "receiver/runtime/generic_message.h"
#include "receiver/startup/receiver_start.h"
#include "remote/listener/default_listener.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace scpi_queries_test {

using net::testing::TcpClient;
using receiver::CParamRequest;

constexpr const char* kNoError = ";0,\"No error\"\r\n";

receiver::CDevice& device() { return receiver::TheDevice(); }

// Applies settings to the receiver object as a party other than the
// session would: in one request record, in the receiver object's process.
void applyInReceiver(const std::function<void(CParamRequest&)>& fill) {
    auto* request = receiver::NewMessage<CParamRequest>();
    request->Begin(nullptr);
    fill(*request);
    device().ApplyRequest(request);
    receiver::DeleteMessage(request);
}

template <std::size_t N>
std::array<char, N> textOf(const char* text) {
    std::array<char, N> buffer{};
    std::memcpy(buffer.data(), text, std::min(std::strlen(text), N - 1));
    return buffer;
}

// A row of the table: a setting over SCPI (made in the same message as
// the query) or none, the query, and the exact answer.
struct Row {
    const char* setting;
    const char* query;
    const char* answer;
};

class ScpiQueriesTest : public ScpiFirmwareTest {
protected:
    // Runs `client` on a connection made once the receiver runs.
    void runConnected(const std::function<void(TcpClient&)>& client) {
        runWithClient([&] {
            TcpClient connection;
            ASSERT_TRUE(firmware.connectScpi(connection));
            firmware.awaitReceiverRunning();
            client(connection);
        });
    }

    void expectRows(TcpClient& client, const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            std::string message = std::string(row.query) + ";:SYST:ERR?";
            if (row.setting != nullptr) message = std::string(row.setting) + ";:" + message;
            EXPECT_EQ(ask(client, message), std::string(row.answer) + kNoError) << message;
        }
    }
};

TEST_F(ScpiQueriesTest, EveryReceiverSettingIsQueriedBackExactly) {
    const std::vector<Row> rows = {
        // [SENSe] frequency, bandwidth, demodulation and gain
        {"BWID 15 kHz", "BWID?", "15000"},
        {"FREQ 98.5 MHZ", "FREQ?", "98500000"},
        {"FREQ MAX", "FREQ?", "3000000000"},
        {"FREQ MIN", "FREQ:DSC:MARK?", "10000"},
        {"FREQ:STEP 12.5 kHz", "FREQ:STEP?", "12500"},
        {"FREQ:AFC ON", "FREQ:AFC?", "1"},
        {"FREQ:STAR 100 MHz", "FREQ:STAR?", "100000000"},
        {"FREQ:STOP 200 MHz", "FREQ:STOP?", "200000000"},
        {"FREQ:MODE SWE", "FREQ:MODE?", "SWE"},
        {"FREQ:MODE CW", "FREQ:MODE?", "CW"},
        {"FREQ:DSC:STAR 88 MHz", "FREQ:DSC:STAR?", "88000000"},
        {"FREQ:DSC:STOP 108 MHz", "FREQ:DSC:STOP?", "108000000"},
        // The span first: a centre of 98 MHz fits the frequency range with a
        // span of 20 MHz, not with the wider default span.
        {"FREQ:DSC:SPAN 20 MHz", "FREQ:DSC:SPAN?", "20000000"},
        {"FREQ:DSC:CENT 98 MHz", "FREQ:DSC:CENT?", "98000000"},
        {"FREQ:DSC:RES:AUTO ON", "FREQ:DSC:RES:AUTO?", "1"},
        {"FREQ:DSC:SPE HIGH", "FREQ:DSC:SPE?", "HIGH"},
        {"FREQ:DSC:FCH ON", "FREQ:DSC:FCH?", "1"},
        {"DET FAST", "DET?", "FAST"},
        {"GCON 50", "GCON?", "50"},
        {"GCON:STEP 5", "GCON:STEP?", "5"},
        {"GCON:MODE FIX", "GCON:MODE?", "FIX"},
        // USB takes neither a bandwidth above 9 kHz nor AFC.
        {"BWID 2400;:FREQ:AFC OFF;:DEM USB", "DEM?", "USB"},
        {"ROSC:SOUR INT", "ROSC:SOUR?", "INT"},
        {nullptr, "ROSC:FREQ?;:ROSC:EXT:FREQ?", "10000000;10000000"},
        {"VOLT:AC:RANG:STEP 5", "VOLT:AC:RANG:STEP?", "5"},
        {"CORR:ANT ACT", "CORR:ANT?", "ACT"},
        // Scans
        {"SWE:COUN 5", "SWE:COUN?", "5"},
        {"SWE:COUN INF", "SWE:COUN?", "9.9E37"},
        {"MSC:COUN 7", "MSC:COUN?", "7"},
        {"DSC:COUN INF", "DSC:COUN?", "9.9E37"},
        {"SWE:DIR DOWN", "SWE:DIR?", "DOWN"},
        {"MSC:DIR UP", "MSC:DIR?", "UP"},
        {"SWE:DWEL 0.25", "SWE:DWEL?", "0.250"},
        {"MSC:DWEL INF", "MSC:DWEL?", "9.9E37"},
        {"SWE:STEP 25 kHz", "SWE:STEP?", "25000"},
        {"SWE:HOLD:TIME 10", "SWE:HOLD:TIME?", "10.000"},
        {"MSC:HOLD:TIME 0.5", "MSC:HOLD:TIME?", "0.500"},
        {"SWE:CONT \"STOP:SIGN\"", "SWE:CONT?;CONT:OFF?", "\"STOP:SIGN\";\"\""},
        {"MSC:CONT:OFF \"STOP:SIGN\"", "MSC:CONT?;CONT:OFF?", "\"\";\"STOP:SIGN\""},
        {"MSC:CHAN MEM5", "MSC:CHAN?", "5"},
        // Measurement functions
        {"FUNC:CONC OFF", "FUNC:CONC?", "0"},
        {"FUNC:CONC ON", "FUNC:CONC?", "1"},
        {nullptr, "FUNC?;:FUNC:COUN?;:FUNC:OFF:COUN?", "\"VOLT:AC\";1;10"},
        // INPut and OUTPut
        {"INP:ATT:AUTO ON", "INP:ATT:AUTO?", "1"},
        {"INP:ATT:AUTO OFF", "INP:ATT:AUTO?", "0"},
        {"INP:ATT:MODE LOWD", "INP:ATT:MODE?", "LOWD"},
        {"OUTP:SQU ON", "OUTP:SQU?", "1"},
        {"OUTP:SQU:THR -10", "OUTP:SQU:THR?", "-10"},
        {"OUTP:SQU:THR:STEP 3", "OUTP:SQU:THR:STEP?", "3"},
        {"OUTP:SQU:CONT MEM", "OUTP:SQU:CONT?", "MEM"},
        {"OUTP:TONE ON", "OUTP:TONE?", "1"},
        {"OUTP:TONE:CONT ONLY", "OUTP:TONE:CONT?", "ONLY"},
        {"OUTP:TONE:THR 20", "OUTP:TONE:THR?", "20"},
        {"OUTP:TONE:THR:STEP 2", "OUTP:TONE:THR:STEP?", "2"},
        {"OUTP:BYTA 0;:OUTP:BITA3 ON", "OUTP:BITA3?;BITA2?;:OUTP:BYTA?", "1;0;4"},
        {"OUTP:AUXM ANTC", "OUTP:AUXM?", "ANTC"},
        // ROUTe
        {"ROUT:CLOS (@12)", "ROUT:CLOS:STAT?", "#15(@12)"},
        {"ROUT:OPEN:ALL", "ROUT:CLOS:STAT?", "#14(@0)"},
        // DISPlay
        {"DISP:BRIG 0.5", "DISP:BRIG?", "0.50"},
        {"DISP:BRIG:DWEL 31", "DISP:BRIG:DWEL?", "60"},
        {"DISP:BRIG:DWEL 9.9E37", "DISP:BRIG:DWEL?", "9.9E37"},
        {"DISP:ENAB:LAB \"REMOTE\"", "DISP:ENAB:LAB?", "\"REMOTE\""},
        {"DISP:MENU:NAME LEVEL", "DISP:MENU:NAME?", "LEVEL"},
        {"DISP:CMAP INV", "DISP:CMAP?", "INV"},
        {"DISP:CMAP:DEF", "DISP:CMAP?", "NORM"},
        // CALCulate, MEASure, TRIGger, INITiate
        {"CALC:IFP:AVER:TYPE MAX", "CALC:IFP:AVER:TYPE?", "MAX"},
        {"CALC:IFP:AVER:TIME 0", "CALC:IFP:AVER:TYPE?;TIME?", "OFF;0"},
        {"CALC:DSC:AVER:TYPE OFF", "CALC:DSC:AVER:TYPE?", "OFF"},
        {"MEAS:MODE PER", "MEAS:MODE?", "PER"},
        {"MEAS:TIME DEF", "MEAS:TIME?", "DEF"},
        {"TRIG:SLOP NEG", "TRIG:SLOP?", "NEG"},
        {"TRIG:SOUR TIM", "TRIG:SOUR?", "TIM"},
        {"INIT:CONT ON", "INIT:CONT?", "1"},
        {"INIT:CONT OFF", "INIT:CONT?", "0"},
    };
    runConnected([&](TcpClient& client) { expectRows(client, rows); });
}

// The answers whose exact text depends on the receiver's limits, read
// there: the measure time, the trigger period, the range, the lists.
TEST_F(ScpiQueriesTest, ValuesAtTheirLimitsAndListsAnswerAsTheReceiverHoldsThem) {
    std::vector<std::string> answers;
    std::int32_t shortestMeasure = 0;
    std::uint32_t shortestTrigger = 0;
    std::int32_t lowestRange = 0;
    runConnected([&](TcpClient& client) {
        firmware.inFirmware([&] {
            shortestMeasure = device().GetMinMeasureTime();
            shortestTrigger = receiver::CDevice::GetMinTriggerTimer();
            lowestRange = device().GetMinDscanRefLevel();
        });
        for (const char* message : {"MEAS:TIME MIN;TIME?", "TRIG:TIM MIN;TIM?", "VOLT:AC:RANG MIN;RANG?",
                                    "SYST:AUD:BAL -0.05;BAL?", "SYST:AUD:VOL 0.2;VOL?"}) {
            answers.push_back(ask(client, message));
        }
        firmware.inFirmware([] { applyInReceiver([](CParamRequest& r) { r.SetListFrequencies(0, -1); }); });
        firmware.inFirmware([] { device().SetListCount(0); });
        answers.push_back(ask(client, "LIST:FREQ?;FREQ:POIN?"));
        firmware.inFirmware([] {
            applyInReceiver([](CParamRequest& r) {
                r.SetListFrequencies(100'000'000, 0);
                r.SetListFrequencies(200'000'000, 1);
            });
        });
        answers.push_back(ask(client, "LIST:FREQ?;FREQ:POIN?"));
        answers.push_back(ask(client, "ROUT:PATH:DEL:ALL;:ROUT:PATH:CAT?"));
        firmware.inFirmware([] {
            applyInReceiver([](CParamRequest& r) {
                r.SetAntennaNames(textOf<14>("ANT1         ").data(), 1);
                r.SetAntennaNames(textOf<14>("LOOP         ").data(), 4);
            });
        });
        answers.push_back(ask(client, "ROUT:PATH:CAT?"));
        answers.push_back(ask(client, "SYST:ERR?"));
    });
    const auto seconds = [](std::int64_t microseconds) {
        char text[32];
        std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(microseconds / 1000000),
                      static_cast<long long>(microseconds % 1000000));
        return std::string(text);
    };
    const std::vector<std::string> expected = {
        seconds(shortestMeasure) + "\r\n",
        seconds(shortestTrigger) + "\r\n",
        std::to_string(lowestRange) + "\r\n",
        "-0.05\r\n",
        "0.20\r\n",
        "0\r\n",  // the empty list is an empty unit; no ';' follows a response without text
        "100000000, 200000000;2\r\n",
        "\"\"\r\n",
        "\"ANT1         \", \"LOOP         \"\r\n",  // kept padded to 13 characters
        "0,\"No error\"\r\n",
    };
    EXPECT_EQ(answers, expected);
}

// *IDN?, *OPT?, the software dates and versions, the interface settings,
// the formats, the catalogues and the status system, over TCP.
TEST_F(ScpiQueriesTest, TheReceiverDescribesItselfItsInterfacesAndItsFiles) {
    std::vector<std::string> answers;
    runConnected([&](TcpClient& client) {
        firmware.inFirmware([] {
            device().SetSerialNumber(textOf<20>("100.123/456").data(), nullptr);
            applyInReceiver([](CParamRequest& r) { r.SetSoftwareVersions(textOf<30>("V02.74 2005-01-26").data(), 0); });
            device().SetEquipmentFlags(1, 4, nullptr);
            device().SetBatteryState(2, 0, nullptr);
            device().SetBatteryState(2, 1, nullptr);
        });
        for (const char* message :
             {"*IDN?", "*OPT?", "DIAG:INFO:SVER1?;SDAT1?", "SYST:VERS?", "SYST:COMM:LAN:PORT?",
              "SYST:COMM:SER:BAUD 9600;BAUD?", "SYST:KLOC ON;KLOC?;:SYST:KLOC OFF", "SYST:BEEP:VOL 0.5;VOL?",
              "FORM:SREG HEX;SREG?;:OUTP:BYTA?", "*RST;:FORM:SREG?;:FORM:BORD?;:FORM?", "TRAC:CAT?", "TRAC:UDP?",
              "*ESE 4;*ESE?;*OPC?", "STAT:QUES:ENAB?", "SYST:COMM:SER:BYT?;:SYST:ERR?", "SYST:ERR?"}) {
            answers.push_back(ask(client, message));
        }
    });
    const std::vector<std::string> expected = {
        "KELLMAR,ORVIK,100.123/456,V02.74-1000.0001.02\r\n",
        "IP,0,DS,LS,ER,LN,F1,0\r\n",
        "V02.74-1000.0001.02;2005,01,26\r\n",
        "1996.0\r\n",
        "5555\r\n",
        "9600\r\n",
        "1\r\n",
        "0.5\r\n",
        "HEX;#H00\r\n",
        "ASC;NORM;ASC\r\n",
        "\"MTRACE\", \"ITRACE\", \"IFPAN\", \"SSTART\", \"SSTOP\", \"UDP\"\r\n",
        "DEF\n001\n002\n003\r\n",
        "4;1\r\n",
        "0\r\n",
        "-221,\"Settings conflict;SYST:COMM:SER:BYT?\"\r\n",
        "0,\"No error\"\r\n",
    };
    EXPECT_EQ(answers, expected);
}

// A file stored in the writable volume is listed, MMEM:KILL erases it,
// and the catalogue is refused while another file command holds the
// volume, which KILL then leaves as it is.
TEST_F(ScpiQueriesTest, TheFileCatalogueFollowsTheWritableVolume) {
    std::vector<std::string> answers;
    bool keptUnderAnotherCommand = false;
    runConnected([&](TcpClient& client) {
        firmware.inFirmware([] {
            const std::vector<std::uint8_t> data(872, 0x11);
            links::TheFileStore().Writable()->Create("ant11.bin", data.data(), 872);
        });
        answers.push_back(ask(client, "MMEM:CAT?"));
        firmware.inFirmware([] { links::TheFileStore().Writable()->SetBusy(true); });
        for (const char* message : {"MMEM:CAT?;:SYST:ERR?", "MMEM:KILL;:SYST:ERR?", "SYST:ERR?"}) {
            answers.push_back(ask(client, message));
        }
        firmware.inFirmware([&] {
            keptUnderAnotherCommand = links::TheFileStore().Writable()->FindIndex("ant11.bin") >= 0;
            links::TheFileStore().Writable()->SetBusy(false);
        });
        answers.push_back(ask(client, "MMEM:KILL;:MMEM:CAT?;:SYST:ERR?"));
    });
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_TRUE(answers[0].starts_with("361169,")) << answers[0];
    EXPECT_TRUE(answers[0].ends_with(",ant11.bin,,872\r\n")) << answers[0];
    EXPECT_EQ(answers[1], "-250,\"Mass storage error;FILE SYSTEM BUSY, try later\"\r\n");
    EXPECT_EQ(answers[2], "-250,\"Mass storage error;FILE SYSTEM BUSY, try later\"\r\n");
    EXPECT_EQ(answers[3], "0,\"No error\"\r\n");
    EXPECT_TRUE(keptUnderAnotherCommand);
    EXPECT_TRUE(answers[4].starts_with("360297,")) << answers[4];
    EXPECT_TRUE(answers[4].ends_with(";0,\"No error\"\r\n")) << answers[4];
    EXPECT_EQ(answers[4].find("ant11.bin"), std::string::npos) << answers[4];
}

}  // namespace scpi_queries_test
}  // namespace programs::testing
