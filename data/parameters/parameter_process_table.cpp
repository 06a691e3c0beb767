// The parameter process table. The rows are grouped by the body the
// processes run; the code below the groups places every process at its
// number and fills the settings its body reads.
//
// A value process serves the parameter whose value drain names it; since the
// drain processes are numbered in parameter order (value, then limit and
// check for the parameters that have them), the parameter of a value process
// follows from its number and the list of parameters with limit and check
// processes.

#include "data/parameters/parameter_process_table.h"

#include <cstddef>
#include <cstdint>

#include "paramdb/descriptors/receiver_parameters.h"

namespace romdata {

namespace {

using paramdb::ProcessBody;
using paramdb::ProcessDescriptor;
using paramdb::ProcessSettings;

constexpr std::int16_t kNoControl = -6;
constexpr std::int16_t kNoParameter = -6;

// Mode bits: clamp to the limits (query and check bodies) or, for the
// generating body, bits 0-1 the period, bits 2-3 the generator, bits 8-9
// the generator's variant.
constexpr std::uint16_t kClamp = 0x1;

// Limit and check processes: the check process follows the limit process;
// both answer from these limits without clamping. No control process drives
// them: their bodies take only limit and check events, and a control
// process's queue event refused by a body would be a fatal system error of
// the parameter.
struct LimitAndCheck {
    ReceiverParameter parameter;
    std::int16_t limitProcess;
    double low;
    double high;
};

constexpr std::array<LimitAndCheck, 33> kLimitAndCheck{{
//   parameter                  limit low     high
    {PAR_DEMODULATION,           11,  0,      6},
    {PAR_GAIN_CONTROL_MODE,      14,  0,      1},
    {PAR_BANDWIDTH_INDEX,        18,  0,      11},
    {PAR_AFC,                    22,  0,      1},
    {PAR_SQUELCH_STATE,          25,  0,      1},
    {PAR_SQUELCH_THRESHOLD,      28,  -30,    110},
    {PAR_ATTENUATOR,             31,  0,      2},
    {PAR_TONE_STATE,             35,  0,      1},
    {PAR_SELFTEST,               44,  0,      2},
    {PAR_DETECTOR,               47,  0,      2},
    {PAR_FREQUENCY,              54,  10000,  3000000000},
    {PAR_MEMORY_STORE,           58,  -1,     999},
    {PAR_MEMORY_RECALL,          61,  0,      1},
    {PAR_DISPLAY_MENU,           74,  0,      7},
    {PAR_DISPLAY_MODE,           78,  0,      2},
    {PAR_LEVEL_DISPLAY,          81,  0,      1},
    {PAR_BAR_LOW_LIMIT,          84,  -30,    10},
    {PAR_SPAN_INDEX,             87,  0,      16},
    {PAR_FSCAN_RUN,              100, 0,      3},
    {PAR_MSCAN_RUN,              114, 0,      3},
    {PAR_DSCAN_START,            122, 10000,  2999985750},
    {PAR_DSCAN_STOP,             125, 24250,  3000000000},
    {PAR_DSCAN_CENTER,           128, 17125,  2999992875},
    {PAR_DSCAN_SPAN,             131, 14250,  2999990000},
    {PAR_DSCAN_RESOLUTION_AUTO,  139, 0,      1},
    {PAR_DSCAN_COUNT,            146, 1,      1001},
    {PAR_DSCAN_SPEED,            149, 0,      3},
    {PAR_DSCAN_AVERAGE_TYPE,     152, 0,      1},
    {PAR_ANTENNA_CORRECTION,     157, 0,      1},
    {PAR_SPEAKER,                161, 0,      1},
    {PAR_BANDWIDTH_MEASURE_MODE, 243, 0,      1},
    {PAR_MEASURE_TIME,           254, 500,    900000000},
    {PAR_MEASURE_MODE,           257, 0,      1},
}};

// Value processes of measured parameters: they fill their parameter with
// generated values and report them, driven by their control process.
struct Simulated {
    std::int16_t process;
    ReceiverParameter parameter;
    double low;
    double high;
    std::int16_t control;
    std::uint16_t mode;
};

constexpr std::array<Simulated, 74> kSimulated{{
//   process parameter                     low     high      ctrl mode
    {8,   PAR_MODULE_STATUS,              0,      4,        232, 0x2},
    {16,  PAR_MGC_LEVEL,                  -30,    110,      232, 0x2},
    {27,  PAR_SQUELCH_THRESHOLD,          -30,    110,      232, 0x2},
    {37,  PAR_TONE_THRESHOLD,             -14,    94,       232, 0x2},
    {38,  PAR_LEVEL,                      500,    700,      233, 0x0},
    {39,  PAR_LEVEL_STATUS,               0,      3,        233, 0x2},
    {40,  PAR_FREQUENCY_OFFSET,           -1500,  1500,     233, 0x0},
    {41,  PAR_OFFSET_STATUS,              0,      3,        233, 0x2},
    {50,  PAR_OVERLOAD,                   0,      2,        233, 0x2},
    {51,  PAR_SPARE_SWITCH_A,             0,      2,        233, 0x2},
    {52,  PAR_SPARE_SWITCH_B,             0,      2,        233, 0x2},
    {63,  PAR_MEMORY_CHANNEL,             0,      999,      232, 0x2},
    {94,  PAR_IFPAN_TRACE_63,             -10,    80,       95,  0x1},
    {96,  PAR_IFPAN_TRACE_127,            -10,    80,       97,  0x5},
    {99,  PAR_FSCAN_RUN,                  0,      3,        232, 0x2},
    {102, PAR_SUPPRESS_COMMAND,           0,      4,        232, 0x2},
    {103, PAR_FSCAN_START,                1000,   2000000,  232, 0x2},
    {104, PAR_FSCAN_STOP,                 1000,   2000000,  232, 0x2},
    {105, PAR_FSCAN_STEP,                 1,      1000,     232, 0x2},
    {106, PAR_FSCAN_HOLD_TIME,            0,      10000,    232, 0x2},
    {107, PAR_FSCAN_DWELL,                0,      10000,    232, 0x2},
    {108, PAR_FSCAN_COUNT,                1,      1001,     232, 0x2},
    {109, PAR_SUPPRESS_INDEX,             0,      100,      232, 0x2},
    {112, PAR_SUPPRESS_COUNT,             0,      100,      232, 0x2},
    {113, PAR_MSCAN_RUN,                  0,      3,        232, 0x2},
    {118, PAR_MSCAN_HOLD_TIME,            0,      10000,    232, 0x2},
    {119, PAR_MSCAN_DWELL,                0,      10000,    232, 0x2},
    {120, PAR_MSCAN_COUNT,                1,      1001,     232, 0x2},
    {133, PAR_DSCAN_TRACE,                -10,    50,       137, 0x1},
    {136, PAR_DSCAN_DIFF_MODE,            0,      2,        232, 0x2},
    {142, PAR_DSCAN_KEY_FUNCTION,         0,      2,        232, 0x2},
    {155, PAR_ANTENNA_NUMBER,             0,      99,       232, 0x2},
    {164, PAR_AUDIO_OFFSET,               -50,    50,       232, 0x2},
    {174, PAR_ANTENNA_TABLE_INDEX,        0,      2,        232, 0x2},
    {178, PAR_TEST_POINT,                 -3000,  3000,     232, 0x2},
    {179, PAR_TEST_LIMITS,                -13000, 13000,    232, 0x2},
    {188, PAR_FREQUENCY_STEP,             0.002,  100,      232, 0x2},
    {189, PAR_FREQUENCY_STEP_2,           0.002,  100,      232, 0x2},
    {190, PAR_FREQUENCY_STEP_3,           0.002,  100,      232, 0x2},
    {192, PAR_MEMORY_SAVE_MODE,           0,      4,        232, 0x2},
    {193, PAR_CPU_SPEED,                  0,      2,        232, 0x2},
    {196, PAR_BATTERY_STATE,              0,      4,        232, 0x2},
    {199, PAR_POWER_SOURCE,               0,      4,        232, 0x2},
    {200, PAR_MESSAGE_DURATION,           0,      4,        232, 0x2},
    {202, PAR_USER_WARNING,               0,      2,        232, 0x2},
    {203, PAR_COMPONENT_FAILURE_MESSAGES, 0,      2,        232, 0x2},
    {204, PAR_REFERENCE_SOURCE,           0,      2,        232, 0x2},
    {205, PAR_AUX_BYTE,                   0,      256,      232, 0x2},
    {206, PAR_AUX_MODE,                   0,      2,        232, 0x2},
    {207, PAR_SERIAL_BAUD,                0,      11,       232, 0x2},
    {208, PAR_SERIAL_BITS,                0,      2,        232, 0x2},
    {209, PAR_SERIAL_STOP_BITS,           0,      3,        232, 0x2},
    {210, PAR_SERIAL_PARITY,              0,      3,        232, 0x2},
    {211, PAR_SERIAL_HANDSHAKE,           0,      3,        232, 0x2},
    {212, PAR_RS485_ADDRESS,              0,      31,       232, 0x2},
    {213, PAR_PPP_ADDRESS,                0,      255,      232, 0x2},
    {215, PAR_SERIAL_MODE,                0,      2,        232, 0x2},
    {216, PAR_IEC_ADDRESS,                0,      31,       232, 0x2},
    {217, PAR_IEC_MODE,                   0,      3,        232, 0x2},
    {218, PAR_LAN_ADDRESS,                0,      255,      232, 0x2},
    {220, PAR_LAN_SUBNET_MASK,            0,      255,      232, 0x2},
    {221, PAR_LAN_GATEWAY,                0,      255,      232, 0x2},
    {223, PAR_UDP_TRACE_ADDRESS,          0,      255,      232, 0x2},
    {235, PAR_FIELD_STRENGTH,             -300,   1200,     233, 0x0},
    {236, PAR_FIELD_STRENGTH_STATUS,      0,      3,        233, 0x2},
    {237, PAR_SCAN_DISPLAY_FLAG,          0,      2,        233, 0x2},
    {240, PAR_MEASURED_BANDWIDTH,         1,      300000,   233, 0x2},
    {241, PAR_MEASURED_BANDWIDTH_STATUS,  0,      3,        233, 0x2},
    {247, PAR_AM_DEPTH,                   0,      9999,     233, 0x2},
    {248, PAR_AM_DEPTH_STATUS,            0,      3,        233, 0x2},
    {249, PAR_FM_DEVIATION,               1,      300000,   233, 0x2},
    {250, PAR_FM_DEVIATION_STATUS,        0,      3,        233, 0x2},
    {251, PAR_PM_DEVIATION,               0,      2512,     233, 0x2},
    {252, PAR_PM_DEVIATION_STATUS,        0,      3,        233, 0x2},
}};

// Control processes: each is the value process of its enable parameter and
// drives the processes that name it.
constexpr std::array<std::int16_t, 5> kControl{95, 97, 137, 232, 233};

// Value processes that accept every change at once.
constexpr std::array<std::int16_t, 113> kAnswerAtOnce{
    1, 2, 3, 4, 5, 6, 7, 9, 10, 13, 17, 20, 21, 24, 30, 33,
    34, 42, 43, 46, 49, 53, 56, 57, 60, 64, 65, 66, 67, 68, 69, 70,
    71, 72, 73, 76, 77, 80, 83, 86, 89, 90, 91, 92, 93, 98, 110, 111,
    116, 117, 121, 124, 127, 130, 134, 135, 138, 141, 143, 144, 145, 148, 151, 154,
    156, 159, 160, 163, 165, 166, 167, 168, 169, 170, 171, 172, 173, 175, 176, 177,
    180, 181, 182, 183, 184, 185, 186, 187, 191, 194, 195, 197, 198, 201, 214, 219,
    222, 224, 225, 226, 227, 228, 229, 230, 231, 234, 238, 239, 242, 245, 246, 253,
    256,
};
// Of these, two carry a mode, which their body does not read. Like the limit
// and check processes they name no control process: their body takes only
// value changes.
constexpr std::array<std::int16_t, 2> kAnswerAtOnceWithMode{238, 239};
constexpr std::uint16_t kAnswerAtOnceMode = 0x2;

// The value process of PAR_MENU_SELECTION: element 1 follows element 0,
// limited to the menu numbers.
constexpr std::int16_t kQueryProcess = 0;
constexpr double kHighestMenu = 36;

struct SystemEvent {
    std::int16_t process;
    ProcessBody body;
};

constexpr std::array<SystemEvent, 5> kSystemEvents{{
    {paramdb::kStartupCompleteProcess, ProcessBody::simulateCompleteStartup},
    {paramdb::kResetProcess, ProcessBody::simulateReset},
    {paramdb::kSetDefaultProcess, ProcessBody::simulateSetDef},
    {paramdb::kShutdownProcess, ProcessBody::simulateShutDown},
    {paramdb::kErrorProcess, ProcessBody::simulateError},
}};

// Processes whose limits serve no purpose carry 0 and 1.
constexpr ProcessSettings unlimited(std::int16_t parameter) { return {0, 1, kNoControl, 0, parameter}; }

// The parameter whose value drain names value process `process`.
constexpr std::int16_t parameterOfValueProcess(std::int16_t process) {
    std::int16_t parameter = process;
    for (const LimitAndCheck& row : kLimitAndCheck) {
        if (row.limitProcess < process) {
            parameter = static_cast<std::int16_t>(parameter - 2);
        }
    }
    return parameter;
}

constexpr ProcessDescriptor row(std::int16_t process, ProcessBody body, const ProcessSettings& settings) {
    return {static_cast<std::uint16_t>(process), body, nullptr, settings};
}

constexpr std::array<ProcessDescriptor, paramdb::kProcessCount> buildTable() {
    std::array<ProcessDescriptor, paramdb::kProcessCount> table{};
    const auto place = [&table](const ProcessDescriptor& descriptor) { table[descriptor.number] = descriptor; };
    for (const std::int16_t process : kAnswerAtOnce) {
        place(row(process, ProcessBody::simulateValueNoResponse, unlimited(parameterOfValueProcess(process))));
    }
    for (const std::int16_t process : kAnswerAtOnceWithMode) {
        table[static_cast<std::size_t>(process)].settings.mode = kAnswerAtOnceMode;
    }
    for (const LimitAndCheck& r : kLimitAndCheck) {
        const ProcessSettings settings{r.low, r.high, kNoControl, 0, r.parameter};
        place(row(r.limitProcess, ProcessBody::simulateLimitEventNumericValue, settings));
        place(row(static_cast<std::int16_t>(r.limitProcess + 1), ProcessBody::simulateCheckEventNumericValue,
                  settings));
    }
    for (const Simulated& r : kSimulated) {
        place(row(r.process, ProcessBody::simulateValue, {r.low, r.high, r.control, r.mode, r.parameter}));
    }
    for (const std::int16_t process : kControl) {
        place(row(process, ProcessBody::control, unlimited(parameterOfValueProcess(process))));
    }
    place(row(kQueryProcess, ProcessBody::simulateQuery, {0, kHighestMenu, kNoControl, kClamp, PAR_MENU_SELECTION}));
    for (const SystemEvent& e : kSystemEvents) {
        place(row(e.process, e.body, unlimited(kNoParameter)));
    }
    return table;
}

}  // namespace

constinit const std::array<ProcessDescriptor, paramdb::kProcessCount> kParameterProcessTable = buildTable();

}  // namespace romdata
