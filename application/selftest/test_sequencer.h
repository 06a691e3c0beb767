#pragma once
// The built-in test sequencer, as far as it is built: the receiver
// application creates it, runs its start-up check when the IF panorama is
// fitted, and starts the signal-path test and the full test from its
// self-test operations. The tests themselves (test generator, test points,
// level measurement, judgement of the modules) are not built yet: every
// test answers that it cannot run, so that no test reports a success it
// did not measure. A test that cannot run changes no setting and leaves
// the test generator off; saving and restoring the settings around it
// therefore has nothing to do.

#include "receiver/status_record.h"

namespace receiver {
class CReceiverListener;
}

namespace application {

class CTestSequencer {
public:
    // The start-up check's outcome; empty when nothing is to be reported.
    receiver::StatusRecord RunStartUpTest() { return {}; }
    // Keeps the receiver settings that a test changes, for the requester.
    void SaveSettings(receiver::CReceiverListener*) {}
    // Puts the kept settings back.
    void RestoreSettings() {}
    // The quick test of the signal path at the present frequency: 0 when it
    // cannot run, else 1 with its outcome in `outcome` (empty when passed);
    // it leaves the test generator on.
    int RunSignalPathTest(receiver::StatusRecord& outcome) {
        outcome = {};
        return 0;
    }
    void StopTestGenerator() {}
    // The full test over every test frequency and bandwidth: 0 when it
    // cannot run, else 1 with its errors read by FirstError and NextError.
    int RunFullTest() { return 0; }
    // The test's errors in turn; an empty record ends the list.
    receiver::StatusRecord FirstError() { return {}; }
    receiver::StatusRecord NextError() { return {}; }
};

}  // namespace application
