#pragma once
// Matrix products C := A*B, C := At*B and C := A*Bt. A result that is not
// supplied is created (Rectangular, named "A*B=C", "At*B=C" or "A*Bt=C");
// a supplied one keeps its name and kind and only receives the elements.
#include <memory>

#include "core/Matrix.h"

namespace vek {

void MultAB(const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C);
void MultAB(const Tmatrix& A, const Tmatrix& B, Tmatrix& C);
void MultAtB(const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C);
void MultAtB(const Tmatrix& A, const Tmatrix& B, Tmatrix& C);
void MultABt(const Tmatrix& A, const Tmatrix& B, std::unique_ptr<Tmatrix>& C);
void MultABt(const Tmatrix& A, const Tmatrix& B, Tmatrix& C);

}  // namespace vek
