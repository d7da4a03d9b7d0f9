/*
 * Holds the digitizing work as a template plus a list of images behind shared pointers, keeps its
 * undo history, and turns it into curve points, specimens and a sliders matrix for output. Copies
 * of the work share images until edit() clones one, so changes must go through edit() or they
 * would reach the history's snapshots too. Curves are stored only as their own clicked points; the
 * tied landmarks are joined on when a curve is computed, so moving a landmark moves the curve's
 * end. ToSpecimens and SemilandmarkSliders both number appended points by SemilandmarkCount in
 * template order and have to stay in step.
 */
#include "DigitizeWork.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>

#include "SmoothCurve.h"

namespace vek::digitize {

// Landmark numbers start at 1 while the vector starts at 0, so name(1) reads names[0]. A number
// outside the list, 0 included, gives an empty string, which lets the list be shorter than the
// landmark count.
std::string Template::name(int i) const {
    return i >= 1 && i <= static_cast<int>(names.size()) ? names[static_cast<std::size_t>(i - 1)] : std::string();
}

double Ruler::pixels() const { return set ? std::hypot(b.x - a.x, b.y - a.y) : 0.0; }

bool ImageWork::operator==(const ImageWork& o) const {
    // The curve counts are compared here, and each curve's length below, before any indexing, so
    // the loops never run past the other image's points. Coordinates must match exactly, with no
    // tolerance.
    if (file != o.file || id != o.id || width != o.width || height != o.height || landmarks != o.landmarks ||
        scale != o.scale || !(ruler == o.ruler) || curves.size() != o.curves.size())
        return false;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        if (curves[c].size() != o.curves[c].size()) return false;
        for (std::size_t k = 0; k < curves[c].size(); ++k)
            if (curves[c][k].x != o.curves[c][k].x || curves[c][k].y != o.curves[c][k].y) return false;
    }
    return true;
}

// Any mark other than Unplaced counts, so an image whose landmarks are only marked as absent is
// started. A scale or a ruler alone is enough as well.
bool ImageWork::started() const {
    for (const Landmark& l : landmarks)
        if (l.mark != Mark::Unplaced) return true;
    for (const auto& c : curves)
        if (!c.empty()) return true;
    return scale != 0.0 || ruler.set;
}

void Work::fit(ImageWork& image) const {
    // Shrinking drops the marks at the end and growing adds default ones. Afterwards the image has
    // one entry per template landmark and per template curve.
    image.landmarks.resize(static_cast<std::size_t>(std::max(templ_.landmarks, 0)));
    image.curves.resize(templ_.curves.size());
}

void Work::setTemplate(Template t) {
    // The new template has to be in place before the loop, because fit() takes its sizes from
    // templ_.
    templ_ = std::move(t);
    for (std::size_t i = 0; i < images_.size(); ++i) {
        const ImageWork& now = *images_[i];
        // Images that already have the right sizes are skipped, since edit() would clone each one
        // still shared with a snapshot.
        if (now.landmarks.size() == static_cast<std::size_t>(std::max(templ_.landmarks, 0)) &&
            now.curves.size() == templ_.curves.size())
            continue;
        fit(edit(static_cast<int>(i)));
    }
}

// Copy on write: an image held elsewhere is cloned first, so the other holder keeps the old state.
// Fetch the reference again after copying the Work, as writing through an older one would alter
// the copy too. An index out of range throws.
ImageWork& Work::edit(int i) {
    std::shared_ptr<ImageWork>& p = images_.at(static_cast<std::size_t>(i));
    if (p.use_count() > 1) p = std::make_shared<ImageWork>(*p);
    return *p;
}

void Work::addImage(ImageWork image) {
    fit(image);
    images_.push_back(std::make_shared<ImageWork>(std::move(image)));
}

bool Work::operator==(const Work& o) const {
    return templ_ == o.templ_ && count() == o.count() && firstDifference(o) < 0;
}

int Work::firstDifference(const Work& o) const {
    const std::size_t n = std::min(images_.size(), o.images_.size());
    // Shared images have equal pointers and are passed over without comparing their contents,
    // which keeps this cheap between a work and its snapshot.
    for (std::size_t i = 0; i < n; ++i)
        if (images_[i] != o.images_[i] && !(*images_[i] == *o.images_[i])) return static_cast<int>(i);
    // When one list is merely longer, the first extra image is the difference: 3 images against 5
    // alike so far give 3. Equal lists give -1.
    return images_.size() == o.images_.size() ? -1 : static_cast<int>(n);
}

void History::record(const Work& before) {
    undo_.push_back(before);
    // Past the limit the oldest step is dropped. A new change also empties the redo list, since
    // those states no longer follow from the present one.
    if (undo_.size() > limit_) undo_.erase(undo_.begin());
    redo_.clear();
}

bool History::undo(Work& work) { return step(undo_, redo_, work); }

bool History::redo(Work& work) { return step(redo_, undo_, work); }

bool History::step(std::vector<Work>& from, std::vector<Work>& to, Work& work) {
    if (from.empty()) return false;
    // The present state goes to the opposite list before being replaced, so undo and redo reverse
    // each other. With nothing to step to, the work is left untouched.
    to.push_back(std::move(work));
    work = std::move(from.back());
    from.pop_back();
    return true;
}

void History::clear() {
    undo_.clear();
    redo_.clear();
}

// Returns an index from 0, not a landmark number, or -1 when no landmark is Unplaced.
int NextLandmark(const ImageWork& image) {
    for (std::size_t i = 0; i < image.landmarks.size(); ++i)
        if (image.landmarks[i].mark == Mark::Unplaced) return static_cast<int>(i);
    return -1;
}

namespace {

const Landmark* landmarkAt(const ImageWork& image, int number) {
    // Number 0 means that the curve's end is not tied, and it yields null just as a landmark
    // without a position does. Callers then simply leave that end out.
    if (number < 1 || number > static_cast<int>(image.landmarks.size())) return nullptr;
    const Landmark& l = image.landmarks[static_cast<std::size_t>(number - 1)];
    return l.mark == Mark::Placed ? &l : nullptr;
}

}  // namespace

std::vector<Tcoords> CurveControls(const Template& t, const ImageWork& image, int curve) {
    const CurveSpec& spec = t.curves.at(static_cast<std::size_t>(curve));
    std::vector<Tcoords> controls;
    if (const Landmark* from = landmarkAt(image, spec.fromLandmark)) controls.push_back(from->at);
    if (curve < static_cast<int>(image.curves.size()))
        for (const Tcoords& p : image.curves[static_cast<std::size_t>(curve)]) controls.push_back(p);
    if (const Landmark* to = landmarkAt(image, spec.toLandmark)) controls.push_back(to->at);
    return controls;
}

namespace {

// A curve is drawn once it has a point of its own: the landmarks it is tied
// to alone are not yet the outline between them.
bool drawn(const ImageWork& image, int curve) {
    return curve < static_cast<int>(image.curves.size()) && !image.curves[static_cast<std::size_t>(curve)].empty();
}

}  // namespace

std::vector<Tcoords> CurvePoints(const Template& t, const ImageWork& image, int curve) {
    const CurveSpec& spec = t.curves.at(static_cast<std::size_t>(curve));
    if (!drawn(image, curve)) return {};
    std::vector<Tcoords> controls = CurveControls(t, image, curve);
    // A closed curve has its landmark once, and runs round back to it.
    if (spec.closed() && landmarkAt(image, spec.fromLandmark)) controls.pop_back();
    // A single control gives no line to resample. A closed curve with its landmark placed and one
    // point of its own has two, which is enough.
    if (controls.size() < 2 || spec.points < 2) return {};
    std::vector<Tcoords> points = ResampleSmoothCurve(controls, spec.closed(), spec.points);
    // The curve's tied ends are its landmarks exactly.
    if (const Landmark* from = landmarkAt(image, spec.fromLandmark)) points.front() = from->at;
    if (const Landmark* to = landmarkAt(image, spec.toLandmark)) points.back() = to->at;
    return points;
}

std::vector<Tcoords> CurvePolyline(const Template& t, const ImageWork& image, int curve) {
    const CurveSpec& spec = t.curves.at(static_cast<std::size_t>(curve));
    if (!drawn(image, curve)) return {};
    std::vector<Tcoords> controls = CurveControls(t, image, curve);
    if (spec.closed() && landmarkAt(image, spec.fromLandmark)) controls.pop_back();
    // Unlike CurvePoints, this sets no minimum of two controls, and the template's point count
    // plays no part.
    return CatmullRomPolyline(controls, spec.closed());
}

bool Complete(const Template& t, const ImageWork& image) {
    if (NextLandmark(image) >= 0) return false;
    for (int c = 0; c < static_cast<int>(t.curves.size()); ++c)
        if (CurvePoints(t, image, c).empty()) return false;
    return true;
}

int SemilandmarkCount(const CurveSpec& c) {
    // Tied ends are already counted as landmarks: 10 points tied at both ends leave 8, tied at one
    // end 9, untied 10. A closed curve starts and ends on the same landmark, so it loses 2 as
    // well.
    const int tied = c.closed() ? 2 : (c.fromLandmark > 0 ? 1 : 0) + (c.toLandmark > 0 ? 1 : 0);
    return std::max(c.points - tied, 0);
}

namespace {

std::string relativeName(const std::string& image, const std::string& landmarkFile) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::absolute(landmarkFile, ec).parent_path();
    const fs::path relative = fs::path(image).lexically_relative(folder);
    // The result is empty when no relative path exists, for instance between different drives, and
    // the image's path is then kept as given. For /a/data/x.tps, /a/pics/1.jpg becomes
    // ../pics/1.jpg.
    return relative.empty() ? image : relative.generic_string();
}

}  // namespace

std::unique_ptr<TdataList> ToSpecimens(const Work& work, const std::string& landmarkFile, const OutputOptions& out) {
    const Template& t = work.templ();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Tcoords missing =
        out.missing == MissingAs::NA ? Tcoords{nan, nan} : Tcoords{kNegativeMissing, kNegativeMissing};
    const bool appended = out.curves == CurvesAs::Semilandmarks;
    int total = t.landmarks;
    if (appended)
        for (const CurveSpec& c : t.curves) total += SemilandmarkCount(c);
    auto list = std::make_unique<TdataList>();
    for (int i = 0; i < work.count(); ++i) {
        const ImageWork& image = work.image(i);
        // Images not started are left out, so a specimen's position in the list can differ from
        // its image's index.
        if (!image.started()) continue;
        const double h = image.height;
        // Image y runs down from the top and file y runs up from the bottom: at height 1000, y 200
        // is written as 800.
        const auto fileCoords = [h](Tcoords p) { return Tcoords{p.x, h - p.y}; };
        auto s = std::make_unique<TSpecimen>(total, 2);
        Tcoords* xy = s->xy() ? s->xy()->data() : nullptr;
        int k = 0;
        // k stays within total only because fit() keeps each image's landmark count equal to the
        // template's.
        for (const Landmark& l : image.landmarks) xy[k++] = l.mark == Mark::Placed ? fileCoords(l.at) : missing;
        for (int c = 0; c < static_cast<int>(t.curves.size()); ++c) {
            const CurveSpec& spec = t.curves[static_cast<std::size_t>(c)];
            const std::vector<Tcoords> points = CurvePoints(t, image, c);
            if (appended) {
                const int first = spec.fromLandmark > 0 ? 1 : 0;
                const int n = SemilandmarkCount(spec);
                // A curve without points still fills its n places with missing values, so the
                // points of later curves keep the same numbers in every specimen.
                for (int j = 0; j < n; ++j)
                    xy[k++] = points.empty() ? missing : fileCoords(points[static_cast<std::size_t>(first + j)]);
            } else {
                // An undrawn curve is still created, with no points, so curves keep the template's
                // order. Here the tied ends are included.
                Txy& curve = s->CreateCurve(static_cast<int>(points.size()));
                for (std::size_t j = 0; j < points.size(); ++j) curve.data()[j] = fileCoords(points[j]);
            }
        }
        s->setImageFn(relativeName(image.file, landmarkFile));
        s->setID(image.id);
        s->setScale(image.scale);
        s->Centroids();
        s->MinMax();
        list->Add(std::move(s));
    }
    list->setAnyImages(list->Count() > 0);
    return list;
}

std::unique_ptr<Tmatrix> SemilandmarkSliders(const Template& t) {
    std::vector<std::array<int, 3>> rows;
    // With 10 landmarks, a 5-point curve from landmark 1 to 2 adds points 11 to 13. Its rows are 1
    // 11 12, 11 12 13 and 12 13 2, and the next curve starts at 14.
    int next = t.landmarks + 1;  // the number of the next appended point
    for (const CurveSpec& c : t.curves) {
        const int n = SemilandmarkCount(c);
        // The points along the curve, by number: the tied landmarks at its ends.
        std::vector<int> along;
        if (c.fromLandmark > 0) along.push_back(c.fromLandmark);
        for (int j = 0; j < n; ++j) along.push_back(next + j);
        if (c.toLandmark > 0) along.push_back(c.toLandmark);
        const std::size_t begin = c.fromLandmark > 0 ? 1 : 0;
        // Only appended points get a row, and only with a neighbour on both sides, so the end
        // points of an untied curve do not slide.
        for (std::size_t j = begin; j < begin + static_cast<std::size_t>(n); ++j)
            if (j > 0 && j + 1 < along.size()) rows.push_back({along[j - 1], along[j], along[j + 1]});
        next += n;
    }
    // Null means that no point slides, and callers have to check for it.
    if (rows.empty()) return nullptr;
    auto m = std::make_unique<Tmatrix>("sliders", Tkind::Rectangular, static_cast<int>(rows.size()), 3);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int j = 0; j < 3; ++j) m->Putij(static_cast<int>(r) + 1, j + 1, rows[r][static_cast<std::size_t>(j)]);
    return m;
}

}  // namespace vek::digitize
