// Remote audio: the demodulated audio read from the IF signal processor
// at each tick and handed to the receiver object as the mode asks.

#include "application/app/receiver_app.h"

namespace application {

void CReceiverApp::RemoteAudioStep() {}

}  // namespace application
