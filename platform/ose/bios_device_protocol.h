#pragma once
// The calling protocol of the channel device drivers in the BIOS registry:
// request codes, results, the callbacks a client hands to open, the
// interrupt processes that open describes, and configuration lists.

#include <array>
#include <cstdint>

#include "platform/ose/bios_registry.h"
#include "platform/ose/ose.h"

namespace ose::bios {

namespace Request {
enum : BiosWord {
    identify = 0x72957209,
    initialise = 0x7295720A,
    functionTable = 0x7295720B,
    deviceAttributes = 0x7295720C,
    unitAttributes = 0x7295720D,
    open = 0x7295720E,            // unit, mode, context, callbacks, descriptor
    start = 0x7295720F,           // unit
    close = 0x72957210,           // unit
    getConfiguration = 0x72957211,  // unit, attribute list
    setConfiguration = 0x72957212,  // unit, attribute list
    write = 0x72957213,           // unit, buffer, address of a u32 length
    read = 0x72957214,
    poll = 0x72957215,
    abortWrite = 0x72957216,
    abortRead = 0x72957217,
    flowControl = 0x72957218,     // unit, attribute list (the SCC UART driver only)
};
}

// The answer of every channel driver to identify.
inline constexpr BiosWord kDriverIdentity = 0x2A86F264;

namespace DriverResult {
enum : BiosWord {
    done = 0,
    unitOutOfRange = 2,
    modeNotOffered = 3,
    unitOpen = 4,
    unitNotOpen = 5,
    unitStarted = 6,
    unitNotStarted = 7,
    notOffered = 9,
    unrecognisedTag = 10,
    valueOutOfRange = 11,
    busy = 12,
    noBuffer = 13,
    badLength = 15,
};
}

// Open modes.
inline constexpr BiosWord kClientPacedMode = 0x1000;
inline constexpr BiosWord kContinuousMode = 0x2000;

// The five callbacks a client gives at open; each gets the client's context
// word first. They run in the device's interrupt process and must not block.
struct DriverCallbacks {
    // A receive buffer of at least `size` bytes, or nullptr.
    std::uint8_t* (*allocate)(BiosWord context, BiosWord size);
    void (*release)(BiosWord context, std::uint8_t* buffer);
    // Line status (0x10000 | error bits) or kNoReceiveBuffer.
    void (*event)(BiosWord context, BiosWord code);
    void (*receiveDone)(BiosWord context, std::uint8_t* buffer, BiosWord length, BiosWord refused);
    void (*transmitDone)(BiosWord context, std::uint8_t* buffer, BiosWord length, BiosWord refused);
};
inline constexpr BiosWord kNoReceiveBuffer = 13;

// What open fills in: the interrupt processes the client creates, named with
// the registration name, to run the device's interrupt handler.
struct InterruptProcessDescription {
    ProcessEntry entry;
    BiosWord priority;
    BiosWord stackSize;
    BiosWord vector;
};
inline constexpr std::size_t kMostInterruptProcesses = 4;
struct InterruptProcessDescriptor {
    BiosWord count;
    std::array<InterruptProcessDescription, kMostInterruptProcesses> processes;
};

// Configuration lists: {tag, value} pairs ended by kEndOfList. A
// kRefusedEntryAddress entry's value is the address of a BiosWord in which
// the operation stores the address of the entry it refuses.
struct AttributeEntry {
    BiosWord tag;
    BiosWord value;
};
inline constexpr BiosWord kEndOfList = ~BiosWord{0};
inline constexpr BiosWord kRefusedEntryAddress = ~BiosWord{1};

// Device attributes (no unit) and unit attributes.
namespace AttributeTag {
enum : BiosWord {
    firstUnit = 256,
    lastUnit = 257,
    device258 = 258,
    deviceName = 259,  // the value is the address of a buffer for the name
    device260 = 260,
    openModes = 512,
    unitInUse = 513,
    unit514 = 514,
    unit515 = 515,
    unit516 = 516,
};
}

// The operations a client calls directly once it has the table, in slot
// order, followed by the driver's device name.
struct DriverFunctionTable {
    BiosWord (*deviceAttributes)(AttributeEntry* list);
    BiosWord (*unitAttributes)(BiosWord unit, AttributeEntry* list);
    BiosWord (*open)(BiosWord unit, BiosWord mode, BiosWord context, const DriverCallbacks* callbacks,
                     InterruptProcessDescriptor* descriptor);
    BiosWord (*start)(BiosWord unit);
    BiosWord (*close)(BiosWord unit);
    BiosWord (*getConfiguration)(BiosWord unit, AttributeEntry* list);
    BiosWord (*setConfiguration)(BiosWord unit, AttributeEntry* list);
    BiosWord (*write)(BiosWord unit, std::uint8_t* buffer, std::uint32_t* length);
    BiosWord (*read)(BiosWord unit, std::uint8_t* buffer, std::uint32_t* length);
    BiosWord (*poll)(BiosWord unit);
    BiosWord (*abortWrite)(BiosWord unit);
    BiosWord (*abortRead)(BiosWord unit);
    char deviceName[24];
};

// Configuration tags of the UART drivers.
namespace UartTag {
enum : BiosWord {
    interruptMode = 0x0300,
    speed = 0x1000,
    maximumWriteLength = 0x1001,
    maximumReadLength = 0x1002,
    dataBits = 0x1003,
    stopBits = 0x1004,
    parity = 0x1005,  // 'N', 'O' or 'E'
    terminationCharacter = 0x1006,  // 0..255, or kEndOfList to add none
    handshake = 0x1100,  // 0 none, 1 XON/XOFF, 2 RTS held by the driver, 3 RTS by the channel
};
}

}  // namespace ose::bios
