#pragma once
// The receiver application: the one object of the application, built on
// the base's hardware reactions, start-up and monitoring. Its own start
// (CreateSubObjects) creates the application's sub-objects when missing
// (scan controllers, measurement view, test sequencer, speech encoder, and
// with the IF panorama its trace analysis), runs the base's start-up,
// hands them the stored settings and starts the 200 ms refresh timer.
//
// It takes every receiver-interface operation that acts on the hardware:
// settings that change the receive path suspend a running periodic
// measurement around them, and those that change what a running digital
// scan measures stop and restart it; the frequency also moves the digital
// scan's marker and, in the AUX output's frequency mode, writes its MHz
// digits to the AUX latch; the IF bandwidth drives the digital scan's
// automatic resolution and the panorama span; the panorama is attached
// while it is shown.

#include <array>
#include <cstdint>
#include <memory>

#include "application/antenna/antenna_table.h"
#include "application/audio/gsm_encoder.h"
#include "application/base/receiver_app_base.h"
#include "application/measurement/measurement_view.h"
#include "application/measurement/trace_analysis.h"
#include "application/scan/application_control.h"
#include "application/scan/memory_channel.h"
#include "application/scan/scan_controllers.h"
#include "application/selftest/test_sequencer.h"
#include "receiver/device/device.h"

namespace modules {
class CIfPanoramaDdc;
}

namespace application {

// The application's own timers (the expiry carries the timer's handle).
inline constexpr ose::SIGSELECT SIG_APP_REFRESH_TIMER = 0xD0003;
inline constexpr ose::SIGSELECT SIG_APP_AFC_TIMER = 0xD0004;
inline constexpr ose::SIGSELECT SIG_APP_SQUELCH_TIMER = 0xD0005;

class CReceiverApp : public CReceiverAppBase, public ApplicationControl, public AntennaTableSource {
public:
    // Takes the place of the base's StartUp.
    void StartUp() override { CreateSubObjects(); }
    virtual void CreateSubObjects();

    void SetSelftest(std::int16_t value, std::int16_t mode, CReceiverListener* sender, std::int16_t* result) override;
    void SetTestStart(std::int16_t value, CReceiverListener* sender, std::int16_t* result) override;

    // ---- Parameter changes to the hardware: the start, the timers and the
    // receiver-interface operations that act on the hardware ----

    // The application's own timers: refresh of the measurement, AFC step,
    // hold time of the squelch output line.
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;
    CReceiverApp();

#define RECEIVER_APP_HARDWARE_OPERATIONS(X)                                                            \
    X(SetDemodulation, std::int16_t) X(SetGainControlMode, std::int16_t) X(SetMgcLevel, std::int16_t)  \
    X(SetBandwidthIndex, std::int16_t) X(SetBandwidth, std::int32_t) X(SetSquelchState, std::int16_t)  \
    X(SetSquelchThreshold, std::int16_t) X(SetAttenuator, std::int16_t) X(SetDetector, std::int16_t)   \
    X(SetFrequency, std::uint32_t) X(SetDisplayMenu, std::int16_t) X(SetDisplayMode, std::int16_t)     \
    X(SetSpanIndex, std::int16_t) X(SetSpan, std::int32_t) X(SetIfpanRefLevel, std::int16_t)           \
    X(SetIfpanRange, std::int16_t) X(SetIfpanAverageType, std::int16_t)                               \
    X(SetAntennaNumber, std::int16_t) X(SetAuxByte, std::int16_t) X(SetAuxMode, std::int16_t)          \
    X(SetPanelIndicator, std::int16_t) X(SetTriggerSlope, std::int16_t) X(SetFileCommand, std::int16_t) \
    X(SetIfpanMarkerSearch, std::int16_t) X(SetAntennaCorrection, std::int16_t)
#define RECEIVER_APP_DECLARE_OPERATION(Name, Value) void Name(Value, CReceiverListener*) override;
    RECEIVER_APP_HARDWARE_OPERATIONS(RECEIVER_APP_DECLARE_OPERATION)
#undef RECEIVER_APP_DECLARE_OPERATION

    // ---- Measurement control: results, AFC, automatic attenuator, squelch ----
    void RefreshMeasurement() override;
    virtual void UpdateLevel();
    virtual void UpdateOffset();
    void RestartMeasurement() override;
    virtual void InvalidateResults();
    // Stops a running periodic CW measurement; answers whether one ran.
    virtual std::int32_t SuspendPeriodicMeasurement();
    virtual void ResumePeriodicMeasurement();
    void UpdateAfc() override;
    void UpdateAttenuator() override;
    void UpdateSquelchGate() override;
    void UpdateSquelchLine() override;
    // AFC on starts the AFC timer, except while the periodic measurement
    // runs (it steps the AFC after each measurement); off cancels it.
    void SetAfc(std::int16_t value, CReceiverListener* sender) override;
    // The measurement time to the hardware, around a suspended periodic
    // measurement and a restarted digital scan.
    void SetMeasureTime(std::int32_t microseconds, CReceiverListener* sender) override;
    // Flag 0 selects the default measurement time.
    void SetAverageTime(std::int16_t flag, CReceiverListener* sender) override;
    // PERiodic starts the periodic measurement in CW mode; CONTinuous
    // aborts it and leaves the AFC to its timer.
    void SetMeasureMode(std::int16_t mode, CReceiverListener* sender) override;
    // ---- end of measurement control ----

    // ---- Scan control: what the scans report ----
    void OnScanSignal() override;
    void OnScanRunning() override;
    void OnScanStopped() override;
    void FlushFastLevelResults() override { FastLevelListStep(); }
    // The run of the operating mode: started afresh (flag 0) or continued,
    // and every run stopped.
    void Initiate(std::int16_t flag, CReceiverListener* sender) override;
    void Abort(CReceiverListener* sender) override;
    void SetOperatingMode(std::int16_t mode, CReceiverListener* sender) override;
    // The memory list: entries 0 to 999 over the receiver object's memory
    // range (-1 the receiver itself where a command allows it).
    void SetMemoryStore(std::int16_t entry, CReceiverListener* sender) override;
    void SetMemoryRecall(std::int16_t entry, CReceiverListener* sender) override;
    void SetMemoryCommand(std::int16_t command, CReceiverListener* sender) override;
    // The digital scan's settings, kept consistent with each other; those
    // that change what it measures restart a running digital scan.
    void SetDscanStart(std::uint32_t start, CReceiverListener* sender) override;
    void SetDscanStop(std::uint32_t stop, CReceiverListener* sender) override;
    void SetDscanCenter(std::uint32_t centre, CReceiverListener* sender) override;
    void SetDscanSpan(std::uint32_t span, CReceiverListener* sender) override;
    void SetDscanDiffMode(std::int16_t mode, CReceiverListener* sender) override;
    void SetDscanResolutionAuto(std::int16_t value, CReceiverListener* sender) override;
    void SetDscanMarkerSearch(std::int16_t value, CReceiverListener* sender) override;
    void SetDscanRefLevel(std::int16_t level, CReceiverListener* sender) override;
    void SetDscanAverageType(std::int16_t type, CReceiverListener* sender) override;
    void SetDscanSpeed(std::int16_t speed, CReceiverListener* sender) override;
    void SetDscanLevelLimit(std::int16_t limit, CReceiverListener* sender) override;
    CFixedFreqScan* fixedFreqScan() const { return fixedFreqScan_.get(); }
    CFreqScan* freqScan() const { return freqScan_.get(); }
    CMemScan* memScan() const { return memScan_.get(); }
    CListScan* listScan() const { return listScan_.get(); }
    CFastLevelScan* fastLevelScan() const { return fastLevelScan_.get(); }
    // ---- end of scan control ----

    // ---- Measurement control: the squelch output line ----
    virtual void SetSquelchLineEnable(std::int32_t flag);
    std::int32_t squelchLineEnabled() const { return squelchLineEnabled_; }
    // ---- end of the squelch output line ----

    // ---- Request checks ----
    // Whether the receiver can take a request now: by the scan status
    // (idle, built-in test, scan running, scan holding), then the
    // combinations of bandwidth, demodulation and AFC, the frequency and
    // digital-scan ranges, and the settings that need hardware that may be
    // missing (IF panorama, the second-generation IF signal processor).
    // Each value is the requested one when the request carries it, else
    // the present one. Empty answer: no objection. A check changes nothing.
    StatusRecord CheckRequest(const receiver::CParamRequest& request) override;
    // Bandwidth, demodulation and AFC of a memory channel's contents
    // alone; a value the request does not carry is the present one.
    StatusRecord CheckBandwidthRequest(const receiver::CParamRequest& request) override;
    // The checks CheckRequest is made of. A requested value (null: not
    // requested) takes the place of the present one.
    virtual StatusRecord CheckBandwidthForDemodulation(std::int32_t bandwidth, std::int32_t demodulation,
                                                       const std::int32_t* requestedBandwidth,
                                                       const std::int16_t* requestedDemodulation);
    virtual StatusRecord CheckAfcForDemodulation(std::int32_t afc, std::int32_t demodulation,
                                                 const std::int16_t* requestedAfc,
                                                 const std::int16_t* requestedDemodulation);
    virtual StatusRecord CheckFscanRange(std::uint32_t start, std::uint32_t stop, const std::uint32_t* requestedStart,
                                         const std::uint32_t* requestedStop);
    virtual StatusRecord CheckDscanRange(std::uint32_t start, std::uint32_t stop, std::uint32_t centre,
                                         std::uint32_t span, const std::uint32_t* requestedStart,
                                         const std::uint32_t* requestedStop, const std::uint32_t* requestedCentre,
                                         const std::uint32_t* requestedSpan);
    // By scan status: idle, built-in test, scan running, scan holding.
    virtual StatusRecord CheckIdleRequest(const receiver::CParamRequest& request);
    virtual StatusRecord CheckTestRequest(const receiver::CParamRequest& request);
    virtual StatusRecord CheckScanRequest(const receiver::CParamRequest& request);
    virtual StatusRecord CheckHoldRequest(const receiver::CParamRequest& request);
    // The settings a running or holding scan of a kind keeps.
    virtual StatusRecord CheckFscanRequest(const receiver::CParamRequest& request);
    virtual StatusRecord CheckDscanRequest(const receiver::CParamRequest& request);
    virtual StatusRecord CheckMscanRequest(const receiver::CParamRequest& request);
    // ---- end of request checks ----

    // ---- Remote audio ----
    // A nonzero mode sets the IF signal processor's audio output to the
    // mode's rate and channels; mode 0 ends the stream at every audio
    // destination. The stream itself starts with the next tick.
    void SetAudioRemoteMode(std::int16_t value, CReceiverListener* sender) override;
    // Samples of the speech frame being filled, and whether the next coded
    // frame completes a block.
    std::int32_t speechFill() const { return speechFill_; }
    std::uint8_t secondFrame() const { return secondFrame_; }
    CGsmEncoder* speechEncoder() const { return speechEncoder_.get(); }
    // ---- end of remote audio ----

    CTraceAnalysis* traceAnalysis() const { return traceAnalysis_.get(); }
    CDigitalScan* digitalScan() const { return digitalScan_.get(); }
    CAntennaTable* antennaTable() const override { return antennaTable_.get(); }
    CTestSequencer* testSequencer() const { return testSequencer_.get(); }
    TestHardware* testHardware() const { return testHardware_.get(); }
    CMeasurementView* measurementView() const { return measurementView_.get(); }
    receiver::TimerHandle refreshTimer() const { return refreshTimer_; }
    receiver::TimerHandle afcTimer() const { return afcTimer_; }
    receiver::TimerHandle squelchHoldTimer() const { return squelchHoldTimer_; }
    std::uint8_t audioMuted() const { return audioMuted_; }

private:
    // Scan status 2 (running) in operating mode 3 (DSCAN).
    bool DigitalScanRuns() const;
    bool PeriodicMeasurementRuns() const;
    // An expiry whose handle is not the timer's own is dropped.
    void HandleOwnTimer(ose::SIGSELECT number, receiver::TimerHandle handle);
    // A change made by a user or a remote controller, not by the
    // application itself or one of its scans.
    bool IsOutsideChange(const CReceiverListener* sender) const;
    // A change of the receive path suspends a running periodic measurement
    // and resumes it afterwards.
    template <typename Change>
    void WhileSuspended(Change change) {
        const std::int32_t suspended = SuspendPeriodicMeasurement();
        change();
        if (suspended != 0) ResumePeriodicMeasurement();
    }
    // A change of what the digital scan measures stops a running digital
    // scan first and starts it again afterwards.
    template <typename Change>
    void WithDigitalScanRestart(CReceiverListener* sender, Change change) {
        const bool restart = DigitalScanRuns();
        if (restart) Abort(sender);
        change();
        if (restart) device_->Initiate(1, this);
    }
    void AttachHere(receiver::CGeneric& object);
    void CreateAntennaTable();
    void StartPanorama();
    void ShowPanorama(bool shown);
    std::int32_t SearchPanorama(std::int16_t search);
    modules::CIfPanoramaDdc* PanoramaDdc() const;
    void DropSquelchLine();
    void FollowBandwidthWithDigitalScan(std::int32_t bandwidth);
    void WriteAuxFrequencyCode(std::uint32_t frequency);
    // The per-tick steps: remote audio (scan idle, under test or holding)
    // and the FASTLEVCW level list (scan running).
    void RunTickStep();
    void RemoteAudioStep();
    void FastLevelListStep();

    // ---- Measurement control: private part ----
    // A reading of the IF signal processor, false for its no-result
    // answer and its "no value" marker.
    bool ReadLevel(std::int32_t* level) const;
    bool ReadOffset(std::int32_t* offset) const;
    // The period of one AFC step: the bandwidth's default measurement time
    // or the set one, at least 10 ms.
    std::uint32_t AfcPeriod() const;
    void StartAfcTimer();
    void CancelOwnTimer(receiver::TimerHandle& timer);
    // The measurement time to the hardware, a running digital scan
    // restarted around it.
    void HandMeasureTime(std::uint32_t microseconds, std::int32_t useDefault, CReceiverListener* sender);
    void RaiseSquelchLine();
    // Scan status 0 or 3: no scan publishes results.
    bool ScanIdleOrHolding() const;
    std::int32_t squelchLineEnabled_ = 1;
    std::int32_t squelchHoldTime_ = 1'000'000;  // us
    // ---- end of measurement control: private part ----

    // ---- Scan control: private part ----
    // Starts or continues one of the runs of modes 0 to 3, which report
    // their results to the measurement view.
    void StartRun(CScanBase& run, std::int16_t flag);
    // Writes the digital scan's start and stop from its centre and span.
    void PlaceDigitalScan(std::uint32_t centre, std::uint32_t span);
    void SelectSweepSpeed(std::int16_t speed);
    // Memory commands: entries F to T of the receiver object's range.
    void ChangeMemoryStates(std::int16_t from, std::int16_t to, bool marked);
    void ClearMemoryEntries(std::int16_t from, std::int16_t to);
    void ExchangeMemory(std::int16_t from, std::int16_t to, CReceiverListener* sender);
    void CopyMemory(std::int16_t from, std::int16_t to, CReceiverListener* sender);
    // Exchanges the receiver's settings with `entry`'s.
    void ExchangeWithReceiver(std::int16_t entry, CReceiverListener* sender);
    // Applies a channel to the receiver; a refusal is reported to the
    // sender. Answers whether it was applied.
    bool ApplyReported(CMemoryChannel& channel, CReceiverListener* sender);
    // The LIST run's pause of the application's timers and its raised
    // priority, and their end.
    void PauseForListRun();
    void ResumeAfterListRun();
    // The 200 ms refresh of the measurement.
    void StartRefreshTimer();
    std::uint8_t dscanAutoSaved_ = 0;
    std::uint32_t savedDscanSpan_ = 1'000'000'000;
    std::uint32_t savedDscanCenter_ = 1'500'000'000;
    std::uint32_t savedBandwidth_ = 120'000;
    std::uint8_t savedPriority_ = 0;
    // The FASTLEVCW level block read from the IF signal processor.
    std::array<std::int16_t, 4096> listLevels_{};
    // ---- end of scan control: private part ----

    // ---- Request checks: private part ----
    // The first generation of the IF signal processor (identity variant 0,
    // or none fitted): no digital audio, no settable measurement time, no
    // IQ bandwidths above 9 kHz, no operating modes 4 and 5.
    bool HasFirstGenerationIfSection() const;
    // The requested bandwidth in Hz, from the bandwidth or its index; null
    // when the request carries neither. A bandwidth the IF bandwidth table
    // cannot place writes the table's status.
    const std::int32_t* RequestedBandwidth(const receiver::CParamRequest& request, std::int32_t& hertz,
                                           StatusRecord& status) const;
    // CheckRequest's checks of settings that need hardware.
    StatusRecord CheckPanoramaRequest(const receiver::CParamRequest& request) const;
    StatusRecord CheckIfSectionRequest(const receiver::CParamRequest& request) const;
    // The built-in test's reports go to the sender alone (the front panel
    // for the device itself).
    void ReportTestStatus(const StatusRecord& status, CReceiverListener* sender);
    // Reports why a test does not run and sets the result flag.
    void RefuseTest(const StatusRecord& reason, CReceiverListener* sender, std::int16_t* result);
    void StartSignalPathTest(std::int16_t report, CReceiverListener* sender, std::int16_t* result);
    void EndSignalPathTest(std::int16_t report, CReceiverListener* sender);
    // ---- end of request checks: private part ----

    // ---- Remote audio: private part ----
    static constexpr std::size_t kSampleBufferSamples = 4096;
    // The encoder, made and bound to its signal-processing channel once.
    CGsmEncoder& SpeechEncoder();
    // Takes `count` read samples of mode 13 into frames; sends each
    // completed pair of coded frames.
    void CollectSpeech(std::int32_t count);
    // Hands a block of audio to the receiver object for the audio
    // destinations.
    virtual void PassAudio(std::int32_t mode, std::int32_t blockSize, const std::uint8_t* data, std::uint32_t bytes);
    // The 16-bit samples of a read as delivered: big-endian.
    std::array<std::uint8_t, 2 * kSampleBufferSamples> sampleBuffer_{};
    std::array<std::int16_t, kSpeechFrameSamples> speechFrame_{};
    std::int32_t speechFill_ = 0;
    std::uint8_t secondFrame_ = 0;
    std::array<std::uint8_t, kSpeechPairBytes> speechPair_{};
    // ---- end of remote audio: private part ----

    receiver::TimerHandle refreshTimer_ = receiver::kNoTimer;
    receiver::TimerHandle afcTimer_ = receiver::kNoTimer;
    receiver::TimerHandle squelchHoldTimer_ = receiver::kNoTimer;
    IntervalRecord afcInterval_;
    std::uint8_t audioMuted_ = 0;
    std::unique_ptr<CListScan> listScan_;
    std::unique_ptr<CFastLevelScan> fastLevelScan_;
    std::unique_ptr<CMeasurementView> measurementView_;
    std::unique_ptr<CFixedFreqScan> fixedFreqScan_;
    std::unique_ptr<CFreqScan> freqScan_;
    std::unique_ptr<CMemScan> memScan_;
    std::unique_ptr<CDigitalScan> digitalScan_;
    std::unique_ptr<CTestSequencer> testSequencer_;
    std::unique_ptr<TestHardware> testHardware_;
    std::unique_ptr<CGsmEncoder> speechEncoder_;
    std::unique_ptr<CTraceAnalysis> traceAnalysis_;
    std::unique_ptr<CAntennaTable> antennaTable_;
    // ---- end of the parameter changes to the hardware ----
};

// The one receiver application.
CReceiverApp& TheReceiverApplication();
// The application as a power-on finds it: the one before, with what it
// created, is gone. The start process calls it at every start.
CReceiverApp& RenewReceiverApplication();

}  // namespace application
