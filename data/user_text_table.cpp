/*
 * Holds the fixed English messages for the user as one constant array, in which a message is found
 * by its position. Nothing is computed: reading an entry yields a pointer to a string literal,
 * which lives for the whole run and must be neither freed nor written to. The messages cover
 * refused settings, test results, defects and warnings in a single numbering.
 */
#include "data/user_text_table.h"

namespace romdata {

// The numbers behind the entries are only comments; the order of the lines decides the index. A
// line inserted before "Check external reference" would move it from 48 to 49 and shift all later
// texts, so new texts belong at the end, together with a larger kUserTexts. Too many entries do
// not compile, while too few leave null pointers in the remaining slots. Texts 52, 53 and 61 end
// in a space that keeps anything appended apart from "at". The plain preselector ranges (55 to 60)
// and the VUHF ones (64 to 70) do not match one to one: 60 covers 1500..3000 MHz, which 69 and 70
// split at 2000.
const std::array<const char*, kUserTexts> kUserTextTable{
    "",  // 0
    "Not installed",  // 1
    "Value too low",  // 2
    "Value too high",  // 3
    "Stop freq lower than start freq",  // 4
    "Wrong center/span combination",  // 5
    "Span too low",  // 6
    "Bandwidth not installed",  // 7
    "Not during scan",  // 8
    "Not with MGC",  // 9
    "Not during memory scan",  // 10
    "Not during digi scan",  // 11
    "Not during measurement",  // 12
    "Bandwidth too high with SSB",  // 13
    "Bandwidth too high with CW",  // 14
    "Bandwidth too high with IQ",  // 15
    "Not during BITE",  // 16
    "Memory empty",  // 17
    "Memory index too high",  // 18
    "No AFC with SSB",  // 19
    "Suppress index too high",  // 20
    "Test ok,  rf range and signal pathes",  // 21
    "Test ok,  signal path",  // 22
    "Sensitivity out of range",  // 23
    "IFPAN: Sensitivity out of range",  // 24
    "Communication error to DC Converter",  // 25
    "Preselector not installed",  // 26
    "Expansion Ram not installed",  // 27
    "Battery empty in less than 10 minutes",  // 28
    "Backup LI-battery low",  // 29
    "Preselector defective",  // 30
    "Preselector input overload",  // 31
    "Preselector HF defective",  // 32
    "Frontend defective",  // 33
    "Frontend HF defective",  // 34
    "Frontend VHF/UHF defective",  // 35
    "IF Section defective",  // 36
    "Processor defective",  // 37
    "Front Panel defective",  // 38
    "Remote Interface defective",  // 39
    "IF Panorama input overload",  // 40
    "IF Panorama defective",  // 41
    "DC Converter defective",  // 42
    "Frontend1 defective",  // 43
    "Frontend2 defective",  // 44
    "DSP IF Section defective",  // 45
    "DSP/DDC IF Section defective",  // 46
    "DSP/DDC IF Panorama defective",  // 47
    "Check external reference",  // 48
    "Testgenerator defective",  // 49
    "IF Prefilter wide defective",  // 50
    "IF Prefilter narrow defective",  // 51
    "Level too low at ",  // 52
    "Level too high at ",  // 53
    "More than 4 frequencies out of range",  // 54
    "Preselector 0..20 MHz defective",  // 55
    "Preselector 20..80 MHz defective",  // 56
    "Preselector 80..200 MHz defective",  // 57
    "Preselector 200..650 MHz defective",  // 58
    "Preselector 650..1500 MHz defective",  // 59
    "Preselector 1500..3000 MHz defective",  // 60
    "Synthesizer unlocked at ",  // 61
    "Test not possible, ant. signal too strong",  // 62
    "Bandwidth too high with ISB",  // 63
    "Preselector VUHF 0..20 MHz defective",  // 64
    "Preselector VUHF 20..80 MHz defective",  // 65
    "Preselector VUHF 80..200 MHz defective",  // 66
    "Preselector VUHF 200..650 MHz defective",  // 67
    "Preselector VUHF 650..1500 MHz defective",  // 68
    "Preselector VUHF 1500..2000 MHz defective",  // 69
    "Preselector VUHF 2000..3000 MHz defective",  // 70
    "Preselector HF 10..150 kHz defective",  // 71
    "Preselector HF 0.15..3 MHz defective",  // 72
    "Preselector HF 3..7 MHz defective",  // 73
    "Preselector HF 7..15 MHz defective",  // 74
    "Preselector HF 15..30 MHz defective",  // 75
    "POWER DOWN REQUIRED FOR NEW SETTINGS",  // 76
    "FILE SYSTEM BUSY, try later",  // 77
};

}  // namespace romdata
