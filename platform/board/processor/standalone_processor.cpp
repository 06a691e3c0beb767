/*
 * Holds the processor in a function-local static, which C++ initialises once even when several
 * threads make the first call.
 */
#include "platform/board/processor/standalone_processor.h"

namespace board {

StandaloneProcessor& standaloneProcessor() {
    static StandaloneProcessor processor;
    return processor;
}

}  // namespace board
