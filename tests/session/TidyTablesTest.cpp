// Tidy tables read back with the project's own CSV reader and compared with
// the results in memory, in each way the reference can come about.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "analysis/BendingEnergy.h"
#include "analysis/Comparisons.h"
#include "analysis/PartialWarps.h"
#include "analysis/Superimpose.h"
#include "core/EvekException.h"
#include "SessionTestSupport.h"
#include "session/SplineComputation.h"
#include "session/TidyTables.h"
#include "core/TextReader.h"
#include "io/CsvTable.h"
#include "io/LandmarkReader.h"

namespace {

namespace fs = std::filesystem;

std::string example(const char* name) { return std::string(VEK_EXAMPLES) + "/" + name; }

vek::CsvTable readBack(const std::string& file) {
    vek::TextReader f = vek::TextReader::FromFile(file);
    return vek::ReadCsvTable(f);
}

// One way in which the reference comes about. The name becomes part of the test's name, for which
// GoogleTest takes letters, digits and underscores only.
struct Mode {
    const char* name;
    bool consensus;
    bool useAligned;
};

// Loads the fish in the given mode and runs the comparisons and the weights, so that the test body
// only has to export tables and compare them with the state.
class TidyTablesTest : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vek_tidy_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        const Mode m = GetParam();
        // Set before the commands, since the load and the comparisons act on them. The matrices
        // and the aligned list are asked for because the test reads them back from the state.
        s.options.computeReference = m.consensus;
        s.options.useAlignedData = m.useAligned;
        s.options.distanceMatrices = true;
        s.options.keepAlignedList = true;
        s.flow.Start();
        if (!m.consensus) {
            // Without a consensus the reference must be there before the data are loaded. A fatal
            // failure in SetUp keeps the test body from running.
            ASSERT_TRUE(s.flow.ReferenceCommand(example("fish-reference.vek")));
        }
        ASSERT_TRUE(s.flow.DataCommand(example("fish.vek")));
        vek::RunComparisons(s.state, s.options, s.ui);
        vek::RunWeights(s.state, s.ui);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string file(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
    vek::test::Session<> s;
    // A read-only view of the state: the exports and checks made through it cannot change what
    // they are compared with.
    const vek::SessionState& ws = s.state;
};

TEST_P(TidyTablesTest, TablesReadBackToTheResultsInMemory) {
    const vek::TdataList& list = *ws.DataList;
    const int nSpec = list.Count(), n = ws.nLM;

    vek::ExportAligned(ws, file("aligned.csv"));
    const vek::CsvTable aligned = readBack(file("aligned.csv"));
    ASSERT_EQ(aligned.rows.size(), static_cast<std::size_t>(nSpec));
    // Index and ID, then an x and a y for each landmark.
    ASSERT_EQ(aligned.names.size(), static_cast<std::size_t>(2 + 2 * n));
    EXPECT_EQ(aligned.names.back(), "y" + std::to_string(n));
    for (int k = 0; k < nSpec; ++k) {
        const std::size_t row = static_cast<std::size_t>(k);
        // The table counts specimens from 1, the list from 0; k = 8 is row "9" with the ID fish09.
        EXPECT_EQ(aligned.rows[row][aligned.Column("index")], std::to_string(k + 1));
        EXPECT_EQ(aligned.rows[row][aligned.Column("id")],
                  "fish" + std::string(k < 9 ? "0" : "") + std::to_string(k + 1));
        // With a consensus the superimposed specimens are in the aligned list, or in the data list
        // itself when there is no separate one. With a reference file each specimen is fitted to
        // it afresh.
        vek::Txy expected(n);
        if (GetParam().consensus)
            expected = *(ws.AlignedList ? (*ws.AlignedList)[k] : list[k]).xy();
        else
            expected = vek::FitConfiguration(*list[k].xy(), *ws.RefSpecimen);
        double cx = 0.0;
        for (int i = 1; i <= n; ++i) {
            // Exact equality, here and below: the table must hold enough digits to bring each
            // double back unchanged.
            EXPECT_EQ(aligned.Number(row, aligned.Column("x" + std::to_string(i))), expected.data()[i - 1].x);
            EXPECT_EQ(aligned.Number(row, aligned.Column("y" + std::to_string(i))), expected.data()[i - 1].y);
            cx += aligned.Number(row, aligned.Column("x" + std::to_string(i))) / n;
        }
        // Superimposed: centred where the reference is.
        EXPECT_NEAR(cx, ws.RefSpecimen->Centroid().x, 1e-9 * (1.0 + std::abs(cx)));
    }

    // Sizes as read, before any consensus scaled the specimens; the
    // comparisons against the reference as computed afresh here.
    vek::ExportSummary(ws, file("summary.csv"));
    const vek::CsvTable summary = readBack(file("summary.csv"));
    ASSERT_EQ(summary.names,
              (std::vector<std::string>{"index", "id", "centroid_size", "bending_energy", "procrustes_d", "rho"}));
    // Read again from the file, because the specimens in the state may have been scaled by the
    // consensus and no longer have their first centroid size.
    vek::TextReader f = vek::TextReader::FromFile(example("fish.vek"));
    std::unique_ptr<vek::TdataList> asRead;
    ASSERT_TRUE(vek::ReadLandmarkFile(f, asRead, vek::NoProgress()));
    for (int k = 0; k < nSpec; ++k) {
        const std::size_t row = static_cast<std::size_t>(k);
        EXPECT_EQ(summary.Number(row, 2), (*asRead)[k].csize());
        const auto [d, rho] = vek::ProcrustesDistance(*ws.RefSpecimen, list[k]);
        // Computed from the same list and reference as the export, so even these derived numbers
        // must agree to the last bit.
        EXPECT_EQ(summary.Number(row, 3), vek::BendingEnergy(*ws.RefSpecimen, list[k], *ws.ref.RefLinvMx));
        EXPECT_EQ(summary.Number(row, 4), d);
        EXPECT_EQ(summary.Number(row, 5), rho);
    }

    // Refers to the matrix in the state without copying it, so it must not outlive the state.
    struct Square {
        const char* file;
        const vek::Tmatrix& matrix;
    };
    for (const Square& sq : {Square{"distances.csv", *ws.data.ProcDistMx}, Square{"angles.csv", *ws.data.AngleMx}}) {
        vek::ExportPairTable(sq.matrix, list, file(sq.file));
        const vek::CsvTable t = readBack(file(sq.file));
        ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(nSpec)) << sq.file;
        EXPECT_EQ(t.names[0], "id");
        for (int r = 1; r <= nSpec; ++r) {
            // The IDs along the top must run in the same order as those down the side; field 0 of
            // both is the id column, which is why header r belongs to row r - 1.
            EXPECT_EQ(t.names[static_cast<std::size_t>(r)], t.rows[static_cast<std::size_t>(r - 1)][0]);
            for (int c = 1; c <= nSpec; ++c)
                EXPECT_EQ(t.Number(static_cast<std::size_t>(r - 1), static_cast<std::size_t>(c)), sq.matrix.Getij(r, c))
                    << sq.file << " " << r << "," << c;
        }
    }

    vek::ExportWeights(*ws.data.WeightMx, list, file("weights.csv"));
    const vek::CsvTable weights = readBack(file("weights.csv"));
    // Index and ID, then an x and a y for each of the n - 3 partial warps.
    ASSERT_EQ(weights.names.size(), static_cast<std::size_t>(2 + 2 * (n - 3)));
    EXPECT_EQ(weights.names[2], "pw1_x");
    // Matrix columns count from 1 and two fields precede the weights, so column c is field c + 1:
    // the first weight stands in field 2, pw1_x.
    for (int r = 1; r <= nSpec; ++r)
        for (int c = 1; c <= ws.data.WeightMx->nCols(); ++c)
            EXPECT_EQ(weights.Number(static_cast<std::size_t>(r - 1), static_cast<std::size_t>(c + 1)),
                      ws.data.WeightMx->Getij(r, c));

    vek::ExportPrincipalValues(*ws.spline.PrinValues, n, file("values.csv"));
    const vek::CsvTable values = readBack(file("values.csv"));
    // One eigenvalue for each principal warp that bends, n - 3 in all.
    ASSERT_EQ(values.rows.size(), static_cast<std::size_t>(n - 3));
    for (int j = 1; j <= n - 3; ++j)
        EXPECT_EQ(values.Number(static_cast<std::size_t>(j - 1), values.Column("eigenvalue")),
                  ws.spline.PrinValues->geti(j));
}

INSTANTIATE_TEST_SUITE_P(Modes, TidyTablesTest,
                         ::testing::Values(Mode{"ReferenceFile", false, false}, Mode{"Consensus", true, false},
                                           Mode{"ConsensusAligned", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// IDs in a header must tell the specimens apart; fields with commas,
// quotes or line breaks survive the round trip.
TEST(TidyTables, SpecimenNamesAndAwkwardIdsRoundTrip) {
    vek::TdataList list;
    const char* ids[] = {"a,b", "", "dup", "say \"hi\"", "dup", "two\nlines"};
    for (const char* id : ids) {
        auto s = std::make_unique<vek::TSpecimen>(3, 2);
        s->setID(id);
        list.Add(std::move(s));
    }
    // An ID that is empty or occurs more than once gives way to the specimen's number: the empty
    // one becomes 2, and the two called dup become 3 and 5. The first dup is replaced too, so
    // neither can be taken for the other.
    EXPECT_EQ(vek::SpecimenNames(list), (std::vector<std::string>{"a,b", "2", "3", "say \"hi\"", "5", "two\nlines"}));
    vek::Tmatrix pairs("d", vek::Tkind::HalfdSymmetric, 6, 6);
    // Only one of each symmetric pair is set. The table is written in full, so (6, 1) is read
    // below from the row of specimen 1, field 6.
    pairs.Putij(6, 1, 0.1);
    // A value this small would come back as 0 if the table were written with a fixed number of
    // decimals.
    pairs.Putij(4, 3, 1e-300);
    const std::string file =
        (fs::temp_directory_path() / ("vek_tidy_ids_" + std::to_string(::getpid()) + ".csv")).string();
    vek::ExportPairTable(pairs, list, file);
    const vek::CsvTable t = readBack(file);
    // Removed at once, so that the last check can tell whether the refused export has made the
    // file anew.
    fs::remove(file);
    ASSERT_EQ(t.rows.size(), 6u);
    EXPECT_EQ(t.names, (std::vector<std::string>{"id", "a,b", "2", "3", "say \"hi\"", "5", "two\nlines"}));
    EXPECT_EQ(t.rows[5][0], "two\nlines");
    EXPECT_EQ(t.Number(0, 6), 0.1);
    EXPECT_EQ(t.Number(2, 4), 1e-300);
    // Five rows against six specimens: the sizes must be compared before the file is opened, as no
    // file may be left behind.
    EXPECT_THROW(vek::ExportPairTable(vek::Tmatrix("d", vek::Tkind::HalfdSymmetric, 5, 5), list, file),
                 vek::EvekException);
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
