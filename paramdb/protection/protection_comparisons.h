#pragma once
// The comparison routines that terms call: each takes two slots of its kind
// and replaces the first by the truth value (kind 16-bit) of first > second
// or first < second. Operands of another kind are refused with 10560,
// reported under the routine's own label.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "paramdb/protection/protection_terms.h"

namespace paramdb {

inline constexpr kernel::Result kWrongOperandKind = 10560;

// Routine numbers that CALL records carry for them.
namespace ComparisonRoutine {
enum : std::uint8_t {
    IntGreater = 56,
    StateGreater = 57,
    FloatGreater = 58,
    FixGreater = 59,
    IntLess = 60,
    StateLess = 61,
    FloatLess = 62,
    FixLess = 63,
};
}

kernel::Result interpreter_floatGreaterFct(TermValue* first);
kernel::Result interpreter_floatLessFct(TermValue* first);
kernel::Result interpreter_fixGreaterFct(TermValue* first);
kernel::Result interpreter_fixLessFct(TermValue* first);
kernel::Result interpreter_intGreaterFct(TermValue* first);
kernel::Result interpreter_intLessFct(TermValue* first);
kernel::Result interpreter_stateGreaterFct(TermValue* first);
kernel::Result interpreter_stateLessFct(TermValue* first);

}  // namespace paramdb
