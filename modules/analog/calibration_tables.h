#pragma once
// The table builders that the analog modules' calibration shares: values
// interpolated between calibration points into tables indexed by a fixed
// frequency step.
//
// Point values come from identification memories and are not trusted: the
// builders stop at the capacity of the table they fill, never divide by a
// span of 0, and interpolate values that fall as well as rising ones.

#include <cstdint>
#include <span>

namespace modules {

// A point on the straight line from y0 to y1 over `span` units, `offset`
// units from y0, rounded: y0 + ((32,768 + offset x floor((y1 - y0) x
// 65,536 / span)) >> 16), with floor and shift rounding toward minus
// infinity, so that falling values fall as rising ones rise. `span` must
// not be 0. (The pre-tune table of FRONTEND 1 and the PRESELECTOR's
// tracking table.)
std::int32_t InterpolateTrack(std::int32_t y0, std::int32_t y1, std::int32_t span, std::int32_t offset);

// A table of corrections from points c[0..n-1] that lie `spanUnits` apart,
// an entry every `entryUnits`: for each interval i, slope = trunc((c[i + 1]
// - c[i]) x 262,144 / spanUnits) and entries c[i] + ((131,072 + j x slope x
// entryUnits) >> 18) for j = 0, 1, ... while j x entryUnits < spanUnits;
// then one closing entry c[n - 1]. Fills at most table.size() entries and
// answers how many it filled; a span of 0 gives no interval entries.
std::int32_t BuildCorrectionTable(std::span<const std::int8_t> points, std::int32_t spanUnits,
                                  std::int32_t entryUnits, std::span<std::int8_t> table);

}  // namespace modules
