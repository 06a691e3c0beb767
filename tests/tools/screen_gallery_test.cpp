// The screen gallery draws every screen of the front panel as a person
// reaches it (every menu, each settings page and box, the layouts their
// conditions give them) and checks each picture's layout (no two objects
// draw into the same pixels unless one is meant to cover the other, and no
// field's text leaves its field) and reads it as a person does: each value
// with its caption and its unit, no internal flag, the softkey labels those
// of the keys. Its pictures show each value with its caption.

#include <gtest/gtest.h>
#include <png.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"
#include "tests/system/panel_picture.h"

namespace screen_gallery_test {

struct GalleryRun {
    test_support::Ending ending;
    std::set<std::string> unreached;
    std::set<std::string> faulty;
    std::set<std::string> sound;
    std::string report;
};

// The gallery takes about a minute under the sanitizers on an idle host and
// several on a loaded one: the limit only ends a gallery that hangs.
constexpr std::chrono::minutes kGalleryPatience{20};

GalleryRun runGallery(const std::filesystem::path& folder) {
    const std::filesystem::path report = folder / "report.txt";
    test_support::ChildProgram::Start start;
    start.arguments = {SCREEN_GALLERY_PROGRAM, "--all", (folder / "gallery").string()};
    start.errors = folder / "errors.txt";
    start.output = ::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    test_support::ChildProgram program(start);
    GalleryRun run{program.wait(kGalleryPatience), {}, {}, {}, {}};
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

// A word that is no field's number, an option it does not know among
// them, gets the usage, not a crash.
TEST(ScreenGalleryUsage, AWordThatIsNoNumberGetsTheUsage) {
    const test_support::TemporaryFolder folder("screen_gallery_usage");
    for (const std::vector<std::string>& words : {std::vector<std::string>{"--help"}, {"12", "many"}, {"7x"}}) {
        test_support::ChildProgram::Start start;
        start.arguments = {SCREEN_GALLERY_PROGRAM};
        start.arguments.insert(start.arguments.end(), words.begin(), words.end());
        start.errors = folder.path() / "errors.txt";
        test_support::ChildProgram program(start);
        EXPECT_EQ(program.wait(), test_support::exited(2)) << words.front();
        EXPECT_TRUE(test_support::readText(start.errors).starts_with("usage: screen_gallery")) << words.front();
    }
}

// The screens no person at the receiver brings up: the base menu, empty,
// stands only hidden under the start-up screen, no key or command starts
// the display-off picture, and no key, mode or command selects the screen
// state of the empty settings page 49. A screen that is reached must leave
// the list.
const std::set<std::string> kNotReached{"m00-base", "m03-display-off", "m49-display-set-up"};

// The screens drawn; each is sound, and so is every other picture.
const std::set<std::string> kSound{"m01-start-up",
                                   "m02-password",
                                   "m06-main",
                                   "m06-main-field-strength",
                                   "m06-main-indicators",
                                   "m06-main-memory",
                                   "m06-main-squelch",
                                   "m06-main-symbolic",
                                   "m06-main-symbolic-tone",
                                   "m06-main-thresholds",
                                   "m06-main-tuning-aid",
                                   "m07-number-entry",
                                   "m07-number-entry-frequency-scan",
                                   "m07-number-entry-indicators",
                                   "m07-number-entry-measure",
                                   "m07-number-entry-set-up",
                                   "m08-main-if-panorama",
                                   "m08-main-if-panorama-squelch",
                                   "m08-main-if-panorama-squelch-at-top",
                                   "m09-bandwidth-list-over-m06-main",
                                   "m09-bandwidth-list-over-m06-main-symbolic",
                                   "m09-bandwidth-list-over-number-entry-over-m06-main",
                                   "m10-demodulation-list-over-m06-main",
                                   "m10-demodulation-list-over-m06-main-symbolic-tuning-aid",
                                   "m10-demodulation-list-over-m08-main-if-panorama-tuning-aid",
                                   "m10-demodulation-list-over-number-entry-over-m14-frequency-scan",
                                   "m11-attenuator-list-over-m06-main",
                                   "m11-attenuator-list-over-number-entry-over-m26-antenna-tuning-aid",
                                   "m11-attenuator-list-over-m06-main-indicators",
                                   "m12-afc-list-over-m06-main",
                                   "m12-afc-list-over-m06-main-indicators",
                                   "m13-detector-list-over-m06-main",
                                   "m13-detector-list-over-m06-main-indicators",
                                   "m13-detector-list-over-m06-main-symbolic",
                                   "m14-frequency-scan",
                                   "m14-frequency-scan-cycles",
                                   "m14-frequency-scan-if-panorama",
                                   "m14-frequency-scan-running",
                                   "m14-frequency-scan-symbolic",
                                   "m14-frequency-scan-symbolic-tone",
                                   "m14-frequency-scan-tuning-aid",
                                   "m15-frequency-scan-set-up",
                                   "m15-frequency-scan-set-up-ranges",
                                   "m16-suppressed-ranges",
                                   "m17-delete-all-ranges",
                                   "m18-memory-scan",
                                   "m18-memory-scan-channels",
                                   "m18-memory-scan-running",
                                   "m19-memory-page",
                                   "m19-memory-page-squelch-from-memory",
                                   "m20-memory-delete",
                                   "m21-digital-scan-centre-span",
                                   "m21-digital-scan-field-strength",
                                   "m21-digital-scan-running",
                                   "m21-digital-scan-tuning-aid",
                                   "m22-digital-scan-difference",
                                   "m22-digital-scan-difference-running",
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
                                   "m39-diagnostics-test-point",
                                   "m40-display-default",
                                   "m40-display-if-panorama",
                                   "m40-display-if-panorama-squelch",
                                   "m40-display-if-panorama-squelch-at-top",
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

// The gallery is drawn once for all the tests.
class ScreenGallery : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<test_support::TemporaryFolder>("screen_gallery_test");
        run_ = std::make_unique<GalleryRun>(runGallery(folder_->path()));
    }
    static void TearDownTestSuite() {
        run_.reset();
        folder_.reset();
    }
    static std::filesystem::path pictureOf(const std::string& name) {
        return folder_->path() / "gallery" / (name + ".png");
    }

    static std::unique_ptr<test_support::TemporaryFolder> folder_;
    static std::unique_ptr<GalleryRun> run_;
};
std::unique_ptr<test_support::TemporaryFolder> ScreenGallery::folder_;
std::unique_ptr<GalleryRun> ScreenGallery::run_;

TEST_F(ScreenGallery, EveryScreenIsReachedAndDrawnAndTheSoundOnesStaySound) {
    ASSERT_EQ(run_->ending, test_support::exited(0)) << test_support::readText(folder_->path() / "errors.txt")
                                                     << run_->report;
    EXPECT_EQ(run_->unreached, kNotReached) << run_->report;
    EXPECT_GT(run_->sound.size() + run_->faulty.size(), 80U) << run_->report;
    for (const std::string& name : kSound) EXPECT_TRUE(run_->sound.contains(name)) << name << "\n" << run_->report;
    EXPECT_EQ(run_->faulty, std::set<std::string>{}) << run_->report;
    for (const std::set<std::string>* names : {&run_->sound, &run_->faulty}) {
        for (const std::string& name : *names) EXPECT_GT(std::filesystem::file_size(pictureOf(name)), 0U) << name;
    }
}

// A choice list opens over every page, on its window at the left of the
// display where every page above the main screen starts its rows: the
// gallery names the words of the page its side cuts under the picture
// (the memory scan's tuning aid under the demodulation list).
TEST_F(ScreenGallery, AChoiceListOverAPageNamesTheWordsItsSideCuts) {
    const std::string picture = "m10-demodulation-list-over-m18-memory-scan-tuning-aid.png: sound\n";
    const std::size_t at = run_->report.find(picture);
    ASSERT_NE(at, std::string::npos) << run_->report;
    const std::string notes = run_->report.substr(at + picture.size(), run_->report.find(".png", at + picture.size()) - at);
    EXPECT_NE(notes.find("  page word under the list: the box of menu 10 cuts field 48 \"TUNING\" at its side\n"),
              std::string::npos)
        << notes;
}

// A gallery picture as the display's frame: its dark pixels are ink.
modules::LcdFramePicture frameOf(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    modules::LcdFramePicture frame{};
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return frame;
    image.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> grey(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr) != 0;
    if (!read || image.width != modules::kLcdFrameWidth || image.height != modules::kLcdFrameHeight) return frame;
    for (int y = 0; y < modules::kLcdFrameHeight; ++y) {
        for (int x = 0; x < modules::kLcdFrameWidth; ++x) {
            if (grey[static_cast<std::size_t>(y * modules::kLcdFrameWidth + x)] >= 128) continue;
            frame[static_cast<std::size_t>(y) * modules::kLcdFrameBytesPerRow + x / 8] |=
                static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    return frame;
}

// Whether the built-in image stands with its top left pixel at (left, top),
// every pixel as its art draws it.
bool showsImage(const programs::testing::PanelPicture& picture, int number, int left, int top) {
    std::ifstream in(std::string(SCREEN_ART_FOLDER) + "/images/images.txt");
    const std::string heading = "image " + std::to_string(number) + " ";
    std::string line;
    while (std::getline(in, line) && !line.starts_with(heading)) {
    }
    int rows = 0;
    for (int y = top; std::getline(in, line) && !line.empty(); ++y, ++rows) {
        for (int x = 0; x < static_cast<int>(line.size()); ++x) {
            if ((line[static_cast<std::size_t>(x)] == '#') != picture.ink(left + x, y)) return false;
        }
    }
    return rows > 0;
}

// A value with its caption as a person reads them: the row of text whose
// glyphs start in row `top`, between columns `left` and `right`, reads as
// `reads` says (a regular expression; the micro sign reads as "???", a scan's
// mark as its code), or the caption is a mark, the built-in image `image`
// with its top left pixel at (left, top). A caption that shows with its
// value only reads empty where the value is not shown.
constexpr int kNoImage = -1;
struct Caption {
    std::string screen;
    int left;
    int right;
    int top;
    std::string reads;
    int image = kNoImage;
};

constexpr int kSpeaker = 2;
constexpr int kTuningMark = 16;
const std::vector<Caption> kCaptions{
    // The audio volume after the speaker mark, at the level bar's end.
    {"m14-frequency-scan", 208, 235, 33, "", kSpeaker},
    {"m14-frequency-scan-symbolic-tone", 208, 235, 33, "", kSpeaker},
    {"m15-frequency-scan-set-up", 208, 235, 33, "", kSpeaker},
    {"m18-memory-scan", 208, 235, 33, "", kSpeaker},
    {"m25-configuration", 208, 235, 33, "", kSpeaker},
    {"m28-af", 208, 235, 33, "", kSpeaker},
    {"m40-display-default", 208, 235, 33, "", kSpeaker},
    {"m42-display-if-panorama-set-up", 208, 235, 33, "", kSpeaker},
    {"m14-frequency-scan", 220, 235, 36, "\\d+"},
    // The IF panorama's averaging time, with its caption only while it
    // averages.
    {"m42-display-if-panorama-set-up-averaging", 117, 190, 20, "MTIME \\d+"},
    {"m42-display-if-panorama-set-up", 117, 190, 20, ""},
    // The measured bandwidth, once measured; the tuning aid's mark; the
    // level in dBuV.
    {"m45-display-bandwidth", 99, 212, 39, "BANDW [\\d.]+ KHZ"},
    {"m47-display-bandwidth-set-up", 99, 212, 39, "BANDW [\\d.]+ KHZ"},
    {"m45-display-bandwidth", 28, 98, 20, "TUNING"},
    {"m45-display-bandwidth", 28, 98, 39, "LEVEL"},
    {"m45-display-bandwidth", 28, 98, 46, "\\d+ dB\\?+V"},
    {"m45-display-frequency", 28, 98, 46, "\\d+ dB\\?+V"},
    // The big frequency with its unit, on the frequency body and its page.
    {"m45-display-frequency", 222, 239, 23, "MHZ"},
    {"m46-display-frequency-set-up", 222, 239, 23, "MHZ"},
    // The measured values in a column after their captions, with their
    // units; the level, the one level the body shows, by its unit alone.
    {"m45-display-measured-values", 120, 239, 12, "OFFSET -?[\\d.]+ KHZ"},
    {"m45-display-measured-values", 120, 239, 19, "MOD DEPTH [\\d.]+ %"},
    {"m45-display-measured-values", 120, 239, 26, "FREQ DEV [\\d.]+ KHZ"},
    {"m45-display-measured-values", 120, 239, 33, "PHASE DEV [\\d.]+ RAD"},
    {"m45-display-measured-values", 28, 98, 20, "TUNING"},
    {"m45-display-measured-values", 28, 98, 46, "\\d+ dB\\?+V"},
    // The digital scan's scale: the levels the trace is drawn between, or
    // the differences around 0 dB of the difference graph.
    {"m23-digital-scan", 197, 239, 10, "20 dB\\?+V"},
    {"m23-digital-scan", 197, 239, 44, "-60 dB\\?+V"},
    {"m22-digital-scan-difference", 197, 239, 10, "40 dB"},
    {"m22-digital-scan-difference", 197, 239, 44, "-40 dB"},
    {"m22-digital-scan-difference-running", 197, 239, 10, "40 dB"},
    // The IF panorama's reference in dBuV, its range below it in dB.
    {"m08-main-if-panorama", 140, 174, 30, "80 dB\\?+V"},
    {"m08-main-if-panorama", 120, 174, 38, "RNG 80 dB"},
    {"m42-display-if-panorama-set-up", 120, 174, 38, "RNG 80 dB"},
    {"m40-display-if-panorama", 168, 239, 25, "REF 80 dB\\?+V"},
    {"m40-display-if-panorama", 168, 239, 32, "RNG 80 dB"},
    // Squelch from memory switched on.
    {"m19-memory-page-squelch-from-memory", 118, 190, 37, "SQ FROM MEM: ON"},
    // The frequency scan's step first, the dwell, the cycles beside the
    // number entry's window.
    {"m14-frequency-scan", 28, 239, 44, "F-STEP 100.000 KHZ T_DWELL: 0.0 S CYCLES: \\?+"},
    {"m14-frequency-scan-cycles", 177, 239, 44, "CYCLES: 5"},
    // The test point's limits once a test point is chosen.
    {"m39-diagnostics-test-point", 100, 239, 46, "MIN: \\d+ MAX: \\d+"},
    // A scan's run state in the status window: up, down, standing; the
    // digital scan's key function: start, stop and marker, or centre,
    // span and marker.
    {"m14-frequency-scan-running", 116, 195, 21, "\xd2"},
    {"m18-memory-scan-running", 116, 195, 21, "\xd3"},
    {"m18-memory-scan", 116, 195, 21, "\xd4"},
    {"m23-digital-scan", 121, 158, 56, "\xd2 \xd3 \xd7"},
    {"m21-digital-scan-centre-span", 121, 158, 56, "\xd4 \xd5 \xd7"},
    // The digital scan's level window under its caption, the level's with
    // the tuning aid off, the aid's over its offset; the set-up page's
    // level with the aid off and on.
    {"m23-digital-scan", 201, 239, 17, "LEVEL"},
    {"m23-digital-scan", 201, 239, 32, "\\d+ dB\\?+V"},
    {"m21-digital-scan-tuning-aid", 201, 239, 24, "TUNING"},
    {"m21-digital-scan-tuning-aid", 201, 239, 32, "-?[\\d.]+ KHZ"},
    {"m24-digital-scan-set-up", 172, 239, 32, "LEVEL \\d+ dB\\?+V"},
    {"m24-digital-scan-set-up-tuning-aid", 172, 239, 32, "LEVEL \\d+ dB\\?+V"},
    // The measure page with the tuning aid: its offset after its caption.
    {"m29-measure-tuning-aid", 28, 115, 20, "TUNING -?[\\d.]+ KHZ"},
    // The measured values page: each deviation with its unit, the offset
    // after its caption, measured or not.
    {"m48-display-measured-values-set-up", 28, 115, 20, "OFFSET -?[\\d.]+ KHZ"},
    {"m48-display-measured-values-set-up", 28, 115, 32, "FREQ DEV [\\d.]+ KHZ"},
    {"m48-display-measured-values-set-up-tuning-aid", 28, 115, 20, "OFFSET -?[\\d.]+ KHZ"},
    // The set-up screen's CPU speed after its caption, the reference after
    // its own, away from it.
    {"m50-set-up", 28, 239, 40, "CPU SPEED: (SLOW|FAST) REFERENCE: (EX|IN)TERNAL"},
    // The set-up pages' and the display set-up's values right after their
    // captions, none in the status window's rows with its mode name after
    // it; the tuning aid's offset after its state, not between the state
    // and its caption; the remote page's LAN subnet mask.
    {"m54-power", 28, 239, 35, "TIME TO EMPTY: \\d+ MIN"},
    {"m51-keys", 28, 239, 28, "INCR VALUE: [\\d.]+ KHZ"},
    {"m41-display-default-set-up", 28, 239, 12, "DISPLAY MODE: (NUMERIC|SYMBOLIC)"},
    {"m41-display-default-set-up-tuning-aid", 28, 239, 19, "TUNING AID: ON -?[\\d.]+ KHZ"},
    {"m56-remote-lan", 40, 239, 39, "SUBNETMASK: [\\d.]+"},
    // The level under its caption where the big level does not stand.
    {"m26-antenna", 196, 239, 19, "LEVEL"},
    {"m26-antenna", 196, 239, 26, "\\d+ dB\\?+V"},
    // The bandwidth page's tuning offset under the aid's caption and mark.
    {"m47-display-bandwidth-set-up-tuning-aid", 28, 100, 31, "-?[\\d.]+ KHZ"},
    // The receiver display's tuning aid: the offset after its caption, the
    // aid's mark under the caption (at the middle of its scale for no
    // offset); under the small panorama, the offset after its caption.
    {"m06-main-tuning-aid", 28, 130, 14, "TUNING -?[\\d.]+ KHZ"},
    {"m06-main-tuning-aid", 60, 0, 27, "", kTuningMark},
    {"m08-main-if-panorama-tuning-aid", 28, 130, 46, "TUNING -?[\\d.]+ KHZ"},
    {"m06-main-symbolic-tuning-aid", 28, 130, 14, "TUNING -?[\\d.]+ KHZ"},
};

TEST_F(ScreenGallery, EachValueStandsWithItsCaption) {
    for (const Caption& caption : kCaptions) {
        SCOPED_TRACE(caption.screen + " at " + std::to_string(caption.left) + "," + std::to_string(caption.top));
        const programs::testing::PanelPicture picture(frameOf(pictureOf(caption.screen)));
        if (caption.image != kNoImage) {
            EXPECT_TRUE(showsImage(picture, caption.image, caption.left, caption.top));
            continue;
        }
        const std::string row = picture.readRow(caption.left, caption.right, caption.top);
        EXPECT_TRUE(std::regex_match(row, std::regex(caption.reads))) << "reads \"" << row << "\"";
    }
}

// At the top of its scale the large panorama's squelch mark stands whole,
// its tip on the threshold's line and its top two rows above the graph.
// The small panorama's graph starts a row under the top strip's rule: its
// mark keeps to the graph's rows, cut, and nothing of it stands between
// the rule and the graph.
TEST_F(ScreenGallery, TheSquelchMarkAtTheTopOfAPanoramaStaysInThePanorama) {
    constexpr int kSquelchMark = 19;
    const programs::testing::PanelPicture large(frameOf(pictureOf("m40-display-if-panorama-squelch-at-top")));
    EXPECT_TRUE(showsImage(large, kSquelchMark, 163, 16));
    const programs::testing::PanelPicture small(frameOf(pictureOf("m08-main-if-panorama-squelch-at-top")));
    for (int x = 94; x <= 96; ++x) {
        EXPECT_FALSE(small.ink(x, 11)) << "column " << x;
        EXPECT_TRUE(small.ink(x, 12)) << "column " << x << ": the tip's row";
    }
    EXPECT_TRUE(small.ink(94, 13) && small.ink(95, 13) && !small.ink(96, 13) && small.ink(94, 14) && !small.ink(95, 14));
}

}  // namespace screen_gallery_test
