/*
 * Turns the command line into a checked CliOptions, driven by one table of option rows. A row
 * holds an option's help text, the values it takes, what it needs or excludes, a function that
 * stores its value and, for many outputs, a function that writes the file from the finished
 * session. ParseCli lets Qt split the arguments, walks the table to check and store the values,
 * then tests the options against one another and returns at the first fault. The texts as given
 * are kept by option name in the map `given`, which the file checks here and the job's writing of
 * outputs both read. CheckFormsAgainstData is a separate step that compares the form numbers with
 * the data file. The table is a single static object built on first use.
 */
#include "CliOptions.h"

#include <cmath>

#include <QCommandLineParser>

#include "core/EvekException.h"
#include "io/MatrixWriter.h"
#include "io/PointsWriter.h"
#include "plot/qt/FigureWriter.h"
#include "session/LoadingWorkflow.h"
#include "session/SessionState.h"
#include "session/StatisticsCommand.h"
#include "session/TidyTables.h"
#include "io/FileFormats.h"
#include "io/FileIdentity.h"
#include "io/SpecimenCount.h"

namespace vek {

namespace {

// The help text in its parts; the manual page takes them apart again.
const char* kAbout =
    "vekwarp-cli: thin-plate-spline morphometrics of 2-D landmark data, without windows.\n"
    "It runs the desktop program's analyses on a reference and a data file and writes the\n"
    "report, the result matrices and tidy CSV tables. Forms are numbered 0 (the reference)\n"
    "and 1..N (the specimens of the data file, in file order). Output folders are created\n"
    "when missing.";

// Carries no heading of its own: ParseCli puts one before it for --help, and the manual page sets
// it in a section with a different lead-in.
const char* kExamples =
    "  List the specimens of a file:\n"
    "    vekwarp-cli --data examples/fish.vek --list\n"
    "  Reference from a file, spline from the reference to specimen 3, report on screen:\n"
    "    vekwarp-cli --reference examples/fish-reference.vek --data examples/fish.vek \\\n"
    "      --spline 0:3 --report -\n"
    "  GPA consensus as reference, aligned data, all pairwise tables saved:\n"
    "    vekwarp-cli --data examples/fish.vek --compute-reference --use-aligned \\\n"
    "      --distance-matrices --save-distances out/dist.dxm --save-angles out/angles.csv \\\n"
    "      --save-reference out/consensus.vek --report out/report.txt\n"
    "  Tables for R or Python: aligned coordinates, sizes and distances per specimen:\n"
    "    vekwarp-cli --data examples/fish.vek --compute-reference --spline 0:1 \\\n"
    "      --export-aligned out/aligned.csv --export-summary out/summary.csv\n"
    "  Sliding semilandmarks (method 4) before the spline, the slid target saved:\n"
    "    vekwarp-cli --data examples/fish.vek --compute-reference --links examples/fish-links.dxm \\\n"
    "      --sliders examples/fish-sliders.dxm --slide-method 4 --spline 0:1 --save-slid out/slid.vek\n"
    "  Map points through the spline from specimen 1 to specimen 2:\n"
    "    vekwarp-cli --data examples/fish.vek --compute-reference --spline 1:2 \\\n"
    "      --map-points examples/fish-points.txt --save-mapped out/mapped.csv\n"
    "  Partial warps, the weight matrix and the principal warps:\n"
    "    vekwarp-cli --data examples/fish.vek --compute-reference --partial-warps \\\n"
    "      --save-weights out/weights.dxm --principal-warps --save-principal-warps out/pw.m \\\n"
    "      --save-principal-values out/values.dxm --report -\n"
    "  The principal warps of a reference alone:\n"
    "    vekwarp-cli --reference examples/fish-reference.vek --principal-warps \\\n"
    "      --export-principal-values out/values.csv --report -\n"
    "  Figures: the spline from the consensus to specimen 3 as a grid exaggerated three\n"
    "  times, and the largest partial warp of that spline by energy as arrows:\n"
    "    vekwarp-cli --data examples/fish.vek --compute-reference --scale-factor 3 \\\n"
    "      --plot spline:0:3 --figure out/grid.svg\n"
    "    vekwarp-cli --data examples/fish.vek --compute-reference --vectors --sort-by energy \\\n"
    "      --plot partial-warp:0:3:1 --figure out/partial-warp.png\n"
    "  The spline for a journal: the paper style, then a plot options file (its keys and\n"
    "  ranges are listed in the README under \"Plot options\"; examples/paper.ini is the\n"
    "  paper style as a file to start from):\n"
    "    vekwarp-cli --data examples/fish.vek --compute-reference --style paper \\\n"
    "      --plot-options examples/paper.ini --plot spline:0:3 --figure out/grid-paper.pdf\n"
    "  Relative warps (alpha = 1) of the consensus, their tables, the scatter of RW1 against\n"
    "  RW2 and the grid of the shape at +2 standard deviations along RW1:\n"
    "    vekwarp-cli --data examples/fish.vek --relative-warps --alpha 1 \\\n"
    "      --export-rw-scores out/rw-scores.csv --export-rw-variance out/rw-variance.csv \\\n"
    "      --plot rw-scores:1:2 --figure out/rw-scores.png --plot rw-shape:1:2 --figure out/rw1.png\n"
    "  A file whose numbers are written with decimal commas (reports use commas too):\n"
    "    vekwarp-cli --data examples/fish-reference-comma.vek --list --decimal-separator ,";

// Starts straight with the codes because ParseCli writes "Exit status: " in front and the manual
// page has a section title for it. The codes must agree with what RunCliJob returns.
const char* kExitStatus =
    "0 success, 1 the analysis failed (the message is on standard error),\n"
    "2 bad usage (also a refused --plot-options file, or an output that names an input\n"
    "or another output's file), 130 or 143 after Ctrl-C or SIGTERM (every output file is\n"
    "then as it was).";

using Role = CliOption::Role;

// Stores for the table's rows.
auto text(std::string CliOptions::*field) {
    // A store returns an empty text when it accepts the value and the usage error otherwise; this
    // one accepts whatever it gets. ArgumentBytes gives back the bytes of the command line, so a
    // file name reaches the file system as it was typed.
    return [field](CliOptions& o, const QString& v) {
        o.*field = ArgumentBytes(v);
        return std::string();
    };
}
auto flag(bool CliOptions::*field) {
    // The value is ignored, so this also serves options that take a value but have a single
    // choice, such as --curves semilandmarks and --missing negative: any other value has been
    // refused by checkedValue before the store runs.
    return [field](CliOptions& o, const QString&) {
        o.*field = true;
        return std::string();
    };
}

// The rows keep the address of these requirements, and needMessage groups rows by comparing the
// addresses. A requirement must therefore be one lasting object shared by its rows; a second
// object with the same text would split the message. The tests run after all the stores, so a
// setting that another option implies counts too: --relative-warps sets computeReference and
// thereby satisfies --use-aligned.
const CliRequirement kComputeReference{"--compute-reference", [](const CliOptions& o) { return o.computeReference; }};
// Met by numbered splines alone. A mean:A:mean:B spline goes to meanSplines, and the job does not
// keep it as the last spline, so --map-points and --save-slid cannot work from it.
const CliRequirement kSpline{"a --spline", [](const CliOptions& o) { return !o.splines.empty(); }};
const CliRequirement kDistanceMatrices{"--distance-matrices", [](const CliOptions& o) { return o.distanceMatrices; }};
const CliRequirement kPartialWarps{"--partial-warps", [](const CliOptions& o) { return o.partialWarps; }};
const CliRequirement kRelativeWarps{"--relative-warps", [](const CliOptions& o) { return o.relativeWarps; }};
const CliRequirement kCurves{"--curves semilandmarks", [](const CliOptions& o) { return o.curvesAsSemilandmarks; }};
// Looks in `given`, as the --save-reference row has no store and leaves no field behind that could
// be tested.
const CliRequirement kSaveReference{"--save-reference",
                                    [](const CliOptions& o) { return o.given.count("save-reference") > 0; }};
const CliRequirement kGroups{"--groups or --groups-from-id", [](const CliOptions& o) { return o.HasGroups(); }};
const CliRequirement kStatistics{"--model or --pairwise", [](const CliOptions& o) { return o.Statistics(); }};
const CliRequirement kPairwise{"--pairwise", [](const CliOptions& o) { return o.pairwise; }};

const NumberRange kThreadsRange{1, 256, false, true, "a number"};
const NumberRange kAlphaRange{-INFINITY, INFINITY, false, false, "a finite number", "1, 0 or -1"};
const NumberRange kPermutationsRange{0, 1000000, false, true, "a whole number", "999"};
// The upper bound is 2^53 - 1. The store reads the seed through a double, and up to this bound
// each whole number has its own exact double, so two different seeds never fall together.
const NumberRange kSeedRange{0, 9007199254740991.0, false, true, "a whole number", "1"};

// A row for an output file of a use, written by write.
CliOption output(const char* name, const char* help, FileUse use,
                 std::function<void(const SessionState&, const std::string&)> write) {
    // The write function may be empty; the job's writeOutputs passes over such a row, and the file
    // must then be written elsewhere in the job. Rows made here have no store either unless the
    // caller adds one, since the file name is found in `given`.
    CliOption o{name, "FILE", help, Role::Output};
    o.files.use = use;
    o.write = std::move(write);
    return o;
}

// Gives the object a result pointer or optional holds, or throws with the message for the user.
// The writers run after the analyses, and a result can be absent even though the options were in
// order: a file with a single specimen has no table of pairs.
template <class P>
const auto& need(const P& p, const char* what) {
    if (!p) throw EvekException(what);
    return *p;
}

const char* const kNoPairs = "No table of pairs: it needs at least two specimens";
const char* const kNoRelativeWarps = "No relative warps were computed";
const char* const kNoStatistics = "No linear model was fitted";

// The options of the statistics also make the GPA consensus the reference.
auto consensus(std::function<std::string(CliOptions&, const QString&)> store) {
    // The inner store may be empty, as in consensus({}): the option then only switches the
    // consensus on, and its file name is taken from `given`. The flag is set before the inner
    // store runs, which does no harm when that store refuses, because the error ends the parsing.
    return [store](CliOptions& o, const QString& v) {
        o.computeReference = true;
        return store ? store(o, v) : std::string();
    };
}

// The order of the rows has effects beyond the help text. ParseCli runs the stores in this order,
// not in that of the command line, the job writes its outputs in it, and among several faults of
// one kind the row that comes first is reported.
std::vector<CliOption> builtIn() {
    std::vector<CliOption> t;
    // The reference returned points into the vector and is lost as soon as a later add makes the
    // vector grow. Finish a row's settings before adding the next one, as the code below does.
    const auto add = [&](CliOption o) -> CliOption& { return t.emplace_back(std::move(o)); };
    // Keeps the address of the requirement, so pass one of the constants above and not a
    // temporary. The group name decides which options are named together in the error: rows with
    // the same requirement and the same group share one message.
    const auto needs = [](CliOption o, const CliRequirement& r, const char* group) {
        o.needs = &r;
        o.needsGroup = group;
        return o;
    };
    // Marks a row that makes no sense without specimens; ParseCli refuses it when --data is
    // absent. Rows without the mark, such as --principal-warps and its saves, can run on a
    // reference alone.
    const auto data = [](CliOption o) {
        o.needsData = true;
        return o;
    };

    CliOption& reference = add({"reference",
                                "FILE",
                                "Reference configuration ({formats}; the first specimen is used). Without --data, "
                                "only what needs the reference alone runs (principal warps and their saves).",
                                Role::Input,
                                {FileUse::ReadForms}});
    reference.store = text(&CliOptions::reference);
    // Without an excludesWhy the clash is reported in the neutral form "--reference and
    // --compute-reference exclude each other." It applies when both are typed; options that merely
    // imply the consensus state their own exclusion with a reason.
    reference.excludes = "compute-reference";
    add({"data", "FILE", "Specimens ({formats}).", Role::Input, {FileUse::ReadForms}}).store = text(&CliOptions::data);
    add({"list", nullptr, "List the specimens of --data (number, ID, landmarks, centroid size) and stop."}).store =
        flag(&CliOptions::list);
    add(data({"compute-reference", nullptr, "Consensus mode: the reference is the GPA consensus of the data."})).store =
        flag(&CliOptions::computeReference);
    add(data(needs({"use-aligned", nullptr, "Analyse the GPA-aligned specimens (with --compute-reference)."},
                   kComputeReference, "use-aligned")))
        .store = flag(&CliOptions::useAligned);
    CliOption& gpaStop =
        add(data({"gpa-stop", "WHEN",
                  "When the GPA's iterations stop: converged (default: once the consensus no longer "
                  "moves, so that the order of the specimens changes nothing) or 1e-7 (once it moves "
                  "by less than 1e-7, at most 16 iterations, as reports of earlier versions were made).",
                  Role::Value}));
    gpaStop.choices = {"converged", "1e-7"};
    // Comparing with the lower-case text is enough: checkedValue hands over the lower-case form,
    // so 1E-7 arrives here as 1e-7.
    gpaStop.store = [](CliOptions& o, const QString& v) {
        o.consensusStop = v == "1e-7" ? ConsensusStop::FirstLoop : ConsensusStop::Converged;
        return std::string();
    };
    add({"apply-scale", nullptr,
         "Multiply each configuration by the SCALE= of its file record (when present and not 0) before any analysis."})
        .store = flag(&CliOptions::applyScale);
    add({"links", "FILE", "Links between landmarks ({formats}, 2 columns).", Role::Input, {FileUse::ReadMatrix}})
        .store = text(&CliOptions::links);
    add({"sliders",
         "FILE",
         "Semilandmarks ({formats}, 3 columns: before, sliding, after); turns sliding on.",
         Role::Input,
         {FileUse::ReadMatrix}})
        .store = text(&CliOptions::sliders);
    CliOption& curves = add({"curves", "USE",
                             "What the curves of the forms (CURVES= blocks) are: semilandmarks appended after the "
                             "landmarks of each specimen, with sliders made from their order (inner points slide, an "
                             "open curve's ends stay fixed, a closed curve slides all round); they take the place of "
                             "--sliders.",
                             Role::Value});
    curves.choices = {"semilandmarks"};
    curves.excludes = "sliders";
    // Completes the sentence "--curves makes the sliders from the curves: it excludes --sliders."
    // Write such a reason as a verb phrase that can follow the option's name.
    curves.excludesWhy = "makes the sliders from the curves";
    curves.store = flag(&CliOptions::curvesAsSemilandmarks);
    CliOption& resample = add(needs({"resample-curves", "N",
                                     "Resample each curve to N points equally spaced along it (an open curve from end "
                                     "to end), or N1,N2,... one count per curve; without it the curves keep their "
                                     "points, which must then be as many in every specimen.",
                                     Role::Value},
                                    kCurves, "curves"));
    resample.takes = "a count of 2 or more, or one per curve such as 10,15";
    // The row has neither range nor choices, so checkedValue lets every text through and this
    // store must check and word the refusal itself. "10,15" gives the counts 10 and 15; an empty
    // part, as in "10,", does not convert to a number and refuses the whole value. How many curves
    // the forms have is not known yet, so the number of counts cannot be compared with it here.
    resample.store = [](CliOptions& o, const QString& v) {
        o.resampleCurves.clear();
        for (const QString& part : v.split(',')) {
            bool ok = false;
            const int n = part.trimmed().toInt(&ok);
            if (!ok || n < 2 || n > 100000)
                return "--resample-curves takes a count of 2 or more, or one per curve such as 10,15 (got " +
                       v.toStdString() + ")";
            o.resampleCurves.push_back(n);
        }
        return std::string();
    };
    CliOption& saveSliders = add(needs(output("save-sliders",
                                              "The sliders made from the curves ({formats}: before, sliding point, "
                                              "after), to be given with --sliders next time.",
                                              FileUse::WriteMatrix, SaveSliders),
                                       kCurves, "curves"));
    // Narrows the matrix formats to this one, both in the {formats} of the help and in the check
    // of the file name's extension.
    saveSliders.files.onlyFormat = "DXM";
    CliOption& missing = add({"missing", "MARK",
                              "Also take landmarks with a negative coordinate as missing (the digitizers' -1 -1); "
                              "NA is always missing. The analyses refuse missing landmarks unless --estimate-missing.",
                              Role::Value});
    missing.choices = {"negative"};
    missing.store = flag(&CliOptions::negativeMissing);
    add({"estimate-missing", nullptr,
         "Estimate missing landmarks by the thin-plate spline from the mean of the complete specimens, superimposed on "
         "each incomplete specimen over its present landmarks; the report lists every estimate."})
        .store = flag(&CliOptions::estimateMissing);
    CliOption& slide = add({"slide-method", "N",
                            "Sliding method: 1 Chord - min d2, 2 Chord - min BE, 3 Adjacent - min d2, 4 Adjacent - "
                            "min BE (default 2).",
                            Role::Value});
    slide.choices = {"1", "2", "3", "4"};
    // The conversion cannot fail, because the choices admit only the digits 1 to 4.
    slide.store = [](CliOptions& o, const QString& v) {
        o.slideMethod = v.toUInt();
        return std::string();
    };
    add(data({"distance-matrices", nullptr, "Also compute the bending energies, distances and angles of all pairs."}))
        .store = flag(&CliOptions::distanceMatrices);
    CliOption& spline = add({"spline", "A:B",
                             "Spline from form A to form B (0 = reference, k = k-th specimen), or between the means "
                             "of groups A and B of the pooled superimposition as mean:A:mean:B (with --groups); may be "
                             "repeated. The report gets the energy line of each (with sliding, also the figures before "
                             "sliding).",
                             Role::Value});
    spline.repeatable = true;
    spline.takes = "two form numbers, such as 0:3";
    // The form with four parts is tried first: "mean:a:mean:b" gives the groups a and b. Anything
    // else must be two whole numbers from 0 up, so "0:3" is stored as the pair 0 and 3, while "3",
    // "0:1:2" and "mean::mean:b" leave okA and okB false and are refused. A group name with a
    // colon would give more than four parts and cannot be used. Whether a form number is too high
    // is found later by CheckFormsAgainstData.
    spline.store = [](CliOptions& o, const QString& s) {
        const QStringList parts = s.split(':');
        if (parts.size() == 4 && parts[0] == "mean" && parts[2] == "mean" && !parts[1].isEmpty() &&
            !parts[3].isEmpty()) {
            o.meanSplines.emplace_back(parts[1].toStdString(), parts[3].toStdString());
            // Group means are those of the pooled superimposition, so the consensus has to be
            // computed even when --compute-reference is not typed.
            o.computeReference = true;
            return std::string();
        }
        bool okA = false, okB = false;
        const int a = parts.size() == 2 ? parts[0].toInt(&okA) : 0;
        const int b = parts.size() == 2 ? parts[1].toInt(&okB) : 0;
        if (!okA || !okB || a < 0 || b < 0)
            return std::string("--spline takes two form numbers, such as 0:3 (got ") + ArgumentBytes(s) + ")";
        o.splines.emplace_back(a, b);
        return std::string();
    };
    CliOption& map = add(needs({"map-points",
                                "FILE",
                                "Points (x y rows: {formats}; a file of any other name is read as plain text) to map "
                                "through the last spline.",
                                Role::Input,
                                {FileUse::ReadPoints}},
                               kSpline, "spline"));
    map.store = text(&CliOptions::mapPoints);
    // Has no writer, because a writer sees nothing but the session, while the mapped points come
    // from the last spline that the job itself keeps. Job::mapPoints writes this file, using the
    // name stored in saveMapped.
    add(output("save-mapped",
               "Where to write the mapped points ({formats}; a .csv file is a table with the header "
               "point,x,y).",
               FileUse::WriteMatrix, {}))
        .store = text(&CliOptions::saveMapped);
    // With several --spline options this is the target of the last one, since every spline
    // computed leaves its own target in the session.
    add(needs(output("save-slid", "The target of the last spline after sliding ({formats}).", FileUse::WriteForm,
                     [](const SessionState& s, const std::string& file) {
                         const TSpecimen& slid = need(s.SplineTargetSpec, "No spline was computed");
                         WritePointsFile(*slid.xy(), file, slid.ID());
                     }),
              kSpline, "spline"));
    add(data({"partial-warps", nullptr, "Compute the partial-warp weight matrix and its report."})).store =
        flag(&CliOptions::partialWarps);
    add({"principal-warps", nullptr, "Write the eigenvalue table of the principal warps to the report."}).store =
        flag(&CliOptions::principalWarps);
    // No file use is set, so a name with any extension is accepted. The name - means standard
    // output and is left out of the checks on files. The job writes the report itself, after the
    // other outputs and the figures.
    CliOption& report = add({"report", "FILE", "Write the report as plain text; - for standard output.", Role::Output});
    report.store = text(&CliOptions::report);
    add(data(needs(output("save-reference", "The consensus ({formats}), with --compute-reference.", FileUse::WriteForm,
                          SaveReference),
                   kComputeReference, "save-reference")));
    add(needs({"reference-id", "TEXT", "The ID of the consensus --save-reference writes (default consensus).",
               Role::Value},
              kSaveReference, "reference-id"))
        .store = text(&CliOptions::referenceId);
    // The job looks up the names save-aligned and export-aligned in `given` to decide whether the
    // superimposed specimens are kept in memory. Renaming either row means changing
    // analysisOptions in the job as well, or the list may be gone when the writer runs.
    add(data(output("save-aligned",
                    "The specimens superimposed on the reference ({formats}; GPA-aligned with --compute-reference, "
                    "otherwise each fitted by rotation and scale), with their IDs.",
                    FileUse::WriteForms, SaveAligned)));
    add(data(needs(output("save-distances", "Procrustes distances of all pairs ({formats}).", FileUse::WriteMatrix,
                          [](const SessionState& s, const std::string& file) {
                              WriteMatrixFile(
                                  need(s.data.ProcDistMx, "No distance matrix: it needs at least two specimens"), file);
                          }),
                   kDistanceMatrices, "save")));
    add(data(needs(output("save-angles", "Procrustes angles of all pairs ({formats}).", FileUse::WriteMatrix,
                          [](const SessionState& s, const std::string& file) {
                              WriteMatrixFile(need(s.data.AngleMx, "No angle matrix: it needs at least two specimens"),
                                              file);
                          }),
                   kDistanceMatrices, "save")));
    add(data(needs(output("save-weights", "The weight matrix ({formats}).", FileUse::WriteMatrix,
                          [](const SessionState& s, const std::string& file) {
                              WriteMatrixFile(need(s.data.WeightMx, "No weight matrix"), file);
                          }),
                   kPartialWarps, "save")));
    add(output("save-principal-warps", "The principal warps ({formats}).", FileUse::WriteMatrix,
               [](const SessionState& s, const std::string& file) {
                   WriteMatrixFile(need(s.spline.PrinWarps, "No principal warps"), file);
               }));
    // Built as a value and added when complete, which also avoids holding a reference into the
    // growing table.
    CliOption values =
        output("save-principal-values", "The eigenvalues of the principal warps ({formats}).", FileUse::WriteVector,
               [](const SessionState& s, const std::string& file) {
                   WritePrincipalValuesFile(need(s.spline.PrinValues, "No principal warps"), s.nLM, file);
               });
    values.files.onlyFormat = "DXM";  // the values' own layout
    add(values);
    add(data(output("export-aligned",
                    "Table ({formats}) of the specimens superimposed on the reference (GPA-aligned with "
                    "--compute-reference): index, id, x1, y1, x2, y2, ...",
                    FileUse::WriteTable, ExportAligned)));
    add(data(output("export-summary",
                    "Table ({formats}), one row per specimen: index, id, centroid_size and, once the comparisons ran "
                    "(after a --spline or with --distance-matrices), bending_energy, procrustes_d, rho.",
                    FileUse::WriteTable, ExportSummary)));
    // The writer uses DataList without a test of its own: the data mark ensures that --data was
    // given, and the job has already failed if that file could not be read. The same holds for the
    // other tables that name their specimens.
    add(data(
        needs(output("export-distances", "Table ({formats}) of the Procrustes distances of all pairs, specimens named.",
                     FileUse::WriteTable,
                     [](const SessionState& s, const std::string& file) {
                         ExportPairTable(need(s.data.ProcDistMx, kNoPairs), *s.DataList, file);
                     }),
              kDistanceMatrices, "export")));
    add(data(needs(output("export-angles", "Table ({formats}) of the Procrustes angles of all pairs, specimens named.",
                          FileUse::WriteTable,
                          [](const SessionState& s, const std::string& file) {
                              ExportPairTable(need(s.data.AngleMx, kNoPairs), *s.DataList, file);
                          }),
                   kDistanceMatrices, "export")));
    add(data(needs(output("export-weights", "Table ({formats}) of the weight matrix: index, id, pw1_x, pw1_y, ...",
                          FileUse::WriteTable,
                          [](const SessionState& s, const std::string& file) {
                              ExportWeights(need(s.data.WeightMx, "No weight matrix"), *s.DataList, file);
                          }),
                   kPartialWarps, "export")));
    add(output("export-principal-values", "Table ({formats}) of the principal warps' eigenvalues: warp, eigenvalue.",
               FileUse::WriteTable, [](const SessionState& s, const std::string& file) {
                   ExportPrincipalValues(need(s.spline.PrinValues, "No principal warps"), s.nLM, file);
               }));
    CliOption& rw =
        add(data({"relative-warps", nullptr,
                  "Relative warps of the GPA-aligned specimens about the consensus (implies "
                  "--compute-reference; excludes --reference): the report's table of components (singular "
                  "value, percent, cumulative percent) and, for alpha other than 0, the uniform component's "
                  "share of the total variance."}));
    // Sets computeReference too, so that the later check for a reference passes without
    // --compute-reference being typed, and the options that need the consensus are allowed.
    rw.store = [](CliOptions& o, const QString&) {
        o.relativeWarps = true;
        o.computeReference = true;
        return std::string();
    };
    rw.excludes = "reference";
    rw.excludesWhy = "works on the GPA consensus";
    CliOption& alpha = add(needs({"alpha", "A",
                                  "Weight of the partial warps in the relative warps, any finite number (default 0: "
                                  "principal components of the tangent coordinates; 1 stresses large-scale, -1 "
                                  "small-scale variation).",
                                  Role::Value},
                                 kRelativeWarps, "alpha"));
    alpha.range = kAlphaRange;
    alpha.store = [](CliOptions& o, const QString& v) {
        o.alpha = v.toDouble();
        return std::string();
    };
    add(data(needs(output("export-rw-scores",
                          "Table ({formats}) of the relative-warp scores: index, id, rw1..rwK and, for alpha other "
                          "than 0, u1, u2.",
                          FileUse::WriteTable,
                          [](const SessionState& s, const std::string& file) {
                              ExportRelativeWarpScores(need(s.data.RelWarps, kNoRelativeWarps), *s.DataList, file);
                          }),
                   kRelativeWarps, "rw-export")));
    add(data(needs(output("export-rw-variance",
                          "Table ({formats}) of the relative warps: rw, singular_value, percent, cumulative_percent.",
                          FileUse::WriteTable,
                          [](const SessionState& s, const std::string& file) {
                              ExportRelativeWarpVariance(need(s.data.RelWarps, kNoRelativeWarps), file);
                          }),
                   kRelativeWarps, "rw-export")));
    add(data(needs(output("export-rw-loadings",
                          "Table ({formats}) of the relative-warp loadings: coordinate (x1, y1, x2, ...), then "
                          "rw1..rwK, the displacement of each coordinate per unit score.",
                          FileUse::WriteTable,
                          [](const SessionState& s, const std::string& file) {
                              ExportRelativeWarpLoadings(need(s.data.RelWarps, kNoRelativeWarps), file);
                          }),
                   kRelativeWarps, "rw-export")));
    // The specimens' variables and the statistics.
    CliOption& groups =
        add(data({"groups",
                  "FILE",
                  "Table of the specimens' variables ({formats}, or a file of forms with labels and "
                  "groups, such as Morphologika's [labels] and [groups]): a header row, a column id (matched "
                  "to each specimen's ID) or index (1..N, file order), every other column a factor "
                  "(text) or a covariate (numbers). A specimen the table lacks, one named twice or a "
                  "row that names none is an error.",
                  Role::Input,
                  {FileUse::ReadTable}}));
    groups.store = text(&CliOptions::groups);
    // Both options supply the same thing, the variables of the specimens, so one run takes them
    // from one source.
    groups.excludes = "groups-from-id";
    // The expression is only stored here. It is applied in the job's loadVariables, when the IDs
    // of the specimens have been read.
    add(data({"groups-from-id", "REGEX",
              "A factor group from the first capture group of each specimen's ID, e.g. '^(gor[fm])_'; an ID it does "
              "not match is an error.",
              Role::Value}))
        .store = text(&CliOptions::groupsFromId);
    // The name cannot be checked yet, because the factors are known only from the table or the
    // IDs. The job's SelectGroup does it before the long computations, and a wrong name still ends
    // as a usage error with status 2.
    add(needs({"group", "NAME",
               "The factor that colours the plots, names the group means and forms the pairwise tests (default: the "
               "first factor).",
               Role::Value},
              kGroups, "group"))
        .store = text(&CliOptions::group);
    CliOption& model = add(data({"model", "FORMULA",
                                 "Procrustes ANOVA or regression of the shape variables of the pooled GPA (implies "
                                 "--compute-reference): 'shape ~ TERMS', terms the table's factors and covariates, "
                                 "size (centroid size) and log(size), joined by +, with A:B interactions and A*B = A + "
                                 "B + A:B. The report gets the table Df, SS, MS, Rsq, F, Z, P.",
                                 Role::Value}));
    // Two effects in one store: the consensus is switched on and the formula is kept as text. The
    // formula is checked in the job by CheckFormula, once the variables it may name are loaded.
    model.store = consensus(text(&CliOptions::model));
    model.excludes = "reference";
    model.excludesWhy = "works on the GPA consensus";
    CliOption& ssType =
        add(needs({"ss-type", "TYPE", "Sums of squares: I (sequential, default), II or III.", Role::Value}, kStatistics,
                  "statistics"));
    ssType.choices = {"i", "ii", "iii", "1", "2", "3"};
    // The value arrives in lower case, so II, ii and 2 all give type 2, and III or 3 gives type 3.
    // The remaining choices, i and 1, fall through to type 1.
    ssType.store = [](CliOptions& o, const QString& v) {
        o.ssType = v == "iii" || v == "3" ? 3 : v == "ii" || v == "2" ? 2 : 1;
        return std::string();
    };
    CliOption& permutations = add(needs({"permutations", "N",
                                         "Random permutations of the residual randomization, {range} (default 999); "
                                         "P counts the observed statistic among them.",
                                         Role::Value},
                                        kStatistics, "statistics"));
    permutations.range = kPermutationsRange;
    permutations.store = [](CliOptions& o, const QString& v) {
        o.permutations = v.toInt();
        return std::string();
    };
    CliOption& seed = add(needs({"seed", "N",
                                 "Seed of the permutations (default: their number): the same seed gives the same "
                                 "P-values to the bit, for any number of threads.",
                                 Role::Value},
                                kStatistics, "statistics"));
    seed.range = kSeedRange;
    seed.store = [](CliOptions& o, const QString& v) {
        o.seed = static_cast<std::uint64_t>(v.toDouble());
        return std::string();
    };
    CliOption& pairwise =
        add(needs({"pairwise", nullptr,
                   "Pairwise tests of the --group levels: the Procrustes distances between "
                   "least-squares means under the model (default shape ~ GROUP) with their 95 % upper "
                   "confidence limits, Z and P, and the disparities (Procrustes variances) of the "
                   "groups."},
                  kGroups, "group"));
    // The order of the wrapping does not matter to the result: both fields are set, and --pairwise
    // alone is enough for the job to run the statistics, with or without --model.
    pairwise.store = consensus([](CliOptions& o, const QString&) {
        o.pairwise = true;
        return std::string();
    });
    pairwise.excludes = "reference";
    pairwise.excludesWhy = "works on the GPA consensus";
    add(needs(
        output("export-anova", "Table ({formats}) of the ANOVA: term, df, ss, ms, rsq, f, z, p.", FileUse::WriteTable,
               [](const SessionState& s, const std::string& file) {
                   ExportAnova(need(s.data.Statistics, kNoStatistics), file);
               }),
        kStatistics, "statistics"));
    add(needs(output("export-pairwise", "Table ({formats}) of the pairwise tests: group_a, group_b, d, ucl95, z, p.",
                     FileUse::WriteTable,
                     [](const SessionState& s, const std::string& file) {
                         ExportPairwise(need(s.data.Statistics, kNoStatistics), file);
                     }),
              kPairwise, "pairwise"));
    CliOption disparity = needs(output("export-disparity",
                                       "Table ({formats}) of the groups' disparities: group, n, procrustes_variance "
                                       "(implies the model shape ~ GROUP without --model).",
                                       FileUse::WriteTable,
                                       [](const SessionState& s, const std::string& file) {
                                           ExportDisparity(need(s.data.Statistics, kNoStatistics), file);
                                       }),
                                kGroups, "group");
    // Nothing but the consensus has to be stored. The job finds export-disparity in `given` and
    // then asks the statistics for the disparities, so this name is used there as well.
    disparity.store = consensus({});
    add(data(disparity));
    CliOption means = needs(output("save-group-means",
                                   "The mean of each group of the pooled superimposition ({formats}), named by its "
                                   "group (implies --compute-reference).",
                                   FileUse::WriteForms,
                                   [](const SessionState& s, const std::string& file) {
                                       AnalysisOptions a;
                                       SaveGroupMeans(GroupMeansOf(s, a), file);
                                   }),
                            kGroups, "group");
    // As with the disparities, the file name stays in `given` and the store only makes the
    // superimposition happen that the means are taken from.
    means.store = consensus({});
    add(data(means));

    CliOption& sep =
        add({"decimal-separator", "C",
             "Decimal separator for reading and writing numbers, . or , (default: the locale's).", Role::Value});
    sep.choices = {".", ","};
    sep.store = [](CliOptions& o, const QString& v) {
        // The choices allow just "." and ",", so there is exactly one character to read.
        o.decimalSeparator = v[0].toLatin1();
        return std::string();
    };
    CliOption& threads = add(
        {"threads", "N", "Threads for the heavy computations (default: the cores this process may use).", Role::Value});
    threads.range = kThreadsRange;
    threads.store = [](CliOptions& o, const QString& v) {
        o.threads = v.toInt();
        return std::string();
    };

    // Figures.
    CliOption& plot =
        add({"plot", "WHAT",
             "A figure: specimen:K, spline:A:B, partial-warp:A:B:ITEM (ITEM affine, non-affine or a warp "
             "position 1..nLM-3 in the --sort-by order), principal-warp:J, and with --relative-warps "
             "rw-scores:I:J (scatter of relative warp I against J), rw-shape:J:S (the grid from the "
             "consensus to the shape at S standard deviations along relative warp J; S may be negative) "
             "or uniform-scores (u1 against u2; alpha other than 0); group-spline:A:B (the grid between "
             "the means of groups A and B of the pooled superimposition), allometry (the regression score "
             "of the shape on log centroid size against log centroid size, coloured by group, with the "
             "line of the values the --model predicts, or shape ~ log(size), per group when it has the "
             "group factor) and "
             "allometry-shape:small or :large (the grid from the consensus to the shape predicted at the "
             "smallest or largest size). With groups, the scatters colour each group with a legend, and "
             "take :hulls or :ellipses (95 %). May be repeated; each --plot is "
             "written to the next --figure. A figure's own choices follow its fields and override "
             "--vectors, --scale-factor, --warp-scale and --show-links for that figure only: :vectors or "
             ":grid, :factor=F (spline), :scale=S (principal warp), :links or :no-links, and for the "
             "scatters :labels or :no-labels (specimen IDs beside the dots; default: the specimen plot "
             "options' LabelPoints); e.g. spline:0:3:vectors:factor=3.",
             Role::Value});
    plot.repeatable = true;
    // Requests are kept in the order of the command line, since the figure files are matched to
    // them by position after all the stores have run. A kind of figure that rests on the consensus
    // switches it on here, so --plot allometry needs no --compute-reference.
    plot.store = [](CliOptions& o, const QString& v) {
        PlotRequest p;
        std::string error = ParsePlotRequest(v, p);
        if (error.empty()) o.figures.plots.push_back(p);
        if (p.NeedsConsensus()) o.computeReference = true;
        return error;
    };
    CliOption& figure =
        add({"figure", "FILE", "Figure file of a --plot: {formats} (a printed page with its caption).", Role::Output});
    // Figures have their own table of formats, FigureFormats, apart from the data formats a
    // FileUse selects; this flag sends the help and the extension check there.
    figure.files.figures = true;
    figure.repeatable = true;
    figure.store = [](CliOptions&, const QString&) { return std::string(); };  // paired with the plots below
    CliOption& size = add({"figure-size", "WxH",
                           "Figure size in pixels (default 1000x800): pictures and SVG drawings of exactly that size, "
                           "the plot centred; a PDF page of that many pixels at 96 per inch over a band with the "
                           "caption.",
                           Role::Value});
    // Returns its own error because the row has no range or choices. A valid size is written
    // straight into the width and height by ParseFigureSize: 1000x800 gives 1000 and 800.
    size.store = [](CliOptions& o, const QString& v) {
        if (ParseFigureSize(v, o.figures.width, o.figures.height)) return std::string();
        return "--figure-size takes a width and a height in pixels from 1 to " + std::to_string(kMaxFigureSide) +
               ", such as 1000x800";
    };
    CliOption& dpi =
        add({"dpi", "N",
             "Resolution of figures, {range} pixels per inch (default 96, the screen's): pens, dots, labels "
             "and margins are N/96 times their screen size in pixels.",
             Role::Value});
    dpi.range = kDpiRange;
    dpi.store = [](CliOptions& o, const QString& v) {
        o.figures.dpi = v.toInt();
        return std::string();
    };
    add({"vectors", nullptr,
         "Spline and warp figures as arrows at the landmarks instead of a grid (unless a --plot says :grid)."})
        .store = [](CliOptions& o, const QString&) {
        // Sets the default for all figures of the run. A :vectors or :grid in a --plot overrides
        // it for that figure, so the two can be mixed in one run.
        o.figures.vectors = true;
        return std::string();
    };
    CliOption& factor = add({"scale-factor", "F",
                             "Exaggeration of spline figures, any positive number (default 1; a --plot's :factor=F "
                             "overrides it).",
                             Role::Value});
    factor.range = kScaleFactorRange;
    factor.store = [](CliOptions& o, const QString& v) {
        o.figures.scaleFactor = v.toDouble();
        return std::string();
    };
    add({"show-links", nullptr,
         "Draw the links between landmarks in every figure that draws landmarks (unless a --plot says :no-links)."})
        .store = [](CliOptions& o, const QString&) {
        o.figures.showLinks = true;
        return std::string();
    };
    CliOption& sort = add(
        {"sort-by", "ORDER", "Order of the partial warps: eigenvalue (default), energy or magnitude.", Role::Value});
    sort.choices = {"eigenvalue", "energy", "magnitude"};
    // Eigenvalue stands for the remaining case, and the choices leave no other word that could
    // reach it.
    sort.store = [](CliOptions& o, const QString& v) {
        o.figures.sortBy = v == "energy"      ? FigureOptions::SortBy::Energy
                           : v == "magnitude" ? FigureOptions::SortBy::Magnitude
                                              : FigureOptions::SortBy::Eigenvalue;
        return std::string();
    };
    CliOption& warpScale =
        add({"warp-scale", "S", "Amplitude of principal-warp figures, {range} (default 0.5).", Role::Value});
    warpScale.range = kWarpScaleRange;
    warpScale.store = [](CliOptions& o, const QString& v) {
        o.figures.warpScale = v.toDouble();
        return std::string();
    };
    CliOption& style = add({"style", "STYLE",
                            "Plot options to start from: screen (default, the desktop's defaults) or paper (solid grey "
                            "lines, filled dots, a fine light grid, print-sized labels and margins).",
                            Role::Value});
    style.choices = {"screen", "paper"};
    // Only the choice is noted; the plot options are put together later by LoadCliPlotOptions,
    // which takes the style first and the --plot-options file over it. The order of the two on the
    // command line therefore makes no difference.
    style.store = [](CliOptions& o, const QString& v) {
        o.figures.style = v == "paper" ? FigureOptions::Style::Paper : FigureOptions::Style::Screen;
        return std::string();
    };
    add({"plot-options", "FILE",
         "INI file of plot options, applied after --style key by key: sections [PlotSpecimensOp], [PlotSplineOp], "
         "[PlotPrinWarpsOp], [PlotPartialWarpsOp] with the desktop program's keys (see the README's \"Plot options\"; "
         "examples/paper.ini is the paper style). Colours as #RRGGBB or stored (decimal, red in the low byte). An "
         "unknown section or key, a wrong value or a value out of range stops the run before any work.",
         Role::Input})
        .store = [](CliOptions& o, const QString& v) {
        // Keeps the path and opens nothing, so faults in the file are found by LoadCliPlotOptions
        // and not while parsing.
        o.figures.plotOptions = ArgumentBytes(v);
        return std::string();
    };
    return t;
}

// The one table behind the parser, the help, the manual page and the job's outputs. It is handed
// out here as changeable so that a test can add a row; outside this part of the code
// CliOptionTable gives it as const.
std::vector<CliOption>& table() {
    static std::vector<CliOption> options = builtIn();
    return options;
}

// "a, b or c"
std::string joinChoices(const std::vector<std::string>& items, const char* last = " or ") {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A separator is put before an item, never after it: one item stands alone, two get just
        // `last` between them, and an empty list gives an empty text. Passing ", " as `last` makes
        // a plain list.
        if (i > 0) text += i + 1 == items.size() ? last : ", ";
        text += items[i];
    }
    return text;
}

// The extensions an option's file may have, in table order.
std::vector<std::string> extensionsOf(const CliOption& o) {
    // The tests go from the narrowest rule to the widest: figure formats, a single named format,
    // then all formats of the use. takesFile has to follow the same rules, or a refusal would list
    // extensions that are not accepted.
    if (o.files.figures) {
        std::vector<std::string> ext;
        for (const FigureFormatInfo& f : FigureFormats()) ext.push_back(f.extension);
        return ext;
    }
    if (o.files.onlyFormat) {
        const FileFormat* only = FileFormatNamed(o.files.onlyFormat);
        return only ? only->extensions : std::vector<std::string>();
    }
    // A row with no use, such as --report or an option that takes no file, has no extensions to
    // show.
    return o.files.use ? ExtensionsFor(*o.files.use) : std::vector<std::string>();
}

bool takesFile(const CliOption& o, const std::string& file) {
    // A figure file is judged by the figure formats alone. With no file use set any name will do,
    // which is how --report accepts every extension.
    if (o.files.figures) return FigureFormatOf(file).has_value();
    if (!o.files.use) return true;
    const FileFormat* format = FindFileFormat(file, *o.files.use);
    return format && (!o.files.onlyFormat || format->name == o.files.onlyFormat);
}

std::string helpOf(const CliOption& o) {
    std::string help = o.help;
    // Fills in a placeholder of the help text from the tables the checks use, so the help cannot
    // name a format or bound that differs from them. Only the first occurrence of a key is
    // replaced, so a help text should use each one once; a text without the key is left as it is.
    const auto put = [&](const std::string& key, const std::string& value) {
        if (const std::size_t at = help.find(key); at != std::string::npos) help.replace(at, key.size(), value);
    };
    put("{formats}", joinChoices(extensionsOf(o)));
    if (o.range) put("{range}", o.range->Span());
    return help;
}

std::string dashed(const char* name) { return std::string("--") + name; }

// The value checked against the row's range or choices, in the form its
// store takes; nothing when refused.
std::optional<QString> checkedValue(const CliOption& o, const QString& value) {
    // A range takes precedence over choices. The accepted number is returned without the blanks
    // around it, so " 4 " reaches the store as "4".
    if (o.range) {
        if (!NumberIn(*o.range, value)) return std::nullopt;
        return value.trimmed();
    }
    if (!o.choices.empty()) {
        // The choice is compared in lower case and returned in lower case: --style Paper is stored
        // as "paper". The choices in the table must themselves be written in lower case, since one
        // with a capital could never match.
        const QString lower = value.toLower();
        for (const char* c : o.choices)
            if (lower == c) return lower;
        return std::nullopt;
    }
    // With neither range nor choices there is nothing to test here, and the judgement is left to
    // the row's store.
    return value;
}

std::string refusal(const CliOption& o, const QString& value) {
    // Words the error for a value checkedValue has turned down, from the same range or choices:
    // "--slide-method takes 1, 2, 3 or 4 (got 7)". The value is shown as typed, before any change
    // to lower case.
    std::string takes;
    if (o.range) {
        takes = o.range->Takes();
    } else if (!o.choices.empty()) {
        takes = joinChoices(std::vector<std::string>(o.choices.begin(), o.choices.end()));
    } else {
        takes = o.takes ? o.takes : "another value";
    }
    return dashed(o.name) + " takes " + takes + " (got " + ArgumentBytes(value) + ")";
}

// The options of the row's group that need what it needs: "--a and --b need X."
std::string needMessage(const CliOption& o) {
    // Names all rows of the group, whether given or not, so the user learns the whole rule at
    // once. For --seed without a model the text is "--ss-type, --permutations, --seed and
    // --export-anova need --model or --pairwise." A row without a group counts as having an empty
    // one. The row passed in must have a requirement, since its text is read at the end.
    std::vector<std::string> names;
    for (const CliOption& other : table())
        if (other.needs == o.needs && std::string_view(other.needsGroup ? other.needsGroup : "") ==
                                          std::string_view(o.needsGroup ? o.needsGroup : ""))
            names.push_back(dashed(other.name));
    return joinChoices(names, " and ") + (names.size() > 1 ? " need " : " needs ") + o.needs->what + ".";
}

// A file together with the option that named it, dashes included, so an error can point at both.
struct Named {
    std::string option, file;
};

// Collects the files from `given`, so it finds every file of the role whether or not the row has a
// store of its own. They come in table order, and for a repeated option in the order typed. Empty
// names and a report to standard output are left out, as they stand for no file that could clash
// or need a folder.
std::vector<Named> filesOf(const CliOptions& o, Role role) {
    std::vector<Named> files;
    for (const CliOption& row : table()) {
        if (row.role != role) continue;
        const auto given = o.given.find(row.name);
        if (given == o.given.end()) continue;
        for (const std::string& file : given->second)
            // The report may go to standard output.
            if (!file.empty() && !(std::string_view(row.name) == "report" && file == "-"))
                files.push_back({dashed(row.name), file});
    }
    return files;
}

// An output that would replace an input, or two outputs on one file (one
// would be lost): the usage error naming both options, or nothing.
std::optional<std::string> fileClash(const CliOptions& o) {
    // Two inputs are never compared with each other: reading one file for two purposes loses
    // nothing. Pictures named inside the forms are not known here; the job compares those with the
    // outputs after reading the files.
    const std::vector<Named> inputs = filesOf(o, Role::Input), outputs = filesOf(o, Role::Output);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // This comparison comes before the exception for devices below, so an output that is also
        // an input is refused even when it is a device or a FIFO.
        for (std::size_t j = 0; j < inputs.size(); ++j)
            if (SameFile(outputs[i].file, inputs[j].file))
                return outputs[i].option + " " + outputs[i].file + " is the file of " + inputs[j].option + " " +
                       inputs[j].file + ": an output never replaces an input; write it elsewhere.";
        // A device or a FIFO is written in place: nothing is lost there.
        if (IsSpecialFile(outputs[i].file)) continue;
        // Comparing with the earlier outputs only meets each pair once. The message puts the
        // earlier one first, in the order of the table.
        for (std::size_t j = 0; j < i; ++j)
            if (SameFile(outputs[i].file, outputs[j].file))
                return outputs[j].option + " " + outputs[j].file + " and " + outputs[i].option + " " + outputs[i].file +
                       " are the same file: give each output its own file.";
    }
    return std::nullopt;
}

}  // namespace

QString ArgumentFromBytes(std::string_view bytes) {
    // Latin-1 gives each byte the character of the same number, so any byte sequence survives the
    // way through Qt, even one that is not valid UTF-8. An é in UTF-8, the bytes C3 A9, becomes
    // two characters here and the same two bytes again in ArgumentBytes.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The inverse of ArgumentFromBytes, and exact only for text that came from it: a character above
// U+00FF has no Latin-1 byte and would be lost.
std::string ArgumentBytes(const QString& argument) { return argument.toLatin1().toStdString(); }

CliHelpText CliHelp() { return {kAbout, kExamples, kExitStatus}; }

const std::vector<CliOption>& CliOptionTable() { return table(); }

// The row goes to the end of the table and the destructor removes the last row, so several of
// these must be destroyed in the reverse order of their making. Adding a row may move the table in
// memory; references to rows taken before are then no longer valid.
ScopedCliOptionForTesting::ScopedCliOptionForTesting(CliOption option) { table().push_back(std::move(option)); }
ScopedCliOptionForTesting::~ScopedCliOptionForTesting() { table().pop_back(); }

std::vector<QCommandLineOption> CliCommandLineOptions() {
    // Help and version are ordinary options to Qt here. ParseCli looks for them itself and returns
    // an outcome, which leaves printing and exiting to the caller.
    std::vector<QCommandLineOption> all{QCommandLineOption({"h", "help"}, "Show this help."),
                                        QCommandLineOption("version", "Show the version.")};
    QCommandLineOption man("man", "Write the manual page (roff) to standard output.");
    man.setFlags(QCommandLineOption::HiddenFromHelp);
    all.push_back(man);
    for (const CliOption& o : table()) {
        const QString help = QString::fromStdString(helpOf(o));
        // A row without a value name becomes a switch; with one, Qt demands a value and reports
        // its absence as a parse error.
        if (o.valueName)
            all.emplace_back(o.name, help, o.valueName);
        else
            all.emplace_back(o.name, help);
    }
    return all;
}

ParsedCli ParseCli(const QStringList& arguments) {
    ParsedCli result;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QString::fromUtf8(kAbout) + "\n\nExamples (run from the top folder of the source tree):\n" +
        QString::fromUtf8(kExamples) + "\n\nExit status: " + QString::fromUtf8(kExitStatus));
    // Makes -list mean the same as --list. By default Qt would read it as the four short options
    // l, i, s and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QCommandLineOption& o : CliCommandLineOptions()) parser.addOption(o);

    // Marks the result as a usage error and returns a copy of it. Options stored up to then remain
    // in the copy, so a caller must look at the outcome before using them.
    auto usage = [&result](const std::string& text) {
        result.outcome = ParsedCli::Outcome::UsageError;
        result.text = text;
        return result;
    };
    // Catches what Qt itself can see, such as an unknown option or a missing value. It comes
    // before the help, so a misspelt option is reported even next to --help.
    if (!parser.parse(arguments)) return usage(ArgumentBytes(parser.errorText()));
    // The three requests that run nothing are answered before the options are checked, so --help
    // works beside an otherwise incomplete command line. If several are given, the manual page
    // goes first, then the help, then the version.
    if (parser.isSet("man")) {
        result.outcome = ParsedCli::Outcome::Man;
        return result;
    }
    if (parser.isSet("help")) {
        result.outcome = ParsedCli::Outcome::Help;
        result.text = parser.helpText().toStdString();
        return result;
    }
    if (parser.isSet("version")) {
        result.outcome = ParsedCli::Outcome::Version;
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage("Unexpected argument: " + ArgumentBytes(parser.positionalArguments().first()));

    CliOptions& o = result.options;
    const auto given = [&](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
    // Goes by the rows and not by the command line, so a store must not count on another option
    // having been stored before it. Rules that involve two options are checked after this loop.
    for (const CliOption& row : table()) {
        if (!given(row.name)) continue;
        // A switch gets one empty value, so the loop below runs its store once and leaves one
        // entry in `given`, which is what marks it as given.
        const QStringList values = row.valueName ? parser.values(row.name) : QStringList{QString()};
        // A second value would silently replace the first.
        if (!row.repeatable && values.size() > 1)
            return usage(dashed(row.name) + " is given more than once; give it once.");
        for (const QString& value : values) {
            const std::optional<QString> checked = checkedValue(row, value);
            if (!checked) return usage(refusal(row, value));
            if (row.store)
                if (std::string error = row.store(o, *checked); !error.empty()) return usage(error);
            // Records the text as typed, not the checked form, and only after the store has
            // accepted it. For files this is the name that the clash check, the folders and the
            // writers use.
            o.given[row.name].push_back(ArgumentBytes(value));
        }
    }

    // Each --plot goes to the next --figure.
    const std::vector<std::string> figures = o.given.count("figure") ? o.given["figure"] : std::vector<std::string>();
    // Pairing goes by position within each option, however the two are mixed: --plot A --plot B
    // --figure x --figure y draws A to x and B to y. Equal counts are needed here, as the loop
    // below indexes the plots by the figures.
    if (o.figures.plots.size() != figures.size())
        return usage("Each --plot needs its --figure (" + std::to_string(o.figures.plots.size()) + " plots, " +
                     std::to_string(figures.size()) + " figures).");
    for (std::size_t i = 0; i < figures.size(); ++i) o.figures.plots[i].figure = figures[i];
    // Outputs of the wrong kind are refused before a long run starts, not after it.
    for (const CliOption& row : table()) {
        // Reads `given` rather than the fields, so outputs with and without a store are checked
        // alike. Inputs are not tested here; their readers settle the format.
        if (row.role != Role::Output || !o.given.count(row.name)) continue;
        for (const std::string& file : o.given[row.name]) {
            if (file.empty() || (std::string_view(row.name) == "report" && file == "-") || takesFile(row, file))
                continue;
            return usage(dashed(row.name) + " writes " +
                         (row.files.figures ? FigureExtensionsText() : joinChoices(extensionsOf(row), ", ")) +
                         " files, not " + file);
        }
    }

    // A list needs specimens even when a reference is given. Otherwise one of the two files is
    // enough at this point, and --compute-reference alone is not, having nothing to compute from.
    if (o.data.empty() && (o.list || o.reference.empty()))
        return usage("Give the specimens with --data FILE, or a reference alone with --reference FILE (see --help).");
    // A listing writes no files and runs no analysis, so the rules below do not concern it: the
    // job prints the list and ignores the other options.
    if (o.list) return result;
    if (o.data.empty()) {
        for (const CliOption& row : table())
            if (row.needsData && given(row.name))
                return usage(dashed(row.name) + " needs specimens: give them with --data FILE.");
    }
    // Exclusions with a reason are reported ahead of the general ones, to give the more helpful
    // text: --model with --reference yields "--model works on the GPA consensus: it excludes
    // --reference." Those without a reason wait for the second pass further down.
    for (const CliOption& row : table()) {
        if (!row.excludes || !given(row.name) || !given(row.excludes)) continue;
        if (row.excludesWhy)
            return usage(dashed(row.name) + " " + row.excludesWhy + ": it excludes " + dashed(row.excludes) + ".");
    }
    // These rules depend on the kind of plot and not on an option being present, so no row of the
    // table can express them. The alpha tested is the default when --alpha was not given.
    for (const PlotRequest& p : o.figures.plots) {
        if (p.IsRelativeWarps() && !o.relativeWarps) return usage("--plot " + p.text + " needs --relative-warps.");
        if (p.kind == PlotRequest::Kind::UniformScores && o.alpha == 0.0)
            return usage("--plot " + p.text +
                         " needs --alpha other than 0: at alpha 0 the uniform part lies within the components.");
    }
    // computeReference is no use for finding this conflict, because the plot's store has already
    // set it. A reference file that was named as well shows the contradiction.
    for (const PlotRequest& p : o.figures.plots) {
        if (p.NeedsGroups() && !o.HasGroups())
            return usage("--plot " + p.text + " needs --groups or --groups-from-id.");
        if (p.NeedsConsensus() && !o.reference.empty())
            return usage("--plot " + p.text + " works on the GPA consensus: it excludes --reference.");
    }
    // The --spline row cannot carry this as a requirement: numbered splines need no groups, only
    // those between means do.
    if (!o.meanSplines.empty() && !o.HasGroups())
        return usage("--spline mean:A:mean:B needs --groups or --groups-from-id.");
    if (!o.meanSplines.empty() && !o.reference.empty())
        return usage("--spline mean:A:mean:B works on the GPA consensus: it excludes --reference.");
    // Asks for the field and not for the typed option, so any option that implies the consensus,
    // such as --relative-warps or --model, is enough.
    if (o.reference.empty() && !o.computeReference)
        return usage("Give a reference with --reference FILE, or use --compute-reference.");
    for (const CliOption& row : table())
        if (row.excludes && !row.excludesWhy && given(row.name) && given(row.excludes))
            return usage(dashed(row.name) + " and " + dashed(row.excludes) + " exclude each other.");
    // The two tests differ exactly when one file is named without the other. This covers both
    // directions: points with nowhere to go, and a target with nothing to map.
    if (o.mapPoints.empty() != o.saveMapped.empty()) return usage("--map-points and --save-mapped go together.");
    // Runs once all the stores are done, because the requirements look at their results. The first
    // row in the table whose requirement fails decides the message.
    for (const CliOption& row : table())
        if (row.needs && given(row.name) && !row.needs->met(o)) return usage(needMessage(row));
    if (std::optional<std::string> clash = fileClash(o)) return usage(*clash);
    return result;
}

std::vector<std::string> OutputFiles(const CliOptions& o) {
    // The same list serves the job for making folders and for comparing outputs with the forms'
    // pictures. Since filesOf drops a report to standard output, no folder is made and no picture
    // compared for it.
    std::vector<std::string> files;
    for (const Named& n : filesOf(o, Role::Output)) files.push_back(n.file);
    return files;
}

// Finds a form number beyond the data before the analyses start. With the thirty specimens of
// fish.vek, --spline 0:31 is refused with "forms are numbered 0 (the reference) to 30". Nothing is
// returned when all numbers fit, and also when the specimens cannot be counted: reading the file
// in the job then reports what is wrong with it.
std::optional<std::string> CheckFormsAgainstData(const CliOptions& o) {
    // Every form a --spline or a --plot names, with the option that names it.
    std::vector<std::pair<int, std::string>> forms;
    for (const auto& [a, b] : o.splines) {
        const std::string spline = "--spline " + std::to_string(a) + ":" + std::to_string(b);
        forms.emplace_back(a, spline);
        forms.emplace_back(b, spline);
    }
    for (const PlotRequest& p : o.figures.plots) {
        // These plots name warps, groups or sizes instead of numbered forms, so their fields must
        // not be compared with the number of specimens.
        if (p.kind == PlotRequest::Kind::PrincipalWarp || p.IsRelativeWarps() || p.NeedsConsensus()) continue;
        forms.emplace_back(p.a, "--plot " + p.text);
        // A specimen plot has one form; the other kinds that get this far go from form a to form
        // b.
        if (p.kind != PlotRequest::Kind::Specimen) forms.emplace_back(p.b, "--plot " + p.text);
    }
    // Leaves before the data file is opened when there is no number to check.
    if (forms.empty()) return std::nullopt;
    // Without data the count is 0, which leaves the reference as the one valid form: 0 passes the
    // test below and 1 does not.
    std::optional<int> count = o.data.empty() ? std::optional<int>(0) : CountSpecimensInFile(o.data);
    if (!count) return std::nullopt;
    for (const auto& [k, option] : forms) {
        if (k <= *count) continue;
        if (o.data.empty()) return option + ": without --data the only form is 0, the reference.";
        return option + ": forms are numbered 0 (the reference) to " + std::to_string(*count) + " (the specimens of " +
               o.data + ").";
    }
    return std::nullopt;
}

}  // namespace vek
