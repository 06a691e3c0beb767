#pragma once
// The receiver application's measurement view, as far as it is built: the
// active object to which the digital IF section posts its level results.
// It keeps the newest result (with the modulation values of the second
// generation's longer form); showing and publishing them comes with the
// application.

#include <cstdint>

#include "modules/dsp/dsp_messages.h"
#include "receiver/runtime/generic.h"

namespace application {

class CScanRun;

class CMeasurementView : public receiver::CGeneric {
public:
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;

    // The newest result; `hasModulation` when it came in the long form.
    modules::ExtendedLevelResultMsg last{};
    bool hasModulation = false;
    std::uint32_t results = 0;
    // The scan that receives the level results; the application sets it
    // before it starts or continues the runs of operating modes 0 to 3.
    CScanRun* currentScan = nullptr;
};

}  // namespace application
