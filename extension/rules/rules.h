#pragma once
// The rules that keep related receiver parameters consistent inside the
// parameter store: memory channels stored, recalled and managed, the
// digital scan's start, stop, centre and span kept in step, a bandwidth or
// span index turned into its value, the marker centre and the receive
// frequency copied into each other, and a demodulation refused that the
// selected bandwidth does not allow.
//
// Each value rule is a direct-callback value drain of its parameter
// (instance: the parameter number) and returns the first failing store
// result, or the result of its last store call. Rules read and write the
// store only through its GetValue and ChangeValue and report nothing; a
// failing call ends the rule, and the writes made before it stay.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "paramdb/store/drain_event.h"

namespace extension {

std::int16_t rules_memoryStore(std::int16_t instance, const paramdb::DrainEvent* event);
std::int16_t rules_memoryRecall(std::int16_t instance, const paramdb::DrainEvent* event);
std::int16_t rules_memoryCommand(std::int16_t instance, const paramdb::DrainEvent* event);
std::int16_t rules_dscanStart(std::int16_t instance, const paramdb::DrainEvent* event);
std::int16_t rules_dscanStop(std::int16_t instance, const paramdb::DrainEvent* event);
std::int16_t rules_dscanCenter(std::int16_t instance, const paramdb::DrainEvent* event);
std::int16_t rules_dscanSpan(std::int16_t instance, const paramdb::DrainEvent* event);
std::int16_t rules_markerSearch(std::int16_t instance, const paramdb::DrainEvent* event);
std::int16_t rules_bandwidthFromIndex(std::int16_t instance, const paramdb::DrainEvent* event);
std::int16_t rules_spanFromIndex(std::int16_t instance, const paramdb::DrainEvent* event);

// The check drain of PAR_DEMODULATION: the proposal is the 16-bit value the
// event carries; answered through userbase_sendResult.
std::int16_t rules_checkDemodulation(std::int16_t instance, const paramdb::DrainEvent* event);

// The rules no drain table names; a configuration registers them itself.
// PAR_ATTENUATOR_ACTIVE from PAR_ATTENUATOR (in only when ON).
std::int16_t rules_attenuatorActive(std::int16_t instance, const paramdb::DrainEvent* event);
// 1001 when PAR_FREQUENCY is 3,000,000,002 Hz or more, else the read's result.
std::int16_t rules_frequencyInRange(std::int16_t instance, const paramdb::DrainEvent* event);
// PAR_TEST_RESULT from PAR_TEST_POINT against PAR_TEST_LIMITS: 0 within,
// 1 below, 2 above (above wins with crossed limits).
std::int16_t rules_testResult(std::int16_t instance, const paramdb::DrainEvent* event);
// A check drain for any parameter: a proposal below -3 is refused with 4.
std::int16_t rules_checkLowerBound(std::int16_t instance, const paramdb::DrainEvent* event);
// Only answers the event (the rule set carries three such routines, which
// are one here: nothing tells them apart).
std::int16_t rules_answerOnly(std::int16_t instance, const paramdb::DrainEvent* event);

// Answers the event without a value.
kernel::Result rules_sendAnswer(const paramdb::DrainEvent& event);

}  // namespace extension
