#include "tools/gallery/gallery_screens.h"

#include <algorithm>
#include <array>
#include <string>

#include "paramdb/descriptors/receiver_parameters.h"
#include "tools/gallery/standing_objects.h"

namespace gallery {
namespace {

// The values the screens' conditions test.
namespace DisplayMode {
constexpr std::int16_t numeric = 0;
constexpr std::int16_t symbolic = 1;
constexpr std::int16_t panorama = 2;
}  // namespace DisplayMode
constexpr std::int16_t kBatteryPack = 2;
constexpr std::int16_t kIfPanAverage = 2;  // PAR_IFPAN_AVERAGE_TYPE
constexpr std::int16_t kLinkKind = 2;  // element of PAR_EQUIPMENT_FLAGS
namespace Link {
constexpr std::int16_t none = 0;
constexpr std::int16_t rs232 = 1;
constexpr std::int16_t rs422 = 2;
constexpr std::int16_t iec = 3;
constexpr std::int16_t lan = 4;
}  // namespace Link
constexpr std::int16_t kPppMode = 1;
constexpr std::int16_t kManualGain = 1;  // PAR_GAIN_CONTROL_MODE
// The top of the IF panoramas' level scale (dBuV).
constexpr std::int16_t kPanoramaTop = 80;
// A frequency (MHz) in the digital scan's span as it starts.
constexpr std::int16_t kInTheSpan = 1300;
// The frequency (MHz) the receiver starts on. A screen with a running scan
// tunes to it first, so that the frequency the scan stops on is put back.
constexpr std::int16_t kStartFrequency = 100;

// The keys that bring up the pages from the main screen.
const std::vector<Step> kFrequencyScan{press("SK2")};
const std::vector<Step> kMemoryScan{press("SK1")};
const std::vector<Step> kDigitalScan{press("SK3")};
const std::vector<Step> kConfiguration{press("SK4")};
const std::vector<Step> kDisplay{press("SK5")};
const std::vector<Step> kSetUp{press("SK6")};

// The DISPLAY screen with the receiver's measurements of the bandwidth, or
// of the modulation, valid: a value shows only once the receiver has
// measured it.
constexpr std::int16_t kMeasured = 2;
const std::vector<Step> kBandwidthDisplay{set(PAR_MEASURED_BANDWIDTH_STATUS, kMeasured), press("SK5")};
const std::vector<Step> kModulationDisplay{set(PAR_AM_DEPTH_STATUS, kMeasured), set(PAR_FM_DEVIATION_STATUS, kMeasured),
                                           set(PAR_PM_DEVIATION_STATUS, kMeasured), press("SK5")};

// The main screen built afresh with the setting in force, as a person
// coming back to it from a page finds it (the display mode is set on the
// DISPLAY screen's set-up page).
std::vector<Step> mainScreenWith(const Step& setting) { return {press("SK5"), setting, press("ESC")}; }

std::vector<Step> then(std::vector<Step> steps, std::initializer_list<Step> more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// A scan screen with its scan started by its key, the receiver tuned to
// its start frequency first.
std::vector<Step> running(std::vector<Step> scan, std::string_view runKey) {
    scan.insert(scan.begin(), tune(kStartFrequency));
    scan.push_back(press(runKey));
    return scan;
}

// The remote screen as the receiver shows it while the display is off, on
// the link given.
std::vector<Step> remoteScreen(std::int16_t link, std::int16_t serialMode = 0) {
    return {set(PAR_EQUIPMENT_FLAGS, link, kLinkKind), set(PAR_SERIAL_MODE, serialMode), displayOff()};
}

// The remote page of the set-up on the link given.
std::vector<Step> remotePage(std::int16_t link, std::int16_t serialMode = 0) {
    return {set(PAR_EQUIPMENT_FLAGS, link, kLinkKind), set(PAR_SERIAL_MODE, serialMode), press("SK6"),
            press("SK6")};
}

bool sets(const GalleryScreen& screen, std::int16_t parameter) {
    return std::any_of(screen.steps.begin(), screen.steps.end(), [parameter](const Step& step) {
        return step.kind == StepKind::set && step.parameter == parameter;
    });
}

// Every screen a person reaches once the receiver display is up again with
// the tuning aid on (TUN-AID on the DISPLAY screen's set-up page), as the
// aid's bar, mark and offset stand on the screens that show the receiver
// and must stay off the others: the screens that set the aid themselves
// stand for their own variant.
std::vector<GalleryScreen> withTheTuningAid(const std::vector<GalleryScreen>& screens) {
    std::vector<GalleryScreen> all = screens;
    const auto named = [&screens](const std::string& name) {
        return std::any_of(screens.begin(), screens.end(), [&name](const GalleryScreen& s) { return s.name == name; });
    };
    for (const GalleryScreen& screen : screens) {
        const bool atStartUp = screen.menu == kStartUpMenu || screen.menu == kPasswordBoxMenu;
        if (atStartUp || !screen.unreachable.empty() || sets(screen, PAR_SPARE_SWITCH_A)) continue;
        GalleryScreen aided = screen;
        aided.name += "-tuning-aid";
        if (named(aided.name)) continue;
        aided.steps.insert(aided.steps.begin(), set(PAR_SPARE_SWITCH_A, 1));
        all.push_back(std::move(aided));
    }
    return all;
}

// The choice lists and the keys that open them over a screen. A key steps
// its list's setting up as it opens the list: each list starts from the
// setting the screen was drawn with, which is put back after it.
struct ChoiceList {
    std::int16_t menu;
    std::string_view name;
    std::string_view key;
    std::int16_t setting;
};
constexpr std::array<ChoiceList, 5> kChoiceLists{{{9, "m09-bandwidth-list", "BW", PAR_BANDWIDTH_INDEX},
                                                  {10, "m10-demodulation-list", "DEMOD", PAR_DEMODULATION},
                                                  {11, "m11-attenuator-list", "ATT", PAR_ATTENUATOR},
                                                  {12, "m12-afc-list", "AFC", PAR_AFC},
                                                  {13, "m13-detector-list", "LEV", PAR_DETECTOR}}};

// Each choice list opened by its key over every screen drawn whole (in
// both states of the tuning aid), as a box's sides stand over the words of
// the screen beneath it, and again while a number typed there stands in
// the entry window, which the list's key closes: a list is named by its
// menu and the screen it is over. The remote screen takes no key but
// LOCAL, and a key pressed while a message stands answers the message.
constexpr std::int16_t kScreenTakingOnlyLocal = 59;  // the remote screen
std::vector<GalleryScreen> withTheChoiceLists(const std::vector<GalleryScreen>& screens) {
    std::vector<GalleryScreen> all = screens;
    for (const GalleryScreen& screen : screens) {
        const bool atStartUp = screen.menu == kStartUpMenu || screen.menu == kPasswordBoxMenu;
        const bool keysOpenNoList = screen.menu == kScreenTakingOnlyLocal || sets(screen, PAR_MESSAGE_FLAG);
        if (atStartUp || !screen.unreachable.empty() || isBox(screen.menu) || keysOpenNoList) continue;
        for (const ChoiceList& list : kChoiceLists) {
            for (const bool typing : {false, true}) {
                GalleryScreen over = screen;
                over.name = std::string(list.name) + (typing ? "-over-number-entry-over-" : "-over-") + screen.name;
                over.menu = list.menu;
                if (typing) over.steps.push_back(press("1"));
                over.steps.push_back(keep(list.setting));
                over.steps.push_back(press(list.key));
                all.push_back(std::move(over));
            }
        }
    }
    return all;
}

}  // namespace

bool isUnbuiltMenu(std::int16_t menu) { return menu == 34 || menu == 35; }

const std::vector<GalleryScreen>& galleryScreens() {
    static const std::vector<GalleryScreen> screens = withTheChoiceLists(withTheTuningAid({
        {"m01-start-up", kStartUpMenu, {}},
        // The password box over the start-up screen, as a receiver whose
        // password protection is on shows it at power-on.
        {"m02-password", kPasswordBoxMenu, {set(PAR_PASSWORD_STATE, 1)}},
        // The main screen with the strips (m4, m5) in the three layouts of
        // its level area, the tone bars, the tuning aid, the field strength,
        // the memory channel.
        {"m06-main", 6, mainScreenWith(set(PAR_DISPLAY_MODE, DisplayMode::numeric))},
        {"m06-main-symbolic", 6, mainScreenWith(set(PAR_DISPLAY_MODE, DisplayMode::symbolic))},
        {"m06-main-symbolic-tone", 6,
         then(mainScreenWith(set(PAR_DISPLAY_MODE, DisplayMode::symbolic)), {set(PAR_TONE_STATE, 1)})},
        {"m08-main-if-panorama", 8, mainScreenWith(set(PAR_DISPLAY_MODE, DisplayMode::panorama))},
        // The squelch's mark and line over the small panorama.
        {"m08-main-if-panorama-squelch", 8,
         then(mainScreenWith(set(PAR_DISPLAY_MODE, DisplayMode::panorama)), {set(PAR_SQUELCH_STATE, 1)})},
        // At the top of the panorama's scale the mark keeps to the graph's
        // rows, under the top strip.
        {"m08-main-if-panorama-squelch-at-top", 8,
         then(mainScreenWith(set(PAR_DISPLAY_MODE, DisplayMode::panorama)),
              {set(PAR_SQUELCH_STATE, 1), set(PAR_SQUELCH_THRESHOLD, kPanoramaTop)})},
        {"m06-main-tuning-aid", 6, mainScreenWith(set(PAR_SPARE_SWITCH_A, 1))},
        {"m06-main-field-strength", 6, mainScreenWith(set(PAR_ANTENNA_CORRECTION, 1))},
        {"m06-main-squelch", 6, {set(PAR_SQUELCH_STATE, 1)}},
        // The manual gain and the squelch on: two thresholds in the top
        // strip, each beside the label of its key.
        {"m06-main-thresholds", 6, {set(PAR_GAIN_CONTROL_MODE, kManualGain), set(PAR_SQUELCH_STATE, 1)}},
        {"m06-main-memory", 6, {press("MEM")}, {press("FREQ")}},
        // The indicators that show only while their state is on: the AFC's
        // in the top strip, the squelch's and the overload's lamps in the
        // left column; each choice list opens over them too.
        {"m06-main-indicators", 6, {set(PAR_AFC, 1), set(PAR_SQUELCH_STATE, 1), set(PAR_OVERLOAD, 1)}},
        // The number entry's top edge beside them.
        {"m07-number-entry-indicators", 7,
         {set(PAR_AFC, 1), set(PAR_SQUELCH_STATE, 1), set(PAR_OVERLOAD, 1), press("1")}},
        // The boxes over the main screen.
        {"m07-number-entry", 7, {press("1")}},
        // The number entry over screens whose words stand beside its
        // window's side: the frequency scan's row of step, dwell and
        // cycles, the set-up screen's reference, the measure page's
        // bandwidth.
        {"m07-number-entry-frequency-scan", 7, then(kFrequencyScan, {press("1")})},
        {"m07-number-entry-set-up", 7, then(kSetUp, {press("1")})},
        {"m07-number-entry-measure", 7, then(kConfiguration, {press("SK3"), press("1")})},
        // The frequency scan, its set-up, the suppressed ranges.
        {"m14-frequency-scan", 14, kFrequencyScan},
        // A count of cycles, not the endless one.
        {"m14-frequency-scan-cycles", 14, then(kFrequencyScan, {set(PAR_FSCAN_COUNT, 5)})},
        {"m14-frequency-scan-tuning-aid", 14, then(kFrequencyScan, {set(PAR_SPARE_SWITCH_A, 1)})},
        {"m14-frequency-scan-symbolic", 14, then(kFrequencyScan, {set(PAR_DISPLAY_MODE, DisplayMode::symbolic)})},
        {"m14-frequency-scan-if-panorama", 14, then(kFrequencyScan, {set(PAR_DISPLAY_MODE, DisplayMode::panorama)})},
        // The tone bars with the volume after them.
        {"m14-frequency-scan-symbolic-tone", 14,
         then(kFrequencyScan, {set(PAR_DISPLAY_MODE, DisplayMode::symbolic), set(PAR_TONE_STATE, 1)})},
        // RUN + starts the scan up: its mark takes the status window.
        {"m14-frequency-scan-running", 14, running(kFrequencyScan, "SK3"), {press("SK4")}},
        {"m15-frequency-scan-set-up", 15, then(kFrequencyScan, {press("SK6")})},
        // F-RANGES stands on the set-up page once SUPP has suppressed a
        // range.
        {"m15-frequency-scan-set-up-ranges", 15, then(kFrequencyScan, {press("SK5"), press("SK6")})},
        {"m16-suppressed-ranges", 16, then(kFrequencyScan, {press("SK5"), press("SK6"), press("SK2")})},
        {"m17-delete-all-ranges", 17, then(kFrequencyScan, {press("SK5"), press("SK6"), press("SK2"), press("SK4")})},
        // The memory scan, its memory page, the memory delete box.
        {"m18-memory-scan", 18, kMemoryScan},
        {"m18-memory-scan-channels", 18, then(kMemoryScan, {press("MEM")}), {press("FREQ")}},
        // RUN - starts the scan down.
        {"m18-memory-scan-running", 18, running(kMemoryScan, "SK2"), {press("SK4")}},
        {"m19-memory-page", 19, then(kMemoryScan, {press("SK6")})},
        // SQ F MEM switches the squelch from memory on.
        {"m19-memory-page-squelch-from-memory", 19, then(kMemoryScan, {press("SK6"), press("SK2")}), {press("SK2")}},
        {"m20-memory-delete", 20, then(kMemoryScan, {press("SK6"), press("SK4")})},
        // The digital scan with its marker boxes, its set-up.
        // The marker box (the marker's frequency, or the level difference in
        // the difference graph) follows the tuned frequency while it lies
        // in the scan's span.
        {"m23-digital-scan", 23, {tune(kInTheSpan), press("SK3")}},
        {"m21-digital-scan-running", 21, then(kDigitalScan, {set(PAR_DSCAN_RUN, 1)})},
        // ZOOM/DIFF turns the graph into the difference.
        {"m22-digital-scan-difference", 22, {tune(kInTheSpan), press("SK3"), press("SK3")}, {press("SK3")}},
        {"m22-digital-scan-difference-running", 22,
         {tune(kInTheSpan), press("SK3"), press("SK3"), set(PAR_DSCAN_RUN, 1)}, {press("SK3")}},
        {"m21-digital-scan-tuning-aid", 21, then(kDigitalScan, {set(PAR_SPARE_SWITCH_A, 1)})},
        // The key function switched to centre and span.
        {"m21-digital-scan-centre-span", 21, then(kDigitalScan, {press("SK4")}), {press("SK4")}},
        // The level window with the field strength under its unit.
        {"m21-digital-scan-field-strength", 21, then(kDigitalScan, {set(PAR_ANTENNA_CORRECTION, 1)})},
        {"m24-digital-scan-set-up", 24, then(kDigitalScan, {press("SK6")})},
        // RX-CONF and its pages.
        {"m25-configuration", 25, kConfiguration},
        {"m25-configuration-symbolic", 25, then(kConfiguration, {set(PAR_DISPLAY_MODE, DisplayMode::symbolic)})},
        {"m25-configuration-if-panorama", 25, then(kConfiguration, {set(PAR_DISPLAY_MODE, DisplayMode::panorama)})},
        {"m26-antenna", 26, then(kConfiguration, {press("SK1")})},
        {"m26-antenna-field-strength-hf", 26,
         then(kConfiguration, {set(PAR_ANTENNA_CORRECTION, 1), set(PAR_HF_INPUT, 1), press("SK1")})},
        {"m27-rf-mode", 27, then(kConfiguration, {press("SK2")})},
        {"m29-measure", 29, then(kConfiguration, {press("SK3")})},
        {"m28-af", 28, then(kConfiguration, {press("SK4")})},
        {"m30-system", 30, then(kConfiguration, {press("SK5")})},
        {"m31-protect", 31, then(kConfiguration, {press("SK5"), press("SK1")})},
        {"m32-edit-password", 32, then(kConfiguration, {press("SK5"), press("SK1"), press("SK1")})},
        {"m33-delete-password", 33, then(kConfiguration, {press("SK5"), press("SK1"), press("SK2")})},
        {"m36-reset", 36, then(kConfiguration, {press("SK5"), press("SK2")})},
        {"m37-test", 37, then(kConfiguration, {press("SK6")})},
        {"m38-test-running", 38, then(kConfiguration, {press("SK6"), set(PAR_SELFTEST, 1)})},
        {"m39-diagnostics", 39, then(kConfiguration, {press("SK6"), press("SK2")})},
        {"m39-diagnostics-test-point", 39,
         then(kConfiguration, {set(PAR_TEST_POINT_INDEX, 1), press("SK6"), press("SK2")})},
        // DISPLAY, its second page, the bodies they show and their set-up
        // pages.
        {"m40-display-default", 40, kDisplay},
        {"m40-display-if-panorama", 40, then(kDisplay, {press("SK2")})},
        {"m40-display-level", 40, then(kDisplay, {press("SK3")})},
        {"m40-display-tone", 40, then(kDisplay, {press("SK4")})},
        {"m41-display-default-set-up", 41, then(kDisplay, {press("SK1"), press("SK6")})},
        {"m42-display-if-panorama-set-up", 42, then(kDisplay, {press("SK2"), press("SK6")})},
        {"m43-display-level-set-up", 43, then(kDisplay, {press("SK3"), press("SK6")})},
        {"m44-display-tone-set-up", 44, then(kDisplay, {press("SK4"), press("SK6")})},
        {"m45-display-frequency", 45, then(kDisplay, {press("SK5"), press("SK2")})},
        {"m45-display-bandwidth", 45, then(kBandwidthDisplay, {press("SK5"), press("SK3")})},
        {"m45-display-measured-values", 45, then(kModulationDisplay, {press("SK5"), press("SK4")})},
        {"m46-display-frequency-set-up", 46, then(kDisplay, {press("SK5"), press("SK2"), press("SK6")})},
        {"m47-display-bandwidth-set-up", 47, then(kBandwidthDisplay, {press("SK5"), press("SK3"), press("SK6")})},
        {"m48-display-measured-values-set-up", 48,
         then(kModulationDisplay, {press("SK5"), press("SK4"), press("SK6")})},
        // The same pages in the states that bring up more of their objects:
        // the squelch line over the IF panorama (at the top of its scale
        // too) and beside the level bar, the tuning aid's offset, the field strength, the averaging's
        // measure time, the memory channel in the frequency line.
        {"m40-display-if-panorama-squelch", 40, then(kDisplay, {set(PAR_SQUELCH_STATE, 1), press("SK2")})},
        {"m40-display-if-panorama-squelch-at-top", 40,
         then(kDisplay, {set(PAR_SQUELCH_STATE, 1), set(PAR_SQUELCH_THRESHOLD, kPanoramaTop), press("SK2")})},
        {"m41-display-default-set-up-tuning-aid", 41,
         then(kDisplay, {set(PAR_SPARE_SWITCH_A, 1), press("SK1"), press("SK6")})},
        {"m42-display-if-panorama-set-up-averaging", 42,
         then(kDisplay, {set(PAR_IFPAN_AVERAGE_TYPE, kIfPanAverage), set(PAR_ANTENNA_CORRECTION, 1), press("SK2"),
                         press("SK6")})},
        {"m46-display-frequency-set-up-squelch", 46,
         then(kDisplay, {set(PAR_SQUELCH_STATE, 1), press("SK5"), press("SK2"), press("SK6")})},
        {"m47-display-bandwidth-set-up-tuning-aid", 47,
         then(kBandwidthDisplay, {set(PAR_SPARE_SWITCH_A, 1), set(PAR_ANTENNA_CORRECTION, 1), press("SK5"), press("SK3"),
                                  press("SK6")})},
        {"m47-display-bandwidth-set-up-memory", 47,
         then(kBandwidthDisplay, {press("MEM"), press("SK5"), press("SK3"), press("SK6")}),
         {press("FREQ")}},
        {"m48-display-measured-values-set-up-tuning-aid", 48,
         then(kModulationDisplay, {set(PAR_SPARE_SWITCH_A, 1), press("SK5"), press("SK4"), press("SK6")})},
        // SETUP and its pages.
        {"m50-set-up", 50, kSetUp},
        {"m50-set-up-battery", 50, then(kSetUp, {set(PAR_POWER_SOURCE, kBatteryPack)})},
        {"m51-keys", 51, then(kSetUp, {press("SK1")})},
        {"m52-message", 52, then(kSetUp, {press("SK2")})},
        {"m54-power", 54, then(kSetUp, {press("SK3")})},
        {"m54-power-message", 54, then(kSetUp, {press("SK3"), set(PAR_MESSAGE_FLAG, 1)})},
        {"m53-reference", 53, then(kSetUp, {press("SK4")})},
        {"m55-aux", 55, then(kSetUp, {press("SK5")})},
        {"m56-remote-lan", 56, remotePage(Link::lan)},
        {"m56-remote-rs232", 56, remotePage(Link::rs232)},
        {"m56-remote-ppp", 56, remotePage(Link::rs232, kPppMode)},
        {"m56-remote-rs422", 56, remotePage(Link::rs422)},
        {"m56-remote-iec", 56, remotePage(Link::iec)},
        {"m56-remote-standard", 56, remotePage(Link::none)},
        {"m57-apply-changes", 57, then(remotePage(Link::lan), {press("SK3")})},
        // The remote screen on each link, with the keyboard-lock line.
        {"m59-remote-lan", 59, remoteScreen(Link::lan)},
        {"m59-remote-rs232", 59, remoteScreen(Link::rs232)},
        {"m59-remote-ppp", 59, remoteScreen(Link::rs232, kPppMode)},
        {"m59-remote-rs422", 59, remoteScreen(Link::rs422)},
        {"m59-remote-iec", 59, remoteScreen(Link::iec)},
        {"m59-remote-standard", 59, remoteScreen(Link::none)},
        // The keyboard lock set before the display goes off (SYST:KLOC ON,
        // then DISP:ENAB OFF): the remote screen shows no change while it
        // stands.
        {"m58-remote-keyboard-lock", 58,
         {set(PAR_EQUIPMENT_FLAGS, Link::lan, kLinkKind), set(PAR_SERIAL_MODE, 0), set(PAR_KEYBOARD_LOCK, 1), displayOff()}},
        // Nothing a person does brings these up: the gallery names them, and
        // why, and draws no picture of them.
        {"m03-display-off", 3, {}, {}, "no key starts the display-off picture"},
        // The empty page under the DISPLAY screen's second page, with no
        // picture or key of its own; the go-to parameter takes no command.
        {"m49-display-set-up", 49, {}, {},
         "it stands for a screen state that no front-panel key, receiver mode or command selects"},
        {"m00-base", 0, {}, {}, "the empty base stands only hidden under the start-up screen"},
    }));
    return screens;
}

}  // namespace gallery
