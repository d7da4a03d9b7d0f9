// The session file: its JSON text, the paths relative to the session, the
// loads it reruns, the saves aside left by programs that no longer run, and
// the recent files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "SessionTestSupport.h"
#include "core/EvekException.h"
#include "io/IniFile.h"
#include "session/Json.h"
#include "session/RecentFiles.h"
#include "session/SessionFile.h"

namespace {

namespace fs = std::filesystem;
using vek::Json;

TEST(Json, ValuesReadBackAsWritten) {
    Json root = Json::Object();
    root.Set("text", "quote \" backslash \\ tab \t newline \n control \x01 é ✓");
    root.Set("true", true);
    root.Set("false", false);
    root.Set("null", Json());
    // Numbers come back to the last bit, whatever they are.
    const double numbers[] = {0.1, -0.0, 1e-300, 123456789.123456789, -2.5e17, 4.9e-324, 1.7976931348623157e308};
    Json list = Json::Array();
    for (double d : numbers) list.Add(d);
    root.Set("numbers", list);
    Json nested = Json::Object();
    nested.Set("empty list", Json::Array());
    nested.Set("empty object", Json::Object());
    root.Set("nested", nested);
    // Set replaces the value of an existing name without moving it to the end. The checks below
    // rely on both: the first member is still "text", and it reads "replaced".
    root.Set("text", "replaced");  // a member set twice keeps its place

    const Json back = Json::Parse(root.Write(), "test");
    EXPECT_EQ(back.Write(), root.Write());
    EXPECT_EQ(back.AllMembers().front().first, "text");
    EXPECT_EQ(back.Get("text").AsString("text"), "replaced");
    EXPECT_TRUE(back.Get("true").AsBool("true"));
    EXPECT_FALSE(back.Get("false").AsBool("false"));
    EXPECT_TRUE(back.Get("null").IsNull());
    // Has treats a member whose value is null as absent, although Get returns it. Code that asks
    // Has before reading a value therefore handles null and a missing name alike.
    EXPECT_FALSE(back.Has("null"));
    ASSERT_EQ(back.Get("numbers").Items().size(), std::size(numbers));
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        const double d = back.Get("numbers").Items()[i].AsNumber("a number");
        // The sign is compared separately because -0.0 == 0.0 is true, so the equality below would
        // not notice a lost minus sign.
        EXPECT_EQ(std::signbit(d), std::signbit(numbers[i]));
        EXPECT_EQ(d, numbers[i]);
    }
    // The line a value began on, for the messages.
    EXPECT_EQ(back.Get("text").Line(), 2);
}

TEST(Json, EscapesAsOtherWritersWriteThem) {
    const Json v = Json::Parse(R"({"a": "\u00e9\u2713\ud83d\ude00\/\b\f\r", "b": [1, 2.5e3, -0.25, true, null]})", "t");
    EXPECT_EQ(v.Get("a").AsString("a"), "é✓😀/\b\f\r");
    EXPECT_EQ(v.Get("b").Items()[1].AsNumber("b"), 2500.0);
    EXPECT_EQ(v.Get("b").Items()[2].AsNumber("b"), -0.25);
}

// Each bad text must raise an EvekException whose message contains the expected words. The match
// is a substring search, so some cases leave out the name and line. A text broken across lines is
// reported on the line where it opened, and 1e999 is refused because it overflows a double.
TEST(Json, BadTextsNameTheLineAndWhatWasExpected) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"a\": }", "t, line 1: expected a value, found '}'"},
        {"{\"a\": 1,\n \"b\" 2}", "t, line 2: expected ':' after a member's name, found '2'"},
        {"{\"a\": [1, 2}", "t, line 1: expected ',' or ']' in a list, found '}'"},
        {"{\"a\": \"open", "t, line 1: expected the closing double quote of a text, found the end of the file"},
        {"{\"a\": \"one\nline\"}", "t, line 1: expected the closing double quote of a text on the same line"},
        {"{\"a\": tru}", "t, line 1: expected a value, found 't'"},
        {"{\"a\": 1} x", "t, line 1: expected the end of the file after the session's object, found 'x'"},
        {"{\"a\": +1}", "t, line 1: expected a value, found '+'"},
        {"{\"a\": \"\\x\"}", "expected one of \" \\ / b f n r t u after \\"},
        {"{a: 1}", "expected a member's name in double quotes, found 'a'"},
        {"", "t, line 1: expected a value, found the end of the file"},
        {"\n\n{\"a\": 1e999}", "t, line 3: expected a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Json::Parse(c.text, "t");
            ADD_FAILURE() << "read";
        } catch (const vek::EvekException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // A value of the wrong kind says where it is.
    const Json v = Json::Parse("{\n\"n\": \"2\"}", "t");
    try {
        // The parser accepts a text here, and the error arises only when a number is asked for.
        // The name passed in appears in the message as given, and the value remembers its line.
        // The source's name is not part of this message, so a caller has to add it.
        v.Get("n").AsInt("options.slideMethod");
        ADD_FAILURE() << "a text taken for a number";
    } catch (const vek::EvekException& e) {
        EXPECT_STREQ(e.what(), "line 2: options.slideMethod must be a number, not a text");
    }
}

// Lays out a small project in a scratch folder: a pentagon as reference, three specimens of which
// the first is the same pentagon, two links and one slider. The files sit in work/data so that a
// test can put a session in work, beside the data folder, and move both by renaming work.
class Files : public vek::test::ScratchFiles {
public:
    Files() : ScratchFiles("vek_session_file_test") {
        fs::create_directories((*this)("work/data"));
        const char* pentagon = "0 0\n2 0\n3 2\n1 3\n-1 2\n";
        write("work/data/ref.vek", std::string("LM=5\n") + pentagon + "ID=pentagon\n");
        write("work/data/data.vek", std::string("LM=5\n") + pentagon + "ID=a\nLM=5\n0 0\n2.2 0\n3 2.1\n1 3.3\n-1 2\n" +
                                        "LM=5\n0.1 0\n2 0.2\n3 2\n1 2.8\n-1.2 2\n");
        write("work/data/links.dxm", "\" links\n1 2 2 0\n1 2\n2 3\n");
        write("work/data/sliders.dxm", "\" sliders\n1 1 3 0\n1 2 3\n");
    }
};

// Fills a session with values to send through a write and a read. The groups table it names is not
// among the files that Files creates, so writing and reading a session must work without opening
// the files it refers to.
vek::SessionFile sample(const Files& f) {
    vek::SessionFile s;
    s.reference = f("work/data/ref.vek");
    s.data = f("work/data/data.vek");
    s.links = f("work/data/links.dxm");
    s.sliders = f("work/data/sliders.dxm");
    s.options.useAlignedData = true;
    s.options.distanceMatrices = true;
    s.options.slide = false;
    s.options.slideMethod = 4;
    Json w = Json::Object();
    w.Set("kind", "spline");
    w.Set("first", 0);
    w.Set("second", 3);
    s.windows.push_back(w);
    s.reportRtf = "{\\rtf1 Reference = 0, target = 3\\par}";
    s.options.curvesAsSemilandmarks = true;
    s.options.resampleCurves = {12};
    s.options.estimateMissing = true;
    s.groupsTable = f("work/data/groups.csv");
    s.groupsFactor = "sex";
    return s;
}

// Compares two sessions member by member. A field added to SessionFile has to be added here as
// well, or losing it in the file would go unnoticed. Windows are free-form JSON and are compared
// by their written text, which also makes the order of their members count.
void expectSame(const vek::SessionFile& a, const vek::SessionFile& b) {
    EXPECT_EQ(a.reference, b.reference);
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.links, b.links);
    EXPECT_EQ(a.sliders, b.sliders);
    EXPECT_EQ(a.options.computeReference, b.options.computeReference);
    EXPECT_EQ(a.options.useAlignedData, b.options.useAlignedData);
    EXPECT_EQ(a.options.distanceMatrices, b.options.distanceMatrices);
    EXPECT_EQ(a.options.slide, b.options.slide);
    EXPECT_EQ(a.options.slideMethod, b.options.slideMethod);
    EXPECT_EQ(a.options.curvesAsSemilandmarks, b.options.curvesAsSemilandmarks);
    EXPECT_EQ(a.options.resampleCurves, b.options.resampleCurves);
    EXPECT_EQ(a.options.negativeMissing, b.options.negativeMissing);
    EXPECT_EQ(a.options.estimateMissing, b.options.estimateMissing);
    EXPECT_EQ(a.groupsTable, b.groupsTable);
    EXPECT_EQ(a.groupsPattern, b.groupsPattern);
    EXPECT_EQ(a.groupsFactor, b.groupsFactor);
    ASSERT_EQ(a.windows.size(), b.windows.size());
    // The sizes were asserted equal above, so indexing b by a's count stays within range.
    for (std::size_t i = 0; i < a.windows.size(); ++i) EXPECT_EQ(a.windows[i].Write(), b.windows[i].Write());
    EXPECT_EQ(a.reportRtf, b.reportRtf);
}

// The files are named relative to the session and absolutely: the session
// moved with its files finds them where it now is, a session moved alone
// finds them where they were.
TEST(SessionFile, FilesAreFoundWhereverTheSessionMoved) {
    Files f;
    const vek::SessionFile s = sample(f);
    const std::string session = f("work/fish.vekwarp");
    vek::WriteSessionFile(s, session);
    const std::string text = f.read("work/fish.vekwarp");
    EXPECT_NE(text.find("\"relative\": \"data/ref.vek\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"absolute\": \"" + f("work/data/ref.vek") + "\""), std::string::npos) << text;
    expectSame(vek::ReadSessionFile(session), s);

    // The folder moved with the session in it: the relative names win.
    fs::rename(f("work"), f("moved"));
    const vek::SessionFile moved = vek::ReadSessionFile(f("moved/fish.vekwarp"));
    EXPECT_EQ(moved.reference, f("moved/data/ref.vek"));
    EXPECT_EQ(moved.sliders, f("moved/data/sliders.dxm"));

    // The session alone elsewhere: the files are where they were named absolutely.
    fs::rename(f("moved"), f("work"));
    fs::create_directories(f("elsewhere"));
    fs::copy_file(f("work/fish.vekwarp"), f("elsewhere/fish.vekwarp"));
    expectSame(vek::ReadSessionFile(f("elsewhere/fish.vekwarp")), s);
}

// Covers three kinds of refusal: text that is not JSON, JSON that is not a session of the
// supported format, and a session with a member of the wrong kind or range. Each must arrive as an
// EvekException, so that a caller can show one message whatever went wrong.
TEST(SessionFile, BadSessionsAreRefusedNamingTheFileAndTheLine) {
    Files f;
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"files\": {}}", "is not a vekWarp session: it has no \"vekwarp session\" member"},
        {"{\"vekwarp session\": 2}", "is a session of format 2; this vekWarp reads format 1"},
        {"{\"vekwarp session\": 1,\n \"options\": {\"slideMethod\": 7}}", ", line 2: options.slideMethod must be 1 to 4"},
        {"{\"vekwarp session\": 1,\n\n \"options\": {\"slide\": \"yes\"}}",
         ", line 3: options.slide must be true or false, not a text"},
        {"{\"vekwarp session\": 1, \"files\": {\"data\": {}}}", "files.data has neither a relative nor an absolute"},
        {"{\"vekwarp session\": 1, \"windows\": [{\"first\": 1}]}", "a window's kind must be a text, not nothing"},
        {"{\"vekwarp session\": 1, \"windows\": {}}", "windows must be a list, not an object"},
        {"[1, 2]", "is not a vekWarp session"},
        {"{\"vekwarp session\": 1,", ", line 1: expected a member's name in double quotes, found the end of the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        f.write("bad.vekwarp", c.text);
        try {
            vek::ReadSessionFile(f("bad.vekwarp"));
            ADD_FAILURE() << "read";
        } catch (const vek::EvekException& e) {
            const std::string what = e.what();
            // rfind with position 0 can match only at the start, so this asks that the message
            // begins with the full path of the file.
            EXPECT_EQ(what.rfind(f("bad.vekwarp"), 0), 0u) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
    // A file that cannot be opened raises its own exception type, unlike one that opens but holds
    // a bad session.
    EXPECT_THROW(vek::ReadSessionFile(f("none.vekwarp")), vek::EInOutError);
}

// What the session's loads make is what the File menu's loads make.
TEST(SessionFile, LoadsAsTheFileMenuLoads) {
    Files f;
    for (const bool consensus : {false, true}) {
        SCOPED_TRACE(consensus ? "consensus" : "reference");
        vek::test::Session<> byHand;
        byHand.options.computeReference = consensus;
        byHand.flow.Start();
        if (!consensus) {
            // In the consensus case this step is left out, because the data load itself has to
            // produce the reference.
            ASSERT_TRUE(byHand.flow.ReferenceCommand(f("work/data/ref.vek")));
        }
        ASSERT_TRUE(byHand.flow.DataCommand(f("work/data/data.vek")));
        ASSERT_TRUE(byHand.flow.LinksCommand(f("work/data/links.dxm")));
        ASSERT_TRUE(byHand.flow.SlidersCommand(f("work/data/sliders.dxm")));

        vek::SessionFile s = vek::SessionOf(byHand.state, byHand.options);
        EXPECT_EQ(s.reference, consensus ? "" : f("work/data/ref.vek"));  // a consensus is not read
        vek::SessionState state;
        // A value that no load here could produce. If the loads only added to the state they were
        // given, traces of an earlier session could survive; the check for 5 landmarks below shows
        // that they do not.
        state.nLM = 99;  // replaced whole
        vek::test::RecordingSessionUi ui;
        ASSERT_TRUE(vek::LoadSessionFiles(state, s, ui));
        EXPECT_TRUE(ui.errors.empty());
        EXPECT_EQ(ui.report, byHand.ui.report);
        EXPECT_EQ(state.status.stage, byHand.state.status.stage);
        EXPECT_EQ(state.status.referenceNote, byHand.state.status.referenceNote);
        EXPECT_EQ(state.status.dataNote, byHand.state.status.dataNote);
        EXPECT_EQ(state.status.definitions, "2 links, 1 sliders");
        EXPECT_EQ(state.nLM, 5);
        EXPECT_EQ(state.ConsensusIsReference, consensus);
        EXPECT_EQ(state.RefSpecimen->GetXY(3).x, byHand.state.RefSpecimen->GetXY(3).x);

        // A file gone: false, with the reader's message.
        s.sliders = f("work/data/gone.dxm");
        vek::test::RecordingSessionUi failed;
        EXPECT_FALSE(vek::LoadSessionFiles(state, s, failed));
        ASSERT_EQ(failed.errors.size(), 1u);
        EXPECT_NE(failed.errors[0].find("gone.dxm"), std::string::npos);
    }
}

// The groups come back last, matched to the specimens loaded; links and
// sliders that a landmark file brought itself are not named apart.
TEST(SessionFile, GroupsComeBackAndAFilesOwnSlidersStayWithIt) {
    Files f;
    f.write("work/data/sexes.vek", "LM=5\n0 0\n2 0\n3 2\n1 3\n-1 2\nID=m1\nLM=5\n0 0\n2.2 0\n3 2.1\n1 3.3\n-1 2\n"
                                   "ID=f1\nLM=5\n0.1 0\n2 0.2\n3 2\n1 2.8\n-1.2 2\nID=m2\n");
    vek::SessionFile s;
    s.reference = f("work/data/ref.vek");
    s.data = f("work/data/sexes.vek");
    // The bracketed part of the pattern becomes the group, here the first character of each ID:
    // m1, f1 and m2 give m, f and m.
    s.groupsPattern = "^(.)";
    vek::SessionState state;
    vek::test::RecordingSessionUi ui;
    ASSERT_TRUE(vek::LoadSessionFiles(state, s, ui)) << (ui.errors.empty() ? "" : ui.errors.front());
    ASSERT_TRUE(state.Variables);
    EXPECT_EQ(state.Variables->GroupOfSpecimens(), (std::vector<std::string>{"m", "f", "m"}));
    const vek::SessionFile again = vek::SessionOf(state, s.options);
    EXPECT_EQ(again.groupsPattern, "^(.)");
    // No factor was named in the session, so the groups made from the pattern go by the name
    // "group", and that name is written into the next session.
    EXPECT_EQ(again.groupsFactor, "group");
    // A pattern the IDs do not all match: the session's loads fail with its reason.
    s.groupsPattern = "^(m)";
    vek::test::RecordingSessionUi failed;
    EXPECT_FALSE(vek::LoadSessionFiles(state, s, failed));
    EXPECT_EQ(failed.errors.size(), 1u);

    state.links.SlidersMx = std::make_shared<vek::Tmatrix>("Sliders matrix", vek::Tkind::Rectangular, 1, 3);
    // Equal file names are the sign that the sliders came with the data. Saving them apart would
    // make the next load read the landmark file as a sliders file, so the session leaves the name
    // empty. Once they carry a file name of their own, as below, it is saved.
    state.links.SlidersFn = state.DataFn;  // made from the data file's curves
    EXPECT_EQ(vek::SessionOf(state, s.options).sliders, "");
    state.links.SlidersFn = f("work/data/sliders.dxm");
    EXPECT_EQ(vek::SessionOf(state, s.options).sliders, f("work/data/sliders.dxm"));
}

// A save aside whose program still runs is not left; one whose program
// ended is, the newest first.
TEST(SessionFile, SavesAsideOfProgramsThatEndedAreFound) {
    Files f;
    const std::string ini = f("vekWarp.ini");
    EXPECT_EQ(vek::AutosaveFileName(ini), f("vekWarp-autosave-" + std::to_string(::getpid()) + ".vekwarp"));
    // A process that has ended: its number is free (until it is taken again).
    // Before its parent takes its exit status it is a zombie, and ended all the same.
    const pid_t child = ::fork();
    // _exit skips the exit handlers and stream buffers inherited from the parent, which would
    // otherwise run or be written a second time in the child.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    siginfo_t info{};
    // WNOWAIT reports the exit but leaves the child unreaped. In that condition a signal test such
    // as kill(pid, 0) still succeeds, so finding the number in use is not enough to call the
    // program running.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);  // ended, not yet reaped
    const std::string zombie = f("vekWarp-autosave-" + std::to_string(child) + ".vekwarp");
    f.write(fs::path(zombie).filename().string(), "{}");
    EXPECT_EQ(vek::LeftAutosaves(ini), std::vector<std::string>{zombie});
    fs::remove(zombie);
    ::waitpid(child, nullptr, 0);
    const std::string ended = f("vekWarp-autosave-" + std::to_string(child) + ".vekwarp");
    // Appending a digit gives a second number, for example 12341 from 1234, which most likely
    // belongs to no process.
    const std::string older = f("vekWarp-autosave-" + std::to_string(child) + "1.vekwarp");
    f.write(fs::path(older).filename().string(), "{}");
    f.write(fs::path(ended).filename().string(), "{}");
    // The time is set explicitly because two files written back to back could carry the same time
    // stamp, leaving the newest-first order undecided.
    fs::last_write_time(older, fs::last_write_time(ended) - std::chrono::hours(1));
    f.write(fs::path(vek::AutosaveFileName(ini)).filename().string(), "{}");  // this process's own
    // These four must be ignored: this process and process 1 are both running, x1 is not a process
    // number, and the last name does not follow the autosave pattern.
    f.write("vekWarp-autosave-1.vekwarp", "{}");  // init runs always
    f.write("vekWarp-autosave-x1.vekwarp", "{}");
    f.write("other.vekwarp", "{}");
    const std::vector<std::string> left = vek::LeftAutosaves(ini);
    // The older one's number may belong to a running process by chance.
    ASSERT_GE(left.size(), 1u);
    EXPECT_EQ(left.front(), ended);
    if (left.size() == 2) {
        EXPECT_EQ(left[1], older);
    }
    EXPECT_LE(left.size(), 2u);
}

// Ten additions leave d10 down to d3. Adding d5 again moves it to the front instead of listing it
// twice, giving d5, d10, d9, d8, d7, d6, d4, d3. None of these files exists on disk, so the list
// does not depend on that.
TEST(RecentFiles, NewestFirstEachOnceAtMostEight) {
    Files f;
    vek::TIniFile ini(f("vekWarp.ini"));
    vek::RecentFiles data(ini, "Data"), sessions(ini, "Session");
    for (int i = 1; i <= 10; ++i) data.Add(f("work/d" + std::to_string(i) + ".vek"));
    data.Add(f("work/d5.vek"));
    sessions.Add(f("work/s.vekwarp"));
    std::vector<std::string> want = {f("work/d5.vek")};
    for (int i = 10; i >= 3; --i)
        if (i != 5) want.push_back(f("work/d" + std::to_string(i) + ".vek"));
    EXPECT_EQ(data.List(), want);
    // Both lists share one ini file but are kept under different names, so additions to one must
    // not push entries out of the other.
    EXPECT_EQ(sessions.List(), std::vector<std::string>{f("work/s.vekwarp")});
    // Kept in the settings, relative names made absolute.
    const std::string cwd = fs::current_path().string();
    // The working directory belongs to the entire process, so it is put back right after the
    // relative name has been added, before later tests can be affected.
    fs::current_path(f("work"));
    data.Add("d1.vek");
    fs::current_path(cwd);
    // A new object on the same ini file sees the addition, which shows that Add stores the list at
    // once. Were the name kept relative, it would lead elsewhere after a change of directory.
    EXPECT_EQ(vek::RecentFiles(ini, "Data").List().front(), f("work/d1.vek"));
    data.Remove(f("work/d1.vek"));
    want.pop_back();  // d3 fell off when d1 came
    EXPECT_EQ(vek::RecentFiles(ini, "Data").List(), want);
}

}  // namespace
