#pragma once
// One landmark configuration with its curves, outlines and texts, and the
// owning list of specimens read from a data file.
#include <bitset>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Outline.h"
#include "Vectors.h"

namespace vek {

// A set of landmark numbers 0 to 255.
using TSetOfByte = std::bitset<256>;

// A landmark that was not measured ("NA" in a file, its missing-value code,
// or a negative coordinate where the user says so) holds NaN coordinates
// until it is estimated; the analyses refuse such specimens.
inline bool IsMissingPoint(Tcoords p) { return p.x != p.x || p.y != p.y; }

class TSpecimen {
public:
    TSpecimen(int nLM, int nDims);
    TSpecimen(const TSpecimen&) = delete;
    TSpecimen& operator=(const TSpecimen&) = delete;

    const std::string& ID() const { return Fid; }
    void setID(const std::string& v) { Fid = v; }
    const std::string& comment() const { return Fcomment; }
    void setComment(const std::string& v) { Fcomment = v; }
    const std::string& Variables() const { return Fvariables; }
    void setVariables(const std::string& v) { Fvariables = v; }
    const std::string& ImageFn() const { return FImageFn; }
    void setImageFn(const std::string& v) { FImageFn = v; }
    int nDims() const { return FnDims; }
    int nLM() const { return FnLM; }
    int nCurves() const { return FCurves ? FCurves->Count() : 0; }
    TxyList* Curves() { return FCurves.get(); }
    const TxyList* Curves() const { return FCurves.get(); }
    TOutlineList* OutlineList() { return FOutlineList.get(); }
    const TOutlineList* OutlineList() const { return FOutlineList.get(); }
    TOutlineList& CreateOutlineList();
    double xMin() const { return FXmin; }
    double xMax() const { return FXmax; }
    double yMin() const { return FYmin; }
    double yMax() const { return FYmax; }
    double zMin() const { return FZmin; }
    double zMax() const { return FZmax; }
    void setXMin(double v) { FXmin = v; }
    Tcoords3 Centroid() const { return Fcentroid; }
    double MeanX() const { return Fcentroid.x; }
    double csize() const { return FCsize; }
    void setCsize(double v) { FCsize = v; }
    double OrigCsize() const { return FOrigCsize; }
    Txy* xy() { return Fxy.get(); }
    const Txy* xy() const { return Fxy.get(); }
    Txyz* xyz() { return Fxyz.get(); }
    const Txyz* xyz() const { return Fxyz.get(); }
    double baseX() const { return FbaseX; }
    double baseY() const { return FbaseY; }
    void setBaseX(double v) { FbaseX = v; }
    void setBaseY(double v) { FbaseY = v; }
    double scale() const { return Fscale; }
    void setScale(double v) { Fscale = v; }
    double OrigScale() const { return FOrigScale; }
    void setOrigScale(double v) { FOrigScale = v; }
    // The values of the list's labels (TdataList::LabelNames), in that order:
    // the labels and the group a Morphologika file gives each specimen.
    const std::vector<std::string>& LabelValues() const { return FLabelValues; }
    void setLabelValues(std::vector<std::string> v) { FLabelValues = std::move(v); }

    Tcoords GetXY(int i) const;
    void PutXY(int i, Tcoords p);
    Tcoords GetXYc(int i) const;
    double getXY3(int i, int j) const;
    void putXY3(int i, int j, double x);
    int GetNcurvesI(int i) const;
    Tcoords getCXY(int i, int j) const;
    void putCXY(int i, int j, Tcoords p);
    double GetCxy3(int i, int j, int k) const;
    void PutCxy3(int i, int j, int k, double x);
    Txy& CreateCurve(int nPts);

    void Centroids();
    void Center();
    void MinMax();
    void Normalize();
    void Mult(double s);
    void Sum(const TSpecimen& other);
    double Diff(const TSpecimen& other) const;
    void clear();
    void Copy(const TSpecimen& other);
    void CopyTo(std::unique_ptr<TSpecimen>& other) const;
    void Reflect();
    void KeepLandmarks(const TSetOfByte& keep);
    void SaveOrigScale();
    void RestoreOrigScale();
    void print(const AddProc& add, int width, int decimal) const;

    // Installs landmarks read elsewhere; nLM and nDims follow the array.
    void AdoptLandmarks(std::unique_ptr<Txy> xy);
    // Ownership passes in by value, so callers must std::move their pointer and are left with
    // null.
    void AdoptLandmarks(std::unique_ptr<Txyz> xyz);

private:
    std::unique_ptr<Txy> Fxy;
    std::unique_ptr<Txyz> Fxyz;
    Tcoords3 FOrigCentroid;
    double FOrigCsize = 0.0;
    std::string Fid;
    std::string Fcomment;
    std::string Fvariables;
    int FnLM = 0;
    int FnDims = 2;
    std::unique_ptr<TxyList> FCurves;
    std::unique_ptr<TOutlineList> FOutlineList;
    double FXmin = 0.0, FYmin = 0.0, FXmax = 0.0, FYmax = 0.0, FZmin = 0.0, FZmax = 0.0;
    Tcoords3 Fcentroid;
    double FCsize = 0.0;
    std::string FImageFn;
    std::vector<std::string> FLabelValues;
    // The default base point is (0, -1), not the origin.
    double FbaseX = 0.0;
    double FbaseY = -1.0;
    double Fscale = 0.0;
    double FOrigScale = 0.0;
};

// Owning list of specimens in file order; the first is at position 0.
class TdataList {
public:
    // Has to be spelled out, because declaring the deleted copy constructor removes the implicit
    // default one.
    TdataList() = default;
    TdataList(const TdataList&) = delete;
    TdataList& operator=(const TdataList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    TSpecimen& operator[](int i) { return *items_.at(static_cast<std::size_t>(i)); }
    const TSpecimen& operator[](int i) const { return *items_.at(static_cast<std::size_t>(i)); }
    TSpecimen& Add(std::unique_ptr<TSpecimen> s) {
        items_.push_back(std::move(s));
        return *items_.back();
    }
    void Clear() { items_.clear(); }
    // Takes specimen i out of the list.
    std::unique_ptr<TSpecimen> Release(int i) {
        auto it = items_.begin() + i;
        std::unique_ptr<TSpecimen> s = std::move(*it);
        items_.erase(it);
        return s;
    }
    // Moves every specimen of other to the end of this list.
    void AppendFrom(TdataList& other) {
        for (auto& s : other.items_) items_.push_back(std::move(s));
        other.items_.clear();
    }
    bool AnyImages() const { return FAnyImages; }
    void setAnyImages(bool v) { FAnyImages = v; }
    // Names of the labels every specimen has a value of (LabelValues), as a
    // Morphologika file gives them in [labels]; its [groups] become the label
    // "group". Empty for the other formats.
    const std::vector<std::string>& LabelNames() const { return FLabelNames; }
    void setLabelNames(std::vector<std::string> v) { FLabelNames = std::move(v); }
    // Links between landmarks (1-based pairs) that came with the file, as a
    // Morphologika [wireframe].
    const std::vector<std::pair<int, int>>& Wireframe() const { return FWireframe; }
    void setWireframe(std::vector<std::pair<int, int>> v) { FWireframe = std::move(v); }

    void print(const AddProc& add, int width, int decimal) const;
    void CopyTo(std::unique_ptr<TdataList>& newData) const;

private:
    std::vector<std::unique_ptr<TSpecimen>> items_;
    bool FAnyImages = false;
    std::vector<std::string> FLabelNames;
    std::vector<std::pair<int, int>> FWireframe;
};

}  // namespace vek
