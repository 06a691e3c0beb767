// The display's colours: the inverse colour map, and the display switched
// on and off by painting colour 0 (colour 1 when inverted) white or black.

#include "extension/actions/action_outputs.h"
#include "extension/actions/action_values.h"
#include "extension/actions/parameter_actions.h"
#include "extension/core/state.h"
#include "graphics/display/display_driver.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace extension {
namespace {

using namespace kernel;
using namespace actions;

constexpr OperationName kDisplayInverseName{kExtensionSource, "Extension - actionDisplayInverse"};
constexpr OperationName kSetDisplayOnOffName{kExtensionSource, "Extension - setDisplayOnOff"};

constexpr std::uint8_t kNormalColours = 0;
constexpr std::uint8_t kInverseColours = 2;
constexpr Instance kDisplaySheet = 0;
constexpr Argument kAllWindows = -1;
constexpr graphics::ColourValue kBlack{0, 0, 0, 0};
constexpr graphics::ColourValue kWhite{255, 255, 255, 0};

Result readInverse(std::int16_t& inverse) { return readInt16(PAR_DISPLAY_INVERSE, 0, kNone, inverse); }

// The last step of both operations here: a changed map or colour is followed by an update of the
// sheet's colours, then of its background, for all windows. If the first update fails, the second
// is not tried.
Result redrawColours() {
    const ActionOutputs& out = actionOutputs();
    if (const Result r = out.updateColours(kDisplaySheet, kAllWindows); isFailure(r)) return r;
    return out.updateBgColour(kDisplaySheet, kAllWindows);
}

Result applyDisplayInverse() {
    std::int16_t inverse = 0;
    if (const Result r = readInverse(inverse); isFailure(r)) return r;
    // Any value other than 0 selects the inverse set. The set number is passed by address, so it
    // needs a variable of its own.
    std::uint8_t set = inverse == 0 ? kNormalColours : kInverseColours;
    if (const Result r = actionOutputs().changeColourSet(kWholeModule, argumentOf(&set)); isFailure(r)) return r;
    return redrawColours();
}

// The background colour is colour 0, or colour 1 in the inverse map.
Result switchDisplay(bool on) {
    // The flag is set before anything can fail, so it holds the state last asked for even when the
    // colour could not be changed.
    extensionState().displayOnFlag = on ? 1 : 0;
    std::int16_t inverse = 0;
    if (const Result r = readInverse(inverse); isFailure(r)) return r;
    graphics::ColourValue colour = on ? kWhite : kBlack;
    // For setColour the instance is the number of the colour to repaint. Switching off with the
    // inverse map in use therefore paints colour 1 black and leaves colour 0 alone.
    const Instance background = inverse == 0 ? 0 : 1;
    if (const Result r = actionOutputs().setColour(background, argumentOf(&colour)); isFailure(r)) return r;
    return redrawColours();
}

}  // namespace

Result extension_actionDisplayInverse(Instance instance, Argument argument) {
    return report(applyDisplayInverse(), kDisplayInverseName, instance, argument);
}

// The instance is the switch itself, not a parameter number, so this is not to be registered as a
// parameter action.
Result extension_setDisplayOnOff(Instance instance, Argument argument) {
    return report(switchDisplay(instance != 0), kSetDisplayOnOffName, instance, argument);
}

}  // namespace extension
