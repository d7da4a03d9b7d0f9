/*
 * Turns a QTextDocument into a single RTF byte string. The body is built first, block by block,
 * and each new font or colour it meets is appended to a table and referred to by its position
 * there. Only then is the header put together, because it has to list the finished tables ahead of
 * the text that uses them. Text, link addresses and font names go through one escaping routine,
 * and pixel measures are converted to twips on the way out.
 */
#include "RtfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <vector>

#include "Cp1252.h"

namespace vek::ui {

namespace {

constexpr int kTwipsPerPixel = 15;  // at 96 pixels per inch

class Writer {
public:
    explicit Writer(const QTextDocument& doc) : doc_(doc) {}

    QByteArray run() {
        fontIndex(doc_.defaultFont().family());  // \f0 is the default font
        QByteArray body = writeBody();
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < int(fonts_.size()); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + escape(fonts_[i]) + ";}";
        out += "}\n{\\colortbl ;";
        for (const QColor& c : colours_)
            out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                   QByteArray::number(c.blue()) + ";";
        out += "}\n{\\*\\generator vekWarp " VEK_VERSION ";}\\viewkind4\n";
        out += body;
        out += "}\n";
        return out;
    }

private:
    // Looks in the family list first, then in the single family property, and falls back to the
    // document's default font when the format names neither.
    static QString familyOf(const QTextCharFormat& f, const QTextDocument& doc) {
        QVariant fams = f.property(QTextFormat::FontFamilies);
        if (fams.isValid()) {
            QStringList list = fams.toStringList();
            if (!list.isEmpty() && !list.front().isEmpty()) return list.front();
        }
        QString fam = f.stringProperty(QTextFormat::FontFamily);
        return fam.isEmpty() ? doc.defaultFont().family() : fam;
    }

    int fontIndex(const QString& family) {
        for (int i = 0; i < int(fonts_.size()); ++i)
            if (fonts_[i] == family) return i;
        fonts_.push_back(family);
        return int(fonts_.size()) - 1;
    }

    // Colour table index (1-based: entry 0 is "auto").
    int colourIndex(const QColor& c) {
        // rgb() leaves out alpha, so colours that differ only in opacity share one entry. The
        // first colour stored gets index 1, the second index 2.
        for (int i = 0; i < int(colours_.size()); ++i)
            if (colours_[i].rgb() == c.rgb()) return i + 1;
        colours_.push_back(c);
        return int(colours_.size());
    }

    static QByteArray escape(const QString& s) {
        QByteArray out;
        for (QChar c : s) {
            char16_t u = c.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u == '\t') {
                // The space ends the control word and is not shown. Without it a following letter
                // would be read as part of the word, "\tab" and "x" becoming "\tabx".
                out += "\\tab ";
            } else if (u == QChar::LineSeparator || u == '\n') {
                out += "\\line ";
            } else if (u == 0x00A0) {
                out += "\\~";
            } else if (u < 0x20) {
                // other control characters have no place in the text
            } else if (u < 0x80) {
                out += char(u);
            } else if (int b = UnicodeToCp1252(c); b >= 0) {
                out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
            } else {
                out += "\\u" + QByteArray::number(int(static_cast<int16_t>(u))) + "?";
            }
        }
        return out;
    }

    static int twips(double px) { return qRound(px * kTwipsPerPixel); }

    // Writes the settings that open a paragraph. \pard first drops what the previous paragraph
    // set, which is why values of zero and left alignment can be left out below.
    QByteArray paragraph(const QTextBlock& b) {
        QTextBlockFormat bf = b.blockFormat();
        QByteArray out = "\\pard";
        Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            out += "\\qc";
        else if (a & Qt::AlignRight)
            out += "\\qr";
        else if (a & Qt::AlignJustify)
            out += "\\qj";
        // Block indent counts steps of the document's indent width: one step of 40 pixels with no
        // margin gives 40 * 15 = 600, written as \li600.
        double left = bf.leftMargin() + bf.indent() * doc_.indentWidth();
        double first = bf.textIndent();
        if (QTextList* list = b.textList()) {
            QTextListFormat lf = list->format();
            left += lf.indent() * doc_.indentWidth();
            // Replaces the block's own text indent with a hanging one, so the marker stands left
            // of the item's text: -18 * 15 gives \fi-270.
            first = -18;
            out += listDefinition(lf.style(), list->itemNumber(b));
        }
        if (int v = twips(left)) out += "\\li" + QByteArray::number(v);
        if (int v = twips(bf.rightMargin())) out += "\\ri" + QByteArray::number(v);
        if (int v = twips(first)) out += "\\fi" + QByteArray::number(v);
        if (int v = twips(bf.topMargin())) out += "\\sb" + QByteArray::number(v);
        if (int v = twips(bf.bottomMargin())) out += "\\sa" + QByteArray::number(v);
        // Resets the character formatting too, so that each fragment's properties start from a
        // known state.
        out += "\\plain ";
        return out;
    }

    // The list marker in the old \pn form, which word processors still read.
    static QByteArray listDefinition(QTextListFormat::Style style, int item) {
        const char* level = "\\pnlvlbody\\pndec";
        // item counts from 0, so the first entry is marked "1.".
        QByteArray marker = QByteArray::number(item + 1) + ".";
        switch (style) {
            case QTextListFormat::ListDisc:
            case QTextListFormat::ListCircle:
            case QTextListFormat::ListSquare:
                return "{\\pntext\\bullet\\tab}{\\*\\pn\\pnlvlblt\\pnindent360{\\pntxtb\\bullet}}";
            case QTextListFormat::ListLowerAlpha:
                level = "\\pnlvlbody\\pnlcltr";
                // Letters start again after 26 items: item 2 gives "c.", item 25 "z." and item 26
                // "a." once more.
                marker = QByteArray(1, char('a' + item % 26)) + ".";
                break;
            case QTextListFormat::ListUpperAlpha:
                level = "\\pnlvlbody\\pnucltr";
                marker = QByteArray(1, char('A' + item % 26)) + ".";
                break;
            case QTextListFormat::ListLowerRoman: level = "\\pnlvlbody\\pnlcrm"; break;
            case QTextListFormat::ListUpperRoman: level = "\\pnlvlbody\\pnucrm"; break;
            default: break;
        }
        // The \pntext group carries the marker as ordinary text for readers that ignore automatic
        // numbering; the \*\pn group describes the numbering itself.
        return "{\\pntext " + marker + "\\tab}{\\*\\pn" + level + "\\pnstart1\\pnindent360{\\pntxta .}}";
    }

    QByteArray charProps(const QTextCharFormat& f) {
        QByteArray out;
        out += "\\f" + QByteArray::number(fontIndex(familyOf(f, doc_)));
        double pt = f.fontPointSize() > 0 ? f.fontPointSize() : doc_.defaultFont().pointSizeF();
        // \fs counts half points, so 10.5 points become \fs21.
        out += "\\fs" + QByteArray::number(qRound(pt * 2));
        if (f.fontWeight() >= QFont::DemiBold) out += "\\b";
        if (f.fontItalic()) out += "\\i";
        if (f.fontUnderline()) out += "\\ul";
        if (f.fontStrikeOut()) out += "\\strike";
        if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) out += "\\sub";
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) out += "\\super";
        // An unset brush writes no colour at all, which leaves the reader's automatic colour in
        // force and adds nothing to the table.
        if (f.foreground().style() != Qt::NoBrush)
            out += "\\cf" + QByteArray::number(colourIndex(f.foreground().color()));
        if (f.background().style() != Qt::NoBrush)
            out += "\\highlight" + QByteArray::number(colourIndex(f.background().color()));
        // The closing space separates the last control word from the text; after \fs20 a text
        // beginning with "5" would otherwise read as \fs205.
        return out + ' ';
    }

    // Looks for the image in the document's resources, as QImage and then as QPixmap, and last as
    // a file of that name. If none yields an image the result is empty and the surrounding text is
    // still written.
    QByteArray picture(const QTextImageFormat& f) {
        QVariant res = doc_.resource(QTextDocument::ImageResource, QUrl(f.name()));
        QImage img = res.value<QImage>();
        if (img.isNull()) img = res.value<QPixmap>().toImage();
        if (img.isNull()) img.load(f.name());
        if (img.isNull()) return {};
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        // The size set in the document wins over the image's own. \picw and \pich keep the real
        // pixel count, while the goal values give the display size in twips: 100 pixels become
        // 1500.
        double w = f.width() > 0 ? f.width() : img.width();
        double h = f.height() > 0 ? f.height() : img.height();
        QByteArray out = "{\\pict\\pngblip\\picw" + QByteArray::number(img.width()) + "\\pich" +
                         QByteArray::number(img.height()) + "\\picwgoal" + QByteArray::number(twips(w)) + "\\pichgoal" +
                         QByteArray::number(twips(h)) + "\n";
        QByteArray hex = png.toHex();
        // Breaks the hex into lines of 128 digits, 64 bytes each; readers skip line breaks inside
        // picture data.
        for (int i = 0; i < hex.size(); i += 128) out += hex.mid(i, 128) + '\n';
        return out + "}";
    }

    QByteArray fragment(const QTextFragment& frag) {
        QTextCharFormat f = frag.charFormat();
        if (f.isImageFormat()) {
            QByteArray out;
            // Equal images side by side are merged into one fragment with one placeholder
            // character each, so the picture is repeated once per character.
            for (int i = 0; i < frag.text().size(); ++i) out += picture(f.toImageFormat());
            return out;
        }
        // The braces confine the character properties to this fragment, so nothing has to be
        // switched off afterwards.
        return "{" + charProps(f) + escape(frag.text()) + "}";
    }

    QByteArray writeBody() {
        QByteArray out;
        const int last = doc_.blockCount() - 1;
        int index = 0;
        for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next(), ++index) {
            out += paragraph(b);
            QString href;
            QByteArray link;
            // Writes the collected link as one field and empties the buffers. With no link pending
            // it does nothing, so it can be called at every change.
            auto closeLink = [&] {
                if (href.isEmpty()) return;
                out += "{\\field{\\*\\fldinst{HYPERLINK \"" + escape(href) + "\"}}{\\fldrslt" + link + "}}";
                href.clear();
                link.clear();
            };
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                QTextFragment frag = it.fragment();
                QTextCharFormat f = frag.charFormat();
                QString h = f.isAnchor() ? f.anchorHref() : QString();
                // Neighbouring fragments with the same address stay in one link even if their
                // formatting differs. The pending link must be written before anything else is
                // appended to out, or the text order would change.
                if (h != href) closeLink();
                if (h.isEmpty()) {
                    out += fragment(frag);
                } else {
                    href = h;
                    link += fragment(frag);
                }
            }
            // A link that reaches the end of the block is closed here, so a field never spans two
            // paragraphs.
            closeLink();
            // The last paragraph is left open unless it is empty, so that a
            // reader's rule "a final open paragraph counts when not empty"
            // gives back exactly these blocks.
            if (index < last || b.text().isEmpty()) out += "\\par";
            out += '\n';
        }
        return out;
    }

    const QTextDocument& doc_;
    // A font's position is its \f number, already used in the body, so entries may only be
    // appended.
    std::vector<QString> fonts_;
    std::vector<QColor> colours_;
};

}  // namespace

QByteArray WriteRtf(const QTextDocument& doc) { return Writer(doc).run(); }

}  // namespace vek::ui
