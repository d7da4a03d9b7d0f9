/*
 * Reads a keyword text file of landmarks, in either of two dialects, into specimens. Run takes a
 * KEY= line and hands it to the branch that reads the lines belonging to it; LM or LM3 starts a
 * specimen, and the other keywords add to the one started last, so they must come after it. The
 * parsed keyword line is shared state, overwritten by the nested POINTS, RADII and CHAIN lines of
 * a block. A missing count or a malformed start line of radii gives a false result; other errors
 * leave as exceptions.
 */
#include "LandmarkReader.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "Tokens.h"
#include "core/EvekException.h"
#include "core/Format.h"
#include "core/Progress.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"

namespace vek {

namespace {

// Ends reading without a message: a count was empty or -1.
struct ReadFailed {};

// One object serves one read. In data mode list_ owns the specimens; in reference mode list_ is
// null and reference_ owns the single one. current_ is a bare pointer to the specimen in whichever
// of them holds it.
class LandmarkFileReader {
public:
    LandmarkFileReader(TextReader& f, TdataList* list, ProgressSpan progress, LandmarkDialect dialect)
        : f_(f), list_(list), progress_(progress, static_cast<std::int64_t>(f.Remaining())),
          tps_(dialect == LandmarkDialect::Tps) {}

    // Returns the specimen read in reference mode (null in data mode).
    std::unique_ptr<TSpecimen> Run();

private:
    void readLM(int dims);
    void readCurves();
    void readOutlines();
    void readOutlinePoints(TOutlineList& outlines, int m);
    void readOutlineRadii(TOutlineList& outlines, int r);
    void readOutlineRadiiXY(TOutlineList& outlines, int m);
    void readOutlineChain(TOutlineList& outlines, int m);
    TSpecimen& current(const char* keyword);
    int count(std::string_view text);
    std::string blockIOError() const;
    void readKeyword();
    const char* firstKeywordError() const;
    template <class Points>
    std::unique_ptr<Points> points(int count);
    std::string text() const;

    TextReader& f_;
    TdataList* list_;
    ProgressScope progress_;  // by bytes of the file
    bool tps_;
    KeywordLine kw_;
    int counter_ = 0;
    int landmarkCount_ = 0;
    bool first_ = true;
    bool done_ = false;
    TSpecimen* current_ = nullptr;
    std::unique_ptr<TSpecimen> reference_;
};

// Turns a keyword's value into a size. An empty value or -1 ends the read quietly through
// ReadFailed, while -5, say, raises ERangeError, so callers can use the result as a loop bound
// without testing its sign.
int LandmarkFileReader::count(std::string_view text) {
    int n = ParseCount(text);
    if (n == -1) throw ReadFailed{};
    if (n < 0) throw ERangeError(Format("Range check error: %d is not a count (it must be 0 or more)", n));
    return n;
}

TSpecimen& LandmarkFileReader::current(const char* keyword) {
    if (!current_) throw EvekException(std::string("Error in file,\n") + keyword + " given before LM");
    return *current_;
}

std::string LandmarkFileReader::blockIOError() const {
    return Format("Error in reading outline for specimen %d (ID=%s", counter_, current_ ? current_->ID() : "");
}

// Reads count coordinate lines, growing the array as lines arrive so that a
// huge count in a short file fails at its end instead of allocating first.
template <class Points>
std::unique_ptr<Points> readPoints(TextReader& f, int count) {
    // Works in blocks of at most 4096 points: a count of 10000 is read as 4096, 4096 and 1808.
    // Resize must keep the points already copied, since it may run again before later blocks. With
    // count 0 no line is read and the array stays empty.
    auto points = std::make_unique<Points>(0);
    std::size_t remaining = f.Remaining();
    // Assumes that a line takes at least two bytes with its break, so 100 bytes left allow a first
    // size of 51 at most, whatever count says.
    points->Resize(static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count), remaining / 2 + 1)));
    int filled = 0;
    const int chunk = 4096;
    while (filled < count) {
        int take = std::min(chunk, count - filled);
        if (points->n() < filled + take) points->Resize(filled + take);
        Points block(take);
        block.ReadFile(f);
        std::copy(block.data(), block.data() + take, points->data() + filled);
        filled += take;
    }
    points->Resize(count);
    return points;
}

// TPS coordinate lines: as the landmark format's, and "NA" for a coordinate
// not measured (the landmark is then missing: all its coordinates NaN).
double tpsCoordinate(std::string_view token) {
    if (token.size() == 2 && (token[0] == 'N' || token[0] == 'n') && (token[1] == 'A' || token[1] == 'a'))
        return std::numeric_limits<double>::quiet_NaN();
    double v;
    if (!TryParseReal(token, v))
        throw EConvertError(FloatConversionMessage(token) + "\nBad decimal character in coordinates?");
    return v;
}

// The array type picks the overload; t must hold two tokens here and three below. A braced list is
// evaluated from left to right, so with two bad coordinates the message names the first.
void setPoint(Tcoords& p, const std::string_view* t) { p = {tpsCoordinate(t[0]), tpsCoordinate(t[1])}; }
void setPoint(Tcoords3& p, const std::string_view* t) {
    p = {tpsCoordinate(t[0]), tpsCoordinate(t[1]), tpsCoordinate(t[2])};
}

template <class Points>
std::unique_ptr<Points> readTpsPoints(TextReader& f, int count) {
    constexpr int dims = std::is_same_v<Points, Txyz> ? 3 : 2;
    auto points = std::make_unique<Points>(0);
    points->Resize(static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count), f.Remaining() / 2 + 1)));
    std::string_view tokens[dims];
    for (int i = 0; i < count; ++i) {
        if (points->n() <= i) points->Resize(std::min(count, 2 * points->n() + 16));
        std::string_view line = f.ReadLine();
        // SplitCoordinateLine may report more tokens than the array holds, so this refuses surplus
        // numbers as well as too few: a 2D line of three numbers is an error.
        if (SplitCoordinateLine(line, tokens, dims) != dims)
            throw EvekException("Error in reading coordinates: " + std::string(line));
        auto& p = points->data()[i];
        setPoint(p, tokens);
        // A missing landmark is missing whole.
        if constexpr (dims == 2) {
            if (IsMissingPoint(p)) p = {std::nan(""), std::nan("")};
        } else {
            if (p.x != p.x || p.y != p.y || p.z != p.z) p = {std::nan(""), std::nan(""), std::nan("")};
        }
    }
    points->Resize(count);
    return points;
}

template <class Points>
std::unique_ptr<Points> LandmarkFileReader::points(int count) {
    return tps_ ? readTpsPoints<Points>(f_, count) : readPoints<Points>(f_, count);
}

const char* LandmarkFileReader::firstKeywordError() const {
    return tps_ ? "Invalid format: a tps file must begin with LM= or LM3="
                : "Invalid format: a vek file must begin with LM= or LM3=";
}

void LandmarkFileReader::readKeyword() {
    // Read on as the last keyword again, such a line would empty an ID or end
    // the file without a reason: refused where it stands.
    const bool atEnd = f_.Eof();
    // Run looks for the end of the file before it calls this, so running out of input here
    // concerns the nested lines of CURVES and OUTLINES. atEnd has to be taken before the read,
    // which may itself reach the end.
    if (!ReadKeywordLine(f_, kw_)) {
        if (first_) throw EvekException(firstKeywordError());
        // Past the end a block is cut short: its own check says so.
        if (!atEnd) throw EvekException("Error in input file, \"=\" not found");
        kw_.value.clear();
        kw_.rest.clear();
    }
    if (tps_) kw_.key = std::string(Trim(kw_.key));
}

// The text of ID=, COMMENT= and VARIABLES=: value and rest joined by a
// blank (TPS: trimmed, as other programs wrote it).
std::string LandmarkFileReader::text() const {
    // Value "a" and rest "b c" give "a b c". With nothing after the value the joining blank
    // remains at the end, and the TPS branch trims it off.
    std::string joined = kw_.value + " " + kw_.rest;
    return tps_ ? std::string(Trim(joined)) : joined;
}

void LandmarkFileReader::readLM(int dims) {
    progress_.Set(static_cast<std::int64_t>(f_.Position()));
    ++counter_;
    // Reference mode reads on past its specimen's points to pick up ID, SCALE and the like, and
    // stops at the next LM line before that line's count is looked at. Nothing after it is
    // checked.
    if (!list_ && counter_ == 2) {
        done_ = true;
        return;
    }
    const int n = count(kw_.value);
    auto specimen = std::make_unique<TSpecimen>(0, dims);
    // The first specimen sets the landmark count for the file and needs at least 3; a later one
    // must have the same number, which makes it 3 or more too. After a first LM=10, an LM=9 is
    // refused.
    if (landmarkCount_ != 0 && n != landmarkCount_) {
        if (dims == 2)
            throw EvekException(Format(
                "Error in specimen %d, number of landmarks (%d)\nnot the same as for previous specimen (%d)", counter_,
                n, landmarkCount_));
        throw EvekException(Format(
            "Error in specimen %d (ID=%s),\nnumber of landmarks not\nthe same as for previous specimen", counter_, ""));
    }
    if (landmarkCount_ == 0 && n < 3) {
        if (dims == 2) throw EvekException(Format("Error in specimen %d (ID=%s),\ntoo few landmarks (%d)", counter_, "", n));
        throw EvekException(Format("Error in specimen %d (ID=%s),\ntoo few landmarks", counter_, ""));
    }
    TSpecimen* s = specimen.get();
    if (list_) {
        // A provisional ID, the index in the list: the third specimen gets 2. An ID= line later in
        // its block replaces it.
        specimen->setID(std::to_string(list_->Count()));
        list_->Add(std::move(specimen));
    } else {
        if (dims == 2) specimen->setID("Ref");
        reference_ = std::move(specimen);
    }
    current_ = s;
    if (n >= 1) {
        if (dims == 2) {
            s->AdoptLandmarks(points<Txy>(n));
            s->Centroids();
            s->MinMax();
        } else {
            s->AdoptLandmarks(points<Txyz>(n));
        }
        landmarkCount_ = n;
    }
}

// Reads c blocks, each a POINTS=m line and m coordinate lines. The points are 2D even under LM3,
// and they go through points(), so a curve in a TPS file may hold NA.
void LandmarkFileReader::readCurves() {
    TSpecimen& s = current("CURVES");
    if (s.Curves()) throw EvekException("Error in file,\nCURVES given more than once\nfor same specimen");
    const int c = count(kw_.value);
    for (int k = 0; k < c; ++k) {
        readKeyword();
        if (kw_.key != "POINTS") throw EvekException("Error in file,\nPOINTS= not found");
        const int m = count(kw_.value);
        Txy& curve = s.CreateCurve(0);
        auto read = points<Txy>(m);
        curve.Resize(m);
        std::copy(read->data(), read->data() + m, curve.data());
    }
}

void LandmarkFileReader::readOutlines() {
    TSpecimen& s = current("OUTLINES");
    if (s.OutlineList()) throw EvekException("Error in file,\nOUTLINES given more than once\nfor same specimen");
    const int c = count(kw_.value);
    TOutlineList& outlines = s.CreateOutlineList();
    for (int k = 0; k < c; ++k) {
        readKeyword();
        if (kw_.key == "POINTS")
            readOutlinePoints(outlines, count(kw_.value));
        else if (kw_.key == "RADII") {
            // count() would refuse a negative number, which is legal here: RADII=-36 means 36
            // clockwise radii. As -1 is taken for a missing count, a single clockwise radius
            // cannot be given.
            const int r = ParseCount(kw_.value);
            if (r == -1) throw ReadFailed{};
            readOutlineRadii(outlines, r);
        } else if (kw_.key == "RADIIXY")
            readOutlineRadiiXY(outlines, count(kw_.value));
        else if (kw_.key == "CHAIN")
            readOutlineChain(outlines, count(kw_.value));
        else
            throw EvekException("Error in file,\nPOINTS= or CHAIN= or RADII= not found");
    }
}

namespace {

std::string decimalHint(const char* text) { return std::string(text) + DecimalSeparator(); }

// Reads lines of at least two numbers, each rounded to an integer.
std::vector<Ticoords> readIntegerPairs(TextReader& f, int m, const std::string& hint, bool blankOnly) {
    std::vector<Ticoords> pairs;
    pairs.reserve(std::min<std::size_t>(static_cast<std::size_t>(m), f.Remaining() / 2 + 1));
    for (int i = 0; i < m; ++i) {
        if (f.Eof()) throw EvekException("Error in file,\nend of file in outline points");
        std::string_view line = f.ReadLine();
        std::string_view tokens[2];
        int n = 0;
        if (blankOnly) {
            n = CountTokens(line);
            if (n < 2) throw EvekException("Error in reading outline points: " + std::string(line));
            const std::string first = NthToken(line, 1), second = NthToken(line, 2);
            double x, y;
            if (!TryParseReal(first, x)) throw EvekException(FloatConversionMessage(first) + "\n" + hint);
            if (!TryParseReal(second, y)) throw EvekException(FloatConversionMessage(second) + "\n" + hint);
            pairs.push_back({RoundToInt32(x), RoundToInt32(y)});
            continue;
        }
        n = SplitCoordinateLine(line, tokens, 2);
        if (n < 2) throw EvekException("Error in reading outline points: " + std::string(line));
        double x, y;
        if (!TryParseReal(tokens[0], x)) throw EvekException(FloatConversionMessage(tokens[0]) + "\n" + hint);
        if (!TryParseReal(tokens[1], y)) throw EvekException(FloatConversionMessage(tokens[1]) + "\n" + hint);
        pairs.push_back({RoundToInt32(x), RoundToInt32(y)});
    }
    return pairs;
}

}  // namespace

// All pairs are read before the outline is added, so a bad line leaves the list as it was. putPij
// counts points from 1 and takes 1 for x and 2 for y, whereas pairs counts from 0.
void LandmarkFileReader::readOutlinePoints(TOutlineList& outlines, int m) {
    std::vector<Ticoords> pairs =
        readIntegerPairs(f_, m, decimalHint("Bad decimal character in XY points? should be:"), false);
    TOutline& o = outlines.Add(std::make_unique<TOutline>(m, 0, 0, TOutlineKind::OutlineXY, 0.0, 0.0));
    for (int i = 1; i <= m; ++i) {
        o.putPij(i, 1, pairs[static_cast<std::size_t>(i - 1)].x);
        o.putPij(i, 2, pairs[static_cast<std::size_t>(i - 1)].y);
    }
    o.setN(m);
}

// Expects a line of exactly four numbers, integers x1 and y1 and reals xBar and yBar, then the
// radii over as many lines as they need. The sign of r gives the direction and its absolute value
// the number. RADII=0 still needs the first line.
void LandmarkFileReader::readOutlineRadii(TOutlineList& outlines, int r) {
    const bool clockwise = r < 0;
    // The smallest int has no positive counterpart, so std::abs of it would be undefined.
    if (r == std::numeric_limits<int>::min())
        throw ERangeError(Format("Range check error: %d radii are more than an outline may hold", r));
    const int count = std::abs(r);
    const std::string hint = decimalHint("Bad decimal character in radii? should be:");
    std::string_view start = f_.ReadLine();
    if (CountTokens(start) != 4) throw ReadFailed{};
    int x1, y1;
    double xBar, yBar;
    {
        const std::string t1 = NthToken(start, 1), t2 = NthToken(start, 2), t3 = NthToken(start, 3),
                          t4 = NthToken(start, 4);
        long long v;
        if (!TryParseInt(t1, v)) throw EvekException(IntConversionMessage(t1) + "\n" + hint);
        x1 = static_cast<int>(v);
        if (!TryParseInt(t2, v)) throw EvekException(IntConversionMessage(t2) + "\n" + hint);
        y1 = static_cast<int>(v);
        if (!TryParseReal(t3, xBar)) throw EvekException(FloatConversionMessage(t3) + "\n" + hint);
        if (!TryParseReal(t4, yBar)) throw EvekException(FloatConversionMessage(t4) + "\n" + hint);
    }
    std::vector<double> radii;
    radii.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), f_.Remaining() / 2 + 1));
    while (static_cast<int>(radii.size()) < count) {
        if (f_.SeekEof()) throw EvekException("Error in file,\nend of file reading radii");
        std::string_view line = f_.ReadLine();
        // One pass over the blank-separated fields: a line may hold any number of radii.
        std::string_view fields = Trim(line);
        while (!fields.empty()) {
            // find gives npos for the last field, and the minimum turns that into the length left.
            // From "10 12 9" the passes take 10, 12 and 9.
            const std::size_t end = std::min(fields.find(' '), fields.size());
            const std::string_view t = fields.substr(0, end);
            fields.remove_prefix(end);
            while (!fields.empty() && fields.front() == ' ') fields.remove_prefix(1);
            double v;
            if (!TryParseReal(t, v)) throw EvekException(FloatConversionMessage(t) + "\n" + hint);
            const int position = static_cast<int>(radii.size()) + 1;
            if (position > count) throw EvekException("subscript out of bounds in\nTVect.puti: " + std::to_string(position));
            radii.push_back(v);
        }
    }
    TOutline& o = outlines.Add(std::make_unique<TOutline>(count, x1, y1, TOutlineKind::OutlineRadii, xBar, yBar));
    o.setClockwise(clockwise);
    for (int i = 1; i <= count; ++i) o.putri(i, radii[static_cast<std::size_t>(i - 1)]);
    o.setN(count);
}

// Differs from readOutlinePoints in the line splitter, the outline kind and the setter; here too
// the outline is added after the last pair has been read.
void LandmarkFileReader::readOutlineRadiiXY(TOutlineList& outlines, int m) {
    std::vector<Ticoords> pairs = readIntegerPairs(f_, m, "Bad decimal character in XY radii?", true);
    TOutline& o = outlines.Add(std::make_unique<TOutline>(m, 0, 0, TOutlineKind::OutlineRadiiXY, 0.0, 0.0));
    for (int i = 1; i <= m; ++i) {
        o.putRij(i, 1, pairs[static_cast<std::size_t>(i - 1)].x);
        o.putRij(i, 2, pairs[static_cast<std::size_t>(i - 1)].y);
    }
    o.setN(m);
}

void LandmarkFileReader::readOutlineChain(TOutlineList& outlines, int m) {
    if (m > MaxChainCodes)
        throw ERangeError(Format("Range check error: %d chain codes are more than an outline may hold (%d)", m,
                                 MaxChainCodes));
    long long x1, y1;
    if (!TryParseInt(f_.ReadField(), x1)) throw EvekException(blockIOError());
    if (!TryParseInt(f_.ReadField(), y1)) throw EvekException(blockIOError());
    f_.SkipLine();
    TOutline& o = outlines.Add(std::make_unique<TOutline>(m, static_cast<int>(x1), static_cast<int>(y1),
                                                          TOutlineKind::OutlineChain, 0.0, 0.0));
    int read = 0;
    while (read < m && !f_.Eof()) {
        char c = f_.ReadChar();
        // Characters other than 0 to 7 are passed over, line breaks included, so codes may be
        // spaced or wrapped: with m 4, the text 07 1 9 3 gives 0, 7, 1, 3. Subtracting '0' turns
        // the digit into its value, and Puti counts from 1.
        if (c >= '0' && c <= '7') o.Puti(++read, c - '0');
    }
    // Drops the rest of the last code line. With m 0 no code line was started, and skipping would
    // swallow the next keyword line.
    if (m > 0 && read == m) f_.SkipLine();
    o.setN(m);
}

std::unique_ptr<TSpecimen> LandmarkFileReader::Run() {
    if (list_) list_->setAnyImages(false);
    while (!done_) {
        if (f_.SeekEof()) break;
        readKeyword();
        // Refers to kw_.key, which readCurves and readOutlines change through readKeyword, so it
        // must not be used after the chosen branch has run.
        const std::string& key = kw_.key;
        if (first_ && key != "LM" && key != "LM3") throw EvekException(firstKeywordError());
        first_ = false;
        if (key == "LM")
            readLM(2);
        else if (key == "LM3")
            readLM(3);
        else if (key == "CURVES")
            readCurves();
        else if (key == "OUTLINES")
            readOutlines();
        else if (key == "IMAGE") {
            TSpecimen& s = current("IMAGE");
            if (!s.ImageFn().empty()) throw EvekException("Error in file,\nIMAGE given more than once\nfor same specimen");
            s.setImageFn(std::string(Trim(kw_.value + " " + kw_.rest)));
            // Digitizers may write IMAGE= with no name: no picture then.
            if (list_ && !(tps_ && s.ImageFn().empty())) list_->setAnyImages(true);
        } else if (key == "ID") {
            current("ID").setID(text());
        } else if (key == "COMMENT") {
            TSpecimen& s = current("COMMENT");
            // In the vek dialect text() holds at least the joining blank, so even an empty
            // COMMENT= counts as given; in TPS it is trimmed to nothing and another may follow.
            if (!s.comment().empty()) throw EvekException("Error in file,\nCOMMENT given more than once\nfor same specimen");
            s.setComment(text());
        } else if (key == "VARIABLES") {
            TSpecimen& s = current("VARIABLES");
            if (!s.Variables().empty())
                throw EvekException("Error in file,\nVARIABLES given more than once\nfor same specimen");
            s.setVariables(text());
        } else if (key == "SCALE") {
            TSpecimen& s = current("SCALE");
            // 0 stands for no scale yet, so SCALE=0 does not block a later SCALE line.
            if (s.scale() != 0.0) throw EvekException("Error in file,\nSCALE given more than once\nfor same specimen");
            if (tps_ && kw_.value.empty()) throw EvekException("Error in file,\nSCALE= without a value: give the units per coordinate unit");
            s.setScale(ParseReal(kw_.value));
        } else {
            throw EvekException("Error in file,\nunrecognized parameter: " + key);
        }
    }
    return std::move(reference_);
}

}  // namespace

bool ReadLandmarkFile(TextReader& f, std::unique_ptr<TSpecimen>& specimen, ProgressSpan progress) {
    return ReadLandmarkFile(f, specimen, progress, LandmarkDialect::Vek);
}

bool ReadLandmarkFile(TextReader& f, std::unique_ptr<TdataList>& list, ProgressSpan progress) {
    return ReadLandmarkFile(f, list, progress, LandmarkDialect::Vek);
}

bool ReadLandmarkFile(TextReader& f, std::unique_ptr<TSpecimen>& specimen, ProgressSpan progress,
                      LandmarkDialect dialect) {
    specimen.reset();
    LandmarkFileReader reader(f, nullptr, progress, dialect);
    try {
        specimen = reader.Run();
    } catch (const ReadFailed&) {
        return false;
    }
    return true;
}

bool ReadLandmarkFile(TextReader& f, std::unique_ptr<TdataList>& list, ProgressSpan progress,
                      LandmarkDialect dialect) {
    list.reset();
    // Filled aside and handed over after Run, so a failure part way destroys it with the specimens
    // already read. The reader holds a bare pointer to it meanwhile.
    auto fresh = std::make_unique<TdataList>();
    LandmarkFileReader reader(f, fresh.get(), progress, dialect);
    try {
        reader.Run();
    } catch (const ReadFailed&) {
        return false;
    }
    list = std::move(fresh);
    return true;
}

}  // namespace vek
