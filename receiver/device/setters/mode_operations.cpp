// The receiver object's operating-mode actions, through its mode control:
// the listeners hear of a mode, an initiate, an abort or a display switch
// only when the mode control took it.

#include "receiver/device/device.h"
#include "receiver/listener/listener_table.h"

namespace receiver {

// The trace sender formats its datagrams by the mode, also by a refused
// one.
void CDevice::SetOperatingMode(std::int16_t mode, CReceiverListener* sender) {
    if (modeControl_.SetOperatingMode(mode, sender) == 0) {
        NotifyAllListeners(&CReceiverListener::SetOperatingMode, mode, sender);
    }
    if (traceSender_ != nullptr) traceSender_->SetOperatingMode(mode);
}

// The application hears of a started scan after every remote session.
void CDevice::Initiate(std::int16_t value, CReceiverListener* sender) {
    if (modeControl_.Initiate(value, sender) == 0) {
        NotifySessionsThenApplication(&CReceiverListener::Initiate, value, sender);
    }
}

void CDevice::Abort(CReceiverListener* sender) {
    if (modeControl_.Abort(sender) == 0) NotifyListenersExcept(sender, &CReceiverListener::Abort, sender);
}

// The switch is the display-off state (DISPlay:ENABle OFF gives 1): the
// remote screen stands in for the menu while it is set.
void CDevice::SetDisplayEnable(std::int16_t on, CReceiverListener* sender) {
    if (modeControl_.SetRemoteScreen(on != 0 ? 1 : 0) == 0) {
        NotifyListenersExcept(sender, &CReceiverListener::SetDisplayEnable, on, sender);
    }
}

}  // namespace receiver
