/*
 * Turns a matrix in memory into text, one function per layout, and puts it in the named file. The
 * DXM, MATLAB and CSV writers append to the buffer of an AtomicFileWriter, flush it as it fills
 * and call Commit last; the reversed, eigenvalue and integer writers build the whole text in a
 * string and pass it to WriteFileAtomically. WriteMatrixFile only picks the writer from the file's
 * format. Where RequireFinite is called, it comes before the value is appended.
 */
#include "MatrixWriter.h"

#include <algorithm>

#include "FileFormats.h"
#include "FileWriter.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextUtil.h"

namespace vek {

namespace {

// The digit that opens the size line, with the blank that parts it from the row count. A full and
// a half symmetric kind share a code because the file holds the same lower triangle for both.
const char* typeCode(Tkind k) {
    switch (k) {
        case Tkind::dSymmetric:
        case Tkind::HalfdSymmetric: return "2 ";
        case Tkind::sSymmetric:
        case Tkind::HalfsSymmetric: return "3 ";
        default: return "1 ";
    }
}

std::string withoutBlanks(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

}  // namespace

void WriteDxmMatrix(const Tmatrix& m, const std::string& fileName) {
    const char sep = DecimalSeparator();
    const int nRows = m.nRows(), nCols = m.nCols();
    // Rows go to the file as they are made: a large matrix is never held as text whole.
    AtomicFileWriter writer(fileName);
    std::string& out = writer.Buffer();
    out += "\" " + m.comment() + "\n";
    out += typeCode(m.kind());
    out += std::to_string(nRows);
    if (m.RowLabs()) out += "L";
    out += " " + std::to_string(nCols);
    if (m.ColLabs()) out += "L";
    // The size line ends with the missing-value flag, and the code follows only a flag of 1: a
    // rectangular 3 by 4 matrix with row labels and no code gives "1 3L 4 0".
    out += m.nc() ? " 1 " + Format("%e", m.Missing()) : std::string(" 0");
    out += "\n";
    auto labelLine = [&](const TLabels& labels, int count, const char* fallback) {
        for (int k = 1; k <= count; ++k) {
            // Exactly count labels must come out, since blanks are all that part them: an empty or
            // absent one would shift those after it, so it becomes its number, as "Row_3 ". The
            // fallback brings its own closing blank.
            const std::string label = k <= static_cast<int>(labels.size()) ? labels[k - 1] : std::string();
            out += label.empty() ? Format(fallback, k) : label + " ";
            writer.FlushWhenFull();
        }
        out += "\n";
    };
    if (m.RowLabs()) labelLine(*m.RowLabs(), nRows, "Row_%d ");
    if (m.ColLabs()) labelLine(*m.ColLabs(), nCols, "Col_%d ");
    const bool symmetric = m.kind() != Tkind::Rectangular;
    for (int r = 1; r <= nRows; ++r) {
        const int last = symmetric ? std::min(r, nCols) : nCols;
        for (int c = 1; c <= last; ++c) {
            const double v = m.Getij(r, c);
            RequireFinite(v, fileName, r, c);
            AppendExp(out, v, 15, sep);
            out.push_back(' ');
            // Long rows wrap after ten values. The test on last avoids a blank line: 20 values
            // break once after the tenth, and the line end below closes the second ten.
            if (c % 10 == 0 && c != last) {
                out.push_back('\n');
                writer.FlushWhenFull();
            }
        }
        out.push_back('\n');
        writer.FlushWhenFull();
    }
    writer.Commit();
}

std::string MatlabName(std::string_view name) {
    std::string out;
    bool partStart = true;
    for (const char c : name) {
        if (c == '.') {
            if (partStart) out += 'x';
            out += '.';
            partStart = true;
            continue;
        }
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // A digit, an underscore or a replaced character cannot open a part, so "2nd" becomes
        // "x2nd" and "-a" becomes "x_a".
        if (partStart && !letter) out += 'x';
        out += letter || (c >= '0' && c <= '9') || c == '_' ? c : '_';
        partStart = false;
    }
    // Still set when the name is empty or ends in a full stop: "a." becomes "a.x".
    if (partStart) out += 'x';
    return out;
}

// MATLAB reads only full stops: the file keeps them whatever the program's separator.
void WriteMatlabMatrix(const Tmatrix& m, const std::string& fileName) {
    const char sep = '.';
    AtomicFileWriter writer(fileName);
    std::string& out = writer.Buffer();
    out += MatlabName(withoutBlanks(LowerCase(NamePart(fileName)))) + "Mx = [";
    TmatrixRows rows(m);
    for (int r = 1; r <= m.nRows(); ++r) {
        // Inside the brackets a line break starts a new matrix row; putting it before each row but
        // the first lets "];" follow the last value.
        if (r > 1) out.push_back('\n');
        const double* row = rows.Row(r);
        for (int c = 1; c <= m.nCols(); ++c) {
            RequireFinite(row[c - 1], fileName, r, c);
            AppendExp(out, row[c - 1], 15, sep);
            out.push_back(' ');
            if (c < m.nCols()) out.push_back(',');
            writer.FlushWhenFull();
        }
    }
    out += "];\n";
    writer.Commit();
}

void WriteCsvMatrix(const Tmatrix& m, const std::string& fileName) {
    const char sep = DecimalSeparator();
    // Rows of values joined by the list separator; a comma would clash
    // with a comma decimal separator.
    const char listSep = sep == ',' ? ';' : ',';
    AtomicFileWriter writer(fileName);
    std::string& out = writer.Buffer();
    std::string name = LowerCase(NamePart(fileName));
    std::replace(name.begin(), name.end(), ' ', '_');
    out += "' " + name + "\n";
    TmatrixRows rows(m);
    for (int r = 1; r <= m.nRows(); ++r) {
        const double* row = rows.Row(r);
        for (int c = 1; c <= m.nCols(); ++c) {
            if (c > 1) out.push_back(listSep);
            RequireFinite(row[c - 1], fileName, r, c);
            AppendExp(out, row[c - 1], 15, sep);
            writer.FlushWhenFull();
        }
        out.push_back('\n');
    }
    out.push_back('\n');
    writer.Commit();
}

void WriteMatrixFile(const Tmatrix& m, const std::string& fileName) {
    // The format is chosen before the file is touched: a wrong name loses nothing.
    FileFormatToWrite(fileName, FileUse::WriteMatrix).writeMatrix(m, fileName);
}

void WriteReversedMatrixFile(const Tmatrix& m, const std::string& fileName, int width, int decimal) {
    const int nRows = m.nRows(), nCols = m.nCols();
    std::string out;
    out += "\" " + m.comment() + "\n";
    if (m.kind() == Tkind::Rectangular && m.nc())
        out += Format("1 %d %d 1 %e", nRows, nCols, m.Missing()) + "\n";
    else
        out += std::string(typeCode(m.kind())) + std::to_string(nRows) + " " + std::to_string(nCols) + " 0\n";
    const bool symmetric = m.kind() != Tkind::Rectangular;
    for (int r = 1; r <= nRows; ++r) {
        const int last = symmetric ? std::min(r, nCols) : nCols;
        for (int k = 1; k <= last; ++k) {
            // k counts places in the file, so with 4 columns k = 1 reads column 4; RequireFinite
            // is given the place, not the source column.
            const double v = m.Getij(r, nCols - k + 1);
            RequireFinite(v, fileName, r, k);
            out += Format("%*.*f ", width, decimal, v);
            if (k % 10 == 0 && k != last) out.push_back('\n');
        }
        out.push_back('\n');
    }
    WriteFileAtomically(fileName, out);
}

void WritePrincipalValuesFile(const TVect& values, int nLM, const std::string& fileName) {
    std::string out;
    out += "\" Eigenvalues of bending energy matrix\n";
    out += std::string("\" (from vekWarp, ver. ") + VEK_VERSION + ")\n";
    // One value per row: 10 landmarks give 7 rows and the size line "1 7 1 0".
    out += "1 " + std::to_string(nLM - 3) + " 1 0\n";
    for (int j = 1; j <= nLM - 3; ++j) {
        RequireFinite(values.geti(j), fileName, j, 1);
        // With the separator the matrix reader reads it with.
        const std::size_t from = out.size();
        AppendFixedWidth(out, values.geti(j), 10, 7);
        // Only the text from this value on is changed; the full stops of the comment lines stay.
        if (DecimalSeparator() != '.') std::replace(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), '.', DecimalSeparator());
        out += "\n";
    }
    WriteFileAtomically(fileName, out);
}

void WriteIntegerMatrixFile(const Tmatrix& m, const std::string& fileName, const std::string& comment) {
    std::string out = "\" " + comment + "\n1 " + std::to_string(m.nRows()) + " " + std::to_string(m.nCols()) + " 0\n";
    for (int r = 1; r <= m.nRows(); ++r) {
        for (int c = 1; c <= m.nCols(); ++c) out += (c > 1 ? " " : "") + Format("%.0f", m.Getij(r, c));
        out += "\n";
    }
    WriteFileAtomically(fileName, out);
}

}  // namespace vek
