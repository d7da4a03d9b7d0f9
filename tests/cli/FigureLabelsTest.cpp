// The point labels of the example data's figures overlap nothing: the
// scatters of the scores vekwarp-cli exports, and the landmark numbers of
// the fish, each drawn as the figures draw them (the fonts measured as the
// figure files measure them), on screen and at 300 dpi, in both styles.
#include <gtest/gtest.h>

#include <map>

#include "../plot/LabelOverlaps.h"
#include "CliRun.h"
#include "core/TextReader.h"
#include "io/LandmarkReader.h"
#include "plot/DrawingPrimitives.h"
#include "plot/ScatterPlot.h"
#include "plot/SpecimenPlot.h"
#include "plot/qt/QtCanvas.h"

namespace vek {
namespace {

// Two tests draw the example data into a RecordingCanvas and then compare the boxes of the
// recorded labels with the boxes of the dots. The scatter test takes its points from the score
// table the command line exports and passes them through drawScatter in each style and scale. The
// landmark test reads the fish file directly and draws its first specimen at two widths. In both,
// the dots are mapped after the drawing call with the same options object, so they follow the
// options as the drawing left them.
QString example(const char* name) { return QString::fromStdString(std::string(VEK_EXAMPLES) + "/" + name); }

struct Scores {
    std::vector<Tcoords> points;
    std::vector<std::string> ids;
};

// Columns x and y of the table vekwarp-cli writes with --export-rw-scores.
Scores exportedScores(const QStringList& data, const char* x, const char* y, const test::Folder& dir) {
    // Every call writes the same scores.csv in dir, so the table must be read before the next run
    // replaces it.
    const CliRun r = run(data + QStringList{"--relative-warps", "--export-rw-scores", dir("scores.csv")});
    // EXPECT and not ASSERT: GoogleTest's ASSERT macros return without a value, which a function
    // returning Scores cannot do.
    EXPECT_EQ(r.code, 0) << r.err;
    const CsvTable t = test::ReadCsvFile(dir("scores.csv"));
    Scores s;
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        // Point and id are pushed in the same pass, so index i means the same specimen in both
        // vectors.
        s.points.push_back({t.Number(i, t.Column(x)), t.Number(i, t.Column(y))});
        s.ids.push_back(t.rows[i][t.Column("id")]);
    }
    return s;
}

struct Drawn {
    test::OverlapCount overlaps;
    int labels = 0, shown = 0;
};

// The options come by value, so switching the labels on here leaves the caller's set unchanged.
Drawn drawScatter(const ScatterPlotInput& in, TOptions op, double scale, int width, int height) {
    RecordingCanvas c;
    // Scale and text measure are set before drawing, because the labels are placed and recorded
    // during DrawScatter.
    c.SetDeviceScale(scale);
    c.SetTextMeasure(QtTextExtent);
    op.LabelPoints = true;
    DrawScatter(c, in, op, width, height);
    std::vector<Ticoords> pixels;
    for (const Tcoords& p : in.points) pixels.push_back(MapPoint(op, p.x, p.y));
    const std::vector<test::LabelBox> labels = test::LabelBoxes(c, in.labels);
    Drawn d;
    d.overlaps = test::CountOverlaps(labels, test::DotBoxes(pixels, DotRadius(c, op)));
    d.labels = static_cast<int>(in.labels.size());
    d.shown = static_cast<int>(labels.size());
    return d;
}

TEST(FigureLabels, TheExamplesScattersHaveNoLabelOnAnotherOrOnADot) {
    const test::Folder dir("figure_labels");
    // The fish of two lakes in their groups, with ellipses; the thirty fish.
    std::map<std::string, int> lakeOf;
    {
        TextReader f = TextReader::FromFile(example("fish-lakes-groups.csv").toStdString());
        const CsvTable groups = ReadCsvTable(f);
        // Group numbers index groupNames below: lakeA is 0, and any other lake name counts as 1.
        for (const auto& row : groups.rows) lakeOf[row[groups.Column("id")]] = row[groups.Column("lake")] == "lakeA" ? 0 : 1;
    }
    struct Case {
        std::string name;
        ScatterPlotInput in;
    };
    std::vector<Case> cases;
    {
        const Scores s = exportedScores({"--data", example("fish-lakes.vek"), "--alpha", "0"}, "rw1", "rw2", dir);
        Case c;
        c.name = "lakes, PC1 and PC2";
        c.in.points = s.points;
        c.in.labels = s.ids;
        // at() throws for an id without a row in the groups file, where operator[] would quietly
        // put it in group 0.
        for (const std::string& id : s.ids) c.in.group.push_back(lakeOf.at(id));
        c.in.groupNames = {"lakeA", "lakeB"};
        c.in.ellipses = true;
        cases.push_back(c);
    }
    for (const char* alpha : {"0", "1"}) {
        const Scores s = exportedScores({"--data", example("fish.vek"), "--alpha", alpha}, "rw1", "rw2", dir);
        Case c;
        c.name = alpha[0] == '0' ? "fish, PC1 and PC2" : "fish, RW1 and RW2";
        c.in.points = s.points;
        c.in.labels = s.ids;
        cases.push_back(c);
    }
    int total = 0;
    for (const Case& c : cases)
        for (const bool paper : {false, true})
            for (const double scale : {1.0, 300.0 / 96.0}) {
                SCOPED_TRACE(testing::Message() << c.name << (paper ? ", paper" : ", screen") << " at scale " << scale);
                const TOptions op = (paper ? PaperStyleSet() : PlotOptionsSet()).PlotSpecimensOp;
                // The canvas grows with the scale: 300/96 is 3.125, so 1000 by 800 becomes 3125 by
                // 2500 pixels.
                const int w = static_cast<int>(1000 * scale), h = static_cast<int>(800 * scale);
                const Drawn d = drawScatter(c.in, op, scale, w, h);
                EXPECT_EQ(d.overlaps.Total(), 0) << test::Joined(d.overlaps.which);
                // Most names find a place; in the dense middle of the lakes some are left out.
                EXPECT_GE(d.shown, 0.7 * d.labels) << d.shown << " of " << d.labels;
                total += d.labels;
            }
    // A case without labels would pass both checks above, as 0 >= 0.7 * 0 holds; this fails if no
    // case had any.
    EXPECT_GT(total, 0);
}

TEST(FigureLabels, TheFishsLandmarkNumbersOverlapNothing) {
    // The head profile's eight semilandmarks lie close together.
    std::unique_ptr<TdataList> fish;
    TextReader f = TextReader::FromFile(example("fish.vek").toStdString());
    // The specimen is dereferenced below, so a failed read has to end the test here.
    ASSERT_TRUE(ReadLandmarkFile(f, fish, NoProgress()));
    std::vector<std::string> numbers;
    for (int i = 1; i <= 20; ++i) numbers.push_back(std::to_string(i));
    for (const bool paper : {false, true})
        for (const int size : {300, 1000}) {
            SCOPED_TRACE(testing::Message() << (paper ? "paper" : "screen") << ", " << size << " pixels wide");
            TOptions op = (paper ? PaperStyleSet() : PlotOptionsSet()).PlotSpecimensOp;
            op.LabelPoints = true;
            SpecimenPlotInput in;
            // A pointer into the list fish owns, which must outlive the drawing and the mapping.
            in.specimen = &(*fish)[0];
            RecordingCanvas c;
            c.SetTextMeasure(QtTextExtent);
            const Ticoords ext = DrawSpecimen(c, in, op, size, size * 4 / 5);
            std::vector<Ticoords> pixels;
            // Landmarks count from 1, like the numbers drawn beside them.
            for (int i = 1; i <= in.specimen->nLM(); ++i)
                pixels.push_back(MapPoint(op, in.specimen->GetXY(i).x, in.specimen->GetXY(i).y));
            const std::vector<test::LabelBox> labels = test::LabelBoxes(c, numbers);
            // Margins round up to whole pixels, which keeps the area inside the true margins: 10.2
            // would give 11.
            const int mx = static_cast<int>(std::ceil(op.xMargin)), my = static_cast<int>(std::ceil(op.yMargin));
            const PixelBox area{mx, my, ext.x - mx, ext.y - my};
            const test::OverlapCount n = test::CountOverlaps(labels, test::DotBoxes(pixels, DotRadius(c, op)), &area);
            EXPECT_EQ(n.Total(), 0) << test::Joined(n.which);
            // At least 16 of the 20 numbers must be drawn, so leaving labels out cannot be what
            // avoids the overlaps.
            EXPECT_GE(labels.size(), 16u);
        }
}

}  // namespace
}  // namespace vek
