#pragma once
// The gains of the analog receive path between the antenna and the IF
// signal processor:
//
//   antenna -> PRESELECTOR -> FRONTEND 1 -> FRONTEND2 -> IF SECTION -> processor
//              filter path    level over     IF path 0    prefilter of
//              or attenuator  frequency and               the bandwidth
//                             the first IF
//
// A module's identification memory records the gains it was calibrated
// with, and those are its gains here (the records and fields its driver
// reads, points joined by straight lines): the PRESELECTOR's level tables
// 1 to 6, one per filter path, and 7 for the attenuator (each with its
// offset and temperature term); FRONTEND 1's level points over the receive
// frequency and its response at the first IF; FRONTEND2's IF paths (a
// negative gain of a further path counts from path 0's); the IF SECTION's
// two prefilter ranges (offset less ten times the gain, with the curve over
// temperature). A module whose memory does not check runs at the nominal
// gains its driver then assumes: 0 dB, except the IF SECTION's prefilters.
// A module that is not fitted is not in the path. The modules run at 25 °C.
//
// The preselector's filter path is the one its driver last switched to (the
// code written to its filter register); until then, and in a receiver
// without one, no preselector is in the path.
//
// The IF panorama takes its signal from FRONTEND2's IF path 1: its path
// carries the PRESELECTOR's and FRONTEND 1's gains as the IF signal
// processor's does, and that IF path's gain.
//
// Everything that measures the path adds up the modules' gains in one
// place, `toIfProcessor` or `toPanorama`.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/board/rack/rack_description.h"

namespace board {

// A gain over frequency (or temperature): values in 0.1 dB at start,
// start + step, ...; straight lines between them, the end values beyond.
struct GainPoints {
    double start = 0;
    double step = 0;
    std::vector<double> tenths;

    double tenthsAt(double x) const;
};

struct PathGain {
    double toIfSection = 0;  // dB from the antenna to the IF SECTION's input
    double ifSection = 0;    // dB through the IF SECTION

    double total() const { return toIfSection + ifSection; }
};

class PathGains {
public:
    static constexpr double kModuleTemperature = 25;

    // A path without modules: no gain anywhere.
    PathGains() = default;
    explicit PathGains(const RackDescription& rack);

    // The code the PRESELECTOR's driver wrote to its filter register.
    void preselectorFilterWritten(std::uint8_t code);

    // The gain of the path tuned to `frequencyHz` with the IF bandwidth
    // `bandwidthHz`.
    PathGain toIfProcessor(double frequencyHz, double bandwidthHz) const;
    // The gain (dB) of the path to the IF panorama tuned to `frequencyHz`.
    double toPanorama(double frequencyHz) const;

    // The parts, for the summary above and its tests (tenths of a dB).
    double preselectorTenths(double frequencyHz) const;
    double frontend1Tenths(double frequencyHz) const;
    double frontend2Tenths(int path) const;
    double ifSectionTenths(double bandwidthHz) const;

private:
    struct LevelTable {
        double offset = 0;
        double coefficient = 0;  // x 10,000 per degree
        double reference = 0;    // degrees
        GainPoints points;
    };
    struct IfPath {
        double gain = 0;
        double coefficient = 0;
        double reference = 0;
    };
    struct Prefilter {
        double lowerHz;
        double upperHz;
        double gainDb;
        double offsetTenths;
        GainPoints overTemperature;
    };

    void readPreselector(std::span<const std::uint8_t> image);
    void readFrontend1(std::span<const std::uint8_t> image);
    void readFrontend2(std::span<const std::uint8_t> image);
    void readIfSection(std::span<const std::uint8_t> image);

    bool preselectorFitted_ = false;
    std::array<std::optional<LevelTable>, 7> preselectorTables_{};
    std::optional<std::size_t> preselectorTable_;  // the table of the filter path switched in
    GainPoints frontend1Level_;
    double frontend1FirstIf_ = 0;
    std::array<IfPath, 3> frontend2Paths_{};
    std::vector<Prefilter> prefilters_;
};

}  // namespace board
