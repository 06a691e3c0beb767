#pragma once
// Nonvolatile: the driver that keeps the parameter values over power-off in
// battery-backed RAM. The memory holds two areas (instances 0 and 1); each is
// an image of a header word and fixed-size blocks that carry a 16-bit
// checksum each. The driver reads and writes byte ranges of named fields
// (a field starts with its 16-bit identifier), verifies every block it
// reads, keeps the writes of area 0 in a RAM cache until they are flushed,
// checks at start-up whether an image can be trusted (header word, field
// identifiers, power-fail marker), wipes an image that cannot be trusted and
// formats it again.
//
// Persisted image of an area (big-endian), at the area's address:
//   offset 0                  header word (0xFFFFFFFF after a wipe)
//   4 + b * (n + 2)           the n data bytes of block b
//   4 + b * (n + 2) + n       the checksum of block b
// Data position p lies in block p / n at byte p % n.
//
// The power-fail marker at 0xAFF0 holds 0x12345678 after an orderly power
// failure and 0 while the system runs; an image is trusted at start-up only
// when the previous run ended through the power-fail path.

#include <array>
#include <cstdint>
#include <span>

#include "kernel/drivers/driver_table.h"
#include "kernel/core/framework_call.h"

namespace kernel {

inline constexpr std::uint8_t kNonvolatileDriver = 114;
inline constexpr std::size_t kNonvolatileAreas = 2;
inline constexpr std::uint32_t kPowerFailMarkerAddress = 0xAFF0;
inline constexpr std::uint32_t kPowerFailMarker = 0x12345678;
inline constexpr std::uint32_t kWipedHeaderWord = 0xFFFFFFFF;
inline constexpr std::int16_t kFieldListEnd = -6;
inline constexpr std::uint16_t kLargestBlock = 184;

// Area states.
inline constexpr std::int16_t kAreaNotInstalled = 0;
inline constexpr std::int16_t kAreaValid = -1;
inline constexpr std::int16_t kAreaWiped = -9;

// Write modes. Delayed write (mode 1) needs a tick that nothing on this
// board gives the driver, so a configuration in that mode is refused.
inline constexpr std::uint32_t kWriteThrough = 0;
inline constexpr std::uint32_t kWriteCache = 2;

// One entry of the field list of an image: the field's identifier at its
// data position. The list is ascending and closed by an entry with
// identifier -6 whose position is the total data size.
struct NonvolatileField {
    std::int16_t identifier;
    std::uint32_t position;
};

// Argument of Test and Outctl.
struct NonvolatileImageCheck {
    std::uint8_t kind;
    std::uint32_t headerWord;
    std::uint16_t fieldCount;
    const NonvolatileField* fields;  // fieldCount entries and the end entry
};

// Argument of Input.
struct NonvolatileReadRequest {
    std::uint8_t kind;
    std::int16_t identifier;
    std::uint32_t position;  // of the field
    std::uint16_t offset;    // inside the field
    std::uint8_t* destination;
    std::uint16_t length;
};

// Argument of Output. With fill set, the first byte of the source is
// written `length` times.
struct NonvolatileWriteRequest {
    std::uint8_t kind;
    std::int16_t identifier;
    std::uint32_t position;
    std::uint16_t offset;
    std::uint8_t fill;
    const std::uint8_t* source;
    std::uint16_t length;
};

// The part of an area's configuration that a caller of Install may give
// in place of the ROM record.
struct NonvolatileInstallRecord {
    std::uint8_t kind;
    std::uint32_t base;
    std::uint32_t size;
    std::uint32_t secondSize;
    std::uint32_t startOffset;
    std::uint16_t blockCount;
    std::uint16_t blockSize;
    std::uint32_t memoryType;
    std::uint32_t writeMode;
    std::uint16_t delayedWriteCount;
};

struct RoutineSelector {
    std::uint8_t memoryType;
    std::uint8_t operation;
};

// The ROM configuration of one area.
struct NonvolatileAreaConfig {
    std::int16_t area;
    NonvolatileInstallRecord record;
    std::uint32_t reserved;
    RoutineSelector read;
    Instance readInstance;
    RoutineSelector write;
    Instance writeInstance;
    std::uint16_t cacheBytes;
    std::uint8_t* cacheBuffer;
};

extern const std::array<NonvolatileAreaConfig, kNonvolatileAreas> NonvolatileAreaConfigs;

namespace NonvolatileCode {
enum : Result {
    badInstance = 12400,
    imageDoesNotFit = 12401,
    cacheTooSmall = 12402,
    wrongKind = 12403,
    fieldMismatch = 12404,
    fieldListTooLarge = 12406,
    notInitialised = 12407,
    noArgument = 12408,
    argumentNotNone = 12409,
    noMemoryAddress = 12410,
    noRoutine = 12411,
    checksumWrong = 12412,
    cacheOverfilled = 12413,
    fieldBeyondData = 12419,
    blockOutOfRange = 12420,
    cacheFull = 12422,
    removeNotInstalled = 12423,
    badFlushArgument = 12436,
    noOperation = 12437,
    badConfiguration = 12438,
    badConfigurationRecord = 12440,
    imageDamaged = 12480,
    imageNotTrusted = 12481,
    identifierWrong = 12482,
};
}

// The checksum of a block's data bytes.
std::uint16_t nonvolatile_blockChecksum(std::span<const std::uint8_t> data);

Result nonvolatile_initDriver(Instance instance, Argument argument);
Result nonvolatile_testDriver(Instance instance, Argument argument);
Result nonvolatile_inputDriver(Instance instance, Argument argument);
Result nonvolatile_outputDriver(Instance instance, Argument argument);
Result nonvolatile_outemptyDriver(Instance instance, Argument argument);
Result nonvolatile_outctlDriver(Instance instance, Argument argument);
Result nonvolatile_installDriver(Instance instance, Argument argument);
Result nonvolatile_removeDriver(Instance instance, Argument argument);
Result nonvolatile_tickDriver(Instance instance, Argument argument);
Result nonvolatile_error(Instance instance, Argument argument);

// The power-fail interrupt's entry (-2, -1): stops all further writes and
// sets the power-fail marker. Silent.
Result nonvolatile_powerFail(Instance instance, Argument argument);

// Whether this run has taken the memory over: checked its image and cleared
// the power-fail marker (the whole module's output control), so that only a
// power failure marks it as left in order again. Until then the marker
// still says what the last run left, and a stop must leave it so.
bool nonvolatile_isTakenOver();

// On the host, the end of a run in order stands for the board losing power:
// the power-fail entry marks the image as left in order, and what area 0
// still holds in its cache is written out (with the marker cleared while it
// is written, so that an interrupted write is not trusted at the next start).
void nonvolatile_leaveInOrder();

extern const DriverTable nonvolatileDriverTable;

}  // namespace kernel
