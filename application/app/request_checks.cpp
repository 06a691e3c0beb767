// The checks the receiver object runs before it applies a request: what a
// running scan or the built-in test must keep, which combinations of
// bandwidth, demodulation and AFC the receiver cannot take, and which
// settings need hardware that may be missing. A value the request does not
// carry is the receiver's present one.

#include "application/app/receiver_app.h"
#include "application/scan/scan_states.h"
#include "modules/dsp/if_section.h"
#include "receiver/device/bandwidth_table.h"
#include "receiver/device/device.h"
#include "receiver/request/param_request.h"

namespace application {
namespace {

using receiver::CParamRequest;

namespace Demodulation {
// These values are compared as plain 32-bit numbers, because a request carries demodulation in 16
// bits while the device reports it in 32. Demodulations missing from this list are not restricted
// by the checks below.
inline constexpr std::int32_t cw = 3;
inline constexpr std::int32_t usb = 4;
inline constexpr std::int32_t lsb = 5;
inline constexpr std::int32_t iq = 6;
}  // namespace Demodulation

// User texts of the refusals.
namespace Text {
// Refuses without a text of its own. The refusal still holds, because callers test the error index
// and not the text.
inline constexpr std::uint8_t none = 0;
inline constexpr std::uint8_t notInstalled = 1;
inline constexpr std::uint8_t stopBelowStart = 4;
inline constexpr std::uint8_t wrongCentreSpan = 5;
inline constexpr std::uint8_t spanTooLow = 6;
inline constexpr std::uint8_t notDuringScan = 8;
inline constexpr std::uint8_t notWithMgc = 9;
inline constexpr std::uint8_t notDuringMemoryScan = 10;
inline constexpr std::uint8_t notDuringDigitalScan = 11;
inline constexpr std::uint8_t notDuringMeasurement = 12;
inline constexpr std::uint8_t tooWideWithSsb = 13;
inline constexpr std::uint8_t tooWideWithCw = 14;
inline constexpr std::uint8_t tooWideWithIq = 15;
inline constexpr std::uint8_t notDuringTest = 16;
inline constexpr std::uint8_t noAfcWithSsb = 19;
}  // namespace Text

// The limit itself is allowed: 9000 Hz passes and 9001 Hz is refused.
constexpr std::int32_t kWidestNarrowBandwidth = 9000;  // Hz: CW, SSB and the first IQ generation
constexpr std::int32_t kManualGain = 1;
constexpr std::int32_t kSwitchedOn = 1;
// Inclusive. The audio step does nothing for modes at or beyond the size of the audio mode table,
// so this limit and that table have to agree.
constexpr std::int16_t kHighestAudioMode = 13;
constexpr std::int16_t kExchangeCommand = 2;
constexpr std::int16_t kCopyCommand = 5;
// It lies outside any channel count from zero up, so the range ends must stay signed when they are
// compared.
constexpr std::int16_t kTheReceiver = -1;  // a memory range end that stands for the receiver
constexpr std::int32_t kPanoramaMenu = 1;
constexpr std::int32_t kPanoramaDisplay = 2;

// The text only explains the refusal to the user; the error index is what makes a record a
// refusal.
constexpr StatusRecord conflict(std::uint8_t text) { return {receiver::kSettingsConflict, text, 0}; }
constexpr StatusRecord kNotInstalled{receiver::kHardwareMissing, Text::notInstalled, 0};
constexpr StatusRecord kOutOfRange{receiver::kDataOutOfRange, 0, 0};

// The one test for a refusal in this file. A value-initialised record has error index 0, so
// returning {} means that the request may go on.
bool refused(const StatusRecord& status) { return status.errorIndex != 0; }

// The result takes the type of the present value, not that of the request. The caller thereby
// picks the width: a 16-bit request value is widened to a 32-bit setting, and the digital scan
// check passes 64-bit fallbacks to get 64-bit arithmetic.
template <typename T, typename U>
U requestedOr(const T* requested, U present) {
    return requested != nullptr ? static_cast<U>(*requested) : present;
}

// An absent value matches nothing, even if the receiver already has that setting. Use this to ask
// what the request demands, and requestedOr to ask what would be in force afterwards.
template <typename T>
bool equals(const T* requested, std::int32_t value) {
    return requested != nullptr && *requested == value;
}

// Whether the request carries any of the values its getters read.
template <typename... Present>
bool carriesAny(Present... present) {
    // Only the pointers are tested, so a requested value of 0, or one equal to the present
    // setting, still counts as carried.
    return ((present != nullptr) || ...);
}

// Measuring time and averaging time are treated as one setting: either of them is enough.
bool carriesMeasureTime(const CParamRequest& request) {
    return carriesAny(request.GetMeasureTime(), request.GetAverageTime());
}

bool carriesFrequencyOrMeasureTime(const CParamRequest& request) {
    return request.GetFrequency() != nullptr || carriesMeasureTime(request);
}

}  // namespace

// Without hardware or without a section the answer is also true, so callers refuse the newer
// functions in that case too and need no null test of their own.
bool CReceiverApp::HasFirstGenerationIfSection() const {
    const modules::CDspIfSection* section = hardware_ != nullptr ? hardware_->dspIfSection() : nullptr;
    return section == nullptr || section->identity.variant() == 0;
}

// Returns null when the request leaves the bandwidth alone. Otherwise the result points either
// into the request or at the caller's hertz, so both must outlive its use. A bandwidth in hertz
// takes precedence over an index if both are carried.
const std::int32_t* CReceiverApp::RequestedBandwidth(const CParamRequest& request, std::int32_t& hertz,
                                                     StatusRecord& status) const {
    if (const std::int32_t* bandwidth = request.GetBandwidth(); bandwidth != nullptr) {
        // The lookup is made for its status alone. The value handed back is the one requested, not
        // the nearest table entry, so the demodulation limits are tested against what was asked
        // for.
        if (receiver::IfBandwidthTable != nullptr) receiver::IfBandwidthTable->FindNearest(&status, *bandwidth);
        return bandwidth;
    }
    const std::int16_t* index = request.GetBandwidthIndex();
    if (index == nullptr || receiver::IfBandwidthTable == nullptr) return nullptr;
    // A status of its own keeps the index lookup from turning into a refusal here; the caller's
    // status stays as it was.
    StatusRecord ignored{};
    hertz = receiver::IfBandwidthTable->GetBandwidth(*index, &ignored);
    return &hertz;
}

// The first refusal ends the check and is the one reported, so the order decides which text the
// user sees: scan state first, then bandwidth, scan ranges, panorama and IF section. An empty
// record at the end means no check objected.
StatusRecord CReceiverApp::CheckRequest(const CParamRequest& request) {
    StatusRecord status{};
    switch (device_->GetScanStatus()) {
        case ScanStatus::idle: status = CheckIdleRequest(request); break;
        case ScanStatus::builtInTest: status = CheckTestRequest(request); break;
        case ScanStatus::running: status = CheckScanRequest(request); break;
        case ScanStatus::holding: status = CheckHoldRequest(request); break;
        // Any other scan state adds no restriction of its own, but the general checks below still
        // run.
        default: break;
    }
    if (refused(status)) return status;
    status = CheckBandwidthRequest(request);
    if (refused(status)) return status;
    // Both range checks run for every request. One that names no range value has the present
    // settings tested against each other.
    status = CheckFscanRange(device_->GetFscanStart(), device_->GetFscanStop(), request.GetFscanStart(),
                             request.GetFscanStop());
    if (refused(status)) return status;
    status = CheckDscanRange(device_->GetDscanStart(), device_->GetDscanStop(), device_->GetDscanCenter(),
                             device_->GetDscanSpan(), request.GetDscanStart(), request.GetDscanStop(),
                             request.GetDscanCenter(), request.GetDscanSpan());
    if (refused(status)) return status;
    status = CheckPanoramaRequest(request);
    if (refused(status)) return status;
    return CheckIfSectionRequest(request);
}

// Bandwidth, demodulation and AFC together: all that a memory channel's
// contents are checked for, and a step of every request's check. A value
// the request lacks is the receiver's present one, never read from
// nowhere.
StatusRecord CReceiverApp::CheckBandwidthRequest(const CParamRequest& request) {
    StatusRecord status{};
    // Must live as long as the bandwidth pointer below, which may point at it.
    std::int32_t hertz = 0;
    const std::int32_t* bandwidth = RequestedBandwidth(request, hertz, status);
    if (refused(status)) return status;
    status = CheckBandwidthForDemodulation(device_->GetBandwidth(), device_->GetDemodulation(), bandwidth,
                                           request.GetDemodulation());
    if (refused(status)) return status;
    return CheckAfcForDemodulation(device_->GetAfc(), device_->GetDemodulation(), request.GetAfc(),
                                   request.GetDemodulation());
}

StatusRecord CReceiverApp::CheckPanoramaRequest(const CParamRequest& request) const {
    // The display settings are judged as they would be after the request, so a menu or mode
    // already in force counts as well. A request for a span needs the trace analysis even while
    // the panorama is not shown.
    const bool shown = requestedOr(request.GetDisplayMenu(), device_->GetDisplayMenu()) == kPanoramaMenu ||
                       requestedOr(request.GetDisplayMode(), device_->GetDisplayMode()) == kPanoramaDisplay;
    if (!shown && !carriesAny(request.GetSpanIndex(), request.GetSpan())) return {};
    if (traceAnalysis_ == nullptr) return kNotInstalled;
    StatusRecord status{};
    if (const std::int32_t* span = request.GetSpan(); span != nullptr && receiver::IfPanoramaSpanTable != nullptr) {
        receiver::IfPanoramaSpanTable->FindNearest(&status, *span);
    }
    return status;
}

StatusRecord CReceiverApp::CheckIfSectionRequest(const CParamRequest& request) const {
    // Looked up once, since remote audio, measuring time and the fast modes all depend on it.
    // Missing hardware is reported before a value out of range.
    const bool firstGeneration = HasFirstGenerationIfSection();
    if (const std::int16_t* mode = request.GetAudioRemoteMode(); mode != nullptr) {
        if (firstGeneration) return kNotInstalled;
        if (*mode < 0 || *mode > kHighestAudioMode) return kOutOfRange;
    }
    if (carriesMeasureTime(request) && firstGeneration) return kNotInstalled;
    const std::int16_t* mode = request.GetOperatingMode();
    const bool fastMode = equals(mode, OperatingMode::fastLevelCw) || equals(mode, OperatingMode::list);
    if (fastMode && firstGeneration) return kNotInstalled;
    return {};
}

// Either half may come from the receiver. With 15000 Hz in force, a request for USB alone is
// refused; the same request passes if it also brings 9000 Hz.
StatusRecord CReceiverApp::CheckBandwidthForDemodulation(std::int32_t bandwidth, std::int32_t demodulation,
                                                         const std::int32_t* requestedBandwidth,
                                                         const std::int16_t* requestedDemodulation) {
    const std::int32_t b = requestedOr(requestedBandwidth, bandwidth);
    const std::int32_t d = requestedOr(requestedDemodulation, demodulation);
    if (b <= kWidestNarrowBandwidth) return {};
    if (d == Demodulation::cw) return conflict(Text::tooWideWithCw);
    if (d == Demodulation::usb || d == Demodulation::lsb) return conflict(Text::tooWideWithSsb);
    // IQ is the only demodulation here whose limit depends on the hardware: a later section takes
    // it at any bandwidth.
    if (d == Demodulation::iq && HasFirstGenerationIfSection()) return conflict(Text::tooWideWithIq);
    return {};
}

// A request that selects a sideband and switches AFC off together passes, because the requested
// AFC value replaces the present one before the test.
StatusRecord CReceiverApp::CheckAfcForDemodulation(std::int32_t afc, std::int32_t demodulation,
                                                   const std::int16_t* requestedAfc,
                                                   const std::int16_t* requestedDemodulation) {
    const std::int32_t d = requestedOr(requestedDemodulation, demodulation);
    const bool sideband = d == Demodulation::usb || d == Demodulation::lsb;
    if (sideband && requestedOr(requestedAfc, afc) == kSwitchedOn) return conflict(Text::noAfcWithSsb);
    return {};
}

// Equal ends are accepted. If only one end is requested it is compared with the present other end,
// so moving the range past its old limits takes both ends in one request.
StatusRecord CReceiverApp::CheckFscanRange(std::uint32_t start, std::uint32_t stop,
                                           const std::uint32_t* requestedStart, const std::uint32_t* requestedStop) {
    if (requestedOr(requestedStart, start) > requestedOr(requestedStop, stop)) return conflict(Text::stopBelowStart);
    return {};
}

// Centre and span, when requested, decide start and stop; a request that
// names ends and centre or span together is a conflict unless it names
// all four.
StatusRecord CReceiverApp::CheckDscanRange(std::uint32_t start, std::uint32_t stop, std::uint32_t centre,
                                           std::uint32_t span, const std::uint32_t* requestedStart,
                                           const std::uint32_t* requestedStop, const std::uint32_t* requestedCentre,
                                           const std::uint32_t* requestedSpan) {
    // With one end and the centre, say, the range would be described in two ways at once, hence
    // the refusal. When all four are named, centre and span win and the requested ends are
    // overwritten below.
    const bool endsNamed = carriesAny(requestedStart, requestedStop);
    const bool middleNamed = carriesAny(requestedCentre, requestedSpan);
    const bool allNamed = requestedStart != nullptr && requestedStop != nullptr && requestedCentre != nullptr &&
                          requestedSpan != nullptr;
    if (endsNamed && middleNamed && !allNamed) return conflict(Text::none);

    // Signed 64-bit values keep the differences below from wrapping: centre 10 with span 100 gives
    // a start of -40, where unsigned 32-bit arithmetic would give a huge frequency.
    std::int64_t s = requestedOr(requestedStart, std::int64_t{start});
    std::int64_t p = requestedOr(requestedStop, std::int64_t{stop});
    if (middleNamed) {
        const std::int64_t c = requestedOr(requestedCentre, std::int64_t{centre});
        const std::int64_t w = requestedOr(requestedSpan, std::int64_t{span});
        // Tests the lower edge against the lowest frequency. If only the centre or only the span
        // is requested, the other is the present one.
        if (c < std::int64_t{device_->GetMinFrequency()} + w / 2) return conflict(Text::wrongCentreSpan);
        // Half the span is rounded down, and the stop is then built from the start, so an odd span
        // keeps its full width: centre 100 and span 5 give 98 to 103.
        s = c - w / 2;
        // The same as asking whether start plus span passes the highest frequency. With a maximum
        // of 100, centre 95 and span 20 give a start of 85, which is above 80, so the request is
        // refused.
        if (s > std::int64_t{device_->GetMaxFrequency()} - w) return conflict(Text::wrongCentreSpan);
        p = s + w;
    }
    if (p < s) return conflict(Text::stopBelowStart);
    // Applies to ranges given by their ends as well as by centre and span. A width exactly at the
    // minimum passes.
    if (p - s < std::int64_t{device_->GetMinDscanSpan()}) return conflict(Text::spanTooLow);
    return {};
}

// Only a request that initiates something is restricted while idle. With manual gain in force,
// initiating a sweep is refused, but it passes if the same request selects another gain mode or
// the digital scan.
StatusRecord CReceiverApp::CheckIdleRequest(const CParamRequest& request) {
    if (request.GetInitiate() == nullptr) return {};
    const bool manualGain = requestedOr(request.GetGainControlMode(), device_->GetGainControlMode()) == kManualGain;
    const std::int32_t mode = requestedOr(request.GetOperatingMode(), device_->GetOperatingMode());
    const bool digitalScan = mode == OperatingMode::dscan;
    if (manualGain && !digitalScan) return conflict(Text::notWithMgc);
    return {};
}

// Carrying one of these values is enough for a refusal, whatever the value is. Settings not listed
// here can still be changed during the test.
StatusRecord CReceiverApp::CheckTestRequest(const CParamRequest& request) {
    if (carriesAny(request.GetInitiate(), request.GetFrequency(), request.GetBandwidth(), request.GetBandwidthIndex(),
                   request.GetDetector(), request.GetGainControlMode(), request.GetAttenuator(),
                   request.GetAttenuatorActive(), request.GetDemodulation(), request.GetToneState(),
                   request.GetSquelchState(), request.GetSpeaker()) ||
        carriesMeasureTime(request)) {
        return conflict(Text::notDuringTest);
    }
    return {};
}

// The refusal text follows the mode that is running now, whereas the switch further down follows
// the mode the request would lead to. A running CW measurement asked to become a memory scan with
// a new frequency is thus held to the memory scan's rules but refused with the measurement text.
StatusRecord CReceiverApp::CheckScanRequest(const CParamRequest& request) {
    const std::int32_t present = device_->GetOperatingMode();
    const bool measuring = present == OperatingMode::cw || present == OperatingMode::fastLevelCw;
    const StatusRecord keep = conflict(measuring ? Text::notDuringMeasurement : Text::notDuringScan);
    const bool testAsked = carriesAny(request.GetTestStart(), request.GetSelftest());
    // Only a request that itself asks for manual gain is refused; manual gain already in force
    // does not block other changes.
    if (equals(request.GetGainControlMode(), kManualGain) || testAsked) return keep;
    // Memory commands that would change the receiver's own settings.
    const std::int16_t from = requestedOr(request.GetMemoryRangeFrom(), device_->GetMemoryRangeFrom());
    const std::int16_t to = requestedOr(request.GetMemoryRangeTo(), device_->GetMemoryRangeTo());
    // An exchange changes both ends, so the receiver may be neither; a copy changes only its
    // destination. Copying from -1 to channel 12 therefore passes, while exchanging the two is
    // refused.
    if ((equals(request.GetMemoryCommand(), kExchangeCommand) && (from == kTheReceiver || to == kTheReceiver)) ||
        (equals(request.GetMemoryCommand(), kCopyCommand) && to == kTheReceiver)) {
        return keep;
    }
    switch (requestedOr(request.GetOperatingMode(), present)) {
        case OperatingMode::dscan: {
            const StatusRecord status = CheckDscanRequest(request);
            if (refused(status)) return status;
            // These are refused for the digital scan only. The scan count is tested first, so its
            // text wins when both kinds are carried.
            if (carriesAny(request.GetToneState(), request.GetToneThreshold(), request.GetDscanFirstChannel())) {
                return conflict(Text::notDuringDigitalScan);
            }
            return {};
        }
        case OperatingMode::cw:
        case OperatingMode::fastLevelCw:
            // Frequency is deliberately absent from this test: it may be changed during these
            // measurements, while the measuring time may not.
            return carriesMeasureTime(request) ? keep : StatusRecord{};
        case OperatingMode::mscan: {
            // The general text comes first; settings refused only because of the memory scan get
            // the more specific text below.
            if (carriesFrequencyOrMeasureTime(request)) return keep;
            const StatusRecord status = CheckMscanRequest(request);
            if (refused(status)) return status;
            if (carriesAny(request.GetBandwidthIndex(), request.GetBandwidth(), request.GetDemodulation(),
                           request.GetAttenuator(), request.GetAttenuatorActive(), request.GetAntennaNumber(),
                           request.GetAfc())) {
                return conflict(Text::notDuringMemoryScan);
            }
            // Squelch values are locked only while squelch control would be on after the request.
            // One that switches the control off and sets a threshold together passes.
            const bool squelchControlled =
                requestedOr(request.GetSquelchControl(), device_->GetSquelchControl()) == kSwitchedOn;
            if (squelchControlled && carriesAny(request.GetSquelchThreshold(), request.GetSquelchState())) {
                return conflict(Text::notDuringMemoryScan);
            }
            return {};
        }
        case OperatingMode::sweep:
        // The list mode shares the sweep's rules, so its frequency range and step are locked too.
        case OperatingMode::list:
            if (carriesFrequencyOrMeasureTime(request)) return keep;
            return CheckFscanRequest(request);
        default:
            return {};
    }
}

// Looser than the check of a running scan: frequency, bandwidth and demodulation may be changed on
// a held signal, while the scan's own parameters stay locked. Any measure mode is refused, even
// the present one.
StatusRecord CReceiverApp::CheckHoldRequest(const CParamRequest& request) {
    if (equals(request.GetGainControlMode(), kManualGain) || request.GetMeasureMode() != nullptr) {
        return conflict(Text::notDuringScan);
    }
    switch (requestedOr(request.GetOperatingMode(), device_->GetOperatingMode())) {
        case OperatingMode::mscan: return CheckMscanRequest(request);
        case OperatingMode::sweep: return CheckFscanRequest(request);
        case OperatingMode::dscan: return CheckDscanRequest(request);
        default: return {};
    }
}

// Shared by the running and the holding state, so a value added here is locked in both.
StatusRecord CReceiverApp::CheckFscanRequest(const CParamRequest& request) {
    if (carriesAny(request.GetFscanStart(), request.GetFscanStop(), request.GetFscanStep(), request.GetFscanControl(),
                   request.GetFscanHoldTime(), request.GetFscanDwell(), request.GetFscanCount())) {
        return conflict(Text::notDuringScan);
    }
    return {};
}

// Covers only the memory scan's own parameters. The receiver settings locked while it runs are
// tested by the caller, which is why they stay free during a hold.
StatusRecord CReceiverApp::CheckMscanRequest(const CParamRequest& request) {
    if (carriesAny(request.GetMscanControl(), request.GetMscanHoldTime(), request.GetMscanDwell(),
                   request.GetMscanCount())) {
        return conflict(Text::notDuringScan);
    }
    return {};
}

// Only the count is locked. Start, stop, centre and span may change during a digital scan, subject
// to the range check that follows for every request.
StatusRecord CReceiverApp::CheckDscanRequest(const CParamRequest& request) {
    return request.GetDscanCount() != nullptr ? conflict(Text::notDuringScan) : StatusRecord{};
}

}  // namespace application
