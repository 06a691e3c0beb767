// idmem: writes, checks and shows identification-memory images, so that a
// module's memory can be inspected or edited as text.
//
//   idmem write TEXT IMAGE [TYPE]  builds the image (memory type 0..5,
//                                  default 1) from its text form
//   idmem check IMAGE              checks identity, checksums, chain and end
//                                  mark; exit status 1 when something is wrong
//   idmem show IMAGE               prints the text form that `write` reads
//   idmem rack RACK                checks every memory of a rack description

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/board/i2c/serial_memory.h"
#include "platform/board/rack/id_image.h"
#include "platform/board/rack/rack_description.h"

namespace {

constexpr const char* usage =
    "usage: idmem write TEXT IMAGE [TYPE]\n"
    "       idmem check IMAGE\n"
    "       idmem show IMAGE\n"
    "       idmem rack RACK\n";

std::string readText(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int report(const board::idimage::CheckReport& checked) {
    for (const std::string& line : checked.lines) std::printf("%s\n", line.c_str());
    std::printf("%s\n", checked.sound ? "sound" : "faulty");
    return checked.sound ? 0 : 1;
}

int write(const std::string& textPath, const std::string& imagePath, int type) {
    if (type < 0 || type > 5) throw std::runtime_error("memory types are 0 to 5");
    const std::vector<std::uint8_t> image =
        board::idimage::readImage(readText(textPath), board::SerialMemory::sizeOf(type));
    std::ofstream file(imagePath, std::ios::binary);
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!file) throw std::runtime_error("cannot write " + imagePath);
    return report(board::idimage::checkImage(image));
}

int checkRack(const std::string& path) {
    int status = 0;
    for (const board::FittedModule& module : board::readRackFile(path).modules) {
        std::printf("%s at 0x%03X:\n", module.name.c_str(), static_cast<unsigned>(module.bus << 8 | module.addressByte));
        status |= report(board::idimage::checkImage(module.image));
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 3 && args.size() <= 4 && args[0] == "write") {
            return write(args[1], args[2], args.size() == 4 ? std::stoi(args[3]) : 1);
        }
        if (args.size() == 2 && args[0] == "check") return report(board::idimage::checkImage(readBytes(args[1])));
        if (args.size() == 2 && args[0] == "show") {
            std::fputs(board::idimage::describeImage(readBytes(args[1])).c_str(), stdout);
            return 0;
        }
        if (args.size() == 2 && args[0] == "rack") return checkRack(args[1]);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "idmem: %s\n", failure.what());
        return 2;
    }
    std::fputs(usage, stderr);
    return 2;
}
