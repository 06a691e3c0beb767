// The build's font and image tables: the art of the fonts and images is
// checked as it is made into tables, and the type pages draw all of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"

namespace screen_art_test {

// The ending is kept together with the error text so that an expectation on either one can print
// what the program reported.
struct ArtRun {
    test_support::Ending ending;
    std::string errors;
};

// Runs the table program on the fonts folder and the image list under the given folder and lets it
// write tables.cpp beside them. The error file is read only after wait has returned, since before
// that the program may still be writing to it.
ArtRun runScreenArt(const std::filesystem::path& folder) {
    test_support::ChildProgram::Start start;
    start.arguments = {SCREEN_ART_PROGRAM, (folder / "fonts").string(), (folder / "images" / "images.txt").string(),
                       (folder / "tables.cpp").string()};
    start.errors = folder / "errors.txt";
    test_support::ChildProgram program(start);
    const test_support::Ending ending = program.wait();
    return {ending, test_support::readText(folder / "errors.txt")};
}

// Adds a blank column to every row of the glyph introduced by `label`.
void widenGlyph(const std::filesystem::path& file, const std::string& label) {
    std::string text = test_support::readText(file);
    // Finds the line break that ends the label's line. A missing label ends in npos as well,
    // because a search that starts at npos finds nothing, so the one assertion below covers both
    // cases.
    std::size_t at = text.find('\n', text.find(label));
    ASSERT_NE(at, std::string::npos);
    // At the top of each round the position is on the line break before a row, and a blank line or
    // the end of the text ends the glyph. The dot goes in before the row's own line break, so "##"
    // becomes "##.", and the increment steps back onto that line break.
    while (at + 1 < text.size() && text[at + 1] != '\n') {
        at = text.find('\n', at + 1);
        text.insert(at, ".");
        ++at;
    }
    std::ofstream(file) << text;
}

class ScreenArtTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests change these copies, never the art in the source tree. Without the recursive
        // option only files directly in the folder are copied.
        std::filesystem::copy(SCREEN_ART_FOLDER "/fonts", folder.path() / "fonts");
        std::filesystem::copy(SCREEN_ART_FOLDER "/images", folder.path() / "images");
    }
    const test_support::TemporaryFolder folder{"screen_art_test"};
};

TEST_F(ScreenArtTest, TheBuiltInArtMakesTables) {
    const ArtRun run = runScreenArt(folder.path());
    EXPECT_EQ(run.ending, test_support::exited(0)) << run.errors;
    EXPECT_NE(test_support::readText(folder.path() / "tables.cpp").find("kFontTable"), std::string::npos);
}

TEST_F(ScreenArtTest, AGlyphWiderThanItsCellIsRefused) {
    // Font 6 has cells of 6 columns and no spacing: a seventh column overflows.
    widenGlyph(folder.path() / "fonts" / "font6.txt", "glyph 0x41");
    const ArtRun run = runScreenArt(folder.path());
    EXPECT_EQ(run.ending, test_support::exited(1));
    EXPECT_NE(run.errors.find("font6.txt glyph 0x41: wider than the font's cell"), std::string::npos) << run.errors;
}

TEST_F(ScreenArtTest, AGlyphOfAnotherHeightAndAnImageOfAnotherSizeAreRefused) {
    std::string text = test_support::readText(folder.path() / "fonts" / "font1.txt");
    const std::size_t glyph = text.find("glyph 0x41");
    // Removes the first row of the glyph together with its line break. With the heading's line
    // break at 100 and the row's at 109, nine characters go, from 101 to 109.
    text.erase(text.find('\n', glyph) + 1, text.find('\n', text.find('\n', glyph) + 1) - text.find('\n', glyph));
    std::ofstream(folder.path() / "fonts" / "font1.txt") << text;
    ArtRun run = runScreenArt(folder.path());
    EXPECT_EQ(run.ending, test_support::exited(1));
    EXPECT_NE(run.errors.find("must have the font's height in rows"), std::string::npos) << run.errors;

    // Puts the intact font back so that the second run meets the image fault alone. Without
    // overwrite_existing the copy would throw, as the file is already there.
    std::filesystem::copy(SCREEN_ART_FOLDER "/fonts/font1.txt", folder.path() / "fonts" / "font1.txt",
                          std::filesystem::copy_options::overwrite_existing);
    std::string images = test_support::readText(folder.path() / "images" / "images.txt");
    // The 16 is the length of the searched text. Only the claim changes and the rows stay as they
    // were; if the heading is not found, replace throws and the test fails.
    images.replace(images.find("image 14 width 3"), 16, "image 14 width 4");
    std::ofstream(folder.path() / "images" / "images.txt") << images;
    run = runScreenArt(folder.path());
    EXPECT_EQ(run.ending, test_support::exited(1));
    EXPECT_NE(run.errors.find("image 14: has another width than it claims"), std::string::npos) << run.errors;
}

TEST(TypePagesTest, EveryFontPageAndBothImagePagesAreWritten) {
    const test_support::TemporaryFolder folder("type_pages_test");
    test_support::ChildProgram::Start start;
    start.arguments = {TYPEPAGES_PROGRAM, folder.path().string()};
    start.errors = folder.path() / "errors.txt";
    test_support::ChildProgram program(start);
    EXPECT_EQ(program.wait(), test_support::exited(0)) << test_support::readText(folder.path() / "errors.txt");
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        // The error file lies in the same folder, so only the extension tells the pages from it.
        if (entry.path().extension() == ".png") ++pages;
    }
    EXPECT_EQ(pages, 35);
}

}  // namespace screen_art_test
