// antfile: writes antenna-factor files (antNN.bin) from their readable
// descriptions, and shows what a file holds.
//
//   antfile write DESCRIPTION FILE   builds the file from its description
//   antfile show FILE                prints the identity and the point
//                                    tables; exit status 1 when a record
//                                    is broken

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/byteorder/byte_order.h"
#include "tools/antenna_file.h"

namespace {

constexpr const char* usage =
    "usage: antfile write DESCRIPTION FILE\n"
    "       antfile show FILE\n";

constexpr std::size_t kIdentityBytes = 44;
// The name fills the identity's last 14 bytes (30 + 14 = 44), which leaves 13 characters and a
// closing zero.
constexpr std::size_t kNameOffset = 30;
constexpr std::size_t kNameBytes = 14;
// Bytes of a point table before its first factor: curve at 8, start at 12, step at 16, count at
// 20, factors from 22.
constexpr std::size_t kTableHead = 22;

// Throws when the file can't be opened; an empty file gives an empty vector, which show reports as
// too short.
std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string readText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readBytes(path);
    return {bytes.begin(), bytes.end()};
}

int write(const std::string& descriptionPath, const std::string& filePath) {
    // The bytes are complete before the output is opened, so a mistake in the description throws
    // and leaves an existing file as it was.
    const std::vector<std::uint8_t> bytes = tools::WriteAntennaFile(readText(descriptionPath));
    std::ofstream file(filePath, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also ends up here, since writing to a failed stream does nothing and keeps it
    // failed.
    if (!file) throw std::runtime_error("cannot write " + filePath);
    std::printf("%s: %zu bytes\n", filePath.c_str(), bytes.size());
    return 0;
}

// The caller must have checked that start + length lies within bytes.
bool sumsToZero(const std::vector<std::uint8_t>& bytes, std::size_t start, std::size_t length) {
    std::vector<std::uint8_t> record(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(start + length));
    // The extra zero gives the last byte of an odd-length record a partner inside the copy, should
    // the sum read a whole word there.
    record.push_back(0);
    return byteorder::sum_le16_words(record.data(), length) == 0;
}

// Needs length >= kTableHead; a smaller one would wrap the unsigned subtraction below.
void showTable(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t length) {
    const std::uint8_t* table = &bytes[at];
    const std::uint16_t count = byteorder::load_le16(table + 20);
    std::printf("table curve %u start %u step %u\n  factors", byteorder::load_le16(table + 8),
                byteorder::load_le32(table + 12), byteorder::load_le32(table + 16));
    // The record's length limits what is read, whatever its count says: length 28 holds (28 - 22)
    // / 2 = 3 factors, so a count of 5 prints three and then "count 5".
    const std::size_t shown = std::min<std::size_t>(count, (length - kTableHead) / 2);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto tenths = static_cast<std::int16_t>(byteorder::load_le16(table + kTableHead + 2 * i));
        // The sign is printed apart because -5 / 10 is 0 and would lose it; -5 shows as -0.5.
        const int magnitude = tenths < 0 ? -tenths : tenths;
        std::printf("%s%s%d.%d", i % 12 == 11 ? "\n   " : " ", tenths < 0 ? "-" : "", magnitude / 10, magnitude % 10);
    }
    if (shown != count) std::printf("\n  count %u", count);
    std::printf("\nend\n");
}

// Walks the record chain as the loader does and says where it breaks.
int show(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readBytes(path);
    if (bytes.size() < kIdentityBytes) {
        std::printf("# broken: shorter than the identity\n");
        return 1;
    }
    std::string name(bytes.begin() + kNameOffset, bytes.begin() + kNameOffset + kNameBytes);
    // Cuts at the first zero byte; a name without one keeps all 14 characters.
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    std::printf("name \"%s\"\n", name.c_str());
    // A bad identity doesn't stop the walk, which starts at byte 44 regardless; it only turns the
    // final status into 1.
    bool broken = byteorder::load_le16(&bytes[0]) != 2 || byteorder::load_le16(&bytes[2]) != kIdentityBytes ||
                  !sumsToZero(bytes, 0, kIdentityBytes);
    if (broken) std::printf("# broken: the identity header\n");
    std::size_t at = kIdentityBytes;
    while (at + 4 <= bytes.size()) {
        const std::uint16_t type = byteorder::load_le16(&bytes[at]);
        const std::uint16_t length = byteorder::load_le16(&bytes[at + 2]);
        // Zero length must stop the walk too, or the position would never advance.
        if (type == 0xFFFF || length == 0) {
            std::printf("# end mark at %zu of %zu bytes\n", at, bytes.size());
            return broken ? 1 : 0;
        }
        // At least one byte must follow a record: with 56 bytes left, length 56 already counts as
        // broken. The length test comes first, as it keeps sumsToZero within the file.
        if (length >= bytes.size() - at || !sumsToZero(bytes, at, length)) {
            std::printf("# broken: record %u at %zu, length %u\n", type, at, length);
            return 1;
        }
        if (type == tools::kPointTableType && length >= kTableHead) {
            showTable(bytes, at, length);
        } else {
            std::printf("# record %u at %zu, length %u\n", type, at, length);
        }
        at += length;
    }
    // Reached when fewer than four bytes remain, too few for another type and length.
    std::printf("# broken: no end mark\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "write") return write(args[1], args[2]);
        if (args.size() == 2 && args[0] == "show") return show(args[1]);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "antfile: %s\n", failure.what());
        // Status 2 covers exceptions and wrong usage, which keeps 1 for a file that show finds
        // broken.
        return 2;
    }
    std::fputs(usage, stderr);
    return 2;
}
