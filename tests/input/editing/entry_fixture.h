/*
 * Runs the real Editor and its entry subclasses while parameter, field and unit modules are
 * replaced by fakes that share one global record, standIns. A test fills that record with value,
 * limits, step and field width, starts a session and sends keys; the fakes read from the record
 * and note there what was placed or reported as an error. SetUp resets the record, registers the
 * fakes and chooses the subclasses before it calls editor_init and then editor_install. The fakes
 * answer at once, so no dispatcher loop is needed. Keys go either through the Editor or straight
 * to the subclass.
 */
#pragma once
// Sessions of the real number and text subclasses against small stand-ins:
// a parameter that holds one value, limits and a step; a field whose
// numeric view prints "%d" or "%.3f" and a unit ("12.500 kHz"), reads such
// a text back, is `fieldWidth` characters wide and lends the texts of its
// view: the minus sign "-" and the decimal point "."; three frequency units, Hz,
// kHz and MHz, with their unit keys 0, 1 and 2.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "input/editing/editor.h"
#include "input/editing/editor_state.h"
#include "input/editing/entry_subclasses.h"
#include "input/notice/notice.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/translator.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/protection/protection_orders.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/units/unit.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "screens/fields/field.h"
#include "screens/screen_object.h"
#include "tests/input/fake_modules.h"

namespace input::testing {

inline constexpr std::int16_t kValueParameter = 200;
// The parameter fakes compare with this number to tell a request for the step from one for the
// value.
inline constexpr std::int16_t kStepParameter = 300;
// The three numbers must stay consecutive from Hz upward, since filterKey adds the unit key to kHz
// to find the unit.
inline constexpr std::int16_t kHz = 10, kKHz = 11, kMHz = 12;

inline const char* unitName(std::int16_t unit) { return unit == kHz ? "Hz" : unit == kKHz ? "kHz" : "MHz"; }

// The parts of a number text as a numeric view marks them: a view code
// in front 0, sign 2, integer digits 4 (always), point 6, fraction 8,
// exponent mark 10, its sign 12, its digits 14, the blank 15 and the unit 16.
inline NumberPositions layoutOf(const std::string& text) {
    NumberPositions p{};
    // Each part starts as absent, so a part has a position only if the scan below comes upon it.
    // For "-12.5 kHz" the sign is at 0, the integer digits at 1, the point at 3, the fraction at
    // 4, the blank at 5 and the unit at 6.
    p.fill(kNoPosition);
    std::size_t at = 0;
    const auto mark = [&](std::size_t part) { p[part] = static_cast<std::uint8_t>(at); };
    // For "%[V4]2999" the number starts at 5. If the closing bracket is missing, find gives npos
    // and adding 1 wraps to 0, so the scan simply starts at the front.
    if (text.starts_with("%[")) mark(0), at = text.find(']') + 1;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) mark(2), ++at;
    mark(4);
    while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == ',')) ++at;
    if (at < text.size() && text[at] == '.') {
        // The fraction is marked right behind the point even when no digit follows: "12." has its
        // point at 2 and its fraction at 3, the end of the text.
        mark(6), ++at, mark(8);
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    }
    if (at < text.size() && text[at] == 'E') {
        mark(10), ++at;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) mark(12), ++at;
        mark(14);
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    }
    if (at < text.size() && text[at] == ' ') mark(15), ++at;
    // Whatever is left counts as the unit, with or without a blank before it; a text that ends in
    // the blank has no unit part.
    if (at < text.size()) mark(16);
    return p;
}

// The state shared by the fakes and the tests. Numbers are held as NumberData, so a test has to
// fill the member that fits the value type of the editor it starts. The vectors at the end only
// grow within a test; one that checks several sessions clears them itself.
struct EntryStandIns {
    std::int16_t valueType = 1;
    NumberData stored{};
    std::int16_t storedUnit = kKHz;
    std::uint8_t attribute = 0;
    std::string storedText = "ANT1";
    NumberData lower{}, upper{};
    NumberData step{};
    std::int16_t stepUnit = kKHz;
    std::int16_t stepParameter = kStepParameter;
    // Answered as the flag bits 0x18 on the step parameter's references; when false the step
    // counts in stepUnit, which may differ from the value's unit.
    bool stepInValueUnit = true;
    std::uint16_t fieldWidth = 40;
    std::uint16_t stringSize = 15;
    std::vector<NumberValueItem> placed;
    std::vector<std::string> placedTexts;
    std::vector<std::int16_t> shownErrors;
};
inline EntryStandIns standIns;

// The fraction of a fixed point number counts in parts of 2 to the power 31, so a fraction of
// 1073741824 stands for 0.5.
inline double toDouble(const NumberValueItem& item) {
    switch (item.type) {
    case 0: return item.value.integer;
    case 2: return item.value.fixed.integer + item.value.fixed.fraction / 2147483648.0;
    default: return item.value.real;
    }
}

inline double unitFactor(std::int16_t unit) { return unit == kHz ? 1.0 : unit == kKHz ? 1e3 : 1e6; }

struct FakeNumberField {
    static kernel::Result screenInfo(kernel::Instance, kernel::Argument argument) {
        kernel::recordAt<screens::ScreenInfo>(argument).unit = standIns.storedUnit;
        return kernel::kDone;
    }
    // The special texts of the field's numeric view: the minus signs and the point.
    static kernel::Result viewInfo(kernel::Instance, kernel::Argument argument) {
        // The numbers 901, 903 and 905 are the texts SetUp fills with the two minus signs and the
        // decimal point.
        kernel::recordAt<screens::ViewInfo>(argument) = {-6, 901, -6, 903, 905, -6, -6, -6};
        return kernel::kHandedBack;
    }
    static kernel::Result checkSize(kernel::Instance, kernel::Argument argument) {
        const auto& text = kernel::recordAt<const screens::EditString>(argument);
        // A text exactly as long as the field still fits: with a width of 8, eight characters pass
        // and nine are refused.
        return text.length > standIns.fieldWidth ? kernel::Result{screens::FieldCode::doesNotFit} : kernel::kDone;
    }
    static kernel::Result print(kernel::Instance, kernel::Argument argument) {
        auto& a = kernel::recordAt<screens::BinaryToStringArgument>(argument);
        const NumberValueItem& v = a.value->value;
        std::string text;
        if (v.type == 4) {
            text = "";
        } else if ((v.status & 0x1F) != 0) {
            // A marked value prints as a word and not as digits: bit 0x08 gives UPPER, and another
            // of the low five bits without it gives LOWER.
            text = (v.status & 0x08) != 0 ? "UPPER" : "LOWER";
        } else {
            std::array<char, 64> digits{};
            if (v.type == 0) {
                std::snprintf(digits.data(), digits.size(), "%d", v.value.integer);
            } else {
                std::snprintf(digits.data(), digits.size(), "%.3f", toDouble(v));
            }
            text = digits.data();
            // A negative unit means none, so the number is printed without a blank and unit name.
            if (v.unit >= 0) text += std::string(" ") + unitName(v.unit);
        }
        // The size is the room in the output on entry and the length of the text on return. The
        // terminating zero needs a place too, so a text as long as the room is refused.
        if (text.size() >= a.size) return 4353;
        std::memcpy(a.output, text.c_str(), text.size() + 1);
        if (a.positions != nullptr) {
            *a.positions = layoutOf(text);
            // An empty text or a limit word has no number parts, so the positions layoutOf found
            // in it are wiped again.
            if (v.type == 4 || (v.status & 0x1F) != 0) a.positions->fill(kNoPosition);
        }
        a.size = static_cast<std::uint16_t>(text.size());
        return kernel::kHandedBack;
    }
    static kernel::Result read(kernel::Instance, kernel::Argument argument) {
        auto& a = kernel::recordAt<screens::StringToBinaryArgument>(argument);
        // The string is built from pointer and length, so the text is not relied on to end in a
        // zero. strtod then stops at the unit: "12.5 kHz" gives 12.5 and leaves " kHz".
        const std::string text(a.string, a.length);
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        // A text without digits, such as "- kHz", is refused before the value item is touched.
        if (end == text.c_str()) return 4353;
        std::string unit(end);
        unit.erase(0, unit.find_first_not_of(' '));
        NumberValueItem& v = a.value->value;
        // A text without a unit takes the caller's unitChoice. A name other than Hz or kHz is read
        // as MHz.
        v.unit = unit.empty() ? a.unitChoice : unit == "Hz" ? kHz : unit == "kHz" ? kKHz : kMHz;
        if (v.type == 0) v.value.integer = static_cast<std::int32_t>(number);
        if (v.type == 1) v.value.real = number;
        return kernel::kHandedBack;
    }
};

// Unit: conversions between Hz, kHz and MHz, their strings, their keys.
struct FakeUnits {
    // The instance is the unit converted from and targetUnit the one converted to, so kHz to MHz
    // has the factor 1000 / 1000000 and turns 10500 into 10.5. Integers lose the part behind the
    // point.
    static kernel::Result convert(kernel::Instance unit, kernel::Argument argument) {
        auto& c = kernel::recordAt<paramdb::UnitConversion>(argument);
        const double factor = unitFactor(static_cast<std::int16_t>(unit)) / unitFactor(c.targetUnit);
        const auto* in = static_cast<const NumberData*>(c.input);
        auto* out = static_cast<NumberData*>(c.output);
        if (c.inputRepresentation == 0) out->integer = static_cast<std::int32_t>(in->integer * factor);
        if (c.inputRepresentation == 1) out->real = in->real * factor;
        c.status = 1;
        return kernel::kHandedBack;
    }
    static kernel::Result unitString(kernel::Instance unit, kernel::Argument argument) {
        char* destination = kernel::recordAt<char*>(argument);
        std::strcpy(destination, unitName(static_cast<std::int16_t>(unit)));
        return kernel::kHandedBack;
    }
    static kernel::Result filterKey(kernel::Instance, kernel::Argument argument) {
        auto& query = kernel::recordAt<paramdb::UnitKeyQuery>(argument);
        // The keys 0, 1 and 2 give the units 10, 11 and 12; a higher key sets the unit to kNone
        // and answers notFound.
        if (query.key > 2) {
            query.unit = kernel::kNone;
            return paramdb::UnitCode::notFound;
        }
        query.unit = static_cast<std::int16_t>(kHz + query.key);
        return kernel::kHandedBack;
    }
    // Slots other than the three listed answer with translator_error, so a call no test expects
    // shows up as an error.
    static inline const std::array<kernel::Method, 16> slots = kernel::methodSlots<16>(
        kernel::translator_error, {{8, convert}, {11, unitString}, {13, filterKey}});
    static inline const kernel::ModuleDescriptor descriptor =
        kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, slots);
};

// The requester named in the requests has nothing to do, as the helpers hand back each call's
// direct result.
inline kernel::Result entryRequester(kernel::Instance, kernel::Argument) { return kernel::kDone; }

class EntryTest : public InputModuleTest {
protected:
    void SetUp() override {
        InputModuleTest::SetUp();
        // The record is global, so a value, width or placed item from the test before would
        // otherwise carry over.
        standIns = EntryStandIns{};
        // These limits fit editors with real values only, because both lines fill the real member.
        // Tests with integer or fixed point editors set their own.
        standIns.upper.real = 1e6;
        standIns.lower.real = -1e6;
        FakeText::texts[901] = "-";
        FakeText::texts[903] = "-";
        FakeText::texts[905] = ".";
        FakeText::texts[101] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ/ .-_0123456789";
        for (const std::uint8_t module : {std::uint8_t{13}, std::uint8_t{27}, std::uint8_t{29}}) {
            kernel::registerModule(module, &kernel::testing::probeDescriptor<kernel::testing::testProbe>);
        }
        kernel::registerModule(paramdb::kUnitModule, &FakeUnits::descriptor);
        method(19) = FakeNumberField::screenInfo;
        method(29) = FakeNumberField::viewInfo;
        method(25) = FakeNumberField::checkSize;
        method(27) = FakeNumberField::print;
        method(28) = FakeNumberField::read;
        serveParameter();
        // User errors end up in a list, so a test can see a notice even when the key itself was
        // answered kDone.
        kernel::testing::probes[kernel::testing::noticeProbe].methods[5] = [](kernel::Instance, kernel::Argument argument) {
            standIns.shownErrors.push_back(kernel::recordAt<const UserErrorRequest>(argument).userError);
            return kernel::kDone;
        };
        // Both subclasses are chosen before editor_init and editor_install run.
        editor_useSubclass(SubclassKind::number, &numberEntryDescriptor);
        editor_useSubclass(SubclassKind::text, &textEntryDescriptor);
        ASSERT_EQ(editor_init(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
        ASSERT_EQ(editor_install(kernel::kWholeModule, kernel::kNoArgument), kernel::kDone);
    }

    void TearDown() override {
        kernel::registerModule(paramdb::kUnitModule, nullptr);
        for (const std::uint8_t module : {std::uint8_t{13}, std::uint8_t{27}, std::uint8_t{29}}) {
            kernel::registerModule(module, nullptr);
        }
        InputModuleTest::TearDown();
    }

    void serveParameter() {
        using kernel::Argument;
        using kernel::Instance;
        fake(fakeParameter, 26) = [](Instance parameter, Argument argument) {
            auto& access = kernel::recordAt<kernel::ParameterReadAccess>(argument);
            if (parameter == kStepParameter) {
                std::memcpy(access.buffer, &standIns.step, sizeof standIns.step);
                return kernel::kDone;
            }
            access.attribute = standIns.attribute;
            // A string parameter is copied as text, cut at the buffer size and padded with zeros;
            // for numbers the whole NumberData is copied, whichever member is in use.
            if (access.valueType == 4) {
                std::strncpy(static_cast<char*>(access.buffer), standIns.storedText.c_str(), access.bufferSize);
            } else {
                std::memcpy(access.buffer, &standIns.stored, sizeof standIns.stored);
            }
            return kernel::kDone;
        };
        fake(fakeParameter, 27) = [](Instance parameter, Argument argument) {
            auto& references = kernel::recordAt<kernel::ParameterReferences>(argument);
            references.elementSize = standIns.stringSize;
            references.elementCount = 1;
            references.defaultUnit = parameter == kStepParameter ? standIns.stepUnit : standIns.storedUnit;
            // The step parameter names no step of its own, so following the references ends after
            // one turn.
            references.stepParameter = parameter == kStepParameter ? kernel::kNone : standIns.stepParameter;
            references.flags = parameter == kStepParameter && standIns.stepInValueUnit ? 0x18 : 0;
            return kernel::kDone;
        };
        fake(fakeParameter, 33) = [](Instance, Argument argument) {
            auto& order = kernel::recordAt<paramdb::ParameterLimitOrder>(argument);
            order.result = 0;
            // The two limits lie end to end without a gap: the upper one starts at byte 4 for
            // integers and at byte 8 for the other types.
            const std::size_t size = order.valueType == 0 ? 4 : 8;
            std::memcpy(order.limits.data(), &standIns.lower, size);
            std::memcpy(order.limits.data() + size, &standIns.upper, size);
            return kernel::kHandedBack;
        };
        fake(fakeParameter, 32) = [](Instance, Argument argument) {
            auto& order = kernel::recordAt<paramdb::ParameterCheckOrder>(argument);
            // Verdict 0 accepts every proposed value, so limits are kept only by what the subclass
            // does with them.
            order.verdict = 0;
            return kernel::kHandedBack;
        };
        fake(fakeParameter, 23) = [](Instance, Argument argument) {
            const auto& place = kernel::recordAt<const paramdb::ParameterPlaceAccess>(argument);
            NumberValueItem item{place.valueType, place.unit, place.attribute, 1, {}};
            if (place.valueType == 4) {
                standIns.placedTexts.emplace_back(static_cast<const char*>(place.value));
            } else {
                std::memcpy(&item.value, place.value, sizeof item.value);
                // A placed number becomes the stored one, so a later read sees the result of the
                // last step. Placed strings are only listed, and storedText stays as it was.
                standIns.stored = item.value;
                standIns.attribute = place.attribute;
            }
            standIns.placed.push_back(item);
            return kernel::kDone;
        };
    }

    static EditorSessionRequest request(std::int16_t first, KeyEvent key = {}) {
        return EditorSessionRequest{{}, first, kernel::kNone, key, {entryRequester, 8, 0, 0}};
    }
    // With a field the editor is prepared for it first, and a refusal there is returned in place
    // of the start's result. Without one the session starts unprepared.
    static kernel::Result start(kernel::Instance editor, std::int16_t field = kernel::kNone) {
        if (field != kernel::kNone) {
            EditorPrepareRecord prepare{0, 0, 0, 0, standIns.storedUnit, field, 0, kernel::kNone};
            if (const kernel::Result r = editor_prepareSession(editor, kernel::argumentOf(&prepare)); r != kernel::kDone) {
                return r;
            }
        }
        EditorSessionRequest r = request(kValueParameter);
        return editor_startSession(editor, kernel::argumentOf(&r));
    }
    // Sends the key through the Editor, whose own handling comes before and after the subclass;
    // the helper key below leaves that out.
    static kernel::Result press(kernel::Instance editor, std::int16_t code, std::uint8_t group) {
        EditorSessionRequest r = request(kernel::kNone, KeyEvent{code, group, 0, 0});
        return editor_inputKey(editor, kernel::argumentOf(&r));
    }
    static kernel::Result roll(kernel::Instance editor, std::int16_t count) { return press(editor, count, KeyGroup::roll); }
    static kernel::Result stop(kernel::Instance editor) {
        EditorSessionRequest r = request(kernel::kNone);
        return editor_stopSession(editor, kernel::argumentOf(&r));
    }
    static kernel::Result breakOff(kernel::Instance editor) {
        EditorSessionRequest r = request(kernel::kNone);
        return editor_breakSession(editor, kernel::argumentOf(&r));
    }
    // The pointer is followed unchecked, so this is for the time between a start and the end of
    // its session.
    static EditRecord& record(kernel::Instance editor) { return *recordOf(contextOf(static_cast<std::int16_t>(editor))); }
    static std::string text(kernel::Instance editor) {
        const EditRecord& r = record(editor);
        // The length kept in the record decides, not a terminating zero, so a wrong editLength
        // shows up in the compared text.
        return {r.editString.data(), r.editLength};
    }
    // Hands a key to the editor's subclass as the Editor does, and answers
    // the subclass's own result.
    static kernel::Result key(kernel::Instance editor, std::int16_t code, std::uint8_t group) {
        const EditorContext context = contextOf(static_cast<std::int16_t>(editor));
        const EditorSubclassDescriptor* descriptor = subclassDescriptor(context, 0);
        return descriptor->processEvent(subclassSlot(context, 0), record(editor), KeyEvent{code, group, 0, 0});
    }
    // This is the state of the subclass's own machine, which is separate from the session state
    // that editor_machineState gives.
    static std::uint16_t subclassState(kernel::Instance editor) {
        return subclassSlot(contextOf(static_cast<std::int16_t>(editor)), 0).state->machine.current;
    }
};

}  // namespace input::testing
