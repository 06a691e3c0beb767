#pragma once
// The command executor of one remote session. The session's parser calls
// it for every parameter of every program message unit, and once for a
// unit without parameter. Settings never act at once: they are queued in
// the session's parameter request, which is committed (applied to the
// receiver object in one piece) at the end of the program message and
// before any query, so that a query sees the settings made before it in
// the same message. Status-register masks go to the session's status
// part; answers leave through the session's output part.
//
// It runs in the session's receive process only and allocates nothing but
// the small messages to the status part.

#include <array>
#include <cstddef>
#include <cstdint>

#include "links/serial/serial_port.h"
#include "receiver/device/device_request.h"
#include "receiver/status_record.h"
#include "remote/executor/blocks/memory_contents.h"
#include "remote/executor/command_handler.h"
#include "remote/language/channel_list.h"
#include "remote/udp_trace/udp_trace_request.h"

namespace receiver {
class CDevice;
class CParamRequest;
struct CUdpTraceTable;
}  // namespace receiver

namespace remote {

class CDefaultListener;
class CRemoteSession;
class CScpiStatus;

inline constexpr std::size_t kResponseBufferSize = 256;
inline constexpr std::size_t kSuffixEntries = 10;
inline constexpr std::uint32_t kAllMeasurementFunctions = 0x7FF;
inline constexpr std::uint16_t kAuxiliaryBitCount = 8;  // BITAux<1..8>: the bits of the AUX byte

// The traces the TRACe commands name, as the selector keeps them.
inline constexpr std::int32_t kSuppressStartTrace = 3;
inline constexpr std::int32_t kSuppressStopTrace = 4;
inline constexpr std::int16_t kSuppressEntries = 100;
inline constexpr std::size_t kPathNameSize = 14;

// The FORMat settings of a session.
struct FormatSettings {
    std::uint8_t byteOrder = 1;       // 1 NORMal, 0 SWAPped
    std::uint8_t data = 1;            // 1 ASCii, 0 PACKed
    std::uint8_t monitor = 1;         // diagnostic monitor: 1 ASCii, 0 PACKed
    std::uint8_t memory = 1;          // 1 ASCii, 0 PACKed
    std::uint8_t statusRegister = 0;  // 0 ASCii, 1 BINary, 2 HEXadecimal
};

class CCommandExecutor : public CCommandHandler {
public:
    CCommandExecutor();

    void SetLinks(CRemoteSession* session, CScpiStatus* status, CDefaultListener* listener,
                  receiver::CDevice* device);

    void ExecuteSetting(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, std::uint8_t group,
                        std::uint32_t value, std::uint8_t isQuery, char separator,
                        receiver::StatusRecord& result) override;
    std::int32_t ExecuteBlock(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char*& input,
                              std::uint16_t& remaining, std::uint32_t blockLength, std::uint8_t isQuery,
                              std::uint16_t continued, receiver::StatusRecord& result) override;
    void ExecuteString(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char* text,
                       std::uint8_t isQuery, char separator, receiver::StatusRecord& result) override;
    void ExecuteMemory(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char* text,
                       std::uint8_t isQuery, char separator, receiver::StatusRecord& result) override;
    void ExecuteQuery(std::int16_t id, std::uint16_t* suffixes, std::uint8_t isQuery,
                      receiver::StatusRecord& result) override;
    void ExecuteChannelList(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char* text,
                            std::uint8_t isQuery, char separator, receiver::StatusRecord& result) override;
    void ExecuteNumeric(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char* number,
                        std::int16_t exponent, std::int16_t unit, std::uint8_t isQuery, char separator,
                        receiver::StatusRecord& result) override;
    receiver::StatusRecord Commit() override;
    void BeginMessage() override;
    // The session has ended: a file command under way lets go of the
    // writable volume.
    void EndSession();
    std::uint16_t CheckSuffix(std::uint16_t* suffixes, std::int16_t id, receiver::StatusRecord& result) override;

    // ---- Answers ----
    // The measured values of the functions selected both in the session's
    // function mask and in `selector`, in the data format in force, into
    // the response buffer; answers the length written.
    std::size_t FormatMeasuredValues(std::uint32_t selector);
    // A register value in the FORMat:SREGister form.
    void FormatStatusValue(char* buffer, std::uint32_t value) const;
    // The name of the first entry of enumeration `table` with the value,
    // cut to its short form unless `longForm`; "?" when none has it.
    static void EnumName(char* buffer, std::int32_t value, std::size_t table, bool longForm);
    void RespondEnumName(std::int32_t value, std::size_t table, bool longForm, bool continued);
    void RespondFlag(std::uint32_t value);
    void RespondFlagMore(std::uint32_t value);
    // Reverse a value's bytes in place when the byte order is SWAPped.
    void OrderBytes16(std::uint8_t* bytes) const;
    void OrderBytes32(std::uint8_t* bytes) const;

    const FormatSettings& Formats() const { return formats_; }
    const char* ResponseBuffer() const { return response_.data(); }

private:
    // The serial port of a serial session's receive part; none on a LAN
    // session.
    links::CSerialPort* serialChannel() const;
    // SYSTem:COMMunicate:SERial:BYTeesc: the port's switch at once; a
    // session without a port refuses it.
    void setByteEscaping(std::uint32_t on, receiver::StatusRecord& result);
    // Numeric data.
    bool convertNumber(std::int16_t id, const char* number, std::int16_t exponent, std::int16_t unit,
                       std::int32_t& value, receiver::StatusRecord& result) const;
    void executeNumericSetting(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, std::int32_t value,
                               char separator, receiver::StatusRecord& result);
    void executeNumericQuery(std::int16_t id, std::int32_t value, receiver::StatusRecord& result);
    bool setStatusMask(std::int16_t id, std::int32_t value, receiver::StatusRecord& result);
    void setMeasureTime(std::int32_t value);
    void setCount(std::int32_t value, std::int32_t endless,
                  std::int32_t (receiver::CParamRequest::*setter)(std::int16_t, bool), receiver::StatusRecord& result);
    void setSuppressTable(std::uint16_t position, std::uint32_t frequency, bool last);
    void queueSuppressEntry(std::uint32_t frequency, std::int16_t index);

    // ==== Character data: settings, their queries and the diagnostic
    // listings (remote/executor/character_data/), and the UDP trace
    // subscription request they build with the numeric and string data ====
public:
    // The string data of a TRACe:UDP command starts a new subscription
    // request for the destination address: no tag or flag bits yet.
    void StartUdpTraceRequest(std::uint32_t address);
    const UdpTraceRequest& PendingUdpTraceRequest() const { return udpRequest_; }

private:
    void executeCharacterSetting(std::int16_t id, std::uint16_t suffix, std::uint16_t position, std::uint8_t group,
                                 std::uint32_t value, char separator, receiver::StatusRecord& result);
    bool executeLimit(std::int16_t id, std::uint8_t group, receiver::StatusRecord& result);
    bool executeCount(std::int16_t id, std::uint8_t group, receiver::StatusRecord& result);
    bool executeMeasureTime(std::int16_t id, std::uint32_t value);
    bool executeOnOff(std::int16_t id, std::uint16_t suffix, std::uint32_t value, receiver::StatusRecord& result);
    bool executeEnumeration(std::int16_t id, std::uint8_t group, std::uint32_t value, receiver::StatusRecord& result);
    bool executeFormat(std::int16_t id, std::uint32_t value);
    bool executeTrace(std::int16_t id, std::uint16_t position, std::uint8_t group, std::uint32_t value,
                      char separator, receiver::StatusRecord& result);
    bool executeUdpTrace(std::int16_t id, std::uint16_t position, std::uint32_t value, char separator,
                         receiver::StatusRecord& result);
    // The numeric port of a TRACe:UDP command (position 2).
    void setUdpTracePort(std::int16_t id, std::uint16_t position, std::int32_t port, char separator,
                         receiver::StatusRecord& result);
    void queueUdpTraceRequest();
    void answerCharacterQuery(std::int16_t id, std::uint16_t suffix, std::uint16_t position, std::uint8_t group,
                              std::uint32_t value, char separator, receiver::StatusRecord& result);
    bool answerLimitQuery(std::int16_t id, std::uint8_t group, std::uint32_t value, receiver::StatusRecord& result);
    bool answerTraceQuery(std::int16_t id, std::uint16_t position, std::uint8_t group, std::uint32_t value,
                          char separator, receiver::StatusRecord& result);
    void answerSuppressTable(std::uint32_t trace);
    bool answerSelfTest(std::int16_t id, std::uint16_t position, std::uint32_t value, char separator,
                        receiver::StatusRecord& result);
    bool answerDiagnostics(std::int16_t id, std::uint16_t testPoint, std::uint32_t module,
                           receiver::StatusRecord& result);
    void answerModuleStates(std::uint32_t module);
    void answerMonitorText(std::uint32_t module);
    void answerMonitorPacked(std::uint32_t module);
    // Binary response text: a new unit, or more of the current one.
    void respondBytes(const char* bytes, std::size_t length, bool continued);
    void answerTestPoint(std::uint16_t testPoint, std::uint32_t module, receiver::StatusRecord& result);
    // TRACe:UDP? n: destination n of the receiver object's table.
    void answerUdpDestination(std::int32_t destination, receiver::StatusRecord& result);
    UdpTraceRequest udpRequest_{};
    // A refused setting refuses its whole program message: the request
    // keeps the refusal as its error, so that none of the message's
    // settings, before or after it, is applied. The refusal has been
    // reported with its unit already; the commit does not report it again.
    void refuseMessage(const receiver::StatusRecord& refusal);
    receiver::StatusRecord unreported(const receiver::StatusRecord& status);
    bool refusalReported_ = false;
    receiver::StatusRecord refusal_{};
    // ==== end of character data ====

    // ---- Units without parameter: events and queries (remote/executor/queries/) ----
    // Each answers whether it knows the command id.
    bool executeEvent(std::int16_t id, receiver::StatusRecord& result);
    void eraseWritableVolume(receiver::StatusRecord& result);
    bool answerStatusQuery(std::int16_t id, receiver::StatusRecord& result);
    void queryRegister(std::int32_t registerNumber, std::uint8_t part);
    bool answerIdentification(std::int16_t id, std::uint16_t suffix, receiver::StatusRecord& result);
    void answerSoftwareInfo(bool date, std::uint16_t suffix, receiver::StatusRecord& result);
    bool answerSystemQuery(std::int16_t id, receiver::StatusRecord& result);
    bool answerReceiverQuery(std::int16_t id, std::uint16_t suffix, receiver::StatusRecord& result);
    bool answerReceiverList(std::int16_t id, receiver::StatusRecord& result);
    void answerListFrequencies(receiver::StatusRecord& result);
    void answerFunctionNames(bool switchedOn);
    void answerPathCatalogue();
    bool answerCatalogue(std::int16_t id, receiver::StatusRecord& result);
    void answerTraceDestinations();
    void answerTraceDestination(const receiver::CUdpTraceTable& table, std::size_t destination, bool continued);
    void answerFileCatalogue(receiver::StatusRecord& result);

    // ---- String data, channel lists, memory commands and block data
    // (strings/ and blocks/) ----
    void executeStringSetting(std::int16_t id, std::uint16_t position, char* text, char separator,
                              receiver::StatusRecord& result);
    void executeStringQuery(std::int16_t id, const char* text, receiver::StatusRecord& result);
    void setLabel(const char* text, std::size_t fieldSize, std::int32_t (receiver::CParamRequest::*setter)(const char*),
                  receiver::StatusRecord& result);
    void setIpAddress(const char* text,
                      std::int32_t (receiver::CParamRequest::*setter)(std::int16_t, std::int16_t),
                      receiver::StatusRecord& result);
    void enterServiceCode(const char* code);
    void setFunctions(std::int16_t id, std::uint16_t position, const char* name, char separator,
                      receiver::StatusRecord& result);
    void setScanControl(std::int16_t id, const char* text, receiver::StatusRecord& result);
    void setUdpTraceString(std::int16_t id, std::uint16_t position, const char* text, char separator,
                           receiver::StatusRecord& result);
    void deleteFile(const char* name, receiver::StatusRecord& result);
    void answerFile(const char* name, receiver::StatusRecord& result);
    // File command 1, committed at once: the writable volume is marked
    // busy for this session until releaseFileMark. Answers the commit's
    // record.
    receiver::StatusRecord takeFileMark();
    // File command 0, applied at once in a request of its own; answers
    // its record (none when this session holds no mark).
    receiver::StatusRecord releaseFileMark();
    void answerMeasuredValue(const char* name, receiver::StatusRecord& result);
    bool parseChannels(const char* text, receiver::StatusRecord& result);
    void executeChannelSetting(std::int16_t id, std::uint16_t position, char separator,
                               receiver::StatusRecord& result);
    void answerClosedAntennas(receiver::StatusRecord& result);
    bool executeMemorySetting(std::int16_t id, std::uint16_t position, std::uint8_t group, std::uint32_t value,
                              char separator, receiver::StatusRecord& result);
    void executeMemoryDesignation(std::int16_t id, std::uint16_t position, const char* text, char separator,
                                  receiver::StatusRecord& result);
    void executeMemoryQuery(std::int16_t id, std::uint16_t position, const char* text, char separator,
                            receiver::StatusRecord& result);
    void executeMemoryContentsNumber(std::uint16_t position, std::int32_t value, char separator,
                                     receiver::StatusRecord& result);
    void setMemoryContentsSwitch(std::uint16_t position, std::uint8_t value, char separator,
                                 receiver::StatusRecord& result);
    void applyMemoryContents(receiver::StatusRecord& result);
    void answerMemoryContents(std::int16_t channel, receiver::StatusRecord& result);
    bool takePathName(const char* text, receiver::StatusRecord& result);
    std::int32_t lookUpPath(const char* text, receiver::StatusRecord& result);
    void deletePath(const char* text, receiver::StatusRecord& result);
    void answerPath(const char* text, receiver::StatusRecord& result);
    std::int32_t takeSuppressBlock(char*& input, std::uint16_t& remaining, bool first, receiver::StatusRecord& result);
    std::int32_t takeMemoryContentsBlock(char*& input, std::uint16_t& remaining, bool first,
                                         receiver::StatusRecord& result);
    std::int32_t takeFileBlock(char*& input, std::uint16_t& remaining, std::uint16_t continued,
                               receiver::StatusRecord& result);
    std::int32_t takeServiceMemoryBlock(char*& input, std::uint16_t& remaining, bool first,
                                        receiver::StatusRecord& result);
    std::int32_t takeVolumeImageBlock(char*& input, std::uint16_t& remaining, bool first,
                                      receiver::StatusRecord& result);
    // Consumes what the block has of the piece at hand: answers the bytes
    // taken, which `input` and `remaining` no longer hold.
    std::uint32_t consumeBlockPiece(char*& input, std::uint16_t& remaining, std::uint32_t multiple = 1);
    void executeServiceMemoryNumber(std::uint16_t position, std::int32_t value, char separator, bool isQuery,
                                    receiver::StatusRecord& result);
    void answerServiceMemory(receiver::StatusRecord& result);

    // The status part: messages are called and deleted afterwards.
    void sendStatusMessage(receiver::CGenericMessage* message);
    void sendStatusSetting(std::int32_t registerNumber, std::uint8_t mask, std::uint16_t value);

    void respond(const char* text, bool continued = false);
    receiver::CParamRequest& request() const;

    CRemoteSession* session_ = nullptr;
    CScpiStatus* status_ = nullptr;
    CDefaultListener* listener_ = nullptr;
    receiver::CDevice* device_ = nullptr;
    std::array<char, kResponseBufferSize> response_{};
    std::uint32_t blockBytesExpected_ = 0;
    // Carried from one parameter of a command to the next: the trace a
    // TRACe command names, the first channel of a memory command; and the
    // index of TRACe:VALue.
    std::int32_t selector_ = 0;
    std::int32_t index_ = 0;
    // The memory-sort command {kind 1, first channel, count}, in the
    // 40 bytes a request entry carries.
    std::array<std::uint8_t, 40> memorySortCommand_{};
    FormatSettings formats_{};

    // ---- String data, channel lists, memory commands and block data ----
    ChannelList channels_{};
    // ROUTe:PATH's name: 13 characters and a NUL.
    std::array<char, kPathNameSize> pathName_{};
    MemoryContents memoryContents_{};
    // The service memory command's length (its device and address are the
    // selector and the index).
    std::int32_t count_ = 0;
    // Of the block being taken: the suppress-table index, or the bytes
    // taken so far.
    std::uint32_t blockPosition_ = 0;
    // The error that ended the block being taken; its remaining bytes are
    // skipped before it is reported, so that none reach the parser.
    receiver::StatusRecord blockError_{};
    // This session's file command holds the writable volume's busy mark.
    bool holdsFileMark_ = false;
};

}  // namespace remote
