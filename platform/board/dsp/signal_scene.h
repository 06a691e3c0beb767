#pragma once
// The signal scene: what is at the antenna. A scene is a noise floor and a
// list of carriers, read from a text description:
//
//   noise -10 dBuV in 1 kHz        # the noise floor, measured in that bandwidth
//   seed 7                         # the noise generator's start (default 1)
//   carrier 100 MHz level 70 dBuV bandwidth 150 kHz fm 50 kHz tone 1 kHz
//   carrier 6.075 MHz level 50 dBuV bandwidth 9 kHz am 60 % tone 1 kHz
//   carrier 7.02 MHz level 25 dBuV cw keyed 200 ms 300 ms
//
// A carrier is a frequency with a level (dBuV at the antenna input) and,
// optionally: the bandwidth its power is spread over (none: a single
// line); one modulation (am DEPTH %, fm DEVIATION Hz, pm DEVIATION rad,
// or cw); the modulating tone (1 kHz unless given); and keying (on for
// the first time, off for the second, repeating from time 0). Frequencies
// take Hz, kHz, MHz or GHz, times ms or s. Numbers may have decimals.
// Comments run from # to the end of the line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace board {

enum class Modulation : std::uint8_t { none, am, fm, pm, cw };

struct Carrier {
    double frequencyHz = 0;
    double levelDbuv = 0;
    double bandwidthHz = 0;
    Modulation modulation = Modulation::none;
    double depth = 0;      // AM: 0 to 1
    double deviation = 0;  // FM: Hz; PM: radians
    double toneHz = 1000;
    double onUs = 0;  // keyed when both times are above 0
    double offUs = 0;

    // Whether the carrier is keyed on at `timeUs` of the virtual clock.
    bool onAt(std::uint64_t timeUs) const;
};

struct SignalScene {
    double noiseDbuv = -10;
    double noiseBandwidthHz = 1000;
    std::uint32_t seed = 1;
    std::vector<Carrier> carriers;
};

class TokenReader;

// The quantities of a description: a number with decimals; a frequency
// with its unit (Hz, kHz, MHz, GHz), answered in Hz; a level in dBuV.
double takeValue(TokenReader& reader);
double takeFrequency(TokenReader& reader);
double takeLevel(TokenReader& reader);

// Throws DescriptionError (with the line) for a scene it cannot read.
SignalScene readScene(std::string_view text);
// Reads the file; throws std::runtime_error when it cannot be read.
SignalScene readSceneFile(const std::string& path);

}  // namespace board
