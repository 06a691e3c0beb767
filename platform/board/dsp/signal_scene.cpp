/*
 * Parses the text of a signal scene by recursive descent: readScene picks a statement by its first
 * word, readCarrier and readModulation take what belongs to a carrier, and the quantity helpers
 * scale a number by its unit. They share one TokenReader, so the order of the calls is the
 * grammar. Bad input ends in reader.fail, which does not return.
 */
#include "platform/board/dsp/signal_scene.h"

#include <charconv>
#include <cmath>

#include "platform/board/rack/text_tokens.h"

namespace board {
namespace {

struct Unit {
    std::string_view name;
    double factor;
};

constexpr Unit kFrequencyUnits[] = {{"Hz", 1}, {"kHz", 1e3}, {"MHz", 1e6}, {"GHz", 1e9}};
constexpr Unit kTimeUnits[] = {{"ms", 1e3}, {"s", 1e6}};
constexpr Unit kLevelUnits[] = {{"dBuV", 1}};
constexpr Unit kPercent[] = {{"%", 0.01}};
constexpr Unit kRadians[] = {{"rad", 1}};

}  // namespace

double takeValue(TokenReader& reader) {
    const Token token = reader.take();
    double value = 0;
    const char* first = token.text.data();
    const char* last = first + token.text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // The token must be a number to its last character, so 12x is refused; the finite test is
    // needed because from_chars also reads inf and nan.
    if (error != std::errc{} || end != last || !std::isfinite(value)) reader.fail("a number, not " + token.text);
    return value;
}

namespace {

template <std::size_t N>
double takeQuantity(TokenReader& reader, const Unit (&units)[N]) {
    // The unit is a token of its own and must match a name in the table exactly, case included:
    // 150 kHz gives 150 * 1e3 = 150000.
    const double value = takeValue(reader);
    const Token unit = reader.take();
    for (const Unit& known : units) {
        if (unit.text == known.name) return value * known.factor;
    }
    reader.fail("unknown unit " + unit.text);
}

}  // namespace

double takeFrequency(TokenReader& reader) { return takeQuantity(reader, kFrequencyUnits); }
double takeLevel(TokenReader& reader) { return takeQuantity(reader, kLevelUnits); }

namespace {

double takePositive(double value, TokenReader& reader, const char* what) {
    if (value <= 0) reader.fail(std::string(what) + " must be above 0");
    return value;
}

void readModulation(TokenReader& reader, Carrier& carrier) {
    if (reader.accept("am")) {
        carrier.modulation = Modulation::am;
        carrier.depth = takeQuantity(reader, kPercent);
        if (carrier.depth < 0 || carrier.depth > 1) reader.fail("an AM depth is 0 to 100 %");
    } else if (reader.accept("fm")) {
        carrier.modulation = Modulation::fm;
        carrier.deviation = takeQuantity(reader, kFrequencyUnits);
    } else if (reader.accept("pm")) {
        carrier.modulation = Modulation::pm;
        carrier.deviation = takeQuantity(reader, kRadians);
    } else {
        // A word that matched no carrier option ends up here, so an unknown option is reported as
        // a missing cw.
        reader.expect("cw");
        carrier.modulation = Modulation::cw;
    }
}

Carrier readCarrier(TokenReader& reader) {
    Carrier carrier;
    carrier.frequencyHz = takePositive(takeQuantity(reader, kFrequencyUnits), reader, "a frequency");
    reader.expect("level");
    carrier.levelDbuv = takeQuantity(reader, kLevelUnits);
    // Options come in free order until a word that starts a statement of readScene. A statement
    // added there must be added here too, or it would be taken for a modulation and refused.
    while (!reader.atEnd() && reader.peek() != "carrier" && reader.peek() != "noise" && reader.peek() != "seed") {
        if (reader.accept("bandwidth")) {
            carrier.bandwidthHz = takeQuantity(reader, kFrequencyUnits);
            if (carrier.bandwidthHz < 0) reader.fail("a bandwidth is not negative");
        } else if (reader.accept("tone")) {
            carrier.toneHz = takePositive(takeQuantity(reader, kFrequencyUnits), reader, "a tone");
        } else if (reader.accept("keyed")) {
            carrier.onUs = takePositive(takeQuantity(reader, kTimeUnits), reader, "a keying time");
            carrier.offUs = takePositive(takeQuantity(reader, kTimeUnits), reader, "a keying time");
        } else {
            readModulation(reader, carrier);
        }
    }
    return carrier;
}

}  // namespace

bool Carrier::onAt(std::uint64_t timeUs) const {
    // Without both times there is no keying; leaving here also keeps fmod from a zero period.
    if (onUs <= 0 || offUs <= 0) return true;
    // With 200 ms on and 300 ms off the period is 500000 us: time 1650000 leaves 150000 and is on,
    // 1250000 leaves 250000 and is off.
    return std::fmod(static_cast<double>(timeUs), onUs + offUs) < onUs;
}

SignalScene readScene(std::string_view text) {
    TokenReader reader(text);
    SignalScene scene;
    // A repeated noise or seed replaces the earlier one, while carriers add up in text order.
    while (!reader.atEnd()) {
        if (reader.accept("noise")) {
            scene.noiseDbuv = takeQuantity(reader, kLevelUnits);
            reader.expect("in");
            scene.noiseBandwidthHz = takePositive(takeQuantity(reader, kFrequencyUnits), reader, "a bandwidth");
        } else if (reader.accept("seed")) {
            scene.seed = static_cast<std::uint32_t>(reader.takeNumber());
        } else if (reader.accept("carrier")) {
            scene.carriers.push_back(readCarrier(reader));
        } else {
            reader.fail("unknown statement " + reader.take().text);
        }
    }
    return scene;
}

SignalScene readSceneFile(const std::string& path) {
    return readDescriptionFile(path, "signal scene", [](std::string_view text) { return readScene(text); });
}

}  // namespace board
