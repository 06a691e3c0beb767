#include "graphics/text/font.h"

#include <array>

#include "data/screens/font_glyphs.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = FontCode;

constexpr const char* kSource = "FONT";
constexpr OperationName kInitName{kSource, "Font - Init"};
constexpr OperationName kInstallName{kSource, "Font - Install"};
constexpr OperationName kErrorName{kSource, "Font - Error"};
constexpr OperationName kInfoName{kSource, "Font - Info"};

// The authored font: capitals 7 rows above the baseline, one row for
// descenders, one blank column after every glyph.
constexpr FontMetrics kAuthoredFont{8, 7, 1, 2, 2, 3, 0, 5, 6, 1, 0x01};
constexpr std::uint8_t kFlagByte = 0xFF;

struct FontModule {
    std::int16_t state;  // -1 after Init
    Instance current;
    std::array<std::int16_t, kFonts> installed;
};

FontModule module{};

bool isFont(Instance font) { return font >= 0 && font < kFonts; }
std::int16_t& installedFlag(Instance font) { return module.installed[static_cast<std::size_t>(font)]; }

Result init(Instance instance, Argument argument) {
    module.state = 0;
    if (instance != kWholeModule) return Code::notWholeModule;
    if (argument != kNoArgument) return Code::argumentGiven;
    module.current = kWholeModule;
    module.installed.fill(0);
    module.state = -1;
    return kDone;
}

Result checkMetrics(const FontMetrics& font) {
    if (font.height != font.ascent + font.descent || font.topBand + font.middleBand + font.lowerBand != font.ascent) {
        return Code::badBands;
    }
    if (font.maximumWidth < font.nominalWidth + font.spacing) return Code::badWidths;
    if (font.style == 0) return Code::noStyle;
    return kDone;
}

Result installOne(Instance font) {
    if (const Result refused = checkMetrics(kAuthoredFont); refused != kDone) return refused;
    installedFlag(font) = -1;
    return kDone;
}

Result installAll(Argument argument) {
    for (Instance font = 0; font < kFonts; ++font) {
        if (installedFlag(font) == -1) continue;
        if (const Result failed = installOne(font); failed != kDone) return failed;
    }
    return argument == kNoArgument ? kDone : Result{Code::summaryForAll};
}

Result install(Instance instance, Argument argument) {
    if (module.state != -1) return Code::notInitialised;
    if (instance == kWholeModule) return installAll(argument);
    if (instance != kCurrentInstance) module.current = instance;
    const Instance font = module.current;
    if (!isFont(font)) return Code::badFont;
    if (installedFlag(font) == -1) return Code::alreadyInstalled;
    if (const Result failed = installOne(font); failed != kDone) return failed;
    if (argument == kNoArgument) return kDone;
    const FontMetrics& metrics = kAuthoredFont;
    recordAt<FontInstallInfo>(argument) =
        FontInstallInfo{metrics.height, metrics.lineGap, metrics.maximumWidth, 0, metrics.style, kFlagByte};
    return kHandedBack;
}

Result lookUp(Instance instance) {
    if (module.state != -1) return Code::notInitialised;
    if (instance != kCurrentInstance) module.current = instance;
    if (!isFont(module.current)) return Code::badFont;
    return installedFlag(module.current) == -1 ? kDone : Result{Code::notInstalled};
}

constexpr auto fontSlots = methodSlots<12>(font_error, {{0, font_init}, {1, font_install}});

}  // namespace

const ModuleDescriptor fontDescriptor = describeModule(kModuleKind, kAllMethodsLocked, fontSlots);

Result font_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

Result font_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result font_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

Result font_metrics(Instance font, const FontMetrics*& metrics) {
    if (const Result refused = lookUp(font); refused != kDone) return report(refused, kInfoName, font, kNoArgument);
    metrics = &kAuthoredFont;
    return kDone;
}

Glyph font_glyph(std::uint16_t code) {
    const FontGlyphs& glyphs = romdata::kAuthoredFontGlyphs;
    if (code >= kFirstAsciiGlyph && code < kFirstAsciiGlyph + glyphs.ascii.size()) {
        return {glyphs.ascii[code - kFirstAsciiGlyph].data(), kGlyphCellWidth};
    }
    if (code == kMicroSignCode) return {glyphs.microSign.data(), kGlyphCellWidth};
    return {glyphs.replacement.data(), kGlyphCellWidth};
}

}  // namespace graphics
