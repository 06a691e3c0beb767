// The protocol trace text of screen parameter 225, stripped of its markup
// and handed to the trace output, which shows nothing.

#include <array>

#include "extension/actions/action_outputs.h"
#include "extension/actions/parameter_actions.h"
#include "input/text/text.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/descriptors/value_types.h"
#include "paramdb/screen_parameters/parameter.h"
#include "receiver/device/device_utilities.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kProtocolName{kExtensionSource, "Extension - actionProtocol"};

constexpr std::int16_t kTraceText = 225;
constexpr std::int16_t kTraceLength = 200;

// Both buffers keep a byte for the terminating zero behind the text.
using TraceText = std::array<char, kTraceLength + 1>;

Result readTrace(TraceText& text) {
    ParameterReadAccess read{paramdb::codeOf(paramdb::ValueType::Text), kNone, 0, kTraceLength, 0, 0, 0, text.data()};
    const Result r = paramdb::parameter_getValue(kTraceText, argumentOf(&read));
    return isFailure(r) ? r : kDone;
}

// A text that does not fit is cut at the end of the buffer.
Result handOnTrace() {
    TraceText source{};
    TraceText stripped{};
    if (const Result r = readTrace(source); isFailure(r)) return r;
    input::TextStripRequest strip{source.data(), stripped.data(), kTraceLength, 0};
    const Result r = actionOutputs().stripText(kWholeModule, argumentOf(&strip));
    if (r == input::TextCode::stripOutputFull) {
        stripped[kTraceLength - 1] = '\0';
    } else if (isFailure(r)) {
        return r;
    }
    receiver::NoOperation();
    return kDone;
}

}  // namespace

Result extension_actionProtocol(Instance instance, Argument argument) {
    return report(handOnTrace(), kProtocolName, instance, argument);
}

}  // namespace extension
