// The actions registered at the start of the user interface, each with the
// parameters it follows and the parameters updated once so that the screens
// start from the current values. They stay for the life of the system.

#include <array>

#include "extension/actions/action_values.h"
#include "extension/actions/parameter_actions.h"
#include "extension/controller_settings.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace extension {
namespace {

using namespace kernel;
using namespace actions;

// Up to four parameters; the first -6 ends the list.
using Parameters = std::array<std::int16_t, 4>;

constexpr Parameters list(std::int16_t a = kNone, std::int16_t b = kNone, std::int16_t c = kNone,
                          std::int16_t d = kNone) {
    return {a, b, c, d};
}

struct StartAction {
    Method action;
    Parameters followed;
    Parameters updated;
};

// The bandwidth display is started from PAR_BANDWIDTH_INDEX, which it does
// not follow: it keeps its initial content until the bandwidth first
// changes.
const std::array<StartAction, 18> kStartActions{{
    {extension_actionCyclesOffUpper, list(PAR_FSCAN_COUNT, PAR_MSCAN_COUNT, PAR_DSCAN_COUNT),
     list(PAR_FSCAN_COUNT, PAR_MSCAN_COUNT, PAR_DSCAN_COUNT)},
    {extension_actionDisplayInverse, list(PAR_DISPLAY_INVERSE), list(PAR_DISPLAY_INVERSE)},
    {extension_actionSetLevelLimitsNormal, list(PAR_BAR_LOW_LIMIT, PAR_ATTENUATOR_ACTIVE), list(PAR_BAR_LOW_LIMIT)},
    {extension_actionSetLevelLimitsTone, list(PAR_TONE_THRESHOLD), list(PAR_TONE_THRESHOLD)},
    {extension_actionSetIfPanLimits, list(PAR_IFPAN_REF_LEVEL, PAR_IFPAN_RANGE), list(PAR_IFPAN_REF_LEVEL)},
    {extension_actionSetBandwidth, list(PAR_BANDWIDTH), list(PAR_BANDWIDTH_INDEX)},
    {extension_actionMeasureIndicator, list(PAR_MEASURE_TIME, PAR_MEASURE_MODE), list(PAR_MEASURE_MODE)},
    {extension_actionRfPanValLimit, list(PAR_DSCAN_DISPLAY_RANGE, PAR_DSCAN_DIFF_MODE, PAR_DSCAN_LEVEL_LIMIT),
     list(PAR_DSCAN_DIFF_MODE)},
    {extension_actionSetMessage,
     list(PAR_MESSAGE_DURATION, PAR_BEEPER, PAR_USER_WARNING, PAR_COMPONENT_FAILURE_MESSAGES),
     list(PAR_BEEPER, PAR_USER_WARNING, PAR_COMPONENT_FAILURE_MESSAGES)},
    // The controller's settings, each registered and sent at once.
    {extension_actionSetFpl, list(PAR_AUDIO_VOLUME), list(PAR_AUDIO_VOLUME)},
    {extension_actionSetFpl, list(PAR_SPEAKER), list(PAR_SPEAKER)},
    {extension_actionSetFpl, list(PAR_AUDIO_BALANCE), list(PAR_AUDIO_BALANCE)},
    {extension_actionSetFpl, list(PAR_KNOB_PROGRESSION), list(PAR_KNOB_PROGRESSION)},
    {extension_actionSetFpl, list(PAR_KEYCLICK), list(PAR_KEYCLICK)},
    {extension_actionSetFpl, list(PAR_ILLUMINATION), list(PAR_ILLUMINATION)},
    {extension_actionSetFpl, list(PAR_ILLUMINATION_OFF_TIME), list(PAR_ILLUMINATION_OFF_TIME)},
    {extension_actionSetFpl, list(PAR_BEEPER), list(PAR_BEEPER)},
    {extension_actionRfPanCenterMode, list(PAR_DSCAN_MARKER_SEARCH), list()},
}};

Result registerAction(const StartAction& entry) {
    for (const std::int16_t parameter : entry.followed) {
        if (parameter == kNone) break;
        if (const Result r = addAction(parameter, entry.action, parameter); isFailure(r)) return r;
    }
    for (const std::int16_t parameter : entry.updated) {
        if (parameter == kNone) break;
        if (const Result r = update(parameter, 0, 1); isFailure(r)) return r;
    }
    return kDone;
}

}  // namespace

Result registerStartActions() {
    for (const StartAction& entry : kStartActions) {
        if (const Result r = registerAction(entry); isFailure(r)) return r;
    }
    return kDone;
}

}  // namespace extension
