/*
 * Answers the size, plane data and single pixels of images described by a table of definitions,
 * either the built-in one or one supplied by the program. Public methods run an internal function
 * and pass its result to report. After Init an image must be installed before it can be queried. A
 * pixel is read in one of two ways: as one bit from each plane, where a plane may be run-length
 * packed, or as a whole value from the first plane. The decoders keep their place between calls,
 * so reading pixels in ascending order does not unpack a plane from its start each time.
 */
#include "graphics/text/image.h"

#include <algorithm>

#include "data/screens/builtin_art.h"
#include "graphics/packed_record.h"
#include "platform/byteorder/byte_order.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = ImageCode;

constexpr const char* kSource = "IMAGE_CO";
constexpr OperationName kInitName{kSource, "Image - Init"};
constexpr OperationName kInstallName{kSource, "Image - Install"};
constexpr OperationName kRemoveName{kSource, "Image - Remove"};
constexpr OperationName kErrorName{kSource, "Image - Error"};
constexpr OperationName kGetInfoName{kSource, "Image - GetInfo"};
constexpr OperationName kGetImageName{kSource, "Image - GetImage"};
constexpr OperationName kGetPixelName{kSource, "Image - GetPixel"};
// The pixel size of every built-in image, in sheet units.
constexpr std::uint16_t kBuiltInPixelSize = 50;
constexpr std::uint8_t kBuiltInCodeWidth = 4;

// Where the decoding of one packed plane stands.
struct PlaneDecoder {
    std::int32_t runStart;  // -1: restart at the next pixel
    // The next run starts at runStart + runLength.
    std::int32_t runLength;
    std::uint8_t runValue;
    // The value of the run that follows; it equals runValue after a code of 0, which continues the
    // same value.
    std::uint8_t nextValue;
    std::uint32_t nextBit;  // in the plane's data, from bit 7 of its first byte
};

struct ImageModule {
    std::int16_t state;  // -1 ready
    // A view only: the array behind it must outlive its use here.
    std::span<const ImageDefinition> definitions;
    // -1 for an installed image, 0 otherwise.
    std::array<std::int16_t, kMostImages> installed;
    Instance current;
    // The image whose data the decoder positions refer to.
    Instance decoderImage;  // -1 none
    std::array<PlaneDecoder, kMostPlanes> decoders;
};

ImageModule module{};

std::array<ImageDefinition, kMostImages> buildBuiltIns() {
    std::array<ImageDefinition, kMostImages> images{};
    for (std::size_t i = 0; i < images.size(); ++i) {
        const romdata::BuiltInImage& art = romdata::kImageTable[i];
        images[i] = ImageDefinition{art.width,         art.height, 0, 1, kBuiltInPixelSize, kBuiltInPixelSize,
                                    art.dataBytes,     {},         art.data};
        // Entries beyond the first are marked as no plane; the first covers all of the image's
        // data.
        images[i].planeEntries.fill(kNoPlane);
        images[i].planeEntries[0] = ImagePlane{0, kBuiltInCodeWidth, 0, art.dataBytes, PlaneContent::data};
    }
    return images;
}

// Must hold before installedFlag or definitionOf is used, as neither checks its index. The table
// never has more than kMostImages entries, so the flags cover it.
bool isImage(Instance image) { return image >= 0 && static_cast<std::size_t>(image) < module.definitions.size(); }
std::int16_t& installedFlag(Instance image) { return module.installed[static_cast<std::size_t>(image)]; }
const ImageDefinition& definitionOf(Instance image) { return module.definitions[static_cast<std::size_t>(image)]; }

// Unlike a successful Init, a refused one changes nothing here: flags and state stay as they were.
Result init(Instance instance, Argument argument) {
    if (instance != kWholeModule) return Code::badInstance;
    if (argument != kNoArgument) return Code::argumentGiven;
    module.installed.fill(0);
    module.current = kWholeModule;
    module.decoderImage = -1;
    module.state = -1;
    return kDone;
}

// Serves both Install and Remove, with `installing` choosing the direction.
Result changeInstalled(Instance instance, Argument argument, bool installing) {
    if (module.state != -1) return Code::notInitialised;
    if (argument != kNoArgument) return Code::argumentGiven;
    module.current = instance;
    if (instance == kWholeModule) {
        // For the whole module the flags are simply overwritten, so images already in the wanted
        // state are no error, as they are for a single image.
        std::fill_n(module.installed.begin(), module.definitions.size(), static_cast<std::int16_t>(installing ? -1 : 0));
        return kDone;
    }
    if (!isImage(instance)) return Code::badInstallInstance;
    if (installing && installedFlag(instance) == -1) return Code::alreadyInstalled;
    if (!installing && installedFlag(instance) != -1) return Code::notInstalled;
    installedFlag(instance) = installing ? -1 : 0;
    return kDone;
}

// The checks of methods 7 to 9.
Result enterQuery(Instance instance, Argument argument) {
    if (module.state != -1) return Code::notInitialised;
    module.current = instance;
    // The number must be checked before the installed flag is looked up with it.
    if (!isImage(instance)) return Code::badInstance;
    if (argument == kNoArgument) return Code::noArgument;
    return installedFlag(instance) == -1 ? kDone : Result{Code::notInstalled};
}

Result getInfo(Instance instance, Argument argument) {
    if (const Result refused = enterQuery(instance, argument); refused != kDone) return refused;
    const ImageDefinition& image = definitionOf(instance);
    // The record is 10 bytes, big-endian and written at byte offsets, so it needs no alignment.
    auto* bytes = reinterpret_cast<std::uint8_t*>(argument);
    byteorder::store_be16(bytes, image.width);
    byteorder::store_be16(bytes + 2, image.height);
    bytes[4] = image.organisation;
    bytes[5] = image.planes;
    byteorder::store_be16(bytes + 6, image.pixelWidth);
    byteorder::store_be16(bytes + 8, image.pixelHeight);
    return kHandedBack;
}

Result getImage(Instance instance, Argument argument) {
    if (const Result refused = enterQuery(instance, argument); refused != kDone) return refused;
    const ImageDefinition& image = definitionOf(instance);
    ImagePlaneRequest& request = recordAt<ImagePlaneRequest>(argument);
    if (request.plane >= image.planes) return Code::badPlane;
    const ImagePlane& plane = image.planeEntries[request.plane];
    request.content = plane.content;
    // Points into the image's own data. A packed plane is handed out still packed, and a plane
    // without data gives null.
    request.data = plane.content == PlaneContent::data ? image.data + plane.offset : nullptr;
    return kHandedBack;
}

// Reads `width` bits from the plane's data, most significant first; false
// when the data ends first.
bool readBits(const ImageDefinition& image, const ImagePlane& plane, PlaneDecoder& decoder, int width,
              std::uint32_t& value) {
    // Checked before reading, so a failed call moves neither the position nor the value.
    if (decoder.nextBit + static_cast<std::uint32_t>(width) > plane.size * 8u) return false;
    const std::uint8_t* bytes = image.data + plane.offset;
    value = 0;
    for (int i = 0; i < width; ++i, ++decoder.nextBit) {
        // Bit 7 of a byte comes first. From position 1 of the byte 3A (hex), four bits give 0111,
        // which is 7.
        const std::uint32_t bit = (bytes[decoder.nextBit / 8] >> (7 - decoder.nextBit % 8)) & 1u;
        value = (value << 1) | bit;
    }
    return true;
}

// The value of pixel `index` of a packed plane, continuing where the
// decoder stopped when it can.
Result decodeRun(const ImageDefinition& image, const ImagePlane& plane, PlaneDecoder& decoder, std::int32_t index,
                 std::uint8_t& value) {
    // The plane starts with one bit, the first run's value, followed by codes of codeWidth bits.
    // Runs can only be followed forwards, so an index before the current run starts over.
    if (decoder.runStart == -1 || index < decoder.runStart) {
        std::uint32_t first = 0;
        decoder.nextBit = 0;
        if (!readBits(image, plane, decoder, 1, first)) return Code::pixelOutside;
        // A run of length 0 makes the loop below read the first code; the value bit is already
        // used up, so the position is 1.
        decoder = PlaneDecoder{0, 0, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(first), 1};
    }
    const int width = plane.codeWidth;
    while (decoder.runStart + decoder.runLength <= index) {
        decoder.runStart += decoder.runLength;
        decoder.runValue = decoder.nextValue;
        std::uint32_t code = 0;
        if (!readBits(image, plane, decoder, width, code)) {
            // The run was left half advanced, so the next call has to start from the beginning.
            decoder.runStart = -1;
            return Code::pixelOutside;
        }
        // Code 0 is the longest run and keeps the value for the next one; any other code is the
        // length itself and flips the value. With 4-bit codes, a first bit of 1 and codes 0, 3 and
        // 5 give 15 + 3 = 18 ones, then 5 zeros.
        if (code == 0) {
            decoder.runLength = (1 << width) - 1;
        } else {
            decoder.runLength = static_cast<std::int32_t>(code);
            decoder.nextValue ^= 1u;
        }
    }
    value = decoder.runValue;
    return kDone;
}

Result planarPixel(const ImageDefinition& image, int x, int y, std::uint8_t& value) {
    // Rows are padded to whole bytes, and packed runs count the padding too. At width 12 a row
    // takes 16 bits, so x 3, y 2 is index 35: byte 4, bit 4.
    const std::int32_t index = y * 8 * ((image.width + 7) / 8) + x;
    value = 0;
    for (std::size_t p = 0; p < image.planes; ++p) {
        const ImagePlane& plane = image.planeEntries[p];
        std::uint8_t bit = 0;
        if (plane.packed == 0) {
            if (static_cast<std::uint32_t>(index / 8) >= plane.size) return Code::pixelOutside;
            bit = (image.data[plane.offset + static_cast<std::uint32_t>(index / 8)] >> (7 - index % 8)) & 1;
        } else if (const Result failed = decodeRun(image, plane, module.decoders[p], index, bit); failed != kDone) {
            return failed;
        }
        // Plane 0 supplies the lowest bit of the value.
        value = static_cast<std::uint8_t>(value | (bit << p));
    }
    return kDone;
}

Result valuePixel(const ImageDefinition& image, int x, int y, std::uint8_t& value) {
    const ImagePlane& plane = image.planeEntries[0];
    if (plane.packed != 0) return Code::packedValuePlane;
    const std::uint8_t* bytes = image.data + plane.offset;
    // Here the plane count serves as bits per pixel. Above 4 a pixel takes a byte and rows are not
    // padded.
    if (image.planes > 4) {
        const std::uint32_t at = static_cast<std::uint32_t>(y * image.width + x);
        if (at >= plane.size) return Code::pixelOutside;
        value = bytes[at];
        return kDone;
    }
    // Two pixels share a byte, the left one in the high half, and rows are padded to an even
    // count. At width 5 a row takes 6, so x 2, y 1 is n = 8, the high half of byte 4.
    const std::uint32_t n = static_cast<std::uint32_t>(y * 2 * ((image.width + 1) / 2) + x);
    if (n / 2 >= plane.size) return Code::pixelOutside;
    value = static_cast<std::uint8_t>(n % 2 == 0 ? bytes[n / 2] >> 4 : bytes[n / 2] & 0x0F);
    return kDone;
}

Result getPixel(Instance instance, Argument argument) {
    if (const Result refused = enterQuery(instance, argument); refused != kDone) return refused;
    const ImageDefinition& image = definitionOf(instance);
    PackedRecord record(argument);
    const int x = record.i16(0);
    const int y = record.i16(2);
    if (x < 0 || x >= image.width || y < 0 || y >= image.height) return Code::pixelOutside;
    // Positions in one image's data mean nothing in another's, so changing images makes the
    // decoders restart.
    if (module.decoderImage != instance) {
        module.decoderImage = instance;
        for (PlaneDecoder& decoder : module.decoders) decoder.runStart = -1;
    }
    std::uint8_t value = 0;
    // Remains the answer if the organisation is neither 0 nor 1.
    Result result = Code::badOrganisation;
    if (image.organisation == 0) result = planarPixel(image, x, y, value);
    if (image.organisation == 1) result = valuePixel(image, x, y, value);
    if (result != kDone) return result;
    // x and y are read from offsets 0 and 2; the value goes to offset 4, and only on success.
    reinterpret_cast<std::uint8_t*>(argument)[4] = value;
    return kHandedBack;
}

// Numbers 0 to 10 need 11 slots; 3 to 6 and 10 have no entry in the list.
constexpr auto imageSlots = methodSlots<11>(image_error, {
    {0, image_init},
    {1, image_install},
    {2, image_remove},
    {7, image_getInfo},
    {8, image_getImage},
    {9, image_getPixel},
});

}  // namespace

const ModuleDescriptor imageDescriptor = describeModule(kModuleKind, kAllMethodsLocked, imageSlots);

Result image_init(Instance instance, Argument argument) {
    // The built-in images are used only if no definitions are set, so a table supplied before Init
    // is kept.
    if (module.definitions.empty()) module.definitions = image_builtInDefinitions();
    return report(init(instance, argument), kInitName, instance, argument);
}

Result image_install(Instance instance, Argument argument) {
    return report(changeInstalled(instance, argument, true), kInstallName, instance, argument);
}

Result image_remove(Instance instance, Argument argument) {
    return report(changeInstalled(instance, argument, false), kRemoveName, instance, argument);
}

Result image_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

Result image_getInfo(Instance instance, Argument argument) {
    return report(getInfo(instance, argument), kGetInfoName, instance, argument);
}

Result image_getImage(Instance instance, Argument argument) {
    return report(getImage(instance, argument), kGetImageName, instance, argument);
}

Result image_getPixel(Instance instance, Argument argument) {
    return report(getPixel(instance, argument), kGetPixelName, instance, argument);
}

std::span<const ImageDefinition> image_builtInDefinitions() {
    // Built on the first call and kept for the rest of the program, so the returned view stays
    // valid.
    static const std::array<ImageDefinition, kMostImages> images = buildBuiltIns();
    return images;
}

// Keeps a view without copying, so the caller must keep the array alive. Entries beyond
// kMostImages are dropped, as there are no flags for them.
void image_useDefinitions(std::span<const ImageDefinition> definitions) {
    module.definitions = definitions.first(std::min(definitions.size(), kMostImages));
}

// Returns null for a number out of range or an image not installed, which includes every image
// before Init. The range test comes first because it guards the flag lookup.
const ImageDefinition* installedImage(std::int16_t image) {
    if (!isImage(image) || installedFlag(image) != -1) return nullptr;
    return &definitionOf(image);
}

}  // namespace graphics
