// The screen gallery draws every screen of the front panel as a person
// reaches it (every menu, each settings page and box, the layouts their
// conditions give them) and checks each picture's layout: no two objects
// draw into the same pixels unless one is meant to cover the other, and no
// field's text leaves its field.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"

namespace screen_gallery_test {

struct GalleryRun {
    test_support::Ending ending;
    std::set<std::string> unreached;
    std::set<std::string> faulty;
    std::set<std::string> sound;
    std::string report;
};

GalleryRun runGallery(const std::filesystem::path& folder) {
    const std::filesystem::path report = folder / "report.txt";
    test_support::ChildProgram::Start start;
    start.arguments = {SCREEN_GALLERY_PROGRAM, "--all", (folder / "gallery").string()};
    start.errors = folder / "errors.txt";
    start.output = ::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    test_support::ChildProgram program(start);
    GalleryRun run{program.wait(), {}, {}, {}, {}};
    ::close(start.output);
    run.report = test_support::readText(report);
    std::istringstream lines(run.report);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(".png: ");
        if (colon == std::string::npos || line.starts_with(" ")) continue;
        const std::string name = std::filesystem::path(line.substr(0, colon)).filename().string();
        const std::string verdict = line.substr(colon + 6);
        (verdict == "sound" ? run.sound : verdict == "layout faults" ? run.faulty : run.unreached).insert(name);
    }
    return run;
}

// The screens no person at the receiver brings up: the base menu, empty,
// stands only hidden under the start-up screen, no key or command starts
// the display-off picture, and no key, mode or command selects the screen
// state of the empty settings page 49. A screen that is reached must leave
// the list.
const std::set<std::string> kNotReached{"m00-base", "m03-display-off", "m49-display-set-up"};

// Screens whose layouts break no rule; each must stay so.
const std::set<std::string> kSound{"m01-start-up",
                                   "m02-password",
                                   "m06-main",
                                   "m06-main-field-strength",
                                   "m06-main-memory",
                                   "m06-main-squelch",
                                   "m06-main-symbolic",
                                   "m06-main-symbolic-tone",
                                   "m06-main-tuning-aid",
                                   "m07-number-entry",
                                   "m08-main-if-panorama",
                                   "m08-main-if-panorama-squelch",
                                   "m08-main-if-panorama-squelch-at-top",
                                   "m09-bandwidth-list",
                                   "m10-demodulation-list",
                                   "m11-attenuator-list",
                                   "m12-afc-list",
                                   "m13-detector-list",
                                   "m14-frequency-scan",
                                   "m14-frequency-scan-if-panorama",
                                   "m14-frequency-scan-symbolic",
                                   "m14-frequency-scan-tuning-aid",
                                   "m15-frequency-scan-set-up",
                                   "m15-frequency-scan-set-up-ranges",
                                   "m16-suppressed-ranges",
                                   "m17-delete-all-ranges",
                                   "m18-memory-scan",
                                   "m18-memory-scan-channels",
                                   "m19-memory-page",
                                   "m20-memory-delete",
                                   "m21-digital-scan-field-strength",
                                   "m21-digital-scan-running",
                                   "m21-digital-scan-tuning-aid",
                                   "m22-digital-scan-difference",
                                   "m23-digital-scan",
                                   "m24-digital-scan-set-up",
                                   "m25-configuration",
                                   "m25-configuration-if-panorama",
                                   "m25-configuration-symbolic",
                                   "m26-antenna",
                                   "m26-antenna-field-strength-hf",
                                   "m27-rf-mode",
                                   "m28-af",
                                   "m29-measure",
                                   "m30-system",
                                   "m31-protect",
                                   "m32-edit-password",
                                   "m33-delete-password",
                                   "m36-reset",
                                   "m37-test",
                                   "m38-test-running",
                                   "m39-diagnostics",
                                   "m40-display-default",
                                   "m40-display-if-panorama",
                                   "m40-display-if-panorama-squelch",
                                   "m40-display-level",
                                   "m40-display-tone",
                                   "m41-display-default-set-up",
                                   "m41-display-default-set-up-tuning-aid",
                                   "m42-display-if-panorama-set-up",
                                   "m42-display-if-panorama-set-up-averaging",
                                   "m43-display-level-set-up",
                                   "m44-display-tone-set-up",
                                   "m45-display-bandwidth",
                                   "m45-display-frequency",
                                   "m45-display-measured-values",
                                   "m46-display-frequency-set-up",
                                   "m46-display-frequency-set-up-squelch",
                                   "m47-display-bandwidth-set-up",
                                   "m47-display-bandwidth-set-up-memory",
                                   "m47-display-bandwidth-set-up-tuning-aid",
                                   "m48-display-measured-values-set-up",
                                   "m48-display-measured-values-set-up-tuning-aid",
                                   "m50-set-up",
                                   "m50-set-up-battery",
                                   "m51-keys",
                                   "m52-message",
                                   "m53-reference",
                                   "m54-power",
                                   "m54-power-message",
                                   "m55-aux",
                                   "m56-remote-iec",
                                   "m56-remote-lan",
                                   "m56-remote-ppp",
                                   "m56-remote-rs232",
                                   "m56-remote-rs422",
                                   "m56-remote-standard",
                                   "m57-apply-changes",
                                   "m58-remote-keyboard-lock",
                                   "m59-remote-iec",
                                   "m59-remote-lan",
                                   "m59-remote-ppp",
                                   "m59-remote-rs232",
                                   "m59-remote-rs422",
                                   "m59-remote-standard"};

TEST(ScreenGallery, EveryScreenIsReachedAndDrawnAndTheSoundOnesStaySound) {
    const test_support::TemporaryFolder folder{"screen_gallery_test"};
    const GalleryRun run = runGallery(folder.path());
    ASSERT_TRUE(run.ending == test_support::exited(0) || run.ending == test_support::exited(1))
        << test_support::readText(folder.path() / "errors.txt");
    EXPECT_EQ(run.unreached, kNotReached) << run.report;
    EXPECT_GT(run.sound.size() + run.faulty.size(), 80U) << run.report;
    for (const std::string& name : kSound) EXPECT_TRUE(run.sound.contains(name)) << name << "\n" << run.report;
    for (const std::set<std::string>* names : {&run.sound, &run.faulty}) {
        for (const std::string& name : *names) {
            EXPECT_GT(std::filesystem::file_size(folder.path() / "gallery" / (name + ".png")), 0U) << name;
        }
    }
}

}  // namespace screen_gallery_test
