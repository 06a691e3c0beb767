#pragma once
// The receiver application as far as it is built: the active object of the
// event-loop process in slot 0 of the receiver object's listener table.
// Its start message SIG_APP_START comes once the user interface has
// started; the application then tells the operator that it has started and
// brings up the hardware (the module probe and the start of every module).
// A new receive frequency or demodulation from any other listener goes to
// the hardware. The power-fail interrupt posts it SIG_POWER_FAIL, which it
// also serves while another object of its process waits for a reply.
//
// The hardware work is done by the layer that owns the hardware, given
// here as an ApplicationHardware, and the start work after it (the SCPI
// server) by the firmware; a new remote-control port moves the SCPI
// server. Creating the application's sub-objects and applying all the
// stored settings come with the application itself.

#include <cstdint>

#include "platform/ose/ose.h"
#include "receiver/listener/receiver_app_base.h"

namespace receiver {

inline constexpr ose::SIGSELECT SIG_APP_TIMER = 0xD0000;
inline constexpr ose::SIGSELECT SIG_APP_START = 0xD0001;
inline constexpr ose::SIGSELECT SIG_POWER_FAIL = 0xD0002;

// What the application does with the hardware.
class ApplicationHardware {
public:
    virtual ~ApplicationHardware() = default;
    // Runs on SIG_APP_START in the application's process.
    virtual void Start() = 0;
    virtual void Tune(std::uint64_t frequency) = 0;
    virtual void SetDemodulation(std::int16_t demodulation) = 0;
};

class CReceiverApp : public CReceiverAppBase {
public:
    std::int32_t HandleSignal(CGenericMessage* message) override;
    void GetUrgentSignals(UrgentSignals& list, std::uint32_t maximum) override;
    void SetFrequency(std::uint32_t frequency, CReceiverListener* sender) override;
    void SetDemodulation(std::int16_t demodulation, CReceiverListener* sender) override;

    // Stamps the time base and posts SIG_POWER_FAIL to the application;
    // called from the power-fail interrupt process.
    void PostPowerFail();
    std::uint64_t powerFailTime() const { return powerFailTime_; }

    // A new remote-control port: the SCPI server moves to it.
    void SetLanPort(std::int16_t port, CReceiverListener* sender) override;

private:
    std::uint64_t powerFailTime_ = 0;
};

// The one receiver application.
CReceiverApp& TheReceiverApplication();

// The hardware the application works on; nullptr for none.
void SetApplicationHardware(ApplicationHardware* hardware);
// What the application's start does after the hardware, until the
// application itself is built; nullptr for nothing.
void SetApplicationStartWork(void (*work)());
// Where the application sends a new remote-control port, until the
// application itself is built; nullptr for nowhere.
void SetLanPortWork(void (*work)(std::uint32_t port));

// Posts SIG_APP_START to the application. Answers false, posting nothing,
// while the application has no process to serve it.
bool SendAppStart();

}  // namespace receiver
