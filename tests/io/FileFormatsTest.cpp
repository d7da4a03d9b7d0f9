// The format table: which format takes a file for each use, what is refused
// and how, the dialogs' filters, and formats that share an extension.
#include <gtest/gtest.h>

#include "../core/TestSupport.h"
#include "core/EvekException.h"
#include "core/TextReader.h"
#include "io/FileFormats.h"

namespace vek {
namespace {

using test::MessageOf;
using test::TempDir;
using test::WriteText;

// Each row is one lookup by FindFileFormat and the name of the format it must give. The use
// matters as much as the extension: "a.csv" read for forms is the MorphoJ table, while "d.csv"
// written as a matrix is CSV, and .vek is taken for forms but not for a matrix. The test creates
// none of these files, so the name alone must be enough here.
TEST(FileFormats, EachUseFindsItsFormatByExtensionInAnyCase) {
    const struct {
        const char* file;
        FileUse use;
        const char* format;  // nullptr: none takes it
    } cases[] = {
        {"a.vek", FileUse::ReadForms, "VEK"},      {"A.VEK", FileUse::ReadForms, "VEK"},
        {"dir.x/a.DxM", FileUse::ReadForms, "DXM"}, {"a.csv", FileUse::ReadForms, "MorphoJ table"},
        {"a.TPS", FileUse::ReadForms, "TPS"},      {"a.nts", FileUse::ReadForms, "NTS"},
        {"a.tsv", FileUse::ReadForms, "MorphoJ table"}, {"a", FileUse::ReadForms, nullptr},
        {"links.dxm", FileUse::ReadMatrix, "DXM"}, {"links.txt", FileUse::ReadMatrix, "DXM"},  // any name
        {"p.dxm", FileUse::ReadPoints, "DXM"},     {"p.txt", FileUse::ReadPoints, "Text"},
        {"p.dat", FileUse::ReadPoints, "Text"},    {"c.vek", FileUse::WriteForm, "VEK"},
        {"c.m", FileUse::WriteForm, "MATLAB"},     {"c.csv", FileUse::WriteForm, "MorphoJ table"},
        {"c.tps", FileUse::WriteForm, "TPS"},      {"s.nts", FileUse::WriteForms, "NTS"},
        {"m.nts", FileUse::WriteMatrix, "NTS"},    {"s.tsv", FileUse::WriteForms, "MorphoJ table"},
        {"d.csv", FileUse::WriteMatrix, "CSV"},    {"d.vek", FileUse::WriteMatrix, nullptr},
        {"v.m", FileUse::WriteVector, "MATLAB"},   {"t.csv", FileUse::WriteTable, "CSV"},
        {"t.dxm", FileUse::WriteTable, nullptr},   {"s.vek", FileUse::WriteForms, "VEK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const FileFormat* f = FindFileFormat(c.file, c.use);
        if (!c.format) {
            // The streamed text is evaluated only when the expectation fails, and then f is not
            // null, so f->name is not reached through a null pointer.
            EXPECT_EQ(f, nullptr) << f->name;
            continue;
        }
        // ASSERT rather than EXPECT, because the next lines dereference f; a failure here also
        // ends the test with the remaining rows unchecked.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->name, c.format);
        EXPECT_TRUE(f->Can(c.use));
    }
}

// The fixed text first, then the file and what would do.
TEST(FileFormats, AFileNoFormatTakesIsRefusedWithTheChoices) {
    // The extension is quoted in upper case but the file name as it was given. The choices depend
    // on the use: .dat is refused here although ReadPoints takes it. The list has .txt once, even
    // though two formats read it.
    EXPECT_EQ(MessageOf([] { FileFormatToRead("in/points.dat", FileUse::ReadForms); }),
              "Unknown file extension: .DAT\nin/points.dat: give a .vek, .dxm, .tps, .nts, .txt, .csv or .tsv file");
    EXPECT_EQ(MessageOf([] { FileFormatToWrite("d.vek", FileUse::WriteMatrix); }),
              "Invalid file type: .VEK\nd.vek: give a .dxm, .nts, .csv or .m file");
    try {
        // The same kind of refusal taken apart: message() holds only the fixed first line, and
        // context() holds the line about the file, which what() puts after it.
        FileFormatToRead("x.PNG", FileUse::ReadForms);
        ADD_FAILURE() << "not refused";
    } catch (const EvekException& e) {
        EXPECT_STREQ(e.message(), "Unknown file extension: .PNG");
        EXPECT_EQ(e.context(),
                  std::vector<std::string>{"x.PNG: give a .vek, .dxm, .tps, .nts, .txt, .csv or .tsv file"});
    }
}

TEST(FileFormats, DialogFiltersListTheFormatsOfAUse) {
    EXPECT_EQ(FileDialogFilter(FileUse::ReadForms), "VEK files (*.VEK *.vek);;DXM files (*.DXM *.dxm);;TPS files (*.TPS *.tps);;NTS files (*.NTS *.nts);;"
                  "Morphologika files (*.TXT *.txt);;MorphoJ table files (*.CSV *.csv *.TSV *.tsv *.TXT *.txt)");
    EXPECT_EQ(FileDialogFilter(FileUse::ReadMatrix), "DXM files (*.DXM *.dxm)");
    // The format named in the second argument moves to the front, here DXM before VEK; the others
    // follow in their usual order.
    EXPECT_EQ(FileDialogFilter(FileUse::WriteForm, "DXM"),
              "DXM files (*.DXM *.dxm);;VEK files (*.VEK *.vek);;TPS files (*.TPS *.tps);;NTS files (*.NTS *.nts);;"
              "MATLAB files (*.M *.m);;Morphologika files (*.TXT *.txt);;"
              "MorphoJ table files (*.CSV *.csv *.TSV *.tsv *.TXT *.txt)");
    EXPECT_EQ(ExtensionsFor(FileUse::WriteMatrix), (std::vector<std::string>{".dxm", ".nts", ".csv", ".m"}));
    EXPECT_EQ(FileDialogFilter(*FileFormatNamed("CSV")), "CSV files (*.CSV *.csv)");
    EXPECT_EQ(FileFormatNamed("nothing"), nullptr);
}

// A format added to the table is offered everywhere the table is read; two
// formats on one extension are told apart by the file's first bytes.
TEST(FileFormats, AddedFormatsAreOfferedAndSharedExtensionsGoByContent) {
    TempDir dir;
    int read = 0;
    FileFormat plain;
    plain.name = "ZZZ";
    plain.extensions = {".zzz", ".zz"};
    // The lambda holds a reference to the local counter, and copies of the format share it, so no
    // registered copy may outlive this test's locals.
    plain.readData = [&](TextReader&, ProgressSpan) {
        ++read;
        return std::optional<std::unique_ptr<TdataList>>(std::make_unique<TdataList>());
    };
    plain.readReference = [](TextReader&, ProgressSpan) { return std::optional<std::unique_ptr<TSpecimen>>(); };
    // Copied before sniff is set: tagged gets the same readers, while plain stays without a sniff
    // and so can serve as the fallback for .zzz.
    FileFormat tagged = plain;
    tagged.name = "ZZT";
    tagged.extensions = {".zzz"};
    // A head shorter than four bytes, even an empty one, just compares unequal, since substr from
    // 0 cuts the length to what is there.
    tagged.sniff = [](std::string_view head) { return head.substr(0, 4) == "#ZZT"; };
    {
        // Both formats are in the table only while these two objects live. The plain one is
        // registered first, so a match by content has to win over table order below.
        ScopedFileFormatForTesting one(plain), two(tagged);
        EXPECT_EQ(FileDialogFilter(FileUse::ReadForms), std::string("VEK files (*.VEK *.vek);;DXM files (*.DXM *.dxm);;TPS files (*.TPS *.tps);;NTS files (*.NTS *.nts);;"
                  "Morphologika files (*.TXT *.txt);;MorphoJ table files (*.CSV *.csv *.TSV *.tsv *.TXT *.txt)") +
                                                            ";;ZZZ files (*.ZZZ *.zzz *.ZZ *.zz);;ZZT files (*.ZZZ *.zzz)");
        // An extension shared by two formats is listed once, at its first place: .zzz comes from
        // ZZZ and is not repeated for ZZT.
        EXPECT_EQ(ExtensionsFor(FileUse::ReadForms),
                  (std::vector<std::string>{".vek", ".dxm", ".tps", ".nts", ".txt", ".csv", ".tsv", ".zzz", ".zz"}));
        WriteText(dir.File("a.zzz"), "#ZZT 1\n");
        WriteText(dir.File("b.zzz"), "1 2\n");
        EXPECT_EQ(FindFileFormat(dir.File("a.zzz"), FileUse::ReadForms)->name, "ZZT");
        EXPECT_EQ(FindFileFormat(dir.File("b.zzz"), FileUse::ReadForms)->name, "ZZZ");
        // With no file there are no first bytes to look at, so the lookup falls back to the format
        // without a sniff instead of failing.
        EXPECT_EQ(FindFileFormat(dir.File("missing.zzz"), FileUse::ReadForms)->name, "ZZZ");
        EXPECT_EQ(FindFileFormat(dir.File("c.zz"), FileUse::ReadForms)->name, "ZZZ");
        EXPECT_EQ(FindFileFormat(dir.File("c.zz"), FileUse::WriteForm), nullptr);  // it writes nothing
    }
    // The block's end has taken both formats out again, so the built-in filter is back for
    // whatever runs next in this process.
    EXPECT_EQ(FindFileFormat("a.zzz", FileUse::ReadForms), nullptr);
    EXPECT_EQ(FileDialogFilter(FileUse::ReadForms), "VEK files (*.VEK *.vek);;DXM files (*.DXM *.dxm);;TPS files (*.TPS *.tps);;NTS files (*.NTS *.nts);;"
                  "Morphologika files (*.TXT *.txt);;MorphoJ table files (*.CSV *.csv *.TSV *.tsv *.TXT *.txt)");
}

}  // namespace
}  // namespace vek
