#pragma once
// The file formats, in one table: each format's name, extensions and what
// it can read and write. The session, the command line and the desktop's
// file dialogs all choose a format here, by the file's extension (and, where
// several formats claim one extension, by the file's first bytes), and
// nowhere else.
//
// To add a format: write its reader and writer functions, then add one
// record to the table in FileFormats.cpp. Every use it declares is then
// offered by the loading commands, the command-line checks and the dialogs.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Matrix.h"
#include "core/Progress.h"
#include "core/Specimen.h"
#include "core/Vectors.h"
#include "io/CsvTable.h"

namespace vek {

class TextReader;

// What a file is used for.
enum class FileUse : unsigned {
    ReadForms = 1u << 0,    // landmark configurations: a reference (the first) or data (all)
    WriteForm = 1u << 1,    // one configuration (a consensus, a slid target)
    WriteForms = 1u << 2,   // specimens, one record each
    ReadMatrix = 1u << 3,   // a matrix of numbers (links, sliders)
    ReadPoints = 1u << 4,   // x y rows, to be mapped through a spline
    WriteMatrix = 1u << 5,  // a matrix (distances, weights, principal warps, mapped points)
    WriteVector = 1u << 6,  // one column of numbers
    WriteTable = 1u << 7,   // a tidy table with a header row
    ReadTable = 1u << 8,    // a table with a header row (the specimens' variables)
};

// Readers of forms return nothing when the file ends before its forms
// without an error of its own (a count left out: the file is not used and
// no message is shown), otherwise what they read: no specimen at all for a
// file that holds none. Every error raises EvekException, with the file
// and line where the reader knows them.
using ReferenceReader = std::function<std::optional<std::unique_ptr<TSpecimen>>(TextReader&, ProgressSpan)>;
using DataReader = std::function<std::optional<std::unique_ptr<TdataList>>(TextReader&, ProgressSpan)>;
using PointsReader = std::function<std::vector<Tcoords>(TextReader&)>;
// A matrix of whole numbers with ncols columns, its comment name + " matrix";
// none for an empty file.
using IntegerMatrixReader = std::function<std::unique_ptr<Tmatrix>(TextReader&, const std::string& name, int ncols)>;
// The number of specimens a file holds, counted without reading them;
// nothing when the file does not say (the readers then tell what is wrong).
using FormCounter = std::function<std::optional<int>(TextReader&)>;
// A table of texts with a header row.
using TableReader = std::function<CsvTable(TextReader&)>;
// Writers put the file in place whole, or leave it as it was.
using FormWriter = std::function<void(const Txy&, const std::string& fileName, const std::string& comment)>;
using FormsWriter = std::function<void(const TdataList&, const std::string& fileName)>;
using MatrixWriter = std::function<void(const Tmatrix&, const std::string& fileName)>;
using VectorWriter = std::function<void(const TVect&, const std::string& fileName, int width, int decimal)>;

struct FileFormat {
    std::string name;                     // "VEK": the dialogs offer "VEK files (*.VEK *.vek)"
    std::vector<std::string> extensions;  // lower case, with the dot
    // The uses (FileUse bits) for which this format takes a file of any
    // extension that no format claims: links and sliders are read as DXM
    // whatever their names, points as plain text.
    unsigned fallbackUses = 0;
    // Whether a file that begins with head is of this format, for an
    // extension that several formats claim; empty: the extension decides.
    std::function<bool(std::string_view head)> sniff;

    ReferenceReader readReference;
    DataReader readData;
    IntegerMatrixReader readIntegerMatrix;
    PointsReader readPoints;
    FormCounter countForms;
    TableReader readTable;
    FormWriter writeForm;
    FormsWriter writeForms;
    MatrixWriter writeMatrix;
    VectorWriter writeVector;
    bool writesTables = false;  // tables are written by CsvWriter

    bool Can(FileUse use) const;
};

// Every format, in the order the dialogs list them.
const std::vector<FileFormat>& FileFormats();

// The format of that name ("DXM"), or nothing.
const FileFormat* FileFormatNamed(std::string_view name);

// The format that reads or writes fileName for use, or nothing.
const FileFormat* FindFileFormat(const std::string& fileName, FileUse use);
// As FindFileFormat; a file no format takes raises EvekException:
// "Unknown file extension: .EXT" for reading, "Invalid file type: .EXT"
// for writing (nothing is written then), each with the file's name and the
// extensions that would do on the line below. A file to read whose
// extension several formats share, none of which recognises its content,
// raises "Unrecognized file content: ...".
const FileFormat& FileFormatToRead(const std::string& fileName, FileUse use);
const FileFormat& FileFormatToWrite(const std::string& fileName, FileUse use);

// The extensions of the formats with that use, lower case with the dot, in
// table order.
std::vector<std::string> ExtensionsFor(FileUse use);
// "VEK files (*.VEK *.vek);;DXM files (*.DXM *.dxm)": a file dialog's
// filter of the formats with that use, the one named first (when given)
// first; with allFiles, "All files (*)" last.
std::string FileDialogFilter(FileUse use, std::string_view first = {}, bool allFiles = false);
// "DXM files (*.DXM *.dxm)": the filter entry of one format.
std::string FileDialogFilter(const FileFormat& format);

// Adds a format at the end of the table while it lives, for tests that show
// a new format reaching every place that offers formats.
class ScopedFileFormatForTesting {
public:
    explicit ScopedFileFormatForTesting(FileFormat format);
    ~ScopedFileFormatForTesting();
    ScopedFileFormatForTesting(const ScopedFileFormatForTesting&) = delete;
    ScopedFileFormatForTesting& operator=(const ScopedFileFormatForTesting&) = delete;
};

}  // namespace vek
