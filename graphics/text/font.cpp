/*
 * Answers metrics and character bitmaps for a fixed set of fonts out of constant tables. A public
 * method runs an internal function and passes its result to report. The query methods go through
 * one template, which makes the shared checks, settles which font is meant and lets a small answer
 * function fill the caller's record. Init must succeed first, and a font must be installed before
 * it can be queried. The methods share the module record: the ready state, the font last named,
 * the installed flags and a buffer per font in which banded characters are put together.
 */
#include "graphics/text/font.h"

#include <algorithm>
#include <array>

#include "data/screens/builtin_art.h"
#include "platform/byteorder/byte_order.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = FontCode;

constexpr const char* kSource = "FONT";
constexpr OperationName kInitName{kSource, "Font - Init"};
constexpr OperationName kInstallName{kSource, "Font - Install"};
constexpr OperationName kRemoveName{kSource, "Font - Remove"};
constexpr OperationName kErrorName{kSource, "Font - Error"};
constexpr OperationName kInfoName{kSource, "Font - Info"};
constexpr OperationName kHeightName{kSource, "Font - Height"};
constexpr OperationName kWidthName{kSource, "Font - Width"};
constexpr OperationName kSpaceName{kSource, "Font - Space"};
constexpr OperationName kGetCharacterName{kSource, "Font - GetCharacter"};

// The one value besides 0 that checkFont accepts as a header's flags.
constexpr std::uint8_t kFlagByte = 0xFF;
// The largest cell of the built-in fonts: 27 rows of 3 bytes.
constexpr std::size_t kGlyphBufferBytes = 81;

struct FontModule {
    std::int16_t state;  // -1 after Init
    // The font last named, which kCurrentInstance refers to. Init puts kWholeModule here, which is
    // no font number, so a font must be named before it can be left out.
    Instance current;
    // -1 for an installed font, 0 otherwise.
    std::array<std::int16_t, kFonts> installed;
    // Separate buffers keep a character of one font intact while another font's is assembled.
    std::array<std::array<std::uint8_t, kGlyphBufferBytes>, kFonts> glyphBuffers;
};

// Starts zeroed, so Install, Remove and the queries refuse until Init sets the state to -1.
FontModule module{};

// Neither this nor installedFlag checks the number; selectFont or the loop in install keeps it
// within 0 to kFonts - 1.
const romdata::BuiltInFont& tableEntry(Instance font) { return romdata::kFontTable[static_cast<std::size_t>(font)]; }
std::int16_t& installedFlag(Instance font) { return module.installed[static_cast<std::size_t>(font)]; }

// The font's header and table entry as one record.
FontInfo infoOf(Instance font) {
    const romdata::BuiltInFont& entry = tableEntry(font);
    const std::uint8_t* h = entry.header;
    const auto glyphCount = byteorder::load_be16(h + 2);
    // The replacement glyph is the last but one, so its code is the first code plus the glyph
    // count less 2. With codes 32 to 126 and 98 glyphs that is 128, index 96.
    return FontInfo{entry.kind, h[4],  h[5],  h[6],  h[7],  h[8],  h[9],  h[10], h[11],
                    h[12],      h[13], h[14], h[15], h[16], h[17], h[18], h[19],
                    static_cast<std::uint16_t>(h[18] + glyphCount - 2),
                    entry.glyphIndex, entry.glyphBitmaps};
}

std::uint16_t glyphCountOf(Instance font) { return byteorder::load_be16(tableEntry(font).header + 2); }

// The state is cleared before the checks, so a refused Init leaves the module unusable until one
// succeeds.
Result init(Instance instance, Argument argument) {
    module.state = 0;
    if (instance != kWholeModule) return Code::notWholeModule;
    if (argument != kNoArgument) return Code::argumentGiven;
    module.current = kWholeModule;
    module.installed.fill(0);
    module.state = -1;
    return kDone;
}

// The first failed check decides the code. The other methods rely on these relations, for instance
// that the bands add up to the height.
Result checkFont(Instance font) {
    const FontInfo f = infoOf(font);
    if (f.kind != FontKind::banded && f.kind != FontKind::whole) return Code::badKind;
    if (f.height != f.ascent + f.descent || f.topBand + f.middleBand + f.lowerBand != f.ascent) {
        return Code::badBands;
    }
    // An inclusive range of codes takes lastCode - firstCode + 1 glyphs; cursor, replacement and
    // fill glyph follow in that order. Codes 32 to 126 need 95 + 3 = 98.
    if (glyphCountOf(font) != f.lastCode - f.firstCode + 4 || f.lastCode < f.firstCode) return Code::badGlyphCount;
    if (f.maximumWidth < f.nominalWidth + f.spacing) return Code::badWidths;
    if (f.style == 0) return Code::noStyle;
    if (f.flags != 0 && f.flags != kFlagByte) return Code::badFlagByte;
    return kDone;
}

Result installOne(Instance font) {
    if (const Result refused = checkFont(font); refused != kDone) return refused;
    installedFlag(font) = -1;
    return kDone;
}

// Makes an explicitly named font current and checks that it is a font.
Result selectFont(Instance instance) {
    // The number is stored before it is checked, so a refused one stays current and
    // kCurrentInstance is refused too until a valid font is named.
    if (instance != kCurrentInstance) module.current = instance;
    return module.current >= 0 && module.current < kFonts ? kDone : Result{Code::badFont};
}

Result install(Instance instance, Argument argument) {
    if (module.state != -1) return Code::notInitialised;
    // Fonts already installed are skipped here, whereas naming one singly is refused. The first
    // bad font ends the loop, and those before it stay installed. The current font does not
    // change.
    if (instance == kWholeModule) {
        for (Instance font = 0; font < kFonts; ++font) {
            if (installedFlag(font) == -1) continue;
            if (const Result failed = installOne(font); failed != kDone) return failed;
        }
        return argument == kNoArgument ? kDone : Result{Code::summaryForAll};
    }
    if (const Result refused = selectFont(instance); refused != kDone) return refused;
    const Instance font = module.current;
    if (installedFlag(font) == -1) return Code::alreadyInstalled;
    if (const Result failed = installOne(font); failed != kDone) return failed;
    if (argument == kNoArgument) return kDone;
    const FontInfo f = infoOf(font);
    // The record is written only after the font passed its checks; kHandedBack instead of kDone
    // tells the caller that it was filled.
    recordAt<FontInstallInfo>(argument) = FontInstallInfo{f.height, f.lineGap, f.maximumWidth, f.reserved, f.style, f.flags};
    return kHandedBack;
}

Result remove(Instance instance, Argument argument) {
    if (module.state != -1) return Code::notInitialised;
    if (argument != kNoArgument) return Code::argumentGiven;
    // Clearing the whole module succeeds whether or not fonts are installed; a single font must be
    // installed to be removed.
    if (instance == kWholeModule) {
        module.installed.fill(0);
        return kDone;
    }
    if (const Result refused = selectFont(instance); refused != kDone) return refused;
    if (installedFlag(module.current) != -1) return Code::notInstalled;
    installedFlag(module.current) = 0;
    return kDone;
}

// The checks of the query methods, in their order; on success `font` is
// the font asked about.
Result enterQuery(Instance instance, Argument argument, Instance& font) {
    if (module.state != -1) return Code::notInitialised;
    // Refused before selectFont, so that the current font is kept.
    if (instance == kWholeModule) return Code::wholeModuleRefused;
    if (argument == kNoArgument) return Code::noArgument;
    if (const Result refused = selectFont(instance); refused != kDone) return refused;
    font = module.current;
    if (installedFlag(font) != -1) return Code::notInstalled;
    const std::uint8_t kind = tableEntry(font).kind;
    return kind == FontKind::banded || kind == FontKind::whole ? kDone : Result{Code::badKind};
}

// The offset is big-endian and counts bytes from the start of the font's bitmaps. The index is not
// checked.
GlyphEntry entryAt(const FontInfo& font, std::size_t index) {
    const std::uint8_t* e = font.glyphIndex + 4 * index;
    return {byteorder::load_be16(e), e[2], e[3]};
}

std::size_t replacementIndex(const FontInfo& font) {
    return static_cast<std::size_t>(font.replacementCode - font.firstCode);
}

// The highest band present sets the ascent, and the bands beneath it count even if absent. With
// bands of 2, 3 and 2 rows and ascent 7, a glyph starting in the middle band gets 5, one with only
// the lower band 2, and one with none 0.
int characterAscent(const FontInfo& font, std::uint8_t bands) {
    int ascent = font.ascent;
    if ((bands & GlyphBand::top) != 0) return ascent;
    ascent -= font.topBand;
    if ((bands & GlyphBand::middle) != 0) return ascent;
    ascent -= font.middleBand;
    if ((bands & GlyphBand::lower) != 0) return ascent;
    return ascent - font.lowerBand;
}

Result height(Instance font, CharacterHeightInfo& info) {
    const FontInfo f = infoOf(font);
    // A code without a glyph is measured as the replacement glyph; info.code itself stays as the
    // caller set it.
    const GlyphEntry glyph = font_glyphEntry(f, info.code);
    info.fontHeight = f.height;
    info.fontAscent = f.ascent;
    info.characterAscent = static_cast<std::uint8_t>(characterAscent(f, glyph.bands));
    info.fontDescent = f.descent;
    // The descent is all or nothing: any glyph with the descender band gets the font's full
    // descent.
    info.characterDescent = (glyph.bands & GlyphBand::descender) != 0 ? f.descent : 0;
    info.lineGap = f.lineGap;
    return kHandedBack;
}

Result width(Instance font, CharacterWidthInfo& info) {
    const FontInfo f = infoOf(font);
    info.maximumWidth = f.maximumWidth;
    // The width from the index entry, without the spacing that getCharacter adds.
    info.glyphWidth = font_glyphEntry(f, info.code).width;
    info.nominalWidth = f.nominalWidth;
    info.maximumWidthAgain = f.maximumWidth;
    return kHandedBack;
}

Result space(Instance font, FillGlyphInfo& info) {
    const FontInfo f = infoOf(font);
    // The fill glyph is the last in the index, after the replacement glyph.
    const GlyphEntry fill = entryAt(f, glyphCountOf(font) - 1u);
    info = FillGlyphInfo{f.height, fill.width, f.lineGap, f.spacing, f.glyphBitmaps + fill.offset};
    return kHandedBack;
}

// Rounds up to whole bytes: 8 pixels take 1, 9 take 2. Width 0 still gives 1.
int bytesFor(int pixels) { return std::max(1, (pixels + 7) / 8); }

// Shifts every row of the buffer right by `shift` pixels (the row's blank
// right end takes what leaves it).
void centreRows(std::uint8_t* rows, int height, int rowBytes, int shift) {
    for (int row = 0; row < height; ++row) {
        std::uint8_t* bytes = rows + row * rowBytes;
        // Moves the row one pixel per pass. The bit leaving a byte on the right enters the next
        // byte at bit 7, so 01 00 (hex) becomes 00 80; the row's left edge is filled with 0.
        for (int s = 0; s < shift; ++s) {
            std::uint8_t carry = 0;
            for (int b = 0; b < rowBytes; ++b) {
                const std::uint8_t out = static_cast<std::uint8_t>(bytes[b] & 1);
                bytes[b] = static_cast<std::uint8_t>((bytes[b] >> 1) | (carry << 7));
                carry = out;
            }
        }
    }
}

// Builds a banded font's character in its glyph buffer, band by band.
void assemble(Instance font, const FontInfo& f, const GlyphEntry& glyph, bool centring, GlyphRequest& request) {
    const GlyphEntry fill = entryAt(f, glyphCountOf(font) - 1u);
    const std::uint8_t* fillRows = f.glyphBitmaps + fill.offset;
    // Row sizes in bytes: g as the glyph is stored, without spacing, c for the fill glyph, r for
    // the result. Width 7, spacing 2 and maximum width 12 give g = 1 and c = 2, and r = 2 in
    // either mode.
    const int g = bytesFor(glyph.width);
    const int c = bytesFor(f.maximumWidth);
    const int r = centring ? c : bytesFor(glyph.width + f.spacing);
    std::uint8_t* out = module.glyphBuffers[static_cast<std::size_t>(font)].data();
    const std::uint8_t* stored = f.glyphBitmaps + glyph.offset;
    const std::array<std::pair<int, std::uint8_t>, 4> bands{{{f.topBand, GlyphBand::top},
                                                             {f.middleBand, GlyphBand::middle},
                                                             {f.lowerBand, GlyphBand::lower},
                                                             {f.descent, GlyphBand::descender}}};
    // Runs on across the bands, because fill glyph and result hold every row of the cell, while
    // the stored glyph skips its absent bands.
    int row = 0;
    for (const auto& [rows, flag] : bands) {
        for (int i = 0; i < rows; ++i, ++row) {
            const std::uint8_t* fillRow = fillRows + row * c;
            std::uint8_t* target = out + row * r;
            const bool present = (glyph.bands & flag) != 0;
            // Bytes beyond the stored glyph and rows of absent bands come from the fill glyph. Its
            // last byte is repeated where the result is wider than a fill row.
            for (int b = 0; b < r; ++b) target[b] = (b < g && present) ? stored[b] : fillRow[std::min(b, c - 1)];
            // Absent bands take no bytes in storage, so the pointer moves only for present ones.
            if (present) stored += g;
        }
    }
    // Half of the columns left over, with an odd one staying on the right: (12 - 2 - 7) / 2 = 1.
    const int shift = centring ? (f.maximumWidth - f.spacing - glyph.width) / 2 : 0;
    if (shift > 0) centreRows(out, f.height, r, shift);
    request.height = f.height;
    request.width = static_cast<std::uint8_t>(centring ? f.maximumWidth : glyph.width + f.spacing);
    request.bitmap = out;
}

Result getCharacter(Instance font, GlyphRequest& request) {
    const FontInfo f = infoOf(font);
    request.modeStatus = 1;
    // Cell modes and style flags share their bit values, so the mask tells whether the font offers
    // the mode. Mode 0 matches nothing and takes the font's own, fixed cells before proportional.
    if ((request.cellMode & f.style) == 0) {
        const bool fixedAvailable = (f.style & FontStyle::fixedCells) != 0;
        request.cellMode = fixedAvailable ? CellMode::fixed : CellMode::proportional;
        request.modeStatus = fixedAvailable ? kFixedCellsTaken : kProportionalTaken;
    }
    const GlyphEntry glyph = font_glyphEntry(f, request.code);
    // The stored rows already include the spacing, so the table's bitmap is handed out directly.
    // The cell mode affects neither bitmap nor width here.
    if (f.kind == FontKind::whole) {
        request.height = f.height;
        request.width = static_cast<std::uint8_t>(glyph.width + f.spacing);
        request.bitmap = f.glyphBitmaps + glyph.offset;
        return kHandedBack;
    }
    // A mode with several bits, such as 3, can pass the mask above and is stopped here.
    if (request.cellMode != CellMode::proportional && request.cellMode != CellMode::fixed) return Code::badCellMode;
    // Only a font offering both modes is centred. One with fixed cells alone keeps its own glyph
    // width plus spacing.
    const bool centring = request.cellMode == CellMode::fixed && (f.style & 0x03) != FontStyle::fixedCells;
    assemble(font, f, glyph, centring, request);
    return kHandedBack;
}

// Pairs a record type with the function that fills it, so an answer function runs only for an
// installed font and a given argument.
template <typename Record, Result (*Answer)(Instance, Record&)>
Result query(Instance instance, Argument argument) {
    Instance font = kWholeModule;
    if (const Result refused = enterQuery(instance, argument, font); refused != kDone) return refused;
    return Answer(font, recordAt<Record>(argument));
}

Result info(Instance font, FontInfo& record) {
    record = infoOf(font);
    return kHandedBack;
}

// Numbers 0 to 11 need 12 slots; 3 to 6 have no entry in the list.
constexpr auto fontSlots = methodSlots<12>(font_error, {
    {0, font_init},
    {1, font_install},
    {2, font_remove},
    {7, font_info},
    {8, font_height},
    {9, font_width},
    {10, font_space},
    {11, font_getCharacter},
});

}  // namespace

const ModuleDescriptor fontDescriptor = describeModule(kModuleKind, kAllMethodsLocked, fontSlots);

GlyphEntry font_glyphEntry(const FontInfo& font, std::uint16_t code) {
    std::size_t index = replacementIndex(font);
    if (code >= font.firstCode && code <= font.lastCode) index = code - font.firstCode;
    // The cursor glyph is stored just before the replacement glyph. With codes 32 to 126, code 65
    // gives index 33, the cursor 95 and code 200 index 96.
    if (code == kCursorCode) index = replacementIndex(font) - 1;
    const GlyphEntry entry = entryAt(font, index);
    return entry.width != 0 ? entry : entryAt(font, replacementIndex(font));
}

Result font_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

Result font_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result font_remove(Instance instance, Argument argument) {
    return report(remove(instance, argument), kRemoveName, instance, argument);
}

// Does no work and reads no state; it reports noOperation whatever it is given.
Result font_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

Result font_info(Instance instance, Argument argument) {
    return report(query<FontInfo, info>(instance, argument), kInfoName, instance, argument);
}

Result font_height(Instance instance, Argument argument) {
    return report(query<CharacterHeightInfo, height>(instance, argument), kHeightName, instance, argument);
}

Result font_width(Instance instance, Argument argument) {
    return report(query<CharacterWidthInfo, width>(instance, argument), kWidthName, instance, argument);
}

Result font_space(Instance instance, Argument argument) {
    return report(query<FillGlyphInfo, space>(instance, argument), kSpaceName, instance, argument);
}

Result font_getCharacter(Instance instance, Argument argument) {
    return report(query<GlyphRequest, getCharacter>(instance, argument), kGetCharacterName, instance, argument);
}

}  // namespace graphics
