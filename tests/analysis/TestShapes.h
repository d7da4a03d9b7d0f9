#pragma once
// Shared helpers of the analysis tests: configurations built from points,
// similarity and affine images, an independent L matrix in Eigen, a report
// collector and an interface that records what the analyses show.
#include <Eigen/Dense>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/Hooks.h"
#include "core/Matrix.h"
#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek::test {

inline std::unique_ptr<TSpecimen> Shape(const std::vector<Tcoords>& pts, const std::string& id = "") {
    auto s = std::make_unique<TSpecimen>(static_cast<int>(pts.size()), 2);
    for (int i = 0; i < static_cast<int>(pts.size()); ++i) s->PutXY(i + 1, pts[i]);
    s->setID(id);
    s->Centroids();
    s->MinMax();
    return s;
}

inline std::vector<Tcoords> Points(const TSpecimen& s) {
    std::vector<Tcoords> p;
    for (int i = 1; i <= s.nLM(); ++i) p.push_back(s.GetXY(i));
    return p;
}

// Image under (x, y) -> (a x + b y + tx, c x + d y + ty).
inline std::unique_ptr<TSpecimen> Affine(const TSpecimen& s, double a, double b, double c, double d, double tx,
                                         double ty) {
    std::vector<Tcoords> p = Points(s);
    for (auto& q : p) q = {a * q.x + b * q.y + tx, c * q.x + d * q.y + ty};
    return Shape(p, s.ID());
}

inline std::unique_ptr<TSpecimen> Similar(const TSpecimen& s, double angle, double scale, double tx, double ty) {
    const double c = scale * std::cos(angle), sn = scale * std::sin(angle);
    return Affine(s, c, -sn, sn, c, tx, ty);
}

// Uniform in [-spread, spread) from the raw generator, the same everywhere.
inline std::vector<Tcoords> RandomPoints(int n, unsigned seed, double spread = 10.0) {
    std::mt19937 gen(seed);
    auto u = [&gen, spread] { return (gen() / 4294967296.0 * 2.0 - 1.0) * spread; };
    std::vector<Tcoords> p(static_cast<std::size_t>(n));
    for (auto& q : p) {
        q.x = u();
        q.y = u();
    }
    return p;
}

// Each point moved by up to noise in x and y.
inline std::unique_ptr<TSpecimen> Jitter(const TSpecimen& s, double noise, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-noise, noise);
    std::vector<Tcoords> p = Points(s);
    for (auto& q : p) q = {q.x + u(gen), q.y + u(gen)};
    return Shape(p, s.ID());
}

inline Eigen::VectorXd Xs(const TSpecimen& s) {
    Eigen::VectorXd v(s.nLM());
    for (int i = 0; i < s.nLM(); ++i) v(i) = s.GetXY(i + 1).x;
    return v;
}
inline Eigen::VectorXd Ys(const TSpecimen& s) {
    Eigen::VectorXd v(s.nLM());
    for (int i = 0; i < s.nLM(); ++i) v(i) = s.GetXY(i + 1).y;
    return v;
}

// The L matrix from its definition: kernel r^2 ln r^2, then 1, x, y.
inline Eigen::MatrixXd EigenL(const TSpecimen& s) {
    const int n = s.nLM();
    Eigen::MatrixXd L = Eigen::MatrixXd::Zero(n + 3, n + 3);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const Tcoords a = s.GetXY(i + 1), b = s.GetXY(j + 1);
            const double r2 = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
            L(i, j) = r2 > 0 ? r2 * std::log(r2) : 0.0;
        }
        L(i, n) = L(n, i) = 1.0;
        L(i, n + 1) = L(n + 1, i) = s.GetXY(i + 1).x;
        L(i, n + 2) = L(n + 2, i) = s.GetXY(i + 1).y;
    }
    return L;
}

// The bending-energy matrix of s: the leading block of L^-1.
inline Eigen::MatrixXd EigenB(const TSpecimen& s) {
    const int n = s.nLM();
    return EigenL(s).inverse().topLeftCorner(n, n);
}

inline Eigen::MatrixXd ToEigen(const Tmatrix& m) {
    Eigen::MatrixXd e(m.nRows(), m.nCols());
    for (int i = 0; i < m.nRows(); ++i)
        for (int j = 0; j < m.nCols(); ++j) e(i, j) = m.Getij(i + 1, j + 1);
    return e;
}

struct Report {
    std::vector<std::string> lines;
    AddProc sink() {
        return [this](const std::string& s) { lines.push_back(s); };
    }
};

// A progress callback that records the percents, the messages and the end
// of the bar, and cancels at the progress point after cancelAfter updates
// when that is set.
class RecordingProgress : public ProgressCallback {
public:
    std::vector<std::string> calls;
    int progress = -1;
    int updates = 0;
    int cancelAfter = -1;

    void Update(int percent) override {
        progress = percent;
        ++updates;
        calls.push_back("progress " + std::to_string(percent));
    }
    void Stop() override { calls.push_back("hide progress"); }
    bool IsCancelRequested() const override { return cancelAfter >= 0 && updates > cancelAfter; }
    void SetMessage(const std::string& text) override { calls.push_back("message '" + text + "'"); }

    bool Saw(const std::string& call) const {
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
};

}  // namespace vek::test
