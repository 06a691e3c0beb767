#pragma once
// How the control elements of stored sequences read screen parameters. The
// screen-parameter module lies above the kernel; at start-up it hands Code
// its three read methods through code_useScreenParameters. Until then every
// read fails as a call of an unregistered module does (1313).
//
// The records are the argument records of those methods.

#include <cstdint>

#include "kernel/core/framework_call.h"

namespace kernel {

// Argument of GetValue: one element, converted into the wanted type and
// unit.
struct ParameterReadAccess {
    std::uint8_t valueType;
    std::int16_t unit;  // kNone: none
    std::uint16_t element;
    std::uint16_t bufferSize;
    std::uint8_t flags;      // out: placed and refused state bits
    std::uint8_t attribute;  // out
    std::uint16_t length;    // out: bytes copied of a string
    void* buffer;
};

// Out record of GetReferences.
struct ParameterReferences {
    std::uint8_t stateFlags;
    std::uint16_t flags;
    std::uint8_t valueType;
    std::uint16_t elementCount;
    std::uint16_t receiverCount;
    std::int16_t stepParameter;
    std::int16_t referenceElement;
    std::int16_t receiverUnit;
    std::int16_t defaultUnit;
    std::uint8_t receiverType;
    std::uint16_t elementSize;
    std::int16_t reachedParameter;
    std::int16_t indirections;
};

// Argument of GetArray: a run of elements of one value set.
struct ParameterArrayRead {
    std::uint8_t valueType;
    std::int16_t unit;
    std::uint16_t first;
    std::uint16_t count;
    std::uint16_t bufferSize;
    std::uint8_t flags;                // out
    std::uint8_t* attributeBuffer;     // nullptr: none
    std::uint16_t elementSize;         // out: bytes per delivered element
    void* valueBuffer;
    std::uint16_t valueSet;
};

// The screen-parameter methods, each called with (screen parameter,
// address of its record).
struct ScreenParameterReader {
    Method getValue;
    Method getReferences;
    Method getArray;
};

void code_useScreenParameters(const ScreenParameterReader& reader);

}  // namespace kernel
