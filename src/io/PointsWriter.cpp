/*
 * Lays out points, vectors and whole specimens as landmark, matrix, CSV or MATLAB text. The
 * general entry points choose the layout from the file name, and the shared helpers format the
 * coordinate lines. Each writer builds its complete text in memory and calls WriteFileAtomically
 * last, so an error while formatting comes before the file is touched. Real numbers pass
 * RequireFinite with their row and column before they are formatted.
 */
#include "PointsWriter.h"

#include <algorithm>

#include "FileFormats.h"
#include "FileWriter.h"
#include "MatrixWriter.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextUtil.h"

namespace vek {

namespace {

std::string noBlanks(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != ' ') r.push_back(c);
    return r;
}

std::string blanksToUnderscores(std::string s) {
    for (char& c : s)
        if (c == ' ') c = '_';
    return s;
}

// A fixed-width coordinate with the decimal separator the program reads
// with, so that a file written with decimal commas reads back.
void appendCoordinate(std::string& out, double v, int width, int decimals, char sep = DecimalSeparator()) {
    // Only the text appended from here on has its full stops replaced. Earlier parts of the
    // buffer, such as a comment, keep theirs. With a decimal comma, 1.5 in a field of 10 with 8
    // decimals becomes 1,50000000.
    const std::size_t from = out.size();
    AppendFixedWidth(out, v, width, decimals);
    if (sep != '.')
        for (std::size_t i = from; i < out.size(); ++i)
            if (out[i] == '.') out[i] = sep;
}

// One line per point: x and y in fields of 10 with 8 decimals. Rows of the
// file count from firstRow.
void appendPointLines(std::string& out, const Txy& points, const std::string& fileName, long firstRow,
                      char sep = DecimalSeparator()) {
    const Tcoords* p = points.data();
    for (int i = 0; i < points.n(); ++i) {
        RequireFinite(p[i].x, fileName, firstRow + i, 1);
        RequireFinite(p[i].y, fileName, firstRow + i, 2);
        appendCoordinate(out, p[i].x, 10, 8, sep);
        out.push_back(' ');
        appendCoordinate(out, p[i].y, 10, 8, sep);
        out.push_back('\n');
    }
}

// One line per point: x, y and z in fields of 10 with 8 decimals.
void appendPointLines(std::string& out, const Txyz& points, const std::string& fileName, long firstRow) {
    const Tcoords3* p = points.data();
    for (int i = 0; i < points.n(); ++i) {
        RequireFinite(p[i].x, fileName, firstRow + i, 1);
        RequireFinite(p[i].y, fileName, firstRow + i, 2);
        RequireFinite(p[i].z, fileName, firstRow + i, 3);
        appendCoordinate(out, p[i].x, 10, 8);
        out.push_back(' ');
        appendCoordinate(out, p[i].y, 10, 8);
        out.push_back(' ');
        appendCoordinate(out, p[i].z, 10, 8);
        out.push_back('\n');
    }
}

// Integers have no decimal separator and are always finite, so neither the separator swap nor
// RequireFinite is needed.
void appendIntegerLines(std::string& out, const Tixy& points) {
    for (int i = 1; i <= points.n(); ++i) {
        const Ticoords p = points.GetXY(i);
        out += std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
    }
}

}  // namespace

void WriteVekForm(const Txy& points, const std::string& fileName, const std::string& comment) {
    std::string out;
    // A point line takes 22 characters (two fields of 10, a blank and a newline). Wider numbers
    // only make the string grow.
    out.reserve(static_cast<std::size_t>(points.n()) * 24 + 64);
    out += "LM=" + std::to_string(points.n()) + "\n";
    appendPointLines(out, points, fileName, 2);
    out += "ID=" + comment + "\n";
    WriteFileAtomically(fileName, out);
}

void WriteDxmForm(const Txy& points, const std::string& fileName, const std::string& comment) {
    std::string out;
    out.reserve(static_cast<std::size_t>(points.n()) * 24 + 64);
    out += "\" " + comment + "\n";
    out += "1 " + std::to_string(points.n()) + " 2 0\n";
    // Rows are counted as matrix rows here, from 1, leaving out the comment and header lines.
    appendPointLines(out, points, fileName, 1);
    WriteFileAtomically(fileName, out);
}

// The comment is not written. The parameter keeps the signature through which WritePointsFile
// calls a format's writeForm.
void WriteMatlabForm(const Txy& points, const std::string& fileName, const std::string&) {
    // The first point follows "=[" on its line; "];" closes the last one.
    std::string lines;
    // MATLAB reads only full stops.
    appendPointLines(lines, points, fileName, 1, '.');
    // Drops the last newline so that "];" ends the last point's line. Without points there is
    // nothing to drop, and the assignment reads "=[];".
    if (!lines.empty()) lines.pop_back();
    WriteFileAtomically(fileName, MatlabName(UpperCase(NamePart(fileName))) + "=[" + lines + "];\n");
}

void WritePointsFile(const Txy& points, const std::string& fileName, const std::string& comment) {
    FileFormatToWrite(fileName, FileUse::WriteForm).writeForm(points, fileName, comment);
}

namespace {

// Integer and 3-D points have two layouts: a landmark record for the
// landmark format, the matrix layout for any other file.
bool landmarkLayout(const std::string& fileName) {
    // The lookup may find no format. That counts as the matrix layout, so the integer and 3-D
    // overloads accept extensions that the Txy overload refuses.
    const FileFormat* format = FindFileFormat(fileName, FileUse::WriteForms);
    return format && format->name == "VEK";
}

}  // namespace

void WritePointsFile(const Tixy& points, const std::string& fileName, const std::string& comment) {
    std::string out;
    if (landmarkLayout(fileName)) {
        out += "LM=" + std::to_string(points.n()) + "\n";
        appendIntegerLines(out, points);
        out += "ID=" + comment + "\n";
    } else {
        out += "\" " + comment + "\n";
        out += "1 " + std::to_string(points.n()) + " 2 0\n";
        appendIntegerLines(out, points);
    }
    WriteFileAtomically(fileName, out);
}

void WritePointsFile(const Txyz& points, const std::string& fileName, const std::string& comment) {
    std::string out;
    if (landmarkLayout(fileName)) {
        out += "LM3=" + std::to_string(points.n()) + "\n";
        const Tcoords3* p = points.data();
        for (int i = 0; i < points.n(); ++i) {
            RequireFinite(p[i].x, fileName, i + 2, 1);
            RequireFinite(p[i].y, fileName, i + 2, 2);
            RequireFinite(p[i].z, fileName, i + 2, 3);
            appendCoordinate(out, p[i].x, 8, 6);
            out.push_back(' ');
            appendCoordinate(out, p[i].y, 10, 8);
            out.push_back(' ');
            appendCoordinate(out, p[i].z, 10, 8);
            out.push_back('\n');
        }
        out += "ID=" + comment + "\n";
    } else {
        out += "\" " + comment + "\n";
        out += "1 " + std::to_string(points.n()) + " 3 0\n";
        appendPointLines(out, points, fileName, 1);
    }
    WriteFileAtomically(fileName, out);
}

namespace {

// Gives one number followed by a blank. Width 8 with 3 decimals turns 1.5 into three blanks,
// "1.500" and the closing blank. A width of 0 or less selects %e and ignores the decimals.
std::string vectorValue(double x, int width, int decimal, const std::string& fileName, long row) {
    RequireFinite(x, fileName, row, 1);
    return width <= 0 ? Format("%e ", x) : Format("%*.*f ", width, decimal, x);
}

}  // namespace

void WriteDxmVector(const TVect& v, const std::string& fileName, int width, int decimal) {
    std::string out;
    // An empty comment writes no line at all, so the header "1 n 1 0" then comes first.
    if (!v.comment().empty()) out += "\" " + v.comment() + "\n";
    out += "1 " + std::to_string(v.n()) + " 1 0\n";
    for (int i = 0; i < v.n(); ++i) out += vectorValue(v.data()[i], width, decimal, fileName, i + 1) + "\n";
    WriteFileAtomically(fileName, out);
}

void WriteCsvVector(const TVect& v, const std::string& fileName, int width, int decimal) {
    // The heading is the name part of the file name in upper case after an apostrophe, with blanks
    // made underscores: "my data" gives 'MY_DATA.
    std::string out = "'" + blanksToUnderscores(UpperCase(NamePart(fileName))) + "\n";
    for (int i = 0; i < v.n(); ++i) out += vectorValue(v.data()[i], width, decimal, fileName, i + 1) + "\n";
    WriteFileAtomically(fileName, out);
}

void WriteMatlabVector(const TVect& v, const std::string& fileName, int width, int decimal) {
    const int n = v.n();
    std::string out = MatlabName(noBlanks(UpperCase(NamePart(fileName)))) + "=[\n";
    for (int i = 0; i < n; ++i) {
        // MATLAB reads only full stops.
        std::string value = vectorValue(v.data()[i], width, decimal, fileName, i + 1);
        std::replace(value.begin(), value.end(), DecimalSeparator(), '.');
        out += value;
        // The last value closes the bracket on its own line, the others just end theirs.
        out += (i == n - 1) ? " ];\n" : "\n";
    }
    // The loop never ran for an empty vector, so the bracket is closed here.
    if (n == 0) out += " ];\n";
    WriteFileAtomically(fileName, out);
}

void WriteVectorFile(const TVect& v, const std::string& fileName, int width, int decimal) {
    // The format is chosen before the file is touched: a wrong name loses nothing.
    FileFormatToWrite(fileName, FileUse::WriteVector).writeVector(v, fileName, width, decimal);
}

void WriteLandmarkFile(const TdataList& list, const std::string& fileName) {
    std::string out;
    std::size_t points = 0;
    for (int s = 0; s < list.Count(); ++s) points += static_cast<std::size_t>(list[s].nLM());
    // 34 characters a point cover a 3-D line, which takes 33. The 32 for each specimen are for its
    // headings and ID. Curve points are not counted in, so the string may still grow.
    out.reserve(points * 34 + static_cast<std::size_t>(list.Count()) * 32);
    long line = 1;  // of the record's first line; a bad number is named by its line
    for (int s = 0; s < list.Count(); ++s) {
        const TSpecimen& sp = list[s];
        if (sp.nDims() == 2) {
            out += "LM=" + std::to_string(sp.nLM()) + "\n";
            if (sp.xy()) appendPointLines(out, *sp.xy(), fileName, line + 1);
            // Curves are written for 2-D specimens only, and the CURVES= heading appears only when
            // there is at least one.
            if (const TxyList* curves = sp.Curves(); curves && curves->Count() > 0) {
                out += "CURVES=" + std::to_string(curves->Count()) + "\n";
                line += 1;
                for (int c = 0; c < curves->Count(); ++c) {
                    out += "POINTS=" + std::to_string((*curves)[c].n()) + "\n";
                    appendPointLines(out, (*curves)[c], fileName, line + sp.nLM() + 2);
                    line += 1 + (*curves)[c].n();
                }
            }
        } else {
            out += "LM3=" + std::to_string(sp.nLM()) + "\n";
            if (sp.xyz()) appendPointLines(out, *sp.xyz(), fileName, line + 1);
        }
        out += "ID=" + sp.ID() + "\n";
        // Adds the heading, the landmarks and the ID line. In the example above, line is 7 after
        // the curve, and 7 + 3 + 2 = 12 is where the next record starts.
        line += sp.nLM() + 2;
    }
    WriteFileAtomically(fileName, out);
}

}  // namespace vek
