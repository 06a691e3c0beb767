// The marker of the digital-scan graph: the column of the tuned frequency
// within the scan's span, and the box that shows the marker value beside
// it, hidden while the frequency lies outside the span. The box follows
// the column only while a screen with the graph has attached the marker
// action.

#include <array>
#include <cmath>

#include "extension/actions/action_outputs.h"
#include "extension/actions/action_values.h"
#include "extension/actions/parameter_actions.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "platform/byteorder/byte_order.h"
#include "screens/screen_object.h"

namespace extension {
namespace {

using namespace kernel;
using namespace actions;

constexpr OperationName kFreqLimitName{kExtensionSource, "Extension - actionRfPanFreqLimit"};
constexpr OperationName kMarkerName{kExtensionSource, "Extension - actionRfPanMarker"};
constexpr OperationName kControlMarkerName{kExtensionSource, "Extension - Control Rf Pan Marker"};
constexpr OperationName kCenterModeName{kExtensionSource, "Extension - ActionRfPanCenterMode"};

// The graph's columns 0..189.
constexpr double kLastColumn = 189.0;
constexpr std::int16_t kCentreColumn = 95;
constexpr std::int16_t kBeforeGraph = -1;
constexpr std::int16_t kPastGraph = 190;
constexpr std::int16_t kShownColumn = 238;

constexpr std::int16_t kWideMarkerField = 167;
constexpr std::int16_t kMarkerTop = 45;
constexpr std::int16_t kBoxGap = 2;
constexpr std::int16_t kBoxOffset = 6;
// The box is activated before its field is drawn, so the field draws
// straight to the display: drawn into its window only, the box would show
// nothing (or its last value) until the value changes.
constexpr std::uint8_t kFieldVisibility = 3;

constexpr std::array<std::int16_t, 2> kCentreModeSelections{199, 200};
constexpr std::uint16_t kCentreModeElement = 2;
constexpr std::int16_t kCentreOnMarker = 2;

constexpr std::uint8_t kAttach = 0;
constexpr std::uint8_t kDetach = 1;

struct MarkerBox {
    Instance window;
    std::int16_t width;
};

std::int16_t markerField = kNone;

MarkerBox boxOf(std::int16_t field) { return field == kWideMarkerField ? MarkerBox{4, 47} : MarkerBox{5, 59}; }

// Any column outside the graph is shown the same way, so a frequency far
// outside the span is held just outside it rather than wrapped into 16 bits.
std::int16_t columnOf(double start, double stop, double frequency) {
    if (start == stop) return kCentreColumn;
    const double column = (frequency - start) / (stop - start) * kLastColumn;
    if (std::isnan(column)) return 0;
    if (column <= kBeforeGraph) return kBeforeGraph;
    if (column >= kPastGraph) return kPastGraph;
    return static_cast<std::int16_t>(column);
}

Result placeMarkerColumn() {
    double start = 0;
    double stop = 0;
    double frequency = 0;
    if (const Result r = readDouble(PAR_DSCAN_START, kKilohertz, start); isFailure(r)) return r;
    if (const Result r = readDouble(PAR_DSCAN_STOP, kKilohertz, stop); isFailure(r)) return r;
    if (const Result r = readDouble(PAR_FREQUENCY, kKilohertz, frequency); isFailure(r)) return r;
    const std::int16_t column = columnOf(start, stop, frequency);
    if (const Result r = placeInt16(PAR_DSCAN_MARKER_COLUMN, 0, column, 0, Placing::only); isFailure(r)) return r;
    return update(PAR_DSCAN_MARKER_COLUMN, 0, 1);
}

Result showColumn(std::int16_t column) {
    if (const Result r = placeInt16(kShownColumn, 0, column, 0, Placing::only); isFailure(r)) return r;
    return update(kShownColumn, 0, 1);
}

Result hideMarker(const MarkerBox& box, std::int16_t column) {
    if (const Result r = showColumn(column); isFailure(r)) return r;
    std::array<std::uint8_t, 2> noCount{};
    if (const Result r = actionOutputs().hideWindow(box.window, argumentOf(noCount.data())); isFailure(r)) return r;
    std::uint8_t visibility = kFieldVisibility;
    return actionOutputs().hideField(markerField, argumentOf(&visibility));
}

// The box stands right of the marker, or left of it where it would leave
// the graph.
Result showMarker(const MarkerBox& box, std::int16_t column) {
    const ActionOutputs& out = actionOutputs();
    const auto x =
        static_cast<std::int16_t>(column > kPastGraph - box.width ? column - box.width - kBoxGap : column + kBoxOffset);
    std::array<std::uint8_t, 7> move{};
    byteorder::store_be16(move.data(), static_cast<std::uint16_t>(x));
    byteorder::store_be16(move.data() + 2, static_cast<std::uint16_t>(kMarkerTop));
    if (const Result r = out.moveWindow(box.window, argumentOf(move.data())); isFailure(r)) return r;
    std::array<std::uint8_t, 2> noCount{};
    if (const Result r = out.activateWindow(box.window, argumentOf(noCount.data())); isFailure(r)) return r;
    std::uint8_t visibility = kFieldVisibility;
    if (const Result r = out.showField(markerField, argumentOf(&visibility)); isFailure(r)) return r;
    return showColumn(column);
}

Result followMarker() {
    std::int16_t column = 0;
    if (const Result r = readInt16(PAR_DSCAN_MARKER_COLUMN, 0, kNone, column); isFailure(r)) return r;
    const MarkerBox box = boxOf(markerField);
    if (column < 0) return hideMarker(box, 0);
    if (column >= kPastGraph) return hideMarker(box, kPastGraph - 1);
    return showMarker(box, column);
}

Result controlMarker(Instance field, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const std::uint8_t control = recordAt<const screens::ControlArgument>(argument).code;
    if (control == kDetach) {
        return deleteAction(PAR_DSCAN_MARKER_COLUMN, extension_actionRfPanMarker, PAR_DSCAN_MARKER_COLUMN);
    }
    if (control != kAttach) return kDone;
    markerField = field;
    if (const Result r = addAction(PAR_DSCAN_MARKER_COLUMN, extension_actionRfPanMarker, PAR_DSCAN_MARKER_COLUMN);
        isFailure(r)) {
        return r;
    }
    return update(PAR_DSCAN_MARKER_COLUMN, 0, 1);
}

Result centreOnMarker() {
    for (const std::int16_t selection : kCentreModeSelections) {
        if (const Result r = placeInt16(selection, kCentreModeElement, kCentreOnMarker, 0, Placing::andUpdate);
            isFailure(r)) {
            return r;
        }
    }
    return kDone;
}

}  // namespace

Result extension_actionRfPanFreqLimit(Instance instance, Argument argument) {
    return report(placeMarkerColumn(), kFreqLimitName, instance, argument);
}

Result extension_actionRfPanMarker(Instance instance, Argument argument) {
    return report(followMarker(), kMarkerName, instance, argument);
}

Result extension_controlRfPanMarker(Instance instance, Argument argument) {
    return report(controlMarker(instance, argument), kControlMarkerName, instance, argument);
}

Result extension_actionRfPanCenterMode(Instance instance, Argument argument) {
    return report(centreOnMarker(), kCenterModeName, instance, argument);
}

}  // namespace extension
