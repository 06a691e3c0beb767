/*
 * Provides the default message class, whose destructor gives the message's buffer back to the
 * kernel.
 */
#include "receiver/runtime/generic_message.h"

namespace receiver {

namespace {

void freeBuffer(CGenericMessage* message) {
    ose::Signal* signal = signalOf(message);
    ose::free_buf(&signal);
}

}  // namespace

const MessageClass kPlainMessageClass{freeBuffer};

}  // namespace receiver
