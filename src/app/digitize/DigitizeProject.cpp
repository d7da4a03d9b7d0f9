/*
 * Saves a digitizing project as a landmark file with a text session file beside it, and puts the
 * two together again on opening. The landmark file carries the coordinates of the landmarks. The
 * session carries what the records do not tell on reading: which landmarks are still unplaced, the
 * curves' control points, rulers and image sizes. Opening merges session images, records and newly
 * given pictures, in that order, matching them by absolute normalized file name. Records and the
 * work in memory count y from opposite edges of the picture, so the image height must be known
 * before a record can be used.
 */
#include "DigitizeProject.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include "core/EvekException.h"
#include "core/Format.h"
#include "core/TextReader.h"
#include "core/TextUtil.h"
#include "io/FileFormats.h"
#include "io/FileWriter.h"
#include "io/ReadLocation.h"

namespace vek::digitize {

namespace fs = std::filesystem;

namespace {

// The reader compares the first line with this text, so changing it makes the session files
// already on disk unreadable.
const char* kSessionHeader = "vekWarp digitizing session 1";

// Gives the shortest text that reads back as exactly the same double, with a point as decimal sign
// in any locale: 0.1 becomes "0.1". Such a text is at most 24 characters long, so the buffer
// cannot overflow.
std::string number(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A session entry is one line, so a line break inside a name would start a new entry that the
// reader refuses.
std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

// Works on the names alone without looking at the disk. From /data/out, /data/fish/a.jpg becomes
// ../fish/a.jpg, so the folders can move together. Where no relative path exists, such as between
// two drives, the name stays as it was.
std::string relativeTo(const std::string& file, const fs::path& folder) {
    const fs::path r = fs::path(file).lexically_relative(folder);
    return r.empty() ? file : r.generic_string();
}

// The order of the lines matters to readSession: landmarks= comes before the names and curves that
// are checked against it, and the curves come before the images, whose control point lists are
// sized from them.
std::string sessionText(const Project& p) {
    const fs::path folder = fs::path(p.landmarkFile).parent_path();
    const Template& t = p.work.templ();
    std::ostringstream out;
    out << kSessionHeader << "\n";
    out << "missing=" << (p.output.missing == MissingAs::NA ? "NA" : "negative") << "\n";
    out << "curves=" << (p.output.curves == CurvesAs::Curves ? "curves" : "semilandmarks") << "\n";
    // Images are counted from 1 in the file and from 0 in memory; the reader takes the 1 off
    // again.
    out << "current=" << p.current + 1 << "\n";
    out << "rulerlength=" << number(p.rulerLength) << "\n";
    out << "landmarks=" << t.landmarks << "\n";
    for (int i = 1; i <= t.landmarks; ++i)
        if (!t.name(i).empty()) out << "name=" << i << " " << oneLine(t.name(i)) << "\n";
    for (const CurveSpec& c : t.curves)
        out << "curve=" << c.points << " " << c.fromLandmark << " " << c.toLandmark << " " << oneLine(c.name) << "\n";
    for (int i = 0; i < p.work.count(); ++i) {
        const ImageWork& im = p.work.image(i);
        out << "image=" << relativeTo(im.file, folder) << "\n";
        out << "size=" << im.width << " " << im.height << "\n";
        std::string unplaced;
        for (std::size_t k = 0; k < im.landmarks.size(); ++k)
            if (im.landmarks[k].mark == Mark::Unplaced) unplaced += " " + std::to_string(k + 1);
        // The list tells a landmark not yet reached from one marked missing, as both may look
        // alike in the record. The collected text begins with a blank, so " 2 5" is written as
        // "unplaced=2 5".
        if (im.started() && !unplaced.empty()) out << "unplaced=" << unplaced.substr(1) << "\n";
        for (std::size_t c = 0; c < im.curves.size(); ++c)
            for (const Tcoords& q : im.curves[c])
                out << "control=" << c + 1 << " " << number(q.x) << " " << number(q.y) << "\n";
        if (im.ruler.set)
            out << "ruler=" << number(im.ruler.a.x) << " " << number(im.ruler.a.y) << " " << number(im.ruler.b.x) << " "
                << number(im.ruler.b.y) << " " << number(im.ruler.length) << "\n";
    }
    return out.str();
}

// What a session file says.
struct Session {
    OutputOptions output;
    // Stays -1 when the file has no current= line. OpenProject then chooses the first incomplete
    // image.
    int current = -1;
    double rulerLength = 0.0;
    Template templ;
    struct Image {
        std::string file;
        int width = 0, height = 0;
        std::set<int> unplaced;  // 1-based
        std::vector<std::vector<Tcoords>> curves;
        Ruler ruler;
    };
    std::vector<Image> images;
};

[[noreturn]] void expected(const std::string& what) { throw EvekException("Error in session file: expected " + what); }

// The pieces are views into s and must not outlive its text. Runs of blanks and tabs yield no
// empty pieces, so "3  0 5" gives three.
std::vector<std::string_view> fields(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < s.size()) {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
        std::size_t end = pos;
        while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
        if (end > pos) out.push_back(s.substr(pos, end - pos));
        pos = end;
    }
    return out;
}

// The number has to fill the whole field: "12a", an empty field and "+5" are refused, as is a
// value too large for T. from_chars accepts "nan" and "inf", hence the separate check for floating
// types.
template <class T>
T parse(std::string_view s, const char* what) {
    T v{};
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) expected(what);
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(v)) expected(what);
    return v;
}

// The text after the first n fields, trimmed.
std::string afterFields(std::string_view value, int n) {
    // Cuts off one field a turn and keeps the blanks inside the rest, which fields() would lose.
    // "10 1 4 Dorsal fin" with n = 3 gives "Dorsal fin"; with nothing left the result is empty.
    for (int k = 0; k < n; ++k) {
        value = Trim(value);
        const std::size_t blank = value.find_first_of(" \t");
        value = blank == std::string_view::npos ? std::string_view() : value.substr(blank);
    }
    return std::string(Trim(value));
}

Session readSession(const std::string& file) {
    Session s;
    const fs::path folder = fs::path(file).parent_path();
    TextReader f = TextReader::FromFile(file);
    WithReadLocation(file, f, [&] {
        if (Trim(f.ReadLine()) != kSessionHeader) expected(std::string("the first line \"") + kSessionHeader + "\"");
        while (!f.Eof()) {
            const std::string_view line = Trim(f.ReadLine());
            if (line.empty()) continue;
            // The first equals sign divides the line, so a file name may contain further ones:
            // image=a=b.jpg names a=b.jpg.
            const std::size_t eq = line.find('=');
            if (eq == std::string_view::npos) expected("KEY=VALUE");
            const std::string key(line.substr(0, eq));
            const std::string_view value = Trim(line.substr(eq + 1));
            const std::vector<std::string_view> v = fields(value);
            // Taken afresh for each line, because adding an image can move the vector's elements.
            // Entries such as size= and ruler= belong to the image most recently named.
            Session::Image* image = s.images.empty() ? nullptr : &s.images.back();
            const auto need = [&](std::size_t n, const char* what) {
                if (v.size() < n) expected(what);
            };
            const auto inImage = [&] {
                if (!image) expected("image= before " + key + "=");
            };
            if (key == "missing") {
                if (value == "NA")
                    s.output.missing = MissingAs::NA;
                else if (value == "negative")
                    s.output.missing = MissingAs::Negative;
                else
                    expected("missing=NA or missing=negative");
            } else if (key == "curves") {
                if (value == "curves")
                    s.output.curves = CurvesAs::Curves;
                else if (value == "semilandmarks")
                    s.output.curves = CurvesAs::Semilandmarks;
                else
                    expected("curves=curves or curves=semilandmarks");
            } else if (key == "current") {
                need(1, "the number of an image");
                // The upper end is not known yet, as the images follow later in the file.
                // OpenProject checks the range once they are all there.
                s.current = parse<int>(v[0], "the number of an image") - 1;
            } else if (key == "rulerlength") {
                need(1, "a length");
                s.rulerLength = parse<double>(v[0], "a length");
            } else if (key == "landmarks") {
                need(1, "a count of landmarks");
                s.templ.landmarks = parse<int>(v[0], "a count of landmarks");
                if (s.templ.landmarks < 0) expected("a count of landmarks");
            } else if (key == "name") {
                need(1, "a landmark number and its name");
                const int i = parse<int>(v[0], "a landmark number");
                // The count is 0 until landmarks= has been read, so a name in front of that line
                // is refused.
                if (i < 1 || i > s.templ.landmarks) expected("a landmark number from 1 to landmarks=");
                // The list grows just as far as the highest number named. Landmarks skipped on the
                // way have empty names, which sessionText leaves out when saving.
                if (static_cast<int>(s.templ.names.size()) < i) s.templ.names.resize(static_cast<std::size_t>(i));
                s.templ.names[static_cast<std::size_t>(i - 1)] = afterFields(value, 1);
            } else if (key == "curve") {
                need(3, "curve=POINTS FROM TO NAME");
                CurveSpec c;
                c.points = parse<int>(v[0], "a count of points");
                c.fromLandmark = parse<int>(v[1], "a landmark number or 0");
                c.toLandmark = parse<int>(v[2], "a landmark number or 0");
                if (c.points < 2) expected("at least 2 points a curve");
                // Zero stands for an end that is tied to no landmark.
                for (int lm : {c.fromLandmark, c.toLandmark})
                    if (lm < 0 || lm > s.templ.landmarks) expected("a landmark number from 1 to landmarks=, or 0");
                c.name = afterFields(value, 3);
                s.templ.curves.push_back(c);
            } else if (key == "image") {
                if (value.empty()) expected("an image file name");
                Session::Image im;
                // Joining with an absolute path yields that path itself, so both relative and
                // absolute names work here. Normalizing makes the result comparable with the names
                // from records and from the command line.
                im.file = AbsoluteName((folder / fs::path(std::string(value))).string());
                // The lists are sized from the curves read so far. A control= line for a curve
                // declared after its image is therefore refused.
                im.curves.resize(s.templ.curves.size());
                s.images.push_back(std::move(im));
            } else if (key == "size") {
                inImage();
                need(2, "size=WIDTH HEIGHT");
                // A size of zero or less passes here and means unknown: OpenProject then asks the
                // picture itself.
                image->width = parse<int>(v[0], "a width in pixels");
                image->height = parse<int>(v[1], "a height in pixels");
            } else if (key == "unplaced") {
                inImage();
                for (std::string_view n : v) {
                    const int i = parse<int>(n, "landmark numbers");
                    if (i < 1 || i > s.templ.landmarks) expected("landmark numbers from 1 to landmarks=");
                    image->unplaced.insert(i);
                }
            } else if (key == "control") {
                inImage();
                need(3, "control=CURVE X Y");
                const int c = parse<int>(v[0], "a curve number");
                if (c < 1 || c > static_cast<int>(image->curves.size())) expected("a curve number of the curves above");
                // The order of the control= lines is the order of the points along the curve.
                image->curves[static_cast<std::size_t>(c - 1)].push_back(
                    {parse<double>(v[1], "a coordinate"), parse<double>(v[2], "a coordinate")});
            } else if (key == "ruler") {
                inImage();
                need(5, "ruler=X1 Y1 X2 Y2 LENGTH");
                image->ruler.set = true;
                image->ruler.a = {parse<double>(v[0], "a coordinate"), parse<double>(v[1], "a coordinate")};
                image->ruler.b = {parse<double>(v[2], "a coordinate"), parse<double>(v[3], "a coordinate")};
                image->ruler.length = parse<double>(v[4], "a length");
            } else {
                expected(
                    "one of the keys missing, curves, current, rulerlength, landmarks, name, curve, image, size, "
                    "unplaced, control, ruler, not \"" +
                    key + "\"");
            }
        }
        return 0;
    });
    return s;
}

// The error code form does not throw: a name that cannot be examined counts as absent, and so does
// a folder.
bool exists(const std::string& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

}  // namespace

// Replaces just the last extension: fish.v2.vek gives fish.v2.vekdig, and a name without one gets
// it appended.
std::string SessionFileOf(const std::string& landmarkFile) {
    return fs::path(landmarkFile).replace_extension(".vekdig").string();
}

std::string SlidersFileOf(const std::string& landmarkFile) {
    const fs::path p(landmarkFile);
    return (p.parent_path() / (p.stem().string() + "-sliders.dxm")).string();
}

// Gives the form in which images are compared: /a/b/../c.jpg becomes /a/c.jpg. The file need not
// exist, and symbolic links are not followed, so two links to one picture count as two images.
std::string AbsoluteName(const std::string& file) {
    std::error_code ec;
    return fs::absolute(fs::path(file), ec).lexically_normal().string();
}

std::string BaseName(const std::string& file) { return fs::path(file).stem().string(); }

void SaveProject(const Project& p) {
    if (p.landmarkFile.empty()) throw EvekException("No landmark file chosen to save the digitizing to");
    // The conversions run before the batch begins, so an exception from them leaves no output
    // started.
    const std::unique_ptr<TdataList> specimens = ToSpecimens(p.work, p.landmarkFile, p.output);
    const std::unique_ptr<Tmatrix> sliders =
        p.output.curves == CurvesAs::Semilandmarks ? SemilandmarkSliders(p.work.templ()) : nullptr;
    // Checked before anything is written.
    const FileFormat& forms = FileFormatToWrite(p.landmarkFile, FileUse::WriteForms);
    const std::string slidersFile = SlidersFileOf(p.landmarkFile);
    // A null pointer means that there are no sliders to write, either because curves are kept as
    // curves or because the template yields none.
    const FileFormat* matrix = sliders ? &FileFormatToWrite(slidersFile, FileUse::WriteMatrix) : nullptr;
    // Stands before the first write and is committed after the last, so that the landmark, sliders
    // and session files belong to the same state. An exception in between skips CommitAll.
    OutputBatch batch;
    forms.writeForms(*specimens, p.landmarkFile);
    if (matrix) matrix->writeMatrix(*sliders, slidersFile);
    WriteFileAtomically(SessionFileOf(p.landmarkFile), sessionText(p));
    batch.CommitAll();
}

namespace {

// Without a size function the image gets 0 by 0, which the rest of the code treats as not yet
// known.
ImageWork newImage(const std::string& file, const ImageSize& size) {
    ImageWork im;
    im.file = AbsoluteName(file);
    im.id = BaseName(file);
    const auto [w, h] = size ? size(im.file) : std::pair<int, int>{0, 0};
    im.width = w;
    im.height = h;
    return im;
}

// Returns 0 both when the first image is incomplete and when all are complete or there are none,
// so the result is a place to start and no sign of unfinished work.
int firstIncomplete(const Work& w) {
    for (int i = 0; i < w.count(); ++i)
        if (!Complete(w.templ(), w.image(i))) return i;
    return 0;
}

}  // namespace

// A picture given twice, even under two spellings such as a.jpg and ./a.jpg, is taken once at its
// first place. A negative landmark count becomes 0.
Project NewProject(const std::vector<std::string>& images, const ImageSize& size, int landmarks) {
    Project p;
    Template t;
    t.landmarks = std::max(landmarks, 0);
    p.work.setTemplate(t);
    std::set<std::string> seen;
    for (const std::string& f : images)
        if (seen.insert(AbsoluteName(f)).second) p.work.addImage(newImage(f, size));
    return p;
}

// The session and the landmark file may each be absent. With neither this is a new project, with
// the session alone its images come back without landmark positions, and with records alone the
// template is taken from the first of them.
Project OpenProject(const std::string& landmarkFile, const std::vector<std::string>& images, const ImageSize& size,
                    int landmarks) {
    const std::string file = AbsoluteName(landmarkFile);
    const std::string sessionFile = SessionFileOf(file);
    std::optional<Session> session;
    if (exists(sessionFile)) session = readSession(sessionFile);
    std::unique_ptr<TdataList> records;
    if (exists(file)) {
        const FileFormat& format = FileFormatToRead(file, FileUse::ReadForms);
        TextReader f = TextReader::FromFile(file);
        std::optional<std::unique_ptr<TdataList>> read =
            WithReadLocation(file, f, [&] { return format.readData(f, NoProgress()); });
        // An empty result means the data stopped in the middle, which is an error here: going on
        // would lose records at the next save.
        if (!read) throw EvekException("The landmark file " + file + " ends before its records do");
        records = std::move(*read);
    }
    if (!session && !records) {
        Project p = NewProject(images, size, landmarks);
        p.landmarkFile = file;
        return p;
    }

    Project p;
    p.landmarkFile = file;
    Template t;
    if (session) {
        p.output = session->output;
        p.rulerLength = session->rulerLength;
        t = session->templ;
    } else if (records && records->Count() > 0) {
        // A landmark file of another program: its landmarks and curves as they are.
        const TSpecimen& first = (*records)[0];
        t.landmarks = first.nLM();
        for (int c = 1; c <= first.nCurves(); ++c) {
            CurveSpec spec;
            spec.name = "Curve " + std::to_string(c);
            // Two is the smallest count the session reader accepts, so a shorter curve is raised
            // to it and the project can be opened again after saving.
            spec.points = std::max(first.GetNcurvesI(c), 2);
            t.curves.push_back(spec);
        }
    } else {
        t.landmarks = std::max(landmarks, 0);
    }
    // Must come before the images are added: the loops below index the landmarks and curves of an
    // image by the template's counts without resizing them.
    p.work.setTemplate(t);

    // The images: the session's, the records', the ones given.
    std::map<std::string, int> index;
    // Returns the position of the image, new or known. A known one stays untouched and the given
    // im is dropped. The index entry is made before the move, while im.file still holds the name.
    const auto add = [&](ImageWork im) {
        if (index.count(im.file)) return index[im.file];
        index[im.file] = p.work.count();
        p.work.addImage(std::move(im));
        return p.work.count() - 1;
    };
    if (session)
        for (const Session::Image& s : session->images) {
            ImageWork im;
            im.file = s.file;
            im.id = BaseName(s.file);
            im.width = s.width;
            im.height = s.height;
            if (im.width <= 0 || im.height <= 0) std::tie(im.width, im.height) = size ? size(im.file) : std::pair{0, 0};
            const int at = add(std::move(im));
            ImageWork& w = p.work.edit(at);
            for (std::size_t c = 0; c < w.curves.size() && c < s.curves.size(); ++c) w.curves[c] = s.curves[c];
            w.ruler = s.ruler;
        }
    const fs::path folder = fs::path(file).parent_path();
    // In semilandmark form a record holds the curve points as further landmarks behind the real
    // ones. With 10 landmarks and two curves of 8 semilandmarks each, it must have 26, and the
    // first 10 are read back.
    int appended = 0;
    if (p.output.curves == CurvesAs::Semilandmarks)
        for (const CurveSpec& c : t.curves) appended += SemilandmarkCount(c);
    for (int r = 0; records && r < records->Count(); ++r) {
        const TSpecimen& rec = (*records)[r];
        const std::string where = "record " + std::to_string(r + 1) + " of " + file;
        if (Trim(rec.ImageFn()).empty()) throw EvekException("No IMAGE= in " + where + ": its picture is not known");
        const fs::path named(std::string(Trim(rec.ImageFn())));
        const std::string imageFile = AbsoluteName(named.is_absolute() ? named.string() : (folder / named).string());
        // For an image already in the index an empty size function is passed, since add would
        // discard the answer and opening the picture would be wasted work.
        const int at = add(newImage(imageFile, index.count(imageFile) ? ImageSize() : size));
        ImageWork& w = p.work.edit(at);
        if (w.height <= 0 && size) std::tie(w.width, w.height) = size(w.file);
        // Without the height y cannot be turned over, and guessing would shift all the points.
        if (w.height <= 0) throw EvekException("Cannot read the image " + w.file + " of " + where);
        if (rec.nDims() != 2 || rec.nLM() != t.landmarks + appended)
            throw EvekException(Format("%d landmarks in ", rec.nLM()) + where +
                                Format(", where the session has %d", t.landmarks + appended));
        const Session::Image* s = nullptr;
        if (session)
            for (const Session::Image& si : session->images)
                if (si.file == w.file) s = &si;
        // In a picture 600 pixels high a record's y of 150 becomes 450 in the work. x is the same
        // in both.
        const double h = w.height;
        for (int k = 0; k < t.landmarks; ++k) {
            const Tcoords q = rec.GetXY(k + 1);
            Landmark& l = w.landmarks[static_cast<std::size_t>(k)];
            // In the negative form both coordinates must be below zero: (-1, -1) is missing, while
            // (-5, 20) is a point left of the picture. The unplaced list is asked first below, as
            // such a landmark may look missing too.
            const bool missing = IsMissingPoint(q) || (p.output.missing == MissingAs::Negative && q.x < 0 && q.y < 0);
            if (s && s->unplaced.count(k + 1))
                l = Landmark{};
            else if (missing)
                l = Landmark{Mark::Missing, {}};
            else
                l = Landmark{Mark::Placed, {q.x, h - q.y}};
        }
        // Curves from the file only where the session has no control points
        // of them: a curve as resampled stands for its own control points.
        if (!session && p.output.curves == CurvesAs::Curves)
            for (int c = 0; c < rec.nCurves() && c < static_cast<int>(w.curves.size()); ++c) {
                const CurveSpec& spec = t.curves[static_cast<std::size_t>(c)];
                std::vector<Tcoords> controls;
                const int n = rec.GetNcurvesI(c + 1);
                for (int j = 1; j <= n; ++j) {
                    if ((j == 1 && spec.fromLandmark > 0) || (j == n && spec.toLandmark > 0)) continue;
                    const Tcoords q = rec.getCXY(c + 1, j);
                    controls.push_back({q.x, h - q.y});
                }
                w.curves[static_cast<std::size_t>(c)] = std::move(controls);
            }
        // Replaces the identifier made from the file name, so one given by another program
        // survives the next save.
        w.id = std::string(Trim(rec.ID()));
        w.scale = rec.scale();
    }
    // Pictures named by the caller go to the end; those already present keep their place and their
    // work.
    for (const std::string& f : images) add(newImage(f, size));
    // A stored position counts just if it still points at an image: current=5 in a project of
    // three falls back to the first incomplete one.
    p.current = session && session->current >= 0 && session->current < p.work.count() ? session->current
                                                                                      : firstIncomplete(p.work);
    return p;
}

}  // namespace vek::digitize
