// The softkeys' machine and display table.
//
// Next states: a number is the next state; r(n) remembers the resting state
// the operation starts from and goes to n; R goes back to it; S accepts the
// input and stays; X refuses it. States 198 to 224 are reached by no
// transition: they hold no action and lead every input back to state 0.

#include "data/screens/navigation/softkey_machine.h"

#include <algorithm>

namespace romdata {
namespace {

using screens::kSoftkeyMachineStates;
using screens::kSoftkeyMethodInputs;
using screens::kSoftkeyMethodStates;
using screens::kSoftkeyStepInputs;
using A = screens::SoftkeyAction;

// The three markers lie far above the highest state number, 224, and leave bit 15 clear, so they
// collide neither with a plain state nor with a value made by r(). In the resting rows X marks an
// input that does not fit the state: show is refused in state 1, stop in state 0. In the step rows
// it fills the columns of results the step has no answer for.
constexpr std::uint16_t X = 0x7FFB;
// The way back when an operation fails. Stop in state 3 enters 41 with 3 remembered; result 1
// there leads to 27, which aborts and goes on to 26, and R in column 1 of row 26 puts the key back
// in 3.
constexpr std::uint16_t R = 0x7FFD;
// Unlike X this counts as success: hide in state 0 is accepted although nothing has to change, so
// a caller can repeat the input without an error.
constexpr std::uint16_t S = 0x7FFE;
// Bit 15 is the remember mark and the low 15 bits are the state, so r(36) is 0x8024 and clearing
// the bit gives 36 again. The table uses it in rows 0 to 8; the step rows from 27 on hold plain
// numbers, so the remembered state survives the steps of an operation until an R asks for it.
constexpr std::uint16_t r(std::uint16_t state) { return static_cast<std::uint16_t>(0x8000 | state); }

// One state of the machine as it is written here, before makeMachine packs it. Its number is not
// stored: it is the row's position in kRows.
struct Row {
    // Many states carry A::none and merely wait for a further result. State 30, reached from the
    // query in 29, goes on to 31 on result 0 and to the abort in 27 on result 1.
    A action;
    // Wide enough for the twenty method inputs, which use the numbering of the rows of
    // kDisplayCodes (0 start, 1 stop and so on). Rows 27 and up write five entries, one for each
    // result of their action; the places behind them are zero and must not be taken for
    // transitions to state 0.
    std::array<std::uint16_t, kSoftkeyMethodInputs> next;
};

// Position is the state number, so a row put in or taken out shifts every later state and breaks
// the numbers that point there; the trailing comments help to check this. A row too few would
// compile and leave a zero row at the end. Start in state 1 runs through 28, 29, 31, 33, 34 and 17
// when the query gives 1 and the other steps give 0; column 0 of row 17 then rests the key in 3.
// Hide in state 1 runs through 68, 69 and 17, where column 4 gives 0.
constexpr std::array<Row, 198> kRows{{
        {A::none, {S, X, S, S, S, r(83), 6, X, X, r(83), S, S, S, S, S, S, S, S, S, S}},  // 0
        {A::none, {r(28), r(41), r(28), r(68), r(68), X, r(191), X, X, S, S, S, S, r(114), r(119), r(113), S, S, S, S}},  // 1
        {A::none, {S, r(178), S, r(36), S, r(84), r(185), X, r(178), r(94), r(192), r(194), S, S, S, S, r(94), r(41), r(196), r(196)}},  // 2
        {A::none, {r(28), r(41), r(101), r(36), r(71), X, r(171), X, r(36), r(164), r(192), r(194), r(135), S, r(141), r(135), r(52), r(41), r(196), r(196)}},  // 3
        {A::none, {X, X, X, r(36), X, r(90), X, r(58), X, r(94), S, S, S, S, S, S, r(94), S, r(196), r(196)}},  // 4
        {A::none, {S, r(107), S, r(36), r(77), X, X, r(63), r(36), r(164), S, S, r(135), r(151), S, r(135), r(41), r(107), r(196), r(196)}},  // 5
        {A::none, {X, X, X, 0, S, r(93), S, r(17), X, r(16), S, S, S, S, S, S, X, S, S, S}},  // 6
        {A::none, {S, S, S, r(80), r(80), X, S, r(112), X, r(112), S, S, r(112), r(115), r(157), R, X, S, S, S}},  // 7
        {A::none, {17, 27, 10, 50, 50, X, X, X, r(36), X, S, S, S, S, S, S, X, S, S, S}},  // 8
        {A::none, {17, 17, 11, 17, S, X, X, X, X, X, S, S, S, S, S, S, X, S, S, S}},  // 9
        {A::none, {17, 27, X, 51, 51, X, X, X, 21, X, S, S, S, S, S, S, X, S, S, S}},  // 10
        {A::none, {17, 27, X, X, X, X, X, X, X, X, S, S, S, S, S, S, X, S, S, S}},  // 11
        {A::none, {124, X, 13, S, S, X, X, X, X, X, S, S, S, S, S, S, X, S, S, S}},  // 12
        {A::none, {124, 27, X, S, S, X, X, X, X, X, S, S, S, S, S, S, X, S, S, S}},  // 13
        {A::none, {162, X, 15, S, S, X, X, X, X, X, S, S, S, S, S, S, X, S, S, S}},  // 14
        {A::none, {162, 27, X, S, S, X, X, X, X, X, S, S, S, S, S, S, X, S, S, S}},  // 15
        {A::finishOperation, {X, X, X, X, X, 1, 6, 1, X, 1, S, S, 1, 3, 6, 6, X, S, S, S}},  // 16
        {A::finishOperation, {3, 1, 3, 0, 0, X, 7, 0, 1, 1, R, R, R, 3, 5, 7, X, S, S, S}},  // 17
        {A::finishOperation, {X, 0, X, 0, X, 3, 4, 2, 0, 1, S, S, 0, R, 4, 6, 0, 0, S, S}},  // 18
        {A::finishOperation, {3, 1, 3, 0, 2, X, 5, 3, X, 1, S, S, 1, R, 5, 7, 1, 1, S, S}},  // 19
        {A::finishOperation, {X, 0, 0, X, X, 1, X, X, 0, 1, S, S, 0, 3, R, 6, X, S, S, S}},  // 20
        {A::finishOperation, {1, 1, 1, X, 0, X, X, X, 1, 1, S, S, 1, 3, R, 7, X, S, S, S}},  // 21
        {A::finishOperation, {X, 27, X, 0, X, 7, X, 0, X, 1, S, S, R, 3, 5, R, X, S, S, S}},  // 22
        {A::finishOperation, {X, X, X, 6, 6, X, X, 1, X, 1, S, S, 1, 3, 7, 7, X, 7, S, S}},  // 23
        {A::finishOperation, {X, X, X, 0, X, 5, X, 3, X, 1, S, S, 0, 3, R, 6, 0, S, S, S}},  // 24
        {A::finishOperation, {X, 1, 1, 0, 4, X, X, 3, X, 1, S, S, 1, 3, R, 7, 0, S, S, S}},  // 25
        {A::finishOperation, {R, R, R, R, R, R, R, R, R, R, S, S, R, R, R, R, R, R, S, S}},  // 26
        {A::abort, {26, X, X, X, X}},  // 27
        {A::changeImage, {29, R, X, X, X}},  // 28
        {A::queryParam, {30, 31, 30, X, X}},  // 29
        {A::none, {31, 27, X, X, X}},  // 30
        {A::updateGroup, {33, 27, 32, X, X}},  // 31
        {A::none, {33, 27, X, X, X}},  // 32
        {A::incrementValueParam, {34, 34, X, X, X}},  // 33
        {A::startApplication, {17, 27, X, 8, X}},  // 34
        {A::incrementValueParam, {27, 27, X, X, X}},  // 35
        {A::breakApplication, {38, 1, 37, X, X}},  // 36
        {A::none, {38, 1, X, X, X}},  // 37
        {A::updateGroup, {40, 27, 39, X, X}},  // 38
        {A::none, {40, 27, X, X, X}},  // 39
        {A::changeImage, {17, 1, X, X, X}},  // 40
        {A::changeImage, {42, 27, X, X, X}},  // 41
        {A::queryParam, {43, 44, 43, X, X}},  // 42
        {A::none, {44, 27, 44, X, X}},  // 43
        {A::updateGroup, {46, 27, 45, X, X}},  // 44
        {A::none, {46, 27, X, X, X}},  // 45
        {A::stopApplication, {47, 1, 48, X, X}},  // 46
        {A::decrementValueParam, {19, 19, X, X, X}},  // 47
        {A::none, {47, 27, X, X, X}},  // 48
        {A::showError, {R, X, X, X, X}},  // 49
        {A::changeImage, {9, 27, X, X, X}},  // 50
        {A::changeImage, {11, 27, X, X, X}},  // 51
        {A::changeImage, {53, 27, X, X, X}},  // 52
        {A::queryParam, {54, 55, 54, X, X}},  // 53
        {A::none, {44, 27, 44, X, X}},  // 54
        {A::updateGroup, {19, 27, 56, X, X}},  // 55
        {A::none, {19, 27, X, X, X}},  // 56
        {A::changeImage, {18, 1, X, X, X}},  // 57
        {A::changeImage, {59, 1, X, X, X}},  // 58
        {A::updateGroup, {61, 27, 60, X, X}},  // 59
        {A::none, {61, 27, X, X, X}},  // 60
        {A::resumeApplication, {18, 27, 62, X, 61}},  // 61
        {A::none, {61, 1, X, X, X}},  // 62
        {A::changeImage, {64, 1, X, X, X}},  // 63
        {A::updateGroup, {66, 27, 65, X, X}},  // 64
        {A::none, {66, 27, X, X, X}},  // 65
        {A::resumeApplication, {24, 27, 67, X, 66}},  // 66
        {A::none, {66, 1, X, X, X}},  // 67
        {A::changeImage, {69, R, X, X, X}},  // 68
        {A::hideApplication, {17, 27, 70, X, 69}},  // 69
        {A::none, {69, 1, X, X, X}},  // 70
        {A::changeImage, {72, R, X, X, X}},  // 71
        {A::hideApplication, {19, 27, 73, X, 72}},  // 72
        {A::none, {72, 1, X, X, X}},  // 73
        {A::changeImage, {75, R, X, X, X}},  // 74
        {A::none, {21, 27, 76, X, 75}},  // 75
        {A::none, {75, 1, X, X, X}},  // 76
        {A::changeImage, {78, R, X, X, X}},  // 77
        {A::hideApplication, {25, 27, 79, X, 78}},  // 78
        {A::none, {78, 1, X, X, X}},  // 79
        {A::changeImage, {81, R, X, X, X}},  // 80
        {A::hideApplication, {23, 27, 82, X, 81}},  // 81
        {A::none, {81, 1, X, X, X}},  // 82
        {A::changeImage, {16, 1, X, X, X}},  // 83
        {A::changeImage, {85, 1, X, X, X}},  // 84
        {A::revealApplication, {18, 27, 86, X, 85}},  // 85
        {A::none, {85, 1, X, X, X}},  // 86
        {A::changeImage, {88, 1, X, X, X}},  // 87
        {A::revealApplication, {20, 27, 89, X, 88}},  // 88
        {A::none, {88, 1, X, X, X}},  // 89
        {A::changeImage, {91, 1, X, X, X}},  // 90
        {A::revealApplication, {24, 27, 92, X, 91}},  // 91
        {A::none, {91, 1, X, X, X}},  // 92
        {A::changeImage, {22, 1, X, X, X}},  // 93
        {A::changeImage, {95, 27, X, X, X}},  // 94
        {A::queryParam, {96, 97, 96, X, X}},  // 95
        {A::none, {97, 27, X, X, X}},  // 96
        {A::updateGroup, {99, 27, 98, X, X}},  // 97
        {A::none, {99, 27, X, X, X}},  // 98
        {A::stopApplication, {17, 1, 100, X, 99}},  // 99
        {A::none, {99, 27, X, X, X}},  // 100
        {A::changeImage, {102, 27, X, X, X}},  // 101
        {A::queryParam, {103, 104, 103, X, X}},  // 102
        {A::none, {104, 27, X, X, X}},  // 103
        {A::stopApplication, {29, 27, 106, X, X}},  // 104
        {A::decrementValueParam, {29, 29, X, X, X}},  // 105
        {A::none, {105, 27, X, X, X}},  // 106
        {A::queryParam, {108, 109, 108, X, X}},  // 107
        {A::none, {109, 27, X, X, X}},  // 108
        {A::stopApplication, {110, 1, 111, X, X}},  // 109
        {A::decrementValueParam, {23, 23, X, X, X}},  // 110
        {A::none, {110, 27, X, X, X}},  // 111
        {A::changeImage, {16, 27, X, X, X}},  // 112
        {A::changeImage, {23, 27, X, X, X}},  // 113
        {A::changeImage, {115, 27, X, X, X}},  // 114
        {A::updateGroup, {117, 27, 116, X, X}},  // 115
        {A::none, {117, 27, X, X, X}},  // 116
        {A::incrementValueParam, {118, 118, X, X, X}},  // 117
        {A::startApplication, {17, 27, X, 8, X}},  // 118
        {A::changeImage, {120, 27, X, X, X}},  // 119
        {A::updateGroup, {122, 27, 121, X, X}},  // 120
        {A::none, {122, 27, X, X, X}},  // 121
        {A::incrementValueParam, {123, 123, X, X, X}},  // 122
        {A::startApplication, {124, 27, X, 12, X}},  // 123
        {A::suspendApplication, {17, 27, 125, X, X}},  // 124
        {A::none, {17, 27, X, X, X}},  // 125
        {A::updateGroup, {128, 27, 127, X, X}},  // 126
        {A::none, {128, 27, X, X, X}},  // 127
        {A::stopApplication, {129, 27, 130, X, X}},  // 128
        {A::decrementValueParam, {18, 18, X, X, X}},  // 129
        {A::none, {129, 27, X, X, X}},  // 130
        {A::updateGroup, {128, 27, 127, X, X}},  // 131
        {A::none, {133, 27, X, X, X}},  // 132
        {A::suspendApplication, {18, 27, 134, X, 133}},  // 133
        {A::none, {133, 27, X, X, X}},  // 134
        {A::changeImage, {136, 27, X, X, X}},  // 135
        {A::updateGroup, {138, 27, 137, X, X}},  // 136
        {A::none, {138, 27, X, X, X}},  // 137
        {A::stopApplication, {139, 27, 140, X, X}},  // 138
        {A::decrementValueParam, {19, 19, X, X, X}},  // 139
        {A::none, {139, 27, X, X, X}},  // 140
        {A::changeImage, {142, 27, X, X, X}},  // 141
        {A::updateGroup, {144, 27, 143, X, X}},  // 142
        {A::none, {144, 27, X, X, X}},  // 143
        {A::suspendApplication, {19, 27, 145, X, 144}},  // 144
        {A::none, {144, 27, X, X, X}},  // 145
        {A::updateGroup, {148, 27, 147, X, X}},  // 146
        {A::none, {148, 27, X, X, X}},  // 147
        {A::stopApplication, {18, 27, 150, X, X}},  // 148
        {A::decrementValueParam, {18, 18, X, X, X}},  // 149
        {A::none, {149, 27, X, X, X}},  // 150
        {A::changeImage, {152, 27, X, X, X}},  // 151
        {A::updateGroup, {154, 27, 153, X, X}},  // 152
        {A::none, {154, 27, X, X, X}},  // 153
        {A::stopApplication, {155, 27, 156, X, X}},  // 154
        {A::decrementValueParam, {25, 25, X, X, X}},  // 155
        {A::none, {155, 27, X, X, X}},  // 156
        {A::changeImage, {158, 27, X, X, X}},  // 157
        {A::updateGroup, {160, 27, 159, X, X}},  // 158
        {A::none, {160, 27, X, X, X}},  // 159
        {A::incrementValueParam, {161, 161, X, X, X}},  // 160
        {A::startApplication, {162, 27, X, 14, X}},  // 161
        {A::suspendApplication, {22, 27, 163, X, X}},  // 162
        {A::none, {22, 27, X, X, X}},  // 163
        {A::changeImage, {165, 27, X, X, X}},  // 164
        {A::queryParam, {166, 167, 166, X, X}},  // 165
        {A::none, {167, 27, X, X, X}},  // 166
        {A::updateGroup, {169, 27, 168, X, X}},  // 167
        {A::none, {169, 27, X, X, X}},  // 168
        {A::stopApplication, {17, 1, 170, X, 169}},  // 169
        {A::none, {169, 27, X, X, X}},  // 170
        {A::changeImage, {172, 27, X, X, X}},  // 171
        {A::queryParam, {173, 174, 173, X, X}},  // 172
        {A::none, {174, 27, X, X, X}},  // 173
        {A::updateGroup, {176, 27, 175, X, X}},  // 174
        {A::none, {176, 27, X, X, X}},  // 175
        {A::suspendApplication, {19, 1, 177, X, 176}},  // 176
        {A::none, {176, 27, X, X, X}},  // 177
        {A::queryParam, {179, 180, 179, X, X}},  // 178
        {A::none, {180, 27, X, X, X}},  // 179
        {A::updateGroup, {182, 27, 181, X, X}},  // 180
        {A::none, {182, 27, X, X, X}},  // 181
        {A::stopApplication, {183, 1, 184, X, X}},  // 182
        {A::decrementValueParam, {18, 19, X, X, X}},  // 183
        {A::none, {47, 27, X, X, X}},  // 184
        {A::queryParam, {186, 187, 186, X, X}},  // 185
        {A::none, {187, 27, X, X, X}},  // 186
        {A::updateGroup, {189, 27, 188, X, X}},  // 187
        {A::none, {189, 27, X, X, X}},  // 188
        {A::suspendApplication, {18, 1, 190, X, 189}},  // 189
        {A::none, {189, 27, X, X, X}},  // 190
        {A::changeImage, {17, 1, X, X, X}},  // 191
        {A::revealApplication, {17, 1, 193, X, 192}},  // 192
        {A::none, {192, 1, X, X, X}},  // 193
        {A::hideApplication, {17, 1, 195, X, 194}},  // 194
        {A::none, {194, 1, X, X, X}},  // 195
        {A::callTestOrCloseDestructor, {R, R, 197, X, 196}},  // 196
        {A::none, {196, 1, X, X, X}},  // 197
}};

// Packs the rows into one action per state and a single flat run of next states. The run has two
// strides, kSoftkeyMethodInputs for the method states and kSoftkeyStepInputs for those after them,
// so whoever looks up a transition must compute the same offsets.
constexpr screens::SoftkeyMachineData makeMachine() {
    screens::SoftkeyMachineData machine{};
    // Offset of the current state's first entry in the flat run; it equals the sum of the widths
    // of the states before it.
    std::size_t at = 0;
    // Counts over the whole machine and not over kRows, so that the unreached states behind the
    // last written row get their places in both arrays too.
    for (std::size_t state = 0; state < kSoftkeyMachineStates; ++state) {
        // The boundary has to agree with the rows as written: a method row cut to the step width
        // would lose transitions, and a step row taken at full width would bring its zero padding
        // into the run.
        const std::size_t inputs = state < kSoftkeyMethodStates ? kSoftkeyMethodInputs : kSoftkeyStepInputs;
        // Zero is a real state number, so the empty list is enough to lead each input back to
        // state 0.
        const Row filler{A::none, {}};
        // The size test comes before the access, since kRows ends before the machine does.
        const Row& row = state < kRows.size() ? kRows[state] : filler;
        // Indexed by state, unlike the next states, because each state has exactly one action.
        machine.actions[state] = row.action;
        // Takes just the entries the state uses. State 3 begins at 3 * 20 = 60, so its destruct,
        // input 3, lands in entry 63 as r(36). The cast gives the iterator its signed offset type.
        std::copy_n(row.next.begin(), inputs, machine.nextStates.begin() + static_cast<std::ptrdiff_t>(at));
        // Must follow the copy and add the same width, or the states after this one would be read
        // from shifted places.
        at += inputs;
    }
    return machine;
}

// No display code for this pair of input and state. It covers accepted inputs that change nothing,
// such as start in state 0, as well as refused ones, such as start in state 4. It has to be
// negative because 0 is a code of its own, the idle label.
constexpr std::int8_t _ = -1;

// Rows: last input 0 to 19; columns: resting states 0 to 7. Destruct in
// states 2 and 4 and break in state 5 are reached by the machine: the label
// ends hidden after the destruct and idle after the break.
constexpr std::array<std::array<std::int8_t, 8>, kSoftkeyMethodInputs> kDisplayCodes{{
    {_, 5, _, 5, _, _, _, _},  // 0 start
    {6, 0, 6, 0, _, _, _, _},  // 1 stop
    {6, 5, 6, 5, 6, 3, 6, 2},  // 2 restart
    {_, 6, 6, 6, 6, 6, _, 6},  // 3 destruct
    {_, 6, _, 6, _, 6, _, 6},  // 4 hide
    {0, _, 5, _, 3, _, 2, _},  // 5 show
    {6, 2, 6, 3, _, _, _, _},  // 6 suspend
    {_, _, _, _, 6, 5, 6, 0},  // 7 resume
    {_, _, 6, 0, _, 0, _, _},  // 8 break
    {0, 0, 0, 0, 0, 0, 0, 0},  // 9 construct
    {6, 0, 6, 5, 6, 3, 6, 2},  // 10 online
    {6, 0, 6, 5, 6, 3, 6, 2},  // 11 offline
    {_, _, 6, 0, 6, 0, _, 0},  // 12 state idle
    {_, 5, _, _, _, 5, _, 5},  // 13 state active
    {_, 3, _, 3, _, _, _, 2},  // 14 state suspended active
    {_, 2, _, 2, _, 2, _, _},  // 15 state suspended idle
    {_, 0, 6, 0, _, _, _, _},  // 16 end of the application
    {_, _, 6, 0, _, _, _, _},  // 17 group member started
    {0, 0, 0, 0, 0, 0, 0, 0},  // 18 TEST
    {0, 0, 0, 0, 0, 0, 0, 0},  // 19 CLOSE DESTRUCTOR
}};

// Copies the codes into the type the display table is published in. The column is the resting
// state an operation starts from, not the one it ends in: show in state 0 ends in state 1, and its
// code 0 stands in column 0.
constexpr screens::SoftkeyDisplayTable makeDisplayTable() {
    // The zeros are no neutral default here, as 0 is the idle code; each row therefore has to be
    // overwritten below.
    screens::SoftkeyDisplayTable table{};
    // The bound comes from the target, so kDisplayCodes needs at least as many rows; a new method
    // input needs a row there and a column in the method rows of kRows.
    for (std::size_t input = 0; input < table.size(); ++input) {
        // Copies all eight resting states, the -1 entries included, so a row of the target must
        // hold eight codes.
        std::copy(kDisplayCodes[input].begin(), kDisplayCodes[input].end(), table[input].begin());
    }
    return table;
}

}  // namespace

// Defined outside the unnamed namespace so that other sources can use it. A const at namespace
// scope stays local to its file unless an extern declaration comes first, so the include of the
// header above is needed for linking.
const screens::SoftkeyMachineData kSoftkeyMachine = makeMachine();
// Shares the input numbers and the resting states 0 to 7 with kSoftkeyMachine; a change to either
// numbering has to be made in both tables.
const screens::SoftkeyDisplayTable kSoftkeyDisplayTable = makeDisplayTable();

}  // namespace romdata
