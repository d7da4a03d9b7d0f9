/*
 * Holds the table of formats and answers every question about it by scanning it in order. A
 * format's abilities are simply the functions its record sets, which Can translates into uses.
 * FindFileFormat narrows the table by use and extension, then by content, then by fallback;
 * FileFormatToRead and FileFormatToWrite turn a failed search into an error that lists the
 * extensions that would do. Table order therefore decides ties between formats as well as the
 * order of dialog entries. Formats are handed out as pointers and references into the table, so
 * they hold only while it does not change.
 */
#include "FileFormats.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "LandmarkReader.h"
#include "MatrixReader.h"
#include "MatrixWriter.h"
#include "MorphoJTable.h"
#include "MorphologikaFormat.h"
#include "NtsFormat.h"
#include "PointsReader.h"
#include "PointsWriter.h"
#include "SpecimenCount.h"
#include "TpsFormat.h"
#include "core/EvekException.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"

namespace vek {

namespace {

// The spec'd readers give false for a file that stops before its forms
// without an error; the table gives nothing.
template <class T, class Read>
std::optional<std::unique_ptr<T>> readOrNothing(Read&& read) {
    std::unique_ptr<T> out;
    // Two kinds of nothing are kept apart: nullopt when the reader returned false, and a null
    // pointer inside a filled optional when it succeeded without making an object.
    if (!read(out)) return std::nullopt;
    return out;
}

// A use is offered as soon as its function is set, so a member left unset here is how a format
// declines that use.
std::vector<FileFormat> builtIn() {
    std::vector<FileFormat> t;

    FileFormat vek;
    vek.name = "VEK";
    vek.extensions = {".vek"};
    vek.readReference = [](TextReader& f, ProgressSpan p) {
        return readOrNothing<TSpecimen>([&](auto& out) { return ReadLandmarkFile(f, out, p); });
    };
    vek.readData = [](TextReader& f, ProgressSpan p) {
        return readOrNothing<TdataList>([&](auto& out) { return ReadLandmarkFile(f, out, p); });
    };
    vek.countForms = CountLandmarkRecords;
    vek.writeForm = WriteVekForm;
    vek.writeForms = WriteLandmarkFile;
    t.push_back(std::move(vek));

    FileFormat dxm;
    dxm.name = "DXM";
    dxm.extensions = {".dxm"};
    dxm.fallbackUses = static_cast<unsigned>(FileUse::ReadMatrix);
    dxm.readReference = [](TextReader& f, ProgressSpan p) {
        // No row at all reads as a file without specimens, as in data mode.
        std::unique_ptr<TSpecimen> one;
        ReadMatrixCoordinates(f, one, p);
        return std::optional<std::unique_ptr<TSpecimen>>(std::move(one));
    };
    // ReadMatrixCoordinates is not asked for a success flag, so the optional is filled here
    // whatever it read, unlike in the formats that go through readOrNothing.
    dxm.readData = [](TextReader& f, ProgressSpan p) {
        std::unique_ptr<TdataList> list;
        ReadMatrixCoordinates(f, list, p);
        return std::optional<std::unique_ptr<TdataList>>(std::move(list));
    };
    dxm.readIntegerMatrix = [](TextReader& f, const std::string& name, int ncols) {
        std::unique_ptr<Tmatrix> m;
        ReadIntegerMatrix(f, m, name, ncols);
        return m;
    };
    dxm.readPoints = ReadMatrixPoints;
    dxm.countForms = CountMatrixRows;
    dxm.writeForm = WriteDxmForm;
    dxm.writeMatrix = WriteDxmMatrix;
    dxm.writeVector = WriteDxmVector;
    t.push_back(std::move(dxm));

    FileFormat tps;
    tps.name = "TPS";
    tps.extensions = {".tps"};
    tps.readReference = [](TextReader& f, ProgressSpan p) {
        return readOrNothing<TSpecimen>([&](auto& out) { return ReadTpsFile(f, out, p); });
    };
    tps.readData = [](TextReader& f, ProgressSpan p) {
        return readOrNothing<TdataList>([&](auto& out) { return ReadTpsFile(f, out, p); });
    };
    tps.countForms = CountTpsRecords;
    tps.writeForm = WriteTpsForm;
    tps.writeForms = WriteTpsFile;
    t.push_back(std::move(tps));

    FileFormat nts;
    nts.name = "NTS";
    nts.extensions = {".nts"};
    nts.readReference = [](TextReader& f, ProgressSpan p) {
        return readOrNothing<TSpecimen>([&](auto& out) { return ReadNtsForms(f, out, p); });
    };
    nts.readData = [](TextReader& f, ProgressSpan p) {
        return readOrNothing<TdataList>([&](auto& out) { return ReadNtsForms(f, out, p); });
    };
    nts.countForms = CountMatrixRows;
    nts.writeForm = WriteNtsForm;
    nts.writeForms = WriteNtsForms;
    // Matrices in the layout DXM files share with NTS.
    nts.writeMatrix = WriteDxmMatrix;
    t.push_back(std::move(nts));

    // Shares .csv with the MorphoJ table below, but the two records have no use in common: this
    // one takes matrices, vectors and tables, the other takes forms. A .csv name is thus claimed
    // by one of them at most for a given use, and neither has to be sniffed.
    FileFormat csv;
    csv.name = "CSV";
    csv.extensions = {".csv"};
    csv.writeMatrix = WriteCsvMatrix;
    csv.writeVector = WriteCsvVector;
    csv.writesTables = true;
    csv.readTable = [](TextReader& f) { return ReadCsvTable(f, ','); };
    t.push_back(std::move(csv));

    // Read only: CsvWriter separates fields with commas, so writesTables stays false here.
    FileFormat tsv;
    tsv.name = "TSV";
    tsv.extensions = {".tsv"};
    tsv.readTable = [](TextReader& f) { return ReadCsvTable(f, '\t'); };
    t.push_back(std::move(tsv));

    FileFormat matlab;
    matlab.name = "MATLAB";
    matlab.extensions = {".m"};
    matlab.writeForm = WriteMatlabForm;
    matlab.writeMatrix = WriteMatlabMatrix;
    matlab.writeVector = WriteMatlabVector;
    t.push_back(std::move(matlab));

    // Morphologika files and tables of specimens share .txt (and the tables
    // .csv with the program's own tables): their content tells them apart.
    FileFormat morphologika;
    morphologika.name = "Morphologika";
    morphologika.extensions = {".txt"};
    morphologika.sniff = LooksLikeMorphologika;
    morphologika.readReference = [](TextReader& f, ProgressSpan p) {
        return readOrNothing<TSpecimen>([&](auto& out) { return ReadMorphologika(f, out, p); });
    };
    morphologika.readData = [](TextReader& f, ProgressSpan p) {
        return readOrNothing<TdataList>([&](auto& out) { return ReadMorphologika(f, out, p); });
    };
    morphologika.writeForm = WriteMorphologikaForm;
    morphologika.writeForms = WriteMorphologika;
    t.push_back(std::move(morphologika));

    // Comes after Morphologika, which matters for .txt: both read and write forms, so both claim
    // the name, Morphologika's sniff is asked first, and Morphologika is also the choice when
    // neither sniff accepts.
    FileFormat table;
    table.name = "MorphoJ table";
    table.extensions = {".csv", ".tsv", ".txt"};
    table.sniff = LooksLikeSpecimenTable;
    table.readReference = [](TextReader& f, ProgressSpan p) {
        return readOrNothing<TSpecimen>([&](auto& out) { return ReadSpecimenTable(f, out, p); });
    };
    table.readData = [](TextReader& f, ProgressSpan p) {
        return readOrNothing<TdataList>([&](auto& out) { return ReadSpecimenTable(f, out, p); });
    };
    table.writeForm = WriteSpecimenTableForm;
    table.writeForms = WriteSpecimenTable;
    t.push_back(std::move(table));

    // Has no sniff and needs none, as no other record reads points from .txt.
    FileFormat points;
    points.name = "Text";
    points.extensions = {".txt"};
    points.fallbackUses = static_cast<unsigned>(FileUse::ReadPoints);
    points.readPoints = ReadTextPoints;
    t.push_back(std::move(points));
    return t;
}

// Built on the first call, so it is ready however early another static object asks for it. The
// reference is not const because ScopedFileFormatForTesting adds to the table, which may move the
// records and leave earlier pointers to them dangling.
std::vector<FileFormat>& table() {
    static std::vector<FileFormat> formats = builtIn();
    return formats;
}

bool hasExtension(const FileFormat& format, const std::string& lowerExt) {
    return std::find(format.extensions.begin(), format.extensions.end(), lowerExt) != format.extensions.end();
}

// The first bytes of a file, for the formats' sniffs; empty when it cannot be
// read, and for a FIFO or a device, whose one read is the reader's.
std::string head(const std::string& fileName) {
    std::ifstream in;
    std::error_code ec;
    if (std::filesystem::is_regular_file(fileName, ec)) in.open(fileName, std::ios::binary);
    std::string bytes(4096, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer puts the stream in a failed state, and gcount then tells how
    // much is real: 300 bytes read leave 300, not 4096. A stream that was never opened gives 0 and
    // so an empty head.
    bytes.resize(in ? bytes.size() : static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    // In lines as the readers see them: no byte-order mark, no CR.
    TextReader f = TextReader::FromText(std::move(bytes));
    std::string text;
    // The last line may be cut off at the 4096th byte, yet it gets a line end like the others, so
    // a sniff should not rely on that line being complete.
    while (!f.Eof()) {
        text += f.ReadLine();
        text += '\n';
    }
    return text;
}

// For WriteVector this gives ".dxm, .csv or .m".
std::string choices(FileUse use) {
    const std::vector<std::string> ext = ExtensionsFor(use);
    std::string list;
    for (std::size_t i = 0; i < ext.size(); ++i) {
        if (i > 0) list += i + 1 == ext.size() ? " or " : ", ";
        list += ext[i];
    }
    return list;
}

// Being [[noreturn]] lets FileFormatToRead use the found pointer after its null test, and lets
// FileFormatToWrite end without a return statement.
[[noreturn]] void refuse(const std::string& message, const std::string& fileName, FileUse use) {
    EvekException e(message + UpperExtension(fileName));
    e.AddContext(fileName + ": give a " + choices(use) + " file");
    throw e;
}

}  // namespace

// Takes one use at a time: several bits combined match no case and give false. Forms need both
// readers, since one use covers loading a reference and loading data.
bool FileFormat::Can(FileUse use) const {
    switch (use) {
        case FileUse::ReadForms: return readReference && readData;
        case FileUse::WriteForm: return static_cast<bool>(writeForm);
        case FileUse::WriteForms: return static_cast<bool>(writeForms);
        case FileUse::ReadMatrix: return static_cast<bool>(readIntegerMatrix);
        case FileUse::ReadPoints: return static_cast<bool>(readPoints);
        case FileUse::WriteMatrix: return static_cast<bool>(writeMatrix);
        case FileUse::WriteVector: return static_cast<bool>(writeVector);
        case FileUse::WriteTable: return writesTables;
        case FileUse::ReadTable: return static_cast<bool>(readTable);
    }
    return false;
}

const std::vector<FileFormat>& FileFormats() { return table(); }

// The match is exact, so "dxm" does not find "DXM".
const FileFormat* FileFormatNamed(std::string_view name) {
    for (const FileFormat& f : table())
        if (f.name == name) return &f;
    return nullptr;
}

const FileFormat* FindFileFormat(const std::string& fileName, FileUse use) {
    const std::string ext = LowerCase(UpperExtension(fileName));
    std::vector<const FileFormat*> claim;
    for (const FileFormat& f : table())
        if (f.Can(use) && hasExtension(f, ext)) claim.push_back(&f);
    if (claim.size() > 1) {
        const std::string first = head(fileName);
        for (const FileFormat* f : claim)
            if (f->sniff && f->sniff(first)) return f;
        // None recognises the content: the first without a sniff of its own.
        for (const FileFormat* f : claim)
            if (!f->sniff) return f;
    }
    // Reached with one claim, or with several that all have sniffs and did not recognise the
    // content. FileFormatToRead catches the second case; for writing, the first in the table
    // stands.
    if (!claim.empty()) return claim.front();
    // Claims are counted per use, so a links file named .csv also arrives here: CSV does not read
    // matrices, and DXM takes it.
    for (const FileFormat& f : table())
        if (f.Can(use) && (f.fallbackUses & static_cast<unsigned>(use))) return &f;
    return nullptr;
}

const FileFormat& FileFormatToRead(const std::string& fileName, FileUse use) {
    const FileFormat* found = FindFileFormat(fileName, use);
    if (!found) refuse("Unknown file extension: ", fileName, use);
    // Formats that share the extension and all go by content: a file none
    // of them recognises is refused as such, not read by a guess.
    const std::string ext = LowerCase(UpperExtension(fileName));
    std::vector<const FileFormat*> claim;
    for (const FileFormat& f : table())
        if (f.Can(use) && hasExtension(f, ext)) claim.push_back(&f);
    // With fewer than two claims, or with one among them that needs no sniff, FindFileFormat's
    // answer was no guess.
    if (claim.size() < 2 || std::any_of(claim.begin(), claim.end(), [](const FileFormat* f) { return !f->sniff; }))
        return *found;
    const std::string first = head(fileName);
    // An empty head means there was nothing to judge (a missing or empty file, a FIFO), which is
    // no ground for calling the content unrecognized.
    if (first.empty() || std::any_of(claim.begin(), claim.end(), [&](const FileFormat* f) { return f->sniff(first); }))
        return *found;
    // Two claims read "neither a Morphologika nor a MorphoJ table file"; with a third, the middle
    // name is joined by ", a ".
    std::string names;
    for (std::size_t i = 0; i < claim.size(); ++i)
        names += (i == 0 ? "" : i + 1 == claim.size() ? " nor a " : ", a ") + claim[i]->name;
    EvekException e("Unrecognized file content: neither a " + names + " file");
    e.AddContext(fileName + ": " + UpperExtension(fileName) + " files are read by their content");
    throw e;
}

// Content is never a reason to refuse here: a new .txt file has none, and gets the first format
// that claims it.
const FileFormat& FileFormatToWrite(const std::string& fileName, FileUse use) {
    if (const FileFormat* f = FindFileFormat(fileName, use)) return *f;
    refuse("Invalid file type: ", fileName, use);
}

// An extension keeps the place of its first format: for ReadForms, .txt comes from Morphologika,
// ahead of .csv and .tsv, and is not repeated for the MorphoJ table.
std::vector<std::string> ExtensionsFor(FileUse use) {
    std::vector<std::string> ext;
    for (const FileFormat& f : table())
        if (f.Can(use))
            for (const std::string& e : f.extensions)
                if (std::find(ext.begin(), ext.end(), e) == ext.end()) ext.push_back(e);
    return ext;
}

std::string FileDialogFilter(FileUse use, std::string_view first, bool allFiles) {
    std::vector<const FileFormat*> formats;
    for (const FileFormat& f : table())
        if (f.Can(use)) formats.push_back(&f);
    // A stable partition brings the named format forward and leaves the others in table order; an
    // empty or unknown name changes nothing.
    std::stable_partition(formats.begin(), formats.end(), [&](const FileFormat* f) { return f->name == first; });
    std::string filter;
    for (const FileFormat* f : formats) {
        if (!filter.empty()) filter += ";;";
        filter += FileDialogFilter(*f);
    }
    if (allFiles) filter += filter.empty() ? "All files (*)" : ";;All files (*)";
    return filter;
}

std::string FileDialogFilter(const FileFormat& format) {
    std::string filter = format.name + " files (";
    for (std::size_t i = 0; i < format.extensions.size(); ++i) {
        const std::string& e = format.extensions[i];
        filter += (i > 0 ? " *" : "*") + UpperCase(e) + " *" + e;
    }
    return filter + ")";
}

// The destructor drops whatever record is last, so nested objects must end in the reverse order of
// their making.
ScopedFileFormatForTesting::ScopedFileFormatForTesting(FileFormat format) { table().push_back(std::move(format)); }
ScopedFileFormatForTesting::~ScopedFileFormatForTesting() { table().pop_back(); }

}  // namespace vek
