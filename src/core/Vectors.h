/*
 * Declares containers that keep their elements in a std::vector and number them from 1, while the
 * list template on top of them counts from 0. Real point arrays are read, normalized and then
 * rounded into integer ones, either one array or a whole list at a time. The CopyTo methods take a
 * unique_ptr and create the target when it is null. The data() pointers bypass the index checks
 * and hold only until the array is resized or destroyed.
 */
#pragma once
// Small 1-based value containers: vectors, 2-D and 3-D point arrays and
// owning lists of point arrays. Every index is checked before use.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Hooks.h"

namespace vek {

// A forward declaration is enough, as the header only passes the reader by reference.
class TextReader;

// The zero initializers here and in the two structs below are what make newly sized arrays start
// at the origin.
struct Tcoords {
    double x = 0.0;
    double y = 0.0;
};
struct Ticoords {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
struct Tcoords3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

class TiVect {
public:
    explicit TiVect(int n = 0);
    int n() const { return static_cast<int>(FiVect.size()); }
    int geti(int i) const;
    void Puti(int i, int value);
    void CopyTo(std::unique_ptr<TiVect>& dest) const;
    void print(const AddProc& add, int width) const;
    // Unchecked 0-based storage for inner loops.
    std::int32_t* data() { return FiVect.data(); }
    // Element i of geti is data()[i - 1].
    const std::int32_t* data() const { return FiVect.data(); }

private:
    std::vector<std::int32_t> FiVect;
};

// Values with a comment and a stored average. The average is not kept in step with the elements:
// it changes only in GetAverage and Zero.
class TVect {
public:
    explicit TVect(int n = 0);
    int n() const { return static_cast<int>(FVect.size()); }
    const std::string& comment() const { return Fcomment; }
    void setComment(const std::string& c) { Fcomment = c; }
    // Result of the last GetAverage, or 0 before the first one and after Zero.
    double Average() const { return FAverage; }

    double geti(int i) const;
    void Puti(int i, double x);
    void CopyTo(std::unique_ptr<TVect>& dest) const;
    void Zero();
    void ScalarMult(double f);
    // Replaces each element by its reciprocal.
    void Inverse();
    void MinMax(double& min, double& max) const;
    void GetAverage();
    void print(const AddProc& add, int width, int decimal) const;
    double* data() { return FVect.data(); }
    const double* data() const { return FVect.data(); }

private:
    std::vector<double> FVect;
    double FAverage = 0.0;
    std::string Fcomment;
};

// Integer counterpart of Txy and the only point array here that can delete a single point.
class Tixy {
public:
    explicit Tixy(int n = 0);
    int n() const { return static_cast<int>(Fixy.size()); }
    void IncreaseSize(int num);
    void DeletePoint(int i);
    Ticoords GetXY(int i) const;
    void PutXY(int i, Ticoords p);
    void Getixy(int i, int& x, int& y) const;
    void Putixy(int i, int x, int y);
    int Getij(int i, int j) const;
    void Putij(int i, int j, int v);
    void CopyTo(std::unique_ptr<Tixy>& another) const;
    void print(const AddProc& add, int width) const;

private:
    std::vector<Ticoords> Fixy;
};

// Real 2-D points with an ID used as the heading when printed. Copying the object carries the ID
// along, whereas CopyTo transfers the points alone.
class Txy {
public:
    explicit Txy(int n = 0);
    int n() const { return static_cast<int>(Fxy.size()); }
    const std::string& ID() const { return Fid; }
    void setID(const std::string& id) { Fid = id; }

    Tcoords GetXY(int i) const;
    void PutXY(int i, Tcoords p);
    double Getij(int i, int j) const;
    void Putij(int i, int j, double v);
    void CopyTo(std::unique_ptr<Txy>& other) const;
    void CopyTo(Txy& other) const;
    void CopyToInt(std::unique_ptr<Tixy>& other) const;
    // Returns in csize the size that was divided out, so a caller can scale the shape back.
    void Normalize(double& csize);
    // Reads n lines of two numbers from the reader's current line on.
    void ReadFile(TextReader& f);
    void print(const AddProc& add, int width, int decimal) const;
    Tcoords* data() { return Fxy.data(); }
    const Tcoords* data() const { return Fxy.data(); }
    // Grows or shrinks the array; new points are zero.
    void Resize(int n);

private:
    std::vector<Tcoords> Fxy;
    std::string Fid;
};

class Txyz {
public:
    explicit Txyz(int n = 0);
    int n() const { return static_cast<int>(Fxyz.size()); }
    Tcoords3 GetXYZ(int i) const;
    void PutXYZ(int i, Tcoords3 p);
    double Getij(int i, int j) const;
    void Putij(int i, int j, double v);
    void CopyTo(std::unique_ptr<Txyz>& other) const;
    void Normalize();
    void ReadFile(TextReader& f);
    void print(const AddProc& add, int width, int decimal) const;
    Tcoords3* data() { return Fxyz.data(); }
    const Tcoords3* data() const { return Fxyz.data(); }
    // Keeps the leading points and sets added ones to zero; pointers from data() must be fetched
    // again afterwards.
    void Resize(int n);

private:
    std::vector<Tcoords3> Fxyz;
};

// Owning list of point arrays, addressed from 0 like the platform's lists.
template <class T>
class TOwningList {
public:
    TOwningList() = default;
    TOwningList(const TOwningList& other) { other.copyInto(*this); }
    TOwningList& operator=(const TOwningList& other) {
        // copyInto replaces the whole contents of the target, so nothing it held before survives.
        if (this != &other) other.copyInto(*this);
        return *this;
    }
    TOwningList(TOwningList&&) noexcept = default;
    TOwningList& operator=(TOwningList&&) noexcept = default;

    int Count() const { return static_cast<int>(items_.size()); }
    // at() raises std::out_of_range for a bad index; a negative i turns into a huge unsigned value
    // and is caught too.
    T& operator[](int i) { return *items_.at(static_cast<std::size_t>(i)); }
    const T& operator[](int i) const { return *items_.at(static_cast<std::size_t>(i)); }
    // Takes ownership; item must not be null, as it is dereferenced here and when copying. The
    // returned reference stays valid while the list grows, because only the pointers move, and
    // ends with Clear or the list itself.
    T& Add(std::unique_ptr<T> item) {
        items_.push_back(std::move(item));
        return *items_.back();
    }
    void Clear() { items_.clear(); }

    void CopyTo(std::unique_ptr<TOwningList>& other) const {
        if (!other) other = std::make_unique<TOwningList>();
        copyInto(*other);
    }

private:
    // Clones each entry through T's copy constructor, so list copies share nothing and a Txy keeps
    // its ID.
    void copyInto(TOwningList& other) const {
        std::vector<std::unique_ptr<T>> copies;
        copies.reserve(items_.size());
        for (const auto& item : items_) copies.push_back(std::make_unique<T>(*item));
        // Swapped in only once all the clones exist, so an exception while copying leaves other as
        // it was.
        other.items_ = std::move(copies);
    }
    std::vector<std::unique_ptr<T>> items_;
};

using TixyList = TOwningList<Tixy>;
using TxyList = TOwningList<Txy>;

// Appends the integer copy of every entry of list to other (created when absent).
void CopyToInt(const TxyList& list, std::unique_ptr<TixyList>& other);

// Rounds to the nearest integer, ties to even; ERangeError outside 32 bits.
std::int32_t RoundToInt32(double v);

}  // namespace vek
