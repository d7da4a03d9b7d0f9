#include "CliOptions.h"

#include <cmath>
#include <variant>

#include <QCommandLineParser>

#include "core/TextUtil.h"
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

const char* kExitStatus =
    "0 success, 1 the analysis failed (the message is on standard error),\n"
    "2 bad usage (also a refused --plot-options file, or an output that names an input\n"
    "or another output's file), 130 or 143 after Ctrl-C or SIGTERM (every output file is\n"
    "then as it was).";

// One row per option: its name, the name of its value (none for a switch),
// its help, and the field it sets (none when it is checked by hand below).
struct OptionSpec {
    const char* name;
    const char* valueName;
    const char* help;
    std::variant<std::monostate, bool CliOptions::*, std::string CliOptions::*> field;
    bool repeatable = false;
};

const OptionSpec kOptions[] = {
    {"reference", "FILE", "Reference configuration (.vek or .dxm; the first specimen is used). Without --data, "
                          "only what needs the reference alone runs (principal warps and their saves).",
     &CliOptions::reference},
    {"data", "FILE", "Specimens (.vek or .dxm).", &CliOptions::data},
    {"list", nullptr, "List the specimens of --data (number, ID, landmarks, centroid size) and stop.",
     &CliOptions::list},
    {"compute-reference", nullptr, "Consensus mode: the reference is the GPA consensus of the data.",
     &CliOptions::computeReference},
    {"use-aligned", nullptr, "Analyse the GPA-aligned specimens (with --compute-reference).", &CliOptions::useAligned},
    {"apply-scale", nullptr,
     "Multiply each configuration by the SCALE= of its file record (when present and not 0) before any analysis.",
     &CliOptions::applyScale},
    {"links", "FILE", "Links between landmarks (.dxm, 2 columns).", &CliOptions::links},
    {"sliders", "FILE", "Semilandmarks (.dxm, 3 columns: before, sliding, after); turns sliding on.",
     &CliOptions::sliders},
    {"slide-method", "N",
     "Sliding method: 1 Chord - min d2, 2 Chord - min BE, 3 Adjacent - min d2, 4 Adjacent - min BE (default 2).", {}},
    {"distance-matrices", nullptr, "Also compute the bending energies, distances and angles of all pairs.",
     &CliOptions::distanceMatrices},
    {"spline", "A:B",
     "Spline from form A to form B (0 = reference, k = k-th specimen); may be repeated. The report gets the "
     "energy line of each (with sliding, also the figures before sliding).",
     {}, true},
    {"map-points", "FILE", "Points (x y rows, .dxm or plain text) to map through the last spline.",
     &CliOptions::mapPoints},
    {"save-mapped", "FILE", "Where to write the mapped points (.dxm, .csv or .m).", &CliOptions::saveMapped},
    {"save-slid", "FILE", "The target of the last spline after sliding (.vek or .dxm).", &CliOptions::saveSlid},
    {"partial-warps", nullptr, "Compute the partial-warp weight matrix and its report.", &CliOptions::partialWarps},
    {"principal-warps", nullptr, "Write the eigenvalue table of the principal warps to the report.",
     &CliOptions::principalWarps},
    {"report", "FILE", "Write the report as plain text; - for standard output.", &CliOptions::report},
    {"save-reference", "FILE", "The consensus (.vek, .dxm or .m), with --compute-reference.",
     &CliOptions::saveReference},
    {"save-distances", "FILE", "Procrustes distances of all pairs (.dxm, .m or .csv).", &CliOptions::saveDistances},
    {"save-angles", "FILE", "Procrustes angles of all pairs (.dxm, .m or .csv).", &CliOptions::saveAngles},
    {"save-weights", "FILE", "The weight matrix (.dxm, .m or .csv).", &CliOptions::saveWeights},
    {"save-principal-warps", "FILE", "The principal warps (.dxm, .m or .csv).", &CliOptions::savePrincipalWarps},
    {"save-principal-values", "FILE", "The eigenvalues of the principal warps (.dxm).",
     &CliOptions::savePrincipalValues},
    {"export-aligned", "FILE",
     "Table (.csv) of the specimens superimposed on the reference (GPA-aligned with --compute-reference): "
     "index, id, x1, y1, x2, y2, ...",
     &CliOptions::exportAligned},
    {"export-summary", "FILE",
     "Table (.csv), one row per specimen: index, id, centroid_size and, once the comparisons ran (after a "
     "--spline or with --distance-matrices), bending_energy, procrustes_d, rho.",
     &CliOptions::exportSummary},
    {"export-distances", "FILE", "Table (.csv) of the Procrustes distances of all pairs, specimens named.",
     &CliOptions::exportDistances},
    {"export-angles", "FILE", "Table (.csv) of the Procrustes angles of all pairs, specimens named.",
     &CliOptions::exportAngles},
    {"export-weights", "FILE", "Table (.csv) of the weight matrix: index, id, pw1_x, pw1_y, ...",
     &CliOptions::exportWeights},
    {"export-principal-values", "FILE", "Table (.csv) of the principal warps' eigenvalues: warp, eigenvalue.",
     &CliOptions::exportPrincipalValues},
    {"relative-warps", nullptr,
     "Relative warps of the GPA-aligned specimens about the consensus (implies --compute-reference; excludes "
     "--reference): the report's table of components (singular value, percent, cumulative percent) and, for "
     "alpha other than 0, the uniform component's share of the total variance.",
     &CliOptions::relativeWarps},
    {"alpha", "A",
     "Weight of the partial warps in the relative warps, any finite number (default 0: principal components of "
     "the tangent coordinates; 1 stresses large-scale, -1 small-scale variation).",
     {}},
    {"export-rw-scores", "FILE",
     "Table (.csv) of the relative-warp scores: index, id, rw1..rwK and, for alpha other than 0, u1, u2.",
     &CliOptions::exportRwScores},
    {"export-rw-variance", "FILE",
     "Table (.csv) of the relative warps: rw, singular_value, percent, cumulative_percent.",
     &CliOptions::exportRwVariance},
    {"export-rw-loadings", "FILE",
     "Table (.csv) of the relative-warp loadings: coordinate (x1, y1, x2, ...), then rw1..rwK, the displacement "
     "of each coordinate per unit score.",
     &CliOptions::exportRwLoadings},
    {"decimal-separator", "C", "Decimal separator for reading and writing numbers, . or , (default: the locale's).",
     {}},
    {"threads", "N", "Threads for the heavy computations (default: the cores this process may use).", {}},
};

// Output files and the use each is written for: the extensions the format
// table allows for it are checked before a long run starts, not after it.
struct Output {
    std::string CliOptions::*file;
    const char* option;
    FileUse use;
    const char* onlyFormat = nullptr;  // a writer of one format's layout
};

const Output kOutputs[] = {
    {&CliOptions::saveMapped, "--save-mapped", FileUse::WriteMatrix},
    {&CliOptions::saveSlid, "--save-slid", FileUse::WriteForm},
    {&CliOptions::saveReference, "--save-reference", FileUse::WriteForm},
    {&CliOptions::saveDistances, "--save-distances", FileUse::WriteMatrix},
    {&CliOptions::saveAngles, "--save-angles", FileUse::WriteMatrix},
    {&CliOptions::saveWeights, "--save-weights", FileUse::WriteMatrix},
    {&CliOptions::savePrincipalWarps, "--save-principal-warps", FileUse::WriteMatrix},
    {&CliOptions::savePrincipalValues, "--save-principal-values", FileUse::WriteVector, "DXM"},
    {&CliOptions::exportAligned, "--export-aligned", FileUse::WriteTable},
    {&CliOptions::exportSummary, "--export-summary", FileUse::WriteTable},
    {&CliOptions::exportDistances, "--export-distances", FileUse::WriteTable},
    {&CliOptions::exportAngles, "--export-angles", FileUse::WriteTable},
    {&CliOptions::exportWeights, "--export-weights", FileUse::WriteTable},
    {&CliOptions::exportPrincipalValues, "--export-principal-values", FileUse::WriteTable},
    {&CliOptions::exportRwScores, "--export-rw-scores", FileUse::WriteTable},
    {&CliOptions::exportRwVariance, "--export-rw-variance", FileUse::WriteTable},
    {&CliOptions::exportRwLoadings, "--export-rw-loadings", FileUse::WriteTable},
};

// The extensions an output may have.
std::vector<std::string> allowedExtensions(const Output& out) {
    if (!out.onlyFormat) return ExtensionsFor(out.use);
    const FileFormat* only = FileFormatNamed(out.onlyFormat);
    return only ? only->extensions : std::vector<std::string>();
}

bool allowed(const Output& out, const std::string& file) {
    const FileFormat* format = FindFileFormat(file, out.use);
    return format && (!out.onlyFormat || format->name == out.onlyFormat);
}

// Options that need specimens; without --data they are refused.
const char* const kNeedData[] = {"compute-reference", "use-aligned",     "distance-matrices", "partial-warps",
                                 "export-aligned",    "export-summary",  "export-distances",  "export-angles",
                                 "export-weights",    "save-distances",  "save-angles",       "save-weights",
                                 "save-reference",    "relative-warps",  "export-rw-scores",  "export-rw-variance",
                                 "export-rw-loadings"};

// An output that would replace an input, or two outputs on one file (one
// would be lost): the usage error naming both options, or nothing.
std::optional<std::string> fileClash(const CliOptions& o) {
    struct Named {
        std::string option, file;
    };
    std::vector<Named> inputs, outputs;
    const auto in = [&](const char* option, const std::string& file) {
        if (!file.empty()) inputs.push_back({option, file});
    };
    in("--reference", o.reference);
    in("--data", o.data);
    in("--links", o.links);
    in("--sliders", o.sliders);
    in("--map-points", o.mapPoints);
    in("--plot-options", o.figures.plotOptions);
    for (const Output& out : kOutputs)
        if (!(o.*out.file).empty()) outputs.push_back({out.option, o.*out.file});
    if (!o.report.empty() && o.report != "-") outputs.push_back({"--report", o.report});
    for (const PlotRequest& p : o.figures.plots) outputs.push_back({"--figure", p.figure});

    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = 0; j < inputs.size(); ++j)
            if (SameFile(outputs[i].file, inputs[j].file))
                return outputs[i].option + " " + outputs[i].file + " is the file of " + inputs[j].option + " " +
                       inputs[j].file + ": an output never replaces an input; write it elsewhere.";
        // A device or a FIFO is written in place: nothing is lost there.
        if (IsSpecialFile(outputs[i].file)) continue;
        for (std::size_t j = 0; j < i; ++j)
            if (SameFile(outputs[i].file, outputs[j].file))
                return outputs[j].option + " " + outputs[j].file + " and " + outputs[i].option + " " +
                       outputs[i].file + " are the same file: give each output its own file.";
    }
    return std::nullopt;
}

}  // namespace

CliHelpText CliHelp() {
    return {kAbout, kExamples, kExitStatus};
}

std::vector<QCommandLineOption> CliCommandLineOptions() {
    std::vector<QCommandLineOption> all{QCommandLineOption({"h", "help"}, "Show this help."),
                                        QCommandLineOption("version", "Show the version.")};
    QCommandLineOption man("man", "Write the manual page (roff) to standard output.");
    man.setFlags(QCommandLineOption::HiddenFromHelp);
    all.push_back(man);
    for (const OptionSpec& entry : kOptions) {
        if (entry.valueName)
            all.emplace_back(entry.name, entry.help, entry.valueName);
        else
            all.emplace_back(entry.name, entry.help);
    }
    for (const QCommandLineOption& o : FigureCommandLineOptions()) all.push_back(o);
    return all;
}

ParsedCli ParseCli(const QStringList& arguments) {
    ParsedCli result;
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kAbout) +
                                     "\n\nExamples (run from the top folder of the source tree):\n" +
                                     QString::fromUtf8(kExamples) + "\n\nExit status: " + QString::fromUtf8(kExitStatus));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QCommandLineOption& o : CliCommandLineOptions()) parser.addOption(o);

    auto usage = [&result](const std::string& text) {
        result.outcome = ParsedCli::Outcome::UsageError;
        result.text = text;
        return result;
    };
    if (!parser.parse(arguments)) return usage(parser.errorText().toStdString());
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
        return usage("Unexpected argument: " + parser.positionalArguments().first().toStdString());

    CliOptions& o = result.options;
    for (const OptionSpec& entry : kOptions) {
        // A second value would silently replace the first.
        if (entry.valueName && !entry.repeatable && parser.values(entry.name).size() > 1)
            return usage(std::string("--") + entry.name + " is given more than once; give it once.");
        if (auto flag = std::get_if<bool CliOptions::*>(&entry.field))
            o.**flag = parser.isSet(entry.name);
        else if (auto text = std::get_if<std::string CliOptions::*>(&entry.field))
            o.**text = parser.value(entry.name).toStdString();
    }

    if (parser.isSet("decimal-separator")) {
        const QString sep = parser.value("decimal-separator");
        if (sep != "." && sep != ",") return usage("--decimal-separator takes . or , (got " + sep.toStdString() + ")");
        o.decimalSeparator = sep[0].toLatin1();
    }
    if (parser.isSet("slide-method")) {
        bool ok = false;
        const int m = parser.value("slide-method").toInt(&ok);
        if (!ok || m < 1 || m > 4) return usage("--slide-method takes 1, 2, 3 or 4");
        o.slideMethod = static_cast<unsigned>(m);
    }
    if (parser.isSet("threads")) {
        bool ok = false;
        const int t = parser.value("threads").toInt(&ok);
        if (!ok || t < 1 || t > 256) return usage("--threads takes a number from 1 to 256");
        o.threads = t;
    }
    if (parser.isSet("alpha")) {
        bool ok = false;
        const double a = parser.value("alpha").toDouble(&ok);
        if (!ok || !std::isfinite(a))
            return usage("--alpha takes a finite number, such as 1, 0 or -1 (got " + parser.value("alpha").toStdString() + ")");
        o.alpha = a;
    }
    for (const QString& s : parser.values("spline")) {
        const QStringList parts = s.split(':');
        bool okA = false, okB = false;
        const int a = parts.size() == 2 ? parts[0].toInt(&okA) : 0;
        const int b = parts.size() == 2 ? parts[1].toInt(&okB) : 0;
        if (!okA || !okB || a < 0 || b < 0) return usage("--spline takes two form numbers, such as 0:3 (got " + s.toStdString() + ")");
        o.splines.emplace_back(a, b);
    }

    if (std::string e = ReadFigureOptions(parser, o.figures); !e.empty()) return usage(e);

    if (o.data.empty() && (o.list || o.reference.empty()))
        return usage("Give the specimens with --data FILE, or a reference alone with --reference FILE (see --help).");
    if (o.list) return result;
    if (o.data.empty()) {
        for (const char* name : kNeedData)
            if (parser.isSet(name)) return usage(std::string("--") + name + " needs specimens: give them with --data FILE.");
    }
    if (o.relativeWarps) {
        if (!o.reference.empty())
            return usage("--relative-warps works on the GPA consensus: it excludes --reference.");
        o.computeReference = true;
    }
    if (parser.isSet("alpha") && !o.relativeWarps) return usage("--alpha needs --relative-warps.");
    if ((!o.exportRwScores.empty() || !o.exportRwVariance.empty() || !o.exportRwLoadings.empty()) && !o.relativeWarps)
        return usage("--export-rw-scores, --export-rw-variance and --export-rw-loadings need --relative-warps.");
    for (const PlotRequest& p : o.figures.plots) {
        if (p.IsRelativeWarps() && !o.relativeWarps) return usage("--plot " + p.text + " needs --relative-warps.");
        if (p.kind == PlotRequest::Kind::UniformScores && o.alpha == 0.0)
            return usage("--plot " + p.text + " needs --alpha other than 0: at alpha 0 the uniform part lies within the components.");
    }
    if (o.reference.empty() && !o.computeReference)
        return usage("Give a reference with --reference FILE, or use --compute-reference.");
    if (!o.reference.empty() && o.computeReference)
        return usage("--reference and --compute-reference exclude each other.");
    if (o.useAligned && !o.computeReference) return usage("--use-aligned needs --compute-reference.");
    if (!o.saveReference.empty() && !o.computeReference) return usage("--save-reference needs --compute-reference.");
    if (o.mapPoints.empty() != o.saveMapped.empty()) return usage("--map-points and --save-mapped go together.");
    if ((!o.mapPoints.empty() || !o.saveSlid.empty()) && o.splines.empty())
        return usage("--map-points and --save-slid need a --spline.");
    if ((!o.saveDistances.empty() || !o.saveAngles.empty()) && !o.distanceMatrices)
        return usage("--save-distances and --save-angles need --distance-matrices.");
    if ((!o.exportDistances.empty() || !o.exportAngles.empty()) && !o.distanceMatrices)
        return usage("--export-distances and --export-angles need --distance-matrices.");
    if (!o.saveWeights.empty() && !o.partialWarps) return usage("--save-weights needs --partial-warps.");
    if (!o.exportWeights.empty() && !o.partialWarps) return usage("--export-weights needs --partial-warps.");

    for (const Output& out : kOutputs) {
        const std::string& file = o.*out.file;
        if (file.empty() || allowed(out, file)) continue;
        std::string list;
        for (const std::string& a : allowedExtensions(out)) list += (list.empty() ? "" : ", ") + a;
        return usage(std::string(out.option) + " writes " + list + " files, not " + file);
    }
    if (std::optional<std::string> clash = fileClash(o)) return usage(*clash);
    return result;
}

std::vector<std::string> OutputFiles(const CliOptions& o) {
    std::vector<std::string> files;
    for (const Output& out : kOutputs)
        if (!(o.*out.file).empty()) files.push_back(o.*out.file);
    if (!o.report.empty() && o.report != "-") files.push_back(o.report);
    for (const PlotRequest& p : o.figures.plots) files.push_back(p.figure);
    return files;
}

std::optional<std::string> CheckFormsAgainstData(const CliOptions& o) {
    // Every form a --spline or a --plot names, with the option that names it.
    std::vector<std::pair<int, std::string>> forms;
    for (const auto& [a, b] : o.splines) {
        const std::string spline = "--spline " + std::to_string(a) + ":" + std::to_string(b);
        forms.emplace_back(a, spline);
        forms.emplace_back(b, spline);
    }
    for (const PlotRequest& p : o.figures.plots) {
        if (p.kind == PlotRequest::Kind::PrincipalWarp || p.IsRelativeWarps()) continue;
        forms.emplace_back(p.a, "--plot " + p.text);
        if (p.kind != PlotRequest::Kind::Specimen) forms.emplace_back(p.b, "--plot " + p.text);
    }
    if (forms.empty()) return std::nullopt;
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
