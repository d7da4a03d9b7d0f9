#pragma once
// What is digitized on a set of images: the template (the landmarks' count
// and names, the curves with their point counts and the landmarks they run
// between) and, per image, its landmarks, the control points of its curves,
// its ruler and scale. Coordinates are image pixels, the origin at the
// top-left corner of the top-left pixel and y downwards, as the picture is
// shown; they become landmark-file coordinates (y upwards from the bottom
// edge) only when specimens are made of them.
//
// Images are shared between copies of the work and copied when one is
// changed, so that a copy of the whole (an undo step) costs little.
#include <memory>
#include <string>
#include <vector>

#include "core/Matrix.h"
#include "core/Specimen.h"
#include "core/Vectors.h"

namespace vek::digitize {

struct CurveSpec {
    std::string name;
    int points = 10;       // resampled to so many points, its two ends included
    int fromLandmark = 0;  // 1-based; 0: the curve begins at its first control point
    int toLandmark = 0;    // the same landmark at both ends: a closed curve
    bool operator==(const CurveSpec&) const = default;
    bool closed() const { return fromLandmark > 0 && fromLandmark == toLandmark; }
};

struct Template {
    int landmarks = 0;
    std::vector<std::string> names;  // by landmark, from the first; may be shorter
    std::vector<CurveSpec> curves;
    bool operator==(const Template&) const = default;
    // The name of landmark i (1-based), empty when it has none.
    std::string name(int i) const;
};

enum class Mark { Unplaced, Placed, Missing };

struct Landmark {
    Mark mark = Mark::Unplaced;
    Tcoords at;
    bool operator==(const Landmark& o) const {
        return mark == o.mark && (mark != Mark::Placed || (at.x == o.at.x && at.y == o.at.y));
    }
};

// Two points on a ruler in the picture and the length between them.
struct Ruler {
    bool set = false;
    Tcoords a, b;
    double length = 0.0;
    bool operator==(const Ruler& o) const {
        return set == o.set && (!set || (a.x == o.a.x && a.y == o.a.y && b.x == o.b.x && b.y == o.b.y)) &&
               length == o.length;
    }
    double pixels() const;
};

struct ImageWork {
    std::string file;  // absolute
    std::string id;
    int width = 0, height = 0;  // 0 while the picture has not been looked at
    std::vector<Landmark> landmarks;
    // The control points of each curve of the template, without the
    // landmarks it is tied to.
    std::vector<std::vector<Tcoords>> curves;
    double scale = 0.0;  // units per pixel; 0: none
    Ruler ruler;
    bool operator==(const ImageWork& o) const;
    // Anything done on it: it has a record in the landmark file.
    bool started() const;
};

class Work {
public:
    const Template& templ() const { return templ_; }
    // Landmarks beyond a smaller count are dropped, curves beyond fewer curves too.
    void setTemplate(Template t);
    int count() const { return static_cast<int>(images_.size()); }
    const ImageWork& image(int i) const { return *images_.at(static_cast<std::size_t>(i)); }
    // Image i to change: a copy of its own when other copies of the work share it.
    ImageWork& edit(int i);
    // Sized to the template.
    void addImage(ImageWork image);
    bool operator==(const Work& o) const;
    // The first image that differs from o's, or -1.
    int firstDifference(const Work& o) const;

private:
    void fit(ImageWork& image) const;
    Template templ_;
    std::vector<std::shared_ptr<ImageWork>> images_;
};

// The undo and redo steps: copies of the whole work, each taken before a change.
class History {
public:
    explicit History(std::size_t limit = 1000) : limit_(limit) {}
    // before: the work as it was before the change just made.
    void record(const Work& before);
    // Puts the work back one step (or forward again); false when there is none.
    bool undo(Work& work);
    bool redo(Work& work);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    void clear();

private:
    static bool step(std::vector<Work>& from, std::vector<Work>& to, Work& work);
    std::size_t limit_;
    std::vector<Work> undo_, redo_;
};

// The first landmark (0-based) still to place, or -1.
int NextLandmark(const ImageWork& image);
// The curve's control points with the landmarks it is tied to (those placed).
std::vector<Tcoords> CurveControls(const Template& t, const ImageWork& image, int curve);
// The curve resampled to its template's count; empty until it has a control
// point of its own and two points in all.
std::vector<Tcoords> CurvePoints(const Template& t, const ImageWork& image, int curve);
// The smooth curve as drawn.
std::vector<Tcoords> CurvePolyline(const Template& t, const ImageWork& image, int curve);
// Every landmark placed or marked missing, every curve drawn.
bool Complete(const Template& t, const ImageWork& image);

enum class MissingAs { NA, Negative };
enum class CurvesAs { Curves, Semilandmarks };
struct OutputOptions {
    MissingAs missing = MissingAs::NA;
    CurvesAs curves = CurvesAs::Curves;
    bool operator==(const OutputOptions&) const = default;
};
// What a missing landmark is written as with MissingAs::Negative.
constexpr double kNegativeMissing = -1.0;

// The specimens of the images started, in order: landmarks in landmark-file
// coordinates (x, height - y), missing ones (and those not placed yet) as
// NaN or kNegativeMissing, the curves resampled (as curves, or appended to
// the landmarks without the ends that are landmarks already), IMAGE= the
// file relative to the landmark file's folder, ID=, SCALE=.
std::unique_ptr<TdataList> ToSpecimens(const Work& work, const std::string& landmarkFile, const OutputOptions& out);
// The number of semilandmarks curve c adds after the landmarks.
int SemilandmarkCount(const CurveSpec& c);
// Sliders of the semilandmarks appended from the curves (before, sliding
// point, after; 1-based): every appended point with a neighbour on both
// sides along its curve slides, so a curve's free ends stay fixed. Nothing
// when none slide.
std::unique_ptr<Tmatrix> SemilandmarkSliders(const Template& t);

}  // namespace vek::digitize
