// vfsimage: builds the built-in file volume from its manifest, the list of
// its files in directory order, each with the size it must have and what
// it is made of (the firmware build runs it):
//
//   vfsimage build MANIFEST SOURCE    writes the volume image as C++ source
//   vfsimage build MANIFEST IMAGE.bin writes the volume image as it is
//
// Manifest lines (# starts a comment; paths are relative to the manifest):
//
//   volume-size 368492              the image's size; the files fill it
//   index.html 1144 page index.html the file as it stands
//   ovs.jar 351000 archive note.txt a zip archive: the note and filler
//   ant01.bin 872 antenna ant01.txt an antenna-factor file (see antfile)
//
// A file of another size than its line says, or files that do not fill the
// volume exactly, stop the build with a message that names them.

#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "links/file_store/file_volume.h"
#include "platform/board/rack/text_tokens.h"
#include "platform/byteorder/byte_order.h"
#include "tools/antenna_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* usage = "usage: vfsimage build MANIFEST OUTPUT.cpp|OUTPUT.bin\n";

Bytes readBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// ---- The placeholder archive: a zip of stored (uncompressed) members ----

std::uint32_t crc32(const Bytes& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

struct ArchiveMember {
    std::string name;
    Bytes data;
};

// 2000-01-01 00:00, so that every build makes the same bytes.
constexpr std::uint16_t kDosDate = (20 << 9) | (1 << 5) | 1;
constexpr std::uint16_t kStoredVersion = 10;
constexpr std::size_t kLocalHeader = 30;
constexpr std::size_t kCentralHeader = 46;
constexpr std::size_t kEndRecord = 22;

void put16(Bytes& out, std::uint16_t value) {
    std::uint8_t bytes[2];
    byteorder::store_le16(bytes, value);
    out.insert(out.end(), bytes, bytes + 2);
}

void put32(Bytes& out, std::uint32_t value) {
    std::uint8_t bytes[4];
    byteorder::store_le32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// The fields a member's local and central headers share, from the version
// needed on.
void putMemberFields(Bytes& out, const ArchiveMember& member) {
    put16(out, kStoredVersion);
    put16(out, 0);  // flags
    put16(out, 0);  // stored
    put16(out, 0);  // time
    put16(out, kDosDate);
    put32(out, crc32(member.data));
    put32(out, static_cast<std::uint32_t>(member.data.size()));
    put32(out, static_cast<std::uint32_t>(member.data.size()));
    put16(out, static_cast<std::uint16_t>(member.name.size()));
    put16(out, 0);  // extra field
}

Bytes zipArchive(const std::vector<ArchiveMember>& members) {
    Bytes out;
    std::vector<std::uint32_t> offsets;
    for (const ArchiveMember& member : members) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        put32(out, 0x04034B50);
        putMemberFields(out, member);
        out.insert(out.end(), member.name.begin(), member.name.end());
        out.insert(out.end(), member.data.begin(), member.data.end());
    }
    const auto directoryStart = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        put32(out, 0x02014B50);
        put16(out, kStoredVersion);  // made by
        putMemberFields(out, members[i]);
        put16(out, 0);  // comment
        put16(out, 0);  // disk
        put16(out, 0);  // internal attributes
        put32(out, 0);  // external attributes
        put32(out, offsets[i]);
        out.insert(out.end(), members[i].name.begin(), members[i].name.end());
    }
    const auto directorySize = static_cast<std::uint32_t>(out.size() - directoryStart);
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint16_t>(members.size()));
    put16(out, static_cast<std::uint16_t>(members.size()));
    put32(out, directorySize);
    put32(out, directoryStart);
    put16(out, 0);
    return out;
}

// The note and a member of zero bytes that brings the archive to `size`.
Bytes placeholderArchive(const Bytes& note, std::size_t size) {
    const std::string noteName = "README.txt";
    const std::string fillerName = "filler.bin";
    const std::size_t overhead =
        2 * (kLocalHeader + kCentralHeader) + 2 * (noteName.size() + fillerName.size()) + kEndRecord + note.size();
    if (overhead > size) throw std::runtime_error("the archive's note does not leave room for its size");
    return zipArchive({{noteName, note}, {fillerName, Bytes(size - overhead, 0)}});
}

// ---- The manifest ----

struct VolumeFile {
    std::string name;
    std::size_t size;
    Bytes data;
};

Bytes makeFile(board::TokenReader& reader, const std::filesystem::path& folder, std::size_t size) {
    const std::string kind = reader.take().text;
    const std::filesystem::path source = folder / reader.take().text;
    if (kind == "page") return readBytes(source);
    if (kind == "archive") return placeholderArchive(readBytes(source), size);
    if (kind == "antenna") {
        const Bytes text = readBytes(source);
        return tools::WriteAntennaFile(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    }
    reader.fail("unknown kind of file " + kind);
}

Bytes buildVolume(const std::filesystem::path& manifestPath) {
    const Bytes manifest = readBytes(manifestPath);
    board::TokenReader reader(std::string_view(reinterpret_cast<const char*>(manifest.data()), manifest.size()));
    reader.expect("volume-size");
    const auto imageSize = static_cast<std::uint32_t>(reader.takeNumber());
    std::vector<VolumeFile> files;
    while (!reader.atEnd()) {
        VolumeFile file;
        file.name = reader.take().text;
        file.size = static_cast<std::size_t>(reader.takeNumber());
        file.data = makeFile(reader, manifestPath.parent_path(), file.size);
        if (file.data.size() != file.size) {
            throw std::runtime_error(file.name + " has " + std::to_string(file.data.size()) + " bytes, not " +
                                     std::to_string(file.size));
        }
        files.push_back(std::move(file));
    }
    // The volume's own operations lay the image out.
    Bytes image(imageSize);
    links::CFileVolume volume;
    volume.Mount(image.data(), imageSize, false, false);
    for (const VolumeFile& file : files) {
        if (volume.Create(file.name, file.data.data(), static_cast<std::uint32_t>(file.size)) != 0) {
            throw std::runtime_error(file.name + " does not fit the volume");
        }
    }
    if (volume.GetFreeBytes() != 0) {
        throw std::runtime_error("the files leave " + std::to_string(volume.GetFreeBytes()) + " bytes of the volume free");
    }
    return image;
}

void writeSource(const Bytes& image, std::ostream& out) {
    out << "// Made by tools/vfsimage from data/files/volume.manifest; do not edit.\n"
           "#include \"data/files/built_in_volume.h\"\n\n"
           "namespace romdata {\nnamespace {\n\nconst std::uint8_t kImage["
        << image.size() << "] = {\n";
    for (std::size_t i = 0; i < image.size(); ++i) {
        out << static_cast<unsigned>(image[i]) << (i % 32 == 31 ? ",\n" : ",");
    }
    out << "};\n\n}  // namespace\n\nstd::span<const std::uint8_t> BuiltInVolumeImage() { return kImage; }\n\n"
           "}  // namespace romdata\n";
}

int build(const std::string& manifest, const std::string& output) {
    const Bytes image = buildVolume(manifest);
    std::ostringstream text;
    if (output.ends_with(".bin")) {
        text.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    } else {
        writeSource(image, text);
    }
    std::ofstream file(output, std::ios::binary);
    file << text.str();
    if (!file) throw std::runtime_error("cannot write " + output);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "build") return build(args[1], args[2]);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "vfsimage: %s\n", failure.what());
        return 1;
    }
    std::fputs(usage, stderr);
    return 2;
}
