#pragma once
// A Text module (12) for tests of the modules that read screen texts
// through the registry: it serves the numbered plain strings a test puts in
// `texts`, answers a number it does not hold as out of range, and expands
// include codes "%{Tn}" as Text does. A reader is filled as Text fills it:
// three characters in the window, the read pointer behind the last byte
// read, the terminator included. It serves the reader methods, starts
// readers on a caller's string (-6) too, and strips a caller's string of
// its codes ("%[...]" goes, "%%" stays one "%").

#include <array>
#include <map>
#include <string>

#include "input/text/text.h"
#include "input/text/text_reader.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "kernel/core/translator.h"

namespace input::testing {

struct FakeText {
    static inline std::map<kernel::Instance, std::string> texts;

    // A text number, or -6 for the caller's string at the reader's start.
    static kernel::Result startString(kernel::Instance text, kernel::Argument argument) {
        TextReader& reader = kernel::recordAt<TextReader>(argument);
        const char* string = reader.start;
        reader = TextReader{};
        if (text != kernel::kNone) return enter(reader, text);
        reader.textNumber = kernel::kNone;
        reader.start = string;
        reader.readPointer = string;
        fill(reader);
        return readsInclude(reader) ? enterInclude(reader) : kernel::kHandedBack;
    }

    static kernel::Result includeChild(kernel::Instance, kernel::Argument argument) {
        return enterInclude(kernel::recordAt<TextReader>(argument));
    }

    static kernel::Result returnToParent(kernel::Instance, kernel::Argument argument) {
        leaveEndedTexts(kernel::recordAt<TextReader>(argument));
        return kernel::kHandedBack;
    }

    static kernel::Result stripString(kernel::Instance, kernel::Argument argument) {
        auto& request = kernel::recordAt<TextStripRequest>(argument);
        std::string stripped;
        for (const char* c = request.source; *c != 0; ++c) {
            if (c[0] == '%' && c[1] == '[') {
                while (*c != 0 && *c != ']') ++c;
                if (*c == 0) break;
            } else {
                stripped += *c;
                if (c[0] == '%' && c[1] == '%') ++c;
            }
        }
        if (static_cast<int>(stripped.size()) >= request.capacity) return TextCode::stripOutputFull;
        stripped.copy(request.destination, stripped.size());
        request.destination[stripped.size()] = 0;
        request.length = static_cast<std::int16_t>(stripped.size());
        return kernel::kHandedBack;
    }

    static inline const std::array<kernel::Method, 17> slots = kernel::methodSlots<17>(
        kernel::translator_error,
        {{kTextStartString, startString}, {kTextIncludeChild, includeChild}, {kTextReturnToParent, returnToParent},
         {TextMethod::stripString, stripString}});
    static inline const kernel::ModuleDescriptor descriptor =
        kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, slots);

private:
    // Starts the reader on `text` with an empty window; an empty text hands
    // reading back to the including one, and an include code at the start
    // is entered at once.
    static kernel::Result enter(TextReader& reader, kernel::Instance text) {
        const auto found = texts.find(text);
        if (found == texts.end()) {
            return TextCode::textOutOfRange;
        }
        reader.textNumber = text;
        reader.start = found->second.c_str();
        reader.readPointer = reader.start;
        reader.lookAhead = {};
        fill(reader);
        if (reader.lookAhead[0] == 0) {
            leaveEndedTexts(reader);
        }
        return readsInclude(reader) ? enterInclude(reader) : kernel::kHandedBack;
    }

    // The window shows "%{T"; the read pointer stands on the text number.
    static kernel::Result enterInclude(TextReader& reader) {
        kernel::Instance number = 0;
        while (*reader.readPointer >= '0' && *reader.readPointer <= '9') {
            number = static_cast<kernel::Instance>(number * 10 + (*reader.readPointer++ - '0'));
        }
        if (*reader.readPointer++ != '}') {
            return TextCode::badIncludeNumber;
        }
        if (reader.depth == kTextIncludeLevels) {
            return TextCode::includeTooDeep;
        }
        reader.includes[reader.depth++] = {reader.textNumber, reader.readPointer};
        return enter(reader, number);
    }

    // Goes back up through the including texts until the window is full or
    // the top-level text is reached.
    static void leaveEndedTexts(TextReader& reader) {
        while (reader.depth > 0) {
            const TextInclude& parent = reader.includes[--reader.depth];
            reader.textNumber = parent.textNumber;
            reader.readPointer = parent.resume;
            fill(reader);
            if (reader.lookAhead[2] != 0) {
                return;
            }
        }
    }

    // Fills the empty places of the window from the read pointer on.
    static void fill(TextReader& reader) {
        for (char& place : reader.lookAhead) {
            if (place != 0) {
                continue;
            }
            place = *reader.readPointer++;
            if (place == 0) {
                return;
            }
        }
    }
};

}  // namespace input::testing
