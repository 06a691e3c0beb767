// The value processes of measured parameters: driven by a control process,
// they fill their parameter with generated values (sub-instance 0) and
// report them (sub-instance 1). Scratch word 0 counts the generate events
// (0 to 12000); the mode's bits 0-1 say on how many of them values are
// written.

#include <array>
#include <cmath>
#include <cstdint>

#include "paramdb/processes/prcsim_store.h"
#include "paramdb/processes/prcsimlib.h"
#include "paramdb/processes/prcsimlib_body.h"

namespace paramdb {

using kernel::Result;

namespace {

using namespace body;

constexpr std::size_t kStepWord = 0;
constexpr std::uint32_t kLastStep = 12000;
// Indexed by mode bits 0-1: the value 2 gives 10, so values are written on steps 10, 20, 30 and so
// on.
constexpr std::array<std::uint32_t, 4> kPeriods{1, 2, 10, 600};

constexpr std::uint16_t kGenerate = 0;
constexpr std::uint16_t kReport = 1;

constexpr std::uint16_t kGenerationBufferBytes = 4000;
// Shared by all processes of this file, so each generation overwrites the last one. The values
// must be handed to the store before another process generates.
std::array<std::uint8_t, kGenerationBufferBytes> generationBuffer{};

// Generators (mode bits 2-3) and the variants of the wave (bits 8-9).
enum Generator : std::uint16_t { kRandom = 0, kWave = 1, kRamp = 2 };
constexpr std::uint16_t kSineVariant = 0x000;
constexpr std::uint16_t kRampVariant = 0x100;
constexpr std::uint16_t kGeneratorOptionBits = 0x00F0;
constexpr std::uint16_t kVariantBits = 0x0300;

// Time steps per cycle of the wave and the ramp over time.
constexpr std::uint32_t kStepsPerCycle = 20;
constexpr double kTwoPi = 6.283185308;

// The platform's classic pseudo-random generator, giving 0 to 32767.
constexpr std::uint32_t kRandomMax = 32767;
// One sequence serves every parameter and starts from 1, so the values drawn repeat from one
// program start to the next in the same order of calls.
std::uint32_t randomSeed = 1;

// Unsigned arithmetic wraps at 32 bits by design. The low 16 bits are dropped and 15 of the rest
// kept: seed 1 becomes 1103527590, which gives 16838.
std::uint32_t nextRandom() {
    randomSeed = randomSeed * 1103515245u + 12345u;
    return (randomSeed / 65536u) % (kRandomMax + 1);
}

struct Generation {
    std::uint16_t count;
    double low;
    double high;
    std::uint32_t time;
    Generator generator;
    std::uint16_t variant;
};

// Runs from 0 to 0.95 and starts over: time 25 leaves 5 of 20 steps, which is 0.25.
double timeFraction(std::uint32_t time) {
    return static_cast<double>(time % kStepsPerCycle) / static_cast<double>(kStepsPerCycle);
}

// The count must not be 0, as the place is divided by it; prcsimlib_generateValues keeps to this
// because its loop does not run for a count of 0.
double valueAt(const Generation& g, std::uint16_t element) {
    const double range = g.high - g.low;
    const double place = static_cast<double>(element % g.count) / static_cast<double>(g.count);
    switch (g.generator) {
    case kRandom:
        // Each element draws its own number, and both limits can occur: 0 gives the low one, 32767
        // the high one.
        return g.low + range * static_cast<double>(nextRandom()) / kRandomMax;
    case kWave:
        if (g.variant == kRampVariant) {
            // A ramp over the elements that ignores time: four elements between 0 and 100 get 0,
            // 25, 50 and 75.
            return g.low + range * place;
        }
        // One full sine lies across the elements and moves to higher ones as time passes. The sine
        // is shifted and halved to lie between 0 and 1: between 0 and 100, element 1 of 4 gets 100
        // at time 0 and 50 at time 5.
        return g.low + range * (std::sin(kTwoPi * (place - timeFraction(g.time))) + 1) / 2;
    default:
        // All elements get the same value, which climbs with time and falls back to the low limit
        // every 20 steps.
        return g.low + range * timeFraction(g.time);
    }
}

// Mode 0x0104, for example, gives generator 1 and variant 0x100, the wave as a ramp. Generator 3
// has no enumerator and ends in the default case. The option and variant bits are tested for the
// wave only.
Result chooseGenerator(std::uint16_t mode, Generation& g) {
    g.generator = static_cast<Generator>((mode >> 2) & 0x3);
    g.variant = mode & kVariantBits;
    switch (g.generator) {
    case kRandom:
    case kRamp:
        return kernel::kDone;
    case kWave:
        if ((mode & kGeneratorOptionBits) != 0) {
            return BodyCode::badGenerator;
        }
        return g.variant == kSineVariant || g.variant == kRampVariant ? kernel::kDone
                                                                       : Result{BodyCode::badWaveVariant};
    default:
        return BodyCode::badGenerator;
    }
}

Result generate(const ProcessSettings* settings, Scratch& scratch) {
    std::uint32_t step = scratchWord(scratch, kStepWord) + 1;
    if (step > kLastStep) {
        step = 0;
    }
    // Stored before the period is tested, so events that write nothing, or fail later, are counted
    // too.
    setScratchWord(scratch, kStepWord, step);
    const std::uint32_t period = kPeriods[settings->mode & 0x3];
    if (step % period != 0) {
        return kernel::kDone;
    }
    ParameterReference reference{};
    if (const Result failure = store::getReference(settings->parameter, &reference); kernel::isFailure(failure)) {
        return failure;
    }
    // The time counts writes, not events: with period 10, step 250 gives time 25. A cycle of the
    // wave therefore takes 20 writes whatever the period.
    if (const Result failure =
            prcsimlib_generateValues(reference.elementCount, reference.valueType, generationBuffer.data(),
                                     kGenerationBufferBytes, settings->mode, settings->lowLimit,
                                     settings->highLimit, step / period);
        failure != kernel::kDone) {
        return failure;
    }
    ValueDescriptor change{0,       reference.elementCount,  nullptr,
                           generationBuffer.data(), kGenerationBufferBytes,
                           ChangeFlag::store | ChangeFlag::save};
    const Result answer = store::changeValue(settings->parameter, &change);
    // Any answer short of a failure becomes kDone, because simulate ends the event normally only
    // on kDone.
    return kernel::isFailure(answer) ? answer : kernel::kDone;
}

// Passes no data, only the order to write and show all elements; the step count stays as it is.
Result reportValues(const ProcessSettings* settings) {
    ValueDescriptor change{0, kAllElements, nullptr, nullptr, 0, ChangeFlag::writeAndShow};
    const Result answer = store::changeValue(settings->parameter, &change);
    return kernel::isFailure(answer) ? answer : kernel::kDone;
}

Result simulate(const DrainEvent* event, ProcessControl* control, const ProcessSettings* settings,
                Scratch& scratch) {
    // A change of the measured parameter itself needs no work.
    if (event->kind == EventKind::valueChanged) {
        return answerEmpty();
    }
    // From here on only queue events are accepted, which is why value changes have to be answered
    // before this check.
    constexpr std::uint8_t kind = EventKind::queueEvent;
    if (const Result failure = checkEvent(event, control, &kind, nullptr); failure != kernel::kDone) {
        return failure;
    }
    // Stands as the answer for any sub-instance other than 0 and 1.
    Result result = BodyCode::badSubInstance;
    if (event->subInstance == kGenerate) {
        result = generate(settings, scratch);
    } else if (event->subInstance == kReport) {
        result = reportValues(settings);
    }
    return result == kernel::kDone ? answerEmpty() : result;
}

const kernel::OperationName kSimulateValue{"SL_RVCNN", "prcsimlib_simulateValue()"};

}  // namespace

Result prcsimlib_generateValues(std::uint16_t count, std::uint8_t code, std::uint8_t* buffer,
                                std::uint16_t bufferSize, std::uint16_t mode, double low, double high,
                                std::uint32_t time) {
    std::uint16_t size = 0;
    if (const Result failure = valuetype_size(&size, code); failure != kernel::kDone) {
        return failure;
    }
    // The generator and variant given here are placeholders that chooseGenerator replaces.
    Generation generation{count, low, high, time, kRandom, 0};
    if (const Result failure = chooseGenerator(mode, generation); failure != kernel::kDone) {
        return failure;
    }
    // With 4000 bytes and two-byte values, element 1998 ends at 3998 and is written, while element
    // 1999 would end at 4000 and is refused. Values written before a failure stay in the buffer.
    for (std::uint16_t element = 0; element < count; ++element) {
        // The values must end before the end of the buffer.
        if (std::uint32_t{element + 1u} * size >= bufferSize) {
            return BodyCode::bufferFull;
        }
        if (const Result failure = valuetype_fromDouble(valueAt(generation, element), buffer + element * size, code);
            failure != kernel::kDone) {
            return failure;
        }
    }
    return kernel::kDone;
}

Result prcsimlib_simulateValue(const DrainEvent* event, ProcessControl* control, const ProcessSettings* settings,
                               Scratch* scratch) {
    return answered(simulate(event, control, settings, *scratch), kSimulateValue, kNoInstance);
}

}  // namespace paramdb
