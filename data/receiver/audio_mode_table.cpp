#include "data/receiver/audio_mode_table.h"

namespace romdata {

// samples/s, bits, channels, bytes/s, block size
const std::array<AudioModeRow, kAudioModes> kAudioModeTable{{
    {0, 0, 0, 0, 0},
    {32000, 16, 2, 128000, 4},
    {32000, 16, 1, 64000, 2},
    {32000, 8, 2, 64000, 2},
    {32000, 8, 1, 32000, 1},
    {16000, 16, 2, 64000, 4},
    {16000, 16, 1, 32000, 2},
    {16000, 8, 2, 32000, 2},
    {16000, 8, 1, 16000, 1},
    {8000, 16, 2, 32000, 4},
    {8000, 16, 1, 16000, 2},
    {8000, 8, 2, 16000, 2},
    {8000, 8, 1, 8000, 1},
    {8000, 16, 1, 1625, 65},
}};

}  // namespace romdata
