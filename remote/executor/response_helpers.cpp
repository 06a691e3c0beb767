// The executor's answers: measured values in ASCii and PACKed form,
// register values in the FORMat:SREGister form, enumeration names and
// flags, and the configured byte order.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "data/scpi/function_name_table.h"
#include "data/scpi/scpi_enumerations.h"
#include "platform/byteorder/byte_order.h"
#include "receiver/device/device.h"
#include "remote/executor/command_executor.h"
#include "remote/language/function_names.h"
#include "remote/language/scpi_parser.h"
#include "remote/language/scpi_text.h"
#include "remote/listener/default_listener.h"
#include "remote/responses/response_formatting.h"
#include "remote/session/remote_session.h"

namespace remote {

namespace {

// The one status code that counts as a valid measurement; every other code is treated as invalid.
constexpr std::int32_t kValid = 2;
// Upper limit for a long name. strnlen stops here, so a name that fills all 13 characters needs no
// final zero in the table.
constexpr std::size_t kEnumNameLength = 13;

// One measurement function as [SENSe]:DATA? reads it: its value and
// validity, how it reads as text, and what PACKed form writes for a value
// that is not valid (none: the value as read).
struct MeasuredField {
    // Plain function pointers, filled by lambdas without captures, which let getters with
    // different arguments share one table. The row index is the function's bit number in the
    // selection mask.
    std::int32_t (*value)(const receiver::CDevice&);
    std::int32_t (*status)(const receiver::CDevice&);
    std::int32_t divisor;  // the value counts units (1), tenths (10) or hundredths (100)
    // Concerns PACKed form only; in text form every invalid value is replaced, whatever this says.
    bool replacedWhenInvalid;
    // Used only when replacedWhenInvalid is true; the other rows carry a 0 that is never written.
    std::int32_t invalidValue;
};

// The positive and negative peaks of AM and FM are elements 2 and 1.
const std::array<MeasuredField, kMeasurementFunctionCount> kMeasuredFields{{
    {[](const receiver::CDevice& d) { return d.GetLevel(); }, [](const receiver::CDevice& d) { return d.GetLevelStatus(); },
     10, true, 1999},
    {[](const receiver::CDevice& d) { return d.GetFrequencyOffset(); },
     [](const receiver::CDevice& d) { return d.GetOffsetStatus(); }, 1, true, 9999999},
    {[](const receiver::CDevice& d) { return d.GetFieldStrength(); },
     [](const receiver::CDevice& d) { return d.GetFieldStrengthStatus(); }, 10, true, 32766},
    {[](const receiver::CDevice& d) { return d.GetAmDepth(0, nullptr); },
     [](const receiver::CDevice& d) { return d.GetAmDepthStatus(0, nullptr); }, 10, false, 0},
    {[](const receiver::CDevice& d) { return d.GetAmDepth(2, nullptr); },
     [](const receiver::CDevice& d) { return d.GetAmDepthStatus(2, nullptr); }, 10, false, 0},
    {[](const receiver::CDevice& d) { return d.GetAmDepth(1, nullptr); },
     [](const receiver::CDevice& d) { return d.GetAmDepthStatus(1, nullptr); }, 10, false, 0},
    {[](const receiver::CDevice& d) { return d.GetFmDeviation(0, nullptr); },
     [](const receiver::CDevice& d) { return d.GetFmDeviationStatus(0, nullptr); }, 1, false, 0},
    {[](const receiver::CDevice& d) { return d.GetFmDeviation(2, nullptr); },
     [](const receiver::CDevice& d) { return d.GetFmDeviationStatus(2, nullptr); }, 1, false, 0},
    {[](const receiver::CDevice& d) { return d.GetFmDeviation(1, nullptr); },
     [](const receiver::CDevice& d) { return d.GetFmDeviationStatus(1, nullptr); }, 1, false, 0},
    {[](const receiver::CDevice& d) { return static_cast<std::int32_t>(static_cast<std::int16_t>(d.GetPmDeviation())); },
     [](const receiver::CDevice& d) { return d.GetPmDeviationStatus(); }, 100, false, 0},
    {[](const receiver::CDevice& d) { return d.GetMeasuredBandwidth(); },
     [](const receiver::CDevice& d) { return d.GetMeasuredBandwidthStatus(); }, 1, true,
     2147483646},
}};

}  // namespace

// Writes the selected measurements into the response buffer and returns the length in bytes,
// without sending them. In text form 0 means that no function was selected, which
// answerReceiverList turns into a settings conflict. The caller must send by this length, because
// PACKed data may contain zero bytes.
std::size_t CCommandExecutor::FormatMeasuredValues(std::uint32_t selector) {
    response_.fill('\0');
    // A function has to be switched on in the session, asked for by the caller and known to the
    // table; the last mask keeps stray bits out.
    const std::uint32_t selected = listener_->FunctionMask() & selector & kMeasurementFunctionMask;
    char* const text = response_.data();
    if (formats_.data != 0) {
        std::size_t length = 0;
        for (std::size_t bit = 0; bit < kMeasurementFunctionCount; ++bit) {
            if ((selected & (1u << bit)) == 0) {
                continue;
            }
            // The separator goes before every element but the first, so the list never ends in a
            // comma.
            if (length > 0) {
                std::strcpy(text + length, ", ");
                length += 2;
            }
            const MeasuredField& field = kMeasuredFields[bit];
            // A value is scaled by its divisor only when valid: a level reading of 255 with
            // divisor 10 stands for 25.5. An invalid one gives the minus-infinity text, so the
            // element keeps its place in the list.
            if (field.status(*device_) == kValid) {
                ScaledValueToText(field.value(*device_), field.divisor, text + length);
            } else {
                std::strcpy(text + length, kMinusInfinityText);
            }
            length += std::strlen(text + length);
        }
        return length;
    }
    // The block header comes before the data and states its size, so the widths are summed in a
    // pass of their own. Both loops must select the same bits, or the header would disagree with
    // the data.
    std::uint32_t dataBytes = 0;
    for (std::size_t bit = 0; bit < kMeasurementFunctionCount; ++bit) {
        if ((selected & (1u << bit)) != 0) {
            dataBytes += romdata::kFunctionFieldWidth[bit];
        }
    }
    std::size_t length = WriteBlockHeader(text, dataBytes);
    for (std::size_t bit = 0; bit < kMeasurementFunctionCount; ++bit) {
        if ((selected & (1u << bit)) == 0) {
            continue;
        }
        const MeasuredField& field = kMeasuredFields[bit];
        std::int32_t value = field.value(*device_);
        // Where no replacement is defined, the value goes out as read and its status is not
        // consulted, so the receiving side cannot tell it is invalid.
        if (field.replacedWhenInvalid && field.status(*device_) != kValid) {
            value = field.invalidValue;
        }
        auto* bytes = reinterpret_cast<std::uint8_t*>(text + length);
        // A field is either 2 bytes or, for any other width, written as 4, so the width table must
        // hold nothing else. The 2-byte form keeps the low 16 bits: -5 becomes FF FB. Storing
        // big-endian first gives OrderBytes16 and OrderBytes32 a known starting order.
        if (romdata::kFunctionFieldWidth[bit] == 2) {
            byteorder::store_big(bytes, static_cast<std::uint16_t>(value));
            OrderBytes16(bytes);
        } else {
            byteorder::store_big(bytes, static_cast<std::uint32_t>(value));
            OrderBytes32(bytes);
        }
        length += romdata::kFunctionFieldWidth[bit];
    }
    return length;
}

// Writes a register value in the session's chosen form. The value 5 gives 5 for setting 0, #H05
// for setting 2 and #B0000000000000101 for setting 1; any other setting gives an empty text. The
// binary form needs room for 19 characters.
void CCommandExecutor::FormatStatusValue(char* buffer, std::uint32_t value) const {
    switch (formats_.statusRegister) {
    case 0:
        std::sprintf(buffer, "%d", static_cast<int>(value));
        return;
    case 2:
        std::sprintf(buffer, "#H%02X", static_cast<unsigned>(value));
        return;
    case 1:
        buffer[0] = '#';
        buffer[1] = 'B';
        // The highest bit comes first. Only bits 15 to 0 are written, so higher bits of the value
        // do not appear in this form.
        for (int bit = 0; bit < 16; ++bit) {
            buffer[2 + bit] = ((value >> (15 - bit)) & 1) != 0 ? '1' : '0';
        }
        buffer[18] = '\0';
        return;
    default:
        buffer[0] = '\0';
        return;
    }
}

// Searches the table from the start, so the first entry wins if two share a value. A value without
// an entry is answered as a question mark.
void CCommandExecutor::EnumName(char* buffer, std::int32_t value, std::size_t table, bool longForm) {
    const ScpiEnumEntry* entries = romdata::kScpiEnumerations[table];
    const std::uint8_t count = EnumTableEntries(table);
    for (std::uint8_t i = 0; i < count; ++i) {
        if (entries[i].value != value) {
            continue;
        }
        const std::size_t length =
            longForm ? strnlen(entries[i].name, kEnumNameLength)
                     : static_cast<std::size_t>(ShortFormLength(entries[i].name));
        // memcpy adds no final zero, so the next line sets it; the buffer needs one character more
        // than the name.
        std::memcpy(buffer, entries[i].name, length);
        buffer[length] = '\0';
        return;
    }
    std::strcpy(buffer, "?");
}

// Builds the name in the shared response buffer, so anything still unsent there is lost. With
// `continued` the text is added to the answer already begun.
void CCommandExecutor::RespondEnumName(std::int32_t value, std::size_t table, bool longForm, bool continued) {
    EnumName(response_.data(), value, table, longForm);
    respond(response_.data(), continued);
}

void CCommandExecutor::RespondFlag(std::uint32_t value) {
    BoolToText(value, response_.data());
    respond(response_.data());
}

void CCommandExecutor::RespondFlagMore(std::uint32_t value) {
    BoolToText(value, response_.data());
    respond(response_.data(), true);
}

// Expects the bytes in big-endian order, as store_big leaves them. Setting 0 swaps them to
// little-endian, so 1999 goes out as CF 07 instead of 07 CF; any other setting leaves them alone.
void CCommandExecutor::OrderBytes16(std::uint8_t* bytes) const {
    if (formats_.byteOrder == 0) {
        std::swap(bytes[0], bytes[1]);
    }
}

void CCommandExecutor::OrderBytes32(std::uint8_t* bytes) const {
    if (formats_.byteOrder == 0) {
        std::reverse(bytes, bytes + 4);
    }
}

// The length comes from strlen, so this serves zero-terminated text only. PACKed blocks have to go
// to the session directly with their own length, as they could be cut at the first zero byte.
void CCommandExecutor::respond(const char* text, bool continued) {
    const std::size_t length = std::strlen(text);
    if (continued) {
        session_->RespondMore(text, length);
    } else {
        session_->Respond(text, length);
    }
}

}  // namespace remote
