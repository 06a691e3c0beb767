/*
 * Builds the constant notice and user error tables and checks tables of the same form. A user
 * error number minus 100 indexes the class table, and the class found there indexes the class
 * records: error 129 gives entry 29, class 4, and so call sequence 66 with notice 4. The two
 * public checks return the code of the first rule broken, and take their tables as arguments
 * rather than reading the constants here.
 */
#include "input/notice_tables.h"

#include <algorithm>

#include "input/notice.h"

namespace input {
namespace {

using kernel::Result;

constexpr std::uint32_t kAnyKey = 0x10;
constexpr std::uint32_t kDisplayTime2 = 0x04;
constexpr std::uint32_t kDisplayTime3 = 0x08;
// Bit 0x20 stands for key 501, so key 503 is two bits higher.
constexpr std::uint32_t kKey503 = 0x80;
constexpr std::uint32_t kKey504 = 0x100;
// 0x02, 0x04 and 0x08 together: the sender is answered, the notice beeps and has a window, but
// keys are not passed on.
constexpr std::uint8_t kShownAnsweredAndBeeping = 0x0E;

constexpr std::array<std::uint32_t, kAnswerWords> answerWord(std::size_t index, std::uint32_t events) {
    std::array<std::uint32_t, kAnswerWords> words{};
    words[index] = events;
    return words;
}

constexpr std::array<std::uint32_t, kAnswerWords> answerWords(std::uint32_t word1, std::uint32_t word2) {
    std::array<std::uint32_t, kAnswerWords> words{};
    words[1] = word1;
    words[2] = word2;
    return words;
}

constexpr std::uint16_t kClassFunctional = 0;
constexpr std::uint16_t kClassOrdinary = 1;
constexpr std::uint16_t kClassThree = 3;
constexpr std::uint16_t kClassFour = 4;

constexpr void setClass(std::array<std::uint16_t, kLastUserError - kFirstUserError + 1>& table, int first, int last,
                        std::uint16_t userErrorClass) {
    // Both ends are included, and first and last must lie within the user error range, because the
    // index is not checked.
    for (int number = first; number <= last; ++number) {
        table[static_cast<std::size_t>(number - kFirstUserError)] = userErrorClass;
    }
}

constexpr std::array<std::uint16_t, kLastUserError - kFirstUserError + 1> makeClassTable() {
    std::array<std::uint16_t, kLastUserError - kFirstUserError + 1> table{};
    // The fill has to come first, since the ranges below overwrite it. Numbers they leave out,
    // such as 131, stay in class 1.
    table.fill(kClassOrdinary);
    setClass(table, 129, 130, kClassFour);
    setClass(table, 132, 137, kClassFour);
    setClass(table, 121, 123, kClassThree);
    setClass(table, 128, 128, kClassThree);
    setClass(table, 138, 143, kClassThree);
    setClass(table, 147, 148, kClassThree);
    setClass(table, 234, 235, kClassFunctional);
    return table;
}

bool hasAnswerKeys(const NoticeDefinition& definition) {
    // The mask leaves out 0x10, so a word that accepts any key does not count as having an answer
    // key.
    return std::any_of(definition.answerWords.begin(), definition.answerWords.end(),
                       [](std::uint32_t word) { return (word & AnswerWordBits::answerKeys) != 0; });
}

bool isDurationCode(std::uint32_t code) { return code == 0 || code == 2 || code == 4 || code == 8; }

// At most one word may be timed, and by a valid code.
bool hasValidDurations(const NoticeDefinition& definition) {
    int timedWords = 0;
    for (const std::uint32_t word : definition.answerWords) {
        // The mask can leave several bits set: 0x06 is refused, while 0x18 yields 8 and is valid.
        const std::uint32_t code = word & AnswerWordBits::duration;
        if (!isDurationCode(code)) return false;
        if (code != 0) ++timedWords;
    }
    return timedWords <= 1;
}

// The cast keeps the comparison signed.
bool isNotice(std::int16_t notice) { return notice >= 0 && notice < static_cast<std::int16_t>(kNoticeCount); }

Result checkClassRecord(const UserErrorClassRecord& record) {
    if (!isNotice(record.notice)) return NoticeCode::classNoticeRange;
    // The class records may not lead to notice 5, although its number is in range.
    if (record.notice == kSystemErrorNotice) return NoticeCode::classNamesSystemNotice;
    if (record.callSequence < 0 && record.callSequence != kernel::kNone) return NoticeCode::classSequence;
    return kernel::kDone;
}

}  // namespace

// The row is the notice number. In rows 1 to 4 a single word holds 0x18, so any key or display
// time 3 ends the notice with the same answer.
const std::array<NoticeDefinition, kNoticeCount> kNoticeDefinitions{{
    {kShownAnsweredAndBeeping, 0, 1, 3, answerWords(kAnyKey, kDisplayTime2)},
    {kShownAnsweredAndBeeping, 1, 0, 3, answerWord(1, kAnyKey | kDisplayTime3)},
    {kShownAnsweredAndBeeping, 2, 0, 3, answerWord(2, kAnyKey | kDisplayTime3)},
    {kShownAnsweredAndBeeping, 3, 0, 3, answerWord(3, kAnyKey | kDisplayTime3)},
    {kShownAnsweredAndBeeping, 4, 0, 3, answerWord(5, kAnyKey | kDisplayTime3)},
    {kShownAnsweredAndBeeping, 5, 2, 4, answerWords(kKey503, kKey504)},
}};

const std::array<std::uint16_t, kLastUserError - kFirstUserError + 1> kUserErrorClassTable = makeClassTable();

const std::array<UserErrorClassRecord, kUserErrorClasses> kUserErrorClassRecords{{
    {71, 0},
    {66, 1},
    {66, 2},
    {66, 3},
    {66, 4},
    {70, 1},
}};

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
    // Class values are checked before the records because they serve as indexes into the six of
    // them.
    const bool classesKnown = std::all_of(classTable.begin(), classTable.end(),
                                          [](std::uint16_t value) { return value < kUserErrorClasses; });
    if (!classesKnown) return NoticeCode::classRange;
    for (const UserErrorClassRecord& record : classRecords) {
        if (const Result checked = checkClassRecord(record); checked != kernel::kDone) return checked;
    }
    return kernel::kDone;
}

}  // namespace input
