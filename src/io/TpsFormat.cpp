/*
 * Reads, counts and writes TPS landmark records. Reading is handed to the shared landmark reader
 * with the TPS dialect chosen, while counting scans the lines itself and looks at keys alone.
 * Writing builds text in memory, through helpers shared by the list and single-form writers, and
 * passes it to atomic file output.
 */
#include "TpsFormat.h"

#include "FileWriter.h"
#include "LandmarkReader.h"
#include "NumberText.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"

namespace vek {

bool ReadTpsFile(TextReader& f, std::unique_ptr<TSpecimen>& specimen, ProgressSpan progress) {
    return ReadLandmarkFile(f, specimen, progress, LandmarkDialect::Tps);
}

bool ReadTpsFile(TextReader& f, std::unique_ptr<TdataList>& list, ProgressSpan progress) {
    return ReadLandmarkFile(f, list, progress, LandmarkDialect::Tps);
}

std::optional<int> CountTpsRecords(TextReader& f) {
    int count = 0;
    while (!f.Eof()) {
        const std::string_view line = Trim(f.ReadLine());
        const std::size_t eq = line.find('=');
        // The position is taken in the trimmed line, so the key and the blanks after it may fill
        // at most 8 characters: "LM3" with five blanks before "=" still counts, with six it is
        // skipped.
        if (eq == std::string_view::npos || eq > 8) continue;
        const std::string key = UpperCase(Trim(line.substr(0, eq)));
        if (key == "LM" || key == "LM3") ++count;
    }
    return count;
}

namespace {

void appendPoints(std::string& out, const Tcoords* p, int n, char sep) {
    for (int i = 0; i < n; ++i) {
        AppendRoundTrip(out, p[i].x, sep);
        out.push_back(' ');
        AppendRoundTrip(out, p[i].y, sep);
        out.push_back('\n');
    }
}

// Keyword texts are single lines.
std::string oneLine(std::string_view text) {
    std::string s(Trim(text));
    // Each break character becomes one blank, so an inner "\r\n" leaves two. A break left in would
    // start a new line that a reader could take for a keyword or a coordinate row.
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

}  // namespace

void WriteTpsFile(const TdataList& list, const std::string& fileName) {
    const char sep = DecimalSeparator();
    AtomicFileWriter writer(fileName);
    // A reference to the writer's own buffer: what is appended here is what FlushWhenFull() and
    // Commit() work on.
    std::string& out = writer.Buffer();
    for (int s = 0; s < list.Count(); ++s) {
        const TSpecimen& sp = list[s];
        if (sp.nDims() == 2) {
            out += "LM=" + std::to_string(sp.nLM()) + "\n";
            if (sp.xy()) appendPoints(out, sp.xy()->data(), sp.nLM(), sep);
        } else {
            out += "LM3=" + std::to_string(sp.nLM()) + "\n";
            if (const Txyz* xyz = sp.xyz())
                for (int i = 0; i < sp.nLM(); ++i) {
                    const Tcoords3 p = xyz->data()[i];
                    AppendRoundTrip(out, p.x, sep);
                    out.push_back(' ');
                    AppendRoundTrip(out, p.y, sep);
                    out.push_back(' ');
                    AppendRoundTrip(out, p.z, sep);
                    out.push_back('\n');
                }
        }
        if (const TxyList* curves = sp.Curves(); curves && curves->Count() > 0) {
            out += "CURVES=" + std::to_string(curves->Count()) + "\n";
            for (int c = 0; c < curves->Count(); ++c) {
                const Txy& curve = (*curves)[c];
                out += "POINTS=" + std::to_string(curve.n()) + "\n";
                appendPoints(out, curve.data(), curve.n(), sep);
            }
        }
        // Blank image, comment and variable texts leave out their line, but ID= is written even
        // when empty.
        if (!Trim(sp.ImageFn()).empty()) out += "IMAGE=" + oneLine(sp.ImageFn()) + "\n";
        out += "ID=" + oneLine(sp.ID()) + "\n";
        // A scale of exactly 0 counts as not set.
        if (sp.scale() != 0.0) {
            out += "SCALE=";
            AppendRoundTrip(out, sp.scale(), sep);
            out += "\n";
        }
        if (!Trim(sp.comment()).empty()) out += "COMMENT=" + oneLine(sp.comment()) + "\n";
        if (!Trim(sp.Variables()).empty()) out += "VARIABLES=" + oneLine(sp.Variables()) + "\n";
        writer.FlushWhenFull();
    }
    // Reached only after the last record; an exception in the loop skips the commit.
    writer.Commit();
}

void WriteTpsForm(const Txy& points, const std::string& fileName, const std::string& comment) {
    std::string out = "LM=" + std::to_string(points.n()) + "\n";
    appendPoints(out, points.data(), points.n(), DecimalSeparator());
    out += "ID=" + oneLine(comment) + "\n";
    WriteFileAtomically(fileName, out);
}

}  // namespace vek
