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
    if (s.nDims() != 2)
        throw EvekException(fileName + " holds 3-D landmarks: the analyses work on 2-D landmarks only.");
}

// Coordinates so large that their squares overflow give infinite sizes,
// energies and distances everywhere after: refused at once, by name.
void requireFiniteSize(const TSpecimen& s, const std::string& what, const std::string& fileName) {
    if (std::isfinite(s.csize())) return;
    double largest = 0.0;
    for (int i = 1; i <= s.nLM(); ++i) largest = std::max({largest, std::abs(s.GetXY(i).x), std::abs(s.GetXY(i).y)});
    throw EvekException(Format("%s: the centroid size of %s is not a finite number; its coordinates (up to %g) are "
                               "too large to compute with.",
                               fileName, what, largest));
}

std::string specimenName(const TSpecimen& s, int k) {
    const std::string id(Trim(s.ID()));
    return id.empty() ? Format("specimen %d", k) : Format("specimen %d (%s)", k, id);
}

}  // namespace

void LoadingWorkflow::setMessage(const std::string& text) {
    s_.status.message = text;
    ui_.SetMessage(text);
    statusChanged();
}

template <class Work>
bool LoadingWorkflow::showingErrors(Work work) {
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
bool LoadingWorkflow::whileReading(const char* what, Read read) {
    // A large file takes a while: the message line says so, then shows
    // again what it showed before.
    const std::string before = s_.status.message;
    setMessage(what);
    try {
        const bool ok = read();
        setMessage(before);
        return ok;
    } catch (...) {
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

bool LoadingWorkflow::LoadReferenceFile() {
    const FileFormat& format = FileFormatToRead(s_.RefFn, FileUse::ReadForms);
    TextReader f = TextReader::FromFile(s_.RefFn);
    s_.nRefLM = 0;
    s_.RefSpecimen.reset();
    std::optional<std::unique_ptr<TSpecimen>> read =
        WithReadLocation(s_.RefFn, f, [&] { return format.readReference(f, ui_.Progress()); });
    if (!read) return false;
    std::unique_ptr<TSpecimen> specimen = std::move(*read);
    if (!specimen) noSpecimens(s_.RefFn);
    if (options_.applyScale) applyScale(*specimen);
    {
        auto one = std::make_unique<TdataList>();
        one->Add(std::move(specimen));
        prepare(one, s_.RefFn);
        specimen = one->Release(0);
    }
    requireFiniteSize(*specimen, "the reference", s_.RefFn);
    s_.nLM = specimen->nLM();
    s_.nRefLM = s_.nLM;
    {
        TdataList one;
        one.Add(std::move(specimen));
        installDefinitions(one, s_.RefFn);
        specimen = one.Release(0);
    }
    s_.RefSpecimen = std::move(specimen);
    return true;
}

bool LoadingWorkflow::readData(std::unique_ptr<TdataList>& list) {
    const FileFormat& format = FileFormatToRead(s_.DataFn, FileUse::ReadForms);
    TextReader f = TextReader::FromFile(s_.DataFn);
    s_.DataList.reset();
    std::optional<std::unique_ptr<TdataList>> read =
        WithReadLocation(s_.DataFn, f, [&] { return format.readData(f, ui_.Progress()); });
    if (!read) return false;
    list = std::move(*read);
    if (!list || list->Count() == 0) noSpecimens(s_.DataFn);
    if (options_.applyScale)
        for (int k = 0; k < list->Count(); ++k) applyScale((*list)[k]);
    prepare(list, s_.DataFn);
    const int count = (*list)[0].nLM();
    // Against a reference the dimension is the first thing that differs.
    if (s_.nRefLM > 0) requirePlane((*list)[0], s_.DataFn);
    if (s_.nRefLM > 0 && count != s_.nRefLM)
        throw EvekException("Number of landmarks in data\nnot the same as in reference");
    for (int k = 0; k < list->Count(); ++k) requireFiniteSize((*list)[k], specimenName((*list)[k], k + 1), s_.DataFn);
    s_.CentroidSizesAsRead.clear();
    for (int k = 0; k < list->Count(); ++k) s_.CentroidSizesAsRead.push_back((*list)[k].csize());
    s_.nDataLM = count;
    s_.nSpec = list->Count();
    installDefinitions(*list, s_.DataFn);
    return true;
}

void LoadingWorkflow::prepare(std::unique_ptr<TdataList>& list, const std::string& fileName) {
    prepared_ = PrepareForms(list, options_, fileName, ui_.Progress());
}

void LoadingWorkflow::installDefinitions(const TdataList& list, const std::string& fileName) {
    if (prepared_.curves) {
        const auto& rows = prepared_.curves->sliders;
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

bool LoadingWorkflow::LoadDataFile() {
    std::unique_ptr<TdataList> list;
    if (!readData(list)) return false;
    s_.DataList = std::move(list);
    return true;
}

void LoadingWorkflow::referenceFailed() {
    LoadingStatus& c = s_.status;
    s_.RefSpecimen.reset();
    s_.ref.Release();
    c.referenceFile = "<-select file";
    c.referenceNote.clear();
    c.stage = Stage::R0;
    statusChanged();
}

void LoadingWorkflow::processReference() {
    setMessage("Computing bending energy matrix ...");
    // Matrices of a reference that failed half-way are of no use to anyone.
    s_.ref.Release();
    try {
        s_.ref = ProcessNewReference(*s_.RefSpecimen, ui_.Progress());
    } catch (...) {
        setMessage(" ");
        throw;
    }
    s_.spline.PrinWarps = s_.ref.RefPrinWarps;
    s_.spline.PrinValues = s_.ref.RefPrinValues;
    setMessage(" ");
}

bool LoadingWorkflow::ReferenceCommand(const std::optional<std::string>& chosen) {
    LoadingStatus& c = s_.status;
    ui_.CloseWindows(true, true, true);
    s_.InitForNewReference();
    c.referenceFile.clear();
    c.referenceNote.clear();
    s_.ResetDataBtn();
    s_.PrinWarpsReported = false;
    s_.data.ComparisonsReported = false;
    s_.data.WeightsReported = false;
    if (!chosen) {
        referenceFailed();
        return false;
    }
    s_.RefFn = *chosen;
    c.referenceFile = fileNamePart(s_.RefFn);
    statusChanged();
    const bool read = showingErrors([&] {
        if (!whileReading("Reading reference file ...", [this] { return LoadReferenceFile(); })) return false;
        requirePlane(*s_.RefSpecimen, s_.RefFn);
        c.referenceNote = std::to_string(s_.nLM) + " landmarks";
        processReference();
        return true;
    });
    if (!read) {
        referenceFailed();
        return false;
    }
    s_.nDataLM = 0;
    c.stage = Stage::R1;
    ReportReference(ui_.ReportSink(), s_.RefFn, *s_.RefSpecimen);
    {
        TdataList one;
        std::unique_ptr<TSpecimen> copy;
        s_.RefSpecimen->CopyTo(copy);
        one.Add(std::move(copy));
        reportPrepared(s_.RefFn, one);
    }
    statusChanged();
    return true;
}

void LoadingWorkflow::dataFailed() {
    s_.ResetDataBtn();
    s_.AlignedList.reset();
    if (options_.computeReference) {
        // The reference went with the data it was computed from.
        s_.InitForNewReference();
        s_.status.stage = Stage::C0;
    } else {
        s_.status.stage = s_.RefSpecimen ? Stage::R1 : Stage::R0;
    }
    s_.status.dataFile = "<-select file";
    s_.status.dataNote.clear();
    statusChanged();
}

bool LoadingWorkflow::DataCommand(const std::optional<std::string>& chosen) {
    LoadingStatus& c = s_.status;
    const bool consensusMode = options_.computeReference;
    ui_.CloseWindows(true, consensusMode, true);
    s_.ResetDataBtn();
    if (consensusMode) s_.InitForNewReference();
    s_.data.ProcDistMx.reset();
    s_.data.AngleMx.reset();
    s_.data.WeightMx.reset();
    s_.data.RelWarps.reset();
    if (!chosen) {
        // Without data there is nothing to plot; in consensus mode not even a reference.
        dataFailed();
        return false;
    }
    s_.DataFn = *chosen;
    s_.data.ComparisonsReported = false;
    s_.data.WeightsReported = false;
    c.dataFile = fileNamePart(s_.DataFn);
    c.dataNote.clear();
    statusChanged();
    const bool read = showingErrors([&] {
        std::unique_ptr<TdataList> list;
        if (!whileReading("Reading data file ...", [&] { return readData(list); })) return false;
        requirePlane((*list)[0], s_.DataFn);
        c.dataNote = s_.nSpec == 1 ? Format("1 specimen, %d landmarks", s_.nDataLM)
                                    : Format("%d specimens, %d landmarks", s_.nSpec, s_.nDataLM);
        ReportData(ui_.ReportSink(), s_.DataFn, *list);
        reportPrepared(s_.DataFn, *list);
        if (!consensusMode) {
            s_.DataList = std::move(list);
        } else {
            s_.nLM = s_.nDataLM;
            setMessage("Computing GPA consensus...");
            // The data as read are normalised by the consensus; their curves
            // (which it does not move) follow their landmarks.
            std::unique_ptr<TdataList> asRead;
            for (int k = 0; k < list->Count() && !asRead; ++k)
                if ((*list)[k].nCurves() > 0) list->CopyTo(asRead);
            ConsensusResult gpa = ComputeConsensus(*list, ui_.Progress(), options_.consensusStop);
            if (asRead)
                for (int k = 0; k < list->Count(); ++k) {
                    CarryCurves((*asRead)[k], (*list)[k]);
                    if (gpa.aligned && k < gpa.aligned->Count()) CarryCurves((*asRead)[k], (*gpa.aligned)[k]);
                }
            ReportConsensus(ui_.ReportSink(), gpa);
            s_.RefSpecimen = std::move(gpa.consensus);
            s_.ConsensusIsReference = true;
            ReportConsensusUse(ui_.ReportSink(), options_.useAlignedData);
            if (options_.useAlignedData) {
                s_.DataList = std::move(gpa.aligned);
            } else {
                s_.DataList = std::move(list);
                if (options_.keepAlignedList) s_.AlignedList = std::move(gpa.aligned);
            }
            processReference();
        }
        return true;
    });
    if (!read) {
        dataFailed();
        return false;
    }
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
    bool ok = true;
    try {
        load(s_.links, ui_.ReportSink(), s_.RefSpecimen ? s_.nLM : 0);
    } catch (const std::exception& e) {
        // Shown as the system's error, the program's own included.
        ui_.ShowStandardError(e.what());
        ok = false;
    }
    s_.status.definitions = s_.links.DefinitionsText();
    statusChanged();
    return ok;
}

bool LoadingWorkflow::LinksCommand(const std::optional<std::string>& chosen) {
    return definitionsCommand(
        [&](LinksSliders& l, const AddProc& report, int nLM) { l.LoadLinks(chosen, report, nLM); });
}

bool LoadingWorkflow::SlidersCommand(const std::optional<std::string>& chosen) {
    return definitionsCommand(
        [&](LinksSliders& l, const AddProc& report, int nLM) { l.LoadSliders(chosen, report, nLM); });
}

void SaveReference(const SessionState& state, const std::string& fileName) {
    const TSpecimen* consensus = state.Consensus();
    if (!consensus || !consensus->xy()) throw EvekException("No consensus to save");
    if (const auto refusal = SavingOverLoadedFile(state, fileName)) throw EvekException(*refusal);
    WritePointsFile(*consensus->xy(), fileName, state.ReferenceId);
}

void SaveAligned(const SessionState& state, const std::string& fileName) {
    if (!state.RefSpecimen || !state.DataList) throw EvekException("No specimens to superimpose");
    if (const auto refusal = SavingOverLoadedFile(state, fileName)) throw EvekException(*refusal);
    const FileFormat& format = FileFormatToWrite(fileName, FileUse::WriteForms);
    const TdataList& list = *state.DataList;
    std::unique_ptr<TdataList> out;
    if (state.ConsensusIsReference) {
        (state.AlignedList ? *state.AlignedList : list).CopyTo(out);
    } else {
        list.CopyTo(out);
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
    out->setLabelNames(list.LabelNames());
    out->setWireframe(list.Wireframe());
    format.writeForms(*out, fileName);
}

void SaveSliders(const SessionState& state, const std::string& fileName) {
    const Tmatrix* sliders = state.links.SlidersMx.get();
    if (!sliders) throw EvekException("No sliders to save");
    if (const auto refusal = SavingOverLoadedFile(state, fileName)) throw EvekException(*refusal);
    WriteIntegerMatrixFile(*sliders, fileName, "sliders from the curves: before, sliding point, after");
}

std::string RememberedFolder(const TSettingsStore& settings) {
    const std::string folder = RemoveTrailingSlash(settings.ReadString("Files", "Directory", ""));
    return DirExists(folder) ? folder : std::string();
}

void RememberFolderOf(TSettingsStore& settings, const std::string& fileName) {
    std::string folder = std::filesystem::absolute(fileName).parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    settings.WriteString("Files", "Directory", folder);
}

}  // namespace vek
