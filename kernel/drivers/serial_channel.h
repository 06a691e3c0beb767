#pragma once
// The framework's serial channel: its byte-level client of the board's SMC
// UART device (found in the BIOS registry as "SMCUART"). It offers one
// channel, 0, to the front-panel driver: open with an event handler, serial
// attributes, one-byte writes, and switching of receive and
// transmit-complete events. The device calls it back through the first five
// entries of its table, and it turns those calls into events for the
// client's handler. It reports nothing to the error store: every operation
// answers its code to the caller.

#include <array>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "platform/ose/bios_device_protocol.h"

namespace kernel {

// An event for the client's handler, passed by address.
struct SerialEvent {
    std::uint32_t kind;  // one of the three kinds of the open block
    std::uint8_t byte;   // received byte, or the device's error byte
};

// Argument of Open. The handler is called with the handler instance and the
// address of a SerialEvent.
struct SerialChannelOpen {
    Method handler;
    Instance handlerInstance;
    std::uint32_t errorKind;
    std::uint32_t receiveKind;
    std::uint32_t transmitCompleteKind;
};

struct SerialAttributes {
    std::uint32_t baudRate;
    std::uint8_t dataBits;
    std::uint32_t parity;  // 0 none, 1 odd, 2 even
    std::uint8_t stopBits;
    std::uint32_t handshake;  // 2 is refused
};

// The client operations, counted from 0 at table entry 5.
namespace SerialOperation {
enum : std::size_t {
    init = 0,
    open = 1,
    close = 2,
    getReceiveCount = 3,
    setAttributes = 4,
    getAttributes = 5,
    writeByte = 6,  // argument: the byte's value
    enableEvents = 8,
    disableReceiveEvents = 9,
    disableTransmitEvents = 10,
    requestTransmitEvents = 11,
    getLineState = 14,
};
}

inline constexpr std::size_t kSerialClientOperations = 26;
using SerialClientOperations = std::array<Method, kSerialClientOperations>;

// The channel's table: the device callbacks (entries 0 to 4), the client
// operations (entries 5 to 30) and the device's registration name.
struct SerialChannelTable {
    ose::bios::DriverCallbacks deviceCallbacks;
    SerialClientOperations clientOperations;
    const char* deviceName;
};

extern const SerialChannelTable smcuartChannelTable;

inline Result callChannel(const SerialClientOperations& operations, std::size_t operation, Instance channel,
                          Argument argument) {
    return operations[operation](channel, argument);
}

namespace SerialChannelCode {
enum : Result {
    badChannelTable = 26901,
    noParameterBlock = 26910,
    wholeModuleChannel = 26913,
    notInitialised = 26915,
    badChannel = 26916,
    alreadyOpen = 26917,
    notOpen = 26918,
    writeRefused = 26930,
    notSupported = 26944,
    noDevice = 26950,
    wrongDevice = 26951,
    unitOpenRefused = 26952,
    unitStartRefused = 26953,
    transmitterBusy = 26954,
    handshakeNotSupported = 26955,
    badParity = 26956,
    attributesRefused = 26957,
    writeBusy = 26958,
};
}

Result smcuart_init(Instance channel, Argument argument);
Result smcuart_open(Instance channel, Argument argument);
Result smcuart_close(Instance channel, Argument argument);
Result smcuart_getReceiveCount(Instance channel, Argument argument);
Result smcuart_setAttributes(Instance channel, Argument argument);
Result smcuart_getAttributes(Instance channel, Argument argument);
Result smcuart_writeByte(Instance channel, Argument argument);
Result smcuart_enableEvents(Instance channel, Argument argument);
Result smcuart_disableReceiveEvents(Instance channel, Argument argument);
Result smcuart_disableTransmitEvents(Instance channel, Argument argument);
Result smcuart_requestTransmitEvents(Instance channel, Argument argument);
Result smcuart_getLineState(Instance channel, Argument argument);

}  // namespace kernel
