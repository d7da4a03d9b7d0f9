#pragma once
// The matrix of reals: full row-major storage, or the packed lower triangle
// of a symmetric matrix. 1-based checked access for callers; the linear
// algebra reaches the storage directly after checking sizes once.
#include <memory>
#include <string>
#include <vector>

#include "Hooks.h"
#include "ZeroedStorage.h"

namespace vek {

enum class Tkind { Rectangular = 0, dSymmetric = 1, sSymmetric = 2, HalfdSymmetric = 3, HalfsSymmetric = 4 };

inline bool IsPacked(Tkind k) { return k == Tkind::HalfdSymmetric || k == Tkind::HalfsSymmetric; }

using TLabels = std::vector<std::string>;

class Tmatrix {
public:
    Tmatrix(const std::string& comment, Tkind kind, int nRows, int nCols);

    const std::string& comment() const { return Fcomment; }
    void setComment(const std::string& c) { Fcomment = c; }
    Tkind kind() const { return Fkind; }
    void setKind(Tkind k) { Fkind = k; }
    int nRows() const { return FnRows; }
    int nCols() const { return FnCols; }
    bool nc() const { return Fnc; }
    void setNc(bool v) { Fnc = v; }
    double Missing() const { return Fmissing; }
    void setMissing(double v) { Fmissing = v; }
    const TLabels* RowLabs() const { return FRowLabs.get(); }
    const TLabels* ColLabs() const { return FColLabs.get(); }
    void setRowLabs(std::unique_ptr<TLabels> labels) { FRowLabs = std::move(labels); }
    void setColLabs(std::unique_ptr<TLabels> labels) { FColLabs = std::move(labels); }

    double Getij(int i, int j) const;
    void Putij(int i, int j, double x);
    double geti(int i) const;
    void Puti(int i, double x);

    void CopyTo(std::unique_ptr<Tmatrix>& dest) const;
    void CopyTo(Tmatrix& dest) const;
    void TransposeTo(Tmatrix& dest) const;
    void Sum(const Tmatrix& a);
    void ScalarMult(double x);
    void fill(double x);

    void print(const AddProc& add, int width, int decimal) const;

    // Row-major full storage (kinds 0 to 2): element (i, j) at (i-1)*nCols + (j-1).
    double* data() { return Fmatrix.data(); }
    const double* data() const { return Fmatrix.data(); }
    // Packed lower triangle (Half kinds).
    double* packed() { return FSymMatrix.data(); }
    const double* packed() const { return FSymMatrix.data(); }
    int nn() const { return Fnn; }

private:
    double& cell(int i, int j);
    double cell(int i, int j) const;

    std::string Fcomment;
    Tkind Fkind;
    ZeroedVector<double> Fmatrix;
    ZeroedVector<double> FSymMatrix;
    int FnRows = 0;
    int FnCols = 0;
    int Fnn = 0;
    bool Fnc = false;
    double Fmissing = 999.0;
    std::unique_ptr<TLabels> FRowLabs;
    std::unique_ptr<TLabels> FColLabs;

public:
    Tmatrix(const Tmatrix& other);
    Tmatrix& operator=(const Tmatrix& other);
    Tmatrix(Tmatrix&&) noexcept = default;
    Tmatrix& operator=(Tmatrix&&) noexcept = default;
};

// The full rows of a matrix of any kind, read in increasing order: a packed
// triangle is expanded block by block, so that a large one is read
// sequentially. A row stays valid until the next call.
class TmatrixRows {
public:
    explicit TmatrixRows(const Tmatrix& m) : m_(m) {}
    const double* Row(int r);

private:
    static constexpr int kBlock = 32;
    void fillBlock(int first);

    const Tmatrix& m_;
    std::vector<double> block_;
    std::vector<double> row_;
    int first_ = -kBlock;
};

}  // namespace vek
