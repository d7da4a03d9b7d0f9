#pragma once
// A session file (.vekwarp): the files loaded, the analysis options, the
// open plot windows with their choices, and the report, so that the work
// can be taken up again later or after a crash. It is a JSON text:
//
//   {
//     "vekwarp session": 1,
//     "files": {"reference": {"relative": "fish-reference.vek", "absolute": "/data/fish-reference.vek"},
//               "data": {...}, "links": {...}, "sliders": {...}},
//     "options": {"computeReference": false, "useAlignedData": false, "distanceMatrices": false,
//                 "slide": true, "slideMethod": 2, "curvesAsSemilandmarks": false, "curvePoints": [],
//                 "negativeMissing": false, "estimateMissing": false},
//     "groups": {"table": {"relative": ..., "absolute": ...}, "factor": "sex"}   (or "pattern": "^(.)")
//     "windows": [{"kind": "spline", "first": 0, "second": 3, ...}, ...],
//     "report": {"rtf": "{\rtf1 ...}"}
//   }
//
// A file is named relative to the session file's folder, and absolutely
// beside that; reading takes the relative name when that file exists (the
// session moved with its files), else the absolute one.
#include <string>
#include <vector>

#include "AnalysisOptions.h"
#include "Json.h"
#include "SessionState.h"
#include "SessionUi.h"

namespace vek {

inline constexpr const char* kSessionExtension = ".vekwarp";

// The name ends in .vekwarp (any case).
bool IsSessionFile(const std::string& fileName);

struct SessionFile {
    // Absolute paths of the files loaded; empty: none.
    std::string reference, data, links, sliders;
    AnalysisOptions options;
    // The groups: a table of variables (or a pattern of the IDs) and the
    // factor that forms them; all empty without groups.
    std::string groupsTable, groupsPattern, groupsFactor;
    // One object for each open plot window, its "kind" first, as the window wrote it.
    std::vector<Json> windows;
    // The report in rich text (what "Save RT file ..." writes).
    std::string reportRtf;
};

// What the state has loaded, with the options: the windows and the report
// are the caller's to add.
SessionFile SessionOf(const SessionState& state, const AnalysisOptions& options);

std::string SessionText(const SessionFile& session, const std::string& fileName);
// Through the safe writer: the file is whole or as it was.
void WriteSessionFile(const SessionFile& session, const std::string& fileName);
// Raises EvekException naming the file, the line and what was expected;
// EInOutError when it cannot be read.
SessionFile ParseSession(const std::string& text, const std::string& fileName);
SessionFile ReadSessionFile(const std::string& fileName);

// The session this process saves aside while it works, beside the settings
// file ("vekWarp-autosave-PID.vekwarp"), and those that processes which no
// longer run left there, newest first: work of a program that crashed or
// was killed.
std::string AutosaveFileName(const std::string& settingsFile);
std::vector<std::string> LeftAutosaves(const std::string& settingsFile);

// Replaces state with a fresh one and loads the session's files into it with
// its options, as the File menu loads them (the reference, the data, then
// the links and sliders). False when one could not be read (ui has shown
// why); state is then half loaded and is not to be used.
bool LoadSessionFiles(SessionState& state, const SessionFile& session, SessionUi& ui);

}  // namespace vek
