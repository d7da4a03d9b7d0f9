#pragma once
// The one analysis workspace of a run: the reference, the data, everything
// derived from them, links and sliders, the report flags and the state of the
// main window's controls. Windows and the command-line tool read and change
// it only through the loading workflow and the analyses.
#include <memory>
#include <string>
#include <vector>

#include "LinksSliders.h"
#include "analysis/AnalysisState.h"
#include "MainControls.h"
#include "core/Hooks.h"
#include "core/Matrix.h"
#include "core/Specimen.h"
#include "core/Vectors.h"
#include "plot/PlotOptions.h"

namespace vek {

class TIniFile;

struct Workspace {
    // Counts and indices.
    int nLM = 0;      // landmarks of the current reference
    int nRefLM = 0;   // landmark count data files must match; 0: no check
    int nDataLM = 0;  // landmarks per specimen of the data file
    int nSpec = 0;    // specimens in DataList
    int SplineRefNo = 0;   // first form of the spline: 0 reference, k k-th specimen
    int TargetNo = 0;      // second form
    int SplineLmxOf = 999;  // SplineRefNo of the last spline computation; 999: none

    // Configurations.
    std::unique_ptr<TSpecimen> RefSpecimen;
    bool ConsensusIsReference = false;  // RefSpecimen holds the consensus ("Consensus")
    std::unique_ptr<TdataList> DataList;
    std::unique_ptr<TdataList> AlignedList;
    // Keep AlignedList in consensus mode even when the data stay as read
    // (the command line's table of aligned specimens needs it).
    bool KeepAlignedList = false;
    // Multiply each configuration read by its SCALE= (when present and not 0).
    bool ApplyScale = false;
    // Centroid sizes of the specimens as read (a consensus normalises them).
    std::vector<double> CentroidSizesAsRead;
    std::unique_ptr<TSpecimen> SplineRefSpec;
    std::unique_ptr<TSpecimen> SplineTargetSpec;

    // Derived from the reference, from the spline's first form and from the data.
    ReferenceAnalysis ref;
    SplineAnalysis spline;
    DataAnalysis data;

    LinksSliders links;

    std::string RefFn;
    std::string DataFn;
    std::string ProgBits = "64 bits";

    bool SplineReady = false;
    bool PrinWarpsReady = false;
    bool PartialWarpsReady = false;
    bool PrinWarpsReported = false;  // ComparisonsReported and WeightsReported live in data

    // Services.
    AddProc ReportAdd;
    TIniFile* IniFile = nullptr;
    std::string IniFileName;
    bool IniInExeDir = false;

    MainControls controls;

    // The plot options, one record per plot window: loaded when the program
    // starts, saved to the settings and released when it closes.
    std::unique_ptr<TOptions> PlotSpecimensOp;
    std::unique_ptr<TOptionsGrid> PlotSplineOp;
    std::unique_ptr<TOptionsGrid> PlotPrinWarpsOp;
    std::unique_ptr<TOptionsGrid> PlotPartialWarpsOp;

    const TSpecimen* Consensus() const { return ConsensusIsReference ? RefSpecimen.get() : nullptr; }
    // Form k: 0 the reference, k >= 1 the k-th specimen of the data.
    const TSpecimen& Form(int k) const;
    void Report(const std::string& line) const {
        if (ReportAdd) ReportAdd(line);
    }

    void InitForNewReference();
    void ResetDataBtn();
    // The four records from their sections of store; every field at its
    // default without a store.
    void LoadPlotOptions(const TSettingsStore* store);
    // Writes each record to its section; the specimen record has the base keys only.
    void SavePlotOptions(TSettingsStore& store) const;
    // What the main window releases when it closes; the plot options are
    // saved to IniFile first when there is one. A failed save raises its
    // error after everything is released.
    void ReleaseAtClose();
};

}  // namespace vek
