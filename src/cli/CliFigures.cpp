#include "CliFigures.h"

#include <filesystem>
#include <functional>

#include "core/EvekException.h"
#include "core/Format.h"
#include "plot/ScatterPlot.h"
#include "plot/SpecimenPlot.h"
#include "plot/SplinePlot.h"
#include "plot/WarpPlots.h"
#include "plot/qt/FigureWriter.h"
#include "plot/qt/PictureLoader.h"
#include "core/Hooks.h"
#include "plot/PlotOptionsFile.h"
#include "session/PlotSession.h"
#include "session/RelativeWarpsCommand.h"
#include "session/TidyTables.h"

namespace vek {

namespace {

int checkedForm(const SessionState& ws, int k, const std::string& what) {
    if (k < 0 || k > ws.nSpec)
        throw EvekException(Format("%s: forms are numbered 0 (the reference) to %d", what, ws.nSpec));
    return k;
}

PlotLinks linksOf(const SessionState& ws, bool show) {
    PlotLinks l;
    l.show = show;
    l.links = ws.links.LinksMx.get();
    l.fileName = ws.links.LinksFn;
    return l;
}

using DrawFn = std::function<Ticoords(Canvas&, int, int)>;

// The plot centred on paper of its background colour.
void write(const FigureOptions& o, const PlotRequest& r, const TOptions& op, const std::string& caption,
           const DrawFn& draw) {
    // A PDF page is the figure over its caption band, as printed.
    const bool pdf = FigureFormatOf(r.figure) == FigureFormat::Pdf;
    WriteFigure(r.figure, o.width, o.height + (pdf ? CaptionBandHeight() : 0), caption, draw, op.BackgroundColor, o.dpi);
}

void report(SessionUi& ui, const std::string& label) {
    if (!label.empty()) ui.Report(label);
}

// The landmark file form k came from, against which its picture name resolves.
std::string landmarkFileOf(const SessionState& ws, int k) { return k == 0 && !ws.ConsensusIsReference ? ws.RefFn : ws.DataFn; }

// The picture of a form when the options show pictures and it names one; a
// picture that cannot be read is left out, with a notice naming it.
bool loadPicture(const SessionState& ws, const TOptions& op, const TSpecimen& specimen, int k, RgbImage& picture) {
    if (!op.ShowImage || specimen.ImageFn().empty()) return false;
    std::string error;
    if (LoadPicture(specimen.ImageFn(), landmarkFileOf(ws, k), picture, error)) return true;
    ShowNotice(error);
    return false;
}

const RelativeWarpsResult& relativeWarps(const SessionState& ws) {
    if (!ws.data.RelWarps) throw EvekException("No relative warps were computed");
    return *ws.data.RelWarps;
}

int checkedWarp(const RelativeWarpsResult& rw, int j, const std::string& what) {
    if (rw.components == 0)
        throw EvekException(what + ": there are no relative warps (the sample has no non-affine variation).");
    if (j < 1 || j > rw.components)
        throw EvekException(Format("%s: the relative warps are numbered 1 to %d", what, rw.components));
    return j - 1;
}

// The scatter's options: the specimen plot's, its labels as the figure says.
void scatterFigure(const FigureOptions& o, const PlotRequest& r, const PlotOptionsSet& plotOptions,
                   const ScatterPlotInput& input, const std::string& caption) {
    TOptions op = plotOptions.PlotSpecimensOp;
    if (r.labels) op.LabelPoints = *r.labels;
    ScatterPlotInput in = input;
    in.plotBackColor = op.BackgroundColor;
    write(o, r, op, caption, [&](Canvas& c, int w, int h) { return DrawScatter(c, in, op, w, h); });
}

}  // namespace

std::string LoadCliPlotOptions(FigureOptions& o, std::vector<std::string>& warnings) {
    o.plotSet = o.style == FigureOptions::Style::Paper ? PaperStyleSet() : PlotOptionsSet();
    if (o.plotOptions.empty()) return {};
    return ReadPlotOptionsFile(o.plotOptions, o.plotSet, warnings);
}

void MakeFigure(SessionState& ws, const AnalysisOptions& analysis, PlotOptionsSet& plotOptions, SessionUi& ui,
                const FigureOptions& o, const PlotRequest& r) {
    switch (r.kind) {
        case PlotRequest::Kind::Specimen: {
            const TSpecimen& specimen = ws.Form(checkedForm(ws, r.a, r.text));
            TOptions& op = plotOptions.PlotSpecimensOp;
            SpecimenPlotInput in;
            in.specimen = &specimen;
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
            const SplineResult result = PlotSpline(ws, analysis, ui, r.a, r.b);
            const bool vectors = VectorsFor(o, r);
            const ExaggeratedSpline s = ExaggerateComputedSpline(ws, ScaleFactorFor(o, r));
            TOptionsGrid& op = plotOptions.PlotSplineOp;
            SplinePlotInput in;
            in.first = ws.SplineRefSpec.get();
            in.target = s.target.get();
            in.coefs = s.coefs.get();
            in.sliders = &ws.links.SliderSet;
            in.slideChecked = analysis.slide;
            in.links = linksOf(ws, ShowLinksFor(o, r));
            in.plotBackColor = op.BackgroundColor;
            in.sameForms = r.a == r.b;
            RgbImage picture;
            InverseSpline inverse;
            if (!vectors && loadPicture(ws, op, *ws.SplineRefSpec, r.a, picture)) {
                in.image = &picture;
                if (!in.sameForms) {
                    try {
                        inverse = InverseSplineFor(*ws.SplineRefSpec, s, ui.Progress());
                        in.invBase = inverse.base.get();
                        in.invCoefs = inverse.coefs.get();
                    } catch (const EvekException& e) {
                        // The exaggerated target folds landmarks together: no picture to warp.
                        ShowNotice(std::string("The picture is left out: ") + e.what());
                        in.image = nullptr;
                    }
                }
            }
            report(ui, vectors ? VectorEnergyLabel(result.energy) : result.EnergyLabel());
            const std::string caption = Format("Spline from %d to %d", r.a, r.b);
            write(o, r, op, caption, [&](Canvas& c, int w, int h) {
                return vectors ? DrawSplineVectors(c, in, op, w, h) : DrawSplineGrid(c, in, op, w, h);
            });
            return;
        }
        case PlotRequest::Kind::PartialWarp: {
            checkedForm(ws, r.a, r.text);
            checkedForm(ws, r.b, r.text);
            PlotSpline(ws, analysis, ui, r.a, r.b);
            PartialWarpSelection sel;
            sel.Compute(PartialWarpsOfSpline(ws, ui), ui.Progress());
            const int item = sel.ItemNumber(r.item);
            if (item == 0)
                throw EvekException(Format("%s: the partial warps are numbered 1 to %d", r.text, sel.nLM() - 3));
            const WarpOrder order = o.sortBy == FigureOptions::SortBy::Energy      ? WarpOrder::Energy
                                    : o.sortBy == FigureOptions::SortBy::Magnitude ? WarpOrder::Magnitude
                                                                                   : WarpOrder::Eigenvalue;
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
            const std::string caption = "Partial warps: " + sel.Items()[item - 1] +
                                        Format(" for the spline from %d to %d", r.a, r.b);
            write(o, r, op, caption, [&](Canvas& c, int w, int h) {
                return VectorsFor(o, r) ? DrawPartialWarpVectors(c, in, op, w, h) : DrawPartialWarpGrid(c, in, op, w, h);
            });
            return;
        }
        case PlotRequest::Kind::PrincipalWarp: {
            const bool vectors = VectorsFor(o, r);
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
            const int i = checkedWarp(rw, r.a, "--plot " + r.text), j = checkedWarp(rw, r.b, "--plot " + r.text);
            ScatterPlotInput in;
            for (int s = 0; s < rw.specimens; ++s) in.points.push_back({rw.Score(s, i), rw.Score(s, j)});
            in.labels = SpecimenNames(*ws.DataList);
            in.xTitle = Format("RW%d (%.1f %%)", i + 1, rw.percent[static_cast<std::size_t>(i)]);
            in.yTitle = Format("RW%d (%.1f %%)", j + 1, rw.percent[static_cast<std::size_t>(j)]);
            scatterFigure(o, r, plotOptions, in,
                          Format("Relative warps %d and %d (alpha = %g)", i + 1, j + 1, rw.alpha));
            return;
        }
        case PlotRequest::Kind::UniformScores: {
            const RelativeWarpsResult& rw = relativeWarps(ws);
            if (!rw.HasUniform()) throw EvekException("--plot uniform-scores: the uniform scores need alpha other than 0");
            ScatterPlotInput in;
            for (int s = 0; s < rw.specimens; ++s)
                in.points.push_back({rw.uniformScores[2 * static_cast<std::size_t>(s)],
                                     rw.uniformScores[2 * static_cast<std::size_t>(s) + 1]});
            in.labels = SpecimenNames(*ws.DataList);
            in.xTitle = "U1";
            in.yTitle = "U2";
            scatterFigure(o, r, plotOptions, in,
                          Format("Uniform scores (%.1f %% of the total variation)", rw.uniformPercent));
            return;
        }
        case PlotRequest::Kind::RwShape: {
            const RelativeWarpsResult& rw = relativeWarps(ws);
            const int j = checkedWarp(rw, r.a, "--plot " + r.text);
            const RelativeWarpShape shape = ShapeAlongRelativeWarp(rw, j, r.sd);
            const bool vectors = VectorsFor(o, r);
            TOptionsGrid& op = plotOptions.PlotSplineOp;
            SplinePlotInput in;
            in.first = shape.consensus.get();
            in.target = shape.shape.get();
            in.coefs = shape.coefs.get();
            in.links = linksOf(ws, ShowLinksFor(o, r));
            in.plotBackColor = op.BackgroundColor;
            report(ui, Format("RW%d at %g SD (%.2f%% of the %s variation, alpha = %g)", j + 1, r.sd,
                              rw.percent[static_cast<std::size_t>(j)], rw.HasUniform() ? "non-affine" : "total",
                              rw.alpha));
            write(o, r, op, Format("Relative warp %d at %g SD (alpha = %g)", j + 1, r.sd, rw.alpha),
                  [&](Canvas& c, int w, int h) {
                      return vectors ? DrawSplineVectors(c, in, op, w, h) : DrawSplineGrid(c, in, op, w, h);
                  });
            return;
        }
    }
}

}  // namespace vek
