/*
 * Tests the notices' stored tables and reports the first rule that is broken as a NoticeCode, or
 * kDone. One entry point weighs a single definition's behaviour bits against its answer words; the
 * other goes through the user error classes, the table before the records. Both only read what
 * they are given and keep no state, so neither depends on the other having run.
 */
#include "input/notice/notice_table_checks.h"

#include <algorithm>

#include "input/notice/notice.h"

namespace input {
namespace {

using kernel::Result;

bool hasAnswerKeys(const NoticeDefinition& definition) {
    return std::any_of(definition.answerWords.begin(), definition.answerWords.end(),
                       [](std::uint32_t word) { return (word & AnswerWordBits::answerKeys) != 0; });
}

// The masked bits must be clear or hold a single bit: 6, which is 2 and 4 together, is refused.
bool isDurationCode(std::uint32_t code) { return code == 0 || code == 2 || code == 4 || code == 8; }

// At most one word may be timed, and by a valid code.
bool hasValidDurations(const NoticeDefinition& definition) {
    int timedWords = 0;
    for (const std::uint32_t word : definition.answerWords) {
        const std::uint32_t code = word & AnswerWordBits::duration;
        if (!isDurationCode(code)) return false;
        if (code != 0) ++timedWords;
    }
    return timedWords <= 1;
}

Result checkClassRecord(const UserErrorClassRecord& record) {
    if (!isNotice(record.notice)) return NoticeCode::classNoticeRange;
    // Notice 5 passes isNotice, so it needs a refusal of its own.
    if (record.notice == kSystemErrorNotice) return NoticeCode::classNamesSystemNotice;
    if (record.callSequence < 0 && record.callSequence != kernel::kNone) return NoticeCode::classSequence;
    return kernel::kDone;
}

}  // namespace

Result checkNoticeDefinition(std::size_t notice, const NoticeDefinition& definition) {
    if (notice == kSystemErrorNotice && (definition.behaviour & NoticeBehaviour::answerSender) == 0) {
        return NoticeCode::systemNoticeUnanswered;
    }
    if ((definition.behaviour & NoticeBehaviour::passKeyOn) != 0 && hasAnswerKeys(definition)) {
        return NoticeCode::passedOnAnswerKey;
    }
    if (!hasValidDurations(definition)) return NoticeCode::badDuration;
    return kernel::kDone;
}

Result checkUserErrorClasses(std::span<const std::uint16_t> classTable,
                             std::span<const UserErrorClassRecord> classRecords) {
    // The values index the class records, of which there are six, so a 6 would already reach past
    // the end.
    const bool classesKnown = std::all_of(classTable.begin(), classTable.end(),
                                          [](std::uint16_t value) { return value < kUserErrorClasses; });
    if (!classesKnown) return NoticeCode::classRange;
    for (const UserErrorClassRecord& record : classRecords) {
        if (const Result checked = checkClassRecord(record); checked != kernel::kDone) return checked;
    }
    return kernel::kDone;
}

}  // namespace input
