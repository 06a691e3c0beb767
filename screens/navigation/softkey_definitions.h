#pragma once
// The record types of the softkeys' stored records
// (data/screens/softkey_definitions.h): 105 definitions and the operations they
// name.

#include <array>
#include <cstddef>
#include <cstdint>

namespace screens {

inline constexpr std::size_t kSoftkeys = 105;

struct SoftkeyOperation {
    std::uint16_t flags;  // 0x8000 one-shot
    std::int16_t operationWord;  // -6: the definition's default
    std::uint8_t module;         // of the application object
    std::int16_t instance;       // -6: the definition's default
    const void* prepareArgument; // nullptr: the definition's default
    // Prepare, start, stop, suspend, resume, break and control methods;
    // kNoSoftkeyMethod: none.
    std::array<std::uint8_t, 7> methods;
};
inline constexpr std::uint8_t kNoSoftkeyMethod = 0xFD;
inline constexpr std::uint8_t kNoSoftkeyModule = 0xFF;
inline constexpr std::size_t kStartMethod = 1;

struct SoftkeyDefinition {
    std::uint16_t flags;
    std::uint8_t labelModule;  // 0xFF none
    std::int16_t labelInstance;  // -6 none
    std::int16_t textBase;       // -6 none
    std::uint16_t operationTimeout;
    std::uint16_t group;
    std::uint8_t groupLimit;
    std::int8_t operationCount;
    const SoftkeyOperation* operations;  // nullptr: no list
    const void* defaultPrepareArgument;
    std::int16_t defaultInstance;
    std::int16_t defaultOperationWord;
    std::int16_t valueParameter;  // -6 none
    std::uint16_t valueElement;
    std::int16_t value;
    std::int16_t stateParameter;  // -6 none
};

namespace SoftkeyFlag {
inline constexpr std::uint16_t stepKey = 0x0001;
inline constexpr std::uint16_t valueKey = 0x0002;
inline constexpr std::uint16_t write = 0x0004;
inline constexpr std::uint16_t stopAtLast = 0x0010;
inline constexpr std::uint16_t applicationKey = 0x0020;
inline constexpr std::uint16_t singleKey = 0x0200;
inline constexpr std::uint16_t exclusiveGroup = 0x0400;
inline constexpr std::uint16_t countingGroup = 0x0800;
inline constexpr std::uint16_t groupModes = 0x7000;
}  // namespace SoftkeyFlag

using SoftkeyDefinitionTable = std::array<SoftkeyDefinition, kSoftkeys>;

}  // namespace screens
