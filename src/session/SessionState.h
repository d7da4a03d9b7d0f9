#pragma once
// The analysis workspace as one value: the reference, the data, everything
// derived from them, links and sliders, the report flags and what the
// loading workflow shows. A command works on a copy and the copy replaces
// the state when the command has ended, so that a cancelled command leaves
// nothing behind. Copies are cheap: the large parts are shared and never
// change once made (a command that changes one makes a new one).
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LinksSliders.h"
#include "Variables.h"
#include "analysis/BendingEnergy.h"
#include "analysis/LinearModel.h"
#include "analysis/RelativeWarps.h"
#include "core/Matrix.h"
#include "core/Specimen.h"
#include "core/Vectors.h"

namespace vek {

// Stages of the loading workflow.
enum class Stage {
    R0,  // reference mode, no reference
    R1,  // reference processed
    R2,  // data loaded
    C0,  // consensus mode, waiting for data
    C1,  // consensus processed
};

const char* StageName(Stage s);

// What the loading workflow shows, for the windows to put where they show
// it: its stage, the reference's and the data's file name (or the prompt to
// choose one) and a note on each (landmarks, specimens, "GPA reference will
// be used"), the message line, and the count of links and sliders.
struct LoadingStatus {
    Stage stage = Stage::R0;
    std::string referenceFile = "<-select file";
    std::string referenceNote;
    std::string dataFile = "<-select file";
    std::string dataNote;
    std::string message;
    std::string definitions;
};

// Matrices of the configuration that is the spline's first form. PrinWarps
// and PrinValues are the reference's until a spline is computed.
struct SplineAnalysis {
    std::shared_ptr<const Tmatrix> SplineLmx;
    std::shared_ptr<const TiVect> SplineLindx;
    std::shared_ptr<const Tmatrix> SplineLinvMx;
    std::shared_ptr<const Tmatrix> PrinWarps;
    std::shared_ptr<const TVect> PrinValues;
    double SplineEnergy = 0.0;
    // The semilandmarks were slid: the matrices above then belong to the
    // slid, normalised copy of the first form, not to the form as loaded.
    bool Slid = false;
};

// Results derived from the loaded data set; released with a new data file
// or a new reference.
struct DataAnalysis {
    std::shared_ptr<const Tmatrix> ProcDistMx;  // "Procrustes distances between all pairs:"
    std::shared_ptr<const Tmatrix> AngleMx;     // "Angles (radians) between all pairs:"
    std::shared_ptr<const Tmatrix> WeightMx;    // partial-warp scores, one row per specimen
    std::shared_ptr<const RelativeWarpsResult> RelWarps;  // the last relative warps (consensus mode)
    std::shared_ptr<const LinearModelResult> Statistics;  // the last linear model (consensus mode)
    // Each specimen against the reference, as the comparisons report them.
    std::vector<double> RefEnergies, RefDistances, RefAngles;
    bool ComparisonsReported = false;
    bool WeightsReported = false;

    void Release() { *this = DataAnalysis(); }
};

struct SessionState {
    // Counts and indices.
    int nLM = 0;      // landmarks of the current reference
    int nRefLM = 0;   // landmark count data files must match; 0: no check
    int nDataLM = 0;  // landmarks per specimen of the data file
    int nSpec = 0;    // specimens in DataList
    int SplineRefNo = 0;   // first form of the spline: 0 reference, k k-th specimen
    int TargetNo = 0;      // second form
    std::optional<int> SplineLmxOf;  // SplineRefNo of the last spline computation; none before the first

    // Configurations.
    std::shared_ptr<const TSpecimen> RefSpecimen;
    bool ConsensusIsReference = false;  // RefSpecimen holds the consensus ("Consensus")
    std::shared_ptr<const TdataList> DataList;
    std::shared_ptr<const TdataList> AlignedList;
    // Centroid sizes of the specimens as read (a consensus normalises them).
    std::vector<double> CentroidSizesAsRead;
    // The spline's two forms as computed: slid, when sliding was on.
    std::shared_ptr<const TSpecimen> SplineRefSpec;
    std::shared_ptr<const TSpecimen> SplineTargetSpec;
    // The same as chosen (SplineRefNo and TargetNo, see Forms.h), before sliding.
    std::pair<std::shared_ptr<const TSpecimen>, std::shared_ptr<const TSpecimen>> SplineForms;

    // Derived from the reference, from the spline's first form and from the data.
    ReferenceAnalysis ref;
    SplineAnalysis spline;
    DataAnalysis data;

    LinksSliders links;
    // The specimens' factors and covariates; released with the data.
    std::shared_ptr<const SpecimenVariables> Variables;

    std::string RefFn;
    std::string DataFn;
    // The ID a saved consensus gets.
    std::string ReferenceId = "consensus";

    bool SplineReady = false;        // a spline has been computed for SplineRefNo, TargetNo
    bool PrinWarpsReported = false;  // ComparisonsReported and WeightsReported live in data

    LoadingStatus status;

    const TSpecimen* Consensus() const { return ConsensusIsReference ? RefSpecimen.get() : nullptr; }
    // Form k: 0 the reference, k >= 1 the k-th specimen of the data.
    const TSpecimen& Form(int k) const;
    // The same, sharing the ownership of the reference or of the data list.
    std::shared_ptr<const TSpecimen> SharedForm(int k) const;

    void InitForNewReference();
    void ResetDataBtn();
};

// The refusal to save over a file the session has loaded (the reference, the
// data, the links or the sliders), which would lose it; nothing when the
// file is none of those.
std::optional<std::string> SavingOverLoadedFile(const SessionState& s, const std::string& fileName);

}  // namespace vek
