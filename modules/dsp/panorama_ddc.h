#pragma once
// The IF PANORAMA's digital down-converter (module type 0x13): a signal
// processor that turns a band of 150 Hz to 1 MHz around the receive
// frequency into spectra. The module loads it, sets the span, measurement
// time and trace mode, runs the interrupt-driven block stream to an
// attached consumer (SIG_PANORAMA_DATA), measures a level on request, and
// watches the stream: a stream that delivers no block for 40 s marks the
// processor as hung, and the next setting, flow start or measurement
// recovers it through the analog IF PANORAMA, its partner.
//
// Stream states: 0 stopped, 1 started (no block requested), 2 streaming (a
// block has been requested), 3 hung or not yet started (host interrupts
// are ignored).

#include <cstdint>

#include "data/modules/dsp_tables.h"
#include "modules/dsp/dsp_host.h"
#include "modules/dsp/dsp_messages.h"
#include "receiver/runtime/generic.h"
#include "receiver/runtime/timer_service.h"

namespace modules {

class CIfPanorama;
class CIfPanoramaDdc;

namespace PanoramaStatus {
enum : std::int32_t { levelInvalid = 0x390000 };
}

namespace StreamState {
enum : std::uint8_t { stopped = 0, started = 1, streaming = 2, hung = 3 };
}

class CDdcMailbox final : public receiver::CGeneric {
public:
    explicit CDdcMailbox(CIfPanoramaDdc& module) : module_(module) {}
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;

private:
    CIfPanoramaDdc& module_;
};

class CIfPanoramaDdc : public CDspModule {
public:
    static constexpr std::int32_t kHostWindow = 0x18;
    static constexpr std::uint32_t kWatchdogUs = 40'000'000;
    static constexpr std::size_t kBlockWords = 615;
    static constexpr std::int16_t kLowestValue = 782;

    CIfPanoramaDdc();

    void Start() override;
    receiver::StatusRecord GetStatus() override;
    std::int32_t Tune(std::uint64_t frequency) override;
    std::int32_t GetLevelCorrection(std::int32_t* out) override { return *out = 0; }
    std::int32_t GetGainCorrection(std::int32_t* out, std::uint64_t) override { return *out = 0; }
    std::int32_t CheckTestResults(CTestResults*) override { return 0; }
    void OnHostInterrupt() override;

    virtual void Initialize(CIfPanorama* partnerModule);
    virtual std::int32_t SetSpan(std::int32_t index);
    virtual std::int32_t SetMeasureTime(std::int32_t microseconds);
    virtual std::int32_t SetTraceMode(std::uint32_t mode);
    virtual std::int32_t SetTraceRate(std::int32_t tracesPerSecond);
    virtual std::int32_t SetLimitA(std::uint32_t value);
    virtual std::int32_t SetLimitB(std::uint32_t value);
    virtual std::int32_t SetDisplayMode(std::uint32_t mode);
    virtual std::int32_t MeasureLevel(std::uint32_t* value);
    virtual std::uint32_t GetResult(std::uint8_t* valid);
    virtual std::int32_t SetResultSink(receiver::CGeneric* sink);
    virtual void ClearResultSink();
    virtual std::int32_t AttachAndMark(receiver::CGeneric* sink);
    virtual std::int32_t StartFlow(receiver::CGeneric* sink, std::int32_t tracesPerSecond);
    virtual std::int32_t StopFlow();
    virtual std::int32_t RequestBlock();
    virtual std::int32_t ReadSamplePair(std::uint16_t* low, std::uint16_t* high);
    virtual std::int32_t ReadBlockHeader(std::uint32_t* count);
    virtual std::int32_t ReadBlockTrailer();
    virtual std::int32_t SignalTimeout();
    virtual void ReadPanoramaBlock();
    virtual std::int32_t ReapplyMeasureTime();
    virtual std::int32_t ReadResult();
    virtual std::int32_t ReadWord8(std::uint32_t* word);
    virtual void Recover();
    virtual void OnWatchdog();

    // The span table's row of the current span index (the end row when
    // no row has it).
    const romdata::SpanTableRow& CurrentSpanRow() const;

    CIfPanorama* partner = nullptr;
    CDdcMailbox mailbox{*this};
    receiver::CGeneric* panoramaSink = nullptr;
    receiver::CGeneric* resultSink = nullptr;
    std::uint32_t span = 1'000'000;
    std::int32_t spanIndex = 16;
    std::uint32_t limitA = 0x200000;
    std::uint32_t limitB = 0x400000;
    std::uint8_t streamState = StreamState::hung;
    std::int32_t traceRate = 20;
    std::int32_t measureTime = 50'000;
    std::uint32_t traceMode = 3;
    std::uint8_t blockBuffer[kBlockWords * 3] = {};
    receiver::TimerHandle watchdog = receiver::kNoTimer;
    std::uint8_t resultValid = 0;
    std::uint32_t resultValue = 0;

private:
    // Recovers a hung processor, stops the stream, sends the setting and
    // restarts the stream as it was.
    template <typename Setting>
    std::int32_t WithRestart(Setting send);
    std::int32_t SendSpectraPerMeasurement();
    // Waits in the mailbox for the next block event; false at the time-out.
    bool AwaitBlock(std::int32_t timeoutMs);
};

CModule* CreateIfPanoramaDdcModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                   ModuleIdentity* identity);

}  // namespace modules
