#include <gtest/gtest.h>

#include <QImage>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include "app/report/RtfReader.h"
#include "app/report/RtfWriter.h"
#include "core/EvekException.h"

namespace {

using vek::ui::ReadRtf;
using vek::ui::WriteRtf;

// Each call fills a fresh document owned by the caller. An exception from ReadRtf passes through,
// which the test of damaged input relies on.
std::unique_ptr<QTextDocument> read(const QByteArray& rtf) {
    auto doc = std::make_unique<QTextDocument>();
    ReadRtf(rtf, *doc);
    return doc;
}

std::unique_ptr<QTextDocument> roundTrip(const QTextDocument& doc) { return read(WriteRtf(doc)); }

// The format of the first character of text in the document.
QTextCharFormat formatOf(const QTextDocument& doc, const QString& text) {
    // find() searches from the start, ignores case and also matches inside words, so the text
    // asked for must not occur earlier in the document.
    QTextCursor c = doc.find(text);
    // Text that is not found gives an empty format, on which a check for bold, a link or a colour
    // fails.
    if (c.isNull()) return {};
    // charFormat() describes the character before the cursor, so the cursor goes one past the
    // start of the match: for "marked" at position 13 it is set to 14 and reports the "m".
    c.setPosition(c.selectionStart() + 1);
    return c.charFormat();
}

QString family(const QTextCharFormat& f) {
    // The property may hold a list of families with substitutes after the first. Only the first is
    // compared, and the single-family property serves when the list is empty.
    QStringList fams = f.fontFamilies().toStringList();
    return fams.isEmpty() ? f.fontFamily() : fams.front();
}

TEST(Rtf, CharacterFormatsSurviveWritingAndReading) {
    // One entry per property: set applies it, and holds tests for it. The same predicate is used
    // on the marked word and on its neighbours, so it must be false for plain text in the default
    // font.
    struct Case {
        const char* what;
        std::function<void(QTextCharFormat&)> set;
        std::function<bool(const QTextCharFormat&)> holds;
    } cases[] = {
        {"bold", [](auto& f) { f.setFontWeight(QFont::Bold); }, [](auto& f) { return f.fontWeight() == QFont::Bold; }},
        {"italic", [](auto& f) { f.setFontItalic(true); }, [](auto& f) { return f.fontItalic(); }},
        {"underline", [](auto& f) { f.setFontUnderline(true); }, [](auto& f) { return f.fontUnderline(); }},
        {"strikethrough", [](auto& f) { f.setFontStrikeOut(true); }, [](auto& f) { return f.fontStrikeOut(); }},
        {"subscript", [](auto& f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); },
         [](auto& f) { return f.verticalAlignment() == QTextCharFormat::AlignSubScript; }},
        {"superscript", [](auto& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); },
         [](auto& f) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; }},
        {"font", [](auto& f) { f.setFontFamilies({"Liberation Serif"}); },
         [](auto& f) { return family(f) == "Liberation Serif"; }},
        {"size", [](auto& f) { f.setFontPointSize(17.5); }, [](auto& f) { return f.fontPointSize() == 17.5; }},
        {"text colour", [](auto& f) { f.setForeground(QColor(200, 10, 30)); },
         [](auto& f) { return f.foreground().color() == QColor(200, 10, 30); }},
        {"background", [](auto& f) { f.setBackground(QColor(255, 240, 0)); },
         [](auto& f) { return f.background().color() == QColor(255, 240, 0); }},
        {"hyperlink", [](auto& f) { f.setAnchor(true), f.setAnchorHref("https://example.org/a?b=1&c"); },
         [](auto& f) { return f.isAnchor() && f.anchorHref() == "https://example.org/a?b=1&c"; }},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        // The default font has to differ from the 17.5 points and the "Liberation Serif" of the
        // cases, or the checks that the neighbours lack the property would fail for plain text.
        doc.setDefaultFont(QFont("Courier New", 10));
        QTextCursor cur(&doc);
        cur.insertText("plain before ");
        QTextCharFormat f;
        c.set(f);
        cur.insertText("marked", f);
        // The empty format must be passed explicitly. insertText() without a format continues that
        // of the preceding character, which would spread the mark over the tail.
        cur.insertText(" plain after", QTextCharFormat());
        auto back = roundTrip(doc);
        EXPECT_EQ(back->toPlainText(), "plain before marked plain after") << c.what;
        // The property must hold on its own run and stop there. A reader that does not restore its
        // state after the run is caught by "after".
        EXPECT_TRUE(c.holds(formatOf(*back, "marked"))) << c.what;
        EXPECT_FALSE(c.holds(formatOf(*back, "after"))) << c.what;
        EXPECT_FALSE(c.holds(formatOf(*back, "before"))) << c.what;
    }
}

TEST(Rtf, TextThatNeedsEscapingComesBackUnchanged) {
    const QString texts[] = {
        "braces {and} back\\slash",
        QString::fromUtf8("caf\u00e9 \u20ac 12 \u2013 \u201cquoted\u201d"),  // code page 1252
        QString::fromUtf8("\u03b1\u03b2 \u2248 \u221a2 \u4e2d\u6587"),       // beyond it
        QString::fromUtf8("emoji \U0001F600 pair"),                          // surrogate pair
        "tab\tinside",
        QString("line") + QChar(QChar::LineSeparator) + "break",
        QString("no") + QChar(0xA0) + "break",
        "\\par is not a paragraph",
        "   leading and trailing blanks   ",
    };
    for (const QString& t : texts) {
        QTextDocument doc;
        QTextCursor(&doc).insertText(t);
        auto back = roundTrip(doc);
        EXPECT_EQ(back->blockCount(), 1) << t.toStdString();
        EXPECT_EQ(back->begin().text(), t) << t.toStdString();
    }
}

TEST(Rtf, ParagraphsKeepTheirCountAlignmentAndSpacing) {
    QTextDocument doc;
    QTextCursor c(&doc);
    struct Para {
        QString text;
        Qt::Alignment align;
        int indent;
        double left, top, bottom, first;
    } paras[] = {
        {"left", Qt::AlignLeft, 0, 0, 0, 0, 0},         {"", Qt::AlignLeft, 0, 0, 0, 0, 0},
        {"centre", Qt::AlignHCenter, 0, 0, 6, 4, 0},    {"right", Qt::AlignRight, 0, 0, 0, 0, 0},
        {"justified", Qt::AlignJustify, 0, 0, 0, 0, 0}, {"indented twice", Qt::AlignLeft, 2, 0, 0, 0, 0},
        {"margin", Qt::AlignLeft, 0, 25, 0, 0, 12},     {"", Qt::AlignLeft, 0, 0, 0, 0, 0},
    };
    bool first = true;
    for (const Para& p : paras) {
        QTextBlockFormat bf;
        bf.setAlignment(p.align);
        bf.setIndent(p.indent);
        bf.setLeftMargin(p.left);
        bf.setTopMargin(p.top);
        bf.setBottomMargin(p.bottom);
        bf.setTextIndent(p.first);
        if (first)
            c.setBlockFormat(bf);
        else
            c.insertBlock(bf);
        first = false;
        c.insertText(p.text);
    }
    auto back = roundTrip(doc);
    ASSERT_EQ(back->blockCount(), int(std::size(paras)));
    QTextBlock b = back->begin();
    for (const Para& p : paras) {
        SCOPED_TRACE(p.text.toStdString());
        QTextBlockFormat bf = b.blockFormat();
        EXPECT_EQ(b.text(), p.text);
        EXPECT_EQ(bf.alignment() & Qt::AlignHorizontal_Mask, p.align & Qt::AlignHorizontal_Mask);
        EXPECT_EQ(bf.indent(), p.indent);
        EXPECT_DOUBLE_EQ(bf.leftMargin(), p.left);
        EXPECT_DOUBLE_EQ(bf.topMargin(), p.top);
        EXPECT_DOUBLE_EQ(bf.bottomMargin(), p.bottom);
        EXPECT_DOUBLE_EQ(bf.textIndent(), p.first);
        b = b.next();
    }
}

TEST(Rtf, EmptyAndTrailingEmptyParagraphsAreKept) {
    // The lines are joined by newlines, so {"a", "", ""} becomes "a\n\n", which is three blocks
    // with the last two empty. These cases fix how the end of a file is understood: closing the
    // last paragraph must not add an empty one, and an empty one that was there must not be lost.
    const std::vector<QStringList> docs = {{""}, {"a"}, {"a", ""}, {"a", "", ""}, {"", "b"}, {"", ""}};
    for (const QStringList& lines : docs) {
        QTextDocument doc;
        doc.setPlainText(lines.join('\n'));
        auto back = roundTrip(doc);
        EXPECT_EQ(back->toPlainText(), lines.join('\n')) << lines.join('|').toStdString();
        // The count also covers {""}, where a document with no text still has one block.
        EXPECT_EQ(back->blockCount(), lines.size()) << lines.join('|').toStdString();
    }
}

TEST(Rtf, ListsComeBackAsListsOfTheirKind) {
    for (auto style : {QTextListFormat::ListDisc, QTextListFormat::ListDecimal, QTextListFormat::ListLowerAlpha,
                       QTextListFormat::ListUpperRoman}) {
        QTextDocument doc;
        QTextCursor c(&doc);
        c.insertText("before");
        c.insertBlock();
        QTextListFormat lf;
        lf.setStyle(style);
        // createList() makes the current block the first item. The insertBlock() calls without a
        // format copy the block format, list membership included, so "two" and "three" join the
        // same list.
        c.createList(lf);
        c.insertText("one");
        c.insertBlock();
        c.insertText("two");
        c.insertBlock();
        c.insertText("three");
        // An empty block format belongs to no list, so "after" stands outside. Without the
        // argument it would become a fourth item.
        c.insertBlock(QTextBlockFormat());
        c.insertText("after");
        auto back = roundTrip(doc);
        ASSERT_EQ(back->blockCount(), 5) << style;
        QTextBlock b = back->begin();
        EXPECT_EQ(b.textList(), nullptr);
        b = b.next();
        QTextList* list = b.textList();
        ASSERT_NE(list, nullptr) << style;
        EXPECT_EQ(list->format().style(), style);
        EXPECT_EQ(list->count(), 3);
        // The pointers are compared because the items must share one list object. A separate list
        // for each item would start the numbering afresh every time.
        EXPECT_EQ(b.next().next().textList(), list);
        EXPECT_EQ(b.next().next().next().textList(), nullptr);
        EXPECT_EQ(back->toPlainText(), "before\none\ntwo\nthree\nafter");
    }
}

TEST(Rtf, PicturesAreEmbeddedAndReadBackAtTheirSize) {
    // The image has 12 by 8 pixels but is shown at 24 by 16, so the checks below can tell the
    // pixel size from the display size.
    QImage img(12, 8, QImage::Format_RGB32);
    img.fill(QColor(10, 120, 200));
    QTextDocument doc;
    // The image format holds a name and a size but no pixels; those are found among the document's
    // resources under this URL.
    doc.addResource(QTextDocument::ImageResource, QUrl("pic.png"), img);
    QTextCursor c(&doc);
    c.insertText("see ");
    QTextImageFormat f;
    f.setName("pic.png");
    f.setWidth(24);
    f.setHeight(16);
    c.insertImage(f);
    c.insertText(" here");
    QByteArray rtf = WriteRtf(doc);
    EXPECT_TRUE(rtf.contains("\\pngblip"));
    auto back = read(rtf);
    // A picture takes up one character in the text, the object replacement character.
    EXPECT_EQ(back->toPlainText(), QString("see ") + QChar(QChar::ObjectReplacementCharacter) + " here");
    QTextCursor at(back.get());
    // "see " fills positions 0 to 3 and the picture is the character at 4, so its format is
    // reported from position 5.
    at.setPosition(5);
    QTextImageFormat g = at.charFormat().toImageFormat();
    ASSERT_TRUE(g.isValid());
    EXPECT_DOUBLE_EQ(g.width(), 24);
    EXPECT_DOUBLE_EQ(g.height(), 16);
    // The picture is looked up under the name found in the format read back, so the test does not
    // depend on how the reader names pictures.
    QImage got = back->resource(QTextDocument::ImageResource, QUrl(g.name())).value<QImage>();
    ASSERT_FALSE(got.isNull());
    // The pixels must come back at 12 by 8, not scaled to the display size.
    EXPECT_EQ(got.size(), img.size());
    EXPECT_EQ(got.pixelColor(3, 3), QColor(10, 120, 200));
}

// The shapes of rich text that simple word-processor documents take.
TEST(Rtf, ReadsTheRichTextOfCommonWordProcessors) {
    // The whole plain text is compared for each case, so anything that leaks from a font table, a
    // style sheet, document information or other skipped groups shows up there. The check function
    // then looks at formats and lists.
    struct Case {
        const char* what;
        QByteArray rtf;
        QString text;
        std::function<void(const QTextDocument&)> check;
    } cases[] = {
        {"WordPad",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}"
         "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
         "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
         "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Plain \\b bold\\b0  and \\cf1 red\\cf0 .\\par\r\n"
         "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720\\sa200 "
         "first\\par\r\n{\\pntext\\f1\\'B7\\tab}second\\par\r\n\\pard\\qc caf\\'e9 \\'80\\par\r\n}\r\n",
         "Plain bold and red.\nfirst\nsecond\ncaf\u00e9 \u20ac",
         [](const QTextDocument& d) {
             EXPECT_EQ(formatOf(d, "bold").fontWeight(), QFont::Bold);
             EXPECT_NE(formatOf(d, "and").fontWeight(), QFont::Bold);
             EXPECT_EQ(formatOf(d, "red").foreground().color(), QColor(255, 0, 0));
             // "\\cf0" selects the empty entry before the first semicolon of the colour table,
             // which means the automatic colour. The result must have no brush at all, not a black
             // one.
             EXPECT_EQ(formatOf(d, ".").foreground().style(), Qt::NoBrush);
             EXPECT_EQ(family(formatOf(d, "Plain")), "Calibri");
             // "\\fs" counts half points, so "\\fs22" is 11 points.
             EXPECT_EQ(formatOf(d, "Plain").fontPointSize(), 11);
             // Block 0 is the "Plain" line, and blocks 1 and 2 are the bulleted ones. The bullet
             // inside "\\pntext" is a ready-made label for readers without list support, so it
             // must stay out of the text.
             QTextBlock first = d.findBlockByNumber(1);
             ASSERT_NE(first.textList(), nullptr);
             EXPECT_EQ(first.textList()->format().style(), QTextListFormat::ListDisc);
             // No "\\pard" comes between the two items, so the second inherits the paragraph
             // settings, and with them the list, of the first.
             EXPECT_EQ(first.next().textList(), first.textList());
             // The final "\\par" closes the centred paragraph without opening another, so that
             // paragraph is the last block.
             EXPECT_EQ(d.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
         }},
        {"Word",
         "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff31507\\deff0\\stshfdbch31505\\deflang1033"
         "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
         "{\\f3\\fbidi \\froman\\fcharset2\\fprq2{\\*\\panose 05050102010706020507}Symbol;}"
         "{\\f37\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020f0502020204030204}Calibri;}}"
         "{\\colortbl;\\red0\\green0\\blue0;\\red5\\green99\\blue193;}"
         "{\\*\\defchp \\f31506\\fs22 }{\\stylesheet{\\ql \\li0\\ri0\\sa160\\f37\\fs22 \\snext0 Normal;}"
         "{\\*\\cs10 \\additive \\ssemihidden Default Paragraph Font;}}"
         "{\\*\\listtable{\\list\\listtemplateid-1\\listhybrid{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc0"
         "\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc4"
         "{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}}{\\listname ;}\\listid1001}"
         "{\\list\\listtemplateid-2{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}"
         "\\f3\\fi-360\\li720}{\\listname ;}\\listid1002}}"
         "{\\*\\listoverridetable{\\listoverride\\listid1001\\listoverridecount0\\ls1}"
         "{\\listoverride\\listid1002\\listoverridecount0\\ls2}}"
         "{\\info{\\title Report}{\\author someone}{\\creatim\\yr2024\\mo3\\dy1}}"
         "{\\*\\xmlnstbl {\\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}"
         "\\paperw11906\\paperh16838\\margl1440\\sectd {\\*\\pnseclvl1\\pnucrm\\pnstart1\\pnindent720\\pnhang"
         "{\\pntxta .}}\r\n\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sa160\\rtlch\\fcs1 \\af31507\\afs22 \\ltrch"
         "\\fcs0 \\f37\\fs22\\lang1033 {\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\i Stra\\u223\\'dfe}"
         "{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0  \\u8212\\'97 see }{\\field{\\*\\fldinst {\\rtlch\\fcs1 "
         "\\af31507 \\ltrch\\fcs0  HYPERLINK \"https://example.org/\" }}{\\fldrslt {\\rtlch\\fcs1 \\af31507 "
         "\\ltrch\\fcs0 \\cs15\\ul\\cf2 the site}}}{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\par }"
         "\\pard\\plain \\ltrpar\\ql \\fi-360\\li720\\ls1\\f37\\fs22 {\\listtext\\pard\\plain\\f37 1.\\tab}"
         "numbered\\par {\\listtext\\pard\\plain\\f37 2.\\tab}again\\par "
         "\\pard\\plain \\ltrpar\\ql \\fi-360\\li720\\ls2\\f37\\fs22 {\\listtext\\pard\\plain\\f3 \\'b7\\tab}"
         "dotted\\par \\pard\\plain \\f37\\fs22 {\\*\\themedata 504b0304140006000800}"
         "{\\*\\datastore 0105000002000000}\\par }",
         "Stra\u00dfe \u2014 see the site\nnumbered\nagain\ndotted\n",
         [](const QTextDocument& d) {
             EXPECT_TRUE(formatOf(d, "Stra").fontItalic());
             // The entry for "\\f37" has a "\\*\\panose" group before the name, and its digits
             // must not become part of the family. The "\\af31507" beside it must not replace the
             // font chosen by "\\f37".
             EXPECT_EQ(family(formatOf(d, "Stra")), "Calibri");
             // The address comes from the "\\fldinst" group, and the visible text with its formats
             // from "\\fldrslt". The instruction itself must not appear in the text.
             QTextCharFormat link = formatOf(d, "the site");
             EXPECT_TRUE(link.isAnchor());
             EXPECT_EQ(link.anchorHref(), "https://example.org/");
             EXPECT_TRUE(link.fontUnderline());
             // Colour entries count from 0, with the empty one first: 1 is black and 2 is (5, 99,
             // 193), which "\\cf2" selects.
             EXPECT_EQ(link.foreground().color(), QColor(5, 99, 193));
             EXPECT_FALSE(formatOf(d, "see").isAnchor());
             QTextBlock numbered = d.findBlockByNumber(1);
             ASSERT_NE(numbered.textList(), nullptr);
             // "\\ls1" leads through the override table to list id 1001, whose first level has
             // "\\levelnfc0", decimal. The second level of that list, "\\levelnfc4", must not
             // decide the style.
             EXPECT_EQ(numbered.textList()->format().style(), QTextListFormat::ListDecimal);
             EXPECT_EQ(numbered.next().textList(), numbered.textList());
             QTextBlock dotted = d.findBlockByNumber(3);
             ASSERT_NE(dotted.textList(), nullptr);
             // "\\ls2" leads to list id 1002 and "\\levelnfc23", a bullet. The list must be chosen
             // by number, as both kinds of paragraph have the same indents.
             EXPECT_EQ(dotted.textList()->format().style(), QTextListFormat::ListDisc);
         }},
        {"LibreOffice",
         "{\\rtf1\\ansi\\deff4\\adeflang1025\n{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}"
         "{\\f4\\froman\\fprq2\\fcharset0 Liberation Serif{\\*\\falt Times New Roman};}}\n"
         "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red255\\green255\\blue0;}\n"
         "{\\stylesheet{\\s0\\snext0\\ql\\widctlpar\\hyphpar0\\ltrpar\\cf0\\kerning1\\dbch\\af8\\langfe2052"
         "\\dbch\\af9\\afs24\\alang1081\\loch\\f3\\hich\\af3\\fs24\\lang1033 Normal;}}\n"
         "{\\*\\generator LibreOffice/7.4.7.2$Linux_X86_64 LibreOffice_project/40$Build-2}"
         "{\\info{\\creatim\\yr2024\\mo5\\dy2\\hr10\\min3}{\\revtim\\yr0\\mo0\\dy0\\hr0\\min0}}"
         "\\deftab709\n\\hyphauto1\\viewscale100\n{\\*\\pgdsctbl\n{\\pgdsc0\\pgdscuse451\\pgwsxn11906"
         "\\pghsxn16838\\marglsxn1134\\margrsxn1134\\margtsxn1134\\margbsxn1134\\pgdscnxt0 Default Page Style;}}\n"
         "\\formshade\\paperh16838\\paperw11906\\margl1134\\margr1134\\margt1134\\margb1134\\sectd\\sbknone"
         "\\pgndec\\sftnnar\\saftnnrlc\\sectunlocked1\\pgwsxn11906\\pghsxn16838\\marglsxn1134\\margrsxn1134"
         "\\margtsxn1134\\margbsxn1134\\ftnbj\\ftnstart1\\ftnrstcont\\ftnnar\\aenddoc\\aftnrstcont"
         "\\aftnstart1\\aftnnrlc\n{\\*\\ftnsep\\chftnsep}\\pgndec\\pard\\plain \\s0\\ql\\widctlpar\\hyphpar0"
         "\\ltrpar\\cf0\\kerning1\\dbch\\af8\\langfe2052\\dbch\\af9\\afs24\\alang1081\\loch\\f4\\hich\\af4"
         "\\fs24\\lang1033{\\cf2\\loch Blue} {\\highlight3\\loch marked} {\\strike\\loch gone} x{\\super\\loch 2}"
         "\n\\par \\pard\\plain \\s0\\qr\\widctlpar{\\fs36\\b\\loch Big}\n\\par }",
         "Blue marked gone x2\nBig",
         [](const QTextDocument& d) {
             EXPECT_EQ(formatOf(d, "Blue").foreground().color(), QColor(0, 0, 255));
             // "\\highlight" uses the same colour table as "\\cf", so 3 is the yellow entry after
             // black and blue.
             EXPECT_EQ(formatOf(d, "marked").background().color(), QColor(255, 255, 0));
             EXPECT_TRUE(formatOf(d, "gone").fontStrikeOut());
             EXPECT_EQ(formatOf(d, "2").verticalAlignment(), QTextCharFormat::AlignSuperScript);
             // "\\af8", "\\af9" and "\\af4" also appear in this paragraph, but "\\f4" decides the
             // family. The "\\*\\falt" group inside its table entry must not be added to the name.
             EXPECT_EQ(family(formatOf(d, "Blue")), "Liberation Serif");
             EXPECT_EQ(formatOf(d, "Big").fontPointSize(), 18);
             EXPECT_EQ(formatOf(d, "Big").fontWeight(), QFont::Bold);
             EXPECT_EQ(d.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = read(c.rtf);
        EXPECT_EQ(doc->toPlainText(), c.text);
        c.check(*doc);
    }
}

TEST(Rtf, UnicodeFallbacksAreSkippedByTheCountInForce) {
    struct Case {
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"{\\rtf1 a\\u8364?b}", QString::fromUtf8("a\u20acb")},
        {"{\\rtf1\\uc2 a\\u8364\\'80\\'80b}", QString::fromUtf8("a\u20acb")},
        {"{\\rtf1\\uc0 a\\u8364 b}", QString::fromUtf8("a\u20acb")},
        {"{\\rtf1 a{\\uc3\\u8364 xyz}b\\u-3913 ?}", QString::fromUtf8("a\u20acb\uf0b7")},
        {"{\\rtf1 a\\u8364{}b}", QString::fromUtf8("a\u20acb")},  // a group ends the fallback
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.rtf)->toPlainText(), c.text) << c.rtf.toStdString();
}

TEST(Rtf, OtherCodePagesFollowTheDocumentAndFontCharacterSets) {
    if (!QStringDecoder("windows-1251").isValid()) GTEST_SKIP() << "this Qt has no windows-1251 decoder";
    // "Mir" in Cyrillic, once by the document's code page, once by a font's character set
    EXPECT_EQ(read("{\\rtf1\\ansi\\ansicpg1251 \\'cc\\'e8\\'f0}")->toPlainText(),
              QString::fromUtf8("\u041c\u0438\u0440"));
    EXPECT_EQ(read("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial CYR;}}"
                   "\\f0 \\'e9 {\\f1 \\'cc\\'e8\\'f0}}")
                  ->toPlainText(),
              QString::fromUtf8("\u00e9 \u041c\u0438\u0440"));
}

TEST(Rtf, DamagedOrForeignInputIsHandled) {
    // Input that does not open as RTF is refused with an exception, and so is empty input, so
    // neither can be mistaken for an empty document.
    EXPECT_THROW(read("plain text, not rich text"), vek::EvekException);
    EXPECT_THROW(read(""), vek::EvekException);
    // The end of the input closes any group still open, and the text read so far is kept.
    EXPECT_EQ(read("{\\rtf1 unterminated \\b bold")->toPlainText(), "unterminated bold");
    // The brace that closes the outermost group ends the document, so what follows it is ignored.
    EXPECT_EQ(read("{\\rtf1 one}} two")->toPlainText(), "one");
    // "\\*" marks a destination that a reader may skip if it does not know it. The skip has to
    // count nested braces, or " hidden" would go but the text after the inner group would come
    // through.
    EXPECT_EQ(read("{\\rtf1 a{\\*\\unknowndest hidden {nested}}b}")->toPlainText(), "ab");
    // A picture in a format that is not taken over leaves nothing behind, neither a placeholder
    // character nor its hex digits.
    EXPECT_EQ(read("{\\rtf1 a{\\pict\\wmetafile8\\picw10 0102}b}")->toPlainText(), "ab");
    EXPECT_EQ(read("{\\rtf1 a{\\*\\shppict{\\pict\\pngblip\\bin3 {}}}b\\'zz}")->toPlainText(), "ab");
    // A table is flattened to text: each "\\cell" becomes a tab and "\\row" ends the paragraph, so
    // two cells give "x\ty\t". The cell positions add nothing.
    EXPECT_EQ(read("{\\rtf1 row{\\trowd\\cellx100\\cellx200 x\\cell y\\cell\\row}end}")->toPlainText(),
              "rowx\ty\t\nend");
}

TEST(Rtf, EveryTruncationOfAWrittenFileReadsWithoutHarm) {
    // The document mixes a link, a colour, escaped characters, a picture and a list, so that cuts
    // of the written file fall inside many different constructs.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f;
    f.setForeground(Qt::blue);
    f.setAnchor(true);
    f.setAnchorHref("https://example.org/");
    c.insertText(QString::fromUtf8("caf\u00e9 \u03b1 {x} "), f);
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    doc.addResource(QTextDocument::ImageResource, QUrl("p.png"), img);
    QTextImageFormat pic;
    pic.setName("p.png");
    c.insertImage(pic);
    QTextListFormat lf;
    lf.setStyle(QTextListFormat::ListDecimal);
    c.insertBlock();
    c.createList(lf);
    c.insertText("item");
    const QByteArray full = WriteRtf(doc);
    // The first cut has 5 bytes, which is just "{\\rtf". Anything shorter would be foreign input,
    // for which an exception is expected.
    for (int n = 5; n <= full.size(); ++n) {
        QTextDocument out;
        EXPECT_NO_THROW(ReadRtf(full.left(n), out)) << n;
    }
    // The uncut file must still give the whole text, since the loop alone would also pass with a
    // reader that drops everything.
    QTextDocument out;
    ReadRtf(full, out);
    EXPECT_EQ(out.toPlainText(), doc.toPlainText());
}

TEST(Rtf, WrittenFileDeclaresItselfAndItsTables) {
    QTextDocument doc;
    // "\\deff0" points to font 0, so the document's default font is expected in that entry of the
    // font table.
    doc.setDefaultFont(QFont("Courier New", 10));
    QTextCursor c(&doc);
    QTextCharFormat f;
    f.setForeground(Qt::red);
    c.insertText("x", f);
    QByteArray rtf = WriteRtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
    EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0\\fnil\\fcharset0 Courier New;}"));
    // The lone semicolon keeps entry 0 for the automatic colour, so red becomes entry 1.
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red255\\green0\\blue0;}"));
    EXPECT_TRUE(rtf.trimmed().endsWith('}'));
    // Plain counting works because the text "x" has no braces; escaped ones would be counted as
    // well.
    EXPECT_EQ(rtf.count('{'), rtf.count('}'));
}

}  // namespace
