/*
 * A small state machine runs the measurements. Starts and stops come from the scan, levels and
 * trace blocks from HandleSignal, and HandleViewEvent acts on them according to the current state.
 * A level is first stored by TakeLevel, and only then does the event tell the scan about it, so
 * the scan can have the stored result reported or published. SetReferences must come before a
 * start or a result, because its pointers are used unchecked, whereas the scan may be absent.
 */
#include "application/measurement/measurement_view.h"

#include <algorithm>

#include "application/antenna/antenna_table.h"
#include "application/scan/application_control.h"
#include "application/scan/scan_base.h"
#include "application/scan/scan_states.h"
#include "modules/controller/rx_hardware.h"
#include "modules/dsp/dsp_messages.h"
#include "modules/dsp/if_section.h"
#include "receiver/device/device.h"

namespace application {
namespace {

// This bit is also contained in kLevelAndOffset, so adding that mask to the selector is enough to
// make Measure ask for the offset.
constexpr std::uint32_t kOffsetFunction = 0x2;
constexpr std::uint32_t kLevelAndOffset = 0x3;
constexpr std::int16_t kResultValid = 2;
constexpr std::int16_t kNoResult = 0;

}  // namespace

void CMeasurementView::SetReferences(receiver::CDevice& device, receiver::CReceiverListener& application,
                                     ApplicationControl& control, const AntennaTableSource& antennas,
                                     modules::CRxHardware& hardware) {
    device_ = &device;
    application_ = &application;
    control_ = &control;
    antennas_ = &antennas;
    hardware_ = &hardware;
}

void CMeasurementView::TakeLevel(bool valid, std::int32_t level, std::int32_t offset) {
    if (!valid) {
        level_ = kNoLevelValue;
        offset_ = 0;
        fieldStrength_ = kNoFieldStrength;
        return;
    }
    level_ = level - hardware_->UpdateLevelCorrection();
    offset_ = offset;
    const CAntennaTable* table = antennas_->antennaTable();
    // A missing table and a table without a factor for its frequency end the same way, with no
    // field strength. With a level of 350, a correction of 20 and a factor of 100, the stored
    // level is 330 and the field strength 430.
    const std::int32_t factor = table != nullptr ? table->Lookup(table->frequency()) : kNoAntennaFactor;
    fieldStrength_ = factor != kNoAntennaFactor ? level_ + factor : kNoFieldStrength;
}

// A trace block's count is the sender's word: no more than the block holds
// is corrected.
std::int32_t CMeasurementView::HandleSignal(receiver::CGenericMessage* message) {
    const ose::SIGSELECT number = receiver::messageNumberOf(message->signalNumber);
    if (number != modules::SIG_LEVEL_RESULT && number != modules::SIG_TRACE_DATA) return 0;
    // The sweeping state reads the block through this pointer, so it must be set before the event.
    // It is cleared before the base class gets the message, so that it never outlasts the
    // handling.
    lastMessage_ = message;
    if (number == modules::SIG_LEVEL_RESULT) {
        const auto* result = static_cast<const modules::LevelResultMsg*>(message);
        TakeLevel(result->status == 0, result->level, result->offset);
        HandleViewEvent(ViewEvent::level);
    } else {
        auto* block = static_cast<modules::TraceDataMsg*>(message);
        block->count = std::clamp<std::int32_t>(block->count, 0, static_cast<std::int32_t>(modules::kTraceValues));
        for (std::int32_t i = 0; i < block->count; ++i) {
            // The reference was taken when the sweep segment started, so the blocks of one segment
            // are corrected alike.
            block->values[i] = static_cast<std::int16_t>(block->values[i] - static_cast<std::int16_t>(traceReference_));
        }
        HandleViewEvent(ViewEvent::trace);
    }
    lastMessage_ = nullptr;
    return CGeneric::HandleSignal(message);
}

std::uint32_t CMeasurementView::Selector() const {
    std::uint32_t selector = device_->GetFunctionMask();
    if (device_->GetOperatingMode() == OperatingMode::cw && device_->GetMeasureMode() == MeasureMode::periodic) {
        selector |= kLevelAndOffset;
    }
    return selector;
}

// In continuous CW the IF signal processor measures at once, and the
// result goes through the view's own path before Measure returns.
void CMeasurementView::Measure() {
    const bool withOffset = (Selector() & kOffsetFunction) != 0;
    modules::CDspIfSection& dsp = *hardware_->dspIfSection();
    const bool continuousCw =
        device_->GetOperatingMode() == OperatingMode::cw && device_->GetMeasureMode() == MeasureMode::continuous;
    // Outside continuous CW the call only places the request and names this view as receiver. The
    // level arrives later through HandleSignal.
    if (!continuousCw) {
        if (withOffset) {
            dsp.MeasureLevelAndOffset(nullptr, nullptr, this);
        } else {
            dsp.MeasureLevel(nullptr, this);
        }
        return;
    }
    std::int32_t level = modules::kNoLevel;
    std::int32_t offset = 0;
    const std::int32_t status =
        withOffset ? dsp.MeasureLevelAndOffset(&level, &offset, nullptr) : dsp.MeasureLevel(&level, nullptr);
    // Level was preset to kNoLevel, so a call that answers status 0 but leaves it untouched still
    // counts as no result.
    TakeLevel(status == 0 && level != modules::kNoLevel, level, offset);
    HandleViewEvent(ViewEvent::level);
}

void CMeasurementView::StopHardware() {
    // Once idle, a late level or trace block no longer reaches the scan.
    state_ = ViewState::idle;
    hardware_->AbortMeasurement();
}

void CMeasurementView::OnStart() {
    if (device_->GetOperatingMode() != OperatingMode::dscan) {
        // The state must be set before Measure. In continuous CW the level event is handled inside
        // that call, and in the idle state it would be dropped. The state may have moved on by the
        // time Measure returns.
        state_ = ViewState::measuring;
        Measure();
        return;
    }
    // The digital scan programs each segment; the view has its blocks sent
    // here and the segment's measurement run.
    if (device_->GetDscanSpeed() > 0) {
        state_ = ViewState::sweeping;
        traceReference_ = hardware_->UpdateLevelCorrection();
        hardware_->MeasureSweepSegment(this);
        return;
    }
    // Without a sweep speed one channel is measured, and its level is later handed to the scan as
    // a trace of one value.
    state_ = ViewState::measuringChannel;
    hardware_->dspIfSection()->MeasureLevel(nullptr, this);
}

void CMeasurementView::OnLevelMeasured() {
    const std::int32_t active = device_->GetAttenuatorActive();
    control_->UpdateAttenuator();
    // Only the first level of a start gets this comparison. The repeated one goes to the scan from
    // measuringAgain whatever the attenuator does, so a start leads to at most two measurements.
    if (device_->GetAttenuatorActive() != active) {
        state_ = ViewState::measuringAgain;
        Measure();
        return;
    }
    // Idle comes before the call because a start is accepted only in idle. The scan can therefore
    // start the next measurement from within OnLevel.
    state_ = ViewState::idle;
    if (scan_ != nullptr) scan_->OnLevel(level_);
}

void CMeasurementView::HandleViewEvent(std::int32_t event) {
    switch (state_) {
        case ViewState::idle:
            // A stop in idle returns here too, without an abort to the hardware.
            if (event == ViewEvent::start) OnStart();
            return;
        case ViewState::measuring:
            if (event == ViewEvent::level) OnLevelMeasured();
            break;
        case ViewState::measuringAgain:
            if (event == ViewEvent::level) {
                state_ = ViewState::idle;
                if (scan_ != nullptr) scan_->OnLevel(level_);
            }
            break;
        case ViewState::sweeping:
            if (event == ViewEvent::trace) {
                const auto* block = static_cast<const modules::TraceDataMsg*>(lastMessage_);
                // The end block closes the segment. The scan gets the minimum level first and the
                // block's values after it. They were corrected before the event, so a new start
                // made in OnLevel does not alter them.
                if (block->endFlag != 0) {
                    state_ = ViewState::idle;
                    if (scan_ != nullptr) scan_->OnLevel(device_->GetMinLevel());
                }
                if (scan_ != nullptr) scan_->OnTrace(block);
            }
            break;
        case ViewState::measuringChannel:
            if (event == ViewEvent::level) {
                state_ = ViewState::idle;
                if (scan_ != nullptr) {
                    scan_->OnLevel(device_->GetMinLevel());
                    // This block lives on the stack, so the scan can use it only during OnTrace.
                    // Its value is kNoLevelValue if the measurement failed.
                    modules::TraceDataMsg block;
                    block.values[0] = static_cast<std::int16_t>(level_);
                    block.count = 1;
                    block.capacity = static_cast<std::int32_t>(modules::kTraceValues);
                    scan_->OnTrace(&block);
                }
            }
            break;
        default: return;
    }
    // The active states reach this line after their own event, so a stop is handled here once for
    // them all.
    if (event == ViewEvent::stop) StopHardware();
}

void CMeasurementView::ReportResult(std::int16_t present) {
    device_->ReportLevel(static_cast<std::int16_t>(level_), present, application_);
    // The marker for no field strength, 32766, still fits 16 bits and stays distinct from the
    // cycle end mark, 32767.
    device_->ReportFieldStrength(static_cast<std::int16_t>(fieldStrength_), present, application_);
    device_->ReportOffset(offset_, present, application_);
}

void CMeasurementView::ReportEndMarks() {
    device_->ReportLevel(kCycleEndLevel, 1, application_);
    device_->ReportFieldStrength(kCycleEndFieldStrength, 1, application_);
    device_->ReportOffset(kCycleEndOffset, 1, application_);
}

void CMeasurementView::PublishLevel() {
    device_->SetLevel(static_cast<std::int16_t>(level_), application_);
    device_->SetLevelStatus(kResultValid, application_);
    // When the offset was not measured, the receiver keeps the offset value it had.
    if ((Selector() & kOffsetFunction) != 0) device_->SetFrequencyOffset(offset_, application_);
    device_->SetOffsetStatus(kResultValid, application_);
    if (fieldStrength_ == kNoFieldStrength) {
        // Only the status changes here; the previous field strength value stays in the receiver.
        device_->SetFieldStrengthStatus(kNoResult, application_);
    } else {
        device_->SetFieldStrength(static_cast<std::int16_t>(fieldStrength_), application_);
        device_->SetFieldStrengthStatus(kResultValid, application_);
    }
}

}  // namespace application
