/*
 * Takes the session from a chosen file to a reference and data ready for analysis, and writes
 * results back to files. The reference and data commands read, check and process a file into local
 * variables first, and only then close windows, reset the session and move the results in, so a
 * failure on the way leaves the loaded reference and data alone. What preparing a file found is
 * kept in prepared_, which the install and report steps read, so they have to run before another
 * file is prepared. In consensus mode the data file supplies its own reference; otherwise the data
 * are checked against the one loaded.
 */
#include "LoadingWorkflow.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Reports.h"
#include "analysis/BendingEnergy.h"
#include "analysis/Consensus.h"
#include "analysis/Curves.h"
#include "analysis/Superimpose.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"
#include "io/FileFormats.h"
#include "io/MatrixWriter.h"
#include "io/PointsWriter.h"
#include "io/ReadLocation.h"
#include "io/TextItems.h"

namespace vek {

namespace {

std::string fileNamePart(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// A file that holds no specimen reads successfully but gives nothing to use.
[[noreturn]] void noSpecimens(const std::string& fileName) {
    throw EvekException("No specimens found in file\n" + fileName);
}

// Landmarks and curves in the units SCALE= gives; the centroid and the
// extent follow.
void applyScale(TSpecimen& s) {
    const double f = s.scale();
    // A factor of 0 leaves the specimen as it is; multiplying by it would collapse every point
    // onto the origin.
    if (f == 0.0) return;
    s.Mult(f);
    // Curve points are multiplied here by the same factor, so that they stay in place relative to
    // the landmarks: with f = 0.5 a curve point at (10, 4) moves to (5, 2).
    if (TxyList* curves = s.Curves())
        for (int c = 0; c < curves->Count(); ++c)
            for (Tcoords* p = (*curves)[c].data(); p != (*curves)[c].data() + (*curves)[c].n(); ++p) *p = {p->x * f, p->y * f};
    s.Centroids();
    s.MinMax();
}

// The analyses need two coordinates; a 3-D file is only listed.
void requirePlane(const TSpecimen& s, const std::string& fileName) {
    if (s.nDims() != 2)
        throw EvekException(fileName + " holds 3-D landmarks: the analyses work on 2-D landmarks only.");
}

// Coordinates so large that their squares overflow give infinite sizes,
// energies and distances everywhere after: refused at once, by name.
void requireFiniteSize(const TSpecimen& s, const std::string& what, const std::string& fileName) {
    // The test fails for NaN as well as for infinity. A coordinate of 1e200, for example, is
    // itself a valid double, but its square of 1e400 is beyond the range of the type.
    if (std::isfinite(s.csize())) return;
    double largest = 0.0;
    for (int i = 1; i <= s.nLM(); ++i) largest = std::max({largest, std::abs(s.GetXY(i).x), std::abs(s.GetXY(i).y)});
    throw EvekException(Format("%s: the centroid size of %s is not a finite number; its coordinates (up to %g) are "
                               "too large to compute with.",
                               fileName, what, largest));
}

// k is the position counted from 1. An ID of blanks counts as none: k = 3 with the ID " A7 " gives
// "specimen 3 (A7)", with a blank ID just "specimen 3".
std::string specimenName(const TSpecimen& s, int k) {
    const std::string id(Trim(s.ID()));
    return id.empty() ? Format("specimen %d", k) : Format("specimen %d (%s)", k, id);
}

}  // namespace

void LoadingWorkflow::setMessage(const std::string& text) {
    // The text is kept in the state as well as shown, because whileReading reads it back from
    // there to restore it.
    s_.status.message = text;
    ui_.SetMessage(text);
    statusChanged();
}

// Runs work and turns an exception into a message for the user and a false result. False therefore
// has two meanings, an error already shown or work itself giving up quietly, and callers treat
// both as nothing to install. An exception not derived from std::exception passes through.
template <class Work>
bool LoadingWorkflow::showingErrors(Work work) {
    // The handler for EvekException has to stand first: it is also a std::exception, and the first
    // handler that matches is taken.
    try {
        return work();
    } catch (const EvekException& e) {
        ui_.ShowError(e.what());
    } catch (const std::exception& e) {
        ui_.ShowStandardError(e.what());
    }
    return false;
}

template <class Read>
auto LoadingWorkflow::whileReading(const char* what, Read read) {
    // A large file takes a while: the message line says so, then shows
    // again what it showed before.
    const std::string before = s_.status.message;
    // The copy made above is needed, since this call overwrites the very string it was taken from.
    setMessage(what);
    try {
        auto result = read();
        setMessage(before);
        return result;
    } catch (...) {
        // The old message is put back before the error travels on, so that the line no longer says
        // a file is being read when the error is shown.
        setMessage(before);
        throw;
    }
}

void LoadingWorkflow::Start() {
    enterFirstStage("GPA reference will be used");
    // Nothing to choose yet: the data follow a reference.
    if (!options_.computeReference) s_.status.dataFile.clear();
}

void LoadingWorkflow::enterFirstStage(const char* consensusLabel) {
    LoadingStatus& c = s_.status;
    if (options_.computeReference) {
        c.stage = Stage::C0;
        c.referenceFile.clear();
        c.referenceNote = consensusLabel;
        // With 0 here, LoadDataFile passes 0 on to readData, which then compares the data with no
        // reference.
        s_.nRefLM = 0;
    } else {
        c.stage = Stage::R0;
        c.referenceFile = "<-select file";
        c.referenceNote.clear();
    }
    c.dataFile = "<-select file";
    c.dataNote.clear();
    statusChanged();
}

std::unique_ptr<TSpecimen> LoadingWorkflow::readReference(const std::string& fileName) {
    const FileFormat& format = FileFormatToRead(fileName, FileUse::ReadForms);
    TextReader f = TextReader::FromFile(fileName);
    std::optional<std::unique_ptr<TSpecimen>> read =
        WithReadLocation(fileName, f, [&] { return format.readReference(f, ui_.Progress()); });
    // Two kinds of nothing are told apart: an empty optional ends the read without an error and is
    // passed on as null, while a null pointer inside it means a file without a specimen and
    // raises.
    if (!read) return nullptr;
    std::unique_ptr<TSpecimen> specimen = std::move(*read);
    if (!specimen) noSpecimens(fileName);
    // Scaling comes before prepare(), so that whatever is derived there from the coordinates is in
    // the scaled units.
    if (options_.applyScale) applyScale(*specimen);
    {
        // prepare() works on lists, so the specimen is lent to a list of one. Release(0) hands the
        // ownership back; until then the variable is empty.
        auto one = std::make_unique<TdataList>();
        one->Add(std::move(specimen));
        prepare(one, fileName);
        specimen = one->Release(0);
    }
    // Checked last, so that the coordinates are judged as scaling and preparation left them.
    requireFiniteSize(*specimen, "the reference", fileName);
    return specimen;
}

// The sliders made from the reference's curves come with it.
void LoadingWorkflow::installReferenceDefinitions(std::unique_ptr<TSpecimen>& specimen, const std::string& fileName) {
    TdataList one;
    one.Add(std::move(specimen));
    installDefinitions(one, fileName);
    specimen = one.Release(0);
}

// Reads the file already named in RefFn. Unlike ReferenceCommand it drops the old reference first,
// so a failed read leaves none, with nRefLM at 0, and exceptions go to the caller. The bending
// energy analysis is not computed here.
bool LoadingWorkflow::LoadReferenceFile() {
    s_.nRefLM = 0;
    s_.RefSpecimen.reset();
    std::unique_ptr<TSpecimen> specimen = readReference(s_.RefFn);
    if (!specimen) return false;
    s_.nLM = specimen->nLM();
    s_.nRefLM = s_.nLM;
    installReferenceDefinitions(specimen, s_.RefFn);
    s_.RefSpecimen = std::move(specimen);
    return true;
}

// An nRefLM of 0 switches off both the dimension and the landmark count check, for data that have
// no reference to match. The result is empty when the read ended without an error but also without
// data; a list that is returned holds at least one specimen.
std::optional<LoadingWorkflow::DataRead> LoadingWorkflow::readData(const std::string& fileName, int nRefLM) {
    const FileFormat& format = FileFormatToRead(fileName, FileUse::ReadForms);
    TextReader f = TextReader::FromFile(fileName);
    std::optional<std::unique_ptr<TdataList>> read =
        WithReadLocation(fileName, f, [&] { return format.readData(f, ui_.Progress()); });
    if (!read) return std::nullopt;
    DataRead d;
    d.list = std::move(*read);
    if (!d.list || d.list->Count() == 0) noSpecimens(fileName);
    if (options_.applyScale)
        for (int k = 0; k < d.list->Count(); ++k) applyScale((*d.list)[k]);
    prepare(d.list, fileName);
    TdataList& list = *d.list;
    // Counted after prepare(), which receives the list by reference and can change what it holds.
    const int count = list[0].nLM();
    // Against a reference the dimension is the first thing that differs.
    if (nRefLM > 0) requirePlane(list[0], fileName);
    if (nRefLM > 0 && count != nRefLM)
        throw EvekException(Format("Number of landmarks in data\nnot the same as in reference\n(%d in the data, %d in "
                                   "the reference)",
                                   count, nRefLM));
    for (int k = 0; k < list.Count(); ++k) requireFiniteSize(list[k], specimenName(list[k], k + 1), fileName);
    // These sizes include scaling and preparation, but are taken before a consensus normalises the
    // specimens, after which they could no longer be had from the list.
    for (int k = 0; k < list.Count(); ++k) d.sizesAsRead.push_back(list[k].csize());
    return d;
}

// Needs a list with at least one specimen, as readData guarantees. The counts are read first
// because the last step moves the list away.
void LoadingWorkflow::takeData(DataRead d) {
    s_.CentroidSizesAsRead = std::move(d.sizesAsRead);
    s_.nDataLM = (*d.list)[0].nLM();
    s_.nSpec = d.list->Count();
    s_.DataList = std::move(d.list);
}

void LoadingWorkflow::prepare(std::unique_ptr<TdataList>& list, const std::string& fileName) {
    // Each call replaces the outcome of the one before, so prepared_ speaks only of the file
    // prepared last.
    prepared_ = PrepareForms(list, options_, fileName, ui_.Progress());
}

// Sliders made from curves replace those loaded, while a wireframe is used only if no links matrix
// is present. The list must still be in the caller's hands, so this runs before the list is moved
// into the session.
void LoadingWorkflow::installDefinitions(const TdataList& list, const std::string& fileName) {
    if (prepared_.curves) {
        const auto& rows = prepared_.curves->sliders;
        // The rows count from 0 and the matrix from 1: if the first row is 4, 5, 6, these go to
        // (1,1), (1,2) and (1,3).
        auto mx = std::make_unique<Tmatrix>("Sliders matrix", Tkind::Rectangular, static_cast<int>(rows.size()), 3);
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 3; ++c) mx->Putij(static_cast<int>(r) + 1, c + 1, rows[r][static_cast<std::size_t>(c)]);
        s_.links.UseSliders(std::move(mx), fileName);
        s_.status.definitions = s_.links.DefinitionsText();
    }
    if (!list.Wireframe().empty() && !s_.links.LinksMx) {
        const auto& pairs = list.Wireframe();
        auto mx = std::make_unique<Tmatrix>("Links matrix", Tkind::Rectangular, static_cast<int>(pairs.size()), 2);
        for (std::size_t r = 0; r < pairs.size(); ++r) {
            mx->Putij(static_cast<int>(r) + 1, 1, pairs[r].first);
            mx->Putij(static_cast<int>(r) + 1, 2, pairs[r].second);
        }
        s_.links.UseLinks(std::move(mx), fileName);
        s_.status.definitions = s_.links.DefinitionsText();
        ReportFileLinks(ui_.ReportSink(), fileName, s_.links.nLinks);
    }
}

void LoadingWorkflow::reportPrepared(const std::string& fileName, const TdataList& list) {
    if (prepared_.curves) ReportCurveSemilandmarks(ui_.ReportSink(), fileName, *prepared_.curves);
    if (prepared_.missing) ReportEstimatedLandmarks(ui_.ReportSink(), fileName, *prepared_.missing, list);
}

// Drops the old data before reading, so a failure leaves none loaded; exceptions go to the caller.
// The count is checked against nRefLM, so a reference has to be loaded beforehand for that check
// to take place.
bool LoadingWorkflow::LoadDataFile() {
    s_.DataList.reset();
    std::optional<DataRead> d = readData(s_.DataFn, s_.nRefLM);
    if (!d) return false;
    installDefinitions(*d->list, s_.DataFn);
    takeData(std::move(*d));
    return true;
}

// The message line is blanked on both ways out, rather than set back to its earlier text as
// whileReading does.
ReferenceAnalysis LoadingWorkflow::processReference(const TSpecimen& reference) {
    setMessage("Computing bending energy matrix ...");
    try {
        ReferenceAnalysis analysis = ProcessNewReference(reference, ui_.Progress());
        setMessage(" ");
        return analysis;
    } catch (...) {
        setMessage(" ");
        throw;
    }
}

// The order matters: the reference pointer is empty after the first line, so the count is read
// through RefSpecimen, and the spline takes its warps and values from s_.ref once that holds the
// new analysis.
void LoadingWorkflow::takeReference(std::shared_ptr<const TSpecimen> reference, ReferenceAnalysis analysis) {
    s_.RefSpecimen = std::move(reference);
    s_.nLM = s_.RefSpecimen->nLM();
    s_.ref = std::move(analysis);
    s_.spline.PrinWarps = s_.ref.RefPrinWarps;
    s_.spline.PrinValues = s_.ref.RefPrinValues;
}

// Choose, read, then replace: the file is read and processed on the side;
// only then do the windows close and the new reference replace the old one.
// A cancelled dialog or a file that cannot be used changes nothing.
bool LoadingWorkflow::ReferenceCommand(const std::optional<std::string>& chosen) {
    if (!chosen) return false;
    std::unique_ptr<TSpecimen> specimen;
    ReferenceAnalysis analysis;
    // Everything that can refuse the file belongs inside this call, because after it the old
    // reference is given up.
    const bool read = showingErrors([&] {
        specimen = whileReading("Reading reference file ...", [&] { return readReference(*chosen); });
        if (!specimen) return false;
        requirePlane(*specimen, *chosen);
        analysis = processReference(*specimen);
        return true;
    });
    if (!read) return false;

    LoadingStatus& c = s_.status;
    ui_.CloseWindows(true, true, true);
    s_.InitForNewReference();
    s_.ResetDataBtn();
    s_.PrinWarpsReported = false;
    s_.data.ComparisonsReported = false;
    s_.data.WeightsReported = false;
    s_.RefFn = *chosen;
    // Comes before takeReference, which moves the specimen away, and while prepared_ still
    // describes the file readReference has just read.
    installReferenceDefinitions(specimen, s_.RefFn);
    takeReference(std::move(specimen), std::move(analysis));
    // takeReference has just set nLM. From here on this is the count a data file must have: with
    // 10 here, a file of 12 landmarks is refused.
    s_.nRefLM = s_.nLM;
    s_.nDataLM = 0;
    c.referenceFile = fileNamePart(s_.RefFn);
    c.referenceNote = std::to_string(s_.nLM) + " landmarks";
    c.stage = Stage::R1;
    ReportReference(ui_.ReportSink(), s_.RefFn, *s_.RefSpecimen);
    {
        // reportPrepared wants a list that owns its specimens, but the installed reference is
        // shared and constant, so a copy goes into the list.
        TdataList one;
        std::unique_ptr<TSpecimen> copy;
        s_.RefSpecimen->CopyTo(copy);
        one.Add(std::move(copy));
        reportPrepared(s_.RefFn, one);
    }
    statusChanged();
    return true;
}

// As the reference: the data (and in consensus mode the consensus made of
// them) replace what is loaded only once they are read and processed.
bool LoadingWorkflow::DataCommand(const std::optional<std::string>& chosen) {
    if (!chosen) return false;
    const bool consensusMode = options_.computeReference;
    std::optional<DataRead> d;
    ConsensusResult gpa;
    ReferenceAnalysis analysis;
    const bool read = showingErrors([&] {
        // In consensus mode the data make their own reference: any landmark count will do.
        d = whileReading("Reading data file ...", [&] { return readData(*chosen, consensusMode ? 0 : s_.nRefLM); });
        if (!d) return false;
        // Not a mere repeat: in consensus mode readData was given 0 and skipped its own check of
        // the dimension.
        requirePlane((*d->list)[0], *chosen);
        TdataList& list = *d->list;
        // Reported before the consensus is computed, so these entries stay in the report even if a
        // later step fails.
        ReportData(ui_.ReportSink(), *chosen, list);
        reportPrepared(*chosen, list);
        if (consensusMode) {
            setMessage("Computing GPA consensus...");
            // The data as read are normalised by the consensus; their curves
            // (which it does not move) follow their landmarks.
            std::unique_ptr<TdataList> asRead;
            // The whole list is copied once, at the first specimen with curves, and the loop then
            // stops. Without curves no copy is made, and asRead stays null.
            for (int k = 0; k < list.Count() && !asRead; ++k)
                if (list[k].nCurves() > 0) list.CopyTo(asRead);
            // This changes the specimens of the list in place, so the copy with the original
            // landmarks has to exist by now; CarryCurves needs both positions to move the curves
            // along.
            gpa = ComputeConsensus(list, ui_.Progress(), options_.consensusStop);
            if (asRead)
                for (int k = 0; k < list.Count(); ++k) {
                    CarryCurves((*asRead)[k], list[k]);
                    if (gpa.aligned && k < gpa.aligned->Count()) CarryCurves((*asRead)[k], (*gpa.aligned)[k]);
                }
            ReportConsensus(ui_.ReportSink(), gpa);
            ReportConsensusUse(ui_.ReportSink(), options_.useAlignedData);
            analysis = processReference(*gpa.consensus);
        }
        return true;
    });
    if (!read) return false;

    LoadingStatus& c = s_.status;
    ui_.CloseWindows(true, consensusMode, true);
    s_.ResetDataBtn();
    if (consensusMode) s_.InitForNewReference();
    // These results were computed from the old data and would not belong to the new.
    s_.data.ProcDistMx.reset();
    s_.data.AngleMx.reset();
    s_.data.WeightMx.reset();
    s_.data.RelWarps.reset();
    s_.data.ComparisonsReported = false;
    s_.data.WeightsReported = false;
    s_.DataFn = *chosen;
    // The sliders and links the file brings (its curves, its wireframe).
    installDefinitions(*d->list, s_.DataFn);
    takeData(std::move(*d));
    if (consensusMode) {
        takeReference(std::move(gpa.consensus), std::move(analysis));
        s_.ConsensusIsReference = true;
        // Follows takeData, because the aligned list takes the place of the one just stored there;
        // CentroidSizesAsRead still holds the sizes from before the alignment. With neither option
        // set, the aligned list is freed along with gpa.
        if (options_.useAlignedData)
            s_.DataList = std::move(gpa.aligned);
        else if (options_.keepAlignedList)
            s_.AlignedList = std::move(gpa.aligned);
    }
    c.dataFile = fileNamePart(s_.DataFn);
    c.dataNote = s_.nSpec == 1 ? Format("1 specimen, %d landmarks", s_.nDataLM)
                               : Format("%d specimens, %d landmarks", s_.nSpec, s_.nDataLM);
    c.stage = consensusMode ? Stage::C1 : Stage::R2;
    statusChanged();
    return true;
}

void LoadingWorkflow::ComputeReferenceChanged() {
    ui_.CloseWindows(true, true, true);
    s_.InitForNewReference();
    // The data went with the reference.
    enterFirstStage("GLS reference will be used");
}

template <class Load>
bool LoadingWorkflow::definitionsCommand(Load load) {
    // Read into a copy: a file that cannot be read leaves the loaded ones.
    LinksSliders read = s_.links;
    // On a failed read the loader drops the table it was to fill, which here empties only the
    // copy. The copy shares its matrices with the session through shared pointers, so making it is
    // cheap.
    try {
        // Without a reference the limit is 0, which switches off the range check. With a reference
        // of 10 landmarks, a row naming landmark 11 raises.
        load(read, ui_.ReportSink(), s_.RefSpecimen ? s_.nLM : 0);
    } catch (const std::exception& e) {
        // Shown as the system's error, the program's own included.
        ui_.ShowStandardError(e.what());
        return false;
    }
    s_.links = std::move(read);
    s_.status.definitions = s_.links.DefinitionsText();
    statusChanged();
    return true;
}

bool LoadingWorkflow::LinksCommand(const std::optional<std::string>& chosen) {
    // A cancelled dialog has to end here: LoadLinks given no file would drop the loaded links.
    if (!chosen) return false;
    return definitionsCommand(
        [&](LinksSliders& l, const AddProc& report, int nLM) { l.LoadLinks(chosen, report, nLM); });
}

bool LoadingWorkflow::SlidersCommand(const std::optional<std::string>& chosen) {
    if (!chosen) return false;
    return definitionsCommand(
        [&](LinksSliders& l, const AddProc& report, int nLM) { l.LoadSliders(chosen, report, nLM); });
}

void LoadingWorkflow::RemoveLinks() {
    s_.links.DropLinks();
    // DropLinks keeps the file name, so it is cleared separately.
    s_.links.LinksFn.clear();
    s_.status.definitions = s_.links.DefinitionsText();
    statusChanged();
}

void LoadingWorkflow::RemoveSliders() {
    s_.links.DropSliders();
    s_.links.SlidersFn.clear();
    s_.status.definitions = s_.links.DefinitionsText();
    statusChanged();
}

void SaveReference(const SessionState& state, const std::string& fileName) {
    const TSpecimen* consensus = state.Consensus();
    if (!consensus || !consensus->xy()) throw EvekException("No consensus to save");
    // Asked before anything is written, so that a refusal leaves the file on disk untouched.
    if (const auto refusal = SavingOverLoadedFile(state, fileName)) throw EvekException(*refusal);
    WritePointsFile(*consensus->xy(), fileName, state.ReferenceId);
}

void SaveAligned(const SessionState& state, const std::string& fileName) {
    if (!state.RefSpecimen || !state.DataList) throw EvekException("No specimens to superimpose");
    if (const auto refusal = SavingOverLoadedFile(state, fileName)) throw EvekException(*refusal);
    const FileFormat& format = FileFormatToWrite(fileName, FileUse::WriteForms);
    const TdataList& list = *state.DataList;
    std::unique_ptr<TdataList> out;
    // With a consensus as reference, the aligned list is written if one was kept, and the data
    // list otherwise. With a reference from a file, each specimen is fitted to it here.
    if (state.ConsensusIsReference) {
        (state.AlignedList ? *state.AlignedList : list).CopyTo(out);
    } else {
        list.CopyTo(out);
        // Each fit starts from the session's own specimen and is stored in the copy, so saving
        // does not alter the loaded data. Centroid and extent are recomputed from the new
        // coordinates, and the curves follow last, since they are carried from the old landmarks
        // to the fitted ones.
        for (int k = 0; k < list.Count(); ++k) {
            TSpecimen& s = (*out)[k];
            *s.xy() = FitConfiguration(*list[k].xy(), *state.RefSpecimen);
            s.Centroids();
            s.MinMax();
            CarryCurves(list[k], s);
        }
    }
    // The IDs and texts of the specimens as read.
    for (int k = 0; k < out->Count() && k < list.Count(); ++k) {
        (*out)[k].setID(std::string(Trim(list[k].ID())));
        (*out)[k].setImageFn(list[k].ImageFn());
        (*out)[k].setLabelValues(list[k].LabelValues());
    }
    // Label names and wireframe belong to the list rather than to a specimen, so the loop above
    // does not cover them.
    out->setLabelNames(list.LabelNames());
    out->setWireframe(list.Wireframe());
    format.writeForms(*out, fileName);
}

void SaveSliders(const SessionState& state, const std::string& fileName) {
    const Tmatrix* sliders = state.links.SlidersMx.get();
    // The test is for the matrix and not for the number of sliders: a sliders file without rows
    // was given an empty matrix and can still be saved.
    if (!sliders) throw EvekException("No sliders to save");
    if (const auto refusal = SavingOverLoadedFile(state, fileName)) throw EvekException(*refusal);
    WriteIntegerMatrixFile(*sliders, fileName, "sliders from the curves: before, sliding point, after");
}

// Gives an empty string when the stored folder no longer exists. The slash RememberFolderOf puts
// at the end is taken off first.
std::string RememberedFolder(const TSettingsStore& settings) {
    const std::string folder = RemoveTrailingSlash(settings.ReadString("Files", "Directory", ""));
    return DirExists(folder) ? folder : std::string();
}

void RememberFolderOf(TSettingsStore& settings, const std::string& fileName) {
    // A bare file name is resolved against the current folder: "a.txt" in /home/data is stored as
    // "/home/data/". The test below keeps the root folder from getting a second slash.
    std::string folder = std::filesystem::absolute(fileName).parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    settings.WriteString("Files", "Directory", folder);
}

}  // namespace vek
