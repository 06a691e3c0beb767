/*
 * Ties each ProcessBody value to its routine by position alone, so the entries must keep the order
 * and number of that enum.
 */
#include "paramdb/processes/prcsimlib.h"

namespace paramdb {

const BodyTable kStandardBodies{
    prcsimlib_simulateQuery,
    prcsimlib_simulateValueNoResponse,
    prcsimlib_simulateValue,
    prcsimlib_simulateLimitEventNumericValue,
    prcsimlib_simulateCheckEventNumericValue,
    prcsimlib_control,
    prcsimlib_simulateCompleteStartup,
    prcsimlib_simulateReset,
    prcsimlib_simulateSetDef,
    prcsimlib_simulateShutDown,
    prcsimlib_simulateError,
};

}  // namespace paramdb
