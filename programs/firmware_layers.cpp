#include "programs/firmware_layers.h"

#include "data/stored_sequences.h"
#include "extension/framework_modules.h"
#include "paramdb/store/userbase.h"
#include "receiver/startup/event_loop.h"
#include "receiver/startup/receiver_start.h"

namespace programs {
namespace {

bool isParameterStoreRunning() { return paramdb::userbase_systemState() == paramdb::SystemState::running; }

}  // namespace

kernel::FirmwareLayers firmwareLayers() {
    return {extension::registerFrameworkModules, &romdata::kStoredSequences, &receiver::eventLoopDescriptor,
            isParameterStoreRunning, receiver::StartReceiverSide};
}

}  // namespace programs
