/*
 * Drives the commands that load a reference, data, links and sliders, and the spline computation
 * that follows them, with a user interface that records reports, errors and closed windows. The
 * stages compared throughout are R0 (no reference), R1 (reference), R2 (reference and data), C0
 * (consensus mode without data) and C1 (consensus computed from data). Each test writes its own
 * input files, starts the workflow, issues commands in order and compares the session state. A
 * command takes a file name, or no value for a cancelled dialog, and returns whether it succeeded;
 * cancelling during progress ends it with an exception instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <unistd.h>

#include "SessionTestSupport.h"
#include "core/EvekException.h"
#include "core/Hooks.h"
#include "core/TextReader.h"
#include "io/IniFile.h"
#include "io/LandmarkReader.h"
#include "session/SplineComputation.h"

namespace {

namespace fs = std::filesystem;

using RecordingUi = vek::test::RecordingSessionUi;

// The input files shared by the tests, written afresh for each instance. The valid ones use five
// landmarks, except for four.vek, and each of the faulty ones is meant to fail for one reason.
class Files : public vek::test::ScratchFiles {
public:
    Files() : ScratchFiles("vek_workflow_test") {
        const char* pentagon = "0 0\n2 0\n3 2\n1 3\n-1 2\n";
        write("ref.vek", std::string("LM=5\n") + pentagon + "ID=pentagon\n");
        // Three specimens, of which only the first carries an ID; the report test depends on the
        // other two having none.
        write("data.vek", std::string("LM=5\n") + pentagon + "ID=a\nLM=5\n0 0\n2.2 0\n3 2.1\n1 3.3\n-1 2\n" +
                              "LM=5\n0.1 0\n2 0.2\n3 2\n1 2.8\n-1.2 2\n");
        write("one.vek", std::string("LM=5\n") + pentagon);
        write("four.vek", "LM=4\n0 0\n1 0\n1 1\n0 1\n");
        // Two rows of ten columns: each row is one specimen, its five landmarks written as x y
        // pairs.
        write("data.dxm", "\" rows\n1 2 10 0\n0 0 2 0 3 2 1 3 -1 2\n0 0 2.1 0 3 2 1 3.1 -1 2\n");
        write("empty.vek", "\n   \n");
        // Has a known extension but content of no known table kind.
        write("points.txt", "0 0\n1 1\n");
        // Landmarks 2 and 3 share the position 1 0.
        write("twin.vek", "LM=4\n0 0\n1 0\n1 0\n0 1\n");
        write("line.vek", "LM=4\n0 0\n1 0\n2 0\n3 0\n");
        // A landmark count line without its number.
        write("nocount.vek", "LM=\n");
        // Squares of these coordinates overflow: sizes, energies and distances
        // would all be infinite.
        write("huge.vek", "LM=4\n0 0\n1e300 0\n1 1\n0 1\nID=far\n");
        // The first specimen is usable and the second is not, which lets the test check that the
        // error names the right one.
        write("hugedata.vek", "LM=5\n0 0\n2 0\n3 2\n1 3\n-1 2\nLM=5\n0 0\n2e200 0\n3 2\n1 3\n-1 2\nID=far\n");
    }
};

struct Fixture : vek::test::Session<> {
    Files files;
    // Short name for the lines recorded by the user interface in the base class, which is
    // constructed before this reference is bound.
    std::vector<std::string>& report = ui.report;
    // Brings the session to its first stage before a test issues commands.
    Fixture() { flow.Start(); }
};

// "Compute reference" switched, as the desktop does it.
void toggleMode(vek::AnalysisOptions& options, vek::LoadingWorkflow& flow) {
    // The option has to change first: the notification carries no value, so the workflow can only
    // look at the option itself.
    options.computeReference = !options.computeReference;
    flow.ComputeReferenceChanged();
}

using Step = std::function<void(Fixture&)>;

// A step holds only the name; the path is made when the step runs, because every case has its own
// folder. The command's result is dropped here, since the cases judge the state and the errors
// shown.
Step reference(const char* name) {
    return [=](Fixture& f) { f.flow.ReferenceCommand(f.files(name)); };
}
Step data(const char* name) {
    return [=](Fixture& f) { f.flow.DataCommand(f.files(name)); };
}
// An absent file name stands for a dialog closed without a choice.
Step cancelReference() {
    return [](Fixture& f) { f.flow.ReferenceCommand(std::nullopt); };
}
Step toggleConsensus() {
    return [](Fixture& f) { toggleMode(f.options, f.flow); };
}

TEST(LoadingWorkflow, StageTransitionsAndFailures) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        vek::Stage stage;
        const char* error;  // substring of the last error shown, "" for none
        const char* refLab2;
        const char* dataLab2;
    };
    // The steps run in order in a fresh session and the other columns describe the end state. No
    // points.dat is ever written, so its case also shows that the extension is judged before the
    // file is opened. Toggling consensus mode twice does not bring the reference back: it ends in
    // R0 with an empty note.
    const Case cases[] = {
        {"reference", {reference("ref.vek")}, vek::Stage::R1, "", "5 landmarks", ""},
        {"reference and data", {reference("ref.vek"), data("data.vek")}, vek::Stage::R2, "", "5 landmarks",
         "3 specimens, 5 landmarks"},
        {"data from a matrix file", {reference("ref.vek"), data("data.dxm")}, vek::Stage::R2, "", "5 landmarks",
         "2 specimens, 5 landmarks"},
        {"one specimen", {reference("ref.vek"), data("one.vek")}, vek::Stage::R2, "", "5 landmarks",
         "1 specimen, 5 landmarks"},
        // A file that cannot be used, or a cancelled dialog, keeps what was loaded.
        {"landmark counts differ", {reference("ref.vek"), data("data.vek"), data("four.vek")}, vek::Stage::R2,
         "Number of landmarks in data\nnot the same as in reference\n(4 in the data, 5 in the reference)", "5 landmarks",
         "3 specimens, 5 landmarks"},
        {"cancelled reference", {reference("ref.vek"), data("data.vek"), cancelReference()}, vek::Stage::R2, "",
         "5 landmarks", "3 specimens, 5 landmarks"},
        {"unknown extension", {reference("points.dat")}, vek::Stage::R0, "Unknown file extension: .DAT", "", ""},
        {"unknown content", {reference("points.txt")}, vek::Stage::R0,
         "Unrecognized file content: neither a Morphologika nor a MorphoJ table file", "", ""},
        {"missing file", {reference("nothere.vek")}, vek::Stage::R0, "nothere.vek", "", ""},
        {"file without specimens", {reference("empty.vek")}, vek::Stage::R0, "No specimens found", "", ""},
        {"count missing", {reference("nocount.vek")}, vek::Stage::R0, "", "", ""},
        {"identical landmarks", {reference("twin.vek")}, vek::Stage::R0, "Landmarks 2 and 3 are identical in position.",
         "", ""},
        {"collinear landmarks", {reference("line.vek")}, vek::Stage::R0, "co-linear", "", ""},
        {"reference too large", {reference("huge.vek")}, vek::Stage::R0,
         "the centroid size of the reference is not a finite number", "", ""},
        {"specimen too large", {reference("ref.vek"), data("hugedata.vek")}, vek::Stage::R1,
         "the centroid size of specimen 2 (far) is not a finite number", "5 landmarks", ""},
        {"consensus mode", {toggleConsensus()}, vek::Stage::C0, "", "GLS reference will be used", ""},
        {"consensus of any landmark count", {toggleConsensus(), data("four.vek")}, vek::Stage::C1, "",
         "GLS reference will be used", "1 specimen, 4 landmarks"},
        {"consensus then bad data", {toggleConsensus(), data("data.vek"), data("empty.vek")}, vek::Stage::C1,
         "No specimens found", "GLS reference will be used", "3 specimens, 5 landmarks"},
        {"consensus toggled twice", {reference("ref.vek"), toggleConsensus(), toggleConsensus()}, vek::Stage::R0, "",
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (const Step& s : c.steps) s(f);
        // Names are compared rather than enum values, so a failure prints readable stages.
        EXPECT_EQ(vek::StageName(f.state.status.stage), std::string(vek::StageName(c.stage)));
        const std::string lastError = f.ui.errors.empty() ? "" : f.ui.errors.back();
        // An empty expected text demands that no error was shown at all, not merely that the last
        // one was blank. That holds even for the file with a missing count, which fails without an
        // error entry.
        if (*c.error)
            EXPECT_NE(lastError.find(c.error), std::string::npos) << "last error: " << lastError;
        else
            EXPECT_TRUE(f.ui.errors.empty()) << lastError;
        EXPECT_EQ(f.state.status.referenceNote, c.refLab2);
        EXPECT_EQ(f.state.status.dataNote, c.dataLab2);
        // The workspace follows the stage: no half-built reference or data.
        const bool hasReference = c.stage == vek::Stage::R1 || c.stage == vek::Stage::R2 || c.stage == vek::Stage::C1;
        const bool hasData = c.stage == vek::Stage::R2 || c.stage == vek::Stage::C1;
        EXPECT_EQ(static_cast<bool>(f.state.RefSpecimen), hasReference);
        // The matrix belonging to the reference must come and go together with the specimen, or
        // later steps would use one without the other.
        EXPECT_EQ(static_cast<bool>(f.state.ref.RefLinvMx), hasReference);
        EXPECT_EQ(static_cast<bool>(f.state.DataList), hasData);
        if (c.stage == vek::Stage::R0) {
            EXPECT_EQ(f.state.status.referenceFile, "<-select file");
        }
    }
}

TEST(LoadingWorkflow, ReportLinesOfReferenceAndData) {
    Fixture f;
    f.flow.ReferenceCommand(f.files("ref.vek"));
    f.flow.DataCommand(f.files("data.vek"));
    // The specimens without an ID are reported as 1 and 2 although they stand second and third in
    // the list. The trailing blanks are part of the lines and are compared too.
    const std::vector<std::string> expected = {
        "Reference file: " + f.files("ref.vek"),
        "5 landmarks",
        "ID: pentagon ",
        "",
        "@HData file: " + f.files("data.vek"),
        "containing 3 specimens",
        "ID[1]: a ",
        "ID[2]: 1",
        "ID[3]: 2",
        "",
    };
    EXPECT_EQ(f.report, expected);
    EXPECT_EQ(f.state.status.referenceFile, "ref.vek");
    EXPECT_EQ(f.state.status.dataFile, "data.vek");
    EXPECT_EQ(f.state.nSpec, 3);
    EXPECT_EQ(f.state.nRefLM, 5);
}

TEST(LoadingWorkflow, ConsensusModeWithAlignedDataAndSavedReference) {
    Fixture f;
    // Set before the data are read, since the replacement of the data by the aligned specimens
    // happens within the data command.
    f.options.useAlignedData = true;
    toggleMode(f.options, f.flow);
    ASSERT_TRUE(f.flow.DataCommand(f.files("data.vek")));
    EXPECT_EQ(f.state.status.stage, vek::Stage::C1);
    ASSERT_NE(f.state.Consensus(), nullptr);
    // The consensus is the reference itself, not a second copy of it.
    EXPECT_EQ(f.state.Consensus(), f.state.RefSpecimen.get());
    EXPECT_EQ(f.state.RefSpecimen->ID(), "Consensus configuration");
    EXPECT_FALSE(f.state.AlignedList);  // it became the data
    EXPECT_EQ(f.state.DataList->Count(), 3);
    // Alignment scales each specimen to unit centroid size, which shows that the list holds
    // aligned specimens and not the raw ones.
    EXPECT_NEAR((*f.state.DataList)[0].csize(), 1.0, 1e-12);
    EXPECT_EQ(f.report.back(), "GPA aligned specimens will be used.");

    const std::string saved = f.files("consensus.vek");
    vek::SaveReference(f.state, saved);
    // Reads the saved file with the ordinary landmark reader, so that a saved consensus is known
    // to be usable as input.
    vek::TextReader r = vek::TextReader::FromFile(saved);
    std::unique_ptr<vek::TSpecimen> back;
    ASSERT_TRUE(vek::ReadLandmarkFile(r, back, vek::NoProgress()));
    ASSERT_TRUE(back);
    // The file carries a shorter ID than the one in memory, and it comes back with a trailing
    // blank.
    EXPECT_EQ(back->ID(), "consensus ");
    // Coordinates pass through decimal text, hence a looser tolerance than for values kept in
    // memory.
    EXPECT_NEAR(back->GetXY(2).x, f.state.RefSpecimen->GetXY(2).x, 1e-8);

    // Leaving consensus mode releases the consensus and returns to reference mode's start.
    toggleMode(f.options, f.flow);
    EXPECT_EQ(f.state.Consensus(), nullptr);
    EXPECT_EQ(f.state.status.stage, vek::Stage::R0);
}

TEST(LoadingWorkflow, SavingTheReferenceNeedsAConsensusAndWritesWholeFilesOnly) {
    Fixture f;
    // In a fresh session there is no consensus to save, and the attempt must not create the file
    // either.
    EXPECT_THROW(vek::SaveReference(f.state, f.files("none.vek")), vek::EvekException);
    EXPECT_FALSE(fs::exists(f.files("none.vek")));

    toggleMode(f.options, f.flow);
    ASSERT_TRUE(f.flow.DataCommand(f.files("data.vek")));
    vek::SaveReference(f.state, f.files("consensus.vek"));
    EXPECT_TRUE(fs::exists(f.files("consensus.vek")));
    // A missing folder is an error; saving does not create it.
    EXPECT_THROW(vek::SaveReference(f.state, f.files("missing/consensus.vek")), vek::EInOutError);
    EXPECT_FALSE(fs::exists(f.files("missing")));

    // Never over a file the session has loaded, by whatever path it is named.
    const std::string before = f.files.read("data.vek");
    // The link has another name but leads to the loaded data, so comparing path strings would not
    // be enough to recognise it.
    fs::create_symlink(f.files("data.vek"), f.files("alias.vek"));
    for (const std::string& name : {f.files("data.vek"), f.files("alias.vek"), f.files("./data.vek")}) {
        SCOPED_TRACE(name);
        try {
            vek::SaveReference(f.state, name);
            ADD_FAILURE() << "saved over the data";
        } catch (const vek::EvekException& e) {
            EXPECT_NE(std::string(e.what()).find("is the data file loaded now"), std::string::npos) << e.what();
        }
    }
    // The refusal has to come before the file is opened for writing, which would already have
    // emptied it.
    EXPECT_EQ(f.files.read("data.vek"), before);
    // A file written by an earlier save is not a loaded file, so it may be saved over.
    EXPECT_FALSE(vek::SavingOverLoadedFile(f.state, f.files("consensus.vek")));
}

// What a cancelled command must leave as it found it.
std::string summary(const vek::SessionState& ws) {
    // Starts with the stage, the texts shown to the user, the file names and the counts, separated
    // by bars so that neighbouring values cannot run together.
    std::string s = std::string(vek::StageName(ws.status.stage)) + "|" + ws.status.referenceFile + "|" +
                    ws.status.referenceNote + "|" + ws.status.dataFile + "|" + ws.status.dataNote + "|" + ws.RefFn +
                    "|" + ws.DataFn + "|" + std::to_string(ws.nLM) + " " + std::to_string(ws.nRefLM) + " " +
                    std::to_string(ws.nDataLM) + " " + std::to_string(ws.nSpec) + "|";
    // Only whether each object is present goes in, not its address, so a copied state gives the
    // same text as its source.
    for (const void* p : {static_cast<const void*>(ws.RefSpecimen.get()), static_cast<const void*>(ws.DataList.get()),
                          static_cast<const void*>(ws.AlignedList.get()), static_cast<const void*>(ws.ref.RefLmx.get()),
                          static_cast<const void*>(ws.ref.RefLinvMx.get()),
                          static_cast<const void*>(ws.ref.RefPrinWarps.get()),
                          static_cast<const void*>(ws.spline.PrinWarps.get())})
        s += p ? "1" : "0";
    // Sample values from the objects themselves: if a command altered a reference or data shared
    // between two copies of the state, the presence flags would stay the same but these numbers
    // would change.
    if (ws.RefSpecimen) s += "|" + std::to_string(ws.RefSpecimen->GetXY(2).x) + " " + ws.RefSpecimen->ID();
    if (ws.DataList) s += "|" + std::to_string(ws.DataList->Count()) + " " + std::to_string((*ws.DataList)[0].GetXY(2).x);
    if (ws.ref.RefPrinValues) s += "|" + std::to_string(ws.ref.RefPrinValues->geti(1));
    return s + "|" + (ws.ConsensusIsReference ? "consensus" : "");
}

// Cancels at the progress point after a given number of updates.
class CancellingUi : public RecordingUi, public vek::ProgressCallback {
public:
    // The user interface is its own progress callback, so a command's updates are counted in the
    // same object.
    vek::ProgressCallback* Progress() override { return this; }
    void Update(int) override { ++updates; }
    // With cancelAfter 0 the request stands from the first update on; with 3 it stands from the
    // fourth. Once raised it stays raised, as updates only grows.
    bool IsCancelRequested() const override { return updates > cancelAfter; }
    int updates = 0;
    int cancelAfter = 0;
};

// A command runs on a copy of the state, as the desktop runs it: cancelled
// at any progress point, the state it was copied from is as it was, to the
// coordinates of the shared reference and data.
TEST(LoadingWorkflow, CancelAtAnyProgressPointLeavesTheStateAsItWas) {
    using Step = std::function<void(vek::AnalysisOptions&, vek::LoadingWorkflow&, const Files&)>;
    // The first step brings a session to its starting point uncancelled; the second is the command
    // that gets interrupted.
    struct Case {
        const char* what;
        Step before, command;
    } cases[] = {
        {"new reference over R2",
         [](auto&, auto& fl, const Files& f) { fl.ReferenceCommand(f("ref.vek")); fl.DataCommand(f("data.vek")); },
         [](auto&, auto& fl, const Files& f) { fl.ReferenceCommand(f("ref.vek")); }},
        {"data in reference mode",
         [](auto&, auto& fl, const Files& f) { fl.ReferenceCommand(f("ref.vek")); fl.DataCommand(f("data.dxm")); },
         [](auto&, auto& fl, const Files& f) { fl.DataCommand(f("data.vek")); }},
        {"consensus over a consensus",
         [](auto& o, auto& fl, const Files& f) { toggleMode(o, fl); fl.DataCommand(f("data.dxm")); },
         [](auto&, auto& fl, const Files& f) { fl.DataCommand(f("data.vek")); }},
    };
    for (const Case& c : cases) {
        // Stays -1 until the command runs to its end, so a command that never completes fails the
        // last check as well.
        int completedAt = -1;
        // Allows one more update on each round, so the cancel falls on each progress point in
        // turn, and stops at the first round that completes. The bound of 200 only ends the loop
        // if that never happens.
        for (int after = 0; after < 200 && completedAt < 0; ++after) {
            SCOPED_TRACE(std::string(c.what) + ", cancelled after " + std::to_string(after));
            Files files;
            vek::test::Session<CancellingUi> committed;
            // A limit far beyond the updates made here, so that the preparation is not cancelled.
            committed.ui.cancelAfter = 1 << 30;
            committed.flow.Start();
            c.before(committed.options, committed.flow, files);
            const std::string was = summary(committed.state);

            // Copying the state shares the objects it points to, so a command that changed one in
            // place instead of replacing it would show in the committed state.
            vek::SessionState work = committed.state;
            CancellingUi ui;
            ui.cancelAfter = after;
            // Works on the copy and reports to its own interface, whose count of updates starts at
            // zero.
            vek::LoadingWorkflow flow(work, committed.options, ui);
            try {
                c.command(committed.options, flow, files);
                completedAt = after;
                // The completed command must have changed the copy; otherwise the comparison with
                // the original would prove nothing.
                EXPECT_NE(summary(work), was);
            } catch (const vek::CancelledException&) {
                // A cancel is the user's wish and is not reported as an error.
                EXPECT_TRUE(ui.errors.empty());
            }
            // Checked after both outcomes: even a completed command leaves the original alone
            // until the copy is taken over.
            EXPECT_EQ(summary(committed.state), was);
        }
        // Every step had its cancel point before the command completed.
        EXPECT_GT(completedAt, 2) << c.what;
    }
}

// Choose, read, then replace: a cancelled dialog or a file that cannot be
// used changes nothing, closes no window and leaves the links and sliders.
TEST(LoadingWorkflow, ACancelOrAFileThatCannotBeUsedChangesNothing) {
    using Start = std::function<void(Fixture&)>;
    // Every failure is tried from each stage that holds a reference, because what there is to lose
    // differs between them.
    const std::pair<const char*, Start> starts[] = {
        {"R1", [](Fixture& f) { f.flow.ReferenceCommand(f.files("ref.vek")); }},
        {"R2",
         [](Fixture& f) {
             f.flow.ReferenceCommand(f.files("ref.vek"));
             f.flow.DataCommand(f.files("data.vek"));
         }},
        {"C1",
         [](Fixture& f) {
             toggleMode(f.options, f.flow);
             f.flow.DataCommand(f.files("data.vek"));
         }},
    };
    // One command that must return false, and whether the user is told why. Cancels show nothing,
    // and neither does the reference without its count.
    struct Failure {
        const char* what;
        std::function<bool(Fixture&)> command;
        bool error;  // an error is shown
    };
    // A null name becomes an absent file name, which is the cancelled dialog.
    const auto ref = [](const char* name) {
        return [=](Fixture& f) { return f.flow.ReferenceCommand(name ? std::optional(f.files(name)) : std::nullopt); };
    };
    const auto dat = [](const char* name) {
        return [=](Fixture& f) { return f.flow.DataCommand(name ? std::optional(f.files(name)) : std::nullopt); };
    };
    const Failure failures[] = {
        {"reference cancelled", ref(nullptr), false},
        {"reference of an unknown kind", ref("points.txt"), true},
        {"reference missing", ref("nothere.vek"), true},
        {"reference without specimens", ref("empty.vek"), true},
        {"reference without its count", ref("nocount.vek"), false},
        {"reference with identical landmarks", ref("twin.vek"), true},
        {"collinear reference", ref("line.vek"), true},
        {"reference too large to compute with", ref("huge.vek"), true},
        {"data cancelled", dat(nullptr), false},
        {"data without specimens", dat("empty.vek"), true},
        {"data missing", dat("nothere.vek"), true},
        {"data too large to compute with", dat("hugedata.vek"), true},
        {"links cancelled", [](Fixture& f) { return f.flow.LinksCommand(std::nullopt); }, false},
        {"links of the wrong shape", [](Fixture& f) { return f.flow.LinksCommand(f.files("sliders.dxm")); }, true},
        {"sliders cancelled", [](Fixture& f) { return f.flow.SlidersCommand(std::nullopt); }, false},
        {"sliders of the wrong shape", [](Fixture& f) { return f.flow.SlidersCommand(f.files("links.dxm")); }, true},
    };
    // The links and sliders are not part of summary(), so their counts, file names and status text
    // are compared separately.
    const auto definitions = [](const vek::SessionState& s) {
        return std::to_string(s.links.nLinks) + " " + s.links.LinksFn + " " + std::to_string(s.links.nSliders) + " " +
               s.links.SlidersFn + " " + s.status.definitions;
    };
    for (const auto& [stage, start] : starts) {
        for (const Failure& fail : failures) {
            SCOPED_TRACE(std::string(stage) + ": " + fail.what);
            Fixture f;
            // Each of these valid tables also serves as the wrong-shaped one for the other
            // command: the links have two columns, the sliders three.
            f.files.write("links.dxm", "\" links\n1 2 2 0\n1 2\n2 3\n");
            f.files.write("sliders.dxm", "\" sliders\n1 1 3 0\n1 2 3\n");
            start(f);
            // Loaded once the stage is reached, so that the state about to be compared has
            // definitions that could be lost.
            ASSERT_TRUE(f.flow.LinksCommand(f.files("links.dxm")));
            ASSERT_TRUE(f.flow.SlidersCommand(f.files("sliders.dxm")));
            ASSERT_TRUE(f.ui.errors.empty());
            const std::string was = summary(f.state), links = definitions(f.state);
            // The preparation has already filled the report, so only growth from here on counts.
            const std::size_t reported = f.report.size();
            // Preparing the stage may have closed windows; those must not be charged to the
            // failing command.
            f.ui.closed.clear();
            EXPECT_FALSE(fail.command(f));
            EXPECT_EQ(summary(f.state), was);
            EXPECT_EQ(definitions(f.state), links);
            EXPECT_TRUE(f.ui.closed.empty());
            EXPECT_EQ(f.ui.errors.size(), fail.error ? 1u : 0u);
            // Nothing was read, so nothing went to the report.
            EXPECT_EQ(f.report.size(), reported);
        }
    }
}

TEST(LoadingWorkflow, RemembersTheFolderOfTheFileChosen) {
    Files files;
    vek::TIniFile ini(files("vekWarp.ini"));
    // Nothing has been stored yet, and the answer is an empty string rather than an error.
    EXPECT_EQ(vek::RememberedFolder(ini), "");
    vek::RememberFolderOf(ini, files("ref.vek"));
    const std::string folder = fs::path(files("ref.vek")).parent_path().string();
    // Stored with a trailing slash, but handed back without it on the next line.
    EXPECT_EQ(ini.ReadString("Files", "Directory", ""), folder + "/");
    EXPECT_EQ(vek::RememberedFolder(ini), folder);
    // A folder that went away is not offered.
    ini.WriteString("Files", "Directory", folder + "/gone/");
    EXPECT_EQ(vek::RememberedFolder(ini), "");
}

TEST(LoadingWorkflow, NewDataInReferenceModeKeepsThePrincipalWarpsWindow) {
    Fixture f;
    f.flow.ReferenceCommand(f.files("ref.vek"));
    f.ui.closed.clear();
    f.flow.DataCommand(f.files("data.vek"));
    // One request covers the windows, given as three flags; the middle one belongs to the
    // principal warps, which depend on the reference alone.
    ASSERT_EQ(f.ui.closed.size(), 1u);
    EXPECT_EQ(f.ui.closed[0], (std::array<bool, 3>{true, false, true}));
    toggleMode(f.options, f.flow);
    f.ui.closed.clear();
    f.flow.DataCommand(f.files("data.vek"));
    // In consensus mode new data bring a new reference, so the principal warps are out of date as
    // well and the middle flag is set.
    EXPECT_EQ(f.ui.closed[0], (std::array<bool, 3>{true, true, true}));
}

// Notes what the message line says at each progress point.
class MessageUi : public RecordingUi, public vek::ProgressCallback {
public:
    vek::ProgressCallback* Progress() override { return this; }
    // Keeps only the current text; Update copies it into the set, so a message replaced before any
    // progress point is not recorded.
    void SetMessage(const std::string& text) override { message = text; }
    void Update(int) override { seen.insert(message); }
    bool IsCancelRequested() const override { return false; }
    std::string message;
    // A set, because many updates happen under one message and the test asks only whether it was
    // up at some point.
    std::set<std::string> seen;
};

TEST(LoadingWorkflow, TheMessageLineSaysWhichFileIsReadThenShowsWhatItShowedBefore) {
    // A successful reference blanks the message line; the data commands and the failing reference
    // put back what stood there before.
    struct Case {
        const char* what;
        bool reference;
        const char* file;
        const char* reading;
        const char* after;  // the message line once the command has ended
    } cases[] = {
        {"reference", true, "ref.vek", "Reading reference file ...", " "},
        {"data", false, "data.vek", "Reading data file ...", "before"},
        {"data of a matrix file", false, "data.dxm", "Reading data file ...", "before"},
        {"data that fail", false, "four.vek", "Reading data file ...", "before"},
        {"reference that fails", true, "nocount.vek", "Reading reference file ...", "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files files;
        vek::test::Session<MessageUi> s;
        s.flow.Start();
        // The data cases need a reference to be loaded first, and the reference cases then replace
        // it.
        s.flow.ReferenceCommand(files("ref.vek"));
        // A text the workflow would not produce by itself, so that finding it afterwards shows it
        // was restored.
        s.state.status.message = "before";
        s.ui.seen.clear();
        if (c.reference)
            s.flow.ReferenceCommand(files(c.file));
        else
            s.flow.DataCommand(files(c.file));
        EXPECT_EQ(s.ui.seen.count(c.reading), 1u);
        EXPECT_EQ(s.state.status.message, c.after);
        // The message must be restored in the interface as well as in the state, or the window
        // would go on showing the reading text.
        EXPECT_EQ(s.ui.message, c.after);
    }
}

TEST(SplineComputation, IdentityAndComparisonsOnFirstUse) {
    Fixture f;
    f.flow.ReferenceCommand(f.files("ref.vek"));
    f.flow.DataCommand(f.files("data.vek"));
    // Switched on before the first spline, because the comparisons are made then and not again.
    f.options.distanceMatrices = true;
    // A specimen splined onto itself bends nothing, so energy and distance vanish up to rounding
    // and each point maps to itself.
    vek::SplineResult same = vek::ComputeSpline(f.state, f.options, f.ui, 1, 1);
    EXPECT_NEAR(same.energy, 0.0, 1e-12);
    EXPECT_NEAR(same.distance, 0.0, 1e-7);
    EXPECT_TRUE(f.state.data.ComparisonsReported);
    ASSERT_TRUE(f.state.data.ProcDistMx);
    // One row for each of the three specimens; the reference is not among them.
    EXPECT_EQ(f.state.data.ProcDistMx->nRows(), 3);
    const vek::Tcoords p = vek::MapPoint(f.state, same, {0.5, 0.25});
    EXPECT_NEAR(p.x, 0.5, 1e-9);
    EXPECT_NEAR(p.y, 0.25, 1e-9);

    // Taken after the first spline, whose report includes the comparisons, so the second should
    // add just its own line.
    const std::size_t before = f.report.size();
    // Index 0 stands for the reference and specimens count from 1, so this goes from the reference
    // to the second specimen.
    vek::SplineResult warp = vek::ComputeSpline(f.state, f.options, f.ui, 0, 2);
    EXPECT_GT(warp.energy, 0.0);
    EXPECT_EQ(f.report[before], "Reference = 0, target = 2");
    EXPECT_EQ(f.report.size(), before + 1);  // the comparisons ran once
    // Records which configuration the spline last started from, here the reference.
    EXPECT_EQ(f.state.SplineLmxOf, 0);
    // There are three specimens, so 4 is the first index past the end.
    EXPECT_THROW(vek::ComputeSpline(f.state, f.options, f.ui, 0, 4), vek::EvekException);
}

}  // namespace
