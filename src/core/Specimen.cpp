/*
 * Keeps one specimen's landmarks in a 2D or a 3D array, works out their centroid, size and bounds,
 * and shifts, scales, copies and thins them. At most one of the two arrays exists, and neither
 * when there are no landmarks. Centroid, size and bounds are stored results: writing a coordinate
 * does not renew them, so Centroids and MinMax must run before they are read again. Landmarks,
 * curves and curve points are numbered from 1 in the accessors and from 0 in the arrays. The
 * specimen list copies itself by having each specimen copy itself.
 */
#include "Specimen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "EvekException.h"
#include "Subscript.h"

namespace vek {

// Any nDims other than 2 gets the 3D array. With nLM 0 both pointers stay null, which is why later
// code tests them or FnLM before it touches an array.
TSpecimen::TSpecimen(int nLM, int nDims) : FnLM(nLM), FnDims(nDims) {
    if (nLM < 0) throw ERangeError("Range check error: negative landmark count");
    if (nLM == 0) return;
    if (nDims == 2)
        Fxy = std::make_unique<Txy>(nLM);
    else
        Fxyz = std::make_unique<Txyz>(nLM);
}

// A null or empty array leaves the specimen without landmarks. The count is read before the move,
// which empties xy. Centroid, size and bounds still describe the old landmarks until they are
// computed again.
void TSpecimen::AdoptLandmarks(std::unique_ptr<Txy> xy) {
    FnLM = xy ? xy->n() : 0;
    FnDims = 2;
    Fxy = FnLM > 0 ? std::move(xy) : nullptr;
    Fxyz.reset();
}

void TSpecimen::AdoptLandmarks(std::unique_ptr<Txyz> xyz) {
    FnLM = xyz ? xyz->n() : 0;
    FnDims = 3;
    Fxyz = FnLM > 0 ? std::move(xyz) : nullptr;
    Fxy.reset();
}

// Replaces a list that is already there, so pointers got earlier from OutlineList() no longer
// hold.
TOutlineList& TSpecimen::CreateOutlineList() {
    FOutlineList = std::make_unique<TOutlineList>();
    return *FOutlineList;
}

// ---------------------------------------------------------------- access

Tcoords TSpecimen::GetXY(int i) const {
    // Testing Fxy makes a 3D specimen fail here for every i, since this access is for 2D landmarks
    // only.
    if (!Fxy || i < 1 || i > FnLM) RaiseSubscript("TSpecimen.getXY", i);
    return Fxy->data()[i - 1];
}

void TSpecimen::PutXY(int i, Tcoords p) {
    if (!Fxy || i < 1 || i > FnLM) RaiseSubscript("TSpecimen.putXY", i);
    Fxy->data()[i - 1] = p;
}

Tcoords TSpecimen::GetXYc(int i) const {
    if (!Fxy || i < 1 || i > FnLM) RaiseSubscript("TSpecimen.GetXYc", i);
    const Tcoords& p = Fxy->data()[i - 1];
    // Relative to the stored centroid, so Centroids must have run since the last change: landmark
    // (5, 7) with centroid (2, 3) gives (3, 4).
    return {p.x - Fcentroid.x, p.y - Fcentroid.y};
}

double TSpecimen::getXY3(int i, int j) const {
    if (i < 1 || i > FnLM || j < 1 || j > FnDims || (FnDims == 2 ? !Fxy : !Fxyz))
        RaiseSubscript("TSpecimen.GetXY3", i, j);
    return FnDims == 2 ? Fxy->Getij(i, j) : Fxyz->Getij(i, j);
}

void TSpecimen::putXY3(int i, int j, double x) {
    if (i < 1 || i > FnLM || j < 1 || j > FnDims || (FnDims == 2 ? !Fxy : !Fxyz))
        RaiseSubscript("TSpecimen.putXY3", i, j);
    if (FnDims == 2)
        Fxy->Putij(i, j, x);
    else
        Fxyz->Putij(i, j, x);
}

int TSpecimen::GetNcurvesI(int i) const {
    // nCurves() is 0 without a curve list, so this range test also keeps the next line from using
    // a null FCurves.
    if (i < 1 || i > nCurves()) RaiseSubscript("TSpecimen.GetNcurves", i);
    return (*FCurves)[i - 1].n();
}

Tcoords TSpecimen::getCXY(int i, int j) const {
    // The order matters: the limit for j is read from curve i, so i has to be checked first.
    if (i < 1 || i > nCurves() || j < 1 || j > (*FCurves)[i - 1].n()) RaiseSubscript("TSpecimen.GetCXY", i, j);
    return (*FCurves)[i - 1].data()[j - 1];
}

void TSpecimen::putCXY(int i, int j, Tcoords p) {
    if (i < 1 || i > nCurves() || j < 1 || j > (*FCurves)[i - 1].n()) RaiseSubscript("TSpecimen.PutCXY", i, j);
    (*FCurves)[i - 1].data()[j - 1] = p;
}

double TSpecimen::GetCxy3(int i, int j, int k) const {
    // Curves are flat even in a 3D specimen, so k is 1 for x or 2 for y whatever nDims says.
    if (i < 1 || i > nCurves() || j < 1 || j > (*FCurves)[i - 1].n() || k < 1 || k > 2)
        RaiseSubscript("TSpecimen.GetCXY3", i, j, k);
    const Tcoords& p = (*FCurves)[i - 1].data()[j - 1];
    return k == 1 ? p.x : p.y;
}

void TSpecimen::PutCxy3(int i, int j, int k, double x) {
    if (i < 1 || i > nCurves() || j < 1 || j > (*FCurves)[i - 1].n() || k < 1 || k > 2)
        RaiseSubscript("TSpecimen.PutCXY3", i, j, k);
    Tcoords& p = (*FCurves)[i - 1].data()[j - 1];
    (k == 1 ? p.x : p.y) = x;
}

Txy& TSpecimen::CreateCurve(int nPts) {
    if (!FCurves) FCurves = std::make_unique<TxyList>();
    return FCurves->Add(std::make_unique<Txy>(nPts));
}

// ---------------------------------------------------------------- geometry

namespace {

// Squares of deviations this small have lost digits to underflow: the sum
// is taken again over deviations scaled by the largest.
constexpr double kSmallSquares = 0x1p-900;

// The centroid size of deviations d[0..count) (already centred), and whether
// it is only the rounding of a centroid of coincident landmarks: below
// sqrt(count) * n * eps of the largest coordinate, the bound of that
// rounding, the size counts as exactly 0. Relative, so that configurations
// of any scale are told from coincident ones alike.
template <class Deviations>
double centroidSize(double ss, double largestCoordinate, int n, int dims, const Deviations& deviations) {
    double size = std::sqrt(ss);
    if (ss < kSmallSquares) {
        double largest = 0.0;
        deviations([&](double d) { largest = std::max(largest, std::abs(d)); });
        // Landmarks that coincide exactly end here; the scaled sum below would divide 0 by 0.
        if (largest == 0.0) return 0.0;
        double scaled = 0.0;
        // Two deviations of 1e-170 have squares that underflow to 0; divided by the largest they
        // add up to 2, and the size comes out as about 1.41e-170.
        deviations([&](double d) { scaled += (d / largest) * (d / largest); });
        size = largest * std::sqrt(scaled);
    }
    // Four landmarks in 2D give sqrt(8) * 4 * eps, about 2.5e-15; with a largest coordinate of
    // 1000, a size up to about 2.5e-12 counts as 0.
    const double rounding = std::sqrt(static_cast<double>(dims) * n) * n * std::numeric_limits<double>::epsilon();
    return size > rounding * largestCoordinate ? size : 0.0;
}

}  // namespace

// Takes two passes, because the mean must be complete before deviations from it can be squared.
// Landmarks (0, 0) and (2, 0) give the centroid (1, 0) and the size sqrt(2). Curves do not count,
// and without landmarks the old results stay.
void TSpecimen::Centroids() {
    if (FnLM == 0) return;
    double sum[3] = {0, 0, 0};
    double ss = 0.0, largest = 0.0;
    if (FnDims == 2) {
        const Tcoords* p = Fxy->data();
        for (int i = 0; i < FnLM; ++i) {
            sum[0] += p[i].x;
            sum[1] += p[i].y;
            // Taken before centring: the rounding error of the mean grows with the coordinates
            // themselves, not with their spread.
            largest = std::max({largest, std::abs(p[i].x), std::abs(p[i].y)});
        }
        Fcentroid.x = sum[0] / FnLM;
        Fcentroid.y = sum[1] / FnLM;
        for (int i = 0; i < FnLM; ++i) {
            const double dx = p[i].x - Fcentroid.x, dy = p[i].y - Fcentroid.y;
            ss += dx * dx + dy * dy;
        }
        // The deviations are handed over as a walk, not an array, so that centroidSize can go
        // through them twice without storing them, and only when the plain sum is too small.
        FCsize = centroidSize(ss, largest, FnLM, 2, [&](auto&& each) {
            for (int i = 0; i < FnLM; ++i) {
                each(p[i].x - Fcentroid.x);
                each(p[i].y - Fcentroid.y);
            }
        });
    } else {
        const Tcoords3* p = Fxyz->data();
        for (int i = 0; i < FnLM; ++i) {
            sum[0] += p[i].x;
            sum[1] += p[i].y;
            sum[2] += p[i].z;
            largest = std::max({largest, std::abs(p[i].x), std::abs(p[i].y), std::abs(p[i].z)});
        }
        Fcentroid = {sum[0] / FnLM, sum[1] / FnLM, sum[2] / FnLM};
        for (int i = 0; i < FnLM; ++i) {
            const double dx = p[i].x - Fcentroid.x, dy = p[i].y - Fcentroid.y, dz = p[i].z - Fcentroid.z;
            ss += dx * dx + dy * dy + dz * dz;
        }
        FCsize = centroidSize(ss, largest, FnLM, 3, [&](auto&& each) {
            for (int i = 0; i < FnLM; ++i) {
                each(p[i].x - Fcentroid.x);
                each(p[i].y - Fcentroid.y);
                each(p[i].z - Fcentroid.z);
            }
        });
    }
}

void TSpecimen::Center() {
    if (FnLM == 0) return;
    Centroids();
    if (FnDims == 2) {
        for (int i = 0; i < FnLM; ++i) {
            Fxy->data()[i].x -= Fcentroid.x;
            Fxy->data()[i].y -= Fcentroid.y;
        }
    } else {
        for (int i = 0; i < FnLM; ++i) {
            Fxyz->data()[i].x -= Fcentroid.x;
            Fxyz->data()[i].y -= Fcentroid.y;
            Fxyz->data()[i].z -= Fcentroid.z;
        }
    }
    // Set to exact zeros instead of being computed again, which would leave rounding residues. The
    // size needs no change, as a shift does not alter it; the bounds are not shifted here.
    Fcentroid = {};
}

// Starts from the first landmark, so the loops begin at 1. Without landmarks it returns at once
// and the old bounds stay, even if there are curves.
void TSpecimen::MinMax() {
    if (FnLM == 0) return;
    if (FnDims == 2) {
        const Tcoords* p = Fxy->data();
        FXmin = FXmax = p[0].x;
        FYmin = FYmax = p[0].y;
        for (int i = 1; i < FnLM; ++i) {
            FXmin = std::min(FXmin, p[i].x);
            FXmax = std::max(FXmax, p[i].x);
            FYmin = std::min(FYmin, p[i].y);
            FYmax = std::max(FYmax, p[i].y);
        }
    } else {
        const Tcoords3* p = Fxyz->data();
        FXmin = FXmax = p[0].x;
        FYmin = FYmax = p[0].y;
        FZmin = FZmax = p[0].z;
        for (int i = 1; i < FnLM; ++i) {
            FXmin = std::min(FXmin, p[i].x);
            FXmax = std::max(FXmax, p[i].x);
            FYmin = std::min(FYmin, p[i].y);
            FYmax = std::max(FYmax, p[i].y);
            FZmin = std::min(FZmin, p[i].z);
            FZmax = std::max(FZmax, p[i].z);
        }
    }
    // Curve points can only widen the box of the landmarks, and only in x and y, as they have no
    // z.
    for (int c = 0; c < nCurves(); ++c) {
        const Txy& curve = (*FCurves)[c];
        for (int k = 0; k < curve.n(); ++k) {
            const Tcoords& q = curve.data()[k];
            FXmin = std::min(FXmin, q.x);
            FXmax = std::max(FXmax, q.x);
            FYmin = std::min(FYmin, q.y);
            FYmax = std::max(FYmax, q.y);
        }
    }
}

// Brings the landmarks to centroid 0 and centroid size 1: (0, 0) and (2, 0) become about (-0.707,
// 0) and (0.707, 0). Centroids and MinMax run before any coordinate moves; the bounds then go
// through the same shift and scaling. Coincident landmarks are only shifted and keep size 0.
void TSpecimen::Normalize() {
    Centroids();
    MinMax();
    if (FnDims == 2) {
        for (int i = 0; i < FnLM; ++i) {
            Fxy->data()[i].x -= Fcentroid.x;
            Fxy->data()[i].y -= Fcentroid.y;
        }
    } else {
        for (int i = 0; i < FnLM; ++i) {
            Fxyz->data()[i].x -= Fcentroid.x;
            Fxyz->data()[i].y -= Fcentroid.y;
            Fxyz->data()[i].z -= Fcentroid.z;
        }
    }
    FXmin -= Fcentroid.x;
    FXmax -= Fcentroid.x;
    FYmin -= Fcentroid.y;
    FYmax -= Fcentroid.y;
    if (FnDims == 3) {
        FZmin -= Fcentroid.z;
        FZmax -= Fcentroid.z;
    }
    // Centroids gives exactly 0 for coincident landmarks, whatever the scale.
    if (FCsize > 0.0) {
        // Mult scales the x and y bounds but not those of z, so these are divided here, once for
        // both branches below.
        if (FnDims == 3) {
            FZmin /= FCsize;
            FZmax /= FCsize;
        }
        // A size of 1e-310 has a reciprocal above the largest double, about 1.8e308, so f becomes
        // infinite although dividing by the size still works.
        const double f = 1.0 / FCsize;
        if (std::isfinite(f)) {
            Mult(f);
        } else {
            // A size so small that its reciprocal overflows: divide instead.
            for (int i = 0; i < FnLM; ++i) {
                if (Fxy) Fxy->data()[i] = {Fxy->data()[i].x / FCsize, Fxy->data()[i].y / FCsize};
                if (Fxyz)
                    Fxyz->data()[i] = {Fxyz->data()[i].x / FCsize, Fxyz->data()[i].y / FCsize,
                                       Fxyz->data()[i].z / FCsize};
            }
            FXmin /= FCsize;
            FXmax /= FCsize;
            FYmin /= FCsize;
            FYmax /= FCsize;
        }
        // Mult leaves the size times its rounded reciprocal, which may miss 1 by a last digit, and
        // the other branch leaves it untouched.
        FCsize = 1.0;
    }
    Fcentroid = {};
    Fscale = 0.0;
}

// Scales about the origin, not the centroid, and leaves Fcentroid as it was. Normalize can rely on
// it because it has centred the landmarks first and sets the centroid to zero itself.
void TSpecimen::Mult(double s) {
    if (Fxy)
        for (int i = 0; i < FnLM; ++i) {
            Fxy->data()[i].x *= s;
            Fxy->data()[i].y *= s;
        }
    if (Fxyz)
        for (int i = 0; i < FnLM; ++i) {
            Fxyz->data()[i].x *= s;
            Fxyz->data()[i].y *= s;
            Fxyz->data()[i].z *= s;
        }
    FCsize *= s;
    FXmin *= s;
    FXmax *= s;
    FYmin *= s;
    FYmax *= s;
}

void TSpecimen::Sum(const TSpecimen& other) {
    // Read everything first, so that a shorter other changes nothing.
    std::vector<double> add(static_cast<std::size_t>(FnLM) * FnDims);
    // Coordinate j of landmark i goes to (i - 1) * FnDims + j - 1: in 3D, landmark 2 starts at 3.
    // Further landmarks of other are ignored.
    for (int i = 1; i <= FnLM; ++i)
        for (int j = 1; j <= FnDims; ++j) add[static_cast<std::size_t>(i - 1) * FnDims + j - 1] = other.getXY3(i, j);
    for (int i = 1; i <= FnLM; ++i)
        for (int j = 1; j <= FnDims; ++j) putXY3(i, j, getXY3(i, j) + add[static_cast<std::size_t>(i - 1) * FnDims + j - 1]);
}

// The sum of squared coordinate differences, without a root and without any fitting first: (0, 0)
// against (3, 4) adds 25. An other with fewer landmarks raises a subscript error.
double TSpecimen::Diff(const TSpecimen& other) const {
    double s = 0.0;
    for (int i = 1; i <= FnLM; ++i)
        for (int j = 1; j <= FnDims; ++j) {
            const double d = getXY3(i, j) - other.getXY3(i, j);
            s += d * d;
        }
    return s;
}

// Zeroes the coordinates but keeps the arrays and the count, so that Sum can add into the specimen
// afterwards. Curves go; outlines, texts and the saved original scale stay.
void TSpecimen::clear() {
    if (Fxy)
        for (int i = 0; i < FnLM; ++i) Fxy->data()[i] = {};
    if (Fxyz)
        for (int i = 0; i < FnLM; ++i) Fxyz->data()[i] = {};
    FCsize = 0.0;
    Fcentroid = {};
    FXmin = FYmin = FXmax = FYmax = FZmin = FZmax = 0.0;
    Fscale = 0.0;
    FCurves.reset();
}

// Copies coordinates, results, image name and scales into the existing array. Curves, outlines,
// ID, comment, variables and label values stay as they are, unlike in CopyTo.
void TSpecimen::Copy(const TSpecimen& other) {
    // Called only for its subscript error: when other has too few landmarks or lacks the last
    // dimension, it raises before anything here is overwritten.
    if (other.FnDims != FnDims || other.FnLM < FnLM) other.getXY3(FnLM, FnDims);
    for (int i = 1; i <= FnLM; ++i)
        for (int j = 1; j <= FnDims; ++j) putXY3(i, j, other.getXY3(i, j));
    FCsize = other.FCsize;
    Fcentroid = other.Fcentroid;
    FXmin = other.FXmin;
    FYmin = other.FYmin;
    FXmax = other.FXmax;
    FYmax = other.FYmax;
    FZmin = other.FZmin;
    FZmax = other.FZmax;
    FImageFn = other.FImageFn;
    Fscale = other.Fscale;
    FOrigScale = other.FOrigScale;
}

void TSpecimen::CopyTo(std::unique_ptr<TSpecimen>& other) const {
    if (!other) other = std::make_unique<TSpecimen>(FnLM, FnDims);
    TSpecimen& o = *other;
    // Writes to the last place needed, so that a target too small raises before the copying
    // starts; where it succeeds, the loop overwrites the 0.
    if (o.FnLM < FnLM || o.FnDims != FnDims) o.putXY3(FnLM, FnDims, 0.0);
    for (int i = 1; i <= FnLM; ++i)
        for (int j = 1; j <= FnDims; ++j) o.putXY3(i, j, getXY3(i, j));
    o.FCsize = FCsize;
    o.Fcentroid = Fcentroid;
    o.FXmin = FXmin;
    o.FYmin = FYmin;
    o.FXmax = FXmax;
    o.FYmax = FYmax;
    o.FZmin = FZmin;
    o.FZmax = FZmax;
    // Without a list here the target keeps its own; a target just made has none.
    if (FCurves) o.FCurves = std::make_unique<TxyList>(*FCurves);
    if (FOutlineList) o.FOutlineList = std::make_unique<TOutlineList>(*FOutlineList);
    o.FImageFn = FImageFn;
    o.Fscale = Fscale;
    o.Fid = Fid;
    o.Fcomment = Fcomment;
    o.Fvariables = Fvariables;
    o.FLabelValues = FLabelValues;
    o.FOrigScale = FOrigScale;
}

// Negating one axis gives the mirror image: y in 2D, z in 3D. The size is unaffected, but centroid
// and bounds still belong to the old side.
void TSpecimen::Reflect() {
    if (Fxy)
        for (int i = 0; i < FnLM; ++i) Fxy->data()[i].y = -Fxy->data()[i].y;
    if (Fxyz)
        for (int i = 0; i < FnLM; ++i) Fxyz->data()[i].z = -Fxyz->data()[i].z;
}

// Bit i stands for landmark i, and bit 0 is not looked at. The kept ones close up in their old
// order: bits 1, 3 and 5 of five landmarks leave landmarks 1 to 3. The loops stop at 255 because
// test throws beyond the last bit.
void TSpecimen::KeepLandmarks(const TSetOfByte& keep) {
    int kept = 0;
    for (int i = 1; i <= FnLM && i <= 255; ++i)
        if (keep.test(static_cast<std::size_t>(i))) ++kept;
    if (FnDims == 2 && Fxy) {
        auto fresh = std::make_unique<Txy>(kept);
        int k = 0;
        for (int i = 1; i <= FnLM && i <= 255; ++i)
            if (keep.test(static_cast<std::size_t>(i))) fresh->data()[k++] = Fxy->data()[i - 1];
        // This ID belongs to the array, not to the specimen, and would be lost with the old array.
        fresh->setID(Fxy->ID());
        Fxy = kept > 0 ? std::move(fresh) : nullptr;
    } else if (Fxyz) {
        auto fresh = std::make_unique<Txyz>(kept);
        int k = 0;
        for (int i = 1; i <= FnLM && i <= 255; ++i)
            if (keep.test(static_cast<std::size_t>(i))) fresh->data()[k++] = Fxyz->data()[i - 1];
        Fxyz = kept > 0 ? std::move(fresh) : nullptr;
    }
    // Must come before Centroids, which runs over FnLM landmarks of the new array. The bounds are
    // not renewed here.
    FnLM = kept;
    Centroids();
}

// Size and centroid are saved as stored, so they must be up to date, and this must run before
// Normalize replaces them.
void TSpecimen::SaveOrigScale() {
    FOrigScale = Fscale;
    FOrigCsize = FCsize;
    FOrigCentroid = {};
    FOrigCentroid.x = Fcentroid.x;
    FOrigCentroid.y = Fcentroid.y;
    if (FnDims >= 3) FOrigCentroid.z = Fcentroid.z;
}

void TSpecimen::RestoreOrigScale() {
    Fscale = FOrigScale;
    if (FnDims == 2 && Fxy) {
        // With a saved size of 10 and centroid (5, 5), the point (0.3, -0.2) of a normalized
        // specimen goes back to (8, 3). The current size and centroid are needed throughout the
        // loop, so they are replaced only after it.
        const double f = FOrigCsize / FCsize;
        for (int i = 0; i < FnLM; ++i) {
            Tcoords& p = Fxy->data()[i];
            p.x = FOrigCentroid.x + (p.x - Fcentroid.x) * f;
            p.y = FOrigCentroid.y + (p.y - Fcentroid.y) * f;
        }
    }
    FCsize = FOrigCsize;
    Fcentroid = FOrigCentroid;
    MinMax();
}

// Prints the landmarks only; a specimen without any prints nothing.
void TSpecimen::print(const AddProc& add, int width, int decimal) const {
    if (Fxy)
        Fxy->print(add, width, decimal);
    else if (Fxyz)
        Fxyz->print(add, width, decimal);
}

// ---------------------------------------------------------------- TdataList

void TdataList::print(const AddProc& add, int width, int decimal) const {
    for (const auto& s : items_) s->print(add, width, decimal);
}

// Replaces what newData held. Label names go along because each specimen's label values, copied by
// TSpecimen::CopyTo, match them by position.
void TdataList::CopyTo(std::unique_ptr<TdataList>& newData) const {
    if (!newData) newData = std::make_unique<TdataList>();
    newData->items_.clear();
    newData->FAnyImages = FAnyImages;
    newData->FLabelNames = FLabelNames;
    newData->FWireframe = FWireframe;
    for (const auto& s : items_) {
        // Made with the same count and dimensions, so that the size check in TSpecimen::CopyTo
        // passes.
        std::unique_ptr<TSpecimen> copy = std::make_unique<TSpecimen>(s->nLM(), s->nDims());
        s->CopyTo(copy);
        newData->Add(std::move(copy));
    }
}

}  // namespace vek
