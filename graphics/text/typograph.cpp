#include "graphics/text/typograph.h"

#include <array>
#include <string_view>

#include "graphics/text/font.h"
#include "graphics/draw/graphic_text.h"
#include "graphics/packed_record.h"
#include "input/text/text_reader.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = TypographCode;

constexpr const char* kSource = "TYPOGRAP";
constexpr OperationName kInitName{kSource, "Typograph-Init"};
constexpr OperationName kLoadDefaultsName{kSource, "Typograph - LoadDefaults"};
constexpr OperationName kTextOutName{kSource, "Typograph-textOut"};
constexpr OperationName kTextOutLiteName{kSource, "Typograph - textOutLite"};
constexpr OperationName kErrorName{kSource, "Typograph - Error"};

constexpr Instance kTextInstances = 25;
constexpr std::size_t kMostSegments = 19;
constexpr std::size_t kCharacterBuffer = 1024;
// Textview's code for a view number outside its table.
constexpr Result kBadView = 1902;

namespace Justification {
enum : std::uint8_t { centre = 1, atFillCharacter = 2, left = 3, right = 4 };
}

struct TextView {
    std::int16_t font;
    std::uint8_t horizontalJustification;
    std::uint8_t writeOperation;
    std::uint8_t fgColour;
    std::uint8_t bgColour;
};

constexpr TextView view(std::int16_t font, std::uint8_t justification) {
    return {font, justification, 12, 1, 0};
}

// The predefined text views 0 to 23.
constexpr std::array<TextView, 24> kViews{{
    view(0, Justification::left),  view(0, Justification::centre), view(0, Justification::right),
    view(6, Justification::left),  view(1, Justification::left),   view(1, Justification::centre),
    view(1, Justification::right), view(8, Justification::right),  view(2, Justification::left),
    view(2, Justification::right), view(2, Justification::centre), view(3, Justification::right),
    view(3, Justification::left),  view(4, Justification::right),  view(4, Justification::left),
    view(5, Justification::right), view(0, Justification::atFillCharacter), view(0, Justification::atFillCharacter),
    view(1, Justification::atFillCharacter), view(1, Justification::atFillCharacter),
    view(2, Justification::atFillCharacter), view(4, Justification::atFillCharacter),
    view(1, Justification::left),  view(7, Justification::left),
}};
constexpr std::int16_t kDefaultViewNumber = 1;

struct TypographModule {
    std::int16_t state;  // -1 after Init
    bool defaultsLoaded;
    TextView defaultView;
};

TypographModule module{};

// The shared work area: the lines of the last layout.
struct TextLayout {
    std::array<char, kCharacterBuffer> characters;
    std::size_t used;
    std::array<TextSegment, kMostSegments> segments;
    std::size_t segmentCount;
};

TextLayout layout{};

Result init(Instance instance, Argument argument) {
    if (instance != kWholeModule) return Code::notWholeModule;
    if (argument != kNoArgument) return Code::argumentGiven;
    module = TypographModule{-1, false, {}};
    return kDone;
}

Result loadDefaults(Instance instance, Argument argument) {
    if (module.state != -1) return Code::notInitialised;
    if (instance != kWholeModule) return Code::notWholeModule;
    if (argument != kNoArgument) return Code::argumentGiven;
    module.defaultView = kViews[kDefaultViewNumber];
    module.defaultsLoaded = true;
    return kDone;
}

// Lays the text out line by line.
class LineLayout {
public:
    LineLayout(const TextView& textView, const FontMetrics& font, int x, int baseline)
        : view_(textView), font_(font), startX_(x), baseline_(baseline) {
        layout.used = 0;
        layout.segmentCount = 0;
    }

    Result read(std::int16_t text) {
        input::TextReader reader{};
        const Result started = input::callTextReader(input::kTextStartString, text, reader);
        if (isFailure(started)) return started;
        if (const Result opened = openLine(); opened != kDone) return opened;
        while (reader.lookAhead[0] != 0) {
            if (const Result failed = take(reader); failed != kDone) return failed;
            if (const Result failed = advance(reader); failed != kDone) return failed;
        }
        return closeLine();
    }

private:
    Result take(input::TextReader& reader) {
        if (reader.lookAhead[0] != '%') return place(reader.lookAhead[0]);
        if (const Result failed = advance(reader); failed != kDone) return failed;
        switch (reader.lookAhead[0]) {
            case '%': return place('%');
            case 'n': case 'c': return newLine();
            case 'e': case 'f': case 'l': case 'r': case '-': return kDone;
            case '[': return skipBracketCode(reader);
            default: return Code::badCode;
        }
    }

    Result skipBracketCode(input::TextReader& reader) {
        while (reader.lookAhead[0] != ']' && reader.lookAhead[0] != 0) {
            if (const Result failed = advance(reader); failed != kDone) return failed;
        }
        return kDone;
    }

    static Result advance(input::TextReader& reader) {
        const Result stepped = input::stepTextReader(reader);
        return stepped == kHandedBack ? kDone : stepped;
    }

    Result place(char character) {
        if (layout.used + 1 == kCharacterBuffer) return Code::bufferFull;
        layout.characters[layout.used++] = character;
        lineWidth_ += font_glyph(static_cast<std::uint8_t>(character)).width;
        return kDone;
    }

    Result openLine() {
        if (layout.segmentCount == kMostSegments) return Code::tooManySegments;
        lineStart_ = layout.used;
        lineWidth_ = 0;
        return kDone;
    }

    // Ends the line's characters with a zero and makes them a segment.
    Result closeLine() {
        if (layout.used == kCharacterBuffer) return Code::bufferFull;
        int x = startX_;
        if (view_.horizontalJustification == Justification::centre) x -= lineWidth_ / 2;
        if (view_.horizontalJustification == Justification::right) x -= lineWidth_;
        const std::string_view characters(layout.characters.data() + lineStart_, layout.used - lineStart_);
        layout.segments[layout.segmentCount++] = TextSegment{
            {static_cast<std::int16_t>(x), static_cast<std::int16_t>(baseline_ - font_.ascent),
             static_cast<std::int16_t>(lineWidth_), static_cast<std::int16_t>(font_.height)},
            view_.font,
            view_.writeOperation,
            view_.fgColour,
            view_.bgColour,
            characters};
        layout.characters[layout.used++] = 0;
        return kDone;
    }

    Result newLine() {
        if (const Result failed = closeLine(); failed != kDone) return failed;
        baseline_ += font_.height + font_.lineGap;
        return openLine();
    }

    const TextView& view_;
    const FontMetrics& font_;
    int startX_;
    int baseline_;
    std::size_t lineStart_ = 0;
    int lineWidth_ = 0;
};

Result selectInstance(Instance instance) {
    if (instance == kWholeModule) return kDone;
    if (instance == kCurrentInstance || (instance >= 0 && instance < kTextInstances)) return Code::notInstalled;
    return Code::beyondTable;
}

Result textOut(Instance instance, const PackedRecord& request) {
    if (const Result refused = selectInstance(instance); refused != kDone) return refused;
    if (!module.defaultsLoaded) return Code::noDefaults;
    const std::int16_t viewNumber = request.i16(4);
    const bool defaultView = viewNumber == kNone || viewNumber == kDefaultViewNumber;
    if (!defaultView && (viewNumber < 0 || viewNumber >= static_cast<std::int16_t>(kViews.size()))) return kBadView;
    const TextView& textView = defaultView ? module.defaultView : kViews[static_cast<std::size_t>(viewNumber)];
    const FontMetrics* font = nullptr;
    if (const Result failed = font_metrics(textView.font, font); failed != kDone) return failed;
    LineLayout lines(textView, *font, request.i16(6), request.i16(8));
    if (const Result failed = lines.read(request.i16(2)); failed != kDone) return failed;
    return graphic_textOut(request.i16(0), std::span(layout.segments.data(), layout.segmentCount));
}

Result textOutLite(Instance instance, Argument argument) {
    if (module.state != -1) return Code::notInitialised;
    if (argument == kNoArgument) return Code::noArgument;
    return report(textOut(instance, PackedRecord(argument)), kTextOutName, instance, argument);
}

constexpr auto typographSlots = methodSlots<14>(typograph_error, {
    {0, typograph_init},
    {6, typograph_loadDefaults},
    {9, typograph_textOutLite},
});

}  // namespace

const ModuleDescriptor typographDescriptor = describeModule(kModuleKind, kAllMethodsLocked, typographSlots);

Result typograph_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

Result typograph_loadDefaults(Instance instance, Argument argument) {
    return report(loadDefaults(instance, argument), kLoadDefaultsName, instance, argument);
}

Result typograph_textOutLite(Instance instance, Argument argument) {
    return report(textOutLite(instance, argument), kTextOutLiteName, instance, argument);
}

Result typograph_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

}  // namespace graphics
