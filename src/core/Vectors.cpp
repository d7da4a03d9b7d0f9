/*
 * Implements the checked containers: access by index tests the 1-based subscript first and then
 * uses the 0-based vector behind it. Point arrays are sized beforehand, filled from a TextReader
 * line by line through SplitCoordinateLine and parseCoordinate, and can then be normalized,
 * printed or copied. Real points become integer points through RoundToInt32, singly or for a whole
 * list. Bad sizes, numbers and lines are reported by exceptions.
 */
#include "Vectors.h"

#include <cmath>
#include <limits>

#include "EvekException.h"
#include "Format.h"
#include "Subscript.h"
#include "TextReader.h"
#include "TextUtil.h"

namespace vek {

namespace {

// Called from the constructors' initializers, so a negative count raises ERangeError before any
// storage is requested; cast directly, -1 would become an enormous unsigned size.
std::size_t checkedSize(int n) {
    if (n < 0) throw ERangeError("Range check error: negative size " + std::to_string(n));
    return static_cast<std::size_t>(n);
}

// v is set only when TryParseReal succeeds, so the failure branch has to throw before it is read.
double parseCoordinate(std::string_view token) {
    double v;
    if (!TryParseReal(token, v))
        throw EConvertError(FloatConversionMessage(token) + "\nBad decimal character in coordinates?");
    return v;
}

}  // namespace

std::int32_t RoundToInt32(double v) {
    double r = std::nearbyint(v);  // the default rounding mode is to nearest, ties to even
    // The test runs on the rounded value, so 2147483647.4 is accepted as 2147483647 while
    // 2147483647.5 rounds to 2147483648 and raises. Writing it as a negated range also rejects
    // NaN, for which both comparisons are false; the cast below would be undefined for such
    // values.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw ERangeError(Format("Range check error: %g is beyond the range of a whole number", v));
    return static_cast<std::int32_t>(r);
}

// ---------------------------------------------------------------- TiVect

TiVect::TiVect(int n) : FiVect(checkedSize(n), 0) {}

int TiVect::geti(int i) const {
    if (i < 1 || i > n()) RaiseSubscript("TiVect.geti", i);
    return FiVect[static_cast<std::size_t>(i - 1)];
}

void TiVect::Puti(int i, int value) {
    if (i < 1 || i > n()) RaiseSubscript("TiVect.puti", i);
    FiVect[static_cast<std::size_t>(i - 1)] = value;
}

// An existing dest is written in place and keeps its size: elements beyond n() stay as they were,
// and a shorter dest fails in Puti at the first index it lacks.
void TiVect::CopyTo(std::unique_ptr<TiVect>& dest) const {
    if (!dest) dest = std::make_unique<TiVect>(n());
    for (int i = 1; i <= n(); ++i) dest->Puti(i, geti(i));
}

void TiVect::print(const AddProc& add, int width) const {
    if (!add) return;
    add("");
    for (int i = 1; i <= n(); ++i) add(Format("%3d %*d", i, width, geti(i)));
}

// ---------------------------------------------------------------- TVect

TVect::TVect(int n) : FVect(checkedSize(n), 0.0) {}

double TVect::geti(int i) const {
    if (i < 1 || i > n()) RaiseSubscript("TVect.geti", i);
    return FVect[static_cast<std::size_t>(i - 1)];
}

void TVect::Puti(int i, double x) {
    if (i < 1 || i > n()) RaiseSubscript("TVect.puti", i);
    FVect[static_cast<std::size_t>(i - 1)] = x;
}

// Copies the elements only; the average and the comment of dest are left alone, or at their
// defaults when dest is created here.
void TVect::CopyTo(std::unique_ptr<TVect>& dest) const {
    if (!dest) dest = std::make_unique<TVect>(n());
    for (int i = 1; i <= n(); ++i) dest->Puti(i, geti(i));
}

void TVect::Zero() {
    for (double& v : FVect) v = 0.0;
    FAverage = 0.0;
}

// Leaves FAverage as it was, so GetAverage has to be called again before Average() reflects the
// scaled values.
void TVect::ScalarMult(double f) {
    for (double& v : FVect) v *= f;
}

void TVect::Inverse() {
    for (double& v : FVect) v = 1.0 / v;
}

// Both results start from the first element, which is why an empty vector is refused before the
// access.
void TVect::MinMax(double& min, double& max) const {
    if (FVect.empty()) throw EvekException("TVect.MinMax: empty vector");
    min = max = FVect[0];
    for (double v : FVect) {
        if (v < min) min = v;
        if (v > max) max = v;
    }
}

// Stores the mean for Average() to return later. The vector must have at least one element, since
// n() is the divisor.
void TVect::GetAverage() {
    double s = 0.0;
    for (double v : FVect) s += v;
    FAverage = s / static_cast<double>(n());
}

void TVect::print(const AddProc& add, int width, int decimal) const {
    if (!add) return;
    add("");
    for (int i = 1; i <= n(); ++i) add(Format("%3d %*.*f", i, width, decimal, geti(i)));
}

// ---------------------------------------------------------------- Tixy

Tixy::Tixy(int n) : Fixy(checkedSize(n)) {}

// num is added to the current size, unlike the absolute size that Txy::Resize takes. Added points
// are zero, a negative num drops points from the end, and a total below zero raises ERangeError.
void Tixy::IncreaseSize(int num) { Fixy.resize(checkedSize(n() + num)); }

void Tixy::DeletePoint(int i) {
    // The last remaining point is never removed. This test comes before the index check, so with
    // one point or none any i is ignored without an error.
    if (n() <= 1) return;
    if (i < 1 || i > n()) RaiseSubscript("TiXY.getXY", i);
    // Later points move down by one: after deleting point 2 of 3, the former point 3 is found at
    // index 2.
    Fixy.erase(Fixy.begin() + (i - 1));
}

Ticoords Tixy::GetXY(int i) const {
    if (i < 1 || i > n()) RaiseSubscript("TiXY.getXY", i);
    return Fixy[static_cast<std::size_t>(i - 1)];
}

void Tixy::PutXY(int i, Ticoords p) {
    if (i < 1 || i > n()) RaiseSubscript("TiXY.putXY", i);
    Fixy[static_cast<std::size_t>(i - 1)] = p;
}

void Tixy::Getixy(int i, int& x, int& y) const {
    if (i < 1 || i > n()) RaiseSubscript("TiXY.get", i);
    x = Fixy[static_cast<std::size_t>(i - 1)].x;
    y = Fixy[static_cast<std::size_t>(i - 1)].y;
}

void Tixy::Putixy(int i, int x, int y) {
    if (i < 1 || i > n()) RaiseSubscript("TiXY.put", i);
    Fixy[static_cast<std::size_t>(i - 1)] = {x, y};
}

// i picks the point and j the coordinate, 1 for x and 2 for y; both are checked together so that
// the error can name the pair.
int Tixy::Getij(int i, int j) const {
    if (i < 1 || i > n() || j < 1 || j > 2) RaiseSubscript("TiXY.get", i, j);
    const Ticoords& p = Fixy[static_cast<std::size_t>(i - 1)];
    return j == 1 ? p.x : p.y;
}

void Tixy::Putij(int i, int j, int v) {
    if (i < 1 || i > n() || j < 1 || j > 2) RaiseSubscript("TiXY.put", i, j);
    Ticoords& p = Fixy[static_cast<std::size_t>(i - 1)];
    (j == 1 ? p.x : p.y) = v;
}

// Builds a new array each time, so an object that another already owned is destroyed and pointers
// to it become invalid.
void Tixy::CopyTo(std::unique_ptr<Tixy>& another) const { another = std::make_unique<Tixy>(*this); }

void Tixy::print(const AddProc& add, int width) const {
    if (!add) return;
    for (int i = 1; i <= n(); ++i) {
        const Ticoords& p = Fixy[static_cast<std::size_t>(i - 1)];
        add(Format("%3d %*d %*d", i, width, p.x, width, p.y));
    }
}

// ---------------------------------------------------------------- Txy

Txy::Txy(int n) : Fxy(checkedSize(n)) {}

void Txy::Resize(int n) { Fxy.resize(checkedSize(n)); }

Tcoords Txy::GetXY(int i) const {
    if (i < 1 || i > n()) RaiseSubscript("TXY.getXY", i);
    return Fxy[static_cast<std::size_t>(i - 1)];
}

void Txy::PutXY(int i, Tcoords p) {
    if (i < 1 || i > n()) RaiseSubscript("TXY.putXY", i);
    Fxy[static_cast<std::size_t>(i - 1)] = p;
}

double Txy::Getij(int i, int j) const {
    if (i < 1 || i > n() || j < 1 || j > 2) RaiseSubscript("TXY.get", i, j);
    const Tcoords& p = Fxy[static_cast<std::size_t>(i - 1)];
    return j == 1 ? p.x : p.y;
}

void Txy::Putij(int i, int j, double v) {
    if (i < 1 || i > n() || j < 1 || j > 2) RaiseSubscript("TXY.put", i, j);
    Tcoords& p = Fxy[static_cast<std::size_t>(i - 1)];
    (j == 1 ? p.x : p.y) = v;
}

// Only the points are copied. The ID of an existing target is kept, and a target created here has
// an empty one.
void Txy::CopyTo(std::unique_ptr<Txy>& other) const {
    if (!other) other = std::make_unique<Txy>(n());
    CopyTo(*other);
}

void Txy::CopyTo(Txy& other) const {
    // Checked before anything is written, so a target that is too short stays unchanged. The index
    // reported is the first that would not fit: copying 5 points into 3 names 4.
    if (other.n() < n()) RaiseSubscript("TXY.putXY", other.n() + 1);
    std::copy(Fxy.begin(), Fxy.end(), other.Fxy.begin());
}

// A target that already exists must hold at least n() points; points of it beyond n() are kept.
void Txy::CopyToInt(std::unique_ptr<Tixy>& other) const {
    if (!other) other = std::make_unique<Tixy>(n());
    // Convert everything first, so that a range error leaves other unchanged.
    std::vector<Ticoords> converted(Fxy.size());
    for (std::size_t i = 0; i < Fxy.size(); ++i) converted[i] = {RoundToInt32(Fxy[i].x), RoundToInt32(Fxy[i].y)};
    for (int i = 1; i <= n(); ++i) other->PutXY(i, converted[static_cast<std::size_t>(i - 1)]);
}

// Moves the centroid to the origin and divides by csize, the square root of the summed squared
// distances to the centroid, so that those squares then add up to 1. For (0,0) and (2,0) the
// centroid is (1,0), csize is about 1.414 and the x values become about -0.707 and 0.707. The
// points must not all coincide, since csize is the divisor.
void Txy::Normalize(double& csize) {
    double mx = 0.0, my = 0.0;
    for (const auto& p : Fxy) {
        mx += p.x;
        my += p.y;
    }
    mx /= static_cast<double>(n());
    my /= static_cast<double>(n());
    double ss = 0.0;
    for (auto& p : Fxy) {
        p.x -= mx;
        p.y -= my;
        // Uses the coordinates just centred, so scaling has to wait for a second pass, once the
        // sum is complete.
        ss += p.x * p.x + p.y * p.y;
    }
    csize = std::sqrt(ss);
    for (auto& p : Fxy) {
        p.x /= csize;
        p.y /= csize;
    }
}

// Reads exactly n() lines, so the array must have its final size beforehand; the reader is left
// after the last of them. A blank line or the end of the input gives no fields and raises, as does
// a line with a third field.
void Txy::ReadFile(TextReader& f) {
    std::string_view tokens[2];
    for (auto& p : Fxy) {
        std::string_view line = f.ReadLine();
        if (SplitCoordinateLine(line, tokens, 2) != 2)
            throw EvekException("Error in reading coordinates: " + std::string(line));
        double x = parseCoordinate(tokens[0]);
        double y = parseCoordinate(tokens[1]);
        // Assigned only after both numbers have parsed, so a bad line leaves its own point
        // untouched; points from earlier lines are already replaced.
        p = {x, y};
    }
}

void Txy::print(const AddProc& add, int width, int decimal) const {
    if (!add) return;
    add("---" + Fid);
    for (int i = 1; i <= n(); ++i) {
        const Tcoords& p = Fxy[static_cast<std::size_t>(i - 1)];
        add(Format("%3d %*.*f %*.*f", i, width, decimal, p.x, width, decimal, p.y));
    }
}

// ---------------------------------------------------------------- Txyz

Txyz::Txyz(int n) : Fxyz(checkedSize(n)) {}

void Txyz::Resize(int n) { Fxyz.resize(checkedSize(n)); }

Tcoords3 Txyz::GetXYZ(int i) const {
    if (i < 1 || i > n()) RaiseSubscript("TXYZ.getXYZ", i);
    return Fxyz[static_cast<std::size_t>(i - 1)];
}

void Txyz::PutXYZ(int i, Tcoords3 p) {
    if (i < 1 || i > n()) RaiseSubscript("TXYZ.putXYZ", i);
    Fxyz[static_cast<std::size_t>(i - 1)] = p;
}

double Txyz::Getij(int i, int j) const {
    if (i < 1 || i > n() || j < 1 || j > 3) RaiseSubscript("TXYZ.get", i, j);
    const Tcoords3& p = Fxyz[static_cast<std::size_t>(i - 1)];
    return j == 1 ? p.x : (j == 2 ? p.y : p.z);
}

void Txyz::Putij(int i, int j, double v) {
    if (i < 1 || i > n() || j < 1 || j > 3) RaiseSubscript("TXYZ.put", i, j);
    Tcoords3& p = Fxyz[static_cast<std::size_t>(i - 1)];
    (j == 1 ? p.x : (j == 2 ? p.y : p.z)) = v;
}

void Txyz::CopyTo(std::unique_ptr<Txyz>& other) const {
    if (!other) other = std::make_unique<Txyz>(n());
    // Tested ahead of std::copy, which does no bounds checking and would write past the end of a
    // shorter target.
    if (other->n() < n()) RaiseSubscript("TXYZ.putXYZ", other->n() + 1);
    std::copy(Fxyz.begin(), Fxyz.end(), other->Fxyz.begin());
}

// Works as Txy::Normalize does, with z included, but the size divided out is not handed back to
// the caller.
void Txyz::Normalize() {
    double m[3] = {0, 0, 0};
    for (const auto& p : Fxyz) {
        m[0] += p.x;
        m[1] += p.y;
        m[2] += p.z;
    }
    for (double& v : m) v /= static_cast<double>(n());
    double ss = 0.0;
    for (auto& p : Fxyz) {
        p.x -= m[0];
        p.y -= m[1];
        p.z -= m[2];
        ss += p.x * p.x + p.y * p.y + p.z * p.z;
    }
    double csize = std::sqrt(ss);
    for (auto& p : Fxyz) {
        p.x /= csize;
        p.y /= csize;
        p.z /= csize;
    }
}

// Same contract as Txy::ReadFile, with exactly three fields needed on each line.
void Txyz::ReadFile(TextReader& f) {
    std::string_view tokens[3];
    for (auto& p : Fxyz) {
        std::string_view line = f.ReadLine();
        if (SplitCoordinateLine(line, tokens, 3) != 3)
            throw EvekException("Error in reading coordinates: " + std::string(line));
        double x = parseCoordinate(tokens[0]);
        double y = parseCoordinate(tokens[1]);
        double z = parseCoordinate(tokens[2]);
        p = {x, y, z};
    }
}

void Txyz::print(const AddProc& add, int width, int decimal) const {
    if (!add) return;
    for (int i = 1; i <= n(); ++i) {
        const Tcoords3& p = Fxyz[static_cast<std::size_t>(i - 1)];
        add(Format("%3d %*.*f %*.*f %*.*f", i, width, decimal, p.x, width, decimal, p.y, width, decimal, p.z));
    }
}

void CopyToInt(const TxyList& list, std::unique_ptr<TixyList>& other) {
    if (!other) other = std::make_unique<TixyList>();
    for (int k = 0; k < list.Count(); ++k) {
        // Starts out null for each entry, so Txy::CopyToInt creates an array of just the right
        // size. If an entry is out of range, the copies added before it stay in other.
        std::unique_ptr<Tixy> copy;
        list[k].CopyToInt(copy);
        other->Add(std::move(copy));
    }
}

}  // namespace vek
