// The batch workflow over fuzzed files: a reference, a data file, a sliders
// file and a links file go through the loading commands, then the spline
// from the reference to the first specimen (and between two specimens) with
// sliding, and the comparisons.
//
// Input: header#reference#data#sliders#links, split at '#'. Letters in the
// header choose: D reference is a .dxm file (else .vek), X data is a .dxm
// file, C consensus mode (no reference file), A use aligned data, P all
// pairs in the comparisons, N no sliders file, ',' comma as decimal
// separator, a digit 1-4 the sliding method.
//
// The analyses cost the cube of the landmark and slider counts, so inputs
// beyond the limits below are skipped: slowness there is not a fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "session/LoadingWorkflow.h"
#include "session/SplineComputation.h"
#include "core/EvekException.h"
#include "core/TextReader.h"
#include "io/LandmarkReader.h"
#include "io/MatrixReader.h"

using namespace vek;

namespace {

constexpr int kMaxLandmarks = 60;
constexpr int kMaxSpecimens = 30;
constexpr int kMaxSliders = 60;

std::filesystem::path g_dir;

// VEK_FUZZ_VERBOSE=1 prints the errors and the report, to see how far an input gets.
const bool g_verbose = std::getenv("VEK_FUZZ_VERBOSE") != nullptr;

void Say(const std::string& text) {
    if (g_verbose) std::fprintf(stderr, "%s\n", text.c_str());
}

class QuietUi : public SessionUi {
public:
    void Report(const std::string& line) override { Say(line); }
    void ShowError(const std::string& message) override { Say("error: " + message); }
    void ShowStandardError(const std::string& message) override { Say("error: " + message); }
};

struct Plan {
    bool refDxm = false, dataDxm = false, consensus = false, aligned = false, pairs = false, noSliders = false;
    char separator = '.';
    unsigned method = 2;
    std::vector<std::string> parts;  // reference, data, sliders, links
};

Plan ParsePlan(std::string_view input) {
    Plan plan;
    std::vector<std::string_view> pieces;
    std::size_t pos = 0;
    while (true) {
        std::size_t hash = input.find('#', pos);
        pieces.push_back(input.substr(pos, hash == std::string_view::npos ? std::string_view::npos : hash - pos));
        if (hash == std::string_view::npos) break;
        pos = hash + 1;
    }
    for (char c : pieces[0]) {
        switch (c) {
            case 'D':
            case 'd': plan.refDxm = true; break;
            case 'X':
            case 'x': plan.dataDxm = true; break;
            case 'C':
            case 'c': plan.consensus = true; break;
            case 'A':
            case 'a': plan.aligned = true; break;
            case 'P':
            case 'p': plan.pairs = true; break;
            case 'N':
            case 'n': plan.noSliders = true; break;
            case ',': plan.separator = ','; break;
            default:
                if (c >= '1' && c <= '4') plan.method = static_cast<unsigned>(c - '0');
        }
    }
    for (std::size_t k = 1; k < pieces.size() && k <= 4; ++k) plan.parts.emplace_back(pieces[k]);
    return plan;
}

std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = (g_dir / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    return path;
}

// Landmark and specimen counts as the readers give them; -1 when unreadable
// (the workflow then fails early, which is cheap).
struct Counts {
    int landmarks = -1, specimens = -1;
};

Counts CountOf(const std::string& text, bool dxm) {
    Counts c;
    try {
        TextReader f = TextReader::FromText(text);
        std::unique_ptr<TdataList> list;
        const bool ok =
            dxm ? ReadMatrixCoordinates(f, list, vek::NoProgress()) : ReadLandmarkFile(f, list, vek::NoProgress());
        if (ok && list && list->Count() > 0) {
            c.landmarks = (*list)[0].nLM();
            c.specimens = list->Count();
        }
    } catch (const EvekException&) {}
    return c;
}

bool TooBig(const Plan& plan) {
    const auto part = [&](std::size_t k) { return k < plan.parts.size() ? plan.parts[k] : std::string(); };
    if (!plan.consensus && CountOf(part(0), plan.refDxm).landmarks > kMaxLandmarks) return true;
    const Counts data = CountOf(part(1), plan.dataDxm);
    if (data.landmarks > kMaxLandmarks || data.specimens > kMaxSpecimens) return true;
    try {
        TextReader f = TextReader::FromText(part(2));
        std::unique_ptr<Tmatrix> sliders;
        ReadIntegerMatrix(f, sliders, "Sliders", 3);
        if (sliders && sliders->nRows() > kMaxSliders) return true;
    } catch (const EvekException&) {}
    return false;
}

void Spline(SessionState& s, const AnalysisOptions& options, SessionUi& ui, int from, int to) {
    try {
        (void)ComputeSpline(s, options, ui, from, to);
    } catch (const EvekException& e) {
        // Collinear or coincident landmarks, sliders outside the configuration: reported errors.
        Say(std::string("spline error: ") + e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = fuzz::ScratchDir("workflow");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    const Plan plan = ParsePlan(std::string_view(reinterpret_cast<const char*>(data), size));
    SetDecimalSeparator(plan.separator);
    if (TooBig(plan)) {
        SetDecimalSeparator('.');
        return 0;
    }
    const auto part = [&](std::size_t k) { return k < plan.parts.size() ? plan.parts[k] : std::string(); };
    const std::string refFile = WriteFile(plan.refDxm ? "ref.dxm" : "ref.vek", part(0));
    const std::string dataFile = WriteFile(plan.dataDxm ? "data.dxm" : "data.vek", part(1));
    const std::string slidersFile = WriteFile("sliders.dxm", part(2));
    const std::string linksFile = WriteFile("links.dxm", part(3));

    SessionState ws;
    AnalysisOptions options;
    options.computeReference = plan.consensus;
    options.useAlignedData = plan.aligned;
    options.distanceMatrices = plan.pairs;
    options.slideMethod = plan.method;
    QuietUi ui;
    LoadingWorkflow flow(ws, options, ui);
    flow.Start();
    if (!plan.consensus) flow.ReferenceCommand(refFile);
    flow.SlidersCommand(plan.noSliders ? std::nullopt : std::optional<std::string>(slidersFile));
    if (plan.parts.size() > 3) flow.LinksCommand(linksFile);
    flow.DataCommand(dataFile);
    if (ws.RefSpecimen && ws.DataList && ws.nSpec >= 1) {
        Spline(ws, options, ui, 0, 1);
        if (ws.nSpec >= 2) Spline(ws, options, ui, 1, ws.nSpec);
    }
    SetDecimalSeparator('.');
    return 0;
}
