/*
 * Turns the text description of an antenna into the bytes of its identification image. One
 * TokenReader is passed by reference through all the helpers, and each takes its own words from it
 * and leaves the next word for its caller. ReadAntennaDescription gathers the identity and the
 * table records into an ImageContent, which WriteAntennaFile hands to writeImage. Counts, lengths
 * and checksums stated in the description are carried along as given, not compared with the data.
 */
#include "tools/antenna_file.h"

#include <cctype>
#include <charconv>
#include <optional>

#include "platform/board/rack/text_tokens.h"
#include "platform/byteorder/byte_order.h"

namespace tools {
namespace {

using board::TokenReader;
using board::idimage::ImageContent;
using board::idimage::RecordContent;

// Decides where a list of factors ends. A lone "-" passes here and is refused by takeFactor, while
// ".5" ends the list and is then refused as an unknown table word. The cast is needed because
// isdigit is undefined for negative char values.
bool startsNumber(std::string_view word) {
    return !word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) != 0 || word[0] == '-');
}

// "12.5", "-3", "0.8": a factor in dB with at most one decimal, as 0.1 dB.
std::int16_t takeFactor(TokenReader& reader) {
    const board::Token token = reader.take();
    std::string_view text = token.text;
    // The sign is taken off first because the whole part of "-0.5" is 0 and could not carry it.
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    // A missing point counts as a tenth of 0, but "12." leaves this empty and "12.50" makes it two
    // characters long, and both are refused below.
    const std::string_view tenth = point == std::string_view::npos ? std::string_view("0") : text.substr(point + 1);
    int dB = 0;
    const auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), dB);
    if (token.quoted || whole.empty() || error != std::errc() || end != whole.data() + whole.size() ||
        tenth.size() != 1 || std::isdigit(static_cast<unsigned char>(tenth[0])) == 0 || dB > 3276) {
        // The code below relies on fail not returning, since it reads tenth[0] even where the
        // tenth was found empty.
        reader.fail("expected a factor in dB with at most one decimal, found " + token.text);
    }
    // "12.5" gives 12 * 10 + 5 = 125, and "-3" gives 30, negated on return.
    const int tenths = dB * 10 + (tenth[0] - '0');
    return static_cast<std::int16_t>(negative ? -tenths : tenths);
}

std::uint32_t takeFrequency(TokenReader& reader) {
    const std::int64_t number = reader.takeNumber();
    std::int64_t scale = 1;
    if (reader.accept("kHz")) {
        scale = 1'000;
    } else if (reader.accept("MHz")) {
        scale = 1'000'000;
    } else if (reader.accept("GHz")) {
        scale = 1'000'000'000;
    } else {
        // The unit may be left out, so the result is ignored and a bare number counts as Hz.
        reader.accept("Hz");
    }
    // The product is formed in 64 bits so that 5 GHz gives 5000000000 and is refused, where 32
    // bits would wrap to a wrong frequency.
    const std::int64_t hertz = number * scale;
    if (number < 0 || hertz > 0xFFFFFFFF) reader.fail("a frequency must lie from 0 Hz to 4294967295 Hz");
    return static_cast<std::uint32_t>(hertz);
}

std::uint16_t takeCurve(TokenReader& reader) {
    if (reader.accept("passive")) return kPassiveCurve;
    if (reader.accept("active")) return kActiveCurve;
    return static_cast<std::uint16_t>(reader.takeNumber());
}

// Reads from after the word "table" up to its "end", with the words in any order. A repeated word
// replaces the earlier value, except that further factors are appended to those already read.
RecordContent readTable(TokenReader& reader) {
    PointTable table;
    std::optional<std::uint16_t> count;
    std::optional<std::uint16_t> length;
    std::optional<std::uint16_t> checksum;
    while (!reader.accept("end")) {
        // Without this check a description that stops inside a table would be reported as having
        // an unknown word.
        if (reader.atEnd()) reader.fail("a table ends with end");
        if (reader.accept("curve")) {
            table.curve = takeCurve(reader);
        } else if (reader.accept("start")) {
            table.start = takeFrequency(reader);
        } else if (reader.accept("step")) {
            table.step = takeFrequency(reader);
        } else if (reader.accept("factors")) {
            while (!reader.atEnd() && startsNumber(reader.peek())) table.factors.push_back(takeFactor(reader));
        } else if (reader.accept("count")) {
            count = static_cast<std::uint16_t>(reader.takeNumber());
        } else if (reader.accept("length")) {
            length = static_cast<std::uint16_t>(reader.takeNumber());
        } else if (reader.accept("checksum")) {
            checksum = static_cast<std::uint16_t>(reader.takeNumber());
        } else {
            reader.fail("unknown table word " + reader.take().text);
        }
    }
    RecordContent record = PointTableRecord(table);
    // A stated count overwrites the real one at offset 12 once the record is laid out, and the
    // factors stay as they are. With "count 5" and three factors the record says 5 but is still 20
    // bytes long.
    if (count) byteorder::store_le16(&record.data[12], *count);
    record.length = length;
    record.checksum = checksum;
    return record;
}

// Has no end word: the first word it does not know makes it return, and that word is left for
// ReadAntennaDescription to read as the next statement.
void readIdentityWords(TokenReader& reader, board::idimage::IdentityContent& identity) {
    for (;;) {
        if (reader.accept("type")) {
            identity.type = static_cast<std::uint16_t>(reader.takeNumber());
        } else if (reader.accept("length")) {
            identity.length = static_cast<std::uint16_t>(reader.takeNumber());
        } else if (reader.accept("checksum")) {
            identity.checksum = static_cast<std::uint16_t>(reader.takeNumber());
        } else if (reader.accept("total")) {
            identity.total = static_cast<std::uint32_t>(reader.takeNumber());
        } else {
            return;
        }
    }
}

}  // namespace

RecordContent PointTableRecord(const PointTable& table) {
    RecordContent record;
    record.type = kPointTableType;
    // The fixed part takes 14 bytes and each factor 2, so three factors make 20. The pointer below
    // is taken after the resize, which may move the storage.
    record.data.resize(14 + 2 * table.factors.size());
    std::uint8_t* data = record.data.data();
    byteorder::store_le16(data + 0, table.curve);
    byteorder::store_le16(data + 2, 0);
    byteorder::store_le32(data + 4, table.start);
    byteorder::store_le32(data + 8, table.step);
    byteorder::store_le16(data + 12, static_cast<std::uint16_t>(table.factors.size()));
    for (std::size_t i = 0; i < table.factors.size(); ++i) {
        // The cast keeps the two's complement bits, so -3 dB, held as -30, is stored as 0xFFE2.
        byteorder::store_le16(data + 14 + 2 * i, static_cast<std::uint16_t>(table.factors[i]));
    }
    return record;
}

// Statements may come in any order, and tables become records in the order of the text. A repeated
// name or identity word replaces the earlier one.
ImageContent ReadAntennaDescription(std::string_view text) {
    ImageContent content;
    TokenReader reader(text);
    while (!reader.atEnd()) {
        if (reader.accept("name")) {
            content.identity.name = reader.takeText();
            if (content.identity.name.size() > 13) reader.fail("name longer than 13 characters");
        } else if (reader.accept("identity")) {
            readIdentityWords(reader, content.identity);
        } else if (reader.accept("table")) {
            content.records.push_back(readTable(reader));
        } else if (reader.accept("no-end-mark")) {
            content.endMark = false;
        } else {
            reader.fail("unknown statement " + reader.take().text);
        }
    }
    return content;
}

std::vector<std::uint8_t> WriteAntennaFile(const ImageContent& content) { return board::idimage::writeImage(content, 0); }

std::vector<std::uint8_t> WriteAntennaFile(std::string_view description) {
    return WriteAntennaFile(ReadAntennaDescription(description));
}

}  // namespace tools
