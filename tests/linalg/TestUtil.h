/*
 * Copies values cell by cell between the library's matrices and vectors, indexed from 1, and
 * Eigen's, indexed from 0, so that a test can work out a reference in Eigen and compare. A test
 * draws a seeded random matrix, converts it with FromEigen, runs the library on it and brings the
 * result back with ToEigen. ProgressLog records what a long computation reports and can ask it to
 * stop.
 */
#pragma once
// Shared helpers of the linear algebra tests: conversions to and from Eigen
// (the reference) and reproducible random matrices.
#include <Eigen/Dense>
#include <functional>
#include <initializer_list>
#include <random>

#include "core/Hooks.h"
#include "core/Matrix.h"
#include "core/Progress.h"
#include "core/Vectors.h"

namespace vek::test {

inline Tmatrix FromRows(std::initializer_list<std::initializer_list<double>> rows, const char* name = "M",
                        Tkind kind = Tkind::Rectangular) {
    const int r = static_cast<int>(rows.size());
    // The first row sets the column count, so the other rows must be as long. An empty list has no
    // first row to look at and gives a 0 x 0 matrix.
    const int c = r ? static_cast<int>(rows.begin()->size()) : 0;
    Tmatrix m(name, kind, r, c);
    int i = 1;
    for (const auto& row : rows) {
        int j = 1;
        for (double x : row) m.Putij(i, j++, x);
        ++i;
    }
    return m;
}

inline Tmatrix FromEigen(const Eigen::MatrixXd& e, const char* name = "M", Tkind kind = Tkind::Rectangular) {
    Tmatrix m(name, kind, static_cast<int>(e.rows()), static_cast<int>(e.cols()));
    for (int i = 0; i < e.rows(); ++i)
        for (int j = 0; j < e.cols(); ++j) m.Putij(i + 1, j + 1, e(i, j));
    return m;
}

inline Eigen::MatrixXd ToEigen(const Tmatrix& m, int rows = -1, int cols = -1) {
    // A negative count means the whole size; a smaller one copies only the top left block.
    if (rows < 0) rows = m.nRows();
    if (cols < 0) cols = m.nCols();
    Eigen::MatrixXd e(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) e(i, j) = m.Getij(i + 1, j + 1);
    return e;
}

inline Eigen::VectorXd ToEigen(const TVect& v) {
    Eigen::VectorXd e(v.n());
    for (int i = 0; i < v.n(); ++i) e(i) = v.geti(i + 1);
    return e;
}

inline TVect VectFromEigen(const Eigen::VectorXd& e) {
    TVect v(static_cast<int>(e.size()));
    for (int i = 0; i < e.size(); ++i) v.Puti(i + 1, e(i));
    return v;
}

// Every cell set to x (Tmatrix::fill only clears).
inline void Fill(Tmatrix& m, double x) {
    for (int i = 1; i <= m.nRows(); ++i)
        for (int j = 1; j <= m.nCols(); ++j) m.Putij(i, j, x);
}

inline Eigen::MatrixXd RandomMatrix(int rows, int cols, unsigned seed) {
    // The generator starts afresh from the seed, so equal arguments give equal matrices within a
    // build.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Eigen::MatrixXd m(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) m(i, j) = u(gen);
    return m;
}

inline Eigen::MatrixXd RandomSymmetric(int n, unsigned seed) {
    const Eigen::MatrixXd m = RandomMatrix(n, n, seed);
    // Exactly symmetric, not just to rounding: x + y and y + x round alike.
    return m + m.transpose();
}

// Keeps the percents a kernel reports; asks to cancel after cancelAfter of them.
class ProgressLog : public ProgressCallback {
public:
    void Update(int percent) override { percents.push_back(percent); }
    void Stop() override { ++stops; }
    bool IsCancelRequested() const override {
        // With cancelAfter 2 the answer turns true at the third percent; the default of -1 never
        // cancels.
        return cancelAfter >= 0 && static_cast<int>(percents.size()) > cancelAfter;
    }
    bool Rising() const {
        // A repeated percent counts as not rising; an empty log passes.
        for (std::size_t i = 1; i < percents.size(); ++i)
            if (percents[i] <= percents[i - 1]) return false;
        return true;
    }
    std::vector<int> percents;
    int stops = 0;
    int cancelAfter = -1;
};

}  // namespace vek::test
