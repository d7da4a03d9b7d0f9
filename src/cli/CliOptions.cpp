#include "CliOptions.h"

#include <QCommandLineParser>

#include "core/TextUtil.h"

namespace vek {

namespace {

const char* kDescription =
    "vekwarp-cli: thin-plate-spline morphometrics of 2-D landmark data, without windows.\n"
    "It runs the desktop program's analyses on a reference and a data file and writes the\n"
    "report and the result matrices. Forms are numbered 0 (the reference) and 1..N (the\n"
    "specimens of the data file, in file order).\n"
    "\n"
    "Examples:\n"
    "  List the specimens of a file:\n"
    "    vekwarp-cli --data examples/fish.vek --list\n"
    "  Reference from a file, spline from the reference to specimen 3, report on screen:\n"
    "    vekwarp-cli --reference examples/fish-reference.vek --data examples/fish.vek \\\n"
    "      --spline 0:3 --report -\n"
    "  GPA consensus as reference, aligned data, all pairwise tables saved:\n"
    "    vekwarp-cli --data examples/fish.vek --compute-reference --use-aligned \\\n"
    "      --distance-matrices --save-distances out/dist.dxm --save-angles out/angles.csv \\\n"
    "      --save-reference out/consensus.vek --report out/report.txt\n"
    "  Sliding semilandmarks (method 4) before the spline, the slid target saved:\n"
    "    vekwarp-cli --data examples/fish.vek --compute-reference --links examples/fish-links.dxm \\\n"
    "      --sliders examples/fish-sliders.dxm --slide-method 4 --spline 0:1 --save-slid out/slid.vek\n"
    "  Map points through the spline from specimen 1 to specimen 2:\n"
    "    vekwarp-cli --data examples/fish.vek --compute-reference --spline 1:2 \\\n"
    "      --map-points points.txt --save-mapped out/mapped.csv\n"
    "  Partial warps, the weight matrix and the principal warps:\n"
    "    vekwarp-cli --data examples/fish.vek --compute-reference --partial-warps \\\n"
    "      --save-weights out/weights.dxm --principal-warps --save-principal-warps out/pw.m \\\n"
    "      --save-principal-values out/values.dxm --report -\n"
    "  A file whose numbers are written with decimal commas (reports use commas too):\n"
    "    vekwarp-cli --data comma-data.vek --list --decimal-separator ,\n"
    "\n"
    "Exit status: 0 success, 1 the analysis failed (the message is on standard error),\n"
    "2 bad usage.";

bool hasExtension(const std::string& file, std::initializer_list<const char*> allowed) {
    const std::string ext = UpperExtension(file);
    for (const char* a : allowed)
        if (ext == a) return true;
    return false;
}

}  // namespace

ParsedCli ParseCli(const QStringList& arguments) {
    ParsedCli result;
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption version("version", "Show the version.");
    parser.addOption(help);
    parser.addOption(version);
    parser.addOptions({
        {"reference", "Reference configuration (.vek or .dxm; the first specimen is used).", "FILE"},
        {"data", "Specimens (.vek or .dxm).", "FILE"},
        {"list", "List the specimens of --data (number, ID, landmarks, centroid size) and stop."},
        {"compute-reference", "Consensus mode: the reference is the GPA consensus of the data."},
        {"use-aligned", "Analyse the GPA-aligned specimens (with --compute-reference)."},
        {"links", "Links between landmarks (.dxm, 2 columns).", "FILE"},
        {"sliders", "Semilandmarks (.dxm, 3 columns: before, sliding, after); turns sliding on.", "FILE"},
        {"slide-method",
         "Sliding method: 1 Chord - min d2, 2 Chord - min BE, 3 Adjacent - min d2, 4 Adjacent - min BE "
         "(default 2).",
         "N"},
        {"distance-matrices", "Also compute the bending energies, distances and angles of all pairs."},
        {"spline", "Spline from form A to form B (0 = reference, k = k-th specimen); may be repeated.", "A:B"},
        {"map-points", "Points (x y rows, .dxm or plain text) to map through the last spline.", "FILE"},
        {"save-mapped", "Where to write the mapped points (.dxm, .csv or .m).", "FILE"},
        {"save-slid", "The target of the last spline after sliding (.vek or .dxm).", "FILE"},
        {"partial-warps", "Compute the partial-warp weight matrix and its report."},
        {"principal-warps", "Write the eigenvalue table of the principal warps to the report."},
        {"report", "Write the report as plain text; - for standard output.", "FILE"},
        {"save-reference", "The consensus (.vek, .dxm or .m), with --compute-reference.", "FILE"},
        {"save-distances", "Procrustes distances of all pairs (.dxm, .m or .csv).", "FILE"},
        {"save-angles", "Procrustes angles of all pairs (.dxm, .m or .csv).", "FILE"},
        {"save-weights", "The weight matrix (.dxm, .m or .csv).", "FILE"},
        {"save-principal-warps", "The principal warps (.dxm, .m or .csv).", "FILE"},
        {"save-principal-values", "The eigenvalues of the principal warps (.dxm).", "FILE"},
        {"decimal-separator", "Decimal separator for reading and writing numbers (default: the locale's).", "C"},
    });

    auto usage = [&result](const std::string& text) {
        result.outcome = ParsedCli::Outcome::UsageError;
        result.text = text;
        return result;
    };
    if (!parser.parse(arguments)) return usage(parser.errorText().toStdString());
    if (parser.isSet(help)) {
        result.outcome = ParsedCli::Outcome::Help;
        result.text = parser.helpText().toStdString();
        return result;
    }
    if (parser.isSet(version)) {
        result.outcome = ParsedCli::Outcome::Version;
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage("Unexpected argument: " + parser.positionalArguments().first().toStdString());

    CliOptions& o = result.options;
    auto text = [&parser](const char* name) { return parser.value(name).toStdString(); };
    o.reference = text("reference");
    o.data = text("data");
    o.list = parser.isSet("list");
    o.computeReference = parser.isSet("compute-reference");
    o.useAligned = parser.isSet("use-aligned");
    o.links = text("links");
    o.sliders = text("sliders");
    o.distanceMatrices = parser.isSet("distance-matrices");
    o.mapPoints = text("map-points");
    o.saveMapped = text("save-mapped");
    o.saveSlid = text("save-slid");
    o.partialWarps = parser.isSet("partial-warps");
    o.principalWarps = parser.isSet("principal-warps");
    o.report = text("report");
    o.saveReference = text("save-reference");
    o.saveDistances = text("save-distances");
    o.saveAngles = text("save-angles");
    o.saveWeights = text("save-weights");
    o.savePrincipalWarps = text("save-principal-warps");
    o.savePrincipalValues = text("save-principal-values");

    if (parser.isSet("decimal-separator")) {
        const QString sep = parser.value("decimal-separator");
        if (sep.size() != 1 || sep[0].unicode() > 127 || sep[0].isDigit() || sep[0].isSpace())
            return usage("--decimal-separator takes one character, such as . or ,");
        o.decimalSeparator = sep[0].toLatin1();
    }
    if (parser.isSet("slide-method")) {
        bool ok = false;
        const int m = parser.value("slide-method").toInt(&ok);
        if (!ok || m < 1 || m > 4) return usage("--slide-method takes 1, 2, 3 or 4");
        o.slideMethod = static_cast<unsigned>(m);
    }
    for (const QString& s : parser.values("spline")) {
        const QStringList parts = s.split(':');
        bool okA = false, okB = false;
        const int a = parts.size() == 2 ? parts[0].toInt(&okA) : 0;
        const int b = parts.size() == 2 ? parts[1].toInt(&okB) : 0;
        if (!okA || !okB || a < 0 || b < 0) return usage("--spline takes two form numbers, such as 0:3 (got " + s.toStdString() + ")");
        o.splines.emplace_back(a, b);
    }

    if (o.data.empty()) return usage("Give the specimens with --data FILE (see --help).");
    if (o.list) return result;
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
    if (!o.saveWeights.empty() && !o.partialWarps) return usage("--save-weights needs --partial-warps.");

    // Wrong extensions are refused before a long run starts, not after it.
    struct Output {
        const std::string* file;
        const char* option;
        std::initializer_list<const char*> allowed;
    };
    const Output outputs[] = {
        {&o.saveMapped, "--save-mapped", {".DXM", ".CSV", ".M"}},
        {&o.saveSlid, "--save-slid", {".VEK", ".DXM"}},
        {&o.saveReference, "--save-reference", {".VEK", ".DXM", ".M"}},
        {&o.saveDistances, "--save-distances", {".DXM", ".CSV", ".M"}},
        {&o.saveAngles, "--save-angles", {".DXM", ".CSV", ".M"}},
        {&o.saveWeights, "--save-weights", {".DXM", ".CSV", ".M"}},
        {&o.savePrincipalWarps, "--save-principal-warps", {".DXM", ".CSV", ".M"}},
        {&o.savePrincipalValues, "--save-principal-values", {".DXM"}},
    };
    for (const Output& out : outputs) {
        if (out.file->empty() || hasExtension(*out.file, out.allowed)) continue;
        std::string list;
        for (const char* a : out.allowed) list += (list.empty() ? "" : ", ") + LowerCase(a);
        return usage(std::string(out.option) + " writes " + list + " files, not " + *out.file);
    }
    return result;
}

}  // namespace vek
