/*
 * Turns the loaded work into JSON text and back. SessionOf takes file names, options and groups
 * from the state, the caller adds windows and report, and SessionText builds the text that
 * WriteSessionFile stores. ReadSessionFile passes such a text to ParseSession, which checks it,
 * and LoadSessionFiles then replays the names through the loading commands, because the data files
 * are stored by name and not by content. The autosave functions tell a left session from a live
 * one by the process number in its name.
 */
#include "SessionFile.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "LoadingWorkflow.h"
#include "StatisticsCommand.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "io/FileWriter.h"

namespace vek {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFormatKey = "vekwarp session";
// ParseSession accepts exactly this number, so raising it makes sessions written earlier
// unreadable unless the check there changes too.
constexpr int kFormatVersion = 1;

// The order must match the pointers in fileOf: the loops that write and read the files use one
// index, 0 to 3, for both.
const char* const kFileKinds[] = {"reference", "data", "links", "sliders"};

// The pointer leads into s itself, so a caller can read the name or assign it. k is not checked
// and must be 0 to 3.
std::string* fileOf(SessionFile& s, int k) {
    std::string* files[] = {&s.reference, &s.data, &s.links, &s.sliders};
    return files[k];
}

// Both paths are normalised first, so the relative name comes from comparing their parts without
// looking at the disk. For folder /data/a and file /data/b/x.vek it is ../b/x.vek. When no
// relative path can be formed the result is empty and only the absolute name is stored.
Json fileEntry(const std::string& path, const fs::path& folder) {
    const fs::path absolute = fs::absolute(path).lexically_normal();
    Json entry = Json::Object();
    const fs::path relative = absolute.lexically_relative(folder);
    if (!relative.empty()) entry.Set("relative", relative.generic_string());
    entry.Set("absolute", absolute.string());
    return entry;
}

// The relative name wins when its file exists, and also when there is no absolute name to fall
// back on; a missing file is then left for the loading to report. With x.vek stored and the
// session now in /new, /new/x.vek is tried first.
std::string resolve(const Json& entry, const fs::path& folder, const std::string& what) {
    entry.Require(Json::Kind::Object, what);
    std::string absolute;
    if (entry.Has("absolute")) absolute = entry.Get("absolute").AsString(what + ".absolute");
    if (entry.Has("relative")) {
        const fs::path moved = (folder / entry.Get("relative").AsString(what + ".relative")).lexically_normal();
        std::error_code ec;
        // With an error code given, exists does not throw: a path that cannot be examined counts
        // as absent and the absolute name is used.
        if (absolute.empty() || fs::exists(moved, ec)) return moved.string();
    }
    if (absolute.empty())
        throw EvekException(Format("%s has neither a relative nor an absolute file name", what));
    return absolute;
}

}  // namespace

bool IsSessionFile(const std::string& fileName) {
    // Just the part from the last dot counts, and a file called .vekwarp with nothing before the
    // dot has no extension, so it is not taken as a session.
    std::string ext = fs::path(fileName).extension().string();
    // tolower is undefined for negative values, which a plain char can hold in non-ASCII names,
    // hence the cast to unsigned char.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == kSessionExtension;
}

namespace {
constexpr const char* kAutosavePrefix = "vekWarp-autosave-";

// A process of that number runs (or runs for another user). One that ended
// but whose parent has not yet taken its exit status (a zombie) runs no more.
bool runs(long pid) {
    // Signal 0 delivers nothing and merely tests whether the process exists. EPERM means that it
    // exists but belongs to another user.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    // Where the process's stat entry cannot be read, the answer of kill stands and the process
    // counts as running.
    if (!std::getline(stat, text)) return true;
    // The line reads "pid (name) state ...", and the name may itself hold spaces and parentheses,
    // so the last one is searched for. In "412 (a) b) Z 1" the state Z stands two characters after
    // it; Z is a zombie, X a dead process.
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || (text[close + 2] != 'Z' && text[close + 2] != 'X');
}
}  // namespace

std::string AutosaveFileName(const std::string& settingsFile) {
    const fs::path folder = fs::path(settingsFile).parent_path();
    // A settings file without a folder gives a bare name in the current directory, which is where
    // LeftAutosaves then looks too.
    return (folder / (kAutosavePrefix + std::to_string(::getpid()) + kSessionExtension)).string();
}

std::vector<std::string> LeftAutosaves(const std::string& settingsFile) {
    const fs::path folder = fs::path(settingsFile).parent_path();
    std::vector<std::pair<fs::file_time_type, std::string>> found;
    std::error_code ec;
    // Errors go to ec and do not throw: a folder that cannot be opened gives an empty list, and a
    // failed step ends the search with what was found so far.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kAutosavePrefix, 0) != 0 || !IsSessionFile(name)) continue;
        // Cuts the number out from between prefix and extension: "vekWarp-autosave-412.vekwarp"
        // gives "412". The test above has made sure of both ends, so the length cannot drop below
        // zero.
        const std::string digits = name.substr(std::strlen(kAutosavePrefix), name.size() - std::strlen(kAutosavePrefix) -
                                                                               std::strlen(kSessionExtension));
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const long pid = std::stol(digits);
        // This process's own autosave and those of running processes are still in use and must not
        // be offered as left behind.
        if (pid == ::getpid() || runs(pid)) continue;
        std::error_code tec;
        // If the time cannot be read, last_write_time gives the smallest time, which puts the file
        // at the end of the list.
        found.emplace_back(fs::last_write_time(it->path(), tec), it->path().string());
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> files;
    for (auto& f : found) files.push_back(std::move(f.second));
    return files;
}

SessionFile SessionOf(const SessionState& state, const AnalysisOptions& options) {
    SessionFile f;
    // A consensus is made from the data, not read.
    if (state.RefSpecimen && !state.ConsensusIsReference) f.reference = state.RefFn;
    if (state.DataList) f.data = state.DataFn;
    // Links and sliders a landmark file brought (its wireframe, its curves) come with it again.
    const auto ownFile = [&](const std::string& fn) { return !fn.empty() && (fn == state.RefFn || fn == state.DataFn); };
    if (state.links.LinksMx && !ownFile(state.links.LinksFn)) f.links = state.links.LinksFn;
    if (state.links.SlidersMx && !ownFile(state.links.SlidersFn)) f.sliders = state.links.SlidersFn;
    f.options = options;
    if (const SpecimenVariables* v = state.Variables.get()) {
        // The source text tells the two kinds of groups apart. "IDs matching ^(.)" gives the
        // pattern "^(.)"; a source without this prefix is taken as the table's file name. The
        // prefix must stay the same as the one put into source.
        const std::string ids = "IDs matching ";
        if (v->source.rfind(ids, 0) == 0)
            f.groupsPattern = v->source.substr(ids.size());
        else
            f.groupsTable = v->source;
        if (const SpecimenVariables::Column* g = v->Group()) f.groupsFactor = g->name;
    }
    return f;
}

std::string SessionText(const SessionFile& s, const std::string& fileName) {
    // Relative names are formed against the folder of fileName, so the text is right just for a
    // session stored there. ParseSession derives the folder in the same way.
    const fs::path folder = fs::absolute(fileName).lexically_normal().parent_path();
    Json root = Json::Object();
    root.Set(kFormatKey, kFormatVersion);
    Json files = Json::Object();
    // fileOf needs a session it may change, and s is const.
    SessionFile copy = s;
    // An unset file gets no member at all, which reading takes as none.
    for (int k = 0; k < 4; ++k)
        if (!fileOf(copy, k)->empty()) files.Set(kFileKinds[k], fileEntry(*fileOf(copy, k), folder));
    root.Set("files", std::move(files));
    Json options = Json::Object();
    options.Set("computeReference", s.options.computeReference);
    options.Set("useAlignedData", s.options.useAlignedData);
    options.Set("distanceMatrices", s.options.distanceMatrices);
    options.Set("slide", s.options.slide);
    options.Set("slideMethod", static_cast<int>(s.options.slideMethod));
    options.Set("curvesAsSemilandmarks", s.options.curvesAsSemilandmarks);
    Json points = Json::Array();
    for (int n : s.options.resampleCurves) points.Add(n);
    options.Set("curvePoints", std::move(points));
    options.Set("negativeMissing", s.options.negativeMissing);
    options.Set("estimateMissing", s.options.estimateMissing);
    root.Set("options", std::move(options));
    // A factor by itself is not written: it has a meaning only with the table or pattern that
    // supplies it.
    if (!s.groupsTable.empty() || !s.groupsPattern.empty()) {
        Json groups = Json::Object();
        if (!s.groupsTable.empty()) groups.Set("table", fileEntry(s.groupsTable, folder));
        if (!s.groupsPattern.empty()) groups.Set("pattern", s.groupsPattern);
        if (!s.groupsFactor.empty()) groups.Set("factor", s.groupsFactor);
        root.Set("groups", std::move(groups));
    }
    Json windows = Json::Array();
    for (const Json& w : s.windows) windows.Add(w);
    root.Set("windows", std::move(windows));
    Json report = Json::Object();
    report.Set("rtf", s.reportRtf);
    root.Set("report", std::move(report));
    return root.Write();
}

void WriteSessionFile(const SessionFile& session, const std::string& fileName) {
    WriteFileAtomically(fileName, SessionText(session, fileName));
}

// A member that is absent, or a section that is null, leaves the default of SessionFile in place,
// while a value of the wrong kind raises an exception.
SessionFile ParseSession(const std::string& text, const std::string& fileName) {
    try {
        const Json root = Json::Parse(text, fileName);
        if (root.kind() != Json::Kind::Object || !root.Has(kFormatKey))
            throw EvekException(Format("%s is not a vekWarp session: it has no \"%s\" member", fileName, kFormatKey));
        const int version = root.Get(kFormatKey).AsInt(kFormatKey);
        // Lower numbers are refused as well as higher ones.
        if (version != kFormatVersion)
            throw EvekException(Format("%s is a session of format %d; this vekWarp reads format %d", fileName, version,
                                       kFormatVersion));
        const fs::path folder = fs::absolute(fileName).lexically_normal().parent_path();
        SessionFile s;
        const Json& files = root.Get("files");
        if (!files.IsNull()) files.Require(Json::Kind::Object, "files");
        for (int k = 0; k < 4; ++k)
            if (files.Has(kFileKinds[k]))
                *fileOf(s, k) = resolve(files.Get(kFileKinds[k]), folder, std::string("files.") + kFileKinds[k]);
        const Json& o = root.Get("options");
        if (!o.IsNull()) o.Require(Json::Kind::Object, "options");
        const auto flag = [&](const char* name, bool& into) {
            if (o.Has(name)) into = o.Get(name).AsBool(std::string("options.") + name);
        };
        flag("computeReference", s.options.computeReference);
        flag("useAlignedData", s.options.useAlignedData);
        flag("distanceMatrices", s.options.distanceMatrices);
        flag("slide", s.options.slide);
        flag("curvesAsSemilandmarks", s.options.curvesAsSemilandmarks);
        flag("negativeMissing", s.options.negativeMissing);
        flag("estimateMissing", s.options.estimateMissing);
        if (o.Has("curvePoints")) {
            const Json& points = o.Get("curvePoints");
            points.Require(Json::Kind::Array, "options.curvePoints");
            for (const Json& n : points.Items()) {
                const int v = n.AsInt("a curve's points");
                if (v < 2)
                    throw EvekException(Format("line %d: a curve's points must be 2 or more, not %d", n.Line(), v));
                s.options.resampleCurves.push_back(v);
            }
        }
        if (o.Has("slideMethod")) {
            const int m = o.Get("slideMethod").AsInt("options.slideMethod");
            // The range is checked while the number is still signed; after the cast to unsigned,
            // -1 would be a huge value.
            if (m < 1 || m > 4)
                throw EvekException(Format("line %d: options.slideMethod must be 1 to 4, not %d",
                                           o.Get("slideMethod").Line(), m));
            s.options.slideMethod = static_cast<unsigned>(m);
        }
        const Json& groups = root.Get("groups");
        if (!groups.IsNull()) {
            groups.Require(Json::Kind::Object, "groups");
            if (groups.Has("table")) s.groupsTable = resolve(groups.Get("table"), folder, "groups.table");
            if (groups.Has("pattern")) s.groupsPattern = groups.Get("pattern").AsString("groups.pattern");
            if (groups.Has("factor")) s.groupsFactor = groups.Get("factor").AsString("groups.factor");
        }
        const Json& windows = root.Get("windows");
        if (!windows.IsNull()) {
            windows.Require(Json::Kind::Array, "windows");
            for (const Json& w : windows.Items()) {
                // A window needs to be an object with a text "kind"; its other members are kept
                // unchecked for the code that opens it.
                w.Require(Json::Kind::Object, "a window");
                (void)w.Get("kind").AsString("a window's kind");
                s.windows.push_back(w);
            }
        }
        const Json& report = root.Get("report");
        if (!report.IsNull()) report.Require(Json::Kind::Object, "report");
        if (report.Has("rtf")) s.reportRtf = report.Get("rtf").AsString("report.rtf");
        return s;
    } catch (EvekException& e) {
        // The parser names the file itself; the members' checks name their line only.
        if (std::string(e.message()).rfind(fileName, 0) != 0) throw EvekException(fileName + ", " + e.what());
        // A message that already starts with the file name goes on unchanged, so the name does not
        // appear twice.
        throw;
    }
}

SessionFile ReadSessionFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EInOutError("Cannot open file " + fileName + ": " + std::strerror(errno));
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) throw EInOutError("Cannot read file " + fileName);
    return ParseSession(text, fileName);
}

bool LoadSessionFiles(SessionState& state, const SessionFile& session, SessionUi& ui) {
    // Commands act on what is already loaded, so leftovers of the earlier work must be gone before
    // the first one runs.
    state = SessionState();
    const AnalysisOptions options = session.options;
    LoadingWorkflow flow(state, options, ui);
    flow.Start();
    // An empty name is skipped and is no failure. With computeReference on, a stored reference is
    // skipped too, since the consensus of the data takes its place.
    if (!session.reference.empty() && !options.computeReference && !flow.ReferenceCommand(session.reference))
        return false;
    if (!session.data.empty() && !flow.DataCommand(session.data)) return false;
    // After the data: a consensus is a new reference, which drops the links.
    if (!session.links.empty() && !flow.LinksCommand(session.links)) return false;
    if (!session.sliders.empty() && !flow.SlidersCommand(session.sliders)) return false;
    // The groups last: they are matched to the specimens loaded.
    try {
        // A table takes precedence when the session names a pattern as well.
        if (!session.groupsTable.empty())
            LoadVariablesTable(state, session.groupsTable, session.groupsFactor, ui);
        else if (!session.groupsPattern.empty())
            LoadVariablesFromIds(state, session.groupsPattern, session.groupsFactor, ui);
    } catch (const std::exception& e) {
        // A failure of the variables arrives as an exception; it is shown here and ends in false,
        // as a failed command does.
        ui.ShowError(e.what());
        return false;
    }
    return true;
}

}  // namespace vek
