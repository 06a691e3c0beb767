/*
 * Passes signals of index 0 to the application, which frees them, and frees the rest.
 */
#include "receiver/active_objects.h"

#include "receiver/application_start.h"

namespace receiver {

void DispatchSignal(ose::Signal** signal) {
    if (objectIndexOf((*signal)->sig_no) == 0) {
        HandleApplicationSignal(signal);
        return;
    }
    ose::free_buf(signal);
}

}  // namespace receiver
