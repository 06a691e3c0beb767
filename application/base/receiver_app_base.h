#pragma once
// The base of the receiver application: the listener in slot 0 of the
// receiver object's listener table, which turns parameter changes into
// work on the hardware modules. It runs in the receiver's event-loop
// process together with the receiver object, and holds what every variant
// of the application needs:
//
// - the receiver object, the module registry and its receiver hardware
//   controller;
// - the 30 ms application tick: round-robin test-point monitoring, the
//   test-point display, the power supply and battery every 3 s, the
//   temperature every 15 s and the flush of the non-volatile parameter
//   image every 5 s;
// - the power-fail path;
// - the start-up of the receiver with its remote-control link and server
//   (StartUp, run once on SIG_APP_START);
// - the main software version text with the build date;
// - the hardware reaction of the interface operations listed below.
//
// The derived application (CReceiverApp) replaces StartUp with its own
// start, which creates its sub-objects and then calls this one, and
// supplies the self-test and the real request checks.

#include <array>
#include <initializer_list>
#include <cstdint>
#include <vector>

#include "application/base/interval_record.h"
#include "modules/controller/rx_hardware.h"
#include "receiver/listener/application_listener.h"
#include "receiver/runtime/timer_service.h"

namespace links {
class CSerialPort;
struct SerialSettings;
}

namespace modules {
class CModule;
class CModuleRegistry;
class CRemoteInterface;
class CTestPoint;
}  // namespace modules

namespace receiver {
class CDevice;
}

namespace remote {
class CLanServer;
}

namespace application {

using receiver::CReceiverListener;
using receiver::StatusRecord;

inline constexpr std::uint32_t kAppTickUs = 30'000;
inline constexpr std::uint32_t kTemperatureUs = 15'000'000;
inline constexpr std::uint32_t kPowerCheckUs = 3'000'000;
inline constexpr std::uint32_t kFlushUs = 5'000'000;
// A power-fail notice served later than this after the interrupt skips
// the flush: the supply may already be too low.
inline constexpr std::uint32_t kPowerFailFlushLimitUs = 4000;
inline constexpr std::size_t kInterfaceNameBytes = 20;
// The module types 0 to 19 that PAR_MODULE_STATUS has an element for.
inline constexpr std::int16_t kModuleTypes = 20;
// A software version text as PAR_SOFTWARE_VERSIONS keeps it: 30
// characters, read whole by the receiver object.
inline constexpr std::size_t kSoftwareVersionBytes = 30;

// Bits of the AUX output latch: those of the mask take the bits'.
struct AuxNibble {
    std::uint16_t mask;
    std::uint16_t bits;
};

class CReceiverAppBase : public receiver::ApplicationListener, public modules::ModuleStartObserver {
public:
    CReceiverAppBase();
    // Deletes the remote-control server it created.
    ~CReceiverAppBase() override;
    CReceiverAppBase(const CReceiverAppBase&) = delete;
    CReceiverAppBase& operator=(const CReceiverAppBase&) = delete;

    // ---- Active object ----
    // SIG_APP_TIMER, SIG_APP_START, SIG_POWER_FAIL, SIG_STOP_NOTICE and the
    // IP stack's two answers; answers 0 for any other signal.
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;
    // SIG_APP_TIMER, SIG_POWER_FAIL and SIG_STOP_NOTICE.
    void GetUrgentSignals(receiver::UrgentSignals& list, std::uint32_t maximum) override;
    virtual void SetDevice(receiver::CDevice* device);

    // ---- Interface operations with a hardware reaction ----
    void SetDemodulation(std::int16_t value, CReceiverListener* sender) override;
    void SetGainControlMode(std::int16_t value, CReceiverListener* sender) override;
    void SetMgcLevel(std::int16_t value, CReceiverListener* sender) override;
    void SetBandwidthIndex(std::int16_t value, CReceiverListener* sender) override;
    void SetBandwidth(std::int32_t value, CReceiverListener* sender) override;
    void SetSquelchState(std::int16_t value, CReceiverListener* sender) override;
    void SetSquelchThreshold(std::int16_t value, CReceiverListener* sender) override;
    void SetAttenuator(std::int16_t value, CReceiverListener* sender) override;
    void SetToneState(std::int16_t value, CReceiverListener* sender) override;
    void SetToneThreshold(std::int16_t value, CReceiverListener* sender) override;
    void SetDetector(std::int16_t value, CReceiverListener* sender) override;
    void SetFrequency(std::uint32_t value, CReceiverListener* sender) override;
    void SetAntennaNumber(std::int16_t value, CReceiverListener* sender) override;
    void SetToneControl(std::int16_t value, CReceiverListener* sender) override;
    void SetTestPointIndex(std::int16_t value, CReceiverListener* sender) override;
    void SetReferenceSource(std::int16_t value, CReceiverListener* sender) override;
    void SetAuxByte(std::int16_t value, CReceiverListener* sender) override;
    // Network settings: they act on the interface and the server that
    // StartUp chose; nothing before StartUp has run.
    void SetPppAddress(std::int16_t value, std::int16_t element, CReceiverListener* sender) override;
    void SetLanAddress(std::int16_t value, std::int16_t element, CReceiverListener* sender) override;
    void SetLanSubnetMask(std::int16_t value, std::int16_t element, CReceiverListener* sender) override;
    void SetLanGateway(std::int16_t value, std::int16_t element, CReceiverListener* sender) override;
    void SetPppPort(std::int16_t value, CReceiverListener* sender) override;
    void SetLanPort(std::int16_t value, CReceiverListener* sender) override;
    // Supplied by the derived application.
    void SetSelftest(std::int16_t value, std::int16_t mode, CReceiverListener* sender,
                     std::int16_t* result) override = 0;
    void SetTestStart(std::int16_t value, CReceiverListener* sender, std::int16_t* result) override = 0;

    // ---- The application's own operations ----
    // Keeps the registry and takes its receiver hardware controller; called
    // once by the start process before anything else touches the
    // application.
    void AttachModuleRegistry(modules::CModuleRegistry* registry);
    // Makes the registry the one the hardware code reaches.
    virtual void PublishModuleRegistry();
    // The work of one application tick.
    virtual void MonitorModules();
    // Module statuses to 0 and the main software version text.
    virtual void PublishSoftwareVersion();
    // Brings the receiver from built objects to an operating receiver: the
    // module probe, the remote-control link and server, the hardware
    // started, the stored settings sent to it, statuses, versions, serial
    // number and test points published, the application tick started.
    virtual void StartUp();
    StatusRecord CheckRequest(const receiver::CParamRequest& request) override;
    StatusRecord CheckBandwidthRequest(const receiver::CParamRequest& request) override;
    // After each module start: equipment flags, status and label of the
    // module in the receiver object, then a 50 ms pause.
    void OnModuleStarted(modules::CModule* module, std::int32_t type) override;
    void PostPowerFail() override;
    void PostStopNotice() override;
    // The parameter store has started: statuses and version text.
    std::int32_t OnStartupComplete() override;

    // ---- For the start process and for inspection ----
    receiver::CDevice* device() const { return device_; }
    modules::CModuleRegistry* registry() const { return registry_; }
    modules::CRxHardware* hardware() const { return hardware_; }
    remote::CLanServer* lanServer() const { return lanServer_; }
    const char* interfaceName() const { return interfaceName_.data(); }
    std::uint32_t address() const { return address_; }
    std::uint32_t port() const { return port_; }
    std::uint32_t gateway() const { return gateway_; }
    std::uint32_t subnetMask() const { return subnetMask_; }
    std::int32_t temperature() const { return temperature_; }
    receiver::TimerHandle appTimer() const { return appTimer_; }
    bool started() const { return started_; }
    bool stopNoticed() const { return stopNoticed_; }

protected:
    // What follows a power fail: nothing more may run in this process.
    virtual void Halt();
    // Writes the non-volatile parameter image out.
    virtual void FlushNonvolatileImage();
    // Starts the 30 ms application tick.
    void startAppTimer();

    // Changes the AUX output latch one nibble at a time, in the order
    // given, the whole latch written after each.
    void writeAuxNibbles(std::initializer_list<AuxNibble> nibbles);

    receiver::CDevice* device_ = nullptr;
    modules::CModuleRegistry* registry_ = nullptr;
    modules::CRxHardware* hardware_ = nullptr;
    modules::CTestPoint* selectedTestPoint_ = nullptr;
    receiver::TimerHandle appTimer_ = receiver::kNoTimer;
    IntervalRecord temperatureInterval_;
    std::int32_t temperature_ = 0;
    IntervalRecord powerInterval_;
    remote::CLanServer* lanServer_ = nullptr;
    std::array<char, kInterfaceNameBytes> interfaceName_{};
    std::uint32_t address_ = 0;
    std::uint32_t port_ = 0;
    std::uint32_t gateway_ = 0;
    std::uint32_t subnetMask_ = 0;
    IntervalRecord powerFailStamp_;
    IntervalRecord flushInterval_;
    std::int32_t versionMajor_ = 2;
    std::int32_t versionMinor_ = 74;
    std::uint8_t betaFlag_ = 0;
    // Set when the start-up has run: a second start message is ignored.
    bool started_ = false;
    std::int32_t startLevel_ = 0;
    // Set by the stop's notice: what still runs is left unfinished.
    bool stopNoticed_ = false;
    // The serial lines opened for sessions: the port, the session object
    // and its slot in the receiver object's listener table.
    struct SerialLine {
        links::CSerialPort* port;
        receiver::CReceiverListener* session;
        std::int32_t slot;
    };
    std::vector<SerialLine> serialLines_;

private:
    void onAppTimer(receiver::CGenericMessage* message);
    void onPowerFail();
    // The orderly stop has begun: the measurement in progress ends at once,
    // none that follows waits, and a built-in test ends unjudged.
    void onStopNotice();
    void onInterfaceStarted();
    void onRouteUpdated();
    void flushNonvolatileWhenDue();
    // The start-up steps.
    std::uint32_t readPanelKind();
    std::int32_t chooseLink(std::uint32_t panelKind, bool waitForLink, bool remoteStarted);
    void choosePpp();
    void dropLinkWhenRefused(std::int32_t status);
    void forceSerialDefaults();
    void startLanServer();
    void addPppOnSecondSerial();
    void openSerialSessions(std::int32_t interfaceKind, std::uint32_t panelKind);
    void openSerialSession(modules::CRemoteInterface* module, const links::SerialSettings& settings);
    // Tells the operator where the serial router listens and which terminal
    // its line leads to.
    void announceSerialRouter();
    // At the power fail: ends the serial sessions still running and closes
    // their ports, whose processes would otherwise outlive the receiver.
    void closeSerialLines();
    void sendStoredSettings();
    // The level at the stored settings for the running line, taken as the
    // start-up ends.
    void measureStartLevel();
    // Tells the operator that the receiver runs, at which frequency and
    // level.
    void tellRunning();
    void publishModuleStatuses();
    void publishVersions();
    void publishSerialNumber();
    void publishTestPoints();
    modules::CRemoteInterface* remoteModule() const;
    // The monitoring steps.
    void checkNextTestPoint();
    void recoverModules();
    void showTestPoint();
    void markTestLimits(std::int16_t valid);
    void handOverTemperature();
    void checkPowerSupply();
    // Hardware helpers.
    std::int32_t correction();
    void setGain(std::int32_t mode, std::int32_t mgcLevel);
    void setSquelch(std::int32_t state, std::int32_t threshold);
    void setLevelTone(std::int32_t state, std::int32_t threshold);
    // Two nibbles of the AUX output latch, then the PROCESSOR's AUX code
    // set so that the next frequency change writes the AUX output again.
    void writeAuxLatch(std::uint16_t firstMask, std::uint16_t first, std::uint16_t secondMask, std::uint16_t second);
    bool linkChosen() const { return interfaceName_[0] != '\0'; }
};

}  // namespace application
