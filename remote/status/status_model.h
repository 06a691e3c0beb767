#pragma once
// The status registers and the error queue of one remote session: the
// status byte with its service-request enable, the standard event status
// register, the parallel-poll (ist) register, OPERation, QUEStionable, two
// registers that summarise into them, and up to 50 added registers, each
// summarising into a bit of its parent; and a ring of 20 errors.
//
// Registers are named by number: 0 status byte, 1 standard event, 2
// parallel poll, 3 OPERation, 4 QUEStionable, 5 and 6 the two inner
// summaries, 7 and up the added registers in the order they were added.

#include <array>
#include <cstddef>
#include <cstdint>

#include "receiver/runtime/generic.h"

namespace remote {

// Parts of a register, as queries and settings name them.
enum RegisterPart : std::uint8_t {
    kPartCondition = 0,
    kPartPositive = 1,
    kPartNegative = 2,
    kPartEvent = 3,
    kPartEnable = 4,
};

struct StatusRegister {
    std::uint16_t condition = 0;
    std::uint16_t positive = 0;  // a condition bit going 0 -> 1 sets its event bit
    std::uint16_t negative = 0;  // a condition bit going 1 -> 0 sets its event bit
    std::uint16_t event = 0;     // latched
    std::uint16_t enable = 0;
    std::uint16_t summary = 0;   // (event AND enable) != 0
    StatusRegister* parent = nullptr;
    std::uint16_t parentBit = 0;
};

inline constexpr std::size_t kErrorQueueLength = 20;
inline constexpr std::size_t kErrorDetailLength = 45;
inline constexpr std::size_t kErrorQueueTextSize = 49;  // 45 characters, "..." and a NUL

struct ErrorQueueEntry {
    std::int16_t error = 0;  // row of the SCPI error table; 0 marks a free entry
    char text[kErrorQueueTextSize]{};
};

inline constexpr std::uint32_t kStatusByteRegister = 0;
inline constexpr std::uint32_t kStandardEventRegister = 1;
inline constexpr std::uint32_t kParallelPollRegister = 2;
inline constexpr std::uint32_t kOperationRegister = 3;
inline constexpr std::uint32_t kQuestionableRegister = 4;
inline constexpr std::size_t kFixedRegisterCount = 7;
inline constexpr std::size_t kAddedRegisterLimit = 50;

// Status byte bits.
inline constexpr std::uint16_t kErrorQueueNotEmpty = 0x04;
inline constexpr std::uint16_t kMessageAvailable = 0x10;
inline constexpr std::uint16_t kRequestService = 0x40;

// An active object of its own: every change reaches it as a signal in
// the process it is attached to (the session's output process).
class CStatusModel : public receiver::CGeneric {
public:
    CStatusModel();

    // Appends a register whose summary goes to `bit` of `parentNumber`;
    // answers its number, or -1 when 50 are already added.
    std::int32_t AddRegister(std::uint16_t bit, std::uint32_t parentNumber);

    // Appends an error (a row of the SCPI error table) with a detail text,
    // or none. Answers 1 when the queue was full and the newest entry
    // became "Queue overflow", else 0.
    std::int16_t PushError(std::int16_t error, const char* text);
    // Writes the oldest entry as its response text and answers its length;
    // an empty queue answers "No error". Sets `tooSmall` and writes nothing
    // when the text would not fit `size` bytes.
    std::int16_t PopError(char* buffer, std::size_t size, bool& tooSmall);

    // Part 0 condition, 1 positive filter, 2 negative filter, 3 event (read
    // and cleared, except in the status byte), 4 enable; 0xFFFF otherwise.
    std::uint16_t ReadRegister(std::uint32_t number, std::uint32_t part);
    // 0, or -1 for an unknown part.
    std::int32_t WriteRegister(std::uint32_t number, std::uint32_t part, std::uint16_t value);
    void SetCondition(std::uint32_t number, std::uint16_t bits, bool set);

    void ClearStatus();   // *CLS
    void PresetStatus();  // STATus:PRESet
    virtual void Reset();

    // A register of the tree, or none for a number that names none.
    const StatusRegister* Register(std::uint32_t number) const;

protected:
    virtual void IstChanged(std::uint16_t ist);
    virtual void ServiceRequest(std::uint16_t statusByte);
    virtual void StatusByteChanged(std::uint16_t statusByte);

    bool powerOnClear_ = false;

private:
    StatusRegister* find(std::uint32_t number);
    void setCondition(StatusRegister& reg, std::uint16_t bits, bool set);
    void setStatusByte(std::uint16_t bits);
    void refreshSummaries();
    void pulseStandardEvent(std::int16_t error);
    bool queueEmptyAfterRead() const;
    template <typename Visit>
    void forAddedRegisters(Visit visit);

    std::array<ErrorQueueEntry, kErrorQueueLength> queue_{};
    std::uint16_t writeIndex_ = 0;
    std::uint16_t readIndex_ = 0;
    std::array<StatusRegister, kFixedRegisterCount> registers_{};
    std::array<StatusRegister, kAddedRegisterLimit> added_{};
    std::uint32_t addedCount_ = 0;
};

}  // namespace remote
