#include "graphics/text/image.h"

#include <algorithm>
#include <array>

#include "platform/byteorder/byte_order.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = ImageCode;

constexpr const char* kSource = "IMAGE_CO";
constexpr OperationName kInitName{kSource, "Image - Init"};
constexpr OperationName kInstallName{kSource, "Image - Install"};
constexpr OperationName kErrorName{kSource, "Image - Error"};
constexpr OperationName kGetInfoName{kSource, "Image - GetInfo"};

struct ImageModule {
    std::int16_t state;  // -1 ready
    std::span<const ImageDefinition> definitions;
    std::array<std::int16_t, kMostImages> installed;
    Instance current;
};

ImageModule module{};

bool isImage(Instance image) { return image >= 0 && static_cast<std::size_t>(image) < module.definitions.size(); }
std::int16_t& installedFlag(Instance image) { return module.installed[static_cast<std::size_t>(image)]; }

Result init(Instance instance, Argument argument) {
    if (instance != kWholeModule) return Code::badInstance;
    if (argument != kNoArgument) return Code::argumentGiven;
    module.installed.fill(0);
    module.current = kWholeModule;
    module.state = -1;
    return kDone;
}

Result install(Instance instance, Argument argument) {
    if (module.state != -1) return Code::notInitialised;
    if (argument != kNoArgument) return Code::argumentGiven;
    module.current = instance;
    if (instance == kWholeModule) {
        std::fill_n(module.installed.begin(), module.definitions.size(), std::int16_t{-1});
        return kDone;
    }
    if (!isImage(instance)) return Code::badInstallInstance;
    if (installedFlag(instance) == -1) return Code::alreadyInstalled;
    installedFlag(instance) = -1;
    return kDone;
}

Result getInfo(Instance instance, Argument argument) {
    if (module.state != -1) return Code::notInitialised;
    module.current = instance;
    if (!isImage(instance)) return Code::badInstance;
    if (argument == kNoArgument) return Code::noArgument;
    if (installedFlag(instance) != -1) return Code::notInstalled;
    const ImageDefinition& image = module.definitions[static_cast<std::size_t>(instance)];
    auto* bytes = reinterpret_cast<std::uint8_t*>(argument);
    byteorder::store_be16(bytes, image.width);
    byteorder::store_be16(bytes + 2, image.height);
    bytes[4] = 0;  // planar
    bytes[5] = 1;  // one plane
    byteorder::store_be16(bytes + 6, image.pixelWidth);
    byteorder::store_be16(bytes + 8, image.pixelHeight);
    return kHandedBack;
}

constexpr auto imageSlots = methodSlots<11>(image_error, {
    {0, image_init},
    {1, image_install},
    {7, image_getInfo},
});

}  // namespace

const ModuleDescriptor imageDescriptor = describeModule(kModuleKind, kAllMethodsLocked, imageSlots);

Result image_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

Result image_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result image_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

Result image_getInfo(Instance instance, Argument argument) {
    return report(getInfo(instance, argument), kGetInfoName, instance, argument);
}

void image_useDefinitions(std::span<const ImageDefinition> definitions) {
    module.definitions = definitions.first(std::min(definitions.size(), kMostImages));
}

const ImageDefinition* installedImage(std::int16_t image) {
    if (!isImage(image) || installedFlag(image) != -1) return nullptr;
    return &module.definitions[static_cast<std::size_t>(image)];
}

}  // namespace graphics
