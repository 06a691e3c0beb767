#pragma once
// The messages of the signal-processor modules: the events their mailboxes
// receive from the interrupt path and the timer service, and the results
// they post to the receiver application's measurement objects.

#include <cstddef>
#include <cstdint>

#include "receiver/runtime/generic_message.h"

namespace modules {

inline constexpr ose::SIGSELECT SIG_IF_DSP_EVENT = 0x150000;
inline constexpr ose::SIGSELECT SIG_LEVEL_RESULT = 0x150001;
inline constexpr ose::SIGSELECT SIG_TRACE_DATA = 0x150002;
inline constexpr ose::SIGSELECT SIG_DDC_EVENT = 0x170000;
inline constexpr ose::SIGSELECT SIG_PANORAMA_DATA = 0x170001;
inline constexpr ose::SIGSELECT SIG_DDC_TIMER = 0x170002;
inline constexpr ose::SIGSELECT SIG_DDC_RESULT = 0x170003;

// A level measurement: level in 0.1 dB before the receiver's corrections,
// frequency offset in Hz, status 0 when valid (else the module's error
// code, and level and offset mean nothing).
struct LevelResultMsg : receiver::CGenericMessage {
    LevelResultMsg() : CGenericMessage(SIG_LEVEL_RESULT) {}
    std::int32_t level = 0;
    std::int32_t offset = 0;
    std::int32_t status = 0;
};

inline constexpr std::int32_t kNoModulationValue = 9999;

// The second-generation IF section's form, told apart by its size:
// AM depth in 0.1 %, FM deviation in Hz, phase deviation in 0.01 rad.
struct ExtendedLevelResultMsg : LevelResultMsg {
    std::int32_t amTotal = 0;
    std::int32_t amPositive = 0;
    std::int32_t amNegative = 0;
    std::int32_t fmTotal = 0;
    std::int32_t fmPositive = 0;
    std::int32_t fmNegative = 0;
    std::int32_t phaseDeviation = 0;
};

inline constexpr std::size_t kTraceValues = 900;

// Levels of a digital-scan trace in 0.1 dB.
struct TraceDataMsg : receiver::CGenericMessage {
    TraceDataMsg() : CGenericMessage(SIG_TRACE_DATA) {}
    std::int16_t values[kTraceValues] = {};
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    std::uint8_t endFlag = 0;  // 1 when the trace ended with this block
};

inline constexpr std::size_t kPanoramaValues = 1230;

// One IF panorama spectrum, lowest frequency first: 12-bit panorama
// values (each at least 782) over `span` Hz.
struct PanoramaDataMsg : receiver::CGenericMessage {
    PanoramaDataMsg() : CGenericMessage(SIG_PANORAMA_DATA) {}
    std::int16_t values[kPanoramaValues] = {};
    std::int32_t count = 0;
    std::uint8_t flag = 0;
    std::uint32_t span = 0;
};

struct DdcResultMsg : receiver::CGenericMessage {
    explicit DdcResultMsg(std::uint32_t result) : CGenericMessage(SIG_DDC_RESULT), value(result) {}
    std::uint32_t value;
};

}  // namespace modules
