// Numview - PrintNumber: the parts of a number, or the text that stands
// instead of it, assembled with the view's texts into one marked-up string.

#include <algorithm>

#include "input/views/numview.h"
#include "input/views/numview_state.h"

namespace input {
namespace views {
namespace {

using namespace kernel;
namespace Code = NumviewCode;
namespace Part = NumberPart;

// Builds the printed form of a value in the caller's buffer. print checks the request, settles
// which record and texts apply, and has numview_convertNumber fill one small buffer for each part
// of the number. Assembly then walks the print positions in order, appending parts, view texts and
// special characters to a single output, and notes where each began if the caller asked for it.
// Both stages share the request: the conversion sets textResult, which decides whether Assembly
// writes a text or the number's parts.
constexpr OperationName kPrintNumberName{kNumviewSource, "Numview - PrintNumber"};

// Print positions: the prefix, the texts between the parts (odd
// positions), and the parts themselves.
namespace Position {
// Even values are the prefix, the parts and the closing texts. The odd gaps are left for the
// view's own texts, so renumbering would break the arithmetic in writePosition and kPartAt.
enum : std::size_t {
    prefix = 0,
    textResult = 1,
    mantissaSign = 2,
    integerDigits = 4,
    point = 6,
    fractionDigits = 8,
    exponentMark = 10,
    exponentSign = 12,
    exponentDigits = 14,
    unitText = 16,
    firstClosingText = 18,
    secondClosingText = 20,
};
}
constexpr std::size_t kPrefixText = 2;

// The parts by their even positions 2 to 16 (position / 2 - 1); the point
// and the exponent mark are the format's special characters.
constexpr std::size_t kPartAt[] = {Part::mantissaSign, Part::integerDigits, kNumberParts,         Part::fractionDigits,
                                   kNumberParts,       Part::exponentSign,  Part::exponentDigits, Part::unitText};

// Meant for one run: the output starts empty and only grows. It keeps references to the request,
// view and parts, which must outlive it.
class Assembly {
public:
    Assembly(PrintNumberRequest& request, const NumericViewRecord& view, const std::int16_t* texts,
             const NumberComponents& parts)
        : request_(request), view_(view), texts_(texts), parts_(parts), output_{request.output, 0, request.capacity} {}

    Result run(bool textResult) {
        if (texts_[kPrefixText] >= 0) {
            if (const Result copied = record(Position::prefix, [&] { return appendScreenText(output_, texts_[kPrefixText]); });
                copied != kDone) {
                return copied;
            }
        }
        // A text result takes the place of all that follows the prefix, closing texts included. It
        // is noted under position 1, which otherwise belongs to the text before the sign.
        if (textResult) return record(Position::textResult, [&] { return appendPart(Part::textResult); });
        for (std::size_t position = 1; position < kPrintPositions; ++position) {
            if (const Result written = record(position, [&] { return writePosition(position); }); written != kDone) {
                return written;
            }
        }
        return kDone;
    }

    std::uint8_t length() const { return output_.length; }

private:
    // Runs `write` and notes where the position's text began, if it wrote
    // something (the integer digits always, the unit text only where the
    // view shows its unit).
    template <typename Write>
    Result record(std::size_t position, Write write) {
        // Taken before writing, so it is the offset of the first new character. With a prefix of
        // two characters and a one-character sign, the sign is noted at 2 and the integer digits
        // at 3.
        const std::uint8_t start = output_.length;
        const Result result = write();
        const bool wrote = output_.length != start;
        // These positions are noted even when empty, so a caller can find where the digits or the
        // unit would stand.
        const bool always = position == Position::integerDigits ||
                            (position == Position::unitText && view_.unit != kNoUnit &&
                             (view_.flags & NumericViewFlag::unitHidden) == 0);
        if (request_.positions != nullptr && (wrote || always)) (*request_.positions)[position] = start;
        return result;
    }

    Result appendPart(std::size_t part) {
        const TextBuffer& buffer = parts_[part];
        for (std::uint8_t index = 0; index < buffer.length; ++index) {
            // Stops at the first character that does not fit; those before it stay in the output
            // and count in its length.
            if (const Result appended = appendCharacter(output_, buffer.text[index]); appended != kDone) return appended;
        }
        return kDone;
    }

    Result writePosition(std::size_t position) {
        if (position % 2 == 1) {
            // Entries 0 and 1 are the closing texts and 2 the prefix, so the texts between start
            // at 3: position 1 uses entry 3, position 19 entry 12.
            const std::int16_t text = texts_[(position + 1) / 2 + 2];
            return text == kNoText ? kDone : appendScreenText(output_, text);
        }
        switch (position) {
            case Position::point:
                // The point depends on the fraction digits, so a number without them ends in no
                // stray point. The exponent mark follows the exponent digits in the same way.
                return parts_[Part::fractionDigits].length == 0 ? kDone : appendSpecial(output_, view_, SpecialText::point);
            case Position::exponentMark:
                return parts_[Part::exponentDigits].length == 0 ? kDone
                                                                 : appendSpecial(output_, view_, SpecialText::exponentMark);
            case Position::firstClosingText:
                // Closing texts go out as include codes, unlike the other view texts, which are
                // expanded here.
                return texts_[0] == kNoText ? kDone : appendIncludeCode(output_, texts_[0]);
            case Position::secondClosingText:
                return texts_[1] == kNoText ? kDone : appendIncludeCode(output_, texts_[1]);
            default:
                return appendPart(kPartAt[position / 2 - 1]);
        }
    }

    PrintNumberRequest& request_;
    const NumericViewRecord& view_;
    const std::int16_t* texts_;
    const NumberComponents& parts_;
    TextBuffer output_;
};

Result print(Instance instance, Argument argument) {
    if (!isNumviewInitialised()) return Code::notInitialised;
    const Instance view = resolveInstance(instance);
    // Has to precede definitionOf, which takes the view as an index.
    if (view != kWholeModule && (view < 0 || view >= static_cast<Instance>(kNumericViews))) {
        return Code::instanceRefused;
    }
    if (argument == kNoArgument) return Code::noRequest;
    PrintNumberRequest& request = recordAt<PrintNumberRequest>(argument);
    // Results are reset before the remaining checks, so a refused request does not show values of
    // an earlier call.
    request.textResult = 0;
    request.length = 0;
    if (request.output != nullptr && request.capacity > 0) request.output[0] = 0;
    if (request.positions != nullptr) request.positions->fill(kNoPosition);
    if (view == kWholeModule && (request.view == nullptr || request.texts == nullptr)) return Code::noRequest;
    if (request.output == nullptr) return Code::noRequest;
    // A caller that brings both record and texts may use a view that is not installed; if either
    // is missing it comes from the view's definition.
    if (view != kWholeModule && (request.view == nullptr || request.texts == nullptr)) {
        if (const Result installed = checkInstalled(view); installed != kDone) return installed;
    }
    const NumericViewDefinition* own = view == kWholeModule ? nullptr : &definitionOf(static_cast<std::size_t>(view));
    const NumericViewRecord& record = request.view != nullptr ? *request.view : own->record;
    const std::int16_t* texts = request.texts != nullptr ? request.texts : own->texts.data();
    if (const Result checked = checkView(record, texts); checked != kDone) return checked;
    // The part buffers point into this array, so it has to stay in scope until the assembly is
    // done.
    std::array<std::array<char, kPartCapacity>, kNumberParts> room{};
    NumberComponents parts{};
    for (std::size_t part = 0; part < kNumberParts; ++part) {
        parts[part] = TextBuffer{room[part].data(), 0, static_cast<std::uint8_t>(kPartCapacity)};
    }
    ConvertNumberRequest conversion{&request.textResult, request.value, &record, &parts};
    const Result converted = numview_convertNumber(view, argumentOf(&conversion));
    // These two codes still leave usable parts. The text is assembled, and the code is returned at
    // the end so the caller learns of it.
    if (converted != kHandedBack && converted != Code::integerDigitsCut && converted != Code::lastDigitAboveReference) {
        return converted;
    }
    Assembly assembly(request, record, texts, parts);
    const Result assembled = assembly.run(request.textResult != 0);
    request.length = assembly.length();
    if (assembled != kDone) return assembled;
    // One character is kept for the closing zero: a capacity of 10 holds at most 9 characters of
    // text.
    if (request.length >= request.capacity) return Code::bufferFull;
    request.output[request.length] = 0;
    return converted;
}

}  // namespace
}  // namespace views

kernel::Result numview_printNumber(kernel::Instance instance, kernel::Argument argument) {
    return kernel::report(views::print(instance, argument), views::kPrintNumberName, instance, argument);
}

}  // namespace input
