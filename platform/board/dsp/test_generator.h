#pragma once
// The PRESELECTOR's test generator: a comb of unmodulated lines every
// 8 MHz, which test switch A couples into the receiver's input, where the
// antenna's signal is; from there the lines take the whole signal path,
// the preselector's filters and attenuator included, like any carrier at
// the antenna. A sound generator gives every line the same level; a rack
// can describe a faulty one:
//
//   test-generator
//     level 35 dBuV                       # each line at the receiver input
//     weaker 10 dB from 2000 MHz to 3 GHz # lines in a range that fall short
//     weaker 8 dB at 512 MHz              # one line that falls short
//   end
//
// Frequencies take Hz, kHz, MHz or GHz; numbers may have decimals.

#include <cstdint>
#include <vector>

#include "platform/board/dsp/signal_scene.h"

namespace board {

class TokenReader;

struct TestGeneratorDescription {
    struct Shortfall {
        double fromHz;
        double toHz;
        double db;
    };
    double levelDbuv = 35;
    double spacingHz = 8e6;
    std::vector<Shortfall> shortfalls;
};

// Reads the statements of a `test-generator` block up to its `end`.
TestGeneratorDescription readTestGenerator(TokenReader& reader);

class TestGenerator {
public:
    explicit TestGenerator(TestGeneratorDescription description = {}) : description_(std::move(description)) {}

    void switchOn(bool on) { on_ = on; }
    bool isOn() const { return on_; }
    // The lines within `halfWidthHz` of `centreHz`; none while it is off.
    std::vector<Carrier> linesNear(double centreHz, double halfWidthHz) const;
    // The level of the line at `frequencyHz` (dBuV at the receiver input).
    double lineLevel(double frequencyHz) const;

private:
    TestGeneratorDescription description_;
    bool on_ = false;
};

}  // namespace board
