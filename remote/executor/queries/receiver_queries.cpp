// The queries of the receiver's settings: frequencies, bandwidth,
// demodulation and gain, the scans' counts, dwell and hold times, the
// input and output, the display, the IF panorama and digital-scan
// averaging, the measurement mode and time, and the trigger.

#include <cstdio>
#include <cstring>

#include "receiver/device/device.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"
#include "remote/executor/queries/query_values.h"
#include "remote/responses/illumination_setting.h"
#include "remote/responses/response_formatting.h"

namespace remote {

namespace {

namespace Names = queries::Names;
using queries::Form;
using queries::Read;
using queries::ValueQuery;
using receiver::CDevice;

// Attenuator code that query 186 compares with: a reading of 2 answers 1, and any other reading
// answers 0.
constexpr std::int32_t kAttenuatorAutomatic = 2;
// This and the next constant are values of the squelch-control name table, not codes of the
// receiver object. Row 202 translates between the two numberings.
constexpr std::int32_t kSquelchControlMemory = 2;  // MEMory in the squelch-control names
constexpr std::int32_t kSquelchControlNone = 3;    // NONE
// Looked up in the measure-time names when the receiver's measure-time flag is 0, in place of a
// number.
constexpr std::int32_t kMeasureTimeDefault = 2;    // DEFault
constexpr std::int32_t kIfpanAverageOff = 3;
// The number SCPI uses for infinity. It is sent as this fixed text and does not pass through any
// Form.
constexpr const char* kInfinityText = "9.9E37";

// Searched before the other two tables and the switch in answerReceiverQuery, so an id listed here
// never reaches them; keep each id in one place only. Rows whose form is not an enumeration leave
// the last member at 0, and an enumeration row must name its table. A lambda stands where the
// getter's result needs translating or the getter is static. For example, row 163 turns a hold
// time of 250 into 0.250.
const ValueQuery kValueQueries[] = {
    {80, Read<&CDevice::GetContinuous>, Form::flag},
    {102, Read<&CDevice::GetTriggerSlope>, Form::enumeration, Names::slope},
    {103, Read<&CDevice::GetTriggerSource>, Form::enumeration, Names::triggerSource},
    {104, Read<&CDevice::GetTriggerTimer>, Form::microseconds},
    {125, Read<&CDevice::GetDisplayMenu>, Form::enumeration, Names::menu},
    {126, Read<&CDevice::GetDisplayInverse>, Form::enumeration, Names::colourMap},
    {131, Read<&CDevice::GetBandwidth>, Form::signedNumber},
    {132, Read<&CDevice::GetFrequency>, Form::unsignedNumber},
    {133, Read<&CDevice::GetFrequencyStep>, Form::unsignedNumber},
    {135, Read<&CDevice::GetAfc>, Form::flag},
    {136, Read<&CDevice::GetFscanStart>, Form::unsignedNumber},
    {137, Read<&CDevice::GetFscanStop>, Form::unsignedNumber},
    {138, Read<&CDevice::GetOperatingMode>, Form::enumeration, Names::operatingMode},
    {139, Read<&CDevice::GetSpan>, Form::unsignedNumber},
    {140, Read<&CDevice::GetDscanStart>, Form::unsignedNumber},
    {141, Read<&CDevice::GetDscanStop>, Form::unsignedNumber},
    {142, Read<&CDevice::GetFrequency>, Form::unsignedNumber},
    {143, Read<&CDevice::GetDscanCenter>, Form::unsignedNumber},
    {144, Read<&CDevice::GetDscanSpan>, Form::unsignedNumber},
    {145, Read<&CDevice::GetDscanResolutionAuto>, Form::flag},
    {146, Read<&CDevice::GetDscanSpeed>, Form::enumeration, Names::dscanSpeed},
    {147, Read<&CDevice::GetDscanFirstChannel>, Form::flag},
    {148, Read<&CDevice::GetDetector>, Form::enumeration, Names::detector},
    {154, Read<&CDevice::GetMgcLevel>, Form::signedNumber},
    {155, Read<&CDevice::GetMgcStep>, Form::signedNumber},
    {156, Read<&CDevice::GetGainControlMode>, Form::enumeration, Names::gainMode},
    {157, Read<&CDevice::GetDemodulation>, Form::enumeration, Names::demodulation},
    {160, Read<&CDevice::GetFscanDirection>, Form::enumeration, Names::direction},
    {162, Read<&CDevice::GetFscanStep>, Form::unsignedNumber},
    {163, Read<&CDevice::GetFscanHoldTime>, Form::milliseconds},
    {169, Read<&CDevice::GetMscanDirection>, Form::enumeration, Names::direction},
    {171, Read<&CDevice::GetMscanHoldTime>, Form::milliseconds},
    {174, Read<&CDevice::GetMemoryChannel>, Form::signedNumber},
    {175, Read<&CDevice::GetReferenceSource>, Form::enumeration, Names::reference},
    {176, [](const CDevice&) -> std::int64_t { return CDevice::GetReferenceFrequency(); }, Form::unsignedNumber},
    {177, [](const CDevice&) -> std::int64_t { return CDevice::GetReferenceFrequency(); }, Form::unsignedNumber},
    {178, Read<&CDevice::GetDscanRefLevel>, Form::signedNumber},
    {179, Read<&CDevice::GetRangeStep>, Form::signedNumber},
    {181, Read<&CDevice::GetListCount>, Form::signedNumber},
    {183, Read<&CDevice::GetAntennaCorrection>, Form::enumeration, Names::correction},
    {185, Read<&CDevice::GetAttenuatorActive>, Form::flag},
    {186, [](const CDevice& device) -> std::int64_t { return device.GetAttenuator() == kAttenuatorAutomatic; },
     Form::flag},
    {187, Read<&CDevice::GetRfMode>, Form::enumeration, Names::rfMode},
    {199, Read<&CDevice::GetSquelchState>, Form::flag},
    {200, Read<&CDevice::GetSquelchThreshold>, Form::signedNumber},
    {201, Read<&CDevice::GetSquelchStep>, Form::signedNumber},
    {202,
     [](const CDevice& device) -> std::int64_t {
         // Code 1 becomes 2 and every other code becomes 3, so an unexpected code is answered with
         // the same name as the switched-off control.
         return device.GetSquelchControl() == 1 ? kSquelchControlMemory : kSquelchControlNone;
     },
     Form::enumeration, Names::squelchControl},
    {203, Read<&CDevice::GetToneState>, Form::flag},
    {204, Read<&CDevice::GetToneControl>, Form::enumeration, Names::toneControl},
    {205, Read<&CDevice::GetToneThreshold>, Form::signedNumber},
    {206, Read<&CDevice::GetToneStep>, Form::signedNumber},
    {209, Read<&CDevice::GetAuxMode>, Form::enumeration, Names::auxMode},
    {222, Read<&CDevice::GetIfpanAverageType>, Form::enumeration, Names::ifpanAverage},
    {228, Read<&CDevice::GetDscanAverageType>, Form::enumeration, Names::dscanAverage},
    {232, Read<&CDevice::GetMeasureMode>, Form::enumeration, Names::measureMode},
};

// A scan's count or dwell time, which may be infinite.
struct EndlessQuery {
    std::int16_t id;
    // Infinity comes back through the out parameter, not in the returned number, which is why
    // these getters cannot be rows of kValueQueries: a ValueQuery reader returns one number and
    // nothing else.
    std::int32_t (CDevice::*read)(std::uint8_t* infinite) const;
    // Applies to finite values only. It must not be Form::enumeration, because the row has no
    // member for a name table and the caller passes 0.
    Form form;
};

// Counts are plain numbers while dwell times are milliseconds, so a finite dwell of 1500 is
// answered as 1.500.
constexpr EndlessQuery kEndlessQueries[] = {
    {159, &CDevice::GetFscanCount, Form::signedNumber}, {168, &CDevice::GetMscanCount, Form::signedNumber},
    {182, &CDevice::GetDscanCount, Form::signedNumber}, {161, &CDevice::GetFscanDwell, Form::milliseconds},
    {170, &CDevice::GetMscanDwell, Form::milliseconds},
};

// The stop control of a scan: CONTrol? names it, CONTrol:OFF? names it
// when it is off.
struct StopControlQuery {
    std::int16_t id;
    // Zero means the stop control is off; any other value counts as on.
    std::int32_t (CDevice::*read)() const;
    bool named;  // the answer names the stop control while it is on
};

// Each scan has two rows with the same getter and opposite `named`, so exactly one query of a pair
// names the control at any moment.
constexpr StopControlQuery kStopControlQueries[] = {
    {166, &CDevice::GetFscanControl, true},
    {167, &CDevice::GetFscanControl, false},
    {172, &CDevice::GetMscanControl, true},
    {173, &CDevice::GetMscanControl, false},
};

}  // namespace

// Tries the three tables in turn and then the switch. True means the id was handled here, even if
// the outcome is an error placed in `result`; false means nothing was answered and the caller may
// try elsewhere. `text` is the shared response buffer, so each answer has to be handed to respond
// before the buffer is written again.
bool CCommandExecutor::answerReceiverQuery(std::int16_t id, std::uint16_t suffix, receiver::StatusRecord& result) {
    char* const text = response_.data();
    if (queries::WriteValueQuery(kValueQueries, id, *device_, text)) {
        respond(text);
        return true;
    }
    for (const EndlessQuery& row : kEndlessQueries) {
        if (row.id == id) {
            // Starts at 0, so the value counts as finite unless the getter sets the flag.
            std::uint8_t infinite = 0;
            const std::int32_t value = (device_->*row.read)(&infinite);
            // The flag is tested before the value is used, since the number means nothing as a
            // count or time when the scan is endless.
            if (infinite != 0) {
                std::strcpy(text, kInfinityText);
            } else {
                queries::WriteValue(value, row.form, 0, text);
            }
            respond(text);
            return true;
        }
    }
    for (const StopControlQuery& row : kStopControlQueries) {
        if (row.id == id) {
            const bool on = (device_->*row.read)() != 0;
            // With the control on, the row with `named` true gives STOP:SIGN and its partner gives
            // an empty quoted string; with it off, the two answers change places.
            respond(on == row.named ? "\"STOP:SIGN\"" : "\"\"");
            return true;
        }
    }
    switch (id) {
    case 119: {
        IlluminationSetting illumination;
        // LevelText takes no argument, so the level has to be stored in the object first. The off
        // time below is passed directly to its formatter instead.
        illumination.SetLevel(static_cast<std::int16_t>(device_->GetIllumination()));
        respond(illumination.LevelText());
        return true;
    }
    case 120: {
        IlluminationSetting illumination;
        respond(illumination.OffTimeTextOf(static_cast<std::int16_t>(device_->GetIlluminationOffTime())));
        return true;
    }
    case 121:
        // The sense is inverted: 1 means the receiver is not busy, 0 means it is.
        RespondFlag(device_->IsModeBusy() == 0);
        return true;
    case 122:
        queries::WriteLabel(*device_, &CDevice::GetDisplayDisableLabel, text);
        respond(text);
        return true;
    case 123:
    case 124:
        // The lock state is reduced to a bool before the comparison, so any nonzero result counts
        // as locked. Query 123 answers 1 when locked and 124 answers 1 when unlocked.
        RespondFlag((device_->IsMenuLocked(0, nullptr) != 0) == (id == 123));
        return true;
    case 191: {
        const std::int32_t antenna = device_->GetAntennaNumber();
        // The prefix is a block header: one digit giving the size of the length field, then the
        // length. Antenna 7 gives #14(@7), whose data is 4 characters, and antenna 12 gives
        // #15(@12), with 5. The two fixed headers fit numbers from 0 to 99.
        std::sprintf(text, "%s(@%d)", antenna <= 9 ? "#14" : "#15", static_cast<int>(antenna));
        respond(text);
        return true;
    }
    case 207:
        // Suffixes count from 1 and bits from 0, so 0 has to be rejected before the shift below
        // subtracts 1. A bad suffix sets `result` and sends no answer, yet the id still counts as
        // handled.
        if (suffix < 1 || suffix > kAuxiliaryBitCount) {
            result = ScpiFailure(ScpiError::suffixOutOfRange);
        } else {
            // With an auxiliary byte of 4, suffix 3 shifts by 2 and answers 1, while suffix 1
            // answers 0.
            std::sprintf(text, "%d", static_cast<int>((device_->GetAuxByte() >> (suffix - 1)) & 1));
            respond(text);
        }
        return true;
    case 208:
        // Follows the session's status register format, so the same byte may be answered in
        // decimal, hexadecimal or binary.
        FormatStatusValue(text, static_cast<std::uint32_t>(device_->GetAuxByte()));
        respond(text);
        return true;
    case 223:
        // With averaging off the answer is a bare 0, not a time with six decimals.
        if (device_->GetIfpanAverageType() == kIfpanAverageOff) {
            respond("0");
        } else {
            // The cast to an unsigned 32-bit type keeps a value with its top bit set from becoming
            // negative when it is widened to the 64-bit parameter.
            queries::WriteValue(static_cast<std::uint32_t>(device_->GetAverageTime()), Form::microseconds, 0, text);
            respond(text);
        }
        return true;
    case 233:
        // A flag of 0 means the default time is in force, so its short name is answered and the
        // stored time is not read.
        if (device_->GetMeasureTimeFlag() == 0) {
            RespondEnumName(kMeasureTimeDefault, Names::measureTime, false, false);
        } else {
            queries::WriteValue(device_->GetMeasureTime(), Form::microseconds, 0, text);
            respond(text);
        }
        return true;
    default:
        return false;
    }
}

}  // namespace remote
