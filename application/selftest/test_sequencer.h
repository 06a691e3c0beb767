#pragma once
// The built-in test sequencer, as far as it is built: the receiver
// application creates it and runs its start-up check when the IF panorama
// is fitted. The check itself comes with the built-in test; until then it
// finds nothing to report.

#include "receiver/status_record.h"

namespace application {

class CTestSequencer {
public:
    // The start-up check's outcome; empty when nothing is to be reported.
    receiver::StatusRecord RunStartUpTest() { return {}; }
};

}  // namespace application
