/*
 * Runs the measurements that a trigger paces. A list run copies the receiver's frequencies at
 * Start; a pass then tunes an entry, asks for its level and returns, and the level result arriving
 * as a signal stores the value and moves to the next entry until the end mark is sent. The fast
 * level run leaves measuring to the hardware and just switches its trigger. Both classes need
 * SetReferences before Start, and both keep the trigger source read at Start so that Stop undoes
 * the same one.
 */
#include "application/scan/list_scan.h"

#include <algorithm>

#include "application/measurement/measurement_view.h"
#include "application/scan/application_control.h"
#include "modules/controller/rx_hardware.h"
#include "modules/dsp/dsp_messages.h"
#include "modules/small/processor_module.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::uint32_t kFlushPeriodUs = 50'000;
constexpr receiver::StatusRecord kTriggerIgnored{33, 0, 0};

// Thousandths of a degree to whole degrees, half away from zero.
std::int32_t WholeDegrees(std::int32_t milli) { return (milli + (milli < 0 ? -500 : 500)) / 1000; }

}  // namespace

CListScan::CListScan() { flushGate_.SetPeriod(kFlushPeriodUs); }

void CListScan::SetReferences(receiver::CDevice& device, receiver::CReceiverListener& application,
                              ApplicationControl& control, modules::CRxHardware& hardware) {
    device_ = &device;
    application_ = &application;
    control_ = &control;
    hardware_ = &hardware;
}

void CListScan::Start() {
    // A second Start changes nothing, so a new list or trigger source takes effect after a Stop
    // and another Start.
    if (running_) return;
    receiver::CDevice& device = *device_;
    triggerSource_ = static_cast<std::int16_t>(device.GetTriggerSource());
    // The cap keeps the copy inside frequencies_: a list of 60 entries is measured as its first
    // 50.
    count_ = static_cast<std::int32_t>(std::min<std::uint32_t>(device.GetListCount(), kMaxListEntries));
    for (std::int32_t i = 0; i < count_; ++i) {
        receiver::StatusRecord error{};
        frequencies_[static_cast<std::size_t>(i)] = device.GetListFrequency(static_cast<std::int16_t>(i), &error);
    }
    // The hardware gets the whole list before a pass can tune an entry by its index.
    hardware_->PrepareTuneList(count_, frequencies_.data());
    control_->OnScanRunning();
    passActive_ = false;
    // Set before a trigger source is switched on, because HandleSignal drops results and triggers
    // while this is false.
    running_ = true;
    switch (triggerSource_) {
        case TriggerSource::internal: StartPass(); break;
        case TriggerSource::external: hardware_->SetTriggerSink(this); break;
        case TriggerSource::timer:
            receiver::StartObjectTimer(*receiver::PublishedTimerDriver(), &timer_, device.GetTriggerTimer(),
                                       receiver::TimerMode::periodic, *this, SIG_LIST_SCAN_TIMER);
            break;
        default: break;
    }
    // The 50 ms count from here, so passes that end sooner leave the datagram open for more
    // levels.
    flushGate_.Restamp();
}

// Abandons a pass under way without an end mark; a level result that still arrives finds running_
// false and is dropped.
void CListScan::Stop() {
    if (!running_) return;
    running_ = false;
    passActive_ = false;
    if (triggerSource_ == TriggerSource::external) hardware_->SetTriggerSink(nullptr);
    if (timer_ != receiver::kNoTimer) {
        receiver::CancelTimer(*receiver::PublishedTimerDriver(), timer_);
        timer_ = receiver::kNoTimer;
    }
    // Closes the open datagram whatever the flush interval says, since no later pass of this run
    // will do it.
    device_->EndListResult();
    control_->OnScanStopped();
}

// An empty list has nothing to tune: its pass is the end mark alone, and
// no pass follows by itself (it would follow at once, for ever).
void CListScan::StartPass() {
    index_ = 0;
    passActive_ = true;
    if (count_ == 0) {
        EndPass();
        return;
    }
    MeasureEntry();
}

void CListScan::MeasureEntry() {
    hardware_->TuneListEntry(index_, frequencies_[static_cast<std::size_t>(index_)]);
    hardware_->RequestLevel(this);
}

// A result without a value is stored as the level that means none.
void CListScan::OnLevel(const receiver::CGenericMessage& message) {
    const auto& result = static_cast<const modules::LevelResultMsg&>(message);
    const auto correction = static_cast<std::int16_t>(hardware_->UpdateLevelCorrection());
    // The correction applies to real levels alone: a level of 523 with a correction of 15 is
    // stored as 508, while a failed result keeps the no-value mark unchanged.
    levels_[static_cast<std::size_t>(index_)] =
        result.status != 0 ? static_cast<std::int16_t>(kNoLevelValue)
                           : static_cast<std::int16_t>(static_cast<std::int16_t>(result.level) - correction);
    // With three entries the third result raises index_ to 3, which ends the pass.
    if (++index_ < count_) {
        MeasureEntry();
        return;
    }
    // Read once per pass, after the last entry; 41500 thousandths become 42 degrees and -41500
    // become -42.
    hardware_->SetTemperature(WholeDegrees(hardware_->ReadFrontendTemperature()));
    EndPass();
}

void CListScan::EndPass() {
    // levels_ has one element more than the longest list, so the mark fits even after 50 entries.
    // Three levels go out as four values.
    levels_[static_cast<std::size_t>(count_)] = kListEndMark;
    device_->SendListResult(count_ + 1, levels_.data());
    if (flushGate_.Elapsed()) {
        device_->EndListResult();
        flushGate_.Restamp();
    }
    // Cleared before the next pass may start; while it is set, a trigger is reported as ignored.
    passActive_ = false;
    if (triggerSource_ == TriggerSource::internal && count_ > 0) StartPass();
}

void CListScan::OnTrigger() {
    if (!passActive_) {
        StartPass();
    } else {
        device_->ReportStatus(kTriggerIgnored, application_, nullptr);
    }
}

// Messages go on to the base class whether or not they were used here.
std::int32_t CListScan::HandleSignal(receiver::CGenericMessage* message) {
    const ose::SIGSELECT number = receiver::messageNumberOf(message->signalNumber);
    if (running_) {
        // After a pass index_ equals count_, so a stray result let through without the passActive_
        // test would overwrite the end mark and end the pass again.
        if (number == modules::SIG_LEVEL_RESULT && passActive_) {
            OnLevel(*message);
        } else if (number == modules::SIG_HW_TRIGGER) {
            // The timer branch also compares handles, so an expiry left over from another timer
            // starts no pass.
            OnTrigger();
        } else if (number == SIG_LIST_SCAN_TIMER && static_cast<receiver::TimerExpiry*>(message)->handle == timer_) {
            OnTrigger();
        }
    }
    return CGeneric::HandleSignal(message);
}

void CFastLevelScan::SetReferences(receiver::CDevice& device, ApplicationControl& control,
                                   modules::CRxHardware& hardware) {
    device_ = &device;
    control_ = &control;
    hardware_ = &hardware;
}

// Uses the source kept in triggerSource_, not the receiver's present one, so that switching off
// reaches the trigger that was switched on. For the timer the argument is the period, and 0
// switches it off.
void CFastLevelScan::SwitchTrigger(bool on) {
    switch (triggerSource_) {
        case TriggerSource::internal: hardware_->EnableDspTrigger(on ? 1 : 0); break;
        case TriggerSource::external: hardware_->EnableInterruptTrigger(on ? 1 : 0); break;
        case TriggerSource::timer: hardware_->EnableTimerTrigger(on ? device_->GetTriggerTimer() : 0); break;
        default: break;
    }
}

void CFastLevelScan::Start() {
    if (running_) return;
    triggerSource_ = static_cast<std::int16_t>(device_->GetTriggerSource());
    control_->OnScanRunning();
    SwitchTrigger(true);
    running_ = true;
}

void CFastLevelScan::Stop() {
    if (!running_) return;
    running_ = false;
    // Sends the levels collected so far before the trigger goes off and the stop is announced.
    control_->FlushFastLevelResults();
    SwitchTrigger(false);
    control_->OnScanStopped();
}

}  // namespace application
