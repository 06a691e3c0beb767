/*
 * Reads the description of a comb of spectral lines and computes those that fall into a band, as
 * unkeyed Carriers. readTestGenerator fills the description; linesNear steps through the comb and
 * takes the strength of a line from lineLevel.
 */
#include "platform/board/dsp/test_generator.h"

#include <cmath>

#include "platform/board/rack/text_tokens.h"

namespace board {

TestGeneratorDescription readTestGenerator(TokenReader& reader) {
    TestGeneratorDescription description;
    while (!reader.accept("end")) {
        if (reader.accept("level")) {
            description.levelDbuv = takeLevel(reader);
        } else if (reader.accept("weaker")) {
            TestGeneratorDescription::Shortfall shortfall{};
            shortfall.db = takeValue(reader);
            reader.expect("dB");
            if (reader.accept("at")) {
                // A single line is a range with equal ends, which passes the check below and
                // matches in lineLevel only at exactly that frequency.
                shortfall.fromHz = shortfall.toHz = takeFrequency(reader);
            } else {
                reader.expect("from");
                shortfall.fromHz = takeFrequency(reader);
                reader.expect("to");
                shortfall.toHz = takeFrequency(reader);
            }
            if (shortfall.toHz < shortfall.fromHz) reader.fail("a range ends above its start");
            description.shortfalls.push_back(shortfall);
        } else {
            reader.fail("unknown test-generator statement " + reader.take().text);
        }
    }
    return description;
}

double TestGenerator::lineLevel(double frequencyHz) const {
    double level = description_.levelDbuv;
    for (const TestGeneratorDescription::Shortfall& shortfall : description_.shortfalls) {
        // Both ends count, and overlapping ranges add up: 35 dBuV under shortfalls of 10 and 8 dB
        // gives 17.
        if (frequencyHz >= shortfall.fromHz && frequencyHz <= shortfall.toHz) level -= shortfall.db;
    }
    return level;
}

std::vector<Carrier> TestGenerator::linesNear(double centreHz, double halfWidthHz) const {
    std::vector<Carrier> lines;
    if (!on_) return lines;
    const double spacing = description_.spacingHz;
    // Lines are numbered from 1, so none lies at 0 Hz. For 100 MHz and a half width of 10 MHz, 90
    // / 8 = 11.25 rounds up to 12, giving 96 and 104 MHz; 112 lies outside.
    const double first = std::max(1.0, std::ceil((centreHz - halfWidthHz) / spacing));
    for (double n = first; n * spacing <= centreHz + halfWidthHz; ++n) {
        Carrier line;
        line.frequencyHz = n * spacing;
        line.levelDbuv = lineLevel(line.frequencyHz);
        lines.push_back(line);
    }
    return lines;
}

}  // namespace board
