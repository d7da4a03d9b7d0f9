#pragma once
// The main window's commands for the reference and the data: reading the
// files, consensus mode, "Use aligned data", "Save reference...", links and
// sliders, with the stage of the window, its labels and the report lines.
// The file dialogs stay with the caller, which passes the chosen file or
// nothing when the user cancelled.
#include <optional>
#include <string>

#include "Workspace.h"
#include "WorkflowUi.h"

namespace vek {

class LoadingWorkflow {
public:
    LoadingWorkflow(Workspace& ws, WorkflowUi& ui) : ws_(ws), ui_(ui) {}

    // Enters R0 or C0 as the stored "ComputeReference" setting says.
    void Start(bool computeReference);

    // The file readers: true when read, false when the reader reports failure;
    // errors are raised.
    bool LoadReferenceFile();
    bool LoadDataFile();

    // Reference button and "Load reference...": true when a reference was processed.
    bool ReferenceCommand(const std::optional<std::string>& chosen);
    // Data button and "Load data...": true when the data were loaded.
    bool DataCommand(const std::optional<std::string>& chosen);
    // "Compute reference": toggles consensus mode and stores it in the settings.
    void ToggleComputeReference();
    // "Use aligned data" (takes effect with the next data file).
    void ToggleUseAlignedData();
    // "Save reference...": writes the consensus by the file's extension.
    void SaveReference(const std::string& fileName);

    // "Load links ..." and "Open sliders file ...": false when the file could
    // not be read (the error has been shown).
    bool LinksCommand(const std::optional<std::string>& chosen);
    bool SlidersCommand(const std::optional<std::string>& chosen);
    // "Slide semilandmarks" and the four "Slide method" items.
    void ToggleSlide();
    void SetSlideMethod(unsigned method);

    // Remembered folder of the file dialogs ("Files", "Directory").
    std::string RememberedFolder() const;
    void RememberFolderOf(const std::string& fileName);

private:
    // R0 or C0 with their labels, by the consensus-mode check mark.
    void enterFirstStage(const char* consensusLabel);
    void referenceFailed();
    void dataFailed();
    bool processReference();
    void setMessage(const std::string& text);
    template <class Read>
    bool whileReading(const char* what, Read read);

    Workspace& ws_;
    WorkflowUi& ui_;
};

}  // namespace vek
