// One frame through the encoder: preprocessing, the linear-prediction
// analysis, the short-term analysis filter with the coefficients
// interpolated between the previous frame's and this one's, and the four
// sub-segments' long-term prediction and excitation coding.

#include "application/audio/gsm_encoder.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "application/audio/gsm_arithmetic.h"
#include "application/audio/gsm_lpc_analysis.h"

namespace application {

using gsm::add;
using gsm::Long;
using gsm::multRound;
using gsm::Word;

namespace {

constexpr int kOrder = 8;
constexpr int kSubSegmentSamples = 40;

// The reflection coefficient from an interpolated log-area ratio.
Word ReflectionFromLar(Word lar) {
    const Word magnitude = gsm::absolute(lar);
    Word temp = 0;
    if (magnitude < 11059) {
        temp = static_cast<Word>(magnitude * 2);
    } else if (magnitude < 20070) {
        temp = static_cast<Word>(magnitude + 11059);
    } else {
        temp = add(static_cast<Word>(magnitude >> 2), 26112);
    }
    return lar < 0 ? static_cast<Word>(-temp) : temp;
}

}  // namespace

CGsmEncoder::CGsmEncoder() = default;

// The job's descriptor block is a buffer of the run that set it up: the
// encoder lives as long as the application, and the run's kernel takes
// the block back when the run ends. Freeing it here would reach into a
// later run's kernel, which never owned it.
CGsmEncoder::~CGsmEncoder() = default;

void CGsmEncoder::EncodeFrame(const std::int16_t* samples, GsmFrameParameters& frame) {
    Word so[kSpeechFrameSamples];
    Preprocess(samples, so);
    gsm::LpcAnalysis(so, frame.LARc.data());
    ShortTermAnalysisFilter(frame.LARc.data(), so);
    Word* dp = dp0 + kLtpHistory;
    for (std::size_t k = 0; k < kSubSegments; ++k, dp += kSubSegmentSamples) {
        LongTermPredictor(so + k * kSubSegmentSamples, dp, &frame.Nc[k], &frame.bc[k]);
        RpeEncoding(&frame.xmaxc[k], &frame.Mc[k], frame.xMc.data() + k * kPulsesPerSubSegment);
        // dp held the prediction; with the coded excitation it becomes the
        // reconstructed residual that later sub-segments predict from.
        for (int i = 0; i < kSubSegmentSamples; ++i) dp[i] = add(e[5 + i], dp[i]);
    }
    std::copy(dp0 + kSpeechFrameSamples, dp0 + kSpeechFrameSamples + kLtpHistory, dp0);
}

// Downscaling to 13 bits, offset compensation by a first-order high-pass
// filter and pre-emphasis.
void CGsmEncoder::Preprocess(const std::int16_t* samples, Word* so) {
    for (std::size_t k = 0; k < kSpeechFrameSamples; ++k) {
        const auto SO = static_cast<Word>((samples[k] >> 3) * 4);
        const auto s1 = static_cast<Word>(SO - z1);
        z1 = SO;
        gsm::Long L_s2 = gsm::Long{s1} * 32768;
        auto msp = static_cast<Word>(L_z2 >> 15);
        const auto lsp = static_cast<Word>(L_z2 - gsm::Long{msp} * 32768);
        L_s2 += multRound(lsp, 32735);
        L_z2 = gsm::addLong(gsm::Long{msp} * 32735, L_s2);
        const gsm::Long L_temp = gsm::addLong(L_z2, 16384);
        msp = multRound(mp, -28180);
        mp = static_cast<Word>(L_temp >> 15);
        so[k] = add(mp, msp);
    }
}

void CGsmEncoder::ShortTermAnalysisFilter(const std::int16_t* LARc, Word* s) {
    Word* present = LARpp[j];
    j = static_cast<Word>(j ^ 1);
    const Word* previous = LARpp[j];
    gsm::DecodeLars(LARc, present);
    // Segments of the frame with how much of the previous frame's ratios
    // they keep: 3/4, 1/2, 1/4 and none.
    struct Segment {
        int start, count;
    };
    constexpr Segment kSegments[] = {{0, 13}, {13, 14}, {27, 13}, {40, 120}};
    for (int segment = 0; segment < 4; ++segment) {
        Word rp[kOrder];
        for (int i = 0; i < kOrder; ++i) {
            const Word old = previous[i];
            const Word now = present[i];
            Word lar = now;
            if (segment == 0) {
                lar = add(add(static_cast<Word>(old >> 2), static_cast<Word>(now >> 2)), static_cast<Word>(old >> 1));
            } else if (segment == 1) {
                lar = add(static_cast<Word>(old >> 1), static_cast<Word>(now >> 1));
            } else if (segment == 2) {
                lar = add(add(static_cast<Word>(old >> 2), static_cast<Word>(now >> 2)), static_cast<Word>(now >> 1));
            }
            rp[i] = ReflectionFromLar(lar);
        }
        ShortTermFilterSegment(rp, kSegments[segment].count, s + kSegments[segment].start);
    }
}

// The lattice filter of order 8 on `count` samples, in place. The
// coefficients come from ReflectionFromLar, which never gives -32768, so
// their rounded products need no saturation.
#if defined(__SSE2__)
// The stages run side by side, one 16-bit lane each, as a wavefront: at
// step t stage i filters sample t - i, taking what stage i - 1 gave one
// step before. A lane whose sample lies outside the segment keeps its
// stage's state. The lanes' saturating add is the coding standard's add.
void CGsmEncoder::ShortTermFilterSegment(const Word* rp, std::int32_t count, Word* s) {
    static_assert(kOrder == 8, "one lane a stage");
    const __m128i coefficient = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rp));
    const __m128i stage = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i half = _mm_set1_epi32(16384);
    // a + rp * x, the product rounded.
    const auto step = [&](__m128i a, __m128i x) {
        const __m128i low = _mm_mullo_epi16(coefficient, x);
        const __m128i high = _mm_mulhi_epi16(coefficient, x);
        const __m128i first = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(low, high), half), 15);
        const __m128i last = _mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(low, high), half), 15);
        return _mm_adds_epi16(a, _mm_packs_epi32(first, last));
    };
    const auto entering = [&](std::int32_t k) { return k < count ? s[k] : Word{0}; };
    __m128i state = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
    __m128i di = _mm_set1_epi16(entering(0));
    __m128i sav = di;
    for (std::int32_t t = 0; t < count + kOrder - 1; ++t) {
        const __m128i ui = state;
        const __m128i valid = _mm_andnot_si128(_mm_cmpgt_epi16(stage, _mm_set1_epi16(static_cast<Word>(t))),
                                               _mm_cmpgt_epi16(stage, _mm_set1_epi16(static_cast<Word>(t - count))));
        state = _mm_or_si128(_mm_and_si128(valid, sav), _mm_andnot_si128(valid, state));
        const __m128i savOut = step(ui, di);
        const __m128i diOut = step(di, ui);
        if (t >= kOrder - 1) {
            s[t - (kOrder - 1)] = static_cast<Word>(static_cast<std::uint16_t>(_mm_extract_epi16(diOut, 7)));
        }
        const Word next = entering(t + 1);
        di = _mm_insert_epi16(_mm_slli_si128(diOut, 2), next, 0);
        sav = _mm_insert_epi16(_mm_slli_si128(savOut, 2), next, 0);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u), state);
}
#else
void CGsmEncoder::ShortTermFilterSegment(const Word* rp, std::int32_t count, Word* s) {
    const auto product = [](Word coefficient, Word x) {
        return static_cast<Word>((Long{coefficient} * x + 16384) >> 15);
    };
    for (std::int32_t k = 0; k < count; ++k) {
        Word di = s[k];
        Word sav = di;
        for (int i = 0; i < kOrder; ++i) {
            const Word ui = u[i];
            u[i] = sav;
            sav = add(ui, product(rp[i], di));
            di = add(di, product(rp[i], ui));
        }
        s[k] = di;
    }
}
#endif

}  // namespace application
