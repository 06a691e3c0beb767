// Queries and events through the parser and the executor against a real
// receiver object: the value set in the receiver object, the query, the
// exact answer. Values are set through the receiver object's operations,
// so that every answer form is checked with the values that matter
// (limits, negative values, empty lists, unknown codes).

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "remote/executor/executor_errors.h"
#include "tests/remote/executor/session_rig.h"

namespace remote::testing {
namespace queries_test {

using receiver::CDevice;
using QueriesTest = ExecutorTest;


// One row of an answer table: set puts the device into a state, query is sent, and answer is the
// whole expected text, quotes and padding included. A row whose set does nothing reads what the
// device already holds, so it can depend on the row before it: DISP:UNL? answers 0 or 1 according
// to the menu lock that the preceding DISP:LOCK? row set.
struct AnswerCase {
    std::function<void(CDevice&)> set;
    const char* query;
    const char* answer;
};

// Runs the rows in order on one device and one session, with no reset in between, so moving or
// removing a row can change what a later one sees. The checks are EXPECTs, which lets the
// remaining rows run after a failure; the query text in the message tells which row failed.
void expectAnswers(SessionRig& rig, CDevice& device, const std::vector<AnswerCase>& cases) {
    for (const AnswerCase& c : cases) {
        c.set(device);
        EXPECT_EQ(rig.ask(c.query), c.answer) << c.query;
        // Read after each row, so that a query which answers correctly but leaves an error behind
        // fails at its own row and not at a later one.
        EXPECT_EQ(rig.error(), "0,\"No error\"") << c.query;
    }
}

// Numbers at their limits and below zero, fixed-point forms, and the
// enumerations' short names, "?" for a code without a name.
TEST_F(QueriesTest, ValuesAnswerInTheirFormsAtTheirLimitsAndBelowZero) {
    // The values are picked where a conversion can slip. 3000000000 does not fit a signed 32-bit
    // number. A balance of -5 is in hundredths, and its whole part is 0, so the sign has to be
    // written separately to give -0.05. Hold times are in thousandths: 250 gives 0.250. The closed
    // antenna is a length-prefixed block: "(@12)" has 5 characters, hence #15, and "(@3)" has 4,
    // hence #14. AUX byte 4 has only its third bit set, so BITA3 answers 1 and BITA2 and BITA
    // answer 0.
    const std::vector<AnswerCase> cases = {
        {[](CDevice& d) { d.SetFrequency(3'000'000'000u, nullptr); }, "FREQ?", "3000000000"},
        {[](CDevice& d) { d.SetFrequency(10'000, nullptr); }, "FREQ:DSC:MARK?", "10000"},
        {[](CDevice& d) { d.SetSquelchThreshold(-10, nullptr); }, "OUTP:SQU:THR?", "-10"},
        {[](CDevice& d) { d.SetAudioBalance(-5, nullptr); }, "SYST:AUD:BAL?", "-0.05"},
        {[](CDevice& d) { d.SetAudioBalance(-50, nullptr); }, "SYST:AUD:BAL?", "-0.50"},
        {[](CDevice& d) { d.SetAudioBalance(50, nullptr); }, "SYST:AUD:BAL?", "0.50"},
        {[](CDevice& d) { d.SetAudioVolume(20, nullptr); }, "SYST:AUD:VOL?", "0.20"},
        {[](CDevice& d) { d.SetAudioVolume(100, nullptr); }, "SYST:AUD:VOL?", "1.00"},
        {[](CDevice& d) { d.SetFscanHoldTime(250, nullptr); }, "SWE:HOLD:TIME?", "0.250"},
        {[](CDevice& d) { d.SetMscanHoldTime(10000, nullptr); }, "MSC:HOLD:TIME?", "10.000"},
        {[](CDevice& d) { d.SetBeeper(1, nullptr); }, "SYST:BEEP:VOL?", "0.5"},
        {[](CDevice& d) { d.SetSerialBaud(10, nullptr); }, "SYST:COMM:SER:BAUD?", "115200"},
        {[](CDevice& d) { d.SetSerialBits(0, nullptr); }, "SYST:COMM:SER:BITS?", "7"},
        {[](CDevice& d) { d.SetSerialStopBits(1, nullptr); }, "SYST:COMM:SER:SBIT?", "2"},
        {[](CDevice& d) { d.SetSerialHandshake(1, nullptr); }, "SYST:COMM:SER:PACE?;CONT:RTS?", "XON;0"},
        {[](CDevice& d) { d.SetSerialHandshake(2, nullptr); }, "SYST:COMM:SER:PACE?;CONT:RTS?", "NONE;STAN"},
        {[](CDevice& d) { d.SetSerialParity(2, nullptr); }, "SYST:COMM:SER:PAR?", "EVEN"},
        {[](CDevice& d) { d.SetSerialMode(1, nullptr); }, "SYST:COMM:SER:MODE?", "PPP"},
        {[](CDevice&) {}, "SYST:VERS?;:SYST:COMM:SER:TRAN:AUTO?", "1996.0;1"},
        {[](CDevice& d) {
             // The address is set one part per call, with i as both the part's value index and its
             // position. The answer pads each part to three digits: 7 becomes 007.
             for (std::int16_t i = 0; i < 4; ++i) d.SetLanAddress(std::array<std::int16_t, 4>{10, 0, 0, 7}[i], i, nullptr);
         },
         "SYST:COMM:LAN:ADDR?", "\"010.000.000.007\""},
        {[](CDevice& d) {
             // Six single-byte calls as well; the answer has two lower-case hex digits per byte,
             // so 0x1A reads 1a and 9 reads 09.
             for (std::int16_t i = 0; i < 6; ++i) d.SetMacByte(std::array<std::uint8_t, 6>{0, 0x1A, 0xB0, 0, 0xFF, 9}[i], i);
         },
         "SYST:COMM:LAN:ETHE?", "\"00-1a-b0-00-ff-09\""},
        {[](CDevice& d) { d.SetDemodulation(6, nullptr); }, "DEM?", "IQ"},
        {[](CDevice& d) { d.SetDemodulation(2, nullptr); }, "DEM?", "PULS"},
        {[](CDevice& d) { d.SetDetector(1, nullptr); }, "DET?", "POS"},
        {[](CDevice& d) { d.SetGainControlMode(1, nullptr); }, "GCON:MODE?", "FIX"},
        {[](CDevice& d) { d.SetDscanSpeed(0, nullptr); }, "FREQ:DSC:SPE?", "MTIM"},
        {[](CDevice& d) { d.SetRfMode(1, nullptr); }, "INP:ATT:MODE?", "LOWN"},
        {[](CDevice& d) { d.SetAttenuator(2, nullptr); }, "INP:ATT:AUTO?", "1"},
        {[](CDevice& d) { d.SetAttenuator(1, nullptr); }, "INP:ATT:AUTO?", "0"},
        {[](CDevice& d) { d.SetSquelchControl(1, nullptr); }, "OUTP:SQU:CONT?", "MEM"},
        {[](CDevice& d) { d.SetSquelchControl(0, nullptr); }, "OUTP:SQU:CONT?", "NONE"},
        {[](CDevice& d) { d.SetToneControl(1, nullptr); }, "OUTP:TONE:CONT?", "WITH"},
        {[](CDevice& d) { d.SetAuxMode(1, nullptr); }, "OUTP:AUXM?", "ANTC"},
        {[](CDevice& d) { d.SetReferenceSource(0, nullptr); }, "ROSC:SOUR?;:ROSC:FREQ?;:ROSC:EXT:FREQ?", "EXT;10000000;10000000"},
        {[](CDevice& d) { d.SetAntennaCorrection(1, nullptr); }, "CORR:ANT?", "ACT"},
        {[](CDevice& d) { d.SetOperatingMode(1, nullptr); }, "FREQ:MODE?", "MSC"},
        {[](CDevice& d) { d.SetOperatingMode(4, nullptr); }, "FREQ:MODE?", "FAST"},
        {[](CDevice& d) { d.SetDisplayMenu(6, nullptr); }, "DISP:MENU:NAME?", "MVALUE"},
        {[](CDevice& d) { d.SetDisplayInverse(1, nullptr); }, "DISP:CMAP?", "INV"},
        {[](CDevice& d) { d.SetIllumination(3, nullptr); }, "DISP:BRIG?", "0.50"},
        {[](CDevice& d) { d.SetIlluminationOffTime(0, nullptr); }, "DISP:BRIG:DWEL?", "9.9E37"},
        {[](CDevice& d) { d.SetIlluminationOffTime(7, nullptr); }, "DISP:BRIG:DWEL?", "1200"},
        {[](CDevice& d) { d.SetIfpanAverageType(2, nullptr); }, "CALC:IFP:AVER:TYPE?", "SCAL"},
        {[](CDevice& d) { d.SetIfpanAverageType(3, nullptr); }, "CALC:IFP:AVER:TIME?", "0"},
        {[](CDevice& d) { d.SetDscanAverageType(1, nullptr); }, "CALC:DSC:AVER:TYPE?", "OFF"},
        {[](CDevice& d) { d.SetMeasureMode(1, nullptr); }, "MEAS:MODE?", "PER"},
        {[](CDevice& d) { d.SetTriggerSlope(1, nullptr); }, "TRIG:SLOP?", "NEG"},
        {[](CDevice& d) { d.SetTriggerSource(2, nullptr); }, "TRIG:SOUR?", "TIM"},
        {[](CDevice& d) { d.SetAntennaNumber(12, nullptr); }, "ROUT:CLOS:STAT?", "#15(@12)"},
        {[](CDevice& d) { d.SetAntennaNumber(3, nullptr); }, "ROUT:CLOS:STAT?", "#14(@3)"},
        {[](CDevice& d) { d.SetAuxByte(4, nullptr); }, "OUTP:BITA3?;BITA2?;BITA?", "1;0;0"},
        {[](CDevice& d) { d.SetContinuous(1, nullptr); }, "INIT:CONT?", "1"},
        {[](CDevice& d) { d.SetKeyboardLockLabel(paddedText<35>("REMOTE: LOCKED").data(), nullptr); }, "SYST:KLOC:LAB?",
         "\"REMOTE: LOCKED\""},
        {[](CDevice& d) { d.SetDisplayDisableLabel(paddedText<25>("").data(), nullptr); }, "DISP:ENAB:LAB?", "\"\""},
        {[](CDevice&) {}, "DISP:ENAB?", "1"},
        {[](CDevice& d) { d.SetMenuLock(1, 0, nullptr); }, "DISP:LOCK?", "1"},
        {[](CDevice&) {}, "DISP:UNL?", "0"},
        {[](CDevice& d) { d.SetMenuLock(0, 0, nullptr); }, "DISP:LOCK?", "0"},
        {[](CDevice&) {}, "DISP:UNL?", "1"},
    };
    withSession([&](SessionRig& rig) { expectAnswers(rig, device, cases); });
}

// Counts and dwell times have an infinite form, the scans' stop control
// a quoted name, and the measure time its default.
TEST_F(QueriesTest, MarkedValuesAnswerTheirMarks) {
    // The marks sit beside ordinary values to show where one turns into the other. A scan count of
    // 1001 answers 9.9E37, while 5 and 1 answer as themselves. An average time of 0 answers DEF
    // instead of a number. CONT? and CONT:OFF? mirror each other: control 1 puts STOP:SIGN in the
    // first and an empty string in the second, and control 0 swaps them.
    const std::vector<AnswerCase> cases = {
        {[](CDevice& d) { d.SetFscanCount(1001, nullptr, nullptr); }, "SWE:COUN?", "9.9E37"},
        {[](CDevice& d) { d.SetMscanCount(5, nullptr, nullptr); }, "MSC:COUN?", "5"},
        {[](CDevice& d) { d.SetDscanCount(1, nullptr, nullptr); }, "DSC:COUN?", "1"},
        {[](CDevice& d) {
             // The infinite mark is passed by address, so it needs a variable. With it set, the
             // dwell time of 0 is not what is answered; the MSCan row passes a null pointer
             // instead and gets its 250 back as 0.250.
             std::uint8_t infinite = 1;
             d.SetFscanDwell(0, &infinite, nullptr);
         },
         "SWE:DWEL?", "9.9E37"},
        {[](CDevice& d) { d.SetMscanDwell(250, nullptr, nullptr); }, "MSC:DWEL?", "0.250"},
        {[](CDevice& d) { d.SetFscanControl(1, nullptr); }, "SWE:CONT?;CONT:OFF?", "\"STOP:SIGN\";\"\""},
        {[](CDevice& d) { d.SetMscanControl(0, nullptr); }, "MSC:CONT?;CONT:OFF?", "\"\";\"STOP:SIGN\""},
        {[](CDevice& d) { d.SetAverageTime(0, nullptr); }, "MEAS:TIME?", "DEF"},
    };
    withSession([&](SessionRig& rig) { expectAnswers(rig, device, cases); });
}

// The session's measurement functions by name and count, the measured
// values of none of them, and the lists that may be empty.
TEST_F(QueriesTest, ListsAnswerTheirItemsOrTheirEmptyForm) {
    withSession([&](SessionRig& rig) {
        // The functions are a mask of eleven bits, where bit 0 is VOLT:AC. One bit set therefore
        // counts 1 on and 10 off.
        rig.listener.SetFunctions(0x001, nullptr);
        EXPECT_EQ(rig.ask("FUNC?;:FUNC:COUN?;:FUNC:OFF:COUN?"), "\"VOLT:AC\";1;10");
        // The complement of the mask above within eleven bits: only bit 0 is clear, so the OFF
        // list names just VOLT:AC.
        rig.listener.SetFunctions(0x7FE, nullptr);
        EXPECT_EQ(rig.ask("FUNC:OFF?"), "\"VOLT:AC\"");
        // 0x005 is bits 0 and 2, and the names come in bit order, separated by a comma and a
        // space.
        rig.listener.SetFunctions(0x005, nullptr);
        EXPECT_EQ(rig.ask("FUNC?"), "\"VOLT:AC\", \"FSTR\"");
        // With all eleven bits set nothing is off, and the empty list is a pair of quotes, not an
        // empty answer.
        rig.listener.SetFunctions(0x7FF, nullptr);
        EXPECT_EQ(rig.ask("FUNC:OFF?;:FUNC:OFF:COUN?"), "\"\";0");

        rig.listener.SetFunctions(0, nullptr);
        EXPECT_EQ(rig.ask("FUNC?;:FUNC:CONC?"), "\"\";1");
        // With no function selected the format decides the outcome. In ASCII the query is refused
        // with -221 and answers nothing; in PACKed form it succeeds with #10, a block whose single
        // length digit says 0 bytes.
        EXPECT_EQ(rig.ask("SENS:DATA?"), "");
        EXPECT_EQ(rig.error(), "-221,\"Settings conflict;SENS:DATA?\"");
        EXPECT_EQ(rig.ask("FORM PACK;:SENS:DATA?"), "#10");

        // Unlike the function list, an empty frequency list has no quotes. It still adds a
        // response unit, which is why the answer begins with a bare semicolon and two responses
        // are counted.
        device.SetListCount(0);
        EXPECT_EQ(rig.ask("LIST:FREQ?;:LIST:FREQ:POIN?"), ";0");
        EXPECT_EQ(rig.session.responses.size(), 2u) << "an empty list is an empty unit";
        // Storing values is enough to lengthen the list: the count goes from 0 to 2 without
        // another call of SetListCount.
        device.SetListFrequencyValue(100'000'000, 0);
        device.SetListFrequencyValue(200'000'000, 1);
        EXPECT_EQ(rig.ask("LIST:FREQ?;:LIST:FREQ:POIN?"), "100000000, 200000000;2");

        // Clears the names first, so that the catalogue below holds only the two set here.
        EXPECT_EQ(rig.ask("ROUT:PATH:DEL:ALL"), "");
        EXPECT_EQ(rig.ask("ROUT:PATH:CAT?"), "\"\"");
        std::int16_t taken = 0;
        // The names go to numbers 2 and 5, and the catalogue lists just these two without marking
        // the gaps. Each is answered at its full 13 characters, so ANT1 is followed by nine
        // spaces.
        device.SetAntennaNames(paddedText<14>("ANT1").data(), 2, nullptr, &taken);
        device.SetAntennaNames(paddedText<14>("LOOP 7").data(), 5, nullptr, &taken);
        EXPECT_EQ(rig.ask("ROUT:PATH:CAT?"), "\"ANT1         \", \"LOOP 7       \"") << "names keep their padding";
        EXPECT_EQ(rig.session.responses.size(), 1u) << "one response unit";
        EXPECT_EQ(rig.error(), "0,\"No error\"");
    });
}

// *IDN? names maker, model, serial number, main version and its
// identification number; *OPT? the items of equipment; DIAG:INFO the
// dates and versions of the software components.
TEST_F(QueriesTest, TheReceiverIdentifiesItselfAndItsSoftware) {
    withSession([&](SessionRig& rig) {
        device.SetSerialNumber(paddedText<20>("100.123/456").data(), nullptr);
        // The version text holds version and date together, and the queries split it: SVER1? takes
        // V01.23 and SDAT1? turns 2026-12-14 into 2026,12,14. The index counts from 0 and the
        // header suffix from 1, so index 0 is SVER1 and index 3 is SVER4.
        device.SetSoftwareVersions(paddedText<30>("V01.23 2026-12-14").data(), 0, nullptr);
        // A version without a date: SVER2? answers it, and SDAT2? still takes its place in the
        // message with an empty unit.
        device.SetSoftwareVersions(paddedText<30>("V03.10           ").data(), 1, nullptr);
        // A blank version leaves only the identification number in the answer, without the joining
        // hyphen.
        device.SetSoftwareVersions(paddedText<30>("                 ").data(), 3, nullptr);
        device.SetEquipmentFlags(0, 8, nullptr);
        EXPECT_EQ(rig.ask("*IDN?"), "KELLMAR,ORVIK,100.123/456,V01.23-1000.0001.02");
        device.SetEquipmentFlags(1, 8, nullptr);
        // Only the first 14 characters are compared, up to the comma after the model name, because
        // that name is all the equipment flag is meant to change here.
        EXPECT_EQ(rig.ask("*IDN?").substr(0, 14), "KELLMAR,KIVRA,");

        // The items of *OPT? keep their positions, and 0 stands for one that is absent, so both
        // answers below have eight fields. The battery calls switch the second field between 0 and
        // BP; equipment flag 4 fills the seventh field when it is 1 and the eighth when it is 2.
        device.SetBatteryState(2, 0, nullptr);
        device.SetBatteryState(2, 1, nullptr);
        device.SetEquipmentFlags(1, 4, nullptr);
        EXPECT_EQ(rig.ask("*OPT?"), "IP,0,DS,LS,ER,LN,F1,0");
        device.SetBatteryState(0, 1, nullptr);
        device.SetEquipmentFlags(2, 4, nullptr);
        EXPECT_EQ(rig.ask("*OPT?"), "IP,BP,DS,LS,ER,LN,0,F2");

        EXPECT_EQ(rig.ask("DIAG:INFO:SVER?;SVER1?;SDAT1?"), "V01.23-1000.0001.02;V01.23-1000.0001.02;2026,12,14");
        EXPECT_EQ(rig.ask("DIAG:INFO:SVER2?;SDAT2?"), "V03.10;");
        EXPECT_EQ(rig.ask("DIAG:INFO:SVER4?"), "1000.0003.02");
        EXPECT_EQ(rig.error(), "0,\"No error\"");
        // Two different refusals, compared by code alone: a suffix beyond the components is -114,
        // while a valid suffix whose module status has been changed is -241. Neither gives an
        // answer.
        EXPECT_EQ(rig.ask("DIAG:INFO:SVER6?"), "");
        EXPECT_EQ(rig.error().substr(0, 5), "-114,");
        device.SetModuleStatus(3, 6, nullptr);
        EXPECT_EQ(rig.ask("DIAG:INFO:SDAT3?"), "");
        EXPECT_EQ(rig.error().substr(0, 5), "-241,");
    });
}

// The FORMat settings answer their short names, *RST restores them, and
// the AUX byte follows the status-register format.
TEST_F(QueriesTest, FormatsAnswerTheirNamesAndShapeTheRegisterValues) {
    withSession([&](SessionRig& rig) {
        // The value 5 shows all three register forms: plain 5 in ASCII, two digits as #H05 in hex,
        // and sixteen digits in binary.
        device.SetAuxByte(5, nullptr);
        EXPECT_EQ(rig.ask("FORM:BORD?;:FORM?;:FORM:SREG?;:FORM:MEM?;:FORM:DIAG:MON?;:OUTP:BYTA?"),
                  "NORM;ASC;ASC;ASC;ASC;5");
        // The settings and their queries share one message, so this also checks that a query sees
        // the settings made before it in the same message.
        EXPECT_EQ(rig.ask("FORM:BORD SWAP;:FORM PACK;:FORM:SREG HEX;:FORM:MEM PACK;:FORM:BORD?;:FORM?;:FORM:SREG?;"
                          ":FORM:MEM?;:OUTP:BYTA?"),
                  "SWAP;PACK;HEX;PACK;#H05");
        // SREG? without a leading colon continues at the FORM level of the header before it,
        // whereas :OUTP starts again from the root.
        EXPECT_EQ(rig.ask("FORM:SREG BIN;SREG?;:OUTP:BYTA?"), "BIN;#B0000000000000101");
        EXPECT_EQ(rig.ask("*RST;:FORM:BORD?;:FORM?;:FORM:SREG?;:FORM:MEM?"), "NORM;ASC;ASC;ASC");
        EXPECT_EQ(rig.error(), "0,\"No error\"");
    });
}

// The frame: what a query or event answers when it is not one (the
// parser lets through only what the command tree allows, so these are
// called directly), and a query whose commit the receiver refuses.
TEST_F(QueriesTest, UnknownUnitsAndRefusedCommitsAnswerNothingButTheirError) {
    // One direct call of ExecuteQuery: the command id, whether it is asked as a query or run as an
    // event, and the expected error index.
    struct FrameCase {
        std::int16_t id;
        std::uint8_t isQuery;
        std::uint8_t error;
    };
    // Command 9 exists but has no query, and 57 exists but is no event, so each gets its own
    // error. An id of -1 gives the same error whichever way it is called.
    const std::vector<FrameCase> cases = {
        {9, 1, ScpiError::commandError},      // *RST?
        {57, 0, ScpiError::undefinedHeader},  // STATus:QUEStionable:CONDition
        {-1, 1, ScpiError::missingParameter},
        {-1, 0, ScpiError::missingParameter},
    };
    withSession([&](SessionRig& rig) {
        for (const FrameCase& c : cases) {
            // Suffixes of 1 are in range, so the suffix check that runs first does not hide the
            // error under test.
            std::array<std::uint16_t, kSuffixEntries> suffixes{1, 1, 1, 0};
            receiver::StatusRecord result{};
            // These calls bypass ask, so the responses are emptied here; otherwise one left by an
            // earlier case could fail the check below.
            rig.session.responses.clear();
            rig.executor.ExecuteQuery(c.id, suffixes.data(), c.isQuery, result);
            EXPECT_EQ(result.errorIndex, c.error) << c.id;
            EXPECT_TRUE(rig.session.responses.empty()) << c.id;
        }
        EXPECT_EQ(rig.ask("OUTP:BITA9?"), "");
        EXPECT_EQ(rig.error(), "-114,\"Header suffix out of range;OUTP:BITA9?\"");
        EXPECT_EQ(rig.ask("SYST:COMM:SER:BYT?"), "");
        EXPECT_EQ(rig.error(), "-221,\"Settings conflict;SYST:COMM:SER:BYT?\"");

        // FREQ? forces the pending setting to be committed before it answers. *WAI adds no unit,
        // so three commands after the setting give two answers.
        EXPECT_EQ(rig.ask("FREQ 98.5 MHZ;FREQ?;*OPC?;*WAI"), "98500000;1");
        // From here the application refuses the commit. The query that triggered it then answers
        // nothing, instead of giving the old or the refused frequency.
        application.checkAnswer = {ScpiError::settingsConflict, 0, 0};
        EXPECT_EQ(rig.ask("FREQ 99 MHZ;FREQ?"), "");
        EXPECT_EQ(rig.error().substr(0, 5), "-221,");
        application.checkAnswer = {};
        // Still 98.5 MHz: the refused 99 MHz was dropped and is not committed later, once the
        // application accepts again.
        EXPECT_EQ(rig.ask("FREQ?"), "98500000");
    });
}

// The parser is put on the service root by hand, and RET has to bring it back to the main one. The
// root table is compared directly, since RET's answer is not looked at.
TEST_F(QueriesTest, ReturnLeavesTheServiceCommandSet) {
    withSession([&](SessionRig& rig) {
        rig.parser.SetRoot(kServiceRootTable);
        rig.ask("RET");
        EXPECT_EQ(rig.parser.RootTable(), kMainRootTable);
        EXPECT_EQ(rig.error(), "0,\"No error\"");
    });
}

// The trace names, and the UDP destinations: none without a trace sender,
// else each on its line with its subscriptions.
TEST_F(QueriesTest, TraceCataloguesNameTracesAndDestinations) {
    withSession([&](SessionRig& rig) {
        // Six names in one list. The length is 43 characters with the quotes plus five separators
        // of two characters, which makes 53.
        const std::string names = rig.ask("TRAC:CAT?");
        EXPECT_EQ(names, "\"MTRACE\", \"ITRACE\", \"IFPAN\", \"SSTART\", \"SSTOP\", \"UDP\"");
        EXPECT_EQ(names.size(), 53u);
        // This fixture provides no trace sender, and the query then answers a plain unquoted text
        // without raising an error here.
        EXPECT_EQ(rig.ask("TRAC:UDP?"), "datagram not activated");
    });
}

// Gives the receiver object a trace sender whose destinations the test chooses. A test fills
// destinations() before it opens a session, because the factory copies that table when it makes
// the sender; entries stored afterwards would not reach it.
class TraceDestinationsTest : public QueriesTest {
protected:
    // The base set-up goes first, so that the links set here are the ones left in force.
    void SetUp() override {
        QueriesTest::SetUp();
        // The lambda captures nothing and reaches the table through a static function, so it does
        // not depend on the fixture object. The receiver object owns the returned sender, so the
        // test must not delete it.
        receiver::SetRemoteControlLinks({makeSession, [](CDevice&) -> receiver::CUdpTraceSender* {
                                             auto* sender = new receiver::testing::QuietTraceSender;
                                             receiver::CUdpTraceTable::CopyDestinations(sender->table,
                                                                                        destinations());
                                             return sender;
                                         },
                                         nullptr});
    }
    // What the sender that the receiver object makes (and owns) starts with.
    static receiver::CUdpTraceTable& destinations() {
        // One table for the whole run of the program: its entries outlive a test, and a further
        // test on this fixture would find them unless it overwrites them.
        static receiver::CUdpTraceTable table;
        return table;
    }
};

TEST_F(TraceDestinationsTest, EachDestinationIsALineWithItsTagsAndFlags) {
    // Addresses are packed with the first part in the top byte, so 0x0A000009 is 10.0.0.9.
    // Destination 0 is written as DEF, the others as three-digit numbers.
    destinations().StoreDestination(0, 0x0A000009, 19000, 0x01, 0);
    // The last argument is a mask answered as quoted function names: 0x00020001 is bit 0, VOLT:AC,
    // and bit 17, FREQ:RX. The argument before it is the tag mask, whose names are unquoted.
    destinations().StoreDestination(1, 0xC0A80102, 5000, 0, 0x00020001);
    // Port 0 marks the destination as unused: its line is the bare number 002, although an address
    // and a tag are stored.
    destinations().StoreDestination(2, 0x0A000003, 0, 0x10, 0);
    // Two tag bits, 0x80 and 0x10, give IFP and CW. Flag 0x4 is bit 2, FSTR, the same bit as in
    // the session's function mask.
    destinations().StoreDestination(3, 0x0A000004, 7000, 0x90, 0x4);
    withSession([&](SessionRig& rig) {
        EXPECT_EQ(rig.ask("TRAC:UDP?"),
                  "DEF \"10.0.0.9\", 19000, FSC\n"
                  "001 \"192.168.1.2\", 5000, \"VOLT:AC\", \"FREQ:RX\"\n"
                  "002\n"
                  "003 \"10.0.0.4\", 7000, IFP, CW, \"FSTR\"");
        // The line feeds are inside one response unit, not between several, and none follows the
        // last line.
        EXPECT_EQ(rig.session.responses.size(), 1u);
        const std::vector<std::string> lines = {"DEF \"10.0.0.9\", 19000, FSC",
                                                "001 \"192.168.1.2\", 5000, \"VOLT:AC\", \"FREQ:RX\"", "002",
                                                "003 \"10.0.0.4\", 7000, IFP, CW, \"FSTR\""};
        // The position in lines is the destination number sent as the parameter. The single line
        // comes back without a line feed, and the unused destination 2 answers its bare number
        // here too.
        for (std::size_t n = 0; n < lines.size(); ++n) {
            EXPECT_EQ(rig.ask("TRAC:UDP? " + std::to_string(n)), lines[n]) << "one destination alone";
        }
    });
}

}  // namespace queries_test
}  // namespace remote::testing
