#pragma once
// The task lists of the scan screens: the frequency scan and the memory
// scan with their set-up pages and confirmations, joined with those of the
// digital scan (digital_scan_task_lists.h).

#include "data/screens/navigation/digital_scan_task_lists.h"
#include "data/screens/navigation/receiver_display_body.h"

namespace romdata::task_lists {

// ---- The frequency scan (m14) ----

// The status window: the last message while there is one, else the mode
// name while the scan stands and the mark of the direction it runs in while
// it runs (RUN + 0, RUN - 1, STOP 2).
inline constexpr std::int16_t kScanStopped = 2;
inline constexpr auto kScanStatusLine =
    tasks(begin(PAR_MESSAGE_FLAG, 1), field(88), end(),
          begin(PAR_MESSAGE_FLAG, 1, false), begin(PAR_FSCAN_RUN, kScanStopped),
          field(84), end(), begin(PAR_FSCAN_RUN, 1), field(93), end(),
          begin(PAR_FSCAN_RUN, 0), field(93), end(), end());

// The scan's range left of the frequency line and of the status window,
// its dwell, cycles and step under the level area: a scan screen shows its
// settings where the main screen shows the tuning aid and the bars' marks,
// so that all of them stand whatever the display shows.
inline constexpr auto kScanRange =
    tasks(field(133), field(91), field(92), field(95), field(96), field(94));

// The level readout of a scan screen: the level, or while the antenna
// correction is on the field strength, or the no-value mark where the
// receiver has none, each in a block of its own.
constexpr auto scanLevelReadout(std::int16_t level, std::int16_t levelUnit,
                                std::int16_t strength, std::int16_t noValue,
                                std::int16_t strengthUnit) {
  return tasks(begin(PAR_ANTENNA_CORRECTION, 1, false), field(level),
               field(levelUnit), end(), begin(PAR_ANTENNA_CORRECTION, 1),
               begin(PAR_FIELD_STRENGTH_STATUS, kNoFieldStrength, false),
               field(strength), end(),
               begin(PAR_FIELD_STRENGTH_STATUS, kNoFieldStrength),
               field(noValue), end(), field(strengthUnit), end());
}

// The layouts of a scan screen by display mode, each with the scan's lines
// above it: the level bars (the tone bars, with the audio volume after
// them, while the tone is on) with the level right of the status window,
// or else the level big over the level bar with the volume at its end; the
// small panorama would take the range's place, so the scans show the level
// big for it.
template <std::size_t Lines>
constexpr auto scanBigLevel(std::int16_t mode,
                            const std::array<MenuTask, Lines> &lines) {
  return join(tasks(begin(PAR_DISPLAY_MODE, mode)), lines,
              scanLevelReadout(49, 51, 50, 109, 52), kLevelCaptionAndVolume,
              squelchLine(5, 6), tasks(end()));
}
template <std::size_t Lines>
constexpr auto scanLevelBars(const std::array<MenuTask, Lines> &lines) {
  return join(tasks(begin(PAR_DISPLAY_MODE, 1)), lines,
              scanLevelReadout(180, 275, 183, 136, 279),
              tasks(begin(PAR_TONE_STATE, 1)), squelchLine(9, 10),
              tasks(field(74), end(), begin(PAR_TONE_STATE, 1, false)),
              squelchLine(7, 8), tasks(end(), end()));
}

// A scan screen: the three layouts with its lines, and its keys.
template <std::size_t Lines, std::size_t Keys>
constexpr auto scanScreen(const std::array<MenuTask, Lines> &lines,
                          const std::array<MenuTask, Keys> &keys) {
  return join(scanBigLevel(0, lines), scanLevelBars(lines),
              scanBigLevel(2, lines), keys);
}

// MAIN, RUN -, RUN +, STOP, SUPP, CONFIG.
inline constexpr auto kFrequencyScanKeys =
    tasks(softkey(16), softkey(11), softkey(12), softkey(13), softkey(14),
          softkey(15));

inline constexpr auto kFrequencyScan = scanScreen(
    join(kScanStatusLine, kFrequencyLine, kScanRange), kFrequencyScanKeys);

// m15, the frequency scan's set-up (the scan stops while it is up): the six
// settings of g1 after their captions, and under them the level big over
// the level bar with its squelch line, as the main screen shows it. F-RANGES stands only while ranges are suppressed: an
// empty table has nothing to sort or delete.
inline constexpr auto kFrequencyScanSetUp = join(
    tasks(field(97), field(98), field(99), field(100), field(101), field(102)),
    kLevelReadout, kLevelCaptionAndVolume, squelchLine(5, 6), settings(1),
    tasks(softkey(0), begin(PAR_SUPPRESS_COUNT, 0, false), softkey(17), end()));

// m16, the suppressed ranges (its picture draws the title): the count;
// while there are ranges the index, the captions of the range and the
// range the index selects (g2 moves the index, its start and stop follow
// it) and the keys that sort and delete them. MAIN always.
inline constexpr auto kSuppressedRanges =
    join(tasks(field(106), field(110), begin(PAR_SUPPRESS_COUNT, 0, false),
               field(73), field(107), field(108), field(114), field(111),
               field(113), field(112)),
         settings(2),
         tasks(end(), softkey(16), begin(PAR_SUPPRESS_COUNT, 0, false),
               softkey(19), softkey(20), softkey(18), end()));

// ---- The memory scan (m18) and its memory page (m19) ----

// The status window: the last message while there is one, else the scan's
// state (down, up or standing).
inline constexpr auto kMemoryScanStatusLine =
    tasks(begin(PAR_MESSAGE_FLAG, 1), field(88), end(),
          begin(PAR_MESSAGE_FLAG, 1, false), field(105), end());

// The scan's line: the frequency while the knob tunes it; while the knob
// selects channels, the channel the scan stands on with its stored
// frequency, demodulation and bandwidth. The channel's squelch level and
// antenna (f118, f119) stay off this screen: the antenna would stand under
// the status window.
inline constexpr auto kChannelLine =
    tasks(begin(PAR_TUNING_MODE, 0), field(40), field(44), end(),
          begin(PAR_TUNING_MODE, 1), field(40), field(44), end(),
          begin(PAR_TUNING_MODE, kMemoryTuning), field(103), field(104),
          field(115), field(116), field(117), end());

// MAIN, RUN -, RUN +, STOP, RX>MEM, CONFIG.
inline constexpr auto kMemoryScanKeys =
    tasks(softkey(16), softkey(24), softkey(25), softkey(26), softkey(23),
          softkey(27));

// The memory scan's dwell, no-signal time and cycles under the level area.
inline constexpr auto kMemoryScanTimes = tasks(field(120), field(121), field(122));

inline constexpr auto kMemoryScan =
    scanScreen(join(kMemoryScanStatusLine, kChannelLine, kTuningAidRow,
                    kMemoryScanTimes),
               kMemoryScanKeys);

// A block on the channel's stored squelch state: element sp37 (the channel
// shown) of PAR_MEMORY_SQUELCH_STATE.
constexpr MenuTask channelSquelchIs(std::int16_t value) {
  MenuTask task = begin(PAR_MEMORY_SQUELCH_STATE, value);
  task.indexParameter = PAR_MEMORY_CHANNEL;
  return task;
}

// m19, the memory page (the scan stops while it is up): the channel's
// stored row under the captions its picture draws, whether the squelch
// comes from memory (ON or OFF by the channel's own setting) with the
// scan's times and cycles that g3 edits under it, and the frequency the
// receiver is tuned to while the knob tunes it. The level bar of the scan
// screen stays off the page: the channel's rows take its rows, and the
// page shows no level for it to stand beside.
inline constexpr auto kMemoryPage = join(
    tasks(field(123), field(124), field(125), field(126), field(127),
          field(128), field(129), field(130), field(131),
          field(132), field(120), field(121), channelSquelchIs(1),
          field(134), end(), channelSquelchIs(0), field(135), end(),
          field(122), begin(PAR_TUNING_MODE, 0), field(40), field(44), end(),
          begin(PAR_TUNING_MODE, 1), field(40), field(44), end()),
    settings(3),
    tasks(softkey(0), softkey(28), softkey(29), softkey(45)));

// ---- Confirmations ----

// m17 deletes all suppressed ranges, m20 memory channels.
inline constexpr auto kDeleteAllRanges = tasks(softkey(21), softkey(22));
inline constexpr auto kDeleteMemory =
    tasks(field(137), softkey(30), softkey(31), softkey(32));

// ---- The lists of this group ----

inline constexpr std::array kScanScreenLists{
    listOf(14, kFrequencyScan),      listOf(15, kFrequencyScanSetUp),
    listOf(16, kSuppressedRanges),   listOf(17, kDeleteAllRanges),
    listOf(18, kMemoryScan),         listOf(19, kMemoryPage),
    listOf(20, kDeleteMemory),       listOf(21, kDigitalScan),
    listOf(22, kLevelMarker),        listOf(23, kFrequencyMarker),
    listOf(24, kDigitalScanSetUp),
};

} // namespace romdata::task_lists
