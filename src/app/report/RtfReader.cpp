/*
 * Reads rich text into a QTextDocument in one pass over the bytes. Braces push and pop a Group
 * holding the current formatting and destination, backslashes lead through controlWord to
 * handleWord, and other bytes go to textByte. Document text collects in pending_, is decoded into
 * formatted runs_, and becomes a block when finishParagraph is called. Fonts, colours and list
 * formats are looked up while the text is read, so their tables have to come before the text that
 * uses them. Pending bytes must be flushed before the state they were read under changes.
 */
#include "RtfReader.h"

#include <QImage>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Cp1252.h"
#include "core/EvekException.h"

namespace vek::ui {

namespace {

// A twip is 1/1440 inch and a pixel here 1/96 inch, so 1440 / 96 = 15. An indent of 720 twips
// becomes 48 pixels.
constexpr double kTwipsPerPixel = 15.0;

// Says what the bytes and control words of a group mean. A nested group inherits it, so everything
// inside a skipped group is skipped too.
enum class Dest { Text, Skip, FontTable, ColourTable, FieldInst, Picture, ListNumbering, ListTable, ListOverrides };

// Character formatting, held by value in each group so that a closing brace restores the earlier
// state by popping.
struct CharState {
    int font = -1;  // -1: the \deff font
    // Font size in half points: 24 is 12 pt.
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false;
    QTextCharFormat::VerticalAlignment valign = QTextCharFormat::AlignNormal;
    int fg = 0, bg = 0;  // colour table indices; 0 = automatic
    bool hidden = false;
    QString href;
};

// Paragraph formatting, applied when the paragraph ends rather than when it starts. An empty list
// means an ordinary paragraph.
struct ParaState {
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0, right = 0, first = 0, before = 0, after = 0;  // twips
    std::optional<QTextListFormat::Style> list;
};

struct Group {
    CharState ch;
    ParaState para;
    Dest dest = Dest::Text;
    int ucSkip = 1;
    // Marks the one group that \field opened. Copies made for nested groups clear it, so that
    // their closing braces do not discard the field's instruction.
    bool fieldGroup = false;
};

struct FontEntry {
    QString name;
    int charset = 0;
};

// A stretch of text with one format. A picture is a run of its own, with an image format.
struct Run {
    QString text;
    QTextCharFormat format;
};

// Picture data arrives as hex digits or as raw \bin bytes. The goal sizes are in twips, with 0 for
// not given, and the scales are in percent.
struct Picture {
    QByteArray hex, binary;
    bool supported = false;
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
};

// Maps an RTF number format to a list style; formats without a counterpart here are numbered in
// decimal. The value 255, no numbering, is handled by the caller.
QTextListFormat::Style styleForNfc(int nfc) {
    switch (nfc) {
        case 1: return QTextListFormat::ListUpperRoman;
        case 2: return QTextListFormat::ListLowerRoman;
        case 3: return QTextListFormat::ListUpperAlpha;
        case 4: return QTextListFormat::ListLowerAlpha;
        case 23: return QTextListFormat::ListDisc;
        default: return QTextListFormat::ListDecimal;
    }
}

// Windows code page of an RTF font character set.
int codePageForCharset(int charset) {
    // 0 means that the character set does not decide, and decode then keeps the code page of the
    // document.
    switch (charset) {
        case 128: return 932;
        case 129: return 949;
        case 134: return 936;
        case 136: return 950;
        case 161: return 1253;
        case 162: return 1254;
        case 177: return 1255;
        case 178: return 1256;
        case 186: return 1257;
        case 204: return 1251;
        case 222: return 874;
        case 238: return 1250;
        default: return 0;
    }
}

// Holds the state of one read. The position and the tables are not reset by run, so a Reader
// serves for one document.
class Reader {
public:
    Reader(const QByteArray& data, QTextDocument& doc) : in_(data), doc_(doc), cursor_(&doc) {}

    void run() {
        // Checked before the document is cleared, so a file that is not rich text leaves its old
        // contents in place.
        if (!in_.startsWith("{\\rtf")) throw EvekException("Not a rich text file");
        doc_.clear();
        cursor_ = QTextCursor(&doc_);
        // A base group below the document's own. endGroup does not pop the last element, so top()
        // stays valid even with surplus closing braces.
        stack_.push_back(Group{});
        while (pos_ < in_.size()) {
            char c = in_[pos_++];
            if (c == '{') {
                flushBytes();
                skipChars_ = 0;
                // The new group starts as a copy of the enclosing one; what changes inside it is
                // lost again when it is popped.
                Group g = stack_.back();
                g.fieldGroup = false;
                stack_.push_back(g);
            } else if (c == '}') {
                endGroup();
            } else if (c == '\\') {
                controlWord();
            } else if (c == '\r' || c == '\n') {
                // line breaks in the file carry no meaning
            } else {
                textByte(static_cast<unsigned char>(c));
            }
        }
        flushBytes();
        // Text after the last \par still has to become a paragraph.
        if (!runs_.empty()) finishParagraph(false);
        if (!anyBlock_) cursor_.setBlockFormat(QTextBlockFormat());
    }

private:
    Group& top() { return stack_.back(); }

    void endGroup() {
        // Has to precede the pop: decode and charFormat take the font and the format from the top
        // group.
        flushBytes();
        skipChars_ = 0;
        if (stack_.size() <= 1) {
            pos_ = in_.size();  // the closing brace of the document
            return;
        }
        Group g = stack_.back();
        stack_.pop_back();
        // Nested groups share the picture destination, so the picture is complete only when the
        // group below has another one. The same test ends the font table.
        if (g.dest == Dest::Picture && top().dest != Dest::Picture) finishPicture();
        if (g.dest == Dest::FontTable && top().dest != Dest::FontTable) endFontEntry();
        // The instruction and the result are sibling groups inside the field, so the text of the
        // first is kept until the field itself closes.
        if (g.fieldGroup) fieldInst_.clear();
    }

    // --- bytes of text -------------------------------------------------
    void textByte(unsigned char b) {
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        switch (top().dest) {
            case Dest::FontTable:
                if (b == ';')
                    endFontEntry();
                else
                    fontName_ += Cp1252ToUnicode(b);
                return;
            case Dest::ColourTable:
                if (b == ';') {
                    // A semicolon with no components before it is stored as "automatic". The table
                    // ";\red255\green0\blue0;" gives an empty entry 0 and red as entry 1.
                    // colourSet_ is what tells an explicit black from an empty entry.
                    colours_.push_back(colourSet_ ? std::optional<QColor>(QColor(red_, green_, blue_)) : std::nullopt);
                    red_ = green_ = blue_ = 0;
                    colourSet_ = false;
                }
                return;
            case Dest::Picture: picture_.hex += char(b); return;
            case Dest::FieldInst: fieldInst_ += Cp1252ToUnicode(b); return;
            case Dest::Text:
                if (b == '\t') {
                    // What came before the tab is added first, to keep the order of the text.
                    flushBytes();
                    appendText(QStringLiteral("\t"));
                } else if (b >= 0x20) {
                    // Bytes are gathered instead of converted singly, because in the East Asian
                    // code pages one character can take two of them.
                    pending_ += char(b);
                }
                return;
            default: return;
        }
    }

    // Converts bytes with the code page of the current font, or that of the document if the font's
    // character set names none. Character set 204, for example, selects 1251 and the decoder
    // "windows-1251".
    QString decode(const QByteArray& bytes) {
        int cp = codePage_;
        int font = top().ch.font >= 0 ? top().ch.font : defaultFont_;
        if (auto it = fonts_.find(font); it != fonts_.end()) {
            if (it->second.charset == 2) {  // symbol fonts: the bullet is the one glyph worth keeping
                QString s;
                for (char b : bytes)
                    s += (static_cast<unsigned char>(b) == 0xB7) ? QChar(0x2022) : QChar(static_cast<unsigned char>(b));
                return s;
            }
            if (int fcp = codePageForCharset(it->second.charset)) cp = fcp;
        }
        if (cp != 1252 && cp != 0) {
            QStringDecoder dec(QStringLiteral("windows-%1").arg(cp).toLatin1().constData());
            // Code page 932 is requested under its usual name, Shift_JIS.
            if (cp == 932) dec = QStringDecoder("Shift_JIS");
            if (dec.isValid()) {
                QString s = dec.decode(bytes);
                // If the decoder is unavailable or reports an error, the bytes are read as code
                // page 1252 below, so the text is kept in some form.
                if (!dec.hasError()) return s;
            }
        }
        QString s;
        for (char b : bytes) s += Cp1252ToUnicode(static_cast<unsigned char>(b));
        return s;
    }

    // Call this before changing the font, format or destination, since the pending bytes are
    // interpreted by the top group as it is now.
    void flushBytes() {
        if (pending_.isEmpty()) return;
        QByteArray bytes = pending_;
        pending_.clear();
        appendText(decode(bytes));
    }

    void appendText(QString s) {
        // control characters (from decoders that cannot map a byte, or from
        // \u escapes) have no place in the text; tabs are the one exception
        s.removeIf([](QChar ch) { return ch.unicode() < 0x20 && ch != QLatin1Char('\t'); });
        if (top().dest == Dest::FieldInst) {
            fieldInst_ += s;
            return;
        }
        if (top().dest != Dest::Text || top().ch.hidden || s.isEmpty()) return;
        QTextCharFormat f = charFormat(top().ch);
        // Text with an unchanged format extends the previous run. Image runs are excluded because
        // finishParagraph inserts the picture of such a run and ignores its text.
        if (!runs_.empty() && runs_.back().format == f && !runs_.back().format.isImageFormat())
            runs_.back().text += s;
        else
            runs_.push_back({s, f});
    }

    // Sets just the properties that differ from plain text. Equal states give equal formats, which
    // appendText relies on to merge runs.
    QTextCharFormat charFormat(const CharState& c) const {
        QTextCharFormat f;
        int font = c.font >= 0 ? c.font : defaultFont_;
        if (auto it = fonts_.find(font); it != fonts_.end() && !it->second.name.isEmpty())
            f.setFontFamilies({it->second.name});
        f.setFontPointSize(c.halfPoints / 2.0);
        if (c.bold) f.setFontWeight(QFont::Bold);
        if (c.italic) f.setFontItalic(true);
        if (c.underline) f.setFontUnderline(true);
        if (c.strike) f.setFontStrikeOut(true);
        if (c.valign != QTextCharFormat::AlignNormal) f.setVerticalAlignment(c.valign);
        if (auto col = colour(c.fg)) f.setForeground(*col);
        if (auto col = colour(c.bg)) f.setBackground(*col);
        if (!c.href.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(c.href);
        }
        return f;
    }

    std::optional<QColor> colour(int index) const {
        // Index 0 gives a colour only if the table defines its first entry. Indices outside the
        // table count as automatic.
        if (index <= 0 && (colours_.empty() || !colours_[0])) return std::nullopt;
        if (index < 0 || index >= int(colours_.size())) return std::nullopt;
        return colours_[index];
    }

    // --- paragraphs ----------------------------------------------------
    void finishParagraph(bool more) {
        flushBytes();
        const ParaState& p = top().para;
        QTextBlockFormat bf;
        bf.setAlignment(p.align);
        int left = p.left;
        if (!p.list) {
            // Whole indent steps become indent levels, so that the editor's
            // indent commands keep working on what was read.
            int step = qRound(doc_.indentWidth() * kTwipsPerPixel);
            // With an indent width of 40 pixels a step is 600 twips: 1200 becomes indent level 2
            // with no margin, while 720 is no multiple and becomes a margin of 48 pixels.
            if (step > 0 && left > 0 && left % step == 0) {
                bf.setIndent(left / step);
                left = 0;
            }
            bf.setTextIndent(p.first / kTwipsPerPixel);
        }
        // In a list the indent belongs to the list format, so a margin here would count it twice.
        bf.setLeftMargin(p.list ? 0 : left / kTwipsPerPixel);
        bf.setRightMargin(p.right / kTwipsPerPixel);
        bf.setTopMargin(p.before / kTwipsPerPixel);
        bf.setBottomMargin(p.after / kTwipsPerPixel);
        // A cleared document already has one empty block. The first paragraph takes it over;
        // inserting there would leave a blank line at the top.
        if (anyBlock_)
            cursor_.insertBlock(bf, QTextCharFormat());
        else
            cursor_.setBlockFormat(bf);
        anyBlock_ = true;
        if (p.list) {
            // A list needs at least level 1. With steps of 600 twips, 720 rounds to 1 and 1440 to
            // 2.
            int indent = std::max(1, qRound(p.left / (doc_.indentWidth() * kTwipsPerPixel)));
            // A paragraph joins the current list only if it directly follows that list's last
            // block with the same style and indent; otherwise a new list starts, and its numbering
            // with it.
            if (list_ && list_->format().style() == *p.list && list_->format().indent() == indent &&
                lastListBlock_ == cursor_.block().previous().blockNumber()) {
                list_->add(cursor_.block());
            } else {
                QTextListFormat lf;
                lf.setStyle(*p.list);
                lf.setIndent(indent);
                list_ = cursor_.createList(lf);
            }
            lastListBlock_ = cursor_.block().blockNumber();
        }
        for (const Run& r : runs_) {
            if (r.format.isImageFormat())
                cursor_.insertImage(r.format.toImageFormat());
            else
                cursor_.insertText(r.text, r.format);
        }
        runs_.clear();
        (void)more;
    }

    // --- tables of the header -------------------------------------------
    void endFontEntry() {
        // Entries end at a semicolon, at the next \f or with the table, so this can be called
        // twice for one font. The number is then already -1 and nothing is stored.
        if (fontNumber_ >= 0) {
            FontEntry& e = fonts_[fontNumber_];
            e.name = fontName_.trimmed();
            e.charset = fontCharset_;
        }
        fontNumber_ = -1;
        fontName_.clear();
        fontCharset_ = 0;
    }

    // --- pictures ------------------------------------------------------
    void finishPicture() {
        // Taken out and reset at once, so that an early return leaves no data behind for the next
        // picture.
        Picture pic = std::move(picture_);
        picture_ = Picture{};
        // The picture's group has been popped, so top() is the enclosing one. A picture inside a
        // skipped group, such as the duplicate in \nonshppict, is dropped here.
        if (!pic.supported || top().dest != Dest::Text) return;
        QByteArray data = pic.binary.isEmpty() ? QByteArray::fromHex(pic.hex) : pic.binary;
        QImage img = QImage::fromData(data);
        if (img.isNull()) return;
        // The counter gives each picture its own name, under which the image format finds the
        // resource.
        QString name = QStringLiteral("rtf-picture-%1").arg(++pictureCount_);
        doc_.addResource(QTextDocument::ImageResource, QUrl(name), img);
        QTextImageFormat f;
        f.setName(name);
        // A goal width of 3000 twips is 200 pixels, and a scale of 50 percent makes it 100.
        // Without a goal the image's own pixel size is scaled.
        double w = pic.goalw > 0 ? pic.goalw / kTwipsPerPixel : img.width();
        double h = pic.goalh > 0 ? pic.goalh / kTwipsPerPixel : img.height();
        f.setWidth(w * pic.scalex / 100.0);
        f.setHeight(h * pic.scaley / 100.0);
        // Queued among the text runs, so the picture keeps its place in the paragraph.
        runs_.push_back({QString(QChar::ObjectReplacementCharacter), f});
    }

    // --- fields --------------------------------------------------------
    // "HYPERLINK "address"" or "HYPERLINK \l "bookmark"".
    static QString hyperlinkOf(const QString& inst) {
        // Gives the link target, or an empty string for other fields. An instruction with \l and
        // "part2" yields "#part2", a link within the document. If the closing quote is missing,
        // the rest of the text is taken.
        QString t = inst.trimmed();
        if (!t.startsWith(QStringLiteral("HYPERLINK"), Qt::CaseInsensitive)) return {};
        t = t.mid(9).trimmed();
        bool local = false;
        if (t.startsWith(QStringLiteral("\\l"))) {
            local = true;
            t = t.mid(2).trimmed();
        }
        QString target;
        if (t.startsWith('"')) {
            int end = t.indexOf('"', 1);
            target = t.mid(1, end < 0 ? -1 : end - 1);
        } else {
            target = t.section(' ', 0, 0);
        }
        return local ? '#' + target : target;
    }

    // --- control words --------------------------------------------------
    void controlWord() {
        if (pos_ >= in_.size()) return;
        char c = in_[pos_];
        // A backslash before a non-letter is a one-character symbol; it takes no number and no
        // delimiting space.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        int start = pos_;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_])) && pos_ - start < 32) ++pos_;
        QByteArray word = in_.mid(start, pos_ - start);
        bool hasParam = false;
        int param = 0;
        if (pos_ < in_.size() && (in_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(in_[pos_])))) {
            int s = pos_;
            if (in_[pos_] == '-') ++pos_;
            while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_])) && pos_ - s < 11) ++pos_;
            bool ok = false;
            // A number too large for int fails to convert, and the word is then treated as having
            // no parameter.
            param = in_.mid(s, pos_ - s).toInt(&ok);
            hasParam = ok;
        }
        // One space after a control word only delimits it; further spaces are text.
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        // Handled before the fallback count and the destinations, because the raw bytes may
        // contain braces and backslashes and have to be jumped over even in skipped groups. The
        // length is limited to what is left of the file.
        if (word == "bin" && hasParam) {
            // raw binary data (only meaningful in pictures)
            int n = std::max(0, std::min(param, int(in_.size() - pos_)));
            if (top().dest == Dest::Picture) picture_.binary += in_.mid(pos_, n);
            pos_ += n;
            return;
        }
        if (skipChars_ > 0) {
            // a control word stands for one character of the \u fallback
            --skipChars_;
            return;
        }
        // Text read so far belongs to the state before this word.
        flushBytes();
        handleWord(word, hasParam, hasParam ? param : 1, hasParam);
    }

    void controlSymbol(char c) {
        switch (c) {
            case '\'': {
                QByteArray hex = in_.mid(pos_, 2);
                // Both digits are consumed even if they are no valid hex number; near the end of
                // the file there may be fewer than two.
                pos_ += std::min<int>(2, in_.size() - pos_);
                bool ok = false;
                int b = hex.toInt(&ok, 16);
                if (!ok) return;
                if (skipChars_ > 0) {
                    --skipChars_;
                    return;
                }
                // Joins pending_ without a flush, so escapes in a row are decoded together:
                // \'82\'a0 in a Shift_JIS font is one character.
                if (top().dest == Dest::Text)
                    pending_ += char(b);
                else
                    textByte(static_cast<unsigned char>(b));
                return;
            }
            // Remembered until the next control word, which handleWord then treats as an optional
            // destination.
            case '*': starred_ = true; return;
            case '\\':
            case '{':
            case '}': textByte(static_cast<unsigned char>(c)); return;
            case '~': special(QChar(0x00A0)); return;
            case '_': special(QChar(0x2011)); return;
            case '\n':
            case '\r':
                // A backslash at the end of a line means the same as \par.
                flushBytes();
                if (top().dest == Dest::Text) finishParagraph(true);
                return;
            case '-':  // optional hyphen
            default: return;
        }
    }

    void special(QChar ch) {
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        flushBytes();
        appendText(QString(ch));
    }

    void setDest(Dest d) { top().dest = d; }

    void handleWord(const QByteArray& w, bool hasParam, int n, bool /*explicitParam*/) {
        // Taken and cleared before any return, so the mark applies to this one word alone.
        bool starred = starred_;
        starred_ = false;
        Group& g = top();
        CharState& ch = g.ch;
        ParaState& pa = g.para;
        // For switches such as \b: a bare \b turns bold on and \b0 turns it off.
        const bool on = !hasParam || n != 0;
        if (g.dest == Dest::Skip) return;

        // Destinations first: they decide what the rest of the group is.
        if (w == "fonttbl") return setDest(Dest::FontTable);
        if (w == "colortbl") {
            colours_.clear();
            return setDest(Dest::ColourTable);
        }
        if (w == "pict") {
            picture_ = Picture{};
            return setDest(Dest::Picture);
        }
        if (w == "field") {
            g.fieldGroup = true;
            fieldInst_.clear();
            return;
        }
        if (w == "fldinst") return setDest(Dest::FieldInst);
        if (w == "fldrslt") {
            if (g.dest == Dest::FieldInst) g.dest = Dest::Text;
            // The address goes into this group's character state, so the link covers the result
            // text and ends with the group.
            QString href = hyperlinkOf(fieldInst_);
            if (!href.isEmpty()) ch.href = href;
            return;
        }
        if (w == "shppict") return;  // the picture inside is the one to show
        if (w == "pn") {
            // The index of the group around the \pn group: if \pn is in element 3 of four, this is
            // 2. The list style has to be stored there, because the \pn group is popped before the
            // paragraph ends.
            pnTarget_ = int(stack_.size()) - 2;
            return setDest(Dest::ListNumbering);
        }
        if (w == "listtable") return setDest(Dest::ListTable);
        if (w == "listoverridetable") return setDest(Dest::ListOverrides);
        static const char* const skipped[] = {
            "stylesheet",   "info",      "header",        "headerl",      "headerr",     "headerf",
            "footer",       "footerl",   "footerr",       "footerf",      "footnote",    "object",
            "nonshppict",   "pntext",    "listtext",      "xmlnstbl",     "themedata",   "colorschememapping",
            "latentstyles", "datastore", "rsidtbl",       "generator",    "mmathPr",     "filetbl",
            "revtbl",       "pgdsctbl",  "annotation",    "atnid",        "atnauthor",   "template",
            "userprops",    "docvar",    "ftnsep",        "ftnsepc",      "aftnsep",     "aftnsepc",
            "do",           "shp",       "shpinst",       "sp",           "sn",          "sv",
            "blipuid",      "picprop",   "bkmkstart",     "bkmkend",      "txe",         "xe",
            "tc",           "fldtype",   "wgrffmtfilter", "pnseclvl",     "listpicture", "panose",
            "falt",         "fname",     "leveltext",     "levelnumbers", "listname",    "comment"};
        for (const char* s : skipped)
            if (w == s) {
                // list structure words are read only inside the list tables
                if (g.dest == Dest::ListTable || g.dest == Dest::ListOverrides) {
                    // These groups hold text rather than numbers, so they are skipped. Other words
                    // of the table above are ignored without changing the destination, which keeps
                    // the list table readable.
                    if (w == "leveltext" || w == "levelnumbers" || w == "listname") setDest(Dest::Skip);
                    return;
                }
                return setDest(Dest::Skip);
            }

        if (starred) {
            // an unknown destination that readers may ignore
            setDest(Dest::Skip);
            return;
        }

        switch (g.dest) {
            case Dest::Skip: return;
            case Dest::FontTable:
                if (w == "f") {
                    endFontEntry();
                    fontNumber_ = n;
                } else if (w == "fcharset") {
                    fontCharset_ = n;
                }
                return;
            case Dest::ColourTable:
                if (w == "red")
                    red_ = n, colourSet_ = true;
                else if (w == "green")
                    green_ = n, colourSet_ = true;
                else if (w == "blue")
                    blue_ = n, colourSet_ = true;
                return;
            case Dest::Picture:
                // PNG and JPEG are the formats accepted; finishPicture discards a picture without
                // this flag.
                if (w == "pngblip" || w == "jpegblip")
                    picture_.supported = true;
                else if (w == "picw")
                    picture_.picw = n;
                else if (w == "pich")
                    picture_.pich = n;
                else if (w == "picwgoal")
                    picture_.goalw = n;
                else if (w == "pichgoal")
                    picture_.goalh = n;
                else if (w == "picscalex")
                    picture_.scalex = n;
                else if (w == "picscaley")
                    picture_.scaley = n;
                return;
            case Dest::ListNumbering:
                if (pnTarget_ >= 0 && pnTarget_ < int(stack_.size())) {
                    // The first test gives a general style and the second a specific one.
                    // \pnlvlbody falls back to decimal but keeps a style already set, so it may
                    // come before or after \pnucrm.
                    auto& target = stack_[pnTarget_].para.list;
                    if (w == "pnlvlblt")
                        target = QTextListFormat::ListDisc;
                    else if (w == "pndec" || w == "pnlvlbody")
                        target = target.value_or(QTextListFormat::ListDecimal);
                    if (w == "pndec")
                        target = QTextListFormat::ListDecimal;
                    else if (w == "pnucltr")
                        target = QTextListFormat::ListUpperAlpha;
                    else if (w == "pnlcltr")
                        target = QTextListFormat::ListLowerAlpha;
                    else if (w == "pnucrm")
                        target = QTextListFormat::ListUpperRoman;
                    else if (w == "pnlcrm")
                        target = QTextListFormat::ListLowerRoman;
                }
                return;
            case Dest::ListTable:
                // Just the outermost level is kept: \listlevel raises the counter from -1 to 0 for
                // the first level, and \listid, read after the levels, files its format.
                // \levelnfc0 followed by \listid7 stores format 0 under 7.
                if (w == "list")
                    listLevel_ = -1, listNfc_ = 23;
                else if (w == "listlevel")
                    ++listLevel_;
                else if ((w == "levelnfc" || w == "levelnfcn") && listLevel_ == 0)
                    listNfc_ = n;
                else if (w == "listid")
                    listIds_[n] = listNfc_;
                return;
            case Dest::ListOverrides:
                if (w == "listid")
                    overrideId_ = n;
                else if (w == "ls") {
                    // Resolves the chain from \ls through the list id to the format now, so
                    // paragraphs need a single lookup. An unknown id gives 23, a bullet.
                    auto it = listIds_.find(overrideId_);
                    lsNfc_[n] = it != listIds_.end() ? it->second : 23;
                }
                return;
            case Dest::FieldInst: return;
            case Dest::Text: break;
        }

        // Document.
        if (w == "ansicpg")
            codePage_ = n;
        else if (w == "deff")
            defaultFont_ = n;
        else if (w == "uc")
            g.ucSkip = std::max(0, n);
        else if (w == "u" && hasParam) {
            // The parameter is a signed 16-bit number, so code units above 32767 are written as
            // negative: -3913 + 65536 = 61623.
            appendText(QString(QChar(char16_t(n < 0 ? n + 65536 : n))));
            skipChars_ = g.ucSkip;
        }
        // Paragraphs.
        else if (w == "par" || w == "page" || w == "sect" || w == "row")
            finishParagraph(true);
        else if (w == "line")
            appendText(QString(QChar::LineSeparator));
        else if (w == "tab" || w == "cell")
            appendText(QStringLiteral("\t"));
        else if (w == "pard")
            pa = ParaState{};
        else if (w == "ql")
            pa.align = Qt::AlignLeft;
        else if (w == "qc")
            pa.align = Qt::AlignHCenter;
        else if (w == "qr")
            pa.align = Qt::AlignRight;
        else if (w == "qj")
            pa.align = Qt::AlignJustify;
        else if (w == "li")
            pa.left = n;
        else if (w == "ri")
            pa.right = n;
        else if (w == "fi")
            pa.first = n;
        else if (w == "sb")
            pa.before = n;
        else if (w == "sa")
            pa.after = n;
        else if (w == "ls") {
            // 255 takes the paragraph out of its list; a number missing from the override table
            // gives a bullet.
            auto it = lsNfc_.find(n);
            int nfc = it != lsNfc_.end() ? it->second : 23;
            if (nfc == 255)
                pa.list.reset();
            else
                pa.list = styleForNfc(nfc);
        }
        // Characters.
        else if (w == "plain") {
            // The link comes from the surrounding field and not from the character formatting, so
            // it survives the reset.
            QString href = ch.href;
            ch = CharState{};
            ch.href = href;
        } else if (w == "f")
            ch.font = n;
        else if (w == "fs")
            ch.halfPoints = n > 0 ? n : 24;
        else if (w == "b")
            ch.bold = on;
        else if (w == "i")
            ch.italic = on;
        else if (w == "ul" || w == "uld" || w == "uldb" || w == "uldash" || w == "uldashd" || w == "uldashdd" ||
                 w == "ulth" || w == "ulw" || w == "ulwave")
            ch.underline = on;
        else if (w == "ulnone")
            ch.underline = false;
        else if (w == "strike" || w == "striked")
            ch.strike = on;
        else if (w == "sub")
            ch.valign = QTextCharFormat::AlignSubScript;
        else if (w == "super")
            ch.valign = QTextCharFormat::AlignSuperScript;
        else if (w == "nosupersub")
            ch.valign = QTextCharFormat::AlignNormal;
        else if (w == "cf")
            ch.fg = n;
        else if (w == "highlight" || w == "cb" || w == "chcbpat")
            ch.bg = n;
        else if (w == "v")
            ch.hidden = on;
        // Named characters.
        else if (w == "emdash")
            appendText(QString(QChar(0x2014)));
        else if (w == "endash")
            appendText(QString(QChar(0x2013)));
        else if (w == "bullet")
            appendText(QString(QChar(0x2022)));
        else if (w == "lquote")
            appendText(QString(QChar(0x2018)));
        else if (w == "rquote")
            appendText(QString(QChar(0x2019)));
        else if (w == "ldblquote")
            appendText(QString(QChar(0x201C)));
        else if (w == "rdblquote")
            appendText(QString(QChar(0x201D)));
    }

    QByteArray in_;
    int pos_ = 0;
    QTextDocument& doc_;
    QTextCursor cursor_;
    std::vector<Group> stack_;
    QByteArray pending_;
    std::vector<Run> runs_;
    // Becomes true with the first finished paragraph; until then the document's initial block is
    // still unused.
    bool anyBlock_ = false;
    bool starred_ = false;
    int skipChars_ = 0;
    int codePage_ = 1252;
    int defaultFont_ = 0;

    std::map<int, FontEntry> fonts_;
    int fontNumber_ = -1, fontCharset_ = 0;
    QString fontName_;

    // Indexed by the numbers in \cf and \highlight; an empty element is an automatic colour.
    std::vector<std::optional<QColor>> colours_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colourSet_ = false;

    Picture picture_;
    int pictureCount_ = 0;
    QString fieldInst_;

    int pnTarget_ = -1;
    int listLevel_ = -1, listNfc_ = 23, overrideId_ = 0;
    // listIds_ maps list ids to number formats, and lsNfc_ maps the \ls numbers used in paragraphs
    // to the same formats.
    std::map<int, int> listIds_, lsNfc_;
    QTextList* list_ = nullptr;
    // The block before the first one has number -1, so -2 matches no block until a list has been
    // written.
    int lastListBlock_ = -2;
};

}  // namespace

// Replaces the contents of doc. Throws EvekException if the data does not start with the rich text
// signature, in which case doc is unchanged.
void ReadRtf(const QByteArray& data, QTextDocument& doc) { Reader(data, doc).run(); }

}  // namespace vek::ui
