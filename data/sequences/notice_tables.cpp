// The notices' stored tables.

#include "data/sequences/notice_tables.h"

#include "kernel/machines/state_machine.h"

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

namespace romdata {

const input::AnswerKeyTable kAnswerKeyTable{{
    {500, 0x10},
    {501, 0x20},
    {502, 0x40},
    {503, 0x80},
    {504, 0x100},
    {505, 0x200},
    {506, 0x400},
    {507, 0x800},
    {508, 0x1000},
    {509, 0x2000},
    {510, 0x4000},
    {511, 0x8000},
}};

const input::AnswerCodeTable kAnswerCodeTable{0, 1, 2, 1, 2, 3, 4, 5};

const input::DisplayTimes kDefaultDisplayTimes{100, 300, 500};

namespace {

namespace Next = kernel::NextState;
constexpr std::uint16_t R = Next::refused;
constexpr std::uint16_t S = Next::ignore;  // stay
constexpr std::uint16_t T = Next::remember | 19;  // remember, then the timer's action
constexpr std::uint16_t B = Next::back;  // back to the remembered state
constexpr std::uint16_t Z = 24;  // the reserved state after the reserved input

}  // namespace

// clang-format off
const input::NoticeNextStates kNoticeNextStates{
    // Idle states, inputs: system error, user error, key, time out, resume, close, reserved.
    16,  6,  R,  T,  R,  S,  Z,  //  0 nothing shown
    16, 10,  S,  T,  8,  S,  Z,  //  1 a class call sequence runs
    15,  9, 13, 12,  S, 23,  Z,  //  2 a user error is shown
     S, 17, 20,  T,  S,  S,  Z,  //  3 a system error is shown
    16, 10,  S,  T,  7,  S,  Z,  //  4 a newer user error was stored while a call sequence ran
    16,  6,  S,  R, 14,  S,  Z,  //  5 a user error has just ended
    // Action states, outcomes 0 and 1.
     7,  R,  //  6 store
     8,  1,  //  7 start
     2, 23,  //  8 process
     6,  2,  //  9 prepare
    11,  4,  // 10 prepare
     4,  R,  // 11 store
    22,  2,  // 12 process timer
    22,  2,  // 13 process input
     7,  0,  // 14 resume user error
    16,  R,  // 15 suspend user error
     3,  R,  // 16 process system error
    18,  3,  // 17 prepare
     3,  R,  // 18 store
    21,  B,  // 19 process timer
    21,  3,  // 20 process input
    16, 14,  // 21 resume system error
     5,  R,  // 22 terminate
    22,  R,  // 23 delete
     R,  R,  // 24 reserved
     R,  R,  // 25
     R,  R,  // 26
     R,  R,  // 27
     R,  R,  // 28
     R,  R,  // 29
     R,  R,  // 30
};
// clang-format on

}  // namespace romdata
