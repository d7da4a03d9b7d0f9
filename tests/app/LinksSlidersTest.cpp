/*
 * Loads small links and sliders files written to the temporary folder into a LinksSliders object
 * and checks its counts, matrices, set, menu flags and report lines. A cancelled choice or an
 * unreadable file must leave the kind being loaded empty, not as it was before.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/LinksSliders.h"
#include "core/EvekException.h"

namespace {

namespace fs = std::filesystem;

std::string writeFile(const std::string& name, const std::string& text) {
    const fs::path p = fs::temp_directory_path() / name;
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // its name is returned.
    std::ofstream(p) << text;
    return p.string();
}

TEST(LinksSliders, SlidersFileFillsTheSetAndTheMenuState) {
    vek::LinksSliders ls;
    std::vector<std::string> report;
    // The header gives 3 rows of 3 columns; the middle column holds the semilandmarks that go into
    // the set: 2, 3 and 300.
    const std::string fn = writeFile("vek_sliders.dxm", "\" sliders\n1 3 3 0\n1 2 3\n2 3 4\n5 300 6\n");
    ls.LoadSliders(fn, [&](const std::string& l) { report.push_back(l); });
    EXPECT_EQ(ls.nSliders, 3);
    EXPECT_TRUE(ls.SliderSet.test(2));
    EXPECT_TRUE(ls.SliderSet.test(3));
    EXPECT_TRUE(ls.SliderSet.test(44));  // 300 modulo 256
    EXPECT_EQ(ls.SliderSet.count(), 3u);
    EXPECT_TRUE(ls.SlideEnabled && ls.SlideChecked && ls.SlidersFileChecked && ls.SlidingOn());
    EXPECT_EQ(report, (std::vector<std::string>{"Sliding semilandmarks definitions read from file: " + fn,
                                                "  3 semilandmarks defined"}));
    EXPECT_EQ(ls.OtherLab(), "0 links, 3 sliders");

    ls.LoadSliders(std::nullopt, {});  // cancelled dialog
    EXPECT_EQ(ls.nSliders, 0);
    EXPECT_FALSE(ls.SlidersMx);
    EXPECT_TRUE(ls.SliderSet.none());
    EXPECT_FALSE(ls.SlideEnabled || ls.SlideChecked || ls.SlidersFileChecked || ls.SlidingOn());
    EXPECT_EQ(ls.OtherLab(), "0 links, 0 sliders");
    fs::remove(fn);
}

TEST(LinksSliders, UnreadableFileEndsAsACancel) {
    vek::LinksSliders ls;
    const std::string good = writeFile("vek_links.dxm", "\" links\n1 2 2 0\n1 2\n2 3\n");
    std::vector<std::string> report;
    ls.LoadLinks(good, [&](const std::string& l) { report.push_back(l); });
    EXPECT_EQ(ls.nLinks, 2);
    EXPECT_EQ(report.back(), "  2 links read");
    const std::string bad = writeFile("vek_links_bad.dxm", "\" links\n1 2 3 0\n1 2 3\n");
    try {
        // The header names 3 columns. The two links read from the good file must not survive the
        // failure.
        ls.LoadLinks(bad, {});
        FAIL() << "a three-column links file was accepted";
    } catch (const vek::EvekException& e) {
        EXPECT_STREQ(e.what(), "Links file must have just 2 columns - not 3.");
    }
    EXPECT_EQ(ls.nLinks, 0);
    EXPECT_FALSE(ls.LinksMx);
    EXPECT_THROW(ls.LoadSliders("/no/such/file.dxm", {}), vek::EvekException);
    EXPECT_EQ(ls.nSliders, 0);
    fs::remove(good);
    fs::remove(bad);
}

}  // namespace
