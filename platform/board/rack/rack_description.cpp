/*
 * Parses the text of a rack description into a RackDescription. readRack picks a block reader by
 * the first word of a statement, and the readers take their tokens from one shared TokenReader, so
 * each block must be used up including its closing end. Errors leave through the token reader's
 * fail, which throws, so no half-filled rack is returned.
 */
#include "platform/board/rack/rack_description.h"

#include "platform/board/i2c/serial_memory.h"
#include "platform/board/rack/id_image.h"
#include "platform/board/rack/text_tokens.h"

namespace board {
namespace {

// The parts come in a fixed order: name, place, memory, silent, signal-processor, content. A word
// out of order reaches readImage, which refuses it as an unknown statement.
FittedModule readModule(TokenReader& reader) {
    FittedModule module;
    module.name = reader.takeText();
    reader.expect("at");
    const std::int64_t address = reader.takeNumber();
    // Allows buses 0 to 3 with even address bytes; 0x1C0 splits into bus 1 and address byte 0xC0.
    if (address < 0 || address > 0x3FE || (address & 1) != 0) reader.fail("a place is bus << 8 | an even address byte");
    module.bus = static_cast<int>(address >> 8);
    module.addressByte = static_cast<std::uint8_t>(address);
    if (reader.accept("memory")) {
        module.memoryType = static_cast<int>(reader.takeNumber());
        if (module.memoryType < 0 || module.memoryType > 5) reader.fail("memory types are 0 to 5");
    }
    module.silent = reader.accept("silent");
    if (reader.accept("signal-processor")) {
        const std::int64_t window = reader.takeNumber();
        if (window < 0 || window > 56 || window % 8 != 0) reader.fail("a host-register window starts at 0, 8, ... 56");
        module.processorWindow = static_cast<int>(window);
    }
    // The memory type must be known by now, since it sets the image's size. readImage leaves the
    // module's own end unread for the expect that follows.
    module.image = idimage::readImage(reader, SerialMemory::sizeOf(module.memoryType));
    reader.expect("end");
    return module;
}

// Takes exactly N numbers: a short list fails on the next word, and a surplus number fails in the
// caller as an unknown statement.
template <typename Value, std::size_t N>
void readNumbers(TokenReader& reader, std::array<Value, N>& values) {
    for (Value& value : values) value = static_cast<Value>(reader.takeNumber());
}

// Statements may come in any order; values left out stay 0.
DcConverterReport readDcConverter(TokenReader& reader) {
    DcConverterReport report;
    while (!reader.accept("end")) {
        if (reader.accept("version")) {
            report.majorVersion = static_cast<std::uint8_t>(reader.takeNumber());
            report.minorVersion = static_cast<std::uint8_t>(reader.takeNumber());
        } else if (reader.accept("channels")) {
            readNumbers(reader, report.channels);
        } else if (reader.accept("battery")) {
            readNumbers(reader, report.battery);
        } else {
            reader.fail("unknown dc-converter statement " + reader.take().text);
        }
    }
    return report;
}

AnalogModuleReport readAnalogModule(TokenReader& reader) {
    const Token name = reader.take();
    const std::optional<AnalogModuleKind> kind = analogModuleKindNamed(name.text);
    // fail throws, so kind holds a value when it is read below.
    if (!kind) reader.fail("unknown byte-bus module " + name.text);
    AnalogModuleReport report{*kind, {}};
    while (!reader.accept("end")) {
        if (reader.accept("adc")) {
            readNumbers(reader, report.adc);
        } else {
            reader.fail("unknown byte-bus statement " + reader.take().text);
        }
    }
    return report;
}

}  // namespace

// Repeated module and byte-bus blocks add up in the order of the text, while a repeated
// backup-battery or dc-converter replaces the earlier one.
RackDescription readRack(std::string_view text) {
    TokenReader reader(text);
    RackDescription rack;
    while (!reader.atEnd()) {
        if (reader.accept("module")) {
            rack.modules.push_back(readModule(reader));
        } else if (reader.accept("led-port")) {
            rack.ledPort = true;
        } else if (reader.accept("backup-battery")) {
            rack.backupBatteryMillivolts = static_cast<std::uint32_t>(reader.takeNumber());
        } else if (reader.accept("dc-converter")) {
            rack.dcConverter = readDcConverter(reader);
        } else if (reader.accept("byte-bus")) {
            rack.analogModules.push_back(readAnalogModule(reader));
        } else if (reader.accept("test-generator")) {
            rack.testGenerator = readTestGenerator(reader);
        } else {
            reader.fail("unknown statement " + reader.take().text);
        }
    }
    return rack;
}

RackDescription readRackFile(const std::string& path) {
    return readDescriptionFile(path, "rack description", [](std::string_view text) { return readRack(text); });
}

}  // namespace board
