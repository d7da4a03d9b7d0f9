#include "CliJob.h"

#include <pthread.h>
#include <signal.h>

#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstring>

#include <filesystem>
#include <vector>

#include "CliFigures.h"
#include "CliUi.h"
#include "SpecimenListing.h"
#include "core/EvekException.h"
#include "core/MemoryCheck.h"
#include "core/StopRequest.h"
#include "core/TestStage.h"
#include "core/Format.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"
#include "io/CsvTable.h"
#include "io/FileIdentity.h"
#include "io/FileWriter.h"
#include "io/FileFormats.h"
#include "io/ReadLocation.h"
#include "io/MatrixWriter.h"
#include "io/PointsWriter.h"
#include "plot/PlotOptions.h"
#include "plot/qt/PictureLoader.h"
#include "session/Forms.h"
#include "session/LoadingWorkflow.h"
#include "session/RelativeWarpsCommand.h"
#include "session/Reports.h"
#include "session/SplineComputation.h"
#include "session/StatisticsCommand.h"
#include "session/TidyTables.h"

namespace vek {

namespace {

// Ends the job with the message the user sees.
struct JobFailed {
    std::string message;
};

// A clash found once the files are read: a usage error, like those of the
// options themselves.
struct UsageFailed {
    std::string message;
};

// Standard output closed, on a full disk or without its reader: the run
// fails with the reason, as a file that cannot be written does.
// errno is cleared before the writing begins: the first failure sets it.
void requireWritten(std::ostream& out, const std::string& what) {
    out.flush();
    if (out) return;
    const int error = errno;
    throw JobFailed{"Cannot write " + what + " to standard output" +
                    (error != 0 ? std::string(": ") + std::strerror(error) : std::string())};
}

// What the options ask of the analyses.
AnalysisOptions analysisOptions(const CliOptions& o) {
    AnalysisOptions a;
    a.computeReference = o.computeReference;
    a.useAlignedData = o.useAligned;
    a.distanceMatrices = o.distanceMatrices;
    a.slide = true;
    a.slideMethod = o.slideMethod;
    a.applyScale = o.applyScale;
    a.keepAlignedList = o.given.count("export-aligned") > 0 || o.given.count("save-aligned") > 0 || o.relativeWarps;
    a.curvesAsSemilandmarks = o.curvesAsSemilandmarks;
    a.resampleCurves = o.resampleCurves;
    a.negativeMissing = o.negativeMissing;
    a.estimateMissing = o.estimateMissing;
    a.consensusStop = o.consensusStop;
    return a;
}

class Job {
public:
    Job(const CliOptions& o, std::ostream& out, CliUi& ui)
        : o_(o), options_(analysisOptions(o)), out_(out), ui_(ui), flow_(s_, options_, ui_) {}

    void Run();

private:
    void check(bool ok, const std::string& what) {
        if (ok) return;
        std::string e = ui_.TakeError();
        throw JobFailed{e.empty() ? what : e};
    }
    template <class P>
    const auto& need(const P& p, const std::string& what) {
        if (!p) throw JobFailed{what};
        return *p;
    }
    void list();
    void loadVariables();
    void meanSplines();
    void mapPoints();
    void createOutputFolders();
    // Refuses an output that is the picture of a form read (exit 2).
    void checkPicturesAreNoOutputs() const;
    void writeOutputs();
    void writeReport();

    const CliOptions& o_;
    // Derived once from o_ and constant, so the analyses and the figures work with the same
    // settings.
    const AnalysisOptions options_;
    std::ostream& out_;
    CliUi& ui_;
    SessionState s_;
    PlotOptionsSet plotOptions_;
    LoadingWorkflow flow_;
    // Overwritten by each --spline: after --spline 0:1 --spline 1:2 it holds the spline of 1:2,
    // and the mapped points go through that one.
    SplineResult lastSpline_;
};

void Job::list() {
    s_.DataFn = o_.data;
    flow_.LoadDataFile();
    if (!s_.DataList) throw JobFailed{"Could not read the data file " + o_.data};
    // The reader leaves the sizes of 3-D configurations to be computed.
    std::unique_ptr<TdataList> list;
    s_.DataList->CopyTo(list);
    bool threeD = false;
    for (int k = 0; k < list->Count(); ++k)
        if ((*list)[k].nDims() == 3) {
            (*list)[k].Centroids();
            threeD = true;
        }
    errno = 0;
    ListSpecimens(o_.data, *list, [this](const std::string& line) { out_ << line << "\n"; });
    if (threeD) out_ << "3-D landmarks: listed only; the analyses work on 2-D landmarks.\n";
    requireWritten(out_, "the list");
}

// Rows of x y, by the file's format: a matrix file or plain text lines.
std::vector<Tcoords> readPoints(const std::string& fileName) {
    const FileFormat& format = FileFormatToRead(fileName, FileUse::ReadPoints);
    TextReader f = TextReader::FromFile(fileName);
    return WithReadLocation(fileName, f, [&] { return format.readPoints(f); });
}

void Job::mapPoints() {
    const std::vector<Tcoords> points = readPoints(o_.mapPoints);
    Tmatrix mapped("Mapped points", Tkind::Rectangular, static_cast<int>(points.size()), 2);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Tcoords q = MapPoint(s_, lastSpline_, points[i]);
        // Far enough from the landmarks, the spline's terms overflow.
        if (!std::isfinite(q.x) || !std::isfinite(q.y))
            throw JobFailed{Format("--map-points %s, point %d (%g, %g): the spline maps it to no finite point; it "
                                   "lies too far from the landmarks to be mapped.",
                                   o_.mapPoints, static_cast<int>(i) + 1, points[i].x, points[i].y)};
        mapped.Putij(static_cast<int>(i) + 1, 1, q.x);
        mapped.Putij(static_cast<int>(i) + 1, 2, q.y);
    }
    // A .csv file is a table with a header row, as every CSV the program writes for R or Python.
    if (FileFormatToWrite(o_.saveMapped, FileUse::WriteMatrix).name == std::string("CSV")) {
        CsvWriter csv(o_.saveMapped);
        csv.Text("point").Text("x").Text("y").EndRow();
        for (int i = 1; i <= mapped.nRows(); ++i) csv.Number(i).Number(mapped.Getij(i, 1)).Number(mapped.Getij(i, 2)).EndRow();
        csv.Commit();
        return;
    }
    WriteMatrixFile(mapped, o_.saveMapped);
}

// The groups table or the factor from the IDs; then the model, checked
// against the variables before any long work (a usage error).
void Job::loadVariables() {
    if (!o_.groups.empty())
        WithContext([&] { return "in --groups " + o_.groups; }, [&] { LoadVariablesTable(s_, o_.groups, "", ui_); });
    if (!o_.groupsFromId.empty())
        WithContext([&] { return "in --groups-from-id " + o_.groupsFromId; },
                    [&] { LoadVariablesFromIds(s_, o_.groupsFromId, "", ui_); });
    if (!o_.group.empty()) {
        try {
            SelectGroup(s_, o_.group, ui_);
        } catch (const EvekException& e) {
            throw UsageFailed{std::string("--group ") + o_.group + ": " + e.what()};
        }
    }
    if (!o_.model.empty())
        if (std::optional<std::string> error = CheckFormula(s_, o_.model)) throw UsageFailed{*error};
}

void Job::meanSplines() {
    if (o_.meanSplines.empty()) return;
    const auto means = GroupMeansOf(s_, options_);
    for (const auto& [a, b] : o_.meanSplines) {
        const FormSpline s = WithContext([&] { return "in --spline mean:" + a + ":mean:" + b; }, [&] {
            return SplineBetweenForms(GroupMeanNamed(means, a), GroupMeanNamed(means, b), 1.0);
        });
        ReportFormSpline(ui_.ReportSink(), GroupMeanChoice(a) + " to " + GroupMeanChoice(b), s.energy, s.distance, s.warning);
    }
}

void Job::createOutputFolders() {
    namespace fs = std::filesystem;
    for (const std::string& file : OutputFiles(o_)) {
        const fs::path folder = fs::path(file).parent_path();
        std::error_code ec;
        // A bare file name has an empty parent and needs no folder. If the query itself fails,
        // creation is still tried, and its error is the one reported.
        if (folder.empty() || fs::is_directory(folder, ec)) continue;
        fs::create_directories(folder, ec);
        if (ec) throw JobFailed{"Cannot create the folder " + folder.string() + " for " + file + ": " + ec.message()};
    }
}

void Job::writeReport() {
    if (o_.report.empty()) return;
    std::string text;
    // IDs and comments from the files never bring a terminal's escape or a NUL along.
    for (const std::string& line : ui_.ReportLines()) text += Printable(line) + "\n";
    if (o_.report == "-") {
        errno = 0;
        out_ << text;
        requireWritten(out_, "the report");
    } else
        WriteFileAtomically(o_.report, text);
}

// Has to wait for the loaded forms, because the picture names stand inside the landmark files.
void Job::checkPicturesAreNoOutputs() const {
    const std::vector<std::string> outputs = OutputFiles(o_);
    const auto check = [&](const TSpecimen& form, const std::string& what, const std::string& landmarkFile) {
        if (form.ImageFn().empty()) return;
        // A picture name is resolved with the help of the file that names it, so each form comes
        // with its own landmark file.
        const std::string picture = ResolvePicturePath(form.ImageFn(), landmarkFile);
        for (const std::string& out : outputs)
            if (SameFile(out, picture))
                throw UsageFailed{out + " is the picture of " + what + " (" + picture +
                                  "): an output never replaces an input; write it elsewhere."};
    };
    // With a computed reference no reference file is read, so there is none to check.
    if (s_.RefSpecimen && !o_.computeReference) check(*s_.RefSpecimen, "the reference", o_.reference);
    if (s_.DataList)
        for (int k = 0; k < s_.DataList->Count(); ++k)
            check((*s_.DataList)[k], "specimen " + std::to_string(k + 1), o_.data);
}

void Job::Run() {
    if (o_.list) {
        list();
        return;
    }
    flow_.Start();
    s_.ReferenceId = o_.referenceId;
    ReachStage("started");
    // Read and checked before the job (see RunCli); the figures may change their copy.
    plotOptions_ = o_.figures.plotSet;

    if (!o_.computeReference)
        check(flow_.ReferenceCommand(o_.reference), "Could not read the reference file " + o_.reference);
    // Without data the run stops at the stage after the reference.
    if (!o_.data.empty()) check(flow_.DataCommand(o_.data), "Could not read the data file " + o_.data);
    checkPicturesAreNoOutputs();
    // Links after the data: a computed reference replaces the reference, which drops the links.
    if (!o_.links.empty()) check(flow_.LinksCommand(o_.links), "Could not read the links file " + o_.links);
    if (!o_.sliders.empty()) check(flow_.SlidersCommand(o_.sliders), "Could not read the sliders file " + o_.sliders);
    loadVariables();

    ReachStage("computing");
    for (const auto& [a, b] : o_.splines)
        lastSpline_ = WithContext([&] { return Format("in --spline %d:%d", a, b); },
                                  [&] { return ComputeSpline(s_, options_, ui_, a, b, true); });
    if (o_.distanceMatrices && !s_.data.ComparisonsReported) RunComparisons(s_, options_, ui_);
    if (o_.partialWarps) {
        need(s_.spline.PrinWarps, "No principal warps");
        RunWeights(s_, ui_);
    }
    if (o_.principalWarps) {
        ReportPrincipalWarps(ui_.ReportSink(), need(s_.ref.RefPrinValues, "No principal warps"), s_.nLM);
        s_.PrinWarpsReported = true;
    }
    if (o_.relativeWarps) RunRelativeWarps(s_, options_, o_.alpha, ui_);
    if (o_.Statistics()) {
        StatisticsRequest r;
        r.formula = o_.model;
        r.ssType = static_cast<SsType>(o_.ssType);
        r.permutations = o_.permutations;
        r.seed = o_.seed;
        r.pairwise = o_.pairwise;
        r.disparity = o_.pairwise || o_.given.count("export-disparity") > 0;
        RunStatistics(s_, options_, r, ui_);
    }
    meanSplines();

    // The last moment to stop: from here on the files are written.
    ProgressSpan(ui_.Progress()).CheckCancel();
    // The analyses are done: now the files, in folders made for them.
    createOutputFolders();
    if (!o_.mapPoints.empty()) mapPoints();
    writeOutputs();
    ReachStage("writing");
    for (const PlotRequest& plot : o_.figures.plots) MakeFigure(s_, options_, plotOptions_, ui_, o_.figures, plot);
    writeReport();
}

// Every output the table says how to write, in its order.
void Job::writeOutputs() {
    for (const CliOption& row : CliOptionTable()) {
        if (!row.write) continue;
        const auto given = o_.given.find(row.name);
        if (given == o_.given.end()) continue;
        for (const std::string& file : given->second) row.write(s_, file);
    }
}

}  // namespace

int RunCliJob(const CliOptions& options, std::ostream& out, std::ostream& err, bool showProgress) {
    CliUi ui(err, showProgress);
    try {
        OutputBatch outputs;
        Job job(options, out, ui);
        job.Run();
        if (StopRequested()) throw CancelledException();
        // Signals wait while the outputs go in place: all of them, or none.
        sigset_t stops, before;
        sigemptyset(&stops);
        for (const int s : StopSignals()) sigaddset(&stops, s);
        pthread_sigmask(SIG_BLOCK, &stops, &before);
        try {
            ReachStage("committing");
            outputs.CommitAll();
        } catch (...) {
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
            throw;
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    } catch (const CancelledException&) {
        ui.HideProgress();
        err << "Cancelled\n";
        return 128 + StopSignal();
    } catch (const JobFailed& f) {
        ui.HideProgress();
        err << Printable(f.message, true) << "\n";
        return 1;
    } catch (const UsageFailed& f) {
        ui.HideProgress();
        err << Printable(f.message, true) << "\n";
        return 2;
    } catch (const std::bad_alloc&) {
        // Big allocations are checked beforehand; this is what slipped past.
        ui.HideProgress();
        std::string task = ui.LastTask();
        while (!task.empty() && (task.back() == '.' || task.back() == ' ')) task.pop_back();
        if (!task.empty()) task[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(task[0])));
        err << "Out of memory" << (task.empty() ? std::string() : " while " + task) << "; " << UsableMemoryText()
            << ". Use fewer specimens or landmarks.\n";
        return 1;
    } catch (const std::exception& e) {
        ui.HideProgress();
        err << Printable(e.what(), true) << "\n";
        return 1;
    }
    ui.HideProgress();
    return 0;
}

}  // namespace vek
