#include "application/measurement/measurement_view.h"

namespace application {

std::int32_t CMeasurementView::HandleSignal(receiver::CGenericMessage* message) {
    if (receiver::messageNumberOf(message->signalNumber) == modules::SIG_LEVEL_RESULT) {
        ose::Signal* signal = receiver::signalOf(message);
        hasModulation = ose::sigsize(&signal) >= sizeof(modules::ExtendedLevelResultMsg);
        const auto* result = static_cast<const modules::LevelResultMsg*>(message);
        if (hasModulation) {
            last = *static_cast<const modules::ExtendedLevelResultMsg*>(message);
        } else {
            last = {};
            last.level = result->level;
            last.offset = result->offset;
            last.status = result->status;
        }
        ++results;
    }
    return CGeneric::HandleSignal(message);
}

}  // namespace application
