#include "application/measurement/trace_analysis.h"

#include "modules/dsp/panorama_ddc.h"

namespace application {

CTraceAnalysis::~CTraceAnalysis() {
    if (source_.panoramaSink == this) source_.panoramaSink = nullptr;
}

void CTraceAnalysis::Attach(std::int32_t tracesPerSecond) {
    if (attached_) return;
    if (source_.StartFlow(this, tracesPerSecond) == 0) source_.RequestBlock();
    attached_ = true;
}

void CTraceAnalysis::Detach() {
    if (!attached_) return;
    source_.StopFlow();
    attached_ = false;
}

// A block kept is not handed to the disposal; the one it replaces is.
std::int32_t CTraceAnalysis::HandleSignal(receiver::CGenericMessage* message) {
    if (receiver::messageNumberOf(message->signalNumber) != modules::SIG_PANORAMA_DATA || !attached_) {
        return CGeneric::HandleSignal(message);
    }
    ++blocks_;
    modules::PanoramaDataMsg* previous = panorama_;
    panorama_ = static_cast<modules::PanoramaDataMsg*>(message);
    return previous == nullptr ? 1 : CGeneric::HandleSignal(previous);
}

}  // namespace application
