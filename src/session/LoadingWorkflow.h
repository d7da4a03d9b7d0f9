#pragma once
// The commands for the reference and the data: reading the files,
// consensus mode, links and sliders, with the stage of the workflow, its
// labels and the report lines. The file dialogs stay with the caller, which
// passes the chosen file or nothing when the user cancelled. Each load reads
// and processes its file on the side and replaces what is loaded only when
// that succeeded: a cancelled dialog or a file that cannot be used leaves the
// state (and the windows) as they were.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AnalysisOptions.h"
#include "FormPreparation.h"
#include "SessionState.h"
#include "SessionUi.h"
#include "core/SettingsStore.h"

namespace vek {

class LoadingWorkflow {
public:
    LoadingWorkflow(SessionState& state, const AnalysisOptions& options, SessionUi& ui)
        : s_(state), options_(options), ui_(ui) {}

    // Enters R0 or C0 as options.computeReference says.
    void Start();

    // The file readers of RefFn and DataFn: true when read, false when the
    // reader reports failure; errors are raised.
    bool LoadReferenceFile();
    bool LoadDataFile();

    // Reference button and "Load reference...": true when a reference was processed.
    bool ReferenceCommand(const std::optional<std::string>& chosen);
    // Data button and "Load data...": true when the data were loaded.
    bool DataCommand(const std::optional<std::string>& chosen);
    // "Compute reference" was switched; options.computeReference is the new mode.
    void ComputeReferenceChanged();

    // "Load links ..." and "Open sliders file ...": false when the file could
    // not be read (the error has been shown). An open spline window computes
    // again after the sliders: the caller's part, once its options follow them.
    bool LinksCommand(const std::optional<std::string>& chosen);
    bool SlidersCommand(const std::optional<std::string>& chosen);
    // Links and sliders are no longer used (a cancelled dialog keeps them).
    void RemoveLinks();
    void RemoveSliders();

private:
    struct DataRead {
        std::unique_ptr<TdataList> list;
        std::vector<double> sizesAsRead;
    };
    // R0 or C0 with their labels, by the mode.
    void enterFirstStage(const char* consensusLabel);
    // The first specimen of the file, checked; null when the reader failed.
    std::unique_ptr<TSpecimen> readReference(const std::string& fileName);
    // Every specimen of the file, checked against nRefLM (0: any count);
    // nothing when the reader failed.
    std::optional<DataRead> readData(const std::string& fileName, int nRefLM);
    ReferenceAnalysis processReference(const TSpecimen& reference);
    void takeReference(std::shared_ptr<const TSpecimen> reference, ReferenceAnalysis analysis);
    void takeData(DataRead d);
    void setMessage(const std::string& text);
    // The forms read as the options want them, with the sliders and links they bring.
    void prepare(std::unique_ptr<TdataList>& list, const std::string& fileName);
    void installDefinitions(const TdataList& list, const std::string& fileName);
    void installReferenceDefinitions(std::unique_ptr<TSpecimen>& specimen, const std::string& fileName);
    void reportPrepared(const std::string& fileName, const TdataList& list);
    void statusChanged() { ui_.StatusChanged(s_.status); }
    template <class Read>
    auto whileReading(const char* what, Read read);
    // work(), its error shown (the program's own as such, any other as the
    // system's); false for an error or when work() says so.
    template <class Work>
    bool showingErrors(Work work);
    // Links or sliders read by load(links, report, nLM), the error shown.
    template <class Load>
    bool definitionsCommand(Load load);

    SessionState& s_;
    const AnalysisOptions& options_;
    SessionUi& ui_;
    PreparedForms prepared_;  // of the file read last
};

// "Save reference...": writes the consensus by the file's extension, with
// the state's ReferenceId as its ID where the format keeps one.
void SaveReference(const SessionState& state, const std::string& fileName);

// The specimens superimposed on the reference, by the file's format: the
// GPA-aligned ones in consensus mode, otherwise each fitted onto the
// reference by rotation and scale (curves carried along).
void SaveAligned(const SessionState& state, const std::string& fileName);

// The sliders made from the curves, as a matrix file of whole numbers.
void SaveSliders(const SessionState& state, const std::string& fileName);

// The folder of the file dialogs ("Files", "Directory"): empty when none is
// stored or it no longer exists.
std::string RememberedFolder(const TSettingsStore& settings);
void RememberFolderOf(TSettingsStore& settings, const std::string& fileName);

}  // namespace vek
