#pragma once
// The receiver application's trace analysis, as far as it is built: the
// active object that consumes the IF panorama's spectra. Attached, it has
// the panorama's down-converter stream to it and holds the newest block
// (freeing the one it held before); detached, it stops the stream and
// frees what arrives. The block it holds belongs to its process, which
// frees it when it ends. Until the receiver hardware controller exists it
// reaches the down-converter directly. The searches and the publishing of
// the spectrum come with the application.

#include <cstdint>

#include "modules/dsp/dsp_messages.h"
#include "receiver/runtime/generic.h"

namespace modules {
class CIfPanoramaDdc;
}

namespace application {

class CTraceAnalysis : public receiver::CGeneric {
public:
    explicit CTraceAnalysis(modules::CIfPanoramaDdc& source) : source_(source) {}

    // `tracesPerSecond` is the stream's rate (the application passes 20).
    void Attach(std::int32_t tracesPerSecond);
    void Detach();
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;

    bool attached() const { return attached_; }
    // The newest spectrum, or none.
    const modules::PanoramaDataMsg* panorama() const { return panorama_; }
    std::uint32_t blocks() const { return blocks_; }

private:
    modules::CIfPanoramaDdc& source_;
    bool attached_ = false;
    modules::PanoramaDataMsg* panorama_ = nullptr;
    std::uint32_t blocks_ = 0;
};

}  // namespace application
