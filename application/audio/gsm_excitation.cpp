// Per sub-segment of 40 samples: the long-term predictor (lag and gain
// from the cross-correlation with the reconstructed history, computed by
// the communication processor's correlation job) and the regular-pulse
// excitation (weighting filter, grid selection, block-adaptive quantizing
// of the 13 pulses and their reconstruction).

#include <algorithm>
#include <array>

#include "application/audio/gsm_arithmetic.h"
#include "application/audio/gsm_encoder.h"
#include "modules/board/board_access.h"
#include "platform/byteorder/byte_order.h"

namespace application {

using gsm::add;
using gsm::Long;
using gsm::mult;
using gsm::multRound;
using gsm::Word;

namespace {

constexpr int kSamples = CGsmEncoder::kLtpWindow;
constexpr int kLags = CGsmEncoder::kLtpHistory - CGsmEncoder::kLtpWindow + 1;
constexpr Word kShortestLag = 40;
// Where the correlation job's buffers appear to the communication
// processor: the low 16 bits of the processor address plus this.
constexpr std::uint32_t kCpmAddressOffset = 0xE000;
constexpr std::size_t kCoefficientPointer = 6;
constexpr std::size_t kPointerPair = 10;

// Decision levels and quantized values of the LTP gain.
constexpr std::array<Word, 4> kGainDecision{6554, 16384, 26214, 32767};
constexpr std::array<Word, 4> kGainLevels{3277, 11469, 21299, 32767};
// The weighting filter's impulse response.
constexpr std::array<Word, 11> kWeighting{-134, -374, 0, 2054, 5741, 8192, 5741, 2054, 0, -374, -134};
// Normalized inverse mantissas and mantissas of the pulse quantizer.
constexpr std::array<Word, 8> kInverseMantissa{29128, 26215, 23832, 21846, 20165, 18725, 17476, 16384};
constexpr std::array<Word, 8> kMantissa{18431, 20479, 22527, 24575, 26623, 28671, 30719, 32767};

std::uint16_t cpmOffsetOf(std::uint32_t processorAddress) {
    return static_cast<std::uint16_t>((processorAddress + kCpmAddressOffset) & 0xFFFF);
}

// The exponent and mantissa (0 to 7) of a coded block maximum.
void ExponentAndMantissa(Word xmaxc, Word* exponent, Word* mantissa) {
    Word exp = 0;
    if (xmaxc > 15) exp = static_cast<Word>((xmaxc >> 3) - 1);
    Word mant = static_cast<Word>(xmaxc - exp * 8);
    if (mant == 0) {
        exp = -4;
        mant = 7;
    } else {
        while (mant <= 7) {
            mant = static_cast<Word>(mant * 2 + 1);
            --exp;
        }
        mant = static_cast<Word>(mant - 8);
    }
    *exponent = exp;
    *mantissa = mant;
}

}  // namespace

void CGsmEncoder::SetUpDsp() {
    dsp.AttachInterrupt();
    // Without room for the job the correlations count as 0: no long-term
    // prediction, rather than a run over descriptors never filled in.
    void* block = nullptr;
    if (dsp.SetUpCorrelationJob(kLtpWindow, kLtpHistory, &job_, &block) != 0) {
        job_ = nullptr;
        return;
    }
    dsp.InitDsp(kDspChannel, job_);
    const std::uint32_t pair = byteorder::load_be16(job_->bytes + kPointerPair);
    coefficientBuffer = modules::kDualPortRam + byteorder::load_be16(job_->bytes + kCoefficientPointer);
    resultBuffer = modules::kDualPortRam + modules::BoardBus().read16(modules::kDualPortRam + pair + 2);
}

// Before each run the job is pointed at its coefficient and result
// buffers again, so that the results lie where they are read whatever an
// earlier run left in the pointers. The descriptors are read by the
// communication processor from where they were pinned, with no data cache
// in between.
void CGsmEncoder::Correlate(const Word* wt, const Word* history, Word* results) {
    std::fill(results, results + kLags, Word{0});
    if (job_ == nullptr) return;
    for (modules::FunctionDescriptor* d = job_;; ++d) {
        byteorder::store_be16(d->bytes + kCoefficientPointer, cpmOffsetOf(coefficientBuffer));
        if ((d->bytes[0] & 0x80) != 0) break;
    }
    const std::uint32_t pair = byteorder::load_be16(job_->bytes + kPointerPair);
    modules::BoardBus().write16(modules::kDualPortRam + pair + 2, cpmOffsetOf(resultBuffer));
    dsp.RunCorrelation(kDspChannel, wt, history, job_);
    std::array<std::uint16_t, kLags> words;
    modules::BoardBus().readBlock16(resultBuffer, words.data(), words.size());
    std::transform(words.begin(), words.end(), results, [](std::uint16_t word) { return static_cast<Word>(word); });
}

void CGsmEncoder::LongTermPredictor(const Word* d, Word* dp, Word* Nc, Word* bc) {
    LtpParameters(d, dp, Nc, bc);
    const Word bp = kGainLevels[static_cast<std::size_t>(*bc)];
    for (int k = 0; k < kSamples; ++k) {
        // dp[k] is not reconstructed yet: it takes the prediction.
        dp[k] = multRound(bp, dp[k - *Nc]);
        e[5 + k] = gsm::sub(d[k], dp[k]);
    }
}

void CGsmEncoder::LtpParameters(const Word* d, const Word* dp, Word* Nc, Word* bc) {
    Word dmax = 0;
    for (int k = 0; k < kSamples; ++k) dmax = std::max(dmax, gsm::absolute(d[k]));
    const Word shift = dmax == 0 ? Word{0} : gsm::normalizingShift(Long{dmax} << 16);
    const Word scal = shift > 6 ? Word{0} : static_cast<Word>(6 - shift);
    Word wt[kSamples];
    for (int k = 0; k < kSamples; ++k) wt[k] = static_cast<Word>(d[k] >> scal);

    Word results[kLags];
    Correlate(wt, dp - kLtpHistory, results);
    // Result j belongs to lag 120 - j: rising lags, the first largest wins.
    Word best = 0;
    Word lag = kShortestLag;
    for (int i = kLags - 1; i >= 0; --i) {
        if (results[i] > best) {
            best = results[i];
            lag = static_cast<Word>(kLtpHistory - i);
        }
    }
    *Nc = lag;
    const Long L_max = (Long{best} * 65536) >> (6 - scal);

    // No sample shifted by 3 exceeds 2^12 in magnitude, so the 40 doubled
    // squares sum without saturation.
    Long L_power = 0;
    for (int k = 0; k < kSamples; ++k) {
        const auto temp = static_cast<Word>(dp[k - lag] >> 3);
        L_power += Long{temp} * temp;
    }
    L_power *= 2;
    if (L_max <= 0) {
        *bc = 0;
        return;
    }
    if (L_max >= L_power) {
        *bc = 3;
        return;
    }
    const Word temp = gsm::normalizingShift(L_power);
    const auto R = static_cast<Word>(gsm::shiftLeft(L_max, temp) >> 16);
    const auto S = static_cast<Word>(gsm::shiftLeft(L_power, temp) >> 16);
    Word gain = 0;
    while (gain < 3 && R > mult(S, kGainDecision[static_cast<std::size_t>(gain)])) ++gain;
    *bc = gain;
}

void CGsmEncoder::RpeEncoding(Word* xmaxc, Word* Mc, Word* xMc) {
    // Weighting filter over e[-5..44] (the margins stay zero).
    Word x[kSamples];
    for (int k = 0; k < kSamples; ++k) {
        Long sum = 4096;
        for (int i = 0; i < 11; ++i) sum += Long{e[k + i]} * kWeighting[static_cast<std::size_t>(i)];
        x[k] = gsm::saturate(sum >> 13);
    }
    // The grid of 13 pulses with the most energy.
    Long most = 0;
    Word grid = 0;
    // No sample shifted by 2 exceeds 2^13 in magnitude, so the 13 doubled
    // squares sum without saturation.
    for (Word m = 0; m < 4; ++m) {
        Long energy = 0;
        for (int i = 0; i < 13; ++i) {
            const auto temp = static_cast<Word>(x[m + 3 * i] >> 2);
            energy += Long{temp} * temp;
        }
        energy *= 2;
        if (energy > most) {
            grid = m;
            most = energy;
        }
    }
    *Mc = grid;
    Word xM[13];
    Word xmax = 0;
    for (int i = 0; i < 13; ++i) {
        xM[i] = x[grid + 3 * i];
        xmax = std::max(xmax, gsm::absolute(xM[i]));
    }
    // The block maximum coded as 3 bits of exponent and 3 of mantissa.
    Word exp = 0;
    Word temp = static_cast<Word>(xmax >> 9);
    bool reached = false;
    for (int i = 0; i < 6; ++i) {
        reached = reached || temp <= 0;
        temp = static_cast<Word>(temp >> 1);
        if (!reached) ++exp;
    }
    *xmaxc = add(static_cast<Word>(xmax >> (exp + 5)), static_cast<Word>(exp * 8));
    Word mant = 0;
    ExponentAndMantissa(*xmaxc, &exp, &mant);
    // The pulses scaled by the inverse of the decoded maximum: 3 bits each.
    const int up = 6 - exp;
    const Word inverse = kInverseMantissa[static_cast<std::size_t>(mant)];
    for (int i = 0; i < 13; ++i) {
        const auto scaled = static_cast<Word>(xM[i] * (1 << up));
        xMc[i] = static_cast<Word>((mult(scaled, inverse) >> 12) + 4);
    }
    // Their reconstruction on the grid, as the decoder will see them.
    const Word factor = kMantissa[static_cast<std::size_t>(mant)];
    const int down = 6 - exp;
    const Word rounding = down >= 1 ? static_cast<Word>(1 << (down - 1)) : Word{0};
    std::fill(e + 5, e + 5 + kSamples, Word{0});
    for (int i = 0; i < 13; ++i) {
        const auto pulse = static_cast<Word>((xMc[i] * 2 - 7) * 4096);
        e[5 + grid + 3 * i] = static_cast<Word>(add(multRound(factor, pulse), rounding) >> down);
    }
}

}  // namespace application
