#pragma once
// The one analysis workspace of a run: the reference, the data, everything
// derived from them, links and sliders, the report flags and the state of the
// main window's controls. Windows and the command-line tool read and change
// it only through the loading workflow and the analyses.
#include <memory>
#include <string>

#include "LinksSliders.h"
#include "MainControls.h"
#include "core/Hooks.h"
#include "core/Matrix.h"
#include "core/Specimen.h"
#include "core/Vectors.h"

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
    std::unique_ptr<TSpecimen> SplineRefSpec;
    std::unique_ptr<TSpecimen> SplineTargetSpec;

    // Derived from the reference.
    std::unique_ptr<Tmatrix> RefLmx;  // L matrix in LU form
    std::unique_ptr<TiVect> RefLindx;
    std::unique_ptr<Tmatrix> RefLinvMx;
    std::unique_ptr<Tmatrix> RefPrinWarps;
    std::unique_ptr<TVect> RefPrinValues;

    // Derived from the spline's first form.
    std::unique_ptr<Tmatrix> SplineLmx;
    std::unique_ptr<TiVect> SplineLindx;
    std::unique_ptr<Tmatrix> SplineLinvMx;
    std::unique_ptr<Tmatrix> PrinWarps;
    std::unique_ptr<TVect> PrinValues;
    double SplineEnergy = 0.0;

    // Results of the comparisons and the partial warps.
    std::unique_ptr<Tmatrix> ProcDistMx;
    std::unique_ptr<Tmatrix> AngleMx;
    std::unique_ptr<Tmatrix> WeightMx;

    LinksSliders links;

    std::string RefFn;
    std::string DataFn;
    std::string ProgBits = "64 bits";

    bool SplineReady = false;
    bool PrinWarpsReady = false;
    bool PartialWarpsReady = false;
    bool PrinWarpsReported = false;
    bool ComparisonsReported = false;
    bool WeightsReported = false;

    // Services.
    AddProc ReportAdd;
    TIniFile* IniFile = nullptr;
    std::string IniFileName;
    bool IniInExeDir = false;

    MainControls controls;

    const TSpecimen* Consensus() const { return ConsensusIsReference ? RefSpecimen.get() : nullptr; }
    // Form k: 0 the reference, k >= 1 the k-th specimen of the data.
    const TSpecimen& Form(int k) const;
    void Report(const std::string& line) const {
        if (ReportAdd) ReportAdd(line);
    }

    void InitForNewReference();
    void ResetDataBtn();
    // Drops the results that belong to one data set.
    void ReleaseDataResults();
    // What the main window releases when it closes.
    void ReleaseAtClose();
};

}  // namespace vek
