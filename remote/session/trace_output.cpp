// Writing a trace buffer into the response: PACKed as a definite-length
// block of the records as they are stored (big-endian, or byte-swapped in
// place first), or ASCii as comma-separated values. Every record written
// is taken out of the buffer, so the buffer's fill events follow the
// output as it goes.

#include <cstdio>
#include <cstring>

#include "data/scpi/function_name_table.h"
#include "platform/byteorder/byte_order.h"
#include "remote/language/function_names.h"
#include "remote/responses/response_formatting.h"
#include "remote/session/remote_session.h"

namespace remote {

namespace {

constexpr std::size_t kValueTextSize = 24;

// How a measured-value field reads as text, with its marker values.
enum class FieldKind : std::uint8_t {
    level,         // tenths; 2000: above the range
    offset,        // units; 9999999 below, 10000000 above the range
    tenths,        // 32766 below, 32767 above the range
    hundredths,    // as tenths
    large,         // units; 2147483646 below, 2147483647 above the range
};

// Indexed by function mask bit, in step with kFunctionFieldWidth: bit 0 is a level, bit 1 an
// offset. If the two tables fall out of order, a field is read with one function's width and
// scaled as another's.
constexpr FieldKind kFieldKinds[kMeasurementFunctionCount] = {
    FieldKind::level,  FieldKind::offset, FieldKind::tenths, FieldKind::tenths,     FieldKind::tenths, FieldKind::tenths,
    FieldKind::large,  FieldKind::large,  FieldKind::large,  FieldKind::hundredths, FieldKind::large,
};

// The marker text of a value, or none.
const char* markerOf(FieldKind kind, std::int32_t value) {
    switch (kind) {
    case FieldKind::level:
        return value == 2000 ? kPlusInfinityText : nullptr;
    case FieldKind::offset:
        return value == 9999999 ? kMinusInfinityText : value == 10000000 ? kPlusInfinityText : nullptr;
    case FieldKind::tenths:
    case FieldKind::hundredths:
        return value == 32766 ? kMinusInfinityText : value == 32767 ? kPlusInfinityText : nullptr;
    case FieldKind::large:
        return value == 2147483646 ? kMinusInfinityText : value == 2147483647 ? kPlusInfinityText : nullptr;
    }
    return nullptr;
}

void fieldToText(FieldKind kind, std::int32_t value, char* text) {
    // Markers are tested on the raw number before scaling; otherwise a level of 2000 would come
    // out as a reading of 200.0.
    if (const char* marker = markerOf(kind, value)) {
        std::strcpy(text, marker);
        return;
    }
    const bool inTenths = kind == FieldKind::level || kind == FieldKind::tenths;
    // The divisor follows the stored unit: 123 stands for 12.3 in tenths and for 1.23 in
    // hundredths.
    ScaledValueToText(value, kind == FieldKind::hundredths ? 100 : inTenths ? 10 : 1, text);
}

// Takes one big-endian field of 2 or 4 bytes out of the ring.
std::int32_t readField(receiver::CRingBuffer& ring, std::uint16_t width) {
    std::uint8_t bytes[4]{};
    ring.Read(bytes, width);
    // Two-byte fields are sign-extended, so FF 38 becomes -200. A width other than 2 is decoded as
    // four bytes.
    return width == 2 ? byteorder::load_big<std::int16_t>(bytes) : byteorder::load_big<std::int32_t>(bytes);
}

std::uint32_t length(const char* text) { return static_cast<std::uint32_t>(std::strlen(text)); }

}  // namespace

void CRemoteSession::appendText(const char* text, bool separate) {
    AppendResponse(text, length(text), separate, nullptr);
}

void CRemoteSession::FormatValues(std::uint32_t trace, bool ascii, bool swapped) {
    if (trace >= kTraceCount) {
        return;
    }
    if (!ascii) {
        formatPacked(trace, swapped);
    } else if (trace == kTraceMtrace) {
        formatMeasurementRecords();
    } else if (trace == kTraceItrace) {
        formatScanSteps();
    } else {
        formatPanorama();
    }
}

void CRemoteSession::formatPacked(std::uint32_t trace, bool swapped) {
    receiver::CRingBuffer& ring = TraceBuffer(trace);
    const auto records = static_cast<std::int16_t>(ring.Fill() / ring.ElementSize());
    if (records <= 0) {
        // Read as a definite-length block, this is one length digit, a length of 1 and the single
        // data byte '0'.
        appendText("#110", true);
        return;
    }
    const auto count = static_cast<std::uint32_t>(records);
    // Swapping must come before AppendResponse drains the ring, and it covers just the records
    // about to be sent. Measurement records vary in layout with the function mask, so mtrace_
    // swaps its own.
    if (swapped) {
        if (trace == kTraceMtrace) {
            mtrace_.SwapRecords(count);
        } else if (trace == kTraceItrace) {
            ring.SwapPairs(count);
        } else {
            ring.Swap16(count);
        }
    }
    const std::uint32_t bytes = count * ring.ElementSize();
    char header[kBlockHeaderSize];
    appendText(WriteBlockHeaderCopy(header, bytes), true);
    AppendResponse(nullptr, bytes, false, &ring);
}

void CRemoteSession::formatMeasurementRecords() {
    const auto records = static_cast<std::int16_t>(mtrace_.Fill() / mtrace_.ElementSize());
    const std::uint32_t mask = mtrace_.FunctionMask();
    // Stays true across records until a value is written, so at the end it also tells that no
    // record or no known function gave one.
    bool first = true;
    char text[kValueTextSize];
    for (std::int16_t record = 0; record < records; ++record) {
        for (std::size_t bit = 0; bit < kMeasurementFunctionCount; ++bit) {
            // A function whose bit is clear has no field in the record, so nothing may be read for
            // it. With mask 0x05 each record yields a level and then a tenths value.
            if ((mask & (1u << bit)) == 0) {
                continue;
            }
            if (!first) {
                appendText(",", false);
            }
            fieldToText(kFieldKinds[bit], readField(mtrace_, romdata::kFunctionFieldWidth[bit]), text);
            appendText(text, first);
            first = false;
        }
    }
    if (first) {
        appendText(kNotANumberText, true);
    }
}

void CRemoteSession::formatScanSteps() {
    receiver::CRingBuffer& ring = TraceBuffer(kTraceItrace);
    const auto records = static_cast<std::int16_t>(ring.Fill() / ring.ElementSize());
    if (records <= 0) {
        appendText(kNotANumberText, true);
        return;
    }
    char text[kValueTextSize];
    for (std::int16_t record = 0; record < records; ++record) {
        if (record > 0) {
            appendText(",", false);
        }
        // The channel is taken out even when the frequency turns out to be 0; skipping it would
        // shift the fields that follow.
        const auto channel = static_cast<std::int16_t>(readField(ring, 2));
        const auto frequency = static_cast<std::uint32_t>(readField(ring, 4));
        if (frequency == 0) {
            std::sprintf(text, "%s,%s", kPlusInfinityText, kPlusInfinityText);
        } else {
            // The longest result, "-32768,4294967295", takes 17 characters and a NUL, within the
            // 24 of the buffer.
            std::sprintf(text, "%hd,%lu", channel, static_cast<unsigned long>(frequency));
        }
        appendText(text, record == 0);
    }
}

void CRemoteSession::formatPanorama() {
    receiver::CRingBuffer& ring = TraceBuffer(kTraceIfpan);
    const auto values = static_cast<std::int16_t>(ring.Fill() / ring.ElementSize());
    if (values <= 0) {
        appendText(kNotANumberText, true);
        return;
    }
    char text[kValueTextSize];
    for (std::int16_t value = 0; value < values; ++value) {
        if (value > 0) {
            appendText(",", false);
        }
        // Values are signed tenths, -105 standing for -10.5, and no marker is looked up here.
        TenthsToText(readField(ring, 2), text);
        appendText(text, value == 0);
    }
}

}  // namespace remote
