/*
 * Reads two-column point lists, either through the general matrix parser or line by line from
 * plain text, and raises when the columns do not fit.
 */
#include "PointsReader.h"

#include "MatrixReader.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"

namespace vek {

std::vector<Tcoords> ReadMatrixPoints(TextReader& f) {
    MatrixStrings m;
    ReadMatrixStrings(f, m, NoProgress());
    if (m.cols != 2) throw EvekException(Format("Points file must have just 2 columns - not %d.", m.cols));
    std::vector<Tcoords> points;
    for (int r = 1; r <= m.rows; ++r) points.push_back({ParseReal(m.Value(r, 1)), ParseReal(m.Value(r, 2))});
    return points;
}

std::vector<Tcoords> ReadTextPoints(TextReader& f) {
    std::vector<Tcoords> points;
    // Counts skipped lines too, so the number in the error is the line's place in the text from
    // where reading began.
    int lineNo = 0;
    while (!f.Eof()) {
        std::string_view line = f.ReadLine();
        ++lineNo;
        std::string_view t = Trim(line);
        // Tested on the trimmed line, so indented comments are skipped as well.
        if (t.empty() || t[0] == '"' || t[0] == '\'' || t[0] == '#') continue;
        std::string_view tokens[2];
        if (SplitCoordinateLine(t, tokens, 2) != 2)
            throw EvekException(Format("Points file line %d: expected two numbers: %s", lineNo, t));
        points.push_back({ParseReal(tokens[0]), ParseReal(tokens[1])});
    }
    return points;
}

}  // namespace vek
