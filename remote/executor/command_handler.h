#pragma once
// The command executor's interface as the parser calls it: one operation
// per kind of parameter, one for a unit without parameter, and the commit
// at the end of every program message. Every execute operation fills the
// status record it is given and leaves it zero on success.
//
// The arguments shared by the execute operations: the command id of the
// header node; the header's numeric suffixes, one per path level, 1 where
// the keyword carried none, ended by a 0 entry; the 1-based position of
// the parameter within its unit; the query flag; and the separator that
// followed the parameter: ',' when more follow, ';' when another unit of
// the message follows, line feed at the end of the message.

#include <cstdint>

#include "receiver/status_record.h"

namespace remote {

class CCommandHandler {
public:
    virtual ~CCommandHandler() = default;

    // Character data: the group and value of the matched enumeration entry.
    virtual void ExecuteSetting(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, std::uint8_t group,
                                std::uint32_t value, std::uint8_t isQuery, char separator,
                                receiver::StatusRecord& result) = 0;
    // Block data: takes the block's bytes from `input` (`remaining` bytes
    // at hand) and advances both. `blockLength` is 0 for an indefinite
    // block; `continued` is 0 on the first call for a block. Answers 0 when
    // the block is complete, 1 when it wants the next piece of input, any
    // other value when `result` holds an error.
    virtual std::int32_t ExecuteBlock(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position,
                                      char*& input, std::uint16_t& remaining, std::uint32_t blockLength,
                                      std::uint8_t isQuery, std::uint16_t continued,
                                      receiver::StatusRecord& result) = 0;
    virtual void ExecuteString(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char* text,
                               std::uint8_t isQuery, char separator, receiver::StatusRecord& result) = 0;
    // A name: character data of a type whose enumeration is empty.
    virtual void ExecuteMemory(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char* text,
                               std::uint8_t isQuery, char separator, receiver::StatusRecord& result) = 0;
    // A unit without parameter: a query or an event command.
    virtual void ExecuteQuery(std::int16_t id, std::uint16_t* suffixes, std::uint8_t isQuery,
                              receiver::StatusRecord& result) = 0;
    // An expression, without its outer parentheses.
    virtual void ExecuteChannelList(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char* text,
                                    std::uint8_t isQuery, char separator, receiver::StatusRecord& result) = 0;
    // Decimal numeric data: the mantissa text (optional '-', digits,
    // optional '.' and fraction digits), its decimal exponent and the value
    // of its unit suffix. The text may be rewritten in place.
    virtual void ExecuteNumeric(std::int16_t id, std::uint16_t* suffixes, std::uint16_t position, char* number,
                                std::int16_t exponent, std::int16_t unit, std::uint8_t isQuery, char separator,
                                receiver::StatusRecord& result) = 0;
    // Applies the settings collected so far; answers the first failure.
    virtual receiver::StatusRecord Commit() = 0;
    // At the start of every piece of input.
    virtual void BeginMessage() = 0;
    // The header-suffix check the execute operations run first (not called
    // by the parser).
    virtual std::uint16_t CheckSuffix(std::uint16_t* suffixes, std::int16_t id, receiver::StatusRecord& result) = 0;
};

}  // namespace remote
