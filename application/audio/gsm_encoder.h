#pragma once
// The speech encoder of the remote audio: full-rate RPE-LTP speech coding
// of 160-sample frames (20 ms of 8000 samples per second) into the 76
// parameters of 260 bits, and the packing of two coded frames into one
// 65-byte block. The arithmetic follows the coding standard's fixed-point
// encoder step for step, with one exception: the long-term predictor's
// cross-correlation over the 81 lags runs as a correlation job on the
// communication processor's second signal-processing channel, which keeps
// 16 bits per lag, so that lag and gain may differ from a bit-exact
// encoder's where two lags differ only in the low part of their
// correlation.
//
// Used only from the application's process.

#include <array>
#include <cstdint>

#include "modules/cpm_dsp/cpm_dsp.h"

namespace application {

inline constexpr std::size_t kSpeechFrameSamples = 160;
inline constexpr std::size_t kSpeechPairBytes = 65;
inline constexpr std::size_t kSubSegments = 4;
inline constexpr std::size_t kPulsesPerSubSegment = 13;

// The parameters of one coded frame; the per-sub-segment ones in
// sub-segment order.
struct GsmFrameParameters {
    std::array<std::int16_t, 8> LARc{};
    std::array<std::int16_t, kSubSegments> Nc{};
    std::array<std::int16_t, kSubSegments> bc{};
    std::array<std::int16_t, kSubSegments> Mc{};
    std::array<std::int16_t, kSubSegments> xmaxc{};
    std::array<std::int16_t, kSubSegments * kPulsesPerSubSegment> xMc{};
};

class CGsmEncoder {
public:
    static constexpr std::int32_t kDspChannel = 1;  // DSP2
    static constexpr std::int32_t kLtpWindow = 40;
    static constexpr std::int32_t kLtpHistory = 120;

    // The coding standard's reset state.
    CGsmEncoder();
    virtual ~CGsmEncoder();
    CGsmEncoder(const CGsmEncoder&) = delete;
    CGsmEncoder& operator=(const CGsmEncoder&) = delete;

    // Binds the correlation job to DSP2 with its completion reaching the
    // calling process; once, after construction.
    void SetUpDsp();
    void EncodeFrame(const std::int16_t* samples, GsmFrameParameters& frame);
    // Frame A of a block: bytes 0 to 31 and the low half of byte 32.
    static void PackFirstFrame(std::uint8_t* block, const GsmFrameParameters& frame);
    // Frame B: the high half of byte 32 (ORed in) and bytes 33 to 64.
    static void PackSecondFrame(std::uint8_t* block, const GsmFrameParameters& frame);

    modules::FunctionDescriptor* job() const { return job_; }

private:
    void Preprocess(const std::int16_t* samples, std::int16_t* so);
    void ShortTermAnalysisFilter(const std::int16_t* LARc, std::int16_t* s);
    void ShortTermFilterSegment(const std::int16_t* rp, std::int32_t count, std::int16_t* s);
    // The long-term predictor of one sub-segment: d are its 40 short-term
    // residual samples, dp its place in the reconstructed history.
    void LongTermPredictor(const std::int16_t* d, std::int16_t* dp, std::int16_t* Nc, std::int16_t* bc);
    void LtpParameters(const std::int16_t* d, const std::int16_t* dp, std::int16_t* Nc, std::int16_t* bc);
    // The correlations of wt with the history for the lags 120 down to 40.
    void Correlate(const std::int16_t* wt, const std::int16_t* history, std::int16_t* results);
    void RpeEncoding(std::int16_t* xmaxc, std::int16_t* Mc, std::int16_t* xMc);

    std::int16_t dp0[280]{};
    std::int16_t z1 = 0;
    std::int32_t L_z2 = 0;
    std::int16_t mp = 0;
    std::int16_t u[8]{};
    std::int16_t LARpp[2][8]{};
    std::int16_t j = 0;
    std::int16_t e[50]{};
    modules::CCpmDsp dsp;
    modules::FunctionDescriptor* job_ = nullptr;
    void* jobBlock_ = nullptr;
    std::uint32_t coefficientBuffer = 0;
    std::uint32_t resultBuffer = 0;
};

}  // namespace application
