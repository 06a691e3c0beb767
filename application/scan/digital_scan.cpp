/*
 * Lays the scan's range out as a grid of points and turns the levels that come back into point
 * reports and graph columns. Begin reads the settings, NextStep tunes the next channel or starts
 * the next segment, and OnTrace takes the measured blocks. The end of a cycle passes between the
 * last two in cycleEnded_, overloadSeen_ and finished_: NextStep notes it, and OnTrace acts on it
 * with the next block it sends. The marker and peak searches read the columns OnTrace left behind.
 * SetParts must come before Begin, since the hardware is used without a test.
 */
#include "application/scan/digital_scan.h"

#include <algorithm>

#include "application/antenna/antenna_table.h"
#include "application/measurement/measurement_view.h"
#include "application/measurement/whole_db.h"
#include "modules/controller/rx_hardware.h"
#include "modules/dsp/dsp_messages.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::uint32_t kSendPeriodUs = 30'000;
constexpr std::int32_t kAttenuatorReference = 750;  // 0.1 dBuV
// In 0.1 dB this equals kGraphFloor, so a column emitted without a higher point lands on the
// floor: -1200 becomes -120.
constexpr std::int32_t kNoPeakLevel = -1200;
constexpr std::uint32_t kFieldStrengthFunction = 4;
// One entry more than a block holds, kept for the cycle end mark that OnTrace appends after the
// points.
constexpr std::size_t kListEntries = modules::kTraceValues + 1;

}  // namespace

// Entries are written by index, so the vectors must already have kListEntries elements, as Begin
// gives them. A point that comes to a full list is dropped.
void CDigitalScan::PointLists::Add(std::uint32_t frequency, std::int16_t channel, std::int16_t level,
                                   std::int16_t fieldStrength) {
    if (count >= static_cast<std::int32_t>(kListEntries)) return;
    const auto i = static_cast<std::size_t>(count++);
    frequencies[i] = frequency;
    channels[i] = channel;
    levels[i] = level;
    fieldStrengths[i] = fieldStrength;
}

CDigitalScan::CDigitalScan() {
    liveTrace_.fill(kGraphFloor);
    referenceTrace_.fill(kGraphFloor);
    sendGate_.SetPeriod(kSendPeriodUs);
}

CDigitalScan::~CDigitalScan() = default;

void CDigitalScan::SetParts(modules::CRxHardware& hardware, const AntennaTableSource& antennas) {
    hardware_ = &hardware;
    antennas_ = &antennas;
}

// A missing source and a missing table both give kNoAntennaFactor, which a caller must test for
// before it adds the result to a level.
std::int32_t CDigitalScan::Factor(std::uint32_t frequency) const {
    const CAntennaTable* table = antennas_ != nullptr ? antennas_->antennaTable() : nullptr;
    return table != nullptr ? table->Lookup(frequency) : kNoAntennaFactor;
}

// The attenuator is in from a reference of 75 dBuV on; the IF signal
// processor's gain follows the reference.
void CDigitalScan::SetUpReference(bool atBegin) {
    modules::CRxHardware& hardware = *hardware_;
    // The setting is in whole dB and the comparison in tenths: a level of 75 gives 750 and puts
    // the attenuator in, 74 gives 740 and leaves it out. Later segments take the reference from
    // the hardware instead.
    const std::int32_t reference = atBegin ? 10 * device_->GetDscanRefLevel() : hardware.sweepReference();
    std::int32_t correction = hardware.UpdateLevelCorrection();
    const bool wanted = reference >= kAttenuatorReference;
    if (wanted != (hardware.AttenuatorState() != 0)) {
        hardware.SetAttenuator(wanted ? 1 : 0);
        // The correction is updated again once the attenuator has moved, so that the gain below is
        // set from one taken in the new state.
        correction = hardware.UpdateLevelCorrection();
    }
    hardware.SetSweepGain(correction, reference);
    if (atBegin) device_->SetAttenuatorActive(static_cast<std::int16_t>(hardware.AttenuatorState()), application_);
}

// Half of what one point adds to the error, which spreads the wider columns evenly over the graph
// and still makes a sweep end at exactly 190 columns. With 4 points each adds 380 % 8 = 4, so the
// error starts at 2. The step count must not be 0 here.
std::int32_t CDigitalScan::StartingError() const { return (380 % (2 * stepCount_)) / 2; }

// Puts the graph position and the point position back to the start together; OnTrace advances
// both, so resetting one alone would shift the columns against their frequencies. The traces
// themselves are kept.
void CDigitalScan::RestartColumns() {
    column_ = 0;
    emitted_ = 0;
    columnError_ = StartingError();
    peakLevel_ = kNoPeakLevel;
    peakFrequency_ = 0;
    current_ = start_;
    stepIndex_ = 0;
}

void CDigitalScan::TuneFirstChannel() {
    // Without a first channel at the start, the channels lie side by side from the start on, and
    // the receiver is tuned to the middle of the first one.
    tuneFrequency_ = start_ + (firstChannel_ ? 0 : step_ / 2);
    hardware_->Tune(tuneFrequency_, 0);
}

// False means that the plan has no segment left, which NextStep takes as the end of the sweep. The
// gain is set after tuning and before the segment is programmed.
bool CDigitalScan::StartSegment() {
    modules::CRxHardware& hardware = *hardware_;
    hardware.ResetSweepTimer();
    if (hardware.sweepIndex() >= hardware.segmentCount()) return false;
    hardware.Tune(hardware.segment(hardware.sweepIndex()).start, 1);
    SetUpReference(false);
    hardware.ProgramSweepSegment();
    return true;
}

// A start above the stop, a step of 0 or a plan without points is a range
// with nothing to scan (the column distribution divides by the count).
bool CDigitalScan::Begin() {
    receiver::CDevice& device = *device_;
    // The lists and the collecting block are made on the first run and reused by later ones; only
    // their counts start again.
    if (all_ == nullptr) {
        for (auto* lists : {&all_, &squelched_}) {
            *lists = std::make_unique<PointLists>();
            (*lists)->frequencies.resize(kListEntries);
            (*lists)->channels.resize(kListEntries);
            (*lists)->levels.resize(kListEntries);
            (*lists)->fieldStrengths.resize(kListEntries);
        }
        ownBlock_ = std::make_unique<modules::TraceDataMsg>();
        ownBlock_->capacity = static_cast<std::int32_t>(modules::kTraceValues);
    }
    ownBlock_->count = 0;
    diffMode_ = static_cast<std::int16_t>(device.GetDscanDiffMode());
    averageType_ = static_cast<std::int16_t>(device.GetDscanAverageType());
    // Maximum hold only ever raises a column, so a new run has to start from the floor or it would
    // keep the peaks of the last one. Clear/write overwrites each column anyway.
    if (averageType_ == DscanAverage::maximumHold) ClearTrace(DscanAverage::maximumHold);
    overloadSeen_ = false;
    device.SetOverload(0, application_);
    std::uint8_t infinite = 0;
    cycleCount_ = device.GetDscanCount(&infinite);
    cyclesInfinite_ = infinite;
    // An endless scan keeps this at 1, because NextStep then does not count down.
    cyclesLeft_ = infinite != 0 ? 1 : cycleCount_;
    start_ = device.GetDscanStart();
    stop_ = device.GetDscanStop();
    firstChannel_ = device.GetDscanFirstChannel() != 0;
    stepped_ = device.GetDscanSpeed() == 0;
    // Cleared before the first early return, so that a refused range leaves a count of 0, which
    // NextStep and StartColumnOf test for.
    stepCount_ = 0;
    if (stop_ < start_) return false;
    std::uint32_t points = 0;
    if (!stepped_) {
        modules::CRxHardware& hardware = *hardware_;
        // The sweep stays switched on until NotifyStopped switches it off again.
        hardware.SwitchSweep(1);
        hardware.SetUpSweepTimer();
        SetUpReference(true);
        std::uint16_t segments = 0;
        step_ = firstChannel_ ? hardware.PlanSweepCentred(start_, stop_, kSweepTimeBase, &segments, &points)
                              : hardware.PlanSweep(start_, stop_, kSweepTimeBase, &segments, &points);
    } else {
        SetUpReference(true);
        step_ = static_cast<std::uint64_t>(device.GetBandwidth()) / 2;
        if (step_ == 0) return false;
        const std::uint64_t steps = (stop_ - start_) / step_;
        // With a first channel both ends are points; otherwise a remainder at the top gets a
        // channel of its own. From 100 to 1000 with a step of 250 there are 3 whole steps: the
        // first case gives points at 100, 350, 600 and 850, the second 4 channels with their
        // middles at 225, 475, 725 and 975.
        points = static_cast<std::uint32_t>(firstChannel_ ? steps + 1 : steps + (start_ + steps * step_ < stop_ ? 1 : 0));
    }
    stepCount_ = static_cast<std::int32_t>(std::min<std::uint32_t>(points, 0x7FFFFFFF));
    if (stepCount_ == 0 || step_ == 0) return false;
    // The stop moves onto the grid: in the example above to 850 with a first channel and to 1100
    // without. NextStep and the column calculation rely on this value, not on the setting.
    stop_ = start_ + (firstChannel_ ? stepCount_ - 1 : stepCount_) * step_;
    direction_ = 1;
    TakeTimes(0, 0, 0, 0);
    ReloadSquelch();
    RestartColumns();
    cycleEnded_ = false;
    finished_ = false;
    // Tested after the layout, so the marker can still be placed on the range when no run follows.
    if (start_ == 0 || cyclesLeft_ <= 0) return false;
    if (stepped_) {
        TuneFirstChannel();
        return true;
    }
    return StartSegment();
}

// Moves on within the cycle if it can. Otherwise it closes the cycle and starts the next one, or
// sets finished_ and answers false when none is left.
bool CDigitalScan::NextStep() {
    ReloadSquelch();
    if (stepCount_ == 0) return false;
    if (stepped_) {
        const std::uint64_t next = tuneFrequency_ + step_;
        if (next <= stop_) {
            tuneFrequency_ = next;
            hardware_->Tune(next, 0);
            return true;
        }
    } else if (StartSegment()) {
        return true;
    }
    if (cyclesInfinite_ == 0) --cyclesLeft_;
    ReportCycleEnd();
    // The cycle's last levels are still to come. In OnTrace this flag sends a partly filled block
    // at once, adds the end mark and restarts the columns.
    cycleEnded_ = true;
    device_->SetOverload(overloadSeen_ ? 1 : 0, application_);
    overloadSeen_ = false;
    if (cyclesLeft_ > 0) {
        if (stepped_) {
            TuneFirstChannel();
            return true;
        }
        // The plan made in Begin is used again from its first segment.
        hardware_->SetSweepIndex(0);
        if (StartSegment()) return true;
    }
    finished_ = true;
    return false;
}

// The difference is formed in 32 bits and can lie outside the graph's limits; EmitOwedColumns
// clamps it for display, while the searches use it as it is.
std::int32_t CDigitalScan::GraphValue(std::int32_t c) const {
    const auto i = static_cast<std::size_t>(c);
    return diffMode_ == DscanTraceMode::diff ? liveTrace_[i] - referenceTrace_[i] : liveTrace_[i];
}

void CDigitalScan::EmitOwedColumns() {
    // Columns from emitted_ up to this end all take the same pending peak, so one point can fill
    // several. The limit keeps the index inside the arrays.
    const std::int32_t end = std::min(column_, kGraphColumns);
    for (std::int32_t c = emitted_; c < end; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const auto value = static_cast<std::int16_t>(ToWholeDb(peakLevel_));
        liveTrace_[i] = averageType_ == DscanAverage::clearWrite ? value : std::max(liveTrace_[i], value);
        columnFrequency_[i] = peakFrequency_;
        shown_[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(GraphValue(c), kGraphFloor, kGraphCeiling));
    }
    if (end > emitted_) emitted_ = end;
    // The next column starts with no peak of its own, even when nothing was owed.
    peakLevel_ = kNoPeakLevel;
    peakFrequency_ = 0;
}

void CDigitalScan::OnTrace(const void* message) {
    const auto& arrived = *static_cast<const modules::TraceDataMsg*>(message);
    const modules::TraceDataMsg* block = &arrived;
    if (stepped_) {
        // Each message adds its first value at most, and an empty one adds none, but either can
        // still trigger the sending of what was collected.
        if (arrived.count > 0 && ownBlock_->count < static_cast<std::int32_t>(modules::kTraceValues)) {
            ownBlock_->values[ownBlock_->count++] = arrived.values[0];
        }
        // Waiting goes on only while the block has room, the cycle runs and the send period has
        // not passed.
        if (ownBlock_->count < static_cast<std::int32_t>(modules::kTraceValues) && !cycleEnded_ &&
            !sendGate_.Elapsed()) {
            return;
        }
        sendGate_.Restamp();
        block = ownBlock_.get();
    }
    receiver::CDevice& device = *device_;
    ReloadSquelch();
    const std::int32_t reference = 10 * device.GetDscanRefLevel();
    const bool withFieldStrength = (device.GetFunctionMask() & kFieldStrengthFunction) != 0;
    const bool drawing = device.IsModeBusy() == 0;
    // The count comes with the message, so it is limited to what the block and the lists can hold.
    const std::int32_t count = std::clamp<std::int32_t>(block->count, 0, static_cast<std::int32_t>(modules::kTraceValues));
    const std::int32_t firstEmitted = emitted_;
    all_->count = 0;
    squelched_->count = 0;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int16_t level = block->values[k];
        const auto frequency = static_cast<std::uint32_t>(current_);
        std::int16_t fieldStrength = static_cast<std::int16_t>(kNoFieldStrength);
        if (withFieldStrength) {
            const std::int32_t factor = Factor(frequency);
            // Level and factor are both in 0.1 dB. Without a factor the point keeps the mark for
            // no field strength.
            if (factor != kNoAntennaFactor) fieldStrength = static_cast<std::int16_t>(level + factor);
        }
        const auto channel = static_cast<std::int16_t>(stepIndex_);
        all_->Add(frequency, channel, level, fieldStrength);
        if (IsPresent(level)) squelched_->Add(frequency, channel, level, fieldStrength);
        if (level > reference) overloadSeen_ = true;
        if (drawing && stepCount_ > 0) {
            if (level > peakLevel_) {
                peakLevel_ = level;
                // The column gets the middle of the channel, whereas the lists get the grid
                // frequency, which is the channel's lower edge when there is no first channel at
                // the start.
                peakFrequency_ = frequency + static_cast<std::uint32_t>(firstChannel_ ? 0 : step_ / 2);
            }
            // Shares 190 columns among the points in whole numbers. With 4 points each adds 47,
            // and the error runs 6, 10, 6, 10 against a limit of 8, so the second and fourth point
            // add one more: the columns end at 47, 95, 142 and 190. With 400 points the whole part
            // is 0 and only the error moves the column on.
            column_ += kGraphColumns / stepCount_;
            columnError_ += 380 % (2 * stepCount_);
            if (columnError_ >= 2 * stepCount_) {
                columnError_ -= 2 * stepCount_;
                ++column_;
            }
            // While no column is complete the peak is kept, so that points sharing a column show
            // their highest.
            if (column_ > emitted_) EmitOwedColumns();
        }
        ++stepIndex_;
        current_ += step_;
    }
    // The last block of a sweep arrives after the sweep's end was noted:
    // its overload belongs to that sweep, not to the next.
    if (cycleEnded_ && overloadSeen_) {
        device.SetOverload(1, application_);
        overloadSeen_ = false;
    }
    if (count > 0) {
        if (cycleEnded_) {
            // The mark follows the cycle's last point in both lists, even if no point passed the
            // squelch.
            all_->Add(0, 0, kCycleEndLevel, kCycleEndFieldStrength);
            squelched_->Add(0, 0, kCycleEndLevel, kCycleEndFieldStrength);
        }
        SendPoints(withFieldStrength);
        if (finished_) device.FlushTrace(application_);
    }
    if (cycleEnded_) {
        cycleEnded_ = false;
        if (drawing) EmitOwedColumns();
        // RestartColumns sets emitted_ to 0, so the end is saved first. The shown values and
        // frequencies survive the restart and can be stored after it.
        const std::int32_t end = emitted_;
        RestartColumns();
        if (end > firstEmitted) CorrectAndStore(firstEmitted, end);
    } else if (emitted_ > firstEmitted) {
        CorrectAndStore(firstEmitted, emitted_);
    }
    if (stepped_) ownBlock_->count = 0;
}

// The lists go out as addresses of their buffers, with 0 in place of the field strengths when
// these are not wanted. OnTrace refills the same buffers for its next block.
void CDigitalScan::SendPoints(bool withFieldStrength) {
    const auto address = [](const auto& values) { return reinterpret_cast<std::intptr_t>(values.data()); };
    const PointLists& all = *all_;
    const PointLists& squelched = *squelched_;
    device_->SendTrace(all.count, address(all.levels), withFieldStrength ? address(all.fieldStrengths) : 0,
                       address(all.channels), address(all.frequencies), squelched.count, address(squelched.levels),
                       withFieldStrength ? address(squelched.fieldStrengths) : 0, address(squelched.channels),
                       address(squelched.frequencies), application_);
}

// The antenna factor is added to each emitted column (rounded to whole dB
// as the receiver does), and the columns are stored without notice.
void CDigitalScan::CorrectAndStore(std::int32_t first, std::int32_t end) {
    receiver::CDevice& device = *device_;
    const bool antenna = device.GetAntennaNumber() > 0;
    // Without an antenna no column counts as corrected, including those outside this batch.
    if (!antenna) columnCorrected_.fill(0);
    std::array<std::int32_t, kGraphColumns> values{};
    for (std::int32_t c = first; c < end; ++c) {
        const auto i = static_cast<std::size_t>(c);
        std::int32_t value = shown_[i];
        if (antenna) {
            const std::int32_t factor = Factor(columnFrequency_[i]);
            columnCorrected_[i] = factor != kNoAntennaFactor ? 1 : 0;
            // The division truncates towards zero: a factor of 125 adds 13 dB, one of -125 takes
            // off 12.
            if (factor != kNoAntennaFactor) value += (factor + 5) / 10;
        }
        // The values are packed from index 0, while the call below names the first column
        // separately.
        values[static_cast<std::size_t>(c - first)] = value;
    }
    device.StoreDscanTrace(values.data(), static_cast<std::int16_t>(first), static_cast<std::int16_t>(end - first));
    const std::int32_t marker = device.GetDscanMarkerColumn();
    // The flag is renewed only when the marker's column is in this batch. The off-graph column 190
    // never is, since the end is at most 190.
    if (marker >= first && marker < end) {
        device.SetScanDisplayFlag(columnCorrected_[static_cast<std::size_t>(marker)], application_);
    }
}

// Undoes what Begin switched on for a sweep; a stepped scan has not used the sweep hardware.
void CDigitalScan::NotifyStopped() {
    device_->SetOverload(0, application_);
    if (!stepped_) {
        hardware_->StopSweep();
        hardware_->ResetSweepTimer();
        hardware_->SwitchSweep(0);
    }
    CScanBase::NotifyStopped();
}

void CDigitalScan::WriteWholeTrace(const std::array<std::int16_t, kGraphColumns>& values) {
    for (std::int32_t c = 0; c < kGraphColumns; ++c) {
        device_->SetDscanTrace(values[static_cast<std::size_t>(c)], static_cast<std::int16_t>(c), application_);
    }
}

// Entering the difference takes the present trace as the reference, so the graph is zero
// everywhere at that moment. Leaving it draws the live trace again. Setting the mode already in
// force changes nothing.
void CDigitalScan::SetDiffMode(std::int16_t mode) {
    if (diffMode_ == DscanTraceMode::zoom && mode == DscanTraceMode::diff) {
        referenceTrace_ = liveTrace_;
        WriteWholeTrace({});
    } else if (diffMode_ == DscanTraceMode::diff && mode == DscanTraceMode::zoom) {
        WriteWholeTrace(liveTrace_);
    }
    diffMode_ = mode;
}

// Keeps the stored reference and the column frequencies, unlike ClearAll.
void CDigitalScan::ClearTrace(std::int16_t averageType) {
    liveTrace_.fill(kGraphFloor);
    WriteWholeTrace(liveTrace_);
    averageType_ = averageType;
}

void CDigitalScan::ClearAll() {
    liveTrace_.fill(kGraphFloor);
    referenceTrace_.fill(kGraphFloor);
    WriteWholeTrace(liveTrace_);
    columnFrequency_.fill(0);
    columnCorrected_.fill(0);
}

std::int32_t CDigitalScan::FrequencyToColumn(std::uint32_t start, std::uint32_t stop, std::uint32_t frequency) {
    if (frequency < start || frequency >= stop) return kOffGraphColumn;
    // The product needs 64 bits, as a distance above about 22.6 million would overflow 32. From
    // 1000 to 2000 a frequency of 1500 gives 500 * 190 / 1000 = 95. The test above also keeps a
    // range of no width from dividing by 0.
    return static_cast<std::int32_t>(std::int64_t{frequency - start} * kGraphColumns / (stop - start));
}

// With the first channel at the start each column is centred on its
// channel. A range of no width has no column at all, and a frequency just
// below the start is off the graph (its quotient would truncate to 0).
// Before a run has laid out its range the settings' range stands for it.
std::int32_t CDigitalScan::StartColumnOf(std::uint32_t frequency) const {
    if (stepCount_ == 0) {
        return FrequencyToColumn(device_->GetDscanStart(), device_->GetDscanStop(), frequency);
    }
    const auto start = static_cast<std::int64_t>(start_);
    const auto stop = static_cast<std::int64_t>(stop_);
    const auto step = static_cast<std::int64_t>(step_);
    const std::int64_t f = frequency;
    // The last channel needs its own width beyond the stop, which here is its middle. For points
    // at 100 to 850 with a step of 250 the width is 1000, and 350 gives (250 + 125) * 190 / 1000 =
    // 71, the middle of columns 47 to 94 that this point fills.
    const std::int64_t width = firstChannel_ ? stop - start + step : stop - start;
    if (width <= 0) return kOffGraphColumn;
    const std::int64_t offset = firstChannel_ ? f - start + step / 2 : f - start;
    if (offset < 0) return kOffGraphColumn;
    const std::int64_t column = offset * kGraphColumns / width;
    return column > kGraphColumns - 1 ? kOffGraphColumn : static_cast<std::int32_t>(column);
}

std::int32_t CDigitalScan::SetMarkerFrequency(std::uint32_t frequency) {
    const std::int32_t column = StartColumnOf(frequency);
    device_->SetDscanMarkerColumn(static_cast<std::int16_t>(column), application_);
    // The off-graph column is one past the end of the array, so it is tested before the flag is
    // looked up.
    device_->SetScanDisplayFlag(
        column == kOffGraphColumn ? 0 : columnCorrected_[static_cast<std::size_t>(column)], application_);
    return column;
}

// Follows the columns to the right as long as they are no lower than the first. A peak from
// FindPeakFrom is followed by a fall, so its run is that single column.
std::uint32_t CDigitalScan::RunMiddle(std::int32_t first) const {
    const std::int32_t top = GraphValue(first);
    std::int32_t last = first;
    while (last + 1 < kGraphColumns && GraphValue(last + 1) >= top) ++last;
    const std::uint32_t low = columnFrequency_[static_cast<std::size_t>(first)];
    const std::uint32_t high = columnFrequency_[static_cast<std::size_t>(last)];
    return low + (high - low) / 2;
}

std::uint32_t CDigitalScan::FindMaximum() {
    std::int32_t best = -1;
    std::int32_t top = kGraphFloor;
    for (std::int32_t c = 0; c < kGraphColumns; ++c) {
        // Only a higher value replaces the best, so the leftmost of equal columns wins and
        // RunMiddle can follow the run from its start.
        if (GraphValue(c) > top) {
            top = GraphValue(c);
            best = c;
        }
    }
    return best < 0 ? 0 : RunMiddle(best);
}

// A peak is where the graph falls after it last rose, at or above the
// minimum; one without a frequency (never measured) ends the search.
std::int32_t CDigitalScan::FindPeakFrom(std::int32_t from, std::int32_t lastSlope, std::int32_t minimum) const {
    for (std::int32_t c = from; c < kGraphColumns - 1; ++c) {
        const std::int32_t slope = GraphValue(c + 1) - GraphValue(c);
        if (slope < 0 && lastSlope > 0 && GraphValue(c) >= minimum) {
            return columnFrequency_[static_cast<std::size_t>(c)] != 0 ? c : -1;
        }
        // A flat stretch leaves the last slope as it was, so a flat top is found at its right end:
        // in 10, 20, 20, 15 the peak is the second 20.
        if (slope != 0) lastSlope = slope;
    }
    return -1;
}

std::uint32_t CDigitalScan::FindNextPeak(std::uint32_t frequency, std::int32_t minimum) {
    std::int32_t from = 0;
    if (frequency >= stop_) {
        from = kGraphColumns - 1;
    } else if (frequency >= start_) {
        from = std::min(StartColumnOf(frequency), kGraphColumns - 1);
    }
    // A last slope of 0 means that a fall right at the given frequency does not count, so a search
    // from a peak goes on to the next one. The second pass starts with 1, which lets column 0 be a
    // peak, and it covers the whole graph, so a lone peak is found again.
    std::int32_t peak = FindPeakFrom(from, 0, minimum);
    if (peak < 0) peak = FindPeakFrom(0, 1, minimum);
    return peak < 0 ? 0 : RunMiddle(peak);
}

}  // namespace application
