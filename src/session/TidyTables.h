#pragma once
// Tidy CSV tables of the results, for R and Python: one row per specimen
// (or per warp), named columns, numbers that read back to the same double.
// Each file is written whole or not at all.
#include <string>
#include <vector>

#include "SessionState.h"

namespace vek {

// Names for the specimens in a header: the ID, or the 1-based index where
// the ID is empty or shared with another specimen.
std::vector<std::string> SpecimenNames(const TdataList& list);

// index, id, x1, y1, x2, y2, ...: the GPA-aligned specimens in consensus
// mode, otherwise each specimen fitted onto the reference by rotation and
// scale (FitConfiguration), in the reference's frame.
void ExportAligned(const SessionState& ws, const std::string& fileName);
// index, id, centroid_size (as read) and, once the comparisons ran,
// bending_energy, procrustes_d, rho against the reference.
void ExportSummary(const SessionState& ws, const std::string& fileName);
// The square table of all pairs (a distance or angle matrix): a first
// column "id" and a header naming the specimens.
void ExportPairTable(const Tmatrix& pairs, const TdataList& list, const std::string& fileName);
// index, id, pw1_x, pw1_y, ...: the weight matrix, warps by eigen position.
void ExportWeights(const Tmatrix& weights, const TdataList& list, const std::string& fileName);
// index, id, rw1..rwK and, for alpha != 0, u1, u2: the relative-warp scores.
void ExportRelativeWarpScores(const RelativeWarpsResult& rw, const TdataList& list, const std::string& fileName);
// rw, singular_value, percent, cumulative_percent: one row per relative warp.
void ExportRelativeWarpVariance(const RelativeWarpsResult& rw, const std::string& fileName);
// coordinate (x1, y1, x2, ...), rw1..rwK: the displacement of each
// coordinate per unit score.
void ExportRelativeWarpLoadings(const RelativeWarpsResult& rw, const std::string& fileName);
// term, df, ss, ms, rsq, f, z, p: the model's terms, then Residuals
// (df, ss, ms, rsq) and Total (df, ss); the empty fields are empty.
void ExportAnova(const LinearModelResult& model, const std::string& fileName);
// group_a, group_b, d, ucl95, z, p: the pairwise tests of the group means.
void ExportPairwise(const LinearModelResult& model, const std::string& fileName);
// group, n, procrustes_variance: the disparity of each group.
void ExportDisparity(const LinearModelResult& model, const std::string& fileName);
// The group means of the pooled superimposition, each named by its group,
// in any format that holds specimens.
void SaveGroupMeans(const std::vector<std::shared_ptr<const TSpecimen>>& means, const std::string& fileName);

// warp, eigenvalue for the warps 1..nLM-3 (1 the largest eigenvalue).
void ExportPrincipalValues(const TVect& values, int nLM, const std::string& fileName);

}  // namespace vek
