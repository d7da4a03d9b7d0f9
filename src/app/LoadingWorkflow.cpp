/*
 * Drives the loading of reference, data, links and sliders, and keeps the workspace, its control
 * record and the front end in step. The reference either comes from a file, after which data must
 * match it, or is computed as the consensus of the data. ReferenceCommand and DataCommand first
 * discard what depended on the earlier choice, then read, check and process, and enter the next
 * stage at the very end. When a step fails, referenceFailed or dataFailed returns the controls to
 * a stage that fits what is still loaded.
 */
#include "LoadingWorkflow.h"

#include <filesystem>

#include "ControlsUi.h"
#include "Settings.h"
#include "TextItems.h"
#include "analysis/BendingEnergy.h"
#include "analysis/Consensus.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/Hooks.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"
#include "io/LandmarkReader.h"
#include "io/MatrixReader.h"
#include "io/PointsWriter.h"
#include "io/ReadLocation.h"

namespace vek {

namespace {

std::string fileNamePart(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string checkedExtension(const std::string& fileName) {
    const std::string ext = UpperExtension(fileName);
    if (ext != ".VEK" && ext != ".DXM") throw EvekException("Unknown file extension: " + ext);
    return ext;
}

// A file that holds no specimen reads successfully but gives nothing to use.
[[noreturn]] void noSpecimens(const std::string& fileName) {
    throw EvekException("No specimens found in file\n" + fileName);
}

// Landmarks and curves in the units SCALE= gives; the centroid and the
// extent follow.
void applyScale(TSpecimen& s) {
    const double f = s.scale();
    // A scale of 0 means the specimen stays as read; multiplying by it would collapse the
    // landmarks onto the origin.
    if (f == 0.0) return;
    s.Mult(f);
    if (TxyList* curves = s.Curves())
        for (int c = 0; c < curves->Count(); ++c)
            for (Tcoords* p = (*curves)[c].data(); p != (*curves)[c].data() + (*curves)[c].n(); ++p) *p = {p->x * f, p->y * f};
    s.Centroids();
    s.MinMax();
}

// The analyses need two coordinates; a 3-D file is only listed.
void requirePlane(const TSpecimen& s, const std::string& fileName) {
    // Called before any analysis, so that a 3-D file is refused with its name in the message.
    if (s.nDims() != 2)
        throw EvekException(fileName + " holds 3-D landmarks: the analyses work on 2-D landmarks only.");
}

}  // namespace

// The text is also stored in the workspace, which is where whileReading finds the message to
// restore.
void LoadingWorkflow::setMessage(const std::string& text) {
    ws_.controls.MsgLabel = text;
    ui_.SetMessage(text);
    ui_.ControlsChanged();
}

template <class Read>
bool LoadingWorkflow::whileReading(const char* what, Read read) {
    // A large file takes a while: the message line says so, then shows
    // again what it showed before.
    const std::string before = ws_.controls.MsgLabel;
    setMessage(what);
    // The earlier message comes back on both paths, so an error is not shown while the line still
    // claims that a file is being read. The exception itself goes on to the calling command.
    try {
        const bool ok = read();
        setMessage(before);
        return ok;
    } catch (...) {
        setMessage(before);
        throw;
    }
}

void LoadingWorkflow::Start(bool computeReference) {
    ws_.controls.ComputereferenceChecked = computeReference;
    // This writes a prompt into Data_lab in both modes, so the clearing below has to come after
    // it.
    enterFirstStage("GPA reference will be used");
    // Nothing to choose yet: the data follow a reference.
    if (!computeReference) ws_.controls.Data_lab.clear();
}

// Sets the controls for having neither reference nor data. The checkbox decides the branch, so
// callers must set it beforehand; consensusLabel appears only when the reference is to be
// computed.
void LoadingWorkflow::enterFirstStage(const char* consensusLabel) {
    MainControls& c = ws_.controls;
    if (c.ComputereferenceChecked) {
        c.Enter(Stage::C0);
        c.Ref_lab.clear();
        c.Ref_lab2 = consensusLabel;
        // Zero tells LoadDataFile that there is no reference for the data to match.
        ws_.nRefLM = 0;
    } else {
        c.Enter(Stage::R0);
        c.Ref_lab = "<-select file";
        c.Ref_lab2.clear();
    }
    c.Data_lab = "<-select file";
    c.Data_lab2.clear();
    ui_.ControlsChanged();
}

// Returns false when the reader does, and raises for an unknown extension or a file without
// specimens. The new specimen stays local until it has been read and scaled, so RefSpecimen is
// either absent or complete.
bool LoadingWorkflow::LoadReferenceFile() {
    // The extension is tested before the workspace is touched.
    const std::string ext = checkedExtension(ws_.RefFn);
    TextReader f = TextReader::FromFile(ws_.RefFn);
    ws_.nRefLM = 0;
    ws_.RefSpecimen.reset();
    std::unique_ptr<TSpecimen> specimen;
    const bool ok = WithReadLocation(ws_.RefFn, f, [&] {
        return ext == ".VEK" ? ReadLandmarkFile(f, specimen, ui_.Progress())
                               : ReadMatrixCoordinates(f, specimen, ui_.Progress());
    });
    if (!ok) return false;
    if (!specimen) noSpecimens(ws_.RefFn);
    if (ws_.ApplyScale) applyScale(*specimen);
    ws_.RefSpecimen = std::move(specimen);
    ws_.nLM = ws_.RefSpecimen->nLM();
    // nRefLM records the count that later data must match, whereas nLM is also set from the data
    // when a consensus is computed.
    ws_.nRefLM = ws_.nLM;
    return true;
}

bool LoadingWorkflow::LoadDataFile() {
    const std::string ext = checkedExtension(ws_.DataFn);
    TextReader f = TextReader::FromFile(ws_.DataFn);
    // An empty list takes the place of the earlier data during the read, so those specimens are
    // gone even if the reader raises.
    ws_.DataList = std::make_unique<TdataList>();
    std::unique_ptr<TdataList> list;
    const bool ok = WithReadLocation(ws_.DataFn, f, [&] {
        return ext == ".VEK" ? ReadLandmarkFile(f, list, ui_.Progress())
                               : ReadMatrixCoordinates(f, list, nullptr, ui_.Progress());
    });
    if (!ok) {
        ws_.DataList.reset();
        return false;
    }
    // Must precede the next line, which reads the first specimen.
    if (!list || list->Count() == 0) noSpecimens(ws_.DataFn);
    const int count = (*list)[0].nLM();
    // Against a reference the dimension is the first thing that differs.
    if (ws_.nRefLM > 0) requirePlane((*list)[0], ws_.DataFn);
    // Skipped when nRefLM is 0, as when the reference is still to be computed from these data.
    // With a reference of 12 landmarks, data of 11 raise the error.
    if (ws_.nRefLM > 0 && count != ws_.nRefLM)
        throw EvekException("Number of landmarks in data\nnot the same as in reference");
    if (ws_.ApplyScale)
        for (int k = 0; k < list->Count(); ++k) applyScale((*list)[k]);
    ws_.DataList = std::move(list);
    // Sizes are taken after scaling but before any alignment, because DataCommand may replace
    // DataList with the aligned specimens.
    ws_.CentroidSizesAsRead.clear();
    for (int k = 0; k < ws_.DataList->Count(); ++k) ws_.CentroidSizesAsRead.push_back((*ws_.DataList)[k].csize());
    ws_.nDataLM = count;
    ws_.nSpec = ws_.DataList->Count();
    return true;
}

// Leaves no reference behind, neither the specimen nor what was computed from it, and asks for a
// file again.
void LoadingWorkflow::referenceFailed() {
    MainControls& c = ws_.controls;
    ws_.RefSpecimen.reset();
    ws_.ref.Release();
    c.Ref_lab = "<-select file";
    c.Ref_lab2.clear();
    c.Enter(Stage::R0);
    ui_.ControlsChanged();
}

bool LoadingWorkflow::processReference() {
    setMessage("Computing bending energy matrix ...");
    // The adapter records the analysis's messages and command switches in the workspace as it
    // passes them to the front end. It lives only for this call.
    ControlsUi analysisUi(ws_, ui_);
    ProcessNewReference(*ws_.RefSpecimen, ws_.ref, ws_.spline, analysisUi, ui_.Progress());
    return true;
}

// Discards the old reference and the data before looking at the choice, so cancelling the file
// dialog also ends with no reference loaded. Returns true only once the new reference is
// processed.
bool LoadingWorkflow::ReferenceCommand(const std::optional<std::string>& chosen) {
    MainControls& c = ws_.controls;
    ui_.CloseWindows(true, true, true);
    ws_.InitForNewReference();
    c.Ref_lab.clear();
    c.Ref_lab2.clear();
    ws_.ResetDataBtn();
    ws_.PrinWarpsReported = false;
    ws_.data.ComparisonsReported = false;
    ws_.data.WeightsReported = false;
    if (!chosen) {
        referenceFailed();
        return false;
    }
    ws_.RefFn = *chosen;
    c.Ref_lab = fileNamePart(ws_.RefFn);
    RememberFolderOf(ws_.RefFn);
    ui_.ControlsChanged();
    try {
        // A false result resets the controls without an error box from here; problems that are
        // raised reach the handlers below.
        if (!whileReading("Reading reference file ...", [this] { return LoadReferenceFile(); })) {
            referenceFailed();
            return false;
        }
        // Has to come before processReference, which needs plane landmarks.
        requirePlane(*ws_.RefSpecimen, ws_.RefFn);
        c.Ref_lab2 = std::to_string(ws_.nLM) + " landmarks";
        processReference();
    } catch (const EvekException& e) {
        ui_.ShowError(e.what());
        referenceFailed();
        return false;
    } catch (const std::exception& e) {
        ui_.ShowStandardError(e.what());
        referenceFailed();
        return false;
    }
    // The new reference has no data yet; the count is set again by LoadDataFile.
    ws_.nDataLM = 0;
    // Reached only after reading and processing have both succeeded, so a reference that failed
    // leaves none of the lines below in the report.
    c.Enter(Stage::R1);
    ws_.Report("Reference file: " + ws_.RefFn);
    ws_.Report(Format("%d landmarks", ws_.nLM));
    if (!ws_.RefSpecimen->ID().empty()) ws_.Report(Format("ID: %s", ws_.RefSpecimen->ID()));
    ws_.Report("");
    ui_.ControlsChanged();
    return true;
}

// Drops the data and the aligned copy, then picks the stage by what survives. A reference loaded
// from its own file stays usable, so the user can go straight on to another data file.
void LoadingWorkflow::dataFailed() {
    ws_.ResetDataBtn();
    ws_.AlignedList.reset();
    if (ws_.controls.ComputereferenceChecked) {
        // The reference went with the data it was computed from.
        ws_.InitForNewReference();
        ws_.controls.Enter(Stage::C0);
    } else {
        ws_.controls.Enter(ws_.RefSpecimen ? Stage::R1 : Stage::R0);
    }
    ws_.controls.Data_lab = "<-select file";
    ws_.controls.Data_lab2.clear();
    ui_.ControlsChanged();
}

// Loads the data and, in consensus mode, also derives the reference from them. That is why the old
// reference is discarded here in that mode but kept when it came from a file.
bool LoadingWorkflow::DataCommand(const std::optional<std::string>& chosen) {
    MainControls& c = ws_.controls;
    const bool consensusMode = c.ComputereferenceChecked;
    ui_.CloseWindows(true, consensusMode, true);
    ws_.ResetDataBtn();
    if (consensusMode) ws_.InitForNewReference();
    // These matrices describe the earlier data, so they go even when no new file is chosen.
    ws_.data.ProcDistMx.reset();
    ws_.data.AngleMx.reset();
    ws_.data.WeightMx.reset();
    if (!chosen) {
        // Without data there is nothing to plot; in consensus mode not even a reference.
        dataFailed();
        return false;
    }
    ws_.DataFn = *chosen;
    ws_.data.ComparisonsReported = false;
    ws_.data.WeightsReported = false;
    c.Data_lab = fileNamePart(ws_.DataFn);
    c.Data_lab2.clear();
    RememberFolderOf(ws_.DataFn);
    ui_.ControlsChanged();
    try {
        if (!whileReading("Reading data file ...", [this] { return LoadDataFile(); })) {
            dataFailed();
            return false;
        }
        // LoadDataFile makes this check only against a reference; here it also covers consensus
        // mode, before the landmarks are used.
        requirePlane((*ws_.DataList)[0], ws_.DataFn);
        c.Data_lab2 = ws_.nSpec == 1 ? Format("1 specimen, %d landmarks", ws_.nDataLM)
                                     : Format("%d specimens, %d landmarks", ws_.nSpec, ws_.nDataLM);
        ws_.Report("@HData file: " + ws_.DataFn);
        ws_.Report(ws_.nSpec == 1 ? Format("with %d specimen", ws_.nSpec) : Format("containing %d specimens", ws_.nSpec));
        // The report numbers specimens from 1, the list from 0.
        for (int k = 1; k <= ws_.nSpec; ++k) {
            const std::string& id = (*ws_.DataList)[k - 1].ID();
            if (!id.empty()) ws_.Report(Format("ID[%d]: %s", k, id));
        }
        ws_.Report("");
        if (consensusMode) {
            // There is no reference file in this mode, so the landmark count comes from the data.
            ws_.nLM = ws_.nDataLM;
            setMessage("Computing GPA consensus...");
            ControlsUi analysisUi(ws_, ui_);
            // On success RefSpecimen holds the consensus and AlignedList the aligned specimens. A
            // false result undoes the whole load through dataFailed.
            if (!ComputeConsensus(ws_.RefSpecimen, *ws_.DataList, ws_.AlignedList, ws_.ReportAdd, analysisUi,
                                  ui_.Progress())) {
                dataFailed();
                return false;
            }
            ws_.ConsensusIsReference = true;
            ws_.Report("GPA consensus will be used.");
            if (c.UsealigneddataChecked) {
                // The move releases the original specimens and leaves AlignedList empty. The sizes
                // as read remain in CentroidSizesAsRead.
                ws_.DataList = std::move(ws_.AlignedList);
                ws_.Report("GPA aligned specimens will be used.");
            } else {
                if (!ws_.KeepAlignedList) ws_.AlignedList.reset();
                ws_.Report("Original, not GPA aligned, specimens will be used.");
            }
            c.SavereferenceMenu = true;
            // Must follow ComputeConsensus, because it works on the RefSpecimen computed there.
            processReference();
        }
    } catch (const EvekException& e) {
        ui_.ShowError(e.what());
        dataFailed();
        return false;
    } catch (const std::exception& e) {
        ui_.ShowStandardError(e.what());
        dataFailed();
        return false;
    }
    c.Enter(consensusMode ? Stage::C1 : Stage::R2);
    ui_.ControlsChanged();
    return true;
}

// The flag is flipped before enterFirstStage, which branches on it. The choice is saved only when
// there is an ini file.
void LoadingWorkflow::ToggleComputeReference() {
    MainControls& c = ws_.controls;
    c.ComputereferenceChecked = !c.ComputereferenceChecked;
    if (ws_.IniFile) IniWriteBool(*ws_.IniFile, "Options", "ComputeReference", c.ComputereferenceChecked);
    ui_.CloseWindows(true, true, true);
    ws_.InitForNewReference();
    // The data went with the reference.
    enterFirstStage("GLS reference will be used");
}

// Data already loaded do not change; DataCommand reads the flag the next time it computes a
// consensus.
void LoadingWorkflow::ToggleUseAlignedData() {
    ws_.controls.UsealigneddataChecked = !ws_.controls.UsealigneddataChecked;
    ui_.ControlsChanged();
}

void LoadingWorkflow::SaveReference(const std::string& fileName) {
    const TSpecimen* consensus = ws_.Consensus();
    // There is nothing to save until a consensus with coordinates exists; the check comes before
    // the file is written.
    if (!consensus || !consensus->xy()) throw EvekException("No consensus to save");
    BusyCursorScope busy;
    WritePointsFile(*consensus->xy(), fileName, "consensus");
}

bool LoadingWorkflow::LinksCommand(const std::optional<std::string>& chosen) {
    bool ok = true;
    if (chosen) RememberFolderOf(*chosen);
    try {
        // Without a reference the count passed is 0, which turns off the range check on the
        // entries.
        ws_.links.LoadLinks(chosen, ws_.ReportAdd, ws_.RefSpecimen ? ws_.nLM : 0);
    } catch (const std::exception& e) {
        ui_.ShowStandardError(e.what());
        ok = false;
    }
    // Refreshed after a failure too, since LoadLinks has then dropped the table and its count.
    ws_.controls.OtherLab = ws_.links.OtherLab();
    ui_.ControlsChanged();
    return ok;
}

bool LoadingWorkflow::SlidersCommand(const std::optional<std::string>& chosen) {
    bool ok = true;
    if (chosen) RememberFolderOf(*chosen);
    try {
        ws_.links.LoadSliders(chosen, ws_.ReportAdd, ws_.RefSpecimen ? ws_.nLM : 0);
    } catch (const std::exception& e) {
        ui_.ShowStandardError(e.what());
        ok = false;
    }
    ws_.controls.OtherLab = ws_.links.OtherLab();
    ui_.ControlsChanged();
    // Sent on failure and on cancelling as well, because either one drops the sliders and switches
    // sliding off.
    ui_.SplineSettingsChanged();
    return ok;
}

void LoadingWorkflow::ToggleSlide() {
    // SlideEnabled is set by a successful LoadSliders, so sliding cannot be switched on without
    // definitions.
    if (!ws_.links.SlideEnabled) return;
    ws_.links.SlideChecked = !ws_.links.SlideChecked;
    ui_.ControlsChanged();
    ui_.SplineSettingsChanged();
}

void LoadingWorkflow::SetSlideMethod(unsigned method) {
    if (method < 1 || method > 4) throw EvekException(Format("Sliding method must be 1 to 4, not %d", method));
    ws_.links.SlideMethod = method;
    ui_.ControlsChanged();
    ui_.SplineSettingsChanged();
}

std::string LoadingWorkflow::RememberedFolder() const {
    if (!ws_.IniFile) return {};
    const std::string folder = RemoveTrailingSlash(ws_.IniFile->ReadString("Files", "Directory", ""));
    // A folder that has since been removed gives an empty string, the same as having no ini file.
    return DirExists(folder) ? folder : std::string();
}

void LoadingWorkflow::RememberFolderOf(const std::string& fileName) {
    if (!ws_.IniFile) return;
    // Made absolute so that the entry still holds from another working directory: data/a.vek
    // chosen in /home/u is stored as /home/u/data/. The root already ends in a slash and gets no
    // second one.
    std::string folder = std::filesystem::absolute(fileName).parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    ws_.IniFile->WriteString("Files", "Directory", folder);
}

}  // namespace vek
