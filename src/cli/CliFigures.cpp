/*
 * Turns one plot request of the command line into one figure file. MakeFigure checks the request's
 * numbers, computes the shapes or scores from the session, fills the input structure of the
 * matching plot and ends, for each kind, in write, which sizes the paper and hands the drawing
 * function to the figure writer. The input structures hold plain pointers into the session and
 * into local results, so those must live until write returns. Refusals are thrown as
 * EvekException; text for the user goes to the report through SessionUi or out as a notice.
 * LoadCliPlotOptions runs earlier, before the job starts.
 */
#include "CliFigures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextUtil.h"
#include "plot/ScatterPlot.h"
#include "plot/SpecimenPlot.h"
#include "plot/SplinePlot.h"
#include "plot/WarpPlots.h"
#include "plot/qt/FigureWriter.h"
#include "plot/qt/PictureLoader.h"
#include "core/Hooks.h"
#include "plot/PlotOptionsFile.h"
#include "session/Forms.h"
#include "session/PlotSession.h"
#include "session/RelativeWarpsCommand.h"
#include "session/Reports.h"
#include "session/StatisticsCommand.h"
#include "session/TidyTables.h"

namespace vek {

namespace {

// Both ends are allowed, since 0 is the reference: with 24 specimens, 0 to 24 pass and 25 is
// refused. The number comes back unchanged, and what opens the message, so that the user sees
// which request was meant.
int checkedForm(const SessionState& ws, int k, const std::string& what) {
    if (k < 0 || k > ws.nSpec)
        throw EvekException(Format("%s: forms are numbered 0 (the reference) to %d", what, ws.nSpec));
    return k;
}

// Lends the session's link matrix without taking ownership; the session must keep it until the
// figure is drawn. The pointer is passed even when show is false, so show alone carries the
// choice.
PlotLinks linksOf(const SessionState& ws, bool show) {
    PlotLinks l;
    l.show = show;
    l.links = ws.links.LinksMx.get();
    l.fileName = ws.links.LinksFn;
    return l;
}

// An exaggeration so large that the form's coordinates or the spline's
// coefficients leave the numbers: refused by name, before any drawing.
void requireFinite(const ExaggeratedSpline& s, double factor, const PlotRequest& r) {
    // Both loops stop at the first infinite or NaN number. Landmarks count from 1, the
    // coefficients' array from 0.
    bool finite = true;
    for (int i = 1; i <= s.target->nLM() && finite; ++i)
        finite = std::isfinite(s.target->GetXY(i).x) && std::isfinite(s.target->GetXY(i).y);
    for (int i = 0; i < s.coefs->n() && finite; ++i)
        finite = std::isfinite(s.coefs->data()[i].x) && std::isfinite(s.coefs->data()[i].y);
    if (!finite)
        throw EvekException(Format("--plot %s: exaggerated %g times, the spline's coordinates are too large to compute "
                                   "with; give a smaller factor.",
                                   r.text, factor));
}

using DrawFn = std::function<Ticoords(Canvas&, int, int)>;

// The plot centred on paper of its background colour.
void write(const FigureOptions& o, const PlotRequest& r, const TOptions& op, const std::string& caption,
           const DrawFn& draw) {
    // A PDF page is the figure over its caption band, as printed.
    const bool pdf = FigureFormatOf(r.figure) == FigureFormat::Pdf;
    // Sizes are scaled from 96 dpi: at 192 dpi the factor is 2. The caption is broken into lines
    // at the figure's width first, because the number of lines decides the height of the band.
    const int lines = static_cast<int>(CaptionLines(caption, o.width, o.dpi / 96.0).size());
    const int band = static_cast<int>(std::lround(CaptionBandHeight(lines) * o.dpi / 96.0));
    // Only a PDF grows by the band: a figure 600 high with a band of 80 gives a page of 680. Other
    // formats keep the height asked for, though the caption is passed to the writer for them too.
    WriteFigure(r.figure, o.width, o.height + (pdf ? band : 0), caption, draw, op.BackgroundColor, o.dpi);
}

// An empty label adds no blank line to the report.
void report(SessionUi& ui, const std::string& label) {
    if (!label.empty()) ui.Report(label);
}

// The landmark file form k came from, against which its picture name resolves.
std::string landmarkFileOf(const SessionState& ws, int k) { return k == 0 && !ws.ConsensusIsReference ? ws.RefFn : ws.DataFn; }

// The picture of a form when the options show pictures and it names one; a
// picture that cannot be read is left out, with a notice naming it.
bool loadPicture(const SessionState& ws, const TOptions& op, const TSpecimen& specimen, int k, RgbImage& picture) {
    // A form that names no picture, or options that hide pictures, are no failure and give no
    // notice. The caller may use picture only after true.
    if (!op.ShowImage || specimen.ImageFn().empty()) return false;
    std::string error;
    if (LoadPicture(specimen.ImageFn(), landmarkFileOf(ws, k), picture, error)) return true;
    ShowNotice(error);
    return false;
}

// The reference points into the session's data and stays good only while that result is kept. The
// relative warps must have been computed before a figure asks for them.
const RelativeWarpsResult& relativeWarps(const SessionState& ws) {
    if (!ws.data.RelWarps) throw EvekException("No relative warps were computed");
    return *ws.data.RelWarps;
}

// Takes the user's number, from 1, and returns the index from 0 that the result's arrays use: of 5
// components, 1 to 5 become 0 to 4. Zero components are refused first, as the range in the second
// message would then read "1 to 0".
int checkedWarp(const RelativeWarpsResult& rw, int j, const std::string& what) {
    if (rw.components == 0)
        throw EvekException(what + ": there are no relative warps (the sample has no non-affine variation).");
    if (j < 1 || j > rw.components)
        throw EvekException(Format("%s: the relative warps are numbered 1 to %d", what, rw.components));
    return j - 1;
}

// Each specimen's group, for the scatters' colours and legend.
void addGroups(const SessionState& ws, ScatterPlotInput& in) {
    // Call this after the points are filled in: levels and points are matched by position, and
    // when their counts differ the scatter stays without groups.
    const SpecimenVariables::Column* g = ws.Variables ? ws.Variables->Group() : nullptr;
    if (!g || g->level.size() != in.points.size()) return;
    in.group = g->level;
    in.groupNames = g->levels;
}

// The spline figure between two forms that need no session spline (group
// means, predicted shapes), its warning in the report, the caption and on
// standard error.
void formSplineFigure(SessionUi& ui, const FigureOptions& o, const PlotRequest& r, const PlotOptionsSet& plotOptions,
                      const SessionState& ws, const FormSpline& s, const std::string& caption) {
    // Works for forms made outside the session's spline; the session gives only the links. The
    // forms and coefficients stay owned by s, which the caller keeps until this returns.
    TOptionsGrid op = plotOptions.PlotSplineOp;
    SplinePlotInput in;
    in.first = s.first.get();
    in.target = s.target.get();
    in.coefs = s.coefs.get();
    in.links = linksOf(ws, ShowLinksFor(o, r));
    in.plotBackColor = op.BackgroundColor;
    report(ui, EnergyLine(s.energy, s.distance));
    if (!s.warning.empty()) {
        report(ui, s.warning);
        ShowNotice(s.warning);
    }
    const bool vectors = VectorsFor(o, r);
    // The warning joins the caption as a line of its own, before write counts the caption's lines,
    // so that a PDF's band has room for it.
    write(o, r, op, s.warning.empty() ? caption : caption + "\n" + s.warning, [&](Canvas& c, int w, int h) {
        return vectors ? DrawSplineVectors(c, in, op, w, h) : DrawSplineGrid(c, in, op, w, h);
    });
}

// The scatter's options: the specimen plot's, its labels as the figure says.
void scatterFigure(const FigureOptions& o, const PlotRequest& r, const PlotOptionsSet& plotOptions,
                   const ScatterPlotInput& input, const std::string& caption) {
    // A copy, so that the labels chosen for this figure do not carry over to the next one. When
    // the request says nothing about labels, the options' own setting stands; when it does, both
    // yes and no override it.
    TOptions op = plotOptions.PlotSpecimensOp;
    if (r.labels) op.LabelPoints = *r.labels;
    ScatterPlotInput in = input;
    in.plotBackColor = op.BackgroundColor;
    in.hulls = r.hulls;
    in.ellipses = r.ellipses;
    write(o, r, op, caption, [&](Canvas& c, int w, int h) { return DrawScatter(c, in, op, w, h); });
}

}  // namespace

std::string LoadCliPlotOptions(FigureOptions& o, std::vector<std::string>& warnings) {
    // The style gives the starting set and the options file is then read into it. Without a file
    // the style's set stands and the empty text returned means success; otherwise a text that is
    // not empty is the error that RunCli turns into exit code 2.
    o.plotSet = o.style == FigureOptions::Style::Paper ? PaperStyleSet() : PlotOptionsSet();
    if (o.plotOptions.empty()) return {};
    return ReadPlotOptionsFile(o.plotOptions, o.plotSet, warnings);
}

// Makes exactly one figure for each call, with the options from plotOptions. Several kinds store
// their computation in ws, so a call can replace the spline an earlier one left there.
void MakeFigure(SessionState& ws, const AnalysisOptions& analysis, PlotOptionsSet& plotOptions, SessionUi& ui,
                const FigureOptions& o, const PlotRequest& r) {
    switch (r.kind) {
        case PlotRequest::Kind::Specimen: {
            const TSpecimen& specimen = ws.Form(checkedForm(ws, r.a, r.text));
            TOptions& op = plotOptions.PlotSpecimensOp;
            SpecimenPlotInput in;
            in.specimen = &specimen;
            // Declared outside the condition because in.image points to it until the drawing is
            // done.
            RgbImage picture;
            if (loadPicture(ws, op, specimen, r.a, picture)) in.image = &picture;
            in.links = linksOf(ws, ShowLinksFor(o, r));
            in.plotBackColor = op.BackgroundColor;
            write(o, r, op, "", [&](Canvas& c, int w, int h) { return DrawSpecimen(c, in, op, w, h); });
            return;
        }
        case PlotRequest::Kind::Spline: {
            checkedForm(ws, r.a, r.text);
            checkedForm(ws, r.b, r.text);
            // Both forms are checked before this computation starts. It leaves the spline in the
            // session, from where ExaggerateComputedSpline and SplineRefSpec take it below, so the
            // order of these steps matters.
            const SplineResult result = PlotSpline(ws, analysis, ui, r.a, r.b);
            const bool vectors = VectorsFor(o, r);
            const ExaggeratedSpline s = ExaggerateComputedSpline(ws, ScaleFactorFor(o, r));
            // Must come before the inverse spline and the drawing, which would otherwise compute
            // with infinite coordinates.
            requireFinite(s, ScaleFactorFor(o, r), r);
            TOptionsGrid& op = plotOptions.PlotSplineOp;
            SplinePlotInput in;
            in.first = ws.SplineRefSpec.get();
            in.target = s.target.get();
            in.coefs = s.coefs.get();
            in.sliders = &ws.links.SliderSet;
            in.slideChecked = analysis.slide;
            in.links = linksOf(ws, ShowLinksFor(o, r));
            in.plotBackColor = op.BackgroundColor;
            // A form splined onto itself needs no inverse: the picture is then passed without one.
            in.sameForms = r.a == r.b;
            RgbImage picture;
            InverseSpline inverse;
            // Vectors are drawn without a picture; testing that first avoids loading the file and
            // any notice about it.
            if (!vectors && loadPicture(ws, op, *ws.SplineRefSpec, r.a, picture)) {
                in.image = &picture;
                if (!in.sameForms) {
                    try {
                        // The inverse is built from the exaggerated spline, the one that is drawn,
                        // so that picture and grid agree. inverse outlives this block because
                        // invBase and invCoefs point into it.
                        inverse = InverseSplineFor(*ws.SplineRefSpec, s, ui.Progress());
                        in.invBase = inverse.base.get();
                        in.invCoefs = inverse.coefs.get();
                    } catch (const EvekException& e) {
                        // The exaggerated target folds landmarks together: no picture to warp.
                        ShowNotice(std::string("The picture is left out: ") + e.what());
                        // Dropping the picture is enough to go on: the grid is still drawn and the
                        // request does not fail.
                        in.image = nullptr;
                    }
                }
            }
            // result was taken before the exaggeration, so the energy reported is that of the
            // spline as computed, whatever the factor.
            report(ui, vectors ? VectorEnergyLabel(result.energy) : result.EnergyLabel());
            std::string caption = "Spline from " + FormName(ws, r.a) + " to " + FormName(ws, r.b);
            const std::string warning =
                ExaggerationWarning(ws.Form(r.a), ws.Form(r.b), ScaleFactorFor(o, r));
            if (!warning.empty()) {
                report(ui, warning);
                ShowNotice(warning);
                // Added before write, which counts the caption's lines for the PDF band.
                caption += "\n" + warning;
            }
            write(o, r, op, caption, [&](Canvas& c, int w, int h) {
                return vectors ? DrawSplineVectors(c, in, op, w, h) : DrawSplineGrid(c, in, op, w, h);
            });
            return;
        }
        case PlotRequest::Kind::PartialWarp: {
            checkedForm(ws, r.a, r.text);
            checkedForm(ws, r.b, r.text);
            // Called for what it leaves in the session; its result is not used here.
            // PartialWarpsOfSpline reads that spline next, so without this call the warps would
            // belong to an earlier one, or to none.
            PlotSpline(ws, analysis, ui, r.a, r.b);
            PartialWarpSelection sel;
            sel.Compute(PartialWarpsOfSpline(ws, ui), ui.Progress());
            const int item = sel.ItemNumber(r.item);
            // ItemNumber gives 0 for text that matches no item; valid items count from 1, hence
            // the item - 1 in the caption. There are three fewer partial warps than landmarks: 13
            // landmarks give 1 to 10.
            if (item == 0)
                throw EvekException(Format("%s: the partial warps are numbered 1 to %d", r.text, sel.nLM() - 3));
            const WarpOrder order = o.sortBy == FigureOptions::SortBy::Energy      ? WarpOrder::Energy
                                    : o.sortBy == FigureOptions::SortBy::Magnitude ? WarpOrder::Magnitude
                                                                                   : WarpOrder::Eigenvalue;
            // The selection comes before the labels, the specimen and the coefficients, which are
            // all read from sel for the item chosen here.
            sel.Select(item, order);
            report(ui, sel.EnergyLabel());
            report(ui, sel.MagnitudeLabel());
            report(ui, sel.PwNumLabel());
            TOptionsGrid& op = plotOptions.PlotPartialWarpsOp;
            PartialWarpsPlotInput in;
            in.specimen = &sel.Specimen();
            in.coefs = &sel.Coefs();
            in.links = linksOf(ws, ShowLinksFor(o, r));
            in.plotBackColor = op.BackgroundColor;
            const std::string caption = "Partial warps: " + sel.Items()[item - 1] + " for the spline from " +
                                        FormName(ws, r.a) + " to " + FormName(ws, r.b);
            write(o, r, op, caption, [&](Canvas& c, int w, int h) {
                return VectorsFor(o, r) ? DrawPartialWarpVectors(c, in, op, w, h) : DrawPartialWarpGrid(c, in, op, w, h);
            });
            return;
        }
        case PlotRequest::Kind::PrincipalWarp: {
            const bool vectors = VectorsFor(o, r);
            // warp owns the reference and the coefficients that in borrows, so it has to stay in
            // scope until the figure is written.
            const PrincipalWarpPlot warp = WarpPlot(ws, ui, r.a, WarpScaleFor(o, r), vectors);
            report(ui, warp.eigenvalueLabel);
            TOptionsGrid& op = plotOptions.PlotPrinWarpsOp;
            PrincipalWarpsPlotInput in;
            in.specimen = warp.reference.get();
            in.coefs = warp.coefs.get();
            in.links = linksOf(ws, ShowLinksFor(o, r));
            in.plotBackColor = op.BackgroundColor;
            write(o, r, op, Format("Principal warp %d", r.a), [&](Canvas& c, int w, int h) {
                return vectors ? DrawPrincipalWarpVectors(c, in, op, w, h) : DrawPrincipalWarpGrid(c, in, op, w, h);
            });
            return;
        }
        case PlotRequest::Kind::RwScores: {
            const RelativeWarpsResult& rw = relativeWarps(ws);
            // Indices from 0 for the arrays; the titles add 1 again. A request for warps 1 and 2
            // reads scores 0 and 1 and names the axes 1 and 2.
            const int i = checkedWarp(rw, r.a, "--plot " + r.text), j = checkedWarp(rw, r.b, "--plot " + r.text);
            ScatterPlotInput in;
            // The points follow the order of the specimens, by which the labels and the groups are
            // matched to them.
            for (int s = 0; s < rw.specimens; ++s) in.points.push_back({rw.Score(s, i), rw.Score(s, j)});
            in.labels = SpecimenNames(*ws.DataList);
            addGroups(ws, in);
            // At alpha 0 the components are the shape's principal components.
            const char* axis = rw.alpha == 0.0 ? "PC" : "RW";
            in.xTitle = Format("%s%d (%.1f %%)", axis, i + 1, rw.percent[static_cast<std::size_t>(i)]);
            in.yTitle = Format("%s%d (%.1f %%)", axis, j + 1, rw.percent[static_cast<std::size_t>(j)]);
            scatterFigure(o, r, plotOptions, in,
                          rw.alpha == 0.0 ? Format("Principal components %d and %d of the shape", i + 1, j + 1)
                                          : Format("Relative warps %d and %d (alpha = %g)", i + 1, j + 1, rw.alpha));
            return;
        }
        case PlotRequest::Kind::UniformScores: {
            const RelativeWarpsResult& rw = relativeWarps(ws);
            // Tested before the scores are read, since without a uniform part there are none to
            // plot.
            if (!rw.HasUniform()) throw EvekException("--plot uniform-scores: the uniform scores need alpha other than 0");
            ScatterPlotInput in;
            // The two scores of a specimen lie side by side: the third one, s = 2, takes elements
            // 4 and 5.
            for (int s = 0; s < rw.specimens; ++s)
                in.points.push_back({rw.uniformScores[2 * static_cast<std::size_t>(s)],
                                     rw.uniformScores[2 * static_cast<std::size_t>(s) + 1]});
            in.labels = SpecimenNames(*ws.DataList);
            addGroups(ws, in);
            in.xTitle = "U1";
            in.yTitle = "U2";
            scatterFigure(o, r, plotOptions, in,
                          Format("Uniform scores (%.1f %% of the total variation)", rw.uniformPercent));
            return;
        }
        case PlotRequest::Kind::RwShape: {
            const RelativeWarpsResult& rw = relativeWarps(ws);
            const int j = checkedWarp(rw, r.a, "--plot " + r.text);
            // How far the shape is deformed is set by r.sd alone; the exaggeration factor of the
            // other spline figures is not applied here.
            const RelativeWarpShape shape = ShapeAlongRelativeWarp(rw, j, r.sd);
            const bool vectors = VectorsFor(o, r);
            TOptionsGrid& op = plotOptions.PlotSplineOp;
            SplinePlotInput in;
            in.first = shape.consensus.get();
            in.target = shape.shape.get();
            in.coefs = shape.coefs.get();
            in.links = linksOf(ws, ShowLinksFor(o, r));
            in.plotBackColor = op.BackgroundColor;
            // The percentage has a different base in each case: with a uniform part split off it
            // is a share of the non-affine variation, otherwise of the total.
            report(ui, Format("RW%d at %g SD (%.2f%% of the %s variation, alpha = %g)", j + 1, r.sd,
                              rw.percent[static_cast<std::size_t>(j)], rw.HasUniform() ? "non-affine" : "total",
                              rw.alpha));
            write(o, r, op, Format("Relative warp %d at %g SD (alpha = %g)", j + 1, r.sd, rw.alpha),
                  [&](Canvas& c, int w, int h) {
                      return vectors ? DrawSplineVectors(c, in, op, w, h) : DrawSplineGrid(c, in, op, w, h);
                  });
            return;
        }
        case PlotRequest::Kind::GroupSpline: {
            // The means of all groups are computed together, in one superimposition, and the two
            // named ones are picked from them afterwards.
            const auto means = GroupMeansOf(ws, analysis);
            const FormSpline s = SplineBetweenForms(GroupMeanNamed(means, r.groupA), GroupMeanNamed(means, r.groupB),
                                                    ScaleFactorFor(o, r));
            report(ui, "Spline from " + GroupMeanChoice(r.groupA) + " to " + GroupMeanChoice(r.groupB));
            // The factor is mentioned only when it differs from 1: a factor of 2 adds ",
            // exaggerated 2 times".
            formSplineFigure(ui, o, r, plotOptions, ws, s,
                             "Spline from the mean of " + r.groupA + " to the mean of " + r.groupB +
                                 " (pooled superimposition)" +
                                 (ScaleFactorFor(o, r) != 1.0 ? Format(", exaggerated %g times", ScaleFactorFor(o, r)) : ""));
            return;
        }
        case PlotRequest::Kind::Allometry: {
            const Allometry a = ComputeAllometry(ws, analysis);
            ScatterPlotInput in;
            for (std::size_t s = 0; s < a.scores.size(); ++s) in.points.push_back({a.logSize[s], a.scores[s]});
            in.labels = SpecimenNames(*ws.DataList);
            addGroups(ws, in);
            in.xTitle = "log centroid size";
            in.yTitle = "Regression score";
            // The model's predicted values, a line per combination of its factors, left to right.
            const int lines = a.cellGroup.empty() ? 0 : *std::max_element(a.cell.begin(), a.cell.end()) + 1;
            for (int k = 0; k < lines; ++k) {
                ScatterLine line;
                line.group = a.cellGroup[static_cast<std::size_t>(k)];
                for (std::size_t s = 0; s < a.cell.size(); ++s)
                    if (a.cell[s] == k) line.points.push_back({a.logSize[s], a.predicted[s]});
                // The specimens come in file order; sorted by size, the line runs from left to
                // right instead of back and forth. Equal sizes keep their order.
                std::stable_sort(line.points.begin(), line.points.end(),
                                 [](const Tcoords& p, const Tcoords& q) { return p.x < q.x; });
                // Points on the straight line through their neighbours add only the
                // rounding of their pixels: left out.
                std::vector<Tcoords> kept;
                // Compares each point with the last one kept and the next one in line. Of (1, 1),
                // (2, 2), (3, 3) the middle one goes; at (2, 2.1) it would stay, being 0.1 off.
                // The first and the last point are always kept, so the line keeps its length.
                for (std::size_t j = 0; j < line.points.size(); ++j) {
                    const Tcoords p = line.points[j];
                    if (kept.size() >= 1 && j + 1 < line.points.size()) {
                        // Within this block a is a point and hides the allometry result of the
                        // same name.
                        const Tcoords a = kept.back(), b = line.points[j + 1];
                        const double span = std::abs(b.y - a.y) + std::abs(b.x - a.x);
                        // The first test keeps the division from a zero width when sizes are
                        // equal; such a point is kept. The tolerance grows with the distance
                        // between the neighbours, so it does not depend on the units.
                        if (b.x > a.x && std::abs(a.y + (b.y - a.y) * (p.x - a.x) / (b.x - a.x) - p.y) <= 1e-9 * span)
                            continue;
                    }
                    kept.push_back(p);
                }
                line.points = std::move(kept);
                in.lines.push_back(std::move(line));
            }
            // Size and score are of different units: each axis to its own data.
            in.ownScales = true;
            scatterFigure(o, r, plotOptions, in,
                          "Allometry: regression score of the shape on log centroid size, and the values " + a.formula +
                              " predicts");
            return;
        }
        case PlotRequest::Kind::AllometryShape: {
            const Allometry a = ComputeAllometry(ws, analysis);
            // Any item other than "small" gives the shape at the largest size.
            const bool small = r.item == "small";
            // The factor is fixed at 1, so the predicted shape is drawn as it is, without
            // exaggeration.
            const FormSpline s = SplineBetweenForms(a.consensus, small ? a.small : a.large, 1.0);
            report(ui, std::string("Spline from the consensus to the shape predicted at the ") +
                           (small ? "smallest" : "largest") + " size");
            formSplineFigure(ui, o, r, plotOptions, ws, s,
                             std::string("Allometry: the consensus to the shape predicted at the ") +
                                 (small ? "smallest" : "largest") + " centroid size");
            return;
        }
    }
}

}  // namespace vek
