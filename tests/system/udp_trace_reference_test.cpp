// The UDP trace page's tables (docs/udp-traces.md), which a client author
// codes from, against the decoder script (scripts/udp_trace_decode.py) and
// the firmware's own encoder: the trace kinds' tags, the value fields' bits,
// types, sizes and order, their end marks, and each optional header's
// fields. That the encoder's optional headers have the layouts the decoder
// reads is tried on the firmware program's datagrams of every kind
// (docs_program_examples_test.cpp).

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "application/measurement/measurement_view.h"
#include "data/scpi/function_name_table.h"
#include "data/scpi/scpi_enumerations.h"
#include "remote/udp_trace/udp_datagram.h"
#include "tests/system/documentation_pages.h"

namespace udp_trace_reference_test {

constexpr const char* kPage = "docs/udp-traces.md";
constexpr const char* kFieldHead = "| Bit | Flag | Field | Type | Bytes | Unit | End mark |";
constexpr const char* kOptionalHead = "| Tag | Offset | Field | Type | Unit |";
constexpr const char* kKindHead = "| Kind (`TAG`) | Tag | What a block holds | Sent |";

// What the decoder script holds, a line each: "field BIT NAME FORMAT",
// "dscan BIT NAME FORMAT", "optional TAG LAYOUT NAMES", "values TAG...",
// "levels TAG...", "audio TAG".
std::vector<std::vector<std::string>> decoderTables() {
    const std::string program =
        "import runpy\n"
        "m = runpy.run_path('" + std::string(RECEIVER_SOURCE_DIR) + "/scripts/udp_trace_decode.py')\n"
        "for b, n, k in m['FIELDS']: print('field', b, n, k)\n"
        "for b, n, k in m['DSCAN_FIELDS']: print('dscan', b, n, k)\n"
        "for t, l in m['OPTIONAL_LAYOUTS'].items(): print('optional', t, l, ','.join(m['OPTIONAL_NAMES'][t]))\n"
        "print('values', *sorted(m['VALUE_TAGS']))\n"
        "print('levels', *m['LEVEL_TAGS'])\n"
        "print('audio', m['AUDIO_TAG'])\n";
    FILE* pipe = ::popen(("/usr/bin/python3 -c \"" + program + "\"").c_str(), "r");
    std::vector<std::vector<std::string>> lines;
    char text[512];
    while (pipe != nullptr && std::fgets(text, sizeof text, pipe) != nullptr) {
        std::istringstream words(text);
        lines.emplace_back();
        for (std::string word; words >> word;) lines.back().push_back(word);
    }
    if (pipe != nullptr) ::pclose(pipe);
    return lines;
}

std::vector<std::vector<std::string>> decoderLines(const std::string& kind) {
    std::vector<std::vector<std::string>> lines;
    for (const std::vector<std::string>& line : decoderTables()) {
        if (!line.empty() && line.front() == kind) lines.push_back(line);
    }
    return lines;
}

// A page type as a Python struct format: i16 h, u16 H, i32 i, u32 I, and
// N bytes as N bytes of text, or N pad bytes where the field has no name.
std::string formatOf(const std::string& type, const std::string& field) {
    static const std::map<std::string, std::string> kFormats{{"i16", "h"}, {"u16", "H"}, {"i32", "i"}, {"u32", "I"}};
    const auto found = kFormats.find(type);
    if (found != kFormats.end()) return found->second;
    const std::string count = type.substr(0, type.find(' '));
    return count + (field.empty() ? "x" : "s");
}

std::size_t sizeOf(const std::string& type) {
    return type == "i16" || type == "u16" ? 2 : type == "i32" || type == "u32" ? 4 : std::stoul(type);
}

// The flag's name, as the page writes it, of a measurement-function name.
std::string shortFlag(std::string name) {
    if (name.starts_with("[SENSe]:")) name.erase(0, 8);
    std::string flag;
    for (const char c : name) {
        if (c == ':' || (c >= 'A' && c <= 'Z')) flag += c;
    }
    return "`\"" + flag + "\"`";
}

TEST(UdpTraceReference, TheValueFieldsAreTheDecodersAndTheEncodersInTheirOrder) {
    const std::vector<documentation::Table> tables = documentation::tablesOf(kPage, kFieldHead);
    ASSERT_EQ(tables.size(), 2u) << "the value records' and the digital scan's field tables";
    const std::vector<std::vector<std::string>> fields = decoderLines("field");
    const documentation::Table& values = tables[0];
    ASSERT_EQ(values.size(), fields.size());
    ASSERT_EQ(values.size(), remote::CUdpDatagram::kFields);
    for (std::size_t n = 0; n < values.size(); ++n) {
        const std::vector<std::string>& row = values[n];
        SCOPED_TRACE(row[2]);
        EXPECT_EQ(row[0], fields[n][1]) << "bit";
        EXPECT_EQ(row[2], fields[n][2]) << "name";
        EXPECT_EQ(formatOf(row[3], row[2]), fields[n][3]) << "type";
        EXPECT_EQ(std::to_string(sizeOf(row[3])), row[4]);
        EXPECT_EQ(1u << std::stoul(row[0]), remote::CUdpDatagram::FieldBit(n)) << "the encoder's bit";
        EXPECT_EQ(sizeOf(row[3]), remote::CUdpDatagram::FieldWidth(n)) << "the encoder's width";
        EXPECT_EQ(row[1], shortFlag(romdata::kFunctionNameTable[n].name)) << "the flag the command takes";
    }
    // The end marks the scans report.
    const std::map<std::string, std::string> endMarks{
        {"level", std::to_string(application::kCycleEndLevel)},
        {"offset", std::to_string(application::kCycleEndOffset)},
        {"field_strength", std::to_string(application::kCycleEndFieldStrength)}};
    for (const std::vector<std::string>& row : values) {
        if (endMarks.contains(row[2])) {
            EXPECT_EQ(row[6], endMarks.at(row[2])) << row[2];
        }
    }
    const std::vector<std::vector<std::string>> dscan = decoderLines("dscan");
    ASSERT_EQ(tables[1].size(), dscan.size());
    for (std::size_t n = 0; n < dscan.size(); ++n) {
        EXPECT_EQ(tables[1][n][0], dscan[n][1]);
        EXPECT_EQ(tables[1][n][2], dscan[n][2]);
        EXPECT_EQ(formatOf(tables[1][n][3], tables[1][n][2]), dscan[n][3]);
    }
}

TEST(UdpTraceReference, EachOptionalHeaderIsTheDecodersLayout) {
    // The page's rows by tag, in order: the layout, the names, and offsets
    // that follow from the sizes.
    std::map<std::string, std::pair<std::string, std::string>> page;
    std::map<std::string, std::size_t> next;
    for (const documentation::Table& table : documentation::tablesOf(kPage, kOptionalHead)) {
        for (const std::vector<std::string>& row : table) {
            const std::string& tag = row[0];
            EXPECT_EQ(std::stoul(row[1]), next[tag]) << tag << " " << row[2];
            next[tag] += sizeOf(row[3]);
            page[tag].first += formatOf(row[3], row[2]);
            if (!row[2].empty()) page[tag].second += (page[tag].second.empty() ? "" : ",") + row[2];
        }
    }
    std::map<std::string, std::pair<std::string, std::string>> decoder;
    for (const std::vector<std::string>& line : decoderLines("optional")) decoder[line[1]] = {line[2], line[3]};
    EXPECT_EQ(page, decoder);
}

TEST(UdpTraceReference, TheKindsTagsAreTheFirmwaresAndTheDecodersKnowsEach) {
    std::map<std::string, std::string> page;
    for (const documentation::Table& table : documentation::tablesOf(kPage, kKindHead)) {
        for (const std::vector<std::string>& row : table) page[row[0]] = row[1];
    }
    // The firmware's kinds: the TAG keywords' short forms and bits, the
    // bit of index k giving tag 100 k + 101.
    std::map<std::string, std::string> firmware;
    for (const remote::ScpiEnumEntry* kind = romdata::kScpiEnumerations[33]; kind->name[0] != '\0'; ++kind) {
        std::string name;
        for (const char c : std::string(kind->name)) {
            if (c >= 'A' && c <= 'Z') name += c;
        }
        int index = 0;
        while ((1 << index) != kind->value) ++index;
        firmware["`" + name + "`"] = std::to_string(100 * index + 101);
    }
    EXPECT_EQ(page, firmware);
    std::set<std::string> decoded;
    for (const std::string kind : {"values", "levels", "audio"}) {
        for (const std::vector<std::string>& line : decoderLines(kind)) decoded.insert(line.begin() + 1, line.end());
    }
    std::set<std::string> tags;
    for (const auto& [kind, tag] : page) tags.insert(tag);
    EXPECT_EQ(decoded, tags);
}

}  // namespace udp_trace_reference_test
