// Measurement control: the results read from the IF signal processor and
// published, the periodic CW measurement suspended around changes, the
// AFC, the automatic attenuator, the squelch gate and output line.

#include "application/app/receiver_app.h"

namespace application {

void CReceiverApp::RefreshMeasurement() {}
void CReceiverApp::UpdateLevel() {}
void CReceiverApp::UpdateOffset() {}
void CReceiverApp::RestartMeasurement() {}
void CReceiverApp::InvalidateResults() {}
std::int32_t CReceiverApp::SuspendPeriodicMeasurement() { return 0; }
void CReceiverApp::ResumePeriodicMeasurement() {}
void CReceiverApp::UpdateAfc() {}
void CReceiverApp::UpdateAttenuator() {}
void CReceiverApp::UpdateSquelchGate() {}
void CReceiverApp::UpdateSquelchLine() {}
void CReceiverApp::SetSquelchLineEnable(std::int32_t) {}

}  // namespace application
