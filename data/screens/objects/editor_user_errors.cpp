// The user errors of refused and corrected values, by answer class, request
// group and reason. Each cell lists the user errors of reasons 0 upwards;
// the last number stands for every later reason.

#include "data/screens/objects/editor_user_errors.h"

#include <initializer_list>

namespace romdata {
namespace {

constexpr UserErrorCell cell(std::initializer_list<std::int16_t> first, std::int16_t rest) {
    UserErrorCell built{};
    built.fill(rest);
    std::size_t reason = 0;
    for (const std::int16_t error : first) built[reason++] = error;
    return built;
}

}  // namespace

// Rows: classes 1 (corrected silently) to 6 (not applicable); columns:
// limit, check and transfer answers.
const UserErrorByAnswerTable kUserErrorByAnswer{{
    {cell({}, 129), cell({129, 130, 131, 132, 133, 134, 135, 134, 126}, 129),
     cell({129, 130, 131, 132, 133, 134, 135, 134}, 129)},
    {cell({}, 129), cell({129, 130, 131, 132, 133, 134, 135, 134}, 129),
     cell({129, 130, 131, 132, 133, 134, 135, 134}, 129)},
    {cell({}, 129), cell({137, 138, 139, 140, 141, 142, 135, 134}, 129),
     cell({137, 138, 139, 140, 141, 142, 135, 134}, 129)},
    {cell({}, 122), cell({136, 121, 122, 127, 104}, 122), cell({103, 122, 104, 122, 104}, 122)},
    {cell({}, 105), cell({105, 106, 107, 108, 126, 110, 111, 112}, 105),
     cell({105, 106, 107, 108, 109, 110, 111, 112}, 105)},
    {cell({111, 112, 113, 114}, 111), cell({111, 112, 113, 114}, 111), cell({111, 112, 113, 114}, 111)},
}};

}  // namespace romdata
