#pragma once
// The receiver object CDevice, as far as the parameter store needs it now:
// the drains through which the store tells the receiver side of front-panel
// changes, asks it to check proposed values, and reports that its start-up
// is complete.
//
// What is built is the least of it. The receiver object has no listeners
// yet (the receiver application and the remote sessions come with their
// own work), so a change is read from the store and goes no further; every
// proposed value is accepted as it stands; and the start-up-complete drain
// only takes the event over from the parameter processes, so that the
// store completes its start-up at once.

#include <cstdint>

#include "paramdb/store/drain_event.h"

namespace receiver {

class CDevice {
public:
    // Points the value drain of every parameter at OnParameterChanged and
    // the check drain of 26 parameters at CheckParameter. The store reports
    // any drain it refuses.
    static void RegisterDrains();
    // Takes the store's start-up-complete event with OnStartupComplete.
    static void RegisterStartupDrain();

    // Value drain: reads the changed elements from the store one by one.
    // Answers the store's answer to the reads (1 when all were read).
    static std::int16_t OnParameterChanged(std::int16_t parameter, const paramdb::DrainEvent* event);
    // Check drain: accepts the proposed value, answering the store within
    // the call. Answers what the store answered to that.
    static std::int16_t CheckParameter(std::int16_t parameter, const paramdb::DrainEvent* event);
    // Start-up-complete drain: answers 0.
    static std::int16_t OnStartupComplete(std::int16_t instance, const paramdb::DrainEvent* event);
};

}  // namespace receiver
