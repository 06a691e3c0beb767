#include "application/audio/gsm_lpc_analysis.h"

#include <array>

#include "application/audio/gsm_arithmetic.h"

namespace application::gsm {
namespace {

constexpr int kFrame = 160;
constexpr int kOrder = 8;

// Per log-area ratio: the quantizer's factor A and offset B, the smallest
// and largest code before the offset, and the decoder's 1/A.
struct LarCoding {
    Word a, b, mic, mac, inverseA;
};
constexpr std::array<LarCoding, kOrder> kLarCoding{{
    {20480, 0, -32, 31, 13107},
    {20480, 0, -32, 31, 13107},
    {20480, 2048, -16, 15, 13107},
    {20480, -2560, -16, 15, 13107},
    {13964, 94, -8, 7, 19223},
    {15360, -1792, -8, 7, 17476},
    {8534, -341, -4, 3, 31454},
    {9036, -1144, -4, 3, 29708},
}};

// The autocorrelation of lags 0 to 8, on s scaled down so that the sums
// cannot overflow, and s put back to its scale afterwards.
void Autocorrelation(Word* s, Long* L_ACF) {
    Word smax = 0;
    for (int k = 0; k < kFrame; ++k) smax = std::max(smax, absolute(s[k]));
    const Word scalauto = smax == 0 ? Word{0} : static_cast<Word>(4 - normalizingShift(Long{smax} << 16));
    if (scalauto > 0) {
        const auto factor = static_cast<Word>(16384 >> (scalauto - 1));
        for (int k = 0; k < kFrame; ++k) s[k] = multRound(s[k], factor);
    }
    // Scaled, no sample exceeds 2^11 in magnitude: no doubled product
    // exceeds 2^23 and no sum of 160 of them leaves 31 bits, so the sums
    // need no saturation and may be taken in any order.
    for (int k = 0; k <= kOrder; ++k) {
        Long sum = 0;
        for (int i = k; i < kFrame; ++i) sum += Long{s[i]} * s[i - k];
        L_ACF[k] = sum * 2;
    }
    if (scalauto > 0) {
        for (int k = 0; k < kFrame; ++k) s[k] = static_cast<Word>(s[k] * (1 << scalauto));
    }
}

void ReflectionCoefficients(const Long* L_ACF, Word* r) {
    std::fill(r, r + kOrder, Word{0});
    if (L_ACF[0] == 0) return;
    const Word shift = normalizingShift(L_ACF[0]);
    Word ACF[kOrder + 1];
    for (int k = 0; k <= kOrder; ++k) ACF[k] = static_cast<Word>(shiftLeft(L_ACF[k], shift) >> 16);
    Word P[kOrder + 1];
    Word K[kOrder + 1];
    for (int i = 0; i <= kOrder; ++i) {
        P[i] = ACF[i];
        K[i] = ACF[i];
    }
    for (int n = 1; n <= kOrder; ++n) {
        const Word magnitude = absolute(P[1]);
        if (P[0] < magnitude) return;  // the remaining coefficients stay 0
        Word rn = divide(magnitude, P[0]);
        if (P[1] > 0) rn = static_cast<Word>(-rn);
        r[n - 1] = rn;
        if (n == kOrder) return;
        P[0] = add(P[0], multRound(P[1], rn));
        for (int m = 1; m <= kOrder - n; ++m) {
            const Word next = P[m + 1];
            P[m] = add(next, multRound(K[m], rn));
            K[m] = add(K[m], multRound(next, rn));
        }
    }
}

// The piecewise-linear approximation of the log-area ratio.
Word LogAreaRatio(Word r) {
    Word temp = absolute(r);
    if (temp < 22118) {
        temp = static_cast<Word>(temp >> 1);
    } else if (temp < 31130) {
        temp = static_cast<Word>(temp - 11059);
    } else {
        temp = static_cast<Word>((temp - 26112) * 4);
    }
    return r < 0 ? static_cast<Word>(-temp) : temp;
}

Word QuantizeLar(Word lar, const LarCoding& c) {
    Word temp = mult(c.a, lar);
    temp = add(temp, c.b);
    temp = add(temp, 256);
    temp = static_cast<Word>(temp >> 9);
    if (temp > c.mac) return static_cast<Word>(c.mac - c.mic);
    if (temp < c.mic) return 0;
    return static_cast<Word>(temp - c.mic);
}

}  // namespace

void LpcAnalysis(Word* s, Word* LARc) {
    Long L_ACF[kOrder + 1];
    Autocorrelation(s, L_ACF);
    Word r[kOrder];
    ReflectionCoefficients(L_ACF, r);
    for (int i = 0; i < kOrder; ++i) LARc[i] = QuantizeLar(LogAreaRatio(r[i]), kLarCoding[i]);
}

void DecodeLars(const Word* LARc, Word* LARpp) {
    for (int i = 0; i < kOrder; ++i) {
        const LarCoding& c = kLarCoding[i];
        Word temp = static_cast<Word>(add(LARc[i], c.mic) * 1024);
        temp = sub(temp, static_cast<Word>(c.b * 2));
        temp = multRound(c.inverseA, temp);
        LARpp[i] = add(temp, temp);
    }
}

}  // namespace application::gsm
