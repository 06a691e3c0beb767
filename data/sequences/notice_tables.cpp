// The notices' stored tables.

#include "data/sequences/notice_tables.h"

namespace romdata {
namespace {

using input::kAnswerWords;
using input::kFirstUserError;
using input::NoticeDefinitionTable;
using input::UserErrorClassRecords;
using input::UserErrorClassTable;

constexpr std::uint32_t kAnyKey = 0x10;
constexpr std::uint32_t kDisplayTime2 = 0x04;
constexpr std::uint32_t kDisplayTime3 = 0x08;
constexpr std::uint32_t kKey503 = 0x80;
constexpr std::uint32_t kKey504 = 0x100;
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

constexpr void setClass(UserErrorClassTable& table, int first, int last, std::uint16_t userErrorClass) {
    for (int number = first; number <= last; ++number) {
        table[static_cast<std::size_t>(number - kFirstUserError)] = userErrorClass;
    }
}

constexpr UserErrorClassTable makeClassTable() {
    UserErrorClassTable table{};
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

}  // namespace

const NoticeDefinitionTable kNoticeDefinitions{{
    {kShownAnsweredAndBeeping, 0, 1, 3, answerWords(kAnyKey, kDisplayTime2)},
    {kShownAnsweredAndBeeping, 1, 0, 3, answerWord(1, kAnyKey | kDisplayTime3)},
    {kShownAnsweredAndBeeping, 2, 0, 3, answerWord(2, kAnyKey | kDisplayTime3)},
    {kShownAnsweredAndBeeping, 3, 0, 3, answerWord(3, kAnyKey | kDisplayTime3)},
    {kShownAnsweredAndBeeping, 4, 0, 3, answerWord(5, kAnyKey | kDisplayTime3)},
    {kShownAnsweredAndBeeping, 5, 2, 4, answerWords(kKey503, kKey504)},
}};

const UserErrorClassTable kUserErrorClassTable = makeClassTable();

const UserErrorClassRecords kUserErrorClassRecords{{
    {71, 0},
    {66, 1},
    {66, 2},
    {66, 3},
    {66, 4},
    {70, 1},
}};

}  // namespace romdata
