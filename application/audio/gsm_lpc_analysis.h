#pragma once
// The linear-prediction analysis of one 160-sample frame: autocorrelation
// with dynamic scaling, reflection coefficients by the Schur recursion,
// their log-area ratios and the coded ratios LARc (6, 6, 5, 5, 4, 4, 3 and
// 3 bits), and the decoding of LARc that the encoder's own short-term
// filter uses.

#include <cstdint>

namespace application::gsm {

// Leaves s rescaled as the analysis leaves it (low bits may be lost).
void LpcAnalysis(std::int16_t* s, std::int16_t* LARc);
void DecodeLars(const std::int16_t* LARc, std::int16_t* LARpp);

}  // namespace application::gsm
