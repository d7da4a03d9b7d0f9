// The formats other programs read and write: TPS as digitizers and R write
// it, NTS, Morphologika, MorphoJ-style tables; round trips through every
// writer and reader of forms, and content telling formats of one extension
// apart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "../core/TestSupport.h"
#include "core/EvekException.h"
#include "core/TextReader.h"
#include "io/FileFormats.h"
#include "io/LandmarkReader.h"
#include "io/ReadLocation.h"
#include "io/TpsFormat.h"

namespace vek {
namespace {

using test::MessageOf;
using test::ReadText;
using test::TempDir;
using test::WriteText;

// GoogleTest builds a new fixture object for each TEST_F, so each test starts with its own dir.
// Within one test, the same name means the same file, and writing it again replaces the earlier
// text.
class FormatsTest : public test::SeparatorTest {
protected:
    // Every specimen of the file, by its format, with the file and line on errors.
    std::unique_ptr<TdataList> read(const std::string& file) {
        // The format is chosen by content as well as by name, so the file must already be written.
        // This call stands outside WithReadLocation: a refusal to recognize the file carries its
        // own text, without a line number.
        const FileFormat& format = FileFormatToRead(file, FileUse::ReadForms);
        TextReader f = TextReader::FromFile(file);
        // The same reader goes to the format and to WithReadLocation, which is how an error thrown
        // halfway through can end with the file and the line reached.
        auto list = WithReadLocation(file, f, [&] { return format.readData(f, NoProgress()); });
        // ASSERT_TRUE would not compile here, since it returns nothing from a function that must
        // return a value. A failed read is therefore recorded and null is handed back.
        EXPECT_TRUE(list.has_value());
        return list ? std::move(*list) : nullptr;
    }
    // Writes the text first and then takes the same path as read(), so format choice by content
    // and error locations are tested too, not just the parser.
    std::unique_ptr<TdataList> readText(const std::string& name, const std::string& text) {
        WriteText(dir.File(name), text);
        return read(dir.File(name));
    }
    TempDir dir;
};

// NaN stands for a coordinate that was not measured. It compares unequal even to itself, so tests
// must use IsMissingPoint or same() and never ==.
const double NA = std::numeric_limits<double>::quiet_NaN();

// A file as a digitizing program writes it: CRLF, lower-case keys, blanks
// around "=", IMAGE, SCALE, COMMENT, VARIABLES, a curve, blank lines
// between records, "NA" for a landmark not measured.
TEST_F(FormatsTest, TpsAsDigitizersWriteIt) {
    auto list = readText("dig.TPS",
                         "lm = 3\r\n1 2\r\n3.5 4\r\n5 -6\r\ncurves=1\r\npoints=2\r\n0 0\r\n1 1\r\n"
                         "image=fish 01.jpg\r\nid=fish01\r\nscale=0.0125\r\ncomment=left side\r\nvariables=sex\r\n"
                         "\r\n\r\nLM=3\r\nNA NA\r\n2 2\r\n3 1\r\nID = two words \r\n");
    ASSERT_EQ(list->Count(), 2);
    const TSpecimen& a = (*list)[0];
    EXPECT_EQ(a.ID(), "fish01");
    EXPECT_EQ(a.ImageFn(), "fish 01.jpg");
    EXPECT_DOUBLE_EQ(a.scale(), 0.0125);
    EXPECT_EQ(a.comment(), "left side");
    EXPECT_EQ(a.Variables(), "sex");
    EXPECT_EQ(a.GetXY(3).y, -6.0);  // negative coordinates are coordinates unless the user says otherwise
    // The curve comes from "curves=1" and "points=2", followed by two points. Curves and their
    // points count from 1, so getCXY(1, 2) is the second point, (1, 1).
    ASSERT_EQ(a.nCurves(), 1);
    EXPECT_EQ(a.getCXY(1, 2).x, 1.0);
    EXPECT_TRUE(list->AnyImages());
    const TSpecimen& b = (*list)[1];
    // The file has "ID = two words " with blanks on both sides: the outer ones are dropped and the
    // one between the words stays.
    EXPECT_EQ(b.ID(), "two words");
    EXPECT_TRUE(IsMissingPoint(b.GetXY(1)));
    EXPECT_FALSE(IsMissingPoint(b.GetXY(2)));
}

TEST_F(FormatsTest, TpsRefusalsNameTheFileAndTheLine) {
    // Each message ends with "in ", the start of the location line, so the table also proves that
    // nothing stands between the error text and the place.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"LM=3\n0 0\n1 0\n0 1\nSCALE=\n", "Error in file,\nSCALE= without a value: give the units per coordinate unit\nin "},
        {"ID=x\nLM=3\n", "Invalid format: a tps file must begin with LM= or LM3=\nin "},
        {"LM=3\n0 0\n1 NB\n0 1\n", "'NB' is not a valid floating point value\nBad decimal character in coordinates?\nin "},
        {"LM=3\n0 0\n1 0 2\n0 1\n", "Error in reading coordinates: 1 0 2\nin "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteText(dir.File("bad.tps"), c.text);
        const std::string message = MessageOf([&] { read(dir.File("bad.tps")); });
        // Only the beginning is compared, because the rest holds the path of the temporary
        // directory, which the table cannot know.
        EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message);
        EXPECT_NE(message.find("bad.tps, line "), std::string::npos) << message;
    }
    WriteText(dir.File("bad.tps"), "LM=3\n0 0\n1 0\n0 1\nSCALE=\n");
    EXPECT_NE(MessageOf([&] { read(dir.File("bad.tps")); }).find("bad.tps, line 5"), std::string::npos);
}

// The landmark format keeps its own grammar and texts.
TEST_F(FormatsTest, VekKeepsItsFixedTexts) {
    // The blank before "=" is enough for a refusal here, while the TPS reader accepts "lm = 3".
    EXPECT_EQ(test::FirstLine(MessageOf([&] { readText("a.vek", "LM =3\n0 0\n1 0\n0 1\n"); })),
              "Invalid format: a vek file must begin with LM= or LM3=");
    // rfind(text, 0) can match only at position 0, so a result of 0 means that the message begins
    // with the text. NA is not a missing landmark in this format but a bad number.
    EXPECT_EQ(MessageOf([&] { readText("b.vek", "LM=3\nNA NA\n1 0\n0 1\n"); }).rfind(
                  "'NA' is not a valid floating point value\nBad decimal character in coordinates?\nin ", 0),
              0u);
    auto list = readText("c.vek", "LM=3\n0 0\n1 0\n0 1\nID=tri\n");
    // The ID comes back with a blank at its end that the file does not have. The round-trip table
    // below accordingly marks r.vek as not carrying IDs.
    EXPECT_EQ((*list)[0].ID(), "tri ");
    // The first 40 characters are the 39 of the first line with its line break, plus one letter of
    // the next. That letter is "i" and not "B", so the hint about a bad decimal character must be
    // absent here.
    EXPECT_EQ(MessageOf([&] { readText("d.vek", "LM=3\n0 0\n1 0\n0 1\nSCALE=\n"); }).substr(0, 40),
              "'' is not a valid floating point value\ni");
}

// Two specimens with everything a form may carry.
std::unique_ptr<TdataList> richForms() {
    auto list = std::make_unique<TdataList>();
    // The values strain number formatting: 1e-7 invites an exponent, 1/3 has no finite decimal
    // form, and 123456.789 mixes a long whole part with a fraction. Landmark 2 of the second
    // specimen is missing.
    const double coords[2][4][2] = {{{1.5, -2.25}, {1e-7, 3.0}, {0.1, 0.2}, {123456.789, -0.5}},
                                    {{2.0, 1.0}, {NA, NA}, {-3.125, 4.0}, {7.0, 1.0 / 3.0}}};
    for (int k = 0; k < 2; ++k) {
        auto s = std::make_unique<TSpecimen>(4, 2);
        for (int i = 0; i < 4; ++i) s->PutXY(i + 1, {coords[k][i][0], coords[k][i][1]});
        s->setID(k == 0 ? "fish one" : "b");
        // Only the first specimen gets an image, a scale and a curve, so each writer also meets a
        // specimen without them in the same file.
        if (k == 0) {
            s->setImageFn("pics/f1.jpg");
            s->setScale(0.02);
            Txy& c = s->CreateCurve(3);
            c.PutXY(1, {0.5, 0.25});
            c.PutXY(2, {1.0 / 7.0, 2.0});
            c.PutXY(3, {3.0, -1.0});
        }
        s->Centroids();
        s->MinMax();
        // The list takes ownership of the specimen; s is empty after the move, so anything still
        // to be set must come before this line.
        list->Add(std::move(s));
    }
    return list;
}

// Plain == would fail for a missing coordinate, because NaN never equals NaN; two NaNs count as
// the same here.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Every writer of forms read back by the reader of its format, with either
// decimal separator: what each format carries comes back unchanged (the
// landmark format writes 8 decimals, the others the shortest exact text).
TEST_F(FormatsTest, RoundTripsThroughEveryWriterOfForms) {
    // The flags say what the format is expected to carry, and only that is compared. A new writer
    // of forms needs a row here with flags that match its reader.
    const struct {
        const char* file;
        bool exact, ids, curves, images, missing;
    } cases[] = {
        {"r.tps", true, true, true, true, true},    {"r.nts", true, true, false, false, true},
        {"r.txt", true, true, false, false, true},  {"r.csv", true, true, false, false, true},
        {"r.tsv", true, true, false, false, true},  {"r.vek", false, false, true, false, false},
    };
    for (char sep : {'.', ','}) {
        // Writing and reading below both happen under this setting. Changing it between the two
        // would make the reader meet numbers in the other notation.
        SetDecimalSeparator(sep);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.file) + " with " + sep);
            auto forms = richForms();
            // A format that cannot hold a missing landmark gets real coordinates in its place. The
            // change is made in forms itself, so the comparison below expects (5, 6) too.
            if (!c.missing) (*forms)[1].PutXY(2, {5.0, 6.0});
            const std::string file = dir.File(c.file);
            FileFormatToWrite(file, FileUse::WriteForms).writeForms(*forms, file);
            auto back = read(file);
            ASSERT_TRUE(back);
            ASSERT_EQ(back->Count(), 2);
            for (int k = 0; k < 2; ++k) {
                const TSpecimen &a = (*forms)[k], &b = (*back)[k];
                ASSERT_EQ(b.nLM(), 4);
                for (int i = 1; i <= 4; ++i) {
                    if (c.exact) {
                        EXPECT_TRUE(same(a.GetXY(i).x, b.GetXY(i).x) && same(a.GetXY(i).y, b.GetXY(i).y))
                            << k << " " << i << ": " << b.GetXY(i).x << " " << b.GetXY(i).y;
                    } else {
                        // Rounding to 8 decimals moves a value by at most half a unit of the last
                        // one, 5e-9. For example, 1/3 is written as 0.33333333, which is off by
                        // about 3.3e-9.
                        EXPECT_NEAR(a.GetXY(i).x, b.GetXY(i).x, 5e-9);
                        EXPECT_NEAR(a.GetXY(i).y, b.GetXY(i).y, 5e-9);
                    }
                }
                // NTS labels are single words.
                if (c.ids) EXPECT_EQ(b.ID(), std::string(c.file) == "r.nts" && k == 0 ? "fish_one" : a.ID());
                // Both specimens are compared, so the one without an image or scale must come back
                // without them as well.
                if (c.images) {
                    EXPECT_EQ(b.ImageFn(), a.ImageFn());
                    EXPECT_EQ(b.scale(), a.scale());
                }
                if (c.curves) {
                    ASSERT_EQ(b.nCurves(), a.nCurves());
                    // GetNcurvesI(1) is asked only when there is a curve 1; the test of nCurves()
                    // comes first in the condition for that reason. For exact formats the
                    // tolerance is 0, which demands equality.
                    for (int j = 1; a.nCurves() > 0 && j <= a.GetNcurvesI(1); ++j)
                        EXPECT_NEAR(b.getCXY(1, j).x, a.getCXY(1, j).x, c.exact ? 0.0 : 5e-9);
                }
            }
        }
    }
}

// A single form (a consensus): each writer of one form and its reader.
TEST_F(FormatsTest, OneFormRoundTripsWithItsId) {
    Txy points(3);
    points.PutXY(1, {0.125, -1.0});
    points.PutXY(2, {2.0, 0.0});
    points.PutXY(3, {1.0, 1.0 / 3.0});
    for (char sep : {'.', ','})
        for (const char* name : {"c.tps", "c.nts", "c.txt", "c.csv"}) {
            SetDecimalSeparator(sep);
            SCOPED_TRACE(name);
            const std::string file = dir.File(name);
            // The name is passed separately because a Txy holds only points. It has a blank in it
            // to show that NTS alone joins the words with an underscore.
            FileFormatToWrite(file, FileUse::WriteForm).writeForm(points, file, "mean form");
            auto back = read(file);
            ASSERT_EQ(back->Count(), 1);
            // Exact equality, not EXPECT_NEAR: each of these writers must give enough digits to
            // restore 1/3 to the last bit.
            EXPECT_EQ((*back)[0].GetXY(3).y, 1.0 / 3.0);
            EXPECT_EQ((*back)[0].ID(), std::string(name) == "c.nts" ? "mean_form" : "mean form");
        }
}

TEST_F(FormatsTest, NtsHeaderLabelsCommentsAndMissingCode) {
    // As R's geomorph writes NTS: a quoted comment, "dim=", labels after L.
    auto list = readText("g.nts",
                         "\"landmarks from R\n1 2L 6 0 dim=2\nspecA specB\n"
                         "0 0 1 0 0 1\n1 1 2 1 1 2\n");
    // The header "1 2L 6 0 dim=2" gives 2 rows of 6 columns, so 6 / 2 = 3 landmarks per specimen.
    // The second row, 1 1 2 1 1 2, reads as (1, 1), (2, 1), (1, 2).
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ((*list)[1].ID(), "specB");
    EXPECT_EQ((*list)[1].GetXY(3).y, 2.0);
    // A missing-value code; labels before each row (B).
    list = readText("m.nts", "\" coded\n1 2B 6 1 -999 DIM=2\na 0 0 -999 -999 0 1\nb 0 0 1 -999.0 0 1\n");
    EXPECT_EQ((*list)[0].ID(), "a");
    // The header's "1 -999" announces the code. Row b spells it -999.0 and is still recognized, so
    // the match goes by value and not by the text.
    EXPECT_TRUE(IsMissingPoint((*list)[0].GetXY(2)));
    EXPECT_TRUE(IsMissingPoint((*list)[1].GetXY(2)));  // one coordinate missing: the landmark is
    EXPECT_FALSE(IsMissingPoint((*list)[1].GetXY(3)));
    // With DIM=2, 5 columns leave one coordinate over. FirstLine cuts off the location that
    // follows the message.
    EXPECT_EQ(test::FirstLine(MessageOf([&] { readText("w.nts", "1 1 5 0 DIM=2\n0 0 1 0 0\n"); })),
              "Error: 5 columns are not a whole number of landmarks of 2 coordinates");
    // The DXM format keeps its own text for missing values.
    EXPECT_EQ(test::FirstLine(MessageOf([&] { readText("m.dxm", "1 1 6 1 -999\n0 0 -999 -999 0 1\n"); })),
              "No misssing values permitted");
}

TEST_F(FormatsTest, MorphologikaSectionsLabelsGroupsAndWireframe) {
    auto list = readText("m.txt",
                         "'written by hand\n[Individuals]\n3\n[landmarks]\n3\n[dimensions]\n2\n[names]\nmale 1\nf2\nf3\n"
                         "[labels]\nsex age\n[labelvalues]\nM 3\nF 2\nF 5\n[groups]\nwild 1 lab 2\n"
                         "[rawpoints]\n'#1\n0 0\n1 0\n0 1\n'#2\n0 0\n2 0\n0 2\n'#3\n0 0\nNA NA\n0 3\n"
                         "[wireframe]\n1 2\n2 3\n");
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ((*list)[0].ID(), "male 1");
    // The groups become one more label, named "group", after those listed under [labels].
    EXPECT_EQ(list->LabelNames(), (std::vector<std::string>{"sex", "age", "group"}));
    // "wild 1 lab 2" gives each group with its size, in the order of the individuals: the first is
    // wild, the next two are lab.
    EXPECT_EQ((*list)[2].LabelValues(), (std::vector<std::string>{"F", "5", "lab"}));
    EXPECT_EQ((*list)[0].LabelValues().back(), "wild");
    EXPECT_EQ(list->Wireframe(), (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}}));
    EXPECT_TRUE(IsMissingPoint((*list)[2].GetXY(2)));
    EXPECT_EQ((*list)[1].GetXY(3).y, 2.0);
    // Written and read again: the labels, groups and links come back.
    const std::string file = dir.File("again.txt");
    // By now "group" is an ordinary third label of the list. The file must bring back exactly
    // three, so the groups may not return both as a label and as a group.
    FileFormatToWrite(file, FileUse::WriteForms).writeForms(*list, file);
    auto back = read(file);
    EXPECT_EQ(back->LabelNames(), list->LabelNames());
    for (int k = 0; k < 3; ++k) EXPECT_EQ((*back)[k].LabelValues(), (*list)[k].LabelValues());
    EXPECT_EQ(back->Wireframe(), list->Wireframe());

    // The first case declares 2 individuals of 3 landmarks, which needs 2 * 3 = 6 points, but only
    // 3 follow. The second shows that the sizes must be known before the points.
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"[individuals]\n2\n[landmarks]\n3\n[rawpoints]\n0 0\n1 0\n0 1\n",
         "Error in Morphologika file,\n[rawpoints] holds 3 points; 2 individuals of 3 landmarks need 6"},
        {"[rawpoints]\n0 0\n", "Error in Morphologika file,\n[rawpoints] needs [individuals] and [landmarks] before it"},
        {"[individuals]\nmany\n", "Error in Morphologika file,\n[individuals] must hold a count (0 or more), not \"many\""},
        {"[individuals]\n1\n[landmarks]\n3\n[rawpoints]\n0 0\n1 0 4\n0 1\n",
         "Error in Morphologika file,\na point of [rawpoints] must have 2 coordinates: 1 0 4"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        const std::string message = MessageOf([&] { readText("bad.txt", c.text); });
        EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message);
        EXPECT_NE(message.find("bad.txt, line "), std::string::npos) << message;
    }
}

TEST_F(FormatsTest, TablesOfSpecimensBySeparatorAndHeader) {
    // The same two specimens in five layouts, so one set of checks serves them all. They differ in
    // separator, header, line ends and the mark for a missing value: in s.csv it is an empty cell,
    // elsewhere NA.
    const struct {
        const char* name;
        const char* text;
        char decimal;
    } cases[] = {
        {"c.csv", "ID,X1,Y1,X2,Y2,X3,Y3\nfish1,0,0,1.5,0,0,1\nfish2,0,0,2,0,NA,NA\n", '.'},
        {"s.csv", "fish1;0;0;1,5;0;0;1\nfish2;0;0;2;0;;\n", ','},
        {"t.tsv", "specimen\tx1\ty1\tx2\ty2\tx3\ty3\r\nfish1\t0\t0\t1.5\t0\t0\t1\r\nfish2\t0\t0\t2\t0\tNA\tNA\r\n", '.'},
        {"b.txt", "fish1 0 0 1.5 0 0 1\nfish2 0 0 2 0 NA NA\n", '.'},
        // The program's own table of aligned specimens.
        {"own.csv", "index,id,x1,y1,x2,y2,x3,y3\n1,fish1,0,0,1.5,0,0,1\n2,fish2,0,0,2,0,NA,NA\n", '.'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be set before the read: in s.csv the comma belongs to the number 1,5 and the
        // semicolon divides the columns.
        SetDecimalSeparator(c.decimal);
        auto list = readText(c.name, c.text);
        ASSERT_EQ(list->Count(), 2);
        EXPECT_EQ((*list)[0].ID(), "fish1");
        EXPECT_EQ((*list)[0].nLM(), 3);
        EXPECT_EQ((*list)[0].GetXY(2).x, 1.5);
        EXPECT_TRUE(IsMissingPoint((*list)[1].GetXY(3)));
    }
    // The loop may leave another separator behind, and the next table divides its columns with
    // commas. Its row b has 5 coordinates where row a has 6.
    SetDecimalSeparator('.');
    EXPECT_EQ(test::FirstLine(MessageOf([&] { readText("r.csv", "a,0,0,1,0,0,1\nb,0,0,1,0,0\n"); })),
              "Error in table of specimens,");
}

// .txt is Morphologika, a table or (for points to map) the program's point
// list, by content; a file of forms that is neither is refused as such.
TEST_F(FormatsTest, SharedExtensionsGoByContent) {
    // The section name comes only after a comment and an empty line, so recognition has to look
    // beyond the first line.
    WriteText(dir.File("m.txt"), "' comment\n\n[individuals]\n1\n");
    WriteText(dir.File("t.txt"), "id x1 y1 x2 y2 x3 y3\na 0 0 1 0 0 1\n");
    WriteText(dir.File("p.txt"), "# x y\n100 310\n250 310\n");
    EXPECT_EQ(FindFileFormat(dir.File("m.txt"), FileUse::ReadForms)->name, "Morphologika");
    EXPECT_EQ(FindFileFormat(dir.File("t.txt"), FileUse::ReadForms)->name, "MorphoJ table");
    EXPECT_EQ(FindFileFormat(dir.File("p.txt"), FileUse::ReadPoints)->name, "Text");
    // The whole message is compared, and it has no line number: the refusal comes while the format
    // is being chosen, before any reader starts.
    EXPECT_EQ(MessageOf([&] { FileFormatToRead(dir.File("p.txt"), FileUse::ReadForms); }),
              "Unrecognized file content: neither a Morphologika nor a MorphoJ table file\n" + dir.File("p.txt") +
                  ": .TXT files are read by their content");
    // No t.csv is written in this test. For writing there is no content to go by, so the extension
    // and the intended use decide, and the same name gives two formats.
    EXPECT_EQ(FindFileFormat(dir.File("t.csv"), FileUse::WriteTable)->name, "CSV");
    EXPECT_EQ(FindFileFormat(dir.File("t.csv"), FileUse::WriteForms)->name, "MorphoJ table");
}

// R's geomorph is not packaged for Debian: base R reads the TPS text as an
// independent reader (tests/data/formats/read-tps.R), when R is installed.
TEST_F(FormatsTest, TpsWrittenIsReadByR) {
    // The shell's "command -v" exits with 0 only when it finds the program. GTEST_SKIP also leaves
    // the test, so nothing below runs without R.
    if (std::system("command -v Rscript >/dev/null 2>&1") != 0) GTEST_SKIP() << "Rscript is not installed";
    for (char sep : {'.', ','}) {
        SCOPED_TRACE(sep);
        SetDecimalSeparator(sep);
        auto forms = richForms();
        const std::string file = dir.File("r.tps"), out = dir.File("r.csv");
        WriteTpsFile(*forms, file);
        // VEK_TEST_DATA has to be a string literal, since it is joined to its neighbours at
        // compile time. The single quotes keep each path and the separator one word for the shell.
        const std::string command = "Rscript " VEK_TEST_DATA "/formats/read-tps.R '" + file + "' '" + sep + "' '" + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<std::string> expected;
        // 17 significant digits identify any double, so equal text means equal values. The longest
        // result, such as -1.2345678901234567e-308, has 24 characters and fits in the buffer.
        const auto num = [](double v) {
            char text[40];
            std::snprintf(text, sizeof text, "%.17g", v);
            return std::isnan(v) ? std::string("NA") : std::string(text);
        };
        // The lists are compared whole, so the order matters and must match the script's output:
        // landmarks, curve, image, ID, scale. The first specimen gives 4 + 3 + 1 + 1 + 1 = 10
        // lines.
        for (int k = 0; k < forms->Count(); ++k) {
            const TSpecimen& s = (*forms)[k];
            const std::string n = std::to_string(k + 1);
            for (int i = 1; i <= s.nLM(); ++i)
                expected.push_back("LM," + n + "," + std::to_string(i) + "," + num(s.GetXY(i).x) + "," + num(s.GetXY(i).y));
            for (int j = 1; s.nCurves() > 0 && j <= s.GetNcurvesI(1); ++j)
                expected.push_back("CURVE," + n + ",1," + std::to_string(j) + "," + num(s.getCXY(1, j).x) + "," +
                                   num(s.getCXY(1, j).y));
            if (!s.ImageFn().empty()) expected.push_back("IMAGE," + n + "," + s.ImageFn());
            expected.push_back("ID," + n + "," + s.ID());
            // A scale of 0 counts as none given, so no line is expected for it.
            if (s.scale() != 0.0) expected.push_back("SCALE," + n + "," + num(s.scale()));
        }
        EXPECT_EQ(test::Lines(ReadText(out)), expected);
    }
}

}  // namespace
}  // namespace vek

namespace vek {
namespace {

// Found by fuzzing (tests/data/fuzz): a Morphologika file whose sections
// change the sizes after its points is refused, not read out of bounds.
TEST_F(FormatsTest, FuzzFoundMorphologikaSizesAfterThePoints) {
    const std::string file = std::string(VEK_TEST_DATA) + "/fuzz/morphologika-sizes-after-points.txt";
    const std::string message = MessageOf([&] { read(file); });
    // The message is streamed into the failure, because an empty or different text is the only
    // clue to what the reader did with the file.
    EXPECT_EQ(message.rfind("Error in Morphologika file,\n", 0), 0u) << message;
    // The second [landmarks] would turn 3 landmarks into 4 after the points were read for 3. The
    // first 28 characters, "Error in Morphologika file," and its line break, are cut off so that
    // FirstLine returns the line with the reason.
    EXPECT_EQ(test::FirstLine(MessageOf([&] {
                  readText("twice.txt", "[individuals]\n1\n[landmarks]\n3\n[rawpoints]\n0 0\n1 0\n0 1\n[landmarks]\n4\n");
              }).substr(28)),
              "[landmarks] is given twice");
}

}  // namespace
}  // namespace vek
