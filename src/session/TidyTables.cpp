/*
 * Writes the session's results as CSV tables, and the group means as a file of forms. The CSV
 * exporters share one pattern: a header row, then data rows built field by field with Text and
 * Number and closed by EndRow, and Commit as the last call. Where an exporter checks its input, it
 * does so before it makes the CsvWriter. Header and rows are built by separate loops, so a column
 * added to one must be added to the other. Table indices are 1-based while the lists are 0-based,
 * hence the k + 1 and r - 1 throughout.
 */
#include "TidyTables.h"

#include <map>

#include "analysis/Superimpose.h"
#include "core/EvekException.h"
#include "core/TextUtil.h"
#include "io/CsvTable.h"
#include "io/FileFormats.h"

namespace vek {

namespace {

// The ID without the blanks the landmark format joins to it.
std::string idOf(const TSpecimen& s) { return std::string(Trim(s.ID())); }

// The index comes in already 1-based. The number of fields follows xy, not the header, so xy must
// have as many landmarks as ExportAligned named columns for.
void coordinateRow(CsvWriter& csv, int index, const TSpecimen& s, const Txy& xy) {
    csv.Number(index).Text(idOf(s));
    for (int i = 0; i < xy.n(); ++i) csv.Number(xy.data()[i].x).Number(xy.data()[i].y);
    csv.EndRow();
}

}  // namespace

// Works in two passes, because whether an ID is shared is known only after all were counted. The
// IDs a, b, a give the counts a = 2 and b = 1, and so the names 1, b, 3.
std::vector<std::string> SpecimenNames(const TdataList& list) {
    std::map<std::string, int> uses;
    for (int k = 0; k < list.Count(); ++k) ++uses[idOf(list[k])];
    std::vector<std::string> names;
    for (int k = 0; k < list.Count(); ++k) {
        const std::string id = idOf(list[k]);
        names.push_back(id.empty() || uses[id] > 1 ? std::to_string(k + 1) : id);
    }
    return names;
}

void ExportAligned(const SessionState& ws, const std::string& fileName) {
    // The reference is needed in both modes: its landmark count sets the header, even when no
    // fitting takes place.
    if (!ws.RefSpecimen || !ws.DataList) throw EvekException("No specimens to superimpose");
    // In consensus mode the aligned list, or the data when they were replaced by it.
    const TdataList* aligned = ws.ConsensusIsReference ? (ws.AlignedList ? ws.AlignedList.get() : ws.DataList.get()) : nullptr;
    const TdataList& list = *ws.DataList;
    const int n = ws.RefSpecimen->nLM();
    CsvWriter csv(fileName);
    csv.Text("index").Text("id");
    for (int i = 1; i <= n; ++i) csv.Text("x" + std::to_string(i)).Text("y" + std::to_string(i));
    csv.EndRow();
    // The session's list sets the number of rows, and the aligned list is read at the same k. The
    // two must hold the same specimens in the same order.
    for (int k = 0; k < list.Count(); ++k) {
        // Aligned coordinates are written as they stand. Otherwise each specimen is fitted for its
        // own row, and the session, which is const here, keeps its data.
        if (aligned)
            coordinateRow(csv, k + 1, (*aligned)[k], *(*aligned)[k].xy());
        else
            coordinateRow(csv, k + 1, list[k], FitConfiguration(*list[k].xy(), *ws.RefSpecimen));
    }
    csv.Commit();
}

void ExportSummary(const SessionState& ws, const std::string& fileName) {
    if (!ws.DataList) throw EvekException("No specimens to summarise");
    const TdataList& list = *ws.DataList;
    const DataAnalysis& d = ws.data;
    // The flag alone is not enough: energies left from a list of another length would be read at
    // wrong or missing positions. The distances and angles are read at the same index, so they
    // must be as long as the energies.
    const bool compared = d.ComparisonsReported && static_cast<int>(d.RefEnergies.size()) == list.Count();
    CsvWriter csv(fileName);
    csv.Text("index").Text("id").Text("centroid_size");
    if (compared) csv.Text("bending_energy").Text("procrustes_d").Text("rho");
    csv.EndRow();
    for (int k = 0; k < list.Count(); ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        csv.Number(k + 1).Text(idOf(list[k]));
        // Specimens beyond the end of the sizes as read fall back to their present size. With 3
        // stored sizes and 5 specimens, rows 4 and 5 use csize().
        csv.Number(i < ws.CentroidSizesAsRead.size() ? ws.CentroidSizesAsRead[i] : list[k].csize());
        if (compared) csv.Number(d.RefEnergies[i]).Number(d.RefDistances[i]).Number(d.RefAngles[i]);
        csv.EndRow();
    }
    csv.Commit();
}

void ExportPairTable(const Tmatrix& pairs, const TdataList& list, const std::string& fileName) {
    // The names label both rows and columns, so the matrix must be square with one row and one
    // column per specimen.
    if (pairs.nRows() != list.Count() || pairs.nCols() != list.Count()) throw EvekException("The table of pairs does not match the specimens");
    const std::vector<std::string> names = SpecimenNames(list);
    CsvWriter csv(fileName);
    csv.Text("id");
    for (const std::string& name : names) csv.Text(name);
    csv.EndRow();
    TmatrixRows rows(pairs);
    // Row takes a 1-based row number, but the pointer it returns is read from 0.
    for (int r = 1; r <= pairs.nRows(); ++r) {
        csv.Text(names[static_cast<std::size_t>(r - 1)]);
        const double* row = rows.Row(r);
        for (int c = 0; c < pairs.nCols(); ++c) csv.Number(row[c]);
        csv.EndRow();
    }
    csv.Commit();
}

void ExportWeights(const Tmatrix& weights, const TdataList& list, const std::string& fileName) {
    if (weights.nRows() != list.Count()) throw EvekException("The weight matrix does not match the specimens");
    CsvWriter csv(fileName);
    csv.Text("index").Text("id");
    // Each warp takes two adjacent columns, x then y: a matrix of 6 columns gets the headings
    // pw1_x to pw3_y.
    for (int j = 1; j <= weights.nCols() / 2; ++j)
        csv.Text("pw" + std::to_string(j) + "_x").Text("pw" + std::to_string(j) + "_y");
    csv.EndRow();
    for (int r = 1; r <= weights.nRows(); ++r) {
        csv.Number(r).Text(idOf(list[r - 1]));
        for (int c = 1; c <= weights.nCols(); ++c) csv.Number(weights.Getij(r, c));
        csv.EndRow();
    }
    csv.Commit();
}

void ExportRelativeWarpScores(const RelativeWarpsResult& rw, const TdataList& list, const std::string& fileName) {
    if (rw.specimens != list.Count()) throw EvekException("The relative warps do not match the specimens");
    CsvWriter csv(fileName);
    csv.Text("index").Text("id");
    for (int j = 1; j <= rw.components; ++j) csv.Text("rw" + std::to_string(j));
    // The same test guards the two fields in the rows below, which keeps the header and the rows
    // equally wide.
    if (rw.HasUniform()) csv.Text("u1").Text("u2");
    csv.EndRow();
    for (int i = 0; i < rw.specimens; ++i) {
        csv.Number(i + 1).Text(idOf(list[i]));
        for (int j = 0; j < rw.components; ++j) csv.Number(rw.Score(i, j));
        // The uniform scores lie in one flat array, two per specimen: those of i = 2 are at
        // positions 4 and 5.
        if (rw.HasUniform())
            csv.Number(rw.uniformScores[2 * static_cast<std::size_t>(i)])
                .Number(rw.uniformScores[2 * static_cast<std::size_t>(i) + 1]);
        csv.EndRow();
    }
    csv.Commit();
}

void ExportRelativeWarpVariance(const RelativeWarpsResult& rw, const std::string& fileName) {
    CsvWriter csv(fileName);
    csv.Text("rw").Text("singular_value").Text("percent").Text("cumulative_percent").EndRow();
    for (int j = 0; j < rw.components; ++j) {
        csv.Number(j + 1).Number(rw.singularValue[j]).Number(rw.percent[j]).Number(rw.cumulativePercent[j]);
        csv.EndRow();
    }
    csv.Commit();
}

void ExportRelativeWarpLoadings(const RelativeWarpsResult& rw, const std::string& fileName) {
    CsvWriter csv(fileName);
    csv.Text("coordinate");
    for (int j = 1; j <= rw.components; ++j) csv.Text("rw" + std::to_string(j));
    csv.EndRow();
    // Loadings have one row per coordinate, x and y in turn. Row r = 3 is odd and 3 / 2 + 1 = 2,
    // so it is named y2.
    for (int r = 0; r < 2 * rw.landmarks; ++r) {
        csv.Text((r % 2 == 0 ? "x" : "y") + std::to_string(r / 2 + 1));
        for (int j = 0; j < rw.components; ++j) csv.Number(rw.Loading(r, j));
        csv.EndRow();
    }
    csv.Commit();
}

void ExportPrincipalValues(const TVect& values, int nLM, const std::string& fileName) {
    CsvWriter csv(fileName);
    csv.Text("warp").Text("eigenvalue").EndRow();
    // The last three eigenvalues are left out: they belong to the affine part, which has no
    // bending energy. With three landmarks or fewer only the header is written.
    for (int j = 1; j <= nLM - 3; ++j) {
        csv.Number(j).Number(values.geti(j));
        csv.EndRow();
    }
    csv.Commit();
}

void ExportAnova(const LinearModelResult& m, const std::string& fileName) {
    CsvWriter csv(fileName);
    csv.Text("term").Text("df").Text("ss").Text("ms").Text("rsq").Text("f").Text("z").Text("p");
    csv.EndRow();
    for (const AnovaRow& r : m.terms) {
        csv.Text(r.term).Number(r.df).Number(r.ss).Number(r.ms).Number(r.rsq).Number(r.f).Number(r.z).Number(r.p);
        csv.EndRow();
    }
    // The mean square and the share of the total are derived here. Three empty fields stand for f,
    // z and p, so the row keeps the header's eight columns.
    csv.Text("Residuals").Number(m.residualDf).Number(m.residualSS).Number(m.residualSS / m.residualDf)
        .Number(m.residualSS / m.totalSS).Text("").Text("").Text("");
    csv.EndRow();
    // The total has one degree of freedom less than there are specimens. Five empty fields fill
    // the row up to eight.
    csv.Text("Total").Number(m.specimens - 1).Number(m.totalSS).Text("").Text("").Text("").Text("").Text("");
    csv.EndRow();
    csv.Commit();
}

void ExportPairwise(const LinearModelResult& m, const std::string& fileName) {
    if (m.pairwise.empty()) throw EvekException("No pairwise tests were run");
    CsvWriter csv(fileName);
    csv.Text("group_a").Text("group_b").Text("d").Text("ucl95").Text("z").Text("p");
    csv.EndRow();
    for (const PairRow& r : m.pairwise) {
        // The pair holds 0-based positions in groupLevels, which are turned into names here.
        csv.Text(m.groupLevels[static_cast<std::size_t>(r.a)]).Text(m.groupLevels[static_cast<std::size_t>(r.b)]);
        csv.Number(r.d).Number(r.ucl95).Number(r.z).Number(r.p);
        csv.EndRow();
    }
    csv.Commit();
}

void ExportDisparity(const LinearModelResult& m, const std::string& fileName) {
    if (m.procrustesVariance.empty()) throw EvekException("No disparities were computed");
    CsvWriter csv(fileName);
    csv.Text("group").Text("n").Text("procrustes_variance");
    csv.EndRow();
    // Names, sizes and variances are parallel arrays in level order, so one index serves all
    // three.
    for (std::size_t l = 0; l < m.groupLevels.size(); ++l) {
        csv.Text(m.groupLevels[l]).Number(m.groupSize[l]).Number(m.procrustesVariance[l]);
        csv.EndRow();
    }
    csv.Commit();
}

void SaveGroupMeans(const std::vector<std::shared_ptr<const TSpecimen>>& means, const std::string& fileName) {
    TdataList list;
    for (const auto& m : means) {
        // The means are shared and const, while the list takes ownership of what is added. Each is
        // therefore copied first, and the caller's means stay untouched.
        std::unique_ptr<TSpecimen> copy;
        m->CopyTo(copy);
        list.Add(std::move(copy));
    }
    FileFormatToWrite(fileName, FileUse::WriteForms).writeForms(list, fileName);
}

}  // namespace vek
