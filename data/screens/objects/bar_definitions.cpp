// The level bars' stored definitions, one row per bar, in bar order.

#include "data/screens/objects/bar_definitions.h"

#include "paramdb/descriptors/receiver_parameters.h"

namespace romdata {
namespace {

using graphics::BarDefinition;

// Builds a constant table of bars, each row tying a parameter to a scale, a place on a window and
// a way of drawing it. The named constants and the two small structs feed barRow, which adds the
// settings that do not vary and puts everything in the member order of BarDefinition. Several rows
// share a place or a parameter, so a level, its squelch threshold and their markers line up only
// while their rows are changed together. The -6 serves both as the unit of a bar without one and
// as the image of a bar without a marker.
constexpr std::int16_t kNoBarParameter = -6;
constexpr std::uint32_t kBarSolid = 0xFFFFFFFF;
// Every other bit of the 32-bit line pattern is set, since hexadecimal A is binary 1010. Three
// rows use it: the two kPanoramaSquelchLine bars and the taller of the two scan marker bars.
constexpr std::uint32_t kBarDotted = 0xAAAAAAAA;
// Only the frequency offset row reads a 32-bit value, and it is also the only row in Hz.
constexpr std::uint8_t kBarInt32 = graphics::BarValueType::int32;
constexpr std::uint8_t kBarInt16 = graphics::BarValueType::int16;
constexpr std::int16_t kBarHz = 10;
constexpr std::int16_t kBarDbuV = 37;

// The screen parameters that scale the bars.
constexpr std::int16_t kFrequencyOffsetScale = 229;
constexpr std::int16_t kLevelScale = 230;
constexpr std::int16_t kToneLevelScale = 231;
constexpr std::int16_t kPanoramaSquelchScale = 233;
// Unlike its neighbours this one is passed as a bar's value, not as its scale; it is paired with
// kPanoramaSquelchScale in both rows that use it.
constexpr std::int16_t kPanoramaSquelchLine = 234;
constexpr std::int16_t kScanLevelScale = 235;
// The scan's squelch bars take this scale while its trace takes 235; in the panorama, the trace
// and the PAR_SQUELCH_THRESHOLD bars share 251.
constexpr std::int16_t kScanSquelchScale = 236;
constexpr std::int16_t kScanMarkerScale = 237;
constexpr std::int16_t kAudioScale = 248;
constexpr std::int16_t kPanoramaScale = 251;

// For a row with many values, the width is that of one value's column and the pitch is the step to
// the next. The trace of 127 values at x 32, width 1 and pitch 1 thus covers x 32 to 158, the same
// span as the dotted line of width 127 at x 32.
struct BarPlace {
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
};

struct BarMarker {
    std::int16_t image;
    std::int16_t along;
    std::int16_t across;
};

// Every bar starts at element 0, draws one pixel wide lines, has no period
// and registers both of its actions with priority 20.
constexpr BarDefinition barRow(std::int16_t scale, std::int16_t value, std::uint16_t count, std::uint8_t valueType,
                            std::int16_t unit, std::int16_t window, BarPlace place, std::int16_t pitch,
                            std::uint16_t flags, std::uint8_t erase, std::uint8_t colour, std::uint32_t lineStyle,
                            BarMarker marker) {
    // The initialisation is positional, so exchanging two neighbours of the same type still
    // compiles and silently changes the bar.
    return {scale,  value,        count,         0,    valueType,   unit,     window,     place.x, place.y,
            place.width, place.height, pitch,   flags, erase,       colour,   0,          lineStyle, 1,
            0,      marker.image, marker.along,  marker.across, 0,   20,       20};
}

// The image offsets of the bars without image, as they are stored.
constexpr BarMarker kBarNoMarker{kNoBarParameter, 1, 0};
// Used by the three wide rows with flags 0x0912, with the two offsets swapped against
// kBarNoMarker.
constexpr BarMarker kBarNoMarkerUp{kNoBarParameter, 0, 1};

}  // namespace

// A row's position is the bar number, so inserting or reordering rows renumbers the bars. Rows 0
// and 1, and likewise 2 and 3, differ only in that erase and colour are exchanged. Places are
// fitted to each other: row 23 starts at x 2 with width 191 and ends at 192, and the marker of row
// 22 begins at 193.
const graphics::BarDefinitionTable BarDefinitions{{
    barRow(kAudioScale, PAR_AUDIO_OFFSET, 1, kBarInt16, kNoBarParameter, 0, {102, 35, 41, 3}, 0, 0x0148, 0, 1, kBarSolid, {14, 1, 0}),
    barRow(kAudioScale, PAR_AUDIO_OFFSET, 1, kBarInt16, kNoBarParameter, 0, {102, 35, 41, 3}, 0, 0x0148, 1, 0, kBarSolid, {14, 1, 0}),
    barRow(kAudioScale, PAR_AUDIO_BALANCE, 1, kBarInt16, kNoBarParameter, 0, {102, 44, 41, 3}, 0, 0x0148, 0, 1, kBarSolid, {14, 1, 0}),
    barRow(kAudioScale, PAR_AUDIO_BALANCE, 1, kBarInt16, kNoBarParameter, 0, {102, 44, 41, 3}, 0, 0x0148, 1, 0, kBarSolid, {14, 1, 0}),
    barRow(kFrequencyOffsetScale, PAR_FREQUENCY_OFFSET, 1, kBarInt32, kBarHz, 0, {32, 27, 61, 4}, 0, 0x0148, 0, 1, kBarSolid,
        {16, 2, 0}),
    barRow(kLevelScale, PAR_LEVEL, 1, kBarInt16, kBarDbuV, 0, {100, 40, 99, 2}, 0, 0x0141, 0, 1, kBarSolid, kBarNoMarker),
    barRow(kLevelScale, PAR_SQUELCH_THRESHOLD, 1, kBarInt16, kBarDbuV, 0, {100, 43, 99, 1}, 0, 0x0141, 0, 1, kBarSolid,
        kBarNoMarker),
    barRow(kLevelScale, PAR_LEVEL, 1, kBarInt16, kBarDbuV, 0, {30, 33, 197, 6}, 0, 0x0141, 0, 1, kBarSolid, kBarNoMarker),
    barRow(kLevelScale, PAR_SQUELCH_THRESHOLD, 1, kBarInt16, kBarDbuV, 0, {30, 41, 197, 2}, 0, 0x0141, 0, 1, kBarSolid,
        kBarNoMarker),
    barRow(kToneLevelScale, PAR_LEVEL, 1, kBarInt16, kBarDbuV, 0, {36, 33, 161, 6}, 0, 0x0141, 0, 1, kBarSolid, kBarNoMarker),
    barRow(kToneLevelScale, PAR_SQUELCH_THRESHOLD, 1, kBarInt16, kBarDbuV, 0, {36, 41, 161, 2}, 0, 0x0141, 0, 1, kBarSolid,
        kBarNoMarker),
    barRow(kPanoramaScale, PAR_IFPAN_TRACE_127, 127, kBarInt16, kBarDbuV, 0, {32, 18, 1, 32}, 1, 0x0911, 0, 1, kBarSolid,
        kBarNoMarker),
    barRow(kPanoramaScale, PAR_IFPAN_TRACE_63, 63, kBarInt16, kBarDbuV, 0, {31, 12, 1, 32}, 1, 0x0911, 0, 1, kBarSolid,
        kBarNoMarker),
    barRow(kPanoramaSquelchScale, kPanoramaSquelchLine, 1, kBarInt16, kNoBarParameter, 0, {32, 18, 127, 32}, 0, 0x0942, 0, 1, kBarDotted,
        kBarNoMarker),
    barRow(kPanoramaScale, PAR_SQUELCH_THRESHOLD, 1, kBarInt16, kBarDbuV, 0, {163, 18, 3, 32}, 0, 0x0118, 0, 1, kBarSolid,
        {19, 0, 2}),
    barRow(kPanoramaScale, PAR_SQUELCH_THRESHOLD, 1, kBarInt16, kBarDbuV, 0, {32, 18, 131, 32}, 0, 0x0912, 0, 1, kBarSolid,
        kBarNoMarkerUp),
    barRow(kPanoramaSquelchScale, kPanoramaSquelchLine, 1, kBarInt16, kNoBarParameter, 0, {31, 12, 63, 32}, 0, 0x0942, 0, 1, kBarDotted,
        kBarNoMarker),
    barRow(kPanoramaScale, PAR_SQUELCH_THRESHOLD, 1, kBarInt16, kBarDbuV, 0, {94, 12, 3, 32}, 0, 0x0118, 0, 1, kBarSolid,
        {19, 0, 2}),
    barRow(kPanoramaScale, PAR_SQUELCH_THRESHOLD, 1, kBarInt16, kBarDbuV, 0, {31, 12, 63, 32}, 0, 0x0912, 0, 1, kBarSolid,
        kBarNoMarkerUp),
    barRow(kScanLevelScale, PAR_DSCAN_TRACE, 190, kBarInt16, kBarDbuV, 1, {2, 14, 1, 35}, 1, 0x0911, 0, 1, kBarSolid,
        kBarNoMarker),
    barRow(kScanMarkerScale, PAR_DSCAN_MARKER_COLUMN, 1, kBarInt16, kNoBarParameter, 1, {2, 50, 190, 3}, 0, 0x0148, 0, 1, kBarSolid,
        {18, 2, 0}),
    barRow(kScanMarkerScale, PAR_DSCAN_MARKER_COLUMN, 1, kBarInt16, kNoBarParameter, 1, {2, 14, 190, 36}, 0, 0x0942, 0, 1, kBarDotted,
        kBarNoMarker),
    barRow(kScanSquelchScale, PAR_SQUELCH_THRESHOLD, 1, kBarInt16, kBarDbuV, 1, {193, 14, 3, 35}, 0, 0x0118, 0, 1, kBarSolid,
        {19, 0, 2}),
    barRow(kScanSquelchScale, PAR_SQUELCH_THRESHOLD, 1, kBarInt16, kBarDbuV, 1, {2, 14, 191, 35}, 0, 0x0912, 0, 1, kBarSolid,
        kBarNoMarkerUp),
}};

}  // namespace romdata
