/*
 * Turns the statements of an identification memory into its bytes, checks such bytes and turns
 * them back into statements. Reading first gathers everything into an ImageContent; only then does
 * writeImage lay out the chain behind the identity and compute lengths, total and checksums, since
 * these depend on the finished bytes. checkImage walks the chain from byte 44, each record's
 * length field leading to the next, and recordsOfType walks it again only after that check has
 * passed. describeImage makes its own bounded walk, so it also takes images that fail the check.
 */
#include "platform/board/rack/id_image.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/byteorder/byte_order.h"

namespace board::idimage {
namespace {

constexpr std::size_t kRecordHeaderBytes = 8;
// The 14 name bytes fill 30 to 43, the last of the 44-byte identity.
constexpr std::size_t kNameOffset = 30;
constexpr std::size_t kNameBytes = 14;
constexpr std::uint32_t kDefaultTotal = 2048;

// Output beyond 159 characters is cut off, as snprintf stops at the buffer's size.
std::string format(const char* pattern, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Stores the two's complement of the sum so that the record sums to 0.
void sealRecord(std::vector<std::uint8_t>& bytes, std::size_t start, std::size_t length) {
    // Both fields lie inside the summed range, so they must be 0 before the sum is taken. A sum of
    // 0x1234 then stores 0xEDCC, as the two add up to 0x10000.
    byteorder::store_le16(&bytes[start + 4], 0);
    byteorder::store_le16(&bytes[start + 6], 0);
    const std::uint16_t sum = byteorder::sum_le16_words(&bytes[start], length);
    byteorder::store_le16(&bytes[start + 4], static_cast<std::uint16_t>(-sum));
}

// Numbers keep only the low bits that fit the field, so u8 300 stores 44 and i16 -1 stores FF FF;
// signed and unsigned kinds can therefore share a branch.
void appendField(TokenReader& reader, const std::string& kind, std::vector<std::uint8_t>& data) {
    std::uint8_t bytes[4];
    if (kind == "u8" || kind == "i8") {
        data.push_back(static_cast<std::uint8_t>(reader.takeNumber()));
    } else if (kind == "u16" || kind == "i16") {
        byteorder::store_le16(bytes, static_cast<std::uint16_t>(reader.takeNumber()));
        data.insert(data.end(), bytes, bytes + 2);
    } else if (kind == "u32" || kind == "i32") {
        byteorder::store_le32(bytes, static_cast<std::uint32_t>(reader.takeNumber()));
        data.insert(data.end(), bytes, bytes + 4);
    } else if (kind == "text") {
        const auto size = static_cast<std::size_t>(reader.takeNumber());
        std::string text = reader.takeText();
        // The rest of the field is filled with zeros: text 12 "+15V" gives 4 characters and 8 zero
        // bytes. A text that fills its field exactly has no closing zero.
        if (text.size() > size) reader.fail("text longer than its field");
        text.resize(size, '\0');
        data.insert(data.end(), text.begin(), text.end());
    } else if (kind == "bytes") {
        // The list has no count, so it ends at the first token that does not start with 0x.
        while (!reader.atEnd() && reader.peek().starts_with("0x")) {
            data.push_back(static_cast<std::uint8_t>(reader.takeNumber()));
        }
    } else {
        reader.fail("unknown field " + kind);
    }
}

// Fields and overrides may alternate, and fields append in the order written. An unclosed record
// fails in take, which throws at the end of the text.
RecordContent readRecord(TokenReader& reader) {
    RecordContent record;
    record.type = static_cast<std::uint16_t>(reader.takeNumber());
    while (!reader.accept("end")) {
        const Token word = reader.take();
        if (word.text == "length") {
            record.length = static_cast<std::uint16_t>(reader.takeNumber());
        } else if (word.text == "checksum") {
            record.checksum = static_cast<std::uint16_t>(reader.takeNumber());
        } else {
            appendField(reader, word.text, record.data);
        }
    }
    return record;
}

// The identity has no closing word: the first word it does not know ends it and stays unread for
// the caller. A repeated statement replaces the earlier value.
void readIdentity(TokenReader& reader, IdentityContent& identity) {
    for (;;) {
        if (reader.accept("type")) {
            identity.type = static_cast<std::uint16_t>(reader.takeNumber());
        } else if (reader.accept("order")) {
            identity.order = static_cast<std::uint32_t>(reader.takeNumber());
        } else if (reader.accept("variant")) {
            identity.variant = static_cast<std::uint8_t>(reader.takeNumber());
        } else if (reader.accept("name")) {
            identity.name = reader.takeText();
            // Leaves at least one of the 14 bytes as a closing zero.
            if (identity.name.size() >= kNameBytes) reader.fail("name longer than 13 characters");
        } else if (reader.accept("total")) {
            identity.total = static_cast<std::uint32_t>(reader.takeNumber());
        } else if (reader.accept("length")) {
            identity.length = static_cast<std::uint16_t>(reader.takeNumber());
        } else if (reader.accept("checksum")) {
            identity.checksum = static_cast<std::uint16_t>(reader.takeNumber());
        } else {
            return;
        }
    }
}

}  // namespace

std::vector<std::uint8_t> writeImage(const ImageContent& content, std::size_t memorySize) {
    const IdentityContent& identity = content.identity;
    if (identity.name.size() >= kNameBytes) throw std::runtime_error("name longer than 13 characters");
    std::vector<std::uint8_t> bytes(kIdentityBytes, 0);
    // Offsets rather than pointers, because the vector may move its storage as it grows.
    std::vector<std::size_t> starts;
    for (const RecordContent& record : content.records) {
        const std::size_t start = bytes.size();
        starts.push_back(start);
        bytes.resize(start + kRecordHeaderBytes);
        bytes.insert(bytes.end(), record.data.begin(), record.data.end());
        byteorder::store_le16(&bytes[start], record.type);
    }
    if (content.endMark) bytes.insert(bytes.end(), {0xFF, 0xFF, 0x00, 0x00});
    // The end mark counts as part of the chain: one record of 3 data bytes takes 44 to 54, the
    // mark 55 to 58, so chainEnd is 59.
    const auto chainEnd = static_cast<std::uint32_t>(bytes.size());
    // One byte more than the chain: an odd-length record at its end sums it.
    if (memorySize == 0) {
        bytes.push_back(0);
    } else {
        // The chain must leave at least one byte free, so 2,047 bytes fit a memory of 2,048 but
        // 2,048 do not.
        if (bytes.size() >= memorySize) throw std::runtime_error("the content does not fit the memory");
        bytes.resize(memorySize, 0xFF);
    }
    // Checksums last: an odd-length record sums the byte that follows it.
    for (std::size_t i = 0; i < content.records.size(); ++i) {
        const RecordContent& record = content.records[i];
        const std::size_t start = starts[i];
        // The real length, not the override, since a false length field must not change which
        // bytes are summed. The field itself is stored before sealing because the sum covers it.
        const std::size_t length = kRecordHeaderBytes + record.data.size();
        byteorder::store_le16(&bytes[start + 2], record.length.value_or(static_cast<std::uint16_t>(length)));
        sealRecord(bytes, start, length);
        // After sealing, which would otherwise overwrite the wanted value.
        if (record.checksum) byteorder::store_le16(&bytes[start + 4], *record.checksum);
    }
    byteorder::store_le16(&bytes[0], identity.type);
    byteorder::store_le16(&bytes[2], identity.length.value_or(kIdentityBytes));
    // A chain ending at 100 gives a total of 100 in a file, 256 in a memory of 256 bytes and 2,048
    // in one of 8,192; a chain of 3,000 bytes in the last gives 3,000.
    const std::uint32_t memoryTotal =
        memorySize == 0 ? chainEnd : std::min<std::uint32_t>(kDefaultTotal, static_cast<std::uint32_t>(memorySize));
    byteorder::store_le32(&bytes[8], identity.total.value_or(std::max(chainEnd, memoryTotal)));
    byteorder::store_le32(&bytes[12], identity.order);
    bytes[17] = identity.variant;
    std::copy(identity.name.begin(), identity.name.end(), bytes.begin() + kNameOffset);
    sealRecord(bytes, 0, kIdentityBytes);
    if (identity.checksum) byteorder::store_le16(&bytes[4], *identity.checksum);
    // Takes the extra zero byte off again, so that a file ends with its chain.
    if (memorySize == 0) bytes.pop_back();
    return bytes;
}

std::vector<std::uint8_t> readImage(TokenReader& reader, std::size_t memorySize) {
    ImageContent content;
    while (!reader.atEnd() && reader.peek() != "end") {
        if (reader.accept("identity")) {
            readIdentity(reader, content.identity);
        } else if (reader.accept("record")) {
            content.records.push_back(readRecord(reader));
        } else if (reader.accept("no-end-mark")) {
            content.endMark = false;
        } else {
            reader.fail("unknown statement " + reader.take().text);
        }
    }
    // Only writeImage stands in the try block: its errors carry no line, so fail adds one, while
    // the reader's own errors already have theirs.
    try {
        return writeImage(content, memorySize);
    } catch (const std::runtime_error& failure) {
        reader.fail(failure.what());
    }
}

std::vector<std::uint8_t> readImage(const std::string& text, std::size_t memorySize) {
    TokenReader reader(text);
    std::vector<std::uint8_t> image = readImage(reader, memorySize);
    // The other overload stops at a word end for its caller; here nobody takes it, so a token left
    // over is an error.
    if (!reader.atEnd()) reader.fail("unexpected " + reader.take().text);
    return image;
}

namespace {

// Copies the range with one byte behind it, because an odd length sums that byte too: 11 bytes at
// 44 also take in byte 55. Past the end of the image a zero is used, as in writeImage. The range
// itself must lie within the image.
bool sumsToZero(std::span<const std::uint8_t> image, std::size_t start, std::size_t length) {
    std::vector<std::uint8_t> bytes(image.begin() + static_cast<std::ptrdiff_t>(start),
                                    image.begin() + static_cast<std::ptrdiff_t>(start + length));
    bytes.push_back(start + length < image.size() ? image[start + length] : 0);
    return byteorder::sum_le16_words(bytes.data(), length) == 0;
}

// Needs an image of at least 44 bytes. The name ends at its first zero, or takes all 14 bytes when
// there is none.
std::string nameOf(std::span<const std::uint8_t> image) {
    std::string name(image.begin() + kNameOffset, image.begin() + kNameOffset + kNameBytes);
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    return name;
}

}  // namespace

// Faults in the identity are gathered and the walk goes on, as the chain starts at byte 44
// whatever the header says. A record length that cannot be followed ends the check, because the
// next record's place is then unknown.
CheckReport checkImage(std::span<const std::uint8_t> image) {
    CheckReport report;
    auto fault = [&report](std::string line) {
        report.sound = false;
        report.lines.push_back("  fault: " + std::move(line));
    };
    if (image.size() < kIdentityBytes) {
        fault("the image is shorter than the identity");
        return report;
    }
    const std::uint16_t type = byteorder::load_le16(&image[0]);
    const std::uint16_t headerLength = byteorder::load_le16(&image[2]);
    const std::uint32_t total = byteorder::load_le32(&image[8]);
    report.lines.push_back(format("identity: type %u, order %08u, variant %u, name \"%s\", total length %u", type,
                                  byteorder::load_le32(&image[12]), image[17], nameOf(image).c_str(), total));
    if (type < 2 || type > 99) fault(format("identity type %u outside 2..99", type));
    if (headerLength != kIdentityBytes) fault(format("identity length %u, not 44", headerLength));
    // For an image of exactly 44 bytes the range becomes 43, and its odd last word still takes in
    // byte 43.
    if (headerLength > image.size() || !sumsToZero(image, 0, std::min<std::size_t>(headerLength, image.size() - 1))) {
        fault("identity checksum wrong");
    }
    if (total > kImageBytes) fault(format("total length %u runs past the 8,192-byte image", total));
    const std::size_t limit = std::min<std::size_t>({total, image.size(), kImageBytes});
    std::size_t offset = kIdentityBytes;
    // An end mark may start before the limit and run past it, as long as the image holds its four
    // bytes: with a total of 100 in a larger image, a mark at 98 is still read.
    while (offset + 4 <= limit || (offset + 4 <= image.size() && offset < limit)) {
        const std::uint16_t recordType = byteorder::load_le16(&image[offset]);
        const std::uint16_t length = byteorder::load_le16(&image[offset + 2]);
        if (recordType == kEndType) {
            report.lines.push_back(format("end mark at %zu", offset));
            return report;
        }
        report.lines.push_back(format("record %u at %zu, length %u", recordType, offset, length));
        // A step shorter than the header would land inside the record, and a length of 0 would
        // never move on.
        if (length < kRecordHeaderBytes) {
            fault(format("record length %u ends the chain without an end mark", length));
            return report;
        }
        // Checked before the sum, which reads the whole record. With a limit of 100, a record at
        // 60 may be 40 bytes long but not 41.
        if (length >= kImageBytes || offset + length > limit) {
            fault(format("record length %u runs past the chain's end", length));
            return report;
        }
        if (!sumsToZero(image, offset, length)) fault(format("record %u checksum wrong", recordType));
        offset += length;
    }
    fault("no end mark before the total length");
    return report;
}

// The spans point into the caller's image, whose bytes must outlive them.
std::vector<std::span<const std::uint8_t>> recordsOfType(std::span<const std::uint8_t> image, std::uint16_t type) {
    std::vector<std::span<const std::uint8_t>> records;
    if (!checkImage(image).sound) return records;
    const std::size_t limit = std::min<std::size_t>({byteorder::load_le32(&image[8]), image.size(), kImageBytes});
    // No length checks are needed here: checkImage has shown each length to be at least 8 and
    // within the limit, so the walk moves on and the spans stay inside the image.
    for (std::size_t offset = kIdentityBytes; offset + kRecordHeaderBytes <= limit;) {
        const std::uint16_t recordType = byteorder::load_le16(&image[offset]);
        const std::uint16_t length = byteorder::load_le16(&image[offset + 2]);
        if (recordType == kEndType) break;
        if (recordType == type) records.push_back(image.subspan(offset, length));
        offset += length;
    }
    return records;
}

// Answers an empty text for an image shorter than the identity.
std::string describeImage(std::span<const std::uint8_t> image) {
    std::string text;
    if (image.size() < kIdentityBytes) return text;
    text += format("identity type %u order %u variant %u name \"%s\" total %u\n", byteorder::load_le16(&image[0]),
                   byteorder::load_le32(&image[12]), image[17], nameOf(image).c_str(), byteorder::load_le32(&image[8]));
    // A checksum that sums correctly is left out, as writeImage computes it again.
    if (!sumsToZero(image, 0, kIdentityBytes)) text += format("identity checksum 0x%04X\n", byteorder::load_le16(&image[4]));
    const std::size_t limit = std::min<std::size_t>({byteorder::load_le32(&image[8]), image.size(), kImageBytes});
    std::size_t offset = kIdentityBytes;
    while (offset + kRecordHeaderBytes <= limit) {
        const std::uint16_t type = byteorder::load_le16(&image[offset]);
        const std::uint16_t length = byteorder::load_le16(&image[offset + 2]);
        if (type == kEndType) return text;
        // The chain cannot be followed further, so the text closes with no-end-mark.
        if (length < kRecordHeaderBytes || offset + length > limit) break;
        text += format("record %u", type);
        for (std::size_t i = kRecordHeaderBytes; i < length; ++i) {
            // Starts a new bytes field every 16 values: 20 data bytes give lines of 16 and 4, and
            // readRecord joins them again because fields append.
            text += format((i - kRecordHeaderBytes) % 16 == 0 ? "\n  bytes 0x%02X" : " 0x%02X", image[offset + i]);
        }
        if (!sumsToZero(image, offset, length)) text += format("\n  checksum 0x%04X", byteorder::load_le16(&image[offset + 4]));
        text += "\nend\n";
        offset += length;
    }
    return text + "no-end-mark\n";
}

}  // namespace board::idimage
