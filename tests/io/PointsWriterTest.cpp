// The writers of point arrays, vectors and landmark files.
#include <gtest/gtest.h>

#include <filesystem>

#include <memory>

#include "../core/TestSupport.h"
#include "core/Specimen.h"
#include "core/Vectors.h"
#include "io/PointsWriter.h"

namespace vek {
namespace {

using test::Lines;
using test::FirstLine;
using test::MessageOf;
using test::ReadText;
using test::TempDir;
using test::WriteText;

// gtest builds a new fixture object for each test, so each one writes into its own dir. SetUp
// fixes the separator at a point; a test that needs a comma sets it itself.
class PointsWriterTest : public test::SeparatorTest {
protected:
    void SetUp() override { SetDecimalSeparator('.'); }
    TempDir dir;
    // Point indices start at 1. Halves and quarters are exact in binary, so the eight decimals in
    // the expected texts involve no rounding.
    static Txy Reference() {
        Txy xy(2);
        xy.PutXY(1, {1.5, 2});
        xy.PutXY(2, {-12.25, 0});
        return xy;
    }
};

TEST_F(PointsWriterTest, TxyLayoutsByExtension) {
    const Txy xy = Reference();
    // The third argument lands in a different place in each layout: the ID line of a .vek file,
    // the first line of a .dxm file, and nowhere in a .m file, whose variable is named after the
    // file instead.
    WritePointsFile(xy, dir.File("ref.vek"), "consensus");
    EXPECT_EQ(ReadText(dir.File("ref.vek")), "LM=2\n1.50000000 2.00000000\n-12.25000000 0.00000000\nID=consensus\n");
    WritePointsFile(xy, dir.File("REF2.Vek"), "c");
    EXPECT_EQ(Lines(ReadText(dir.File("REF2.Vek"))).front(), "LM=2");
    WritePointsFile(xy, dir.File("ref.dxm"), "consensus");
    // In the header 1 2 2 0 the second number counts the points and the third the coordinates; a
    // single 3-D point gives 1 1 3 0.
    EXPECT_EQ(ReadText(dir.File("ref.dxm")), "\" consensus\n1 2 2 0\n1.50000000 2.00000000\n-12.25000000 0.00000000\n");
    WritePointsFile(xy, dir.File("ref.m"), "consensus");
    EXPECT_EQ(ReadText(dir.File("ref.m")), "REF.M=[1.50000000 2.00000000\n-12.25000000 0.00000000];\n");
}

// Refused before the file is touched, naming it and the extensions that would do.
TEST_F(PointsWriterTest, TxyToUnknownExtensionIsRefusedAndTheFileKept) {
    WriteText(dir.File("old.xyz"), "precious");
    EXPECT_EQ(MessageOf([&] { WritePointsFile(Reference(), dir.File("old.xyz"), "x"); }),
              "Invalid file type: .XYZ\n" + dir.File("old.xyz") +
                  ": give a .vek, .dxm, .tps, .nts, .m, .txt, .csv or .tsv file");
    EXPECT_EQ(ReadText(dir.File("old.xyz")), "precious");
    // A single entry also means that the refused call left no second file beside the old one.
    EXPECT_EQ(dir.Entries().size(), 1u);
}

// Written with the separator the program reads with, so that they read back.
TEST_F(PointsWriterTest, CoordinateFilesUseTheDecimalSeparator) {
    SetDecimalSeparator(',');
    WritePointsFile(Reference(), dir.File("ref.vek"), "c");
    // Only the decimal mark changes. A space still parts the numbers, so the comma cannot be taken
    // for a column break.
    EXPECT_EQ(Lines(ReadText(dir.File("ref.vek")))[1], "1,50000000 2,00000000");
    Txyz xyz(1);
    xyz.PutXYZ(1, {0.5, 0.5, 0.5});
    WritePointsFile(xyz, dir.File("p.dxm"), "c");
    EXPECT_EQ(Lines(ReadText(dir.File("p.dxm")))[2], "0,50000000 0,50000000 0,50000000");
    SetDecimalSeparator('.');
    WritePointsFile(Reference(), dir.File("ref.vek"), "c");
    EXPECT_EQ(Lines(ReadText(dir.File("ref.vek")))[1], "1.50000000 2.00000000");
}

TEST_F(PointsWriterTest, TVectLayouts) {
    TVect v(2);
    v.Puti(1, 1.5);
    v.Puti(2, -2.0);
    // Width 0 with 0 decimals gives the scientific form with 14 decimals and a three-digit
    // exponent. Without a comment on the vector the file starts at its size line.
    WriteVectorFile(v, dir.File("v.dxm"), 0, 0);
    EXPECT_EQ(ReadText(dir.File("v.dxm")), "1 2 1 0\n1.50000000000000E+000 \n-2.00000000000000E+000 \n");
    v.setComment("eigen values");
    // Width 8 with 3 decimals turns 1.5 into three spaces and 1.500; one more space follows each
    // number.
    WriteVectorFile(v, dir.File("v.DXM"), 8, 3);
    EXPECT_EQ(ReadText(dir.File("v.DXM")), "\" eigen values\n1 2 1 0\n   1.500 \n  -2.000 \n");
    // The .csv header is the file name in capitals with its space made an underscore, not the
    // vector's comment, and no size line follows. The .m name further down drops the space.
    WriteVectorFile(v, dir.File("my vec.csv"), 0, 0);
    EXPECT_EQ(ReadText(dir.File("my vec.csv")), "'MY_VEC.CSV\n1.50000000000000E+000 \n-2.00000000000000E+000 \n");
    WriteVectorFile(v, dir.File("my vec.m"), 5, 1);
    EXPECT_EQ(ReadText(dir.File("my vec.m")), "MYVEC.M=[\n  1.5 \n -2.0  ];\n");
}

TEST_F(PointsWriterTest, TVectRefusesOtherExtensionsWithoutTouchingTheFile) {
    TVect v(1);
    EXPECT_EQ(MessageOf([&] { WriteVectorFile(v, dir.File("v.txt"), 0, 0); }),
              "Invalid file type: .TXT\n" + dir.File("v.txt") + ": give a .dxm, .csv or .m file");
    EXPECT_TRUE(dir.Entries().empty());
    WriteText(dir.File("keep.dat"), "precious");
    EXPECT_EQ(FirstLine(MessageOf([&] { WriteVectorFile(v, dir.File("keep.dat"), 0, 0); })), "Invalid file type: .DAT");
    EXPECT_EQ(ReadText(dir.File("keep.dat")), "precious");
}

TEST_F(PointsWriterTest, IntegerAndThreeDimensionalArrays) {
    Tixy ixy(2);
    ixy.Putixy(1, 1, -2);
    ixy.Putixy(2, 30, 4);
    WritePointsFile(ixy, dir.File("i.vek"), "c");
    EXPECT_EQ(ReadText(dir.File("i.vek")), "LM=2\n1 -2\n30 4\nID=c\n");
    WritePointsFile(ixy, dir.File("i.dxm"), "c");
    EXPECT_EQ(ReadText(dir.File("i.dxm")), "\" c\n1 2 2 0\n1 -2\n30 4\n");

    Txyz xyz(1);
    xyz.PutXYZ(1, {1.5, -2, 0.25});
    WritePointsFile(xyz, dir.File("t.vek"), "c");
    // In this layout x has six decimals while y and z have eight; the .dxm layout below has eight
    // for all three.
    EXPECT_EQ(ReadText(dir.File("t.vek")), "LM3=1\n1.500000 -2.00000000 0.25000000\nID=c\n");
    WritePointsFile(xyz, dir.File("t.dxm"), "c");
    EXPECT_EQ(ReadText(dir.File("t.dxm")), "\" c\n1 1 3 0\n1.50000000 -2.00000000 0.25000000\n");
}

TEST_F(PointsWriterTest, UnwritableFileRaisesTheInputOutputError) {
    // The directory "missing" is not created by the test, so no file can be opened in it.
    EXPECT_THROW(WritePointsFile(Reference(), dir.File("missing/ref.vek"), "c"), EInOutError);
    EXPECT_THROW(WritePointsFile(Tixy(1), dir.File("missing/i.vek"), "c"), EInOutError);
    EXPECT_THROW(WritePointsFile(Txyz(1), dir.File("missing/t.vek"), "c"), EInOutError);
    EXPECT_THROW(WriteVectorFile(TVect(1), dir.File("missing/v.dxm"), 0, 0), EInOutError);
    EXPECT_THROW(WriteLandmarkFile(TdataList(), dir.File("missing/all.vek")), EInOutError);
    // In an existing directory the same kind of call succeeds, so the errors above come from the
    // path. An empty list is valid input and still produces a file.
    WritePointsFile(Reference(), dir.File("ref.vek"), "c");
    WriteLandmarkFile(TdataList(), dir.File("all.vek"));
    EXPECT_TRUE(std::filesystem::exists(dir.File("all.vek")));
}

TEST_F(PointsWriterTest, ReplacingAFileLeavesNoTemporary) {
    WritePointsFile(Reference(), dir.File("ref.vek"), "one");
    WritePointsFile(Reference(), dir.File("ref.vek"), "two");
    EXPECT_EQ(Lines(ReadText(dir.File("ref.vek"))).back(), "ID=two");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"ref.vek"}));
}

// One record per specimen, 2-D and 3-D alike, with the decimal separator.
TEST_F(PointsWriterTest, LandmarkFileHoldsARecordPerSpecimen) {
    SetDecimalSeparator(',');
    TdataList list;
    // The constructor takes the number of points, then the dimension, which decides whether xy()
    // or xyz() is filled.
    auto flat = std::make_unique<TSpecimen>(2, 2);
    flat->xy()->PutXY(1, {1.5, 2});
    flat->xy()->PutXY(2, {-12.25, 0});
    flat->setID("flat one");
    // The specimen is given up to the list here, so its points and ID have to be set before this
    // line.
    list.Add(std::move(flat));
    auto solid = std::make_unique<TSpecimen>(1, 3);
    solid->xyz()->PutXYZ(1, {1.5, -2, 0.25});
    solid->setID("solid");
    list.Add(std::move(solid));
    WriteLandmarkFile(list, dir.File("all.txt"));
    EXPECT_EQ(ReadText(dir.File("all.txt")),
              "LM=2\n1,50000000 2,00000000\n-12,25000000 0,00000000\nID=flat one\n"
              "LM3=1\n1,50000000 -2,00000000 0,25000000\nID=solid\n");
}

}  // namespace
}  // namespace vek
