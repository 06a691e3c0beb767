#pragma once
// The session object of a SCPI connection over TCP. It owns everything
// the session needs: the parser, the status part, the command executor,
// the output part (CLanSession) with its process, and the receive part
// (CSessionReader) with its process. The receiver object makes it for an
// accepted connection, in a free session slot, and destroys it once the
// receive part has released it at the end of the connection.
//
// The socket is only shut down when the connection ends; it is closed
// when the session is destroyed, after its processes have ended, so that
// the host cannot hand the descriptor to the next connection while late
// output of this session may still go to it.

#include <cstdint>

#include "links/serial/serial_port.h"
#include "platform/net/sockets.h"
#include "remote/executor/command_executor.h"
#include "remote/language/scpi_parser.h"
#include "remote/listener/default_listener.h"
#include "receiver/runtime/ring_buffer.h"
#include "remote/status/scpi_status.h"

// The settings whose change by another party sets one EXTension bit:
// X(bit, return type, slot, (argument types)).
#define REMOTE_EXTENSION_NOTICES(X) \
    X(0x0001, void, SetDemodulation, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetGainControlMode, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetMgcLevel, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetBandwidthIndex, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetBandwidth, (std::int32_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetAfc, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetSquelchState, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetSquelchThreshold, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetAttenuator, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetToneState, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetToneThreshold, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetDetector, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetSpan, (std::int32_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetIfpanAverageType, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetIfpanMeasureTime, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetSquelchControl, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetAntennaNumber, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetAuxByte, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetAuxMode, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetMeasureTime, (std::int32_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetAverageTime, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0001, void, SetMeasureMode, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0002, void, SetFscanStart, (std::uint32_t, receiver::CReceiverListener*)) \
    X(0x0002, void, SetFscanStop, (std::uint32_t, receiver::CReceiverListener*)) \
    X(0x0002, void, SetFscanStep, (std::uint32_t, receiver::CReceiverListener*)) \
    X(0x0002, void, SetFscanHoldTime, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0002, void, SetFscanDwell, (std::int16_t, std::uint8_t*, receiver::CReceiverListener*)) \
    X(0x0002, void, SetFscanCount, (std::int16_t, std::uint8_t*, receiver::CReceiverListener*)) \
    X(0x0002, void, SetFscanControl, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0080, void, SetDisplayMenu, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0080, void, SetDisplayInverse, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0080, void, SetAntennaNames, (const char*, std::int16_t, receiver::CReceiverListener*, std::int16_t*)) \
    X(0x0080, void, SetIllumination, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0080, void, SetIlluminationOffTime, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0080, std::int32_t, SetMenuLock, (std::int16_t, std::int16_t, receiver::CReceiverListener*)) \
    X(0x0080, void, SetDisplayEnable, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0100, void, SetAudioVolume, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0100, void, SetSpeaker, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0100, void, SetToneControl, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0100, void, SetAudioOffset, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0100, void, SetAudioBalance, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0100, void, SetReferenceSource, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0200, void, SetMscanHoldTime, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0200, void, SetMscanDwell, (std::int16_t, std::uint8_t*, receiver::CReceiverListener*)) \
    X(0x0200, void, SetMscanCount, (std::int16_t, std::uint8_t*, receiver::CReceiverListener*)) \
    X(0x0200, void, SetMscanControl, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0400, void, SetDscanStart, (std::uint32_t, receiver::CReceiverListener*)) \
    X(0x0400, void, SetDscanCenter, (std::uint32_t, receiver::CReceiverListener*)) \
    X(0x0400, void, SetDscanSpan, (std::uint32_t, receiver::CReceiverListener*)) \
    X(0x0400, void, SetDscanResolutionAuto, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0400, void, SetDscanRefLevel, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0400, void, SetDscanCount, (std::int16_t, std::uint8_t*, receiver::CReceiverListener*)) \
    X(0x0400, void, SetDscanAverageType, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0400, void, SetDscanSpeed, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x0400, void, SetDscanFirstChannel, (std::int16_t, receiver::CReceiverListener*)) \
    X(0x1000, void, SetMemoryFrequency, (std::uint32_t, std::int16_t, receiver::CReceiverListener*)) \
    X(0x1000, void, SetMemoryDemodulation, (std::int16_t, std::int16_t, receiver::CReceiverListener*)) \
    X(0x1000, void, SetMemoryBandwidth, (std::int32_t, std::int16_t, receiver::CReceiverListener*)) \
    X(0x1000, void, SetMemoryAttenuator, (std::int16_t, std::int16_t, receiver::CReceiverListener*)) \
    X(0x1000, void, SetMemoryAfc, (std::int16_t, std::int16_t, receiver::CReceiverListener*)) \
    X(0x1000, void, SetMemorySquelchThreshold, (std::int16_t, std::int16_t, receiver::CReceiverListener*)) \
    X(0x1000, void, SetMemorySquelchState, (std::int16_t, std::int16_t, receiver::CReceiverListener*)) \
    X(0x1000, void, SetMemoryAntenna, (std::int16_t, std::int16_t, receiver::CReceiverListener*)) \
    X(0x2000, void, SetMemoryState, (std::int16_t, std::int16_t, receiver::CReceiverListener*))

namespace remote {

class CLanSession;
class CSessionReader;
class CSerialSession;
class CSerialSessionReader;

class CRemoteListener : public CDefaultListener {
public:
    CRemoteListener();
    ~CRemoteListener() override;
    void EndSession() override;

    // Arguments: the socket, the peer's address and port.
    void Init(receiver::CDevice& device, std::int32_t slot, const std::array<std::uint32_t, 6>& arguments) override;
    void ReleaseSession() override;
    CSessionReaderBase* GetReader() const override;
    // The command set the parser reads headers from.
    void SetParserRoot(std::uint16_t root) override { parser_.SetRoot(root); }

    // Wires the parts, connects them, starts the output process and makes
    // the receive process, which StartReader then starts.
    void Start();
    void StartReader();

    // A status message of the receiver (a refused or failed built-in test,
    // a module's failure) for this session: an entry of its error queue,
    // with the record's user text as the detail.
    void ReportStatus(receiver::StatusRecord status, receiver::CReceiverListener* sender,
                      receiver::CReceiverListener* target) override;

    // ---- Change notifications: the status registers follow what other
    // parties change ----
#define REMOTE_DECLARE_NOTICE(Bit, Return, Name, Arguments) Return Name Arguments override;
    REMOTE_EXTENSION_NOTICES(REMOTE_DECLARE_NOTICE)
#undef REMOTE_DECLARE_NOTICE
    void SetSuppressStart(std::uint32_t, std::int16_t, receiver::CReceiverListener*) override;
    void SetSuppressStop(std::uint32_t, std::int16_t, receiver::CReceiverListener*) override;
    void SetSquelchOpen(std::int16_t open, receiver::CReceiverListener* sender) override;
    void SetAttenuatorActive(std::int16_t active, receiver::CReceiverListener* sender) override;
    void SetOverload(std::int16_t overload, receiver::CReceiverListener* sender) override;
    void SetEquipmentValue(std::int16_t value, receiver::CReceiverListener* sender) override;
    void SetEquipmentFlag(std::int16_t value, receiver::CReceiverListener* sender) override;
    void SetEquipmentMask(std::int16_t value, receiver::CReceiverListener* sender) override;
    void SetOperatingMode(std::int16_t mode, receiver::CReceiverListener* sender) override;
    void SetScanStatus(std::int16_t status, receiver::CReceiverListener* sender) override;
    void SetMscanRun(std::int16_t run, receiver::CReceiverListener* sender) override;
    void SetFscanRun(std::int16_t run, receiver::CReceiverListener* sender) override;
    // Throttled: at most one notice per refresh period, and a last one
    // when the period closes after held-back changes.
    void SetFrequency(std::uint32_t frequency, receiver::CReceiverListener* sender) override;
    void SetLevel(std::int16_t level, receiver::CReceiverListener* sender) override;
    void SetFrequencyOffset(std::int32_t offset, receiver::CReceiverListener* sender) override;
    void RefreshDisplay(std::uint32_t periodUs) override;
    // *RST, of this session or of another party.
    void SetReset(std::int16_t phase, receiver::CReceiverListener* sender) override;

    // ---- Trace recording for TRACe:DATA? ----
    void ReportLevel(std::int16_t level, std::int16_t squelch, receiver::CReceiverListener* sender) override;
    void ReportOffset(std::int32_t offset, std::int16_t squelch, receiver::CReceiverListener* sender) override;
    void ReportFieldStrength(std::int16_t value, std::int16_t squelch, receiver::CReceiverListener* sender) override;
    void ReportAmDepth(std::int32_t value, std::int32_t positive, std::int32_t negative, std::int32_t squelch,
                       receiver::CReceiverListener* sender) override;
    void ReportFmDeviation(std::int32_t value, std::int32_t positive, std::int32_t negative, std::int32_t squelch,
                           receiver::CReceiverListener* sender) override;
    void ReportPmDeviation(std::int16_t value, std::int16_t squelch, receiver::CReceiverListener* sender) override;
    void ReportBandwidth(std::int32_t value, std::int16_t squelch, receiver::CReceiverListener* sender) override;
    void ReportScanStep(std::int16_t squelch, receiver::CReceiverListener* sender) override;
    void ReportScanFlags(std::int32_t channel, std::int32_t frequency, std::int32_t squelch,
                         receiver::CReceiverListener* sender) override;
    void SendTrace(std::intptr_t count, std::intptr_t levels, std::intptr_t fieldStrengths, std::intptr_t channels,
                   std::intptr_t frequencies, std::intptr_t squelchCount, std::intptr_t squelchLevels,
                   std::intptr_t squelchFieldStrengths, std::intptr_t squelchChannels,
                   std::intptr_t squelchFrequencies, receiver::CReceiverListener* sender) override;
    void ReportPanorama(std::int32_t count, std::intptr_t values, std::int32_t span,
                        receiver::CReceiverListener* sender) override;
    void FlushTrace(receiver::CReceiverListener* sender) override;
    void Initiate(std::int16_t value, receiver::CReceiverListener* sender) override;
    void SetFunctions(std::uint32_t mask, receiver::CReceiverListener* sender) override;

    remote::CRemoteSession* Session() const;
    CScpiStatus& StatusPart() { return statusPart_; }
    CCommandExecutor& Executor() { return executor_; }

protected:
    // The two connection parts and the handle both are given: the socket,
    // or the serial port.
    void UseParts(CSessionReader* reader, CLanSession* session, std::intptr_t handle);

private:
    void primeStatus();
    // One change of a register's condition bits, applied by the status
    // part before the call returns.
    void notify(std::int32_t registerNumber, std::uint16_t set, std::uint16_t clear, std::uint16_t order);
    void notifyExtension(std::uint16_t bit) { notify(statusPart_.extensionRegister(), bit, 0, 1); }
    void throttled(std::int8_t& state, std::uint16_t bits);

    // Trace recording.
    void makeStagingBuffers();
    void releaseStagingBuffers();
    bool feedTakes(std::size_t trace, std::int32_t squelch) const;
    void storeField(std::size_t function, std::int32_t value, bool flushFirst);
    void appendRecord();
    void clearSessionTraces(std::uint32_t trace);
    void recordBlock(const std::array<std::intptr_t, 10>& block);

    CSessionReader* reader_ = nullptr;
    CLanSession* session_ = nullptr;
    bool sessionEnded_ = false;
    CScpiParser parser_;
    CScpiStatus statusPart_;
    CCommandExecutor executor_;
    std::intptr_t handle_ = net::kNoSocket;
    net::Socket connection_ = net::kNoSocket;

    // Staging of the traces: the stream buffer's MTRACE and ITRACE rings,
    // the block buffer's IFPAN ring, and the MTRACE record in assembly.
    receiver::StreamBufferMessage* streamBuffer_ = nullptr;
    receiver::BlockBufferMessage* blockBuffer_ = nullptr;
    std::array<std::int32_t, 11> record_{};
    std::uint64_t sendWindow_ = 0;
    std::uint64_t lastSend_ = 0;
    std::int8_t frequencyThrottle_ = 0;
    std::int8_t levelThrottle_ = 0;
    std::int8_t offsetThrottle_ = 0;
};

// The session object of the serial line: a TCP session object with the
// serial connection parts. The line is the port's; ending the session
// leaves it open.
class CSerialRemoteListener : public CRemoteListener {
public:
    // Arguments: the CSerialPort, its address in two words (low, high).
    void Init(receiver::CDevice& device, std::int32_t slot, const std::array<std::uint32_t, 6>& arguments) override;
    void ReleaseSession() override;
};

// The session factory of the receiver object: a new session object of a
// kind (4 a TCP connection, 1 the serial line), or none for a kind it does
// not know.
struct SessionFactoryEntry {
    std::uint32_t key;
    receiver::CRemoteSession* (*factory)();
};
receiver::CRemoteSession* CreateRemoteSession(std::uint32_t kind);
receiver::CRemoteSession* CreateLanRemoteListener();
receiver::CRemoteSession* CreateSerialRemoteListener();
// The serial port as AcceptConnection carries it: its address in the
// first two words, low word first.
std::array<std::uint32_t, 6> SerialConnection(links::CSerialPort* port);

// Hands the session factory and the demodulation names to the receiver
// object.
void InstallRemoteControlLinks();

}  // namespace remote
