#pragma once
// prcsimlib: the standard bodies of the parameter processes. They stand in
// for the receiver side where it does not answer a drain itself: they accept
// value changes at once, answer limit queries and checks from the limits of
// their process, let one element of the menu selection follow another,
// acknowledge the system events, and, driven by control processes, fill
// measured parameters with generated values and report them.
//
// Every body takes the event, the process's control record, its settings
// and its scratch area, reports its own failures with its source file and
// label, and answers 0 after prcsim_return ended the event, or the failure
// code, which the engine turns into a system error of the process.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "paramdb/processes/prcsim_records.h"

namespace paramdb {

namespace BodyCode {
enum : kernel::Result {
    elementSizeAboveEight = 26610,
    notElementZero = 26622,
    badSubInstance = 26628,
    bufferFull = 26629,
    badGenerator = 26630,
    badWaveVariant = 26631,
    controlNotElementZero = 26636,
    badResumeReason = 26999,
};
}  // namespace BodyCode

kernel::Result prcsimlib_simulateValueNoResponse(const DrainEvent* event, ProcessControl* control,
                                                 const ProcessSettings* settings, Scratch* scratch);
kernel::Result prcsimlib_simulateValue(const DrainEvent* event, ProcessControl* control,
                                       const ProcessSettings* settings, Scratch* scratch);
kernel::Result prcsimlib_simulateLimitEventNumericValue(const DrainEvent* event, ProcessControl* control,
                                                        const ProcessSettings* settings, Scratch* scratch);
kernel::Result prcsimlib_simulateCheckEventNumericValue(const DrainEvent* event, ProcessControl* control,
                                                        const ProcessSettings* settings, Scratch* scratch);
kernel::Result prcsimlib_simulateQuery(const DrainEvent* event, ProcessControl* control,
                                       const ProcessSettings* settings, Scratch* scratch);
kernel::Result prcsimlib_control(const DrainEvent* event, ProcessControl* control, const ProcessSettings* settings,
                                 Scratch* scratch);
kernel::Result prcsimlib_simulateCompleteStartup(const DrainEvent* event, ProcessControl* control,
                                                 const ProcessSettings* settings, Scratch* scratch);
kernel::Result prcsimlib_simulateReset(const DrainEvent* event, ProcessControl* control,
                                       const ProcessSettings* settings, Scratch* scratch);
kernel::Result prcsimlib_simulateSetDef(const DrainEvent* event, ProcessControl* control,
                                        const ProcessSettings* settings, Scratch* scratch);
kernel::Result prcsimlib_simulateShutDown(const DrainEvent* event, ProcessControl* control,
                                          const ProcessSettings* settings, Scratch* scratch);
kernel::Result prcsimlib_simulateError(const DrainEvent* event, ProcessControl* control,
                                       const ProcessSettings* settings, Scratch* scratch);

// The two halves of a control process: its enable parameter changed, or
// its timer entry arrived as a queue event.
kernel::Result prcsimlib_controlValueEvent(const DrainEvent* event, ProcessControl* control, Scratch* scratch);
kernel::Result prcsimlib_controlQueueEvent(const DrainEvent* event, ProcessControl* control, Scratch* scratch);

// Fills elements 0 to count-1 of the buffer with values of type `code`
// between low and high: random (mode bits 2-3 = 0), a sine or a ramp over
// the elements (1, variant in bits 8-9), or a ramp over time (2), at time
// index `time`. Answers 0 or a failure code.
kernel::Result prcsimlib_generateValues(std::uint16_t count, std::uint8_t code, std::uint8_t* buffer,
                                        std::uint16_t bufferSize, std::uint16_t mode, double low, double high,
                                        std::uint32_t time);

// The routines of the bodies, indexed by ProcessBody.
extern const BodyTable kStandardBodies;

}  // namespace paramdb
