#pragma once
// Sliding semilandmarks along tangents to their curves, so that the target
// differs less from the reference in squared distance ("min d2") or in
// bending energy ("min BE"). Coordinates in the 2n-vectors and 2n-row
// matrices below are interleaved: x of landmark i at 2i-1, y at 2i.
#include <vector>

#include "core/Matrix.h"
#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

// The four methods: tangent from the chord or an adjacent segment, and the
// criterion.
enum SlideMethods : unsigned { ChordMinD2 = 1, ChordMinBE = 2, AdjacentMinD2 = 3, AdjacentMinBE = 4 };

// One non-zero column of a tangent matrix: the unit direction (ux, uy) of
// the slider landmark, or (0, 0) for a segment of length 0.
struct SliderTangent {
    int landmark = 0;
    double ux = 0.0;
    double uy = 0.0;
};
using SliderTangents = std::vector<SliderTangent>;

// The tangents of the adjacent methods: U1 from the point before to the
// slider, U2 from the slider to the point after.
template <class T>
struct AdjacentPair {
    T U1, U2;
};

// Tangents of the first m rows of sliders (before, slider, after; rounded
// to the nearest integer) on configuration C, for matrices of n2 rows. A
// landmark outside C or a slider outside the matrix raises the subscript
// error a dense tangent matrix would give (comment names the matrix).
SliderTangents ChordTangentList(int m, int n2, const TSpecimen& C, const Tmatrix& sliders,
                                const char* comment = "U matrix");
AdjacentPair<SliderTangents> AdjacentTangentLists(int m, int n2, const TSpecimen& C, const Tmatrix& sliders);

// The dense n2 x m tangent matrices: "U matrix" from the chord between the
// neighbours; "U1 matrix" and "U2 matrix" of the adjacent segments.
Tmatrix ChordTangents(int m, int n2, const TSpecimen& C, const Tmatrix& sliders);
AdjacentPair<Tmatrix> AdjacentTangents(int m, int n2, const TSpecimen& C, const Tmatrix& sliders);

// BigL (2n x 2n, "BigL", sSymmetric): the bending-energy matrix of R (from
// the inverse of its L matrix) on both coordinates, no x-y cross terms.
Tmatrix BuildBigL(const TSpecimen& R, ProgressSpan progress);

// P = U (U' BigL U)^-1 U' BigL (2n x 2n), the projection along the tangents
// of least bending energy.
Tmatrix SlidingProjector(const Tmatrix& U, const Tmatrix& BigL, ProgressSpan progress);

// The sliding steps on configurations already superimposed; T moves, R is
// read. Differences d_b = T_b - R_b are taken from the current coordinates.
// Method 1: each slider in row order moves along its tangent until d_b is
// perpendicular to it.
void SlideChordMinD2(TSpecimen& T, const TSpecimen& R, const SliderTangents& U);
// Methods 3 and 4, first stage: each slider moves along u1 or u2 by the
// rule of signs, else by the smaller move; U1 ends holding the direction
// each slider moved along.
void SlideAdjacentMinD2(TSpecimen& T, const TSpecimen& R, SliderTangents& U1, const SliderTangents& U2);
// Methods 2 and 4: every landmark of sliderSet moves by -(P D) with D = T - R
// and P the projector of U and BigL, P D solved without forming P. Raises
// "LUDCMP: Problem in calculation - matrix is singular" when U' BigL U is.
void SlideMinBE(TSpecimen& T, const TSpecimen& R, const SliderTangents& U, const Tmatrix& BigL,
                const TSetOfByte& sliderSet, ProgressSpan progress);

// Superimposes T on R (both end normalised), slides T's semilandmarks by
// method (others slide nothing) and superimposes again. BigL is needed by
// methods 2 and 4. Slider rows naming landmarks that do not exist raise the
// subscript error before R or T change.
void SlideSemilandmarks(unsigned method, TSpecimen& R, TSpecimen& T, const Tmatrix& sliders, const Tmatrix* BigL,
                        const TSetOfByte& sliderSet, ProgressSpan progress);

}  // namespace vek
