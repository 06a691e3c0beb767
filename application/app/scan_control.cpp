// Scan control: what the application does when a scan runs, holds on a
// signal or stops, and the FASTLEVCW level list of each tick.

#include "application/app/receiver_app.h"

namespace application {

void CReceiverApp::OnScanSignal() {}
void CReceiverApp::OnScanRunning() {}
void CReceiverApp::OnScanStopped() {}
void CReceiverApp::FastLevelListStep() {}

}  // namespace application
