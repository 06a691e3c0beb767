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

#include <cstdint>
#include <memory>

#include "application/antenna/antenna_table.h"
#include "application/audio/gsm_encoder.h"
#include "application/base/receiver_app_base.h"
#include "application/measurement/measurement_view.h"
#include "application/measurement/trace_analysis.h"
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

class CReceiverApp : public CReceiverAppBase {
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
    virtual void RefreshMeasurement();
    virtual void UpdateLevel();
    virtual void UpdateOffset();
    virtual void RestartMeasurement();
    virtual void InvalidateResults();
    // Stops a running periodic CW measurement; answers whether one ran.
    virtual std::int32_t SuspendPeriodicMeasurement();
    virtual void ResumePeriodicMeasurement();
    virtual void UpdateAfc();
    virtual void UpdateAttenuator();
    virtual void UpdateSquelchGate();
    virtual void UpdateSquelchLine();
    // ---- end of measurement control ----

    // ---- Scan control: what the scans report ----
    virtual void OnScanSignal();
    virtual void OnScanRunning();
    virtual void OnScanStopped();
    // ---- end of scan control ----

    // ---- Measurement control: the squelch output line ----
    virtual void SetSquelchLineEnable(std::int32_t flag);
    // ---- end of the squelch output line ----

    // ---- Request checks ----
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
    CAntennaTable* antennaTable() const { return antennaTable_.get(); }
    CMeasurementView* measurementView() const { return measurementView_.get(); }
    receiver::TimerHandle refreshTimer() const { return refreshTimer_; }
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
    // ---- end of measurement control: private part ----

    // ---- Scan control: private part ----
    // ---- end of scan control: private part ----

    // ---- Request checks: private part ----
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
