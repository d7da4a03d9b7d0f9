/*
 * Counts specimens from headings alone: record headings in landmark files, the declared row count
 * in matrix files. CountSpecimensInFile picks the counter by format and turns a failure into an
 * empty result, which callers must keep apart from a count of 0.
 */
#include "SpecimenCount.h"

#include <filesystem>

#include "FileFormats.h"
#include "core/Format.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"

namespace vek {

std::optional<int> CountLandmarkRecords(TextReader& f) {
    int count = 0;
    while (!f.Eof()) {
        const std::string_view line = Trim(f.ReadLine());
        // Needs at least "LM" and one more character before line[2] is looked at. "lm=5" and
        // "LM3=5" count, "LM3" alone does not.
        if (line.size() < 3 || (line[0] != 'L' && line[0] != 'l') || (line[1] != 'M' && line[1] != 'm')) continue;
        if (line[2] == '=' || (line[2] == '3' && line.size() > 3 && line[3] == '=')) ++count;
    }
    return count;
}

std::optional<int> CountMatrixRows(TextReader& f) {
    while (!f.Eof()) {
        const std::string_view line = Trim(f.ReadLine());
        if (line.empty() || line[0] == '"' || line[0] == '\'') continue;
        std::string_view fields[2];
        if (SplitCoordinateLine(line, fields, 2) < 2) return std::nullopt;
        std::string_view rows = fields[1];
        // The count may carry a letter: "1 25L 8 0" gives 25. A lone letter stays and then fails
        // to parse.
        if (rows.size() > 1 && std::string_view("LBElbe").find(rows.back()) != std::string_view::npos)
            rows.remove_suffix(1);
        long long n = 0;
        if (!TryParseInt(rows, n) || n < 0) return std::nullopt;
        return static_cast<int>(n);
    }
    return std::nullopt;
}

std::optional<int> CountSpecimensInFile(const std::string& fileName) {
    const FileFormat* format = FindFileFormat(fileName, FileUse::ReadForms);
    if (!format || !format->countForms) return std::nullopt;
    // A FIFO or a device can be read only once: that read is the run's own.
    std::error_code ec;
    // With ec a failed check returns false instead of throwing, which matters because this stands
    // outside the try.
    if (!std::filesystem::is_regular_file(fileName, ec)) return std::nullopt;
    try {
        TextReader f = TextReader::FromFile(fileName);
        return format->countForms(f);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace vek
