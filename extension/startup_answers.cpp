// The controller's answers to the start-up requests: its version, which
// becomes the controller's entry of the software versions, and its start-up
// letter, which chooses the remote-control interface. Either completes the
// start-up call that asked, once the parameter store has taken the value.
// A request that failed on the link is sent again, a few times in a row at
// most; then the start-up call is answered without the controller's data.

#include <algorithm>
#include <array>
#include <string_view>

#include "extension/controller_requests.h"
#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/units/unit_neighbour_modules.h"

namespace extension {
namespace {

using namespace kernel;

// The controller's entry of the five 30-character version texts.
constexpr std::uint16_t kControllerVersionElement = 3;
constexpr std::size_t kVersionTextBytes = 30;
constexpr std::uint8_t kTextValue = 4;
using VersionText = std::array<char, kVersionTextBytes>;

constexpr std::string_view kVersionTemplate = "V??.?? 1998-?\?-??";

// Where the version's data bytes go in the text: "Vmm.nn yyyy-mm-dd" from
// the version "mm.nn" at byte 0 and the date "dd.mm.yyyy" at byte 10.
struct VersionField {
    std::size_t textAt;
    std::size_t dataAt;
    std::size_t count;
};
constexpr std::array<VersionField, 5> kVersionFields{{{1, 0, 2}, {4, 3, 2}, {7, 16, 4}, {12, 13, 2}, {15, 10, 2}}};

// The start-up letters A to E choose the interfaces 1 to 5.
constexpr std::uint8_t kFirstInterfaceLetter = 'A';
constexpr std::uint8_t kLastInterfaceLetter = 'E';

AnswerAddress& startupCaller() { return extensionState().startupAnswer; }

VersionText templateText() {
    VersionText text{};
    std::copy(kVersionTemplate.begin(), kVersionTemplate.end(), text.begin());
    return text;
}

void fillVersion(VersionText& text, const FrontpanelAnswerCall& answer) {
    for (const VersionField& field : kVersionFields) {
        std::copy_n(answer.bytes.begin() + static_cast<std::ptrdiff_t>(field.dataAt), field.count,
                    text.begin() + static_cast<std::ptrdiff_t>(field.textAt));
    }
}

// The caller is answered by the store once it has the text.
Result keepVersion(const VersionText& text) {
    paramdb::ParameterPlaceAccess place{kTextValue, kNone, 0, kControllerVersionElement, text.data(),
                                        kVersionTextBytes, 0};
    const Result placed = extensionServices().placeUpdate(PAR_SOFTWARE_VERSIONS, argumentOf(&place));
    if (isFailure(placed)) return placed;
    const Result transferred = transferElement(PAR_SOFTWARE_VERSIONS, kControllerVersionElement, startupCaller());
    return isFailure(transferred) ? transferred : kDone;
}

Result answerCallerDirectly() {
    const Result answered = answerTo(startupCaller(), {kDone, startupCaller().tag, kAnswerKindDone, kNoAnswerData});
    return isFailure(answered) ? answered : kDone;
}

Result askAgain(std::uint16_t command, Instance answerInstance) {
    const Result sent = sendControllerRequest(command, answerInstance);
    return isFailure(sent) ? sent : kDone;
}

Result completeVersion(const FrontpanelAnswerCall& answer) {
    const FrontpanelAnswerHeader& header = answer.header;
    if (header.resultKind != kAnswerCarried) {
        return resendAfterFailure(
            extensionState().startupFailures, [] { return askAgain(kVersionCommand, kVersionAnswer); },
            [] { return keepVersion(templateText()); });
    }
    VersionText text = templateText();
    if (header.status == kDataAnswered) {
        if (header.answerBytes == kNoAnswerData) return ExtensionCode::badAnswer;
        fillVersion(text, answer);
    } else if (header.status != kAnsweredWithoutData) {
        return ExtensionCode::badAnswer;
    }
    return keepVersion(text);
}

Result takeLetter(const FrontpanelAnswerCall& answer) {
    if (answer.header.answerBytes == kNoAnswerData) return ExtensionCode::badAnswer;
    const std::uint8_t letter = answer.bytes[0];
    if (letter < kFirstInterfaceLetter || letter > kLastInterfaceLetter) return answerCallerDirectly();
    const auto interface = static_cast<std::int16_t>(letter - kFirstInterfaceLetter + 1);
    if (const Result r = placeElement(PAR_REMOTE_INTERFACE, 0, interface); isFailure(r)) return r;
    const Result transferred = transferElement(PAR_REMOTE_INTERFACE, 0, startupCaller());
    return isFailure(transferred) ? transferred : kDone;
}

Result completeLetter(const FrontpanelAnswerCall& answer) {
    const FrontpanelAnswerHeader& header = answer.header;
    if (header.resultKind != kAnswerCarried) {
        return resendAfterFailure(
            extensionState().startupFailures, [] { return askAgain(kStartupLetterCommand, kStartupLetterAnswer); },
            answerCallerDirectly);
    }
    const auto result = static_cast<Result>(header.status);
    if (isFailure(result)) return result;
    if (result == kAnsweredWithoutData) {
        const Result answered = answerCallerDirectly();
        return isFailure(answered) ? answered : kNoDataResult;
    }
    return result == kDataAnswered ? takeLetter(answer) : Result{ExtensionCode::badAnswer};
}

}  // namespace

Result completeStartupRequest(Instance answerInstance, const FrontpanelAnswerCall& answer) {
    if (answer.header.resultKind == kAnswerCarried) extensionState().startupFailures = 0;
    return answerInstance == kVersionAnswer ? completeVersion(answer) : completeLetter(answer);
}

}  // namespace extension
