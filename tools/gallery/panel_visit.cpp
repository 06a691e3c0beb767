/*
 * Drives the booted firmware through one screen's steps with key presses and receiver settings,
 * and collects what the checks say about the result. Each step runs to a still panel before the
 * next begins, since the firmware works on only while this code delays. Steps that change the
 * receiver push the earlier state onto undo_; after the look, putBack empties that list from its
 * end and goHome returns to the main screen. The waits are bounded and report nothing when they
 * run out, so whether a screen came up is asked separately.
 */
#include "tools/gallery/panel_visit.h"

#include <algorithm>

#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/error_store.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/screen_parameters/parameter_state.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "platform/ose/ose.h"
#include "programs/firmware_display.h"
#include "screens/navigation/menu.h"
#include "tools/gallery/layout_check.h"
#include "tools/gallery/reading_check.h"
#include "tools/gallery/standing_objects.h"
#include "tools/gallery/receiver_settings.h"

namespace gallery {
namespace {

constexpr std::int16_t kMainScreen = 6;
constexpr std::int16_t kRemoteScreen = 59;
// Virtual milliseconds: the panel is looked at every tick of this; a screen
// stands once it has been still this many ticks; a step gives up after the
// longest wait.
constexpr std::uint32_t kTick = 20;
constexpr int kStillTicks = 5;
// The receiver reports a new display mode to the screens after 2 s, other
// values after 200 ms.
constexpr int kReportTicks = 150;
// 1000 ticks of 20 ms make 20 virtual seconds; awaitMenu allows four times that.
constexpr int kLongestWaitTicks = 1000;
constexpr int kMostKeysHome = 12;
constexpr std::uint8_t kInt16Type = 3;

bool panelIdle() {
    return screens::menu_isIdle() && kernel::dispatcher_disableCount(kernel::kSpecialInstance) == 0;
}

// A legend that matches no key presses nothing and raises no error. The caller has to settle
// afterwards.
void pressKey(board::FrontPanelController& panel, std::string_view legend) {
    for (const board::panel::KeyLegend& key : board::panel::keyLegends()) {
        if (key.name != legend) continue;
        const std::uint8_t code = board::panel::controllerKey(key.row, key.column);
        panel.pressKey(code);
        panel.releaseKey(code);
    }
}

// A screen parameter's element as the screens see it, in the parameter's
// own unit where it has units.
std::int16_t shownValue(std::int16_t parameter, std::uint16_t element) {
    const paramdb::ScreenParameterDescriptor& d = paramdb::detail::descriptorOf(parameter);
    // The default unit wins over the receiver's; a parameter whose unit kind is unitNone is read
    // without a unit, whatever both say.
    const std::int16_t ownUnit = d.defaultUnit != kernel::kNone ? d.defaultUnit : d.receiverUnit;
    const std::int16_t unit = paramdb::unitKindOf(d) == paramdb::ScreenFlag::unitNone ? kernel::kNone : ownUnit;
    std::int16_t value = 0;
    kernel::ParameterReadAccess access{kInt16Type, unit, element, sizeof value, 0, 0, 0, &value};
    paramdb::parameter_getValue(parameter, kernel::argumentOf(&access));
    return value;
}

std::uint16_t errorWriteIndex() { return kernel::errorStore().writeIndex; }

// Walks the store as a ring from the index taken earlier up to the write index. Equal indexes give
// an empty list; from the last slot to write index 1 it lists the last slot and slot 0.
std::vector<std::string> errorsSince(std::uint16_t first) {
    std::vector<std::string> errors;
    const kernel::ErrorStore& store = kernel::errorStore();
    for (std::uint16_t i = first; i != store.writeIndex; i = static_cast<std::uint16_t>((i + 1) % kernel::kErrorStoreSlots)) {
        errors.push_back("system error " + std::to_string(store.entries[i].code) + " (" +
                         std::string(store.entries[i].label.data()) + ")");
    }
    return errors;
}

// The current menu alone does not prove it, as another menu may still be up. Only 4, 5 and 8 may
// stay up with the main screen.
bool atHome() {
    if (screens::menu_currentMenu() != kMainScreen || isMenuUp(kRemoteScreen)) return false;
    for (std::int16_t menu = 0; menu < static_cast<std::int16_t>(screens::kMenus); ++menu) {
        if (menu != kMainScreen && menu != 4 && menu != 5 && menu != 8 && isMenuUp(menu)) return false;
    }
    return true;
}

}  // namespace

PanelVisitor::PanelVisitor(programs::BootedBoard& booted) : booted_(booted) { awaitMenu(kStartUpMenu); }

void PanelVisitor::settle() {
    int still = 0;
    for (int tick = 0; tick < kLongestWaitTicks && still < kStillTicks; ++tick) {
        ose::delay(kTick);
        // One busy tick starts the count again: four idle ticks and a busy one leave 0, and five
        // more idle ones are needed.
        still = panelIdle() ? still + 1 : 0;
    }
}

void PanelVisitor::awaitReport(std::int16_t parameter, std::uint16_t element, std::int16_t value) {
    for (int tick = 0; tick < kReportTicks && shownValue(parameter, element) != value; ++tick) {
        ose::delay(kTick);
    }
}

void PanelVisitor::awaitMenu(std::int16_t menu) {
    for (int tick = 0; tick < 4 * kLongestWaitTicks && screens::menu_currentMenu() != menu; ++tick) ose::delay(kTick);
    settle();
}

void PanelVisitor::run(const Step& step) {
    switch (step.kind) {
        case StepKind::press:
            pressKey(booted_.panel, step.key);
            break;
        case StepKind::set:
            // The old value must be read before the receiver is set, or putBack would restore the
            // new one.
            undo_.push_back({step, shownValue(step.parameter, step.element)});
            setInReceiver(step.parameter, step.element, step.value);
            awaitReport(step.parameter, step.element, step.value);
            break;
        case StepKind::displayOff:
            // The 0 is a filler: putBack switches the display on without reading it.
            undo_.push_back({step, 0});
            switchDisplay(false);
            awaitMenu(kRemoteScreen);
            break;
        case StepKind::keep:
            // Changes nothing itself; it notes the value so that a change by later keys is put
            // back.
            undo_.push_back({step, shownValue(step.parameter, step.element)});
            break;
        case StepKind::tune:
            // The step's value is scaled by a million, but the earlier tuning is kept as returned,
            // so putBack passes it on unscaled.
            undo_.push_back({step, static_cast<std::int32_t>(tuneReceiver(static_cast<std::uint32_t>(step.value) * 1000000))});
            break;
    }
    settle();
}

// Puts back what the steps set, last first.
void PanelVisitor::putBack() {
    // With one parameter set from 1 to 2 and then to 3, the list holds 1 and 2; going backwards
    // ends on 1.
    for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) {
        if (undo->step.kind == StepKind::displayOff) {
            switchDisplay(true);
        } else if (undo->step.kind == StepKind::tune) {
            tuneReceiver(static_cast<std::uint32_t>(undo->previous));
        } else {
            const auto previous = static_cast<std::int16_t>(undo->previous);
            setInReceiver(undo->step.parameter, undo->step.element, previous);
            awaitReport(undo->step.parameter, undo->step.element, previous);
        }
        settle();
    }
    undo_.clear();
}

// Closes the boxes and leaves the pages with ESC and the remote screen with
// LOCAL; the main screen by the menu selection (as MAIN does) if the keys
// do not reach it.
void PanelVisitor::goHome() {
    for (int key = 0; key < kMostKeysHome && !atHome(); ++key) {
        pressKey(booted_.panel, isMenuUp(kRemoteScreen) ? "LOCAL" : "ESC");
        settle();
    }
    if (!atHome()) {
        setInReceiver(PAR_GOTO_MENU, 0, kMainScreen);
        awaitMenu(kMainScreen);
    }
}

Visit PanelVisitor::look(const GalleryScreen& screen) {
    Visit visit;
    const std::uint16_t errors = errorWriteIndex();
    for (const Step& step : screen.steps) run(step);
    visit.reached = isMenuUp(screen.menu);
    // The picture comes before screenFaults, which redraws the standing fields.
    visit.picture = programs::panelPicture(modules::SnapshotLcdFrame().picture, booted_.board.lcdController().panel());
    visit.faults = screenFaults(record_);
    visit.cutByTheList = wordsCutByAChoiceList(record_);
    if (!visit.reached) visit.faults.push_back("the current menu is " + std::to_string(screens::menu_currentMenu()));
    for (std::string& error : errorsSince(errors)) visit.faults.push_back(std::move(error));
    return visit;
}

Visit PanelVisitor::visit(const GalleryScreen& screen) {
    const bool atStartUp = screen.menu == kStartUpMenu || screen.menu == kPasswordBoxMenu;
    if (!atStartUp && !home_) {
        awaitMenu(kMainScreen);
        home_ = true;
    }
    Visit visit = look(screen);
    // These steps run before putBack, so anything they set is undone too.
    for (const Step& step : screen.back) run(step);
    putBack();
    if (!atStartUp) goHome();
    return visit;
}

}  // namespace gallery
