/*
 * Runs the command line tool with whole argument lists and checks what comes out: exit code,
 * report text, error text and figure files. Nearly every test calls run(), where code 0 is
 * success, 1 a request that the data cannot meet and 2 a usage error. One test starts the built
 * program as a process instead. The fixture gives each test its own folder, and the figures are
 * read back from there as bytes or as images whose pixels are counted. Refused runs are also
 * checked for having written no figure.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "CliRun.h"
#include "cli/CliApp.h"
#include "core/Format.h"
#include "plot/qt/FigureWriter.h"

namespace {

namespace fs = std::filesystem;

QString example(const char* name) { return QString::fromStdString(std::string(VEK_EXAMPLES) + "/" + name); }

// Opened in binary mode so that files can be compared byte for byte. A file that cannot be opened
// gives an empty string.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The line of the report that starts with prefix, or "".
std::string lineStarting(const std::string& report, const std::string& prefix) {
    // rfind with position 0 can match only at the very start of a line, so "Energy = 1" is found
    // by "Energy = " but the same words further along a line are not. The first such line wins.
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return line;
    return {};
}

// Gives each test an empty folder and removes it afterwards. The process id and the test name are
// both part of the folder's name, so tests running at the same time in separate processes do not
// touch each other's files.
class CliFigures : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vek_cli_figures_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run with the same process id may have left, since
        // many tests check that a file does not exist.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    QString path(const std::string& name) const { return QString::fromStdString((dir_ / name).string()); }
    fs::path dir_;
};

// The same spline grid is written in four formats, and each is checked in the way its format
// allows: by elements in the SVG text, by page objects in the PDF and by pixel size in the two
// image formats.
TEST_F(CliFigures, SplineGridInEveryFormat) {
    for (const char* ext : {"svg", "png", "pdf", "bmp"}) {
        SCOPED_TRACE(ext);
        const QString file = path(std::string("out/grid.") + ext);  // the folder is made for it
        CliRun r = run({"--data", example("fish.vek"), "--compute-reference", "--spline", "0:3", "--plot",
                        "spline:0:3", "--figure", file, "--scale-factor", "3", "--report", "-"});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string bytes = readAll(file.toStdString());
        ASSERT_FALSE(bytes.empty());
        if (std::string(ext) == "svg") {
            EXPECT_NE(bytes.find("<svg"), std::string::npos);
            // One polyline per grid line at least: 10 across the longer side and 2 or more across the other.
            EXPECT_GE(count(bytes, "<polyline"), 12u);
        } else if (std::string(ext) == "pdf") {
            EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
            // The character after "/Page" is part of the search so that the page tree's "/Type
            // /Pages" is not counted. The three spellings together must give exactly one page.
            EXPECT_EQ(count(bytes, "/Type /Page\n") + count(bytes, "/Type /Page\r") + count(bytes, "/Type /Page "),
                      1u);
        } else {
            // The default figure size, exactly.
            const QImage image(file);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), QSize(1000, 800));
        }
        // The window's report lines, the energy line of --spline and the label of the figure.
        EXPECT_EQ(count(r.out, "Reference = 0, target = 3"), 2u) << r.out;
        const std::string label = lineStarting(r.out, "Energy = ");
        // The two escaped bytes are the UTF-8 form of a superscript two, so the label must contain
        // "d² = ".
        EXPECT_NE(label.find("d\xC2\xB2 = "), std::string::npos) << r.out;
    }
}

TEST_F(CliFigures, EveryPlotKindReportsItsLabels) {
    const QStringList common = {"--data", example("fish.vek"), "--compute-reference", "--links",
                                example("fish-links.dxm"), "--show-links", "--sort-by", "energy", "--report", "-"};
    // Each --plot is paired with the --figure that follows it, so one run writes four figures. The
    // size is given once, after all of them, and must still hold for the first, as the check of
    // ref.png shows.
    CliRun r = run(common + QStringList{"--plot", "specimen:0", "--figure", path("ref.png"), "--plot",
                                        "partial-warp:0:2:1", "--figure", path("pw.svg"), "--plot",
                                        "partial-warp:0:2:non-affine", "--figure", path("na.png"), "--plot",
                                        "principal-warp:2", "--figure", path("prin.pdf"), "--figure-size", "400x300"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* f : {"ref.png", "pw.svg", "na.png", "prin.pdf"}) EXPECT_TRUE(fs::exists(dir_ / f)) << f;
    EXPECT_EQ(QImage(path("ref.png")).size(), QSize(400, 300));
    // The partial warp of largest energy: its energy, magnitude and eigenvalue labels.
    EXPECT_NE(r.out.find("Reference = 0, target = 2"), std::string::npos);
    EXPECT_FALSE(lineStarting(r.out, "Magnitude = ").empty()) << r.out;
    EXPECT_NE(r.out.find("All partial warps"), std::string::npos);
    EXPECT_NE(r.out.find("Contribution of each partial warp:"), std::string::npos);
    // The principal warp's eigenvalue label follows the eigenvalue table.
    EXPECT_FALSE(lineStarting(r.out, "[2] = ").empty()) << r.out;

    // Vector mode: the energy label has no distance part.
    CliRun v = run({"--data", example("fish.vek"), "--compute-reference", "--vectors", "--plot", "spline:0:1",
                    "--figure", path("vectors.svg"), "--report", "-"});
    ASSERT_EQ(v.code, 0) << v.err;
    const std::string label = lineStarting(v.out, "Energy = ");
    ASSERT_FALSE(label.empty()) << v.out;
    // The label must be there, as asserted above, but without the "d²" that the grid figure's
    // label has.
    EXPECT_EQ(label.find("d\xC2\xB2"), std::string::npos) << label;
}

TEST_F(CliFigures, EachFigureMayChooseItsOwnFormFactorAndLinks) {
    // One run draws a grid and exaggerated arrows of the same spline; a second
    // run with the opposite defaults and the opposite choices draws the same.
    const QStringList fish = {"--data", example("fish.vek"), "--compute-reference", "--links",
                              example("fish-links.dxm"), "--report", "-"};
    // This run keeps the defaults for the grid and spells out the choices for the arrows.
    CliRun a = run(fish + QStringList{"--plot", "spline:0:1", "--figure", path("grid.png"), "--plot",
                                      "spline:0:1:vectors:factor=3:links", "--figure", path("arrows.png")});
    // Here the defaults are vectors, factor 3 and links, so the grid has to switch off all three,
    // while the arrows need no choices. Each figure must match its counterpart in the first run.
    CliRun b = run(fish + QStringList{"--vectors", "--scale-factor", "3", "--show-links", "--plot",
                                      "spline:0:1:grid:factor=1:no-links", "--figure", path("grid-b.png"), "--plot",
                                      "spline:0:1", "--figure", path("arrows-b.png")});
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    // Whole files are compared, so equal drawings must also be encoded to the same bytes.
    EXPECT_EQ(readAll(dir_ / "grid.png"), readAll(dir_ / "grid-b.png"));
    EXPECT_EQ(readAll(dir_ / "arrows.png"), readAll(dir_ / "arrows-b.png"));
    // Rules out that the choices were ignored everywhere, which would make the two pairs above
    // equal as well.
    EXPECT_NE(readAll(dir_ / "grid.png"), readAll(dir_ / "arrows.png"));
    // The grid's energy line has the distance part, the arrows' has not.
    EXPECT_EQ(count(a.out, "d\xC2\xB2 ="), 1u) << a.out;
    // With the check above, both runs have exactly one such label: the one that belongs to the
    // grid.
    EXPECT_EQ(count(a.out, "d\xC2\xB2 ="), count(b.out, "d\xC2\xB2 ="));

    struct Bad {
        const char* plot;
        const char* message;
    };
    // Each row breaks one rule: an unknown word, a choice that the plot kind does not take, or a
    // number out of range, such as factor 0 where it must be positive and scale 2 where 1 is the
    // most. The message has to name the rule.
    for (const Bad& c : {Bad{"spline:0:1:sideways", "unknown figure choice \"sideways\""},
                         Bad{"specimen:1:vectors", "a specimen takes links or no-links"},
                         Bad{"spline:0:1:factor=0", "factor= takes a positive number"},
                         Bad{"principal-warp:1:scale=2", "scale= takes a number from 0 to 1"},
                         Bad{"principal-warp:1:factor=2", "a principal warp takes"}}) {
        CliRun r = run(fish + QStringList{"--plot", c.plot, "--figure", path("bad.png")});
        EXPECT_EQ(r.code, 2) << c.plot;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "bad.png"));
    }
}

TEST_F(CliFigures, PlotOptionsFileOverridesTheDefaultsAndIsLeftAlone) {
    const fs::path options = dir_ / "options.ini";
    const std::string text = "[PlotSpecimensOp]\nBackgroundColor=255\nxMargin=20\n";
    // The stream is a temporary that is closed at the end of the statement, so the text is on disk
    // before the run reads it.
    std::ofstream(options) << text;
    CliRun r = run({"--data", example("fish.vek"), "--compute-reference", "--plot-options",
                    QString::fromStdString(options.string()), "--plot", "specimen:1", "--figure", path("red.png")});
    ASSERT_EQ(r.code, 0) << r.err;
    const QImage image(path("red.png"));
    ASSERT_FALSE(image.isNull());
    // Colours hold red in the low byte: 255 is red.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() - 3), QColor(255, 0, 0));
    // The program must not write defaults or reformatted keys back into a file it was only given
    // to read.
    EXPECT_EQ(readAll(options), text);
}

// A plot options file is checked before any work: a refused one is a usage
// error, and nothing is written.
TEST_F(CliFigures, RefusedPlotOptionsFileStopsTheRunBeforeAnyWork) {
    // The arguments ask for a report file as well as a figure. The absence of both afterwards
    // shows that the run stopped before the computation and not just before the drawing.
    const QStringList fish = {"--data", example("fish.vek"), "--compute-reference", "--spline", "0:1",
                              "--report", path("report.txt"), "--plot", "spline:0:1", "--figure", path("f.png")};
    std::ofstream(dir_ / "bad.ini") << "[PlotSplineOp]\nnX=20\nnx2=4\n";
    std::ofstream(dir_ / "range.ini") << "[PlotPrinWarpsOp]\nnY=100000\n";
    // A folder with the name of an options file: it exists, so it needs a message of its own and
    // not "not found".
    fs::create_directories(dir_ / "folder.ini");
    struct Case {
        std::string file;
        std::vector<std::string> message;
    };
    const Case cases[] = {
        {"none.ini", {"Plot options file not found", "none.ini"}},
        {"folder.ini", {"folder.ini", "is a folder"}},
        {"bad.ini", {"bad.ini", "line 3", "[PlotSplineOp]", "\"nx2\"", "did you mean \"nX\"?"}},
        {"range.ini", {"range.ini", "line 2", "[PlotPrinWarpsOp]", "nY", "outside 2..100"}},
        {std::string(VEK_EXAMPLES) + "/fish.vek", {"fish.vek", "line 1", "plot options file?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Names starting with a slash are used as they are, which lets the last case point at an
        // example data file; the others lie in the test's folder.
        const QString file = c.file.front() == '/' ? QString::fromStdString(c.file) : path(c.file);
        CliRun r = run(fish + QStringList{"--plot-options", file});
        EXPECT_EQ(r.code, 2) << r.err;
        for (const std::string& m : c.message) EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "f.png"));
        EXPECT_FALSE(fs::exists(dir_ / "report.txt"));
    }
    // A section given twice is only a warning.
    std::ofstream(dir_ / "twice.ini") << "[PlotSplineOp]\nnX=20\n[PlotSplineOp]\nnY=20\n";
    CliRun r = run(fish + QStringList{"--plot-options", path("twice.ini")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("Warning: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    // The loop above has shown that f.png did not exist after any refused run, so it can only come
    // from this one.
    EXPECT_TRUE(fs::exists(dir_ / "f.png"));
}

TEST_F(CliFigures, PaperStyleAndItsFileDrawTheSameAndDifferFromTheScreenStyle) {
    const QStringList args = {"--data", example("fish.vek"), "--compute-reference", "--links",
                              example("fish-links.dxm"), "--show-links", "--figure-size", "500x400"};
    // Runs the same spline plot with extra options and returns the picture read back. If no
    // picture was written the result is a null image, which the checks for null below catch before
    // images are compared.
    auto draw = [&](const QStringList& more, const char* name) {
        CliRun r = run(args + more + QStringList{"--plot", "spline:0:3", "--figure", path(name)});
        EXPECT_EQ(r.code, 0) << r.err;
        return QImage(path(name));
    };
    const QImage screen = draw({}, "screen.png");
    const QImage screenNamed = draw({"--style", "screen"}, "screen2.png");
    const QImage paper = draw({"--style", "paper"}, "paper.png");
    const QImage paperFile = draw({"--plot-options", example("paper.ini")}, "paperfile.png");
    ASSERT_FALSE(screen.isNull());
    ASSERT_FALSE(paper.isNull());
    // Naming the screen style must change nothing, as it is the default.
    EXPECT_EQ(screen, screenNamed);
    EXPECT_NE(screen, paper);
    // The example file paper.ini holds the same settings as the built-in paper style. A change to
    // one needs the same change to the other, or this comparison fails.
    EXPECT_EQ(paper, paperFile);
    // The paper style's links are grey, and no pixel is the screen style's red.
    int grey = 0, red = 0;
    for (int y = 0; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x) {
            // Each comparison adds 1 for an exact match only. Pixels at the edge of a line,
            // blended with the background, do not count, so the threshold below rests on fully
            // coloured ones.
            grey += paper.pixelColor(x, y) == QColor(0x80, 0x80, 0x80);
            red += paper.pixelColor(x, y) == QColor(255, 0, 0);
        }
    EXPECT_GT(grey, 100);
    EXPECT_EQ(red, 0);
    // The file overrides the style key by key.
    std::ofstream(dir_ / "grid.ini") << "[PlotSplineOp]\nCurveColor=#FF0000\n";
    // The paper style alone gave no red pixel, so any red here comes from the file's CurveColor,
    // applied on top of the style.
    const QImage redLinks = draw({"--style", "paper", "--plot-options", path("grid.ini")}, "red.png");
    int redAfter = 0;
    for (int y = 0; y < redLinks.height(); ++y)
        for (int x = 0; x < redLinks.width(); ++x) redAfter += redLinks.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_GT(redAfter, 100);

    // An unknown style name is a usage error that lists the valid ones; it does not fall back to
    // the default.
    CliRun bad = run(args + QStringList{"--style", "print", "--plot", "spline:0:3", "--figure", path("x.png")});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("--style takes screen or paper"), std::string::npos) << bad.err;
}

// The program itself: --style reaches the options although the GUI
// application object has an option of that name.
TEST_F(CliFigures, TheProgramTakesItsStyleOption) {
    // Starts the built binary and waits up to a minute for it. Both calls differ only in the style
    // and in the name of the output file.
    auto runProgram = [&](const QString& style, const char* name) {
        QProcess p;
        p.start(VEK_CLI_BINARY, {"--data", example("fish.vek"), "--compute-reference", "--style", style,
                                  "--figure-size", "300x200", "--plot", "specimen:0", "--figure", path(name)});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QImage(path(name));
    };
    const QImage screen = runProgram("screen", "screen.png");
    const QImage paper = runProgram("paper", "paper.png");
    ASSERT_FALSE(screen.isNull());
    // If the application object had taken the option away, both runs would have used the default
    // style and the pictures would be equal.
    EXPECT_NE(screen, paper);
}

// Follows a picture named in the data files into the figures. One plain colour makes it easy to
// measure: the share of exactly blue pixels tells whether the picture was drawn and roughly how
// much of the figure it covers.
TEST_F(CliFigures, PicturesUnderSpecimenAndSplineFigures) {
    // A blue picture; landmarks in its pixels. The second specimen names a picture that does not exist.
    QImage blue(100, 80, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    ASSERT_TRUE(blue.save(path("pic.png")));
    std::ofstream(dir_ / "ref.vek") << "LM=5\n10 10\n90 10\n90 70\n10 70\n50 40\nIMAGE=pic.png\n";
    std::ofstream(dir_ / "data.vek") << "LM=5\n10 10\n90 12\n88 70\n10 70\n52 40\nIMAGE=pic.png\n"
                                        "LM=5\n12 10\n90 10\n90 72\n10 68\n48 42\nIMAGE=none.png\n";
    // Turns pictures on for both plot kinds; the two sections spell the switch differently, as
    // True and as 1.
    std::ofstream(dir_ / "options.ini") << "[PlotSpecimensOp]\nImage=True\n[PlotSplineOp]\nImage=1\n";
    // Specimen 1 has a picture and specimen 2 names one that does not exist. The spline from 1 to
    // 2 must still show blue, so its picture cannot be that of its target. The spline from 1 to
    // itself covers a warp that moves nothing.
    CliRun r = run({"--reference", path("ref.vek"), "--data", path("data.vek"), "--plot-options", path("options.ini"),
                    "--plot", "specimen:0", "--figure", path("ref.png"), "--plot", "spline:1:2", "--figure",
                    path("warped.png"), "--plot", "spline:1:1", "--figure", path("same.png"), "--plot", "specimen:2",
                    "--figure", path("missing.png")});
    ASSERT_EQ(r.code, 0) << r.err;
    // An image that could not be read gives -1, which fails both the "greater than" checks and the
    // check for exactly 0, and avoids a division by zero.
    auto blueShare = [this](const char* name) {
        const QImage image(path(name));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == QColor(0, 0, 255);
        return image.isNull() ? -1.0 : static_cast<double>(n) / (image.width() * image.height());
    };
    // The picture fills the data rectangle, stretched or warped; the margins and marks are not blue.
    EXPECT_GT(blueShare("ref.png"), 0.8);
    EXPECT_GT(blueShare("warped.png"), 0.5);
    EXPECT_GT(blueShare("same.png"), 0.5);
    // A picture that cannot be read: the figure without it, and a notice naming the file.
    EXPECT_EQ(blueShare("missing.png"), 0.0);
    EXPECT_NE(r.err.find("none.png"), std::string::npos) << r.err;

    // A figure written over a picture the forms name is refused: it is an input.
    const std::string before = readAll((dir_ / "pic.png").string());
    // The data files name the picture simply as pic.png while the command gives its full path, so
    // the refusal depends on both being recognised as the same file.
    CliRun over = run({"--reference", path("ref.vek"), "--data", path("data.vek"), "--plot", "specimen:1", "--figure",
                       path("pic.png")});
    EXPECT_EQ(over.code, 2);
    EXPECT_NE(over.err.find("is the picture of the reference"), std::string::npos) << over.err;
    EXPECT_EQ(readAll((dir_ / "pic.png").string()), before);
}

// Draws every plot kind in two shapes and at two resolutions, then walks through all the pixels:
// the outermost two rows and columns must be pure white, and the inside must not be empty.
TEST_F(CliFigures, NothingDrawnReachesTheBorderOfAnyFigure) {
    // Labels on, large dots, thick pens, long arrowheads: all must stay
    // inside the figure's margins, which are background.
    const fs::path options = dir_ / "options.ini";
    // These keys are shared by all four sections; the sections with a grid also get a thick grid
    // pen, and the spline section a long arrowhead.
    const char* keys = "LabelPoints=1\nLabelSize=12\nRadius=5\nCurveWidth=2\n";
    std::ofstream(options) << "[PlotSpecimensOp]\n" << keys << "[PlotSplineOp]\n" << keys
                           << "GridWidth=2\nMaxArrowProp=0.08\n[PlotPartialWarpsOp]\n" << keys
                           << "GridWidth=2\n[PlotPrinWarpsOp]\n" << keys << "GridWidth=2\n";
    const QStringList common = {"--data", example("fish.vek"), "--compute-reference", "--links",
                                example("fish-links.dxm"), "--show-links", "--plot-options",
                                QString::fromStdString(options.string())};
    const struct {
        const char* name;
        QStringList args;
    } cases[] = {
        {"specimen", {"--plot", "specimen:1"}},
        {"spline grid", {"--plot", "spline:0:3", "--scale-factor", "3"}},
        {"spline vectors", {"--plot", "spline:0:3", "--scale-factor", "3", "--vectors"}},
        {"partial warp", {"--plot", "partial-warp:0:2:1"}},
        {"partial warp vectors", {"--plot", "partial-warp:0:2:1", "--vectors"}},
        {"principal warp", {"--plot", "principal-warp:1"}},
        {"principal warp vectors", {"--plot", "principal-warp:1", "--vectors"}},
    };
    // Seven plots, two sizes and two resolutions make 28 runs, each of which overwrites the same
    // file.
    for (const auto& c : cases)
        for (const char* size : {"600x400", "300x500"})
            for (const char* dpi : {"96", "300"}) {
                SCOPED_TRACE(std::string(c.name) + " " + size + " at " + dpi);
                const QString file = path("figure.png");
                CliRun r = run(common + c.args + QStringList{"--figure", file, "--figure-size", size, "--dpi", dpi});
                ASSERT_EQ(r.code, 0) << r.err;
                const QImage image(file);
                ASSERT_FALSE(image.isNull());
                int drawn = 0;
                const QColor white(Qt::white);
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) {
                        // For a width of 600 these are the columns 0, 1, 598 and 599, and likewise
                        // for the rows.
                        const bool border = x < 2 || y < 2 || x >= image.width() - 2 || y >= image.height() - 2;
                        if (border)
                            EXPECT_EQ(image.pixelColor(x, y), white) << x << ", " << y;
                        else
                            drawn += image.pixelColor(x, y) != white;
                        // Leaves the whole test at the first border pixel that is not white, so
                        // that one figure drawn too large does not report thousands of failures.
                        if (border && image.pixelColor(x, y) != white) return;
                    }
                // A blank figure would have a clean border too, so some drawing has to be found
                // inside it.
                EXPECT_GT(drawn, 100);
            }
}

// The size is given in pixels and the resolution only says how many of them make an inch. The PNG
// keeps its 720 x 480 pixels and the SVG its view box at either resolution, while the PDF page
// shrinks as the resolution rises.
TEST_F(CliFigures, FigureSizeAndResolutionInEveryFormat) {
    const QStringList fish = {"--data", example("fish.vek"), "--compute-reference", "--plot", "spline:0:1"};
    for (const char* dpi : {"96", "300"}) {
        SCOPED_TRACE(dpi);
        CliRun r = run(fish + QStringList{"--figure", path("f.png"), "--plot", "spline:0:1", "--figure", path("f.svg"),
                                          "--plot", "spline:0:1", "--figure", path("f.pdf"), "--figure-size",
                                          "720x480", "--dpi", dpi});
        ASSERT_EQ(r.code, 0) << r.err;
        const QImage png(path("f.png"));
        EXPECT_EQ(png.size(), QSize(720, 480));
        // The image stores dots per metre as a whole number, and an inch is 0.0254 m. For 96 dpi
        // that is 3780, which converts back to about 96.01, hence the tolerance.
        EXPECT_NEAR(png.dotsPerMeterX() * 0.0254, std::stod(dpi), 0.5);
        EXPECT_NE(readAll((dir_ / "f.svg").string()).find("viewBox=\"0 0 720 480\""), std::string::npos);
        // A page of 720 x 480 pixels at dpi an inch (in points, 72 / dpi of
        // that) over the caption band, which grows with the resolution.
        const double d = std::stod(dpi);
        const std::string pdf = readAll((dir_ / "f.pdf").string());
        // The page width in points is 720 * 72 / dpi, rounded: 540 at 96 dpi, and 172.8 rounded to
        // 173 at 300 dpi.
        const std::string box = "/MediaBox [0 0 " + std::to_string(std::lround(720 * 72 / d)) + ".000000 ";
        const std::size_t at = pdf.find(box);
        ASSERT_NE(at, std::string::npos) << pdf.substr(0, 2000);
        // Page sizes go in whole points. The caption, "Spline from 0 (the
        // consensus) to 1 (fish01)" in 14 points, takes one line of a page 7.5
        // inches wide (96 dpi) and three of one 2.4 inches wide (300 dpi, 1.7
        // inches inside its insets), whose band holds them all.
        const int lines = d == 96 ? 1 : 3;
        // The resolution cancels out for the band, which adds 0.75 point per unit of
        // CaptionBandHeight at either setting. The figure's own part is 360 points at 96 dpi and
        // 115.2 at 300. stod() reads the height that follows the width and stops at the first
        // character after the number.
        EXPECT_NEAR(std::stod(pdf.substr(at + box.size(), 12)), (480 + vek::CaptionBandHeight(lines) * d / 96) * 72 / d,
                    0.5);
    }
}

// Refused are numbers too small or too large, a fraction, a word and an empty value. None of them
// is rounded or replaced by a default.
TEST_F(CliFigures, BadResolutionIsAUsageError) {
    for (const char* dpi : {"0", "23", "1201", "96.5", "many", ""}) {
        SCOPED_TRACE(dpi);
        CliRun r = run({"--data", example("fish.vek"), "--plot", "specimen:1", "--figure", path("f.png"), "--dpi", dpi});
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("--dpi takes"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "f.png"));
    }
    // Giving the option twice is an error in itself, even though both values are valid; the last
    // one does not simply win.
    CliRun twice = run({"--data", example("fish.vek"), "--dpi", "96", "--dpi", "300"});
    EXPECT_EQ(twice.code, 2);
    EXPECT_NE(twice.err.find("--dpi is given more than once"), std::string::npos) << twice.err;
}

// These requests are well formed but do not fit the data, so the code is 1 and not the 2 of a
// usage error. With 17 warps, numbered from 1, the number 18 is the first past the end, and a
// partial warp from form 2 to itself has nothing to show.
TEST_F(CliFigures, FailuresWriteNoFigure) {
    const QStringList fish = {"--data", example("fish.vek"), "--compute-reference"};
    struct Case {
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {{"--plot", "partial-warp:0:1:18", "--figure", path("f.png")}, "the partial warps are numbered 1 to 17"},
        {{"--plot", "partial-warp:2:2:affine", "--figure", path("f.png")}, "two different forms"},
        {{"--plot", "principal-warp:18", "--figure", path("f.png")}, "the reference has warps 1 to 17"},
    };
    for (const Case& c : cases) {
        CliRun r = run(fish + c.args);
        EXPECT_EQ(r.code, 1) << c.args.join(' ').toStdString();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "f.png"));
    }
}

}  // namespace
