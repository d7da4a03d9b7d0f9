#pragma once
// Heap sorts into descending order that carry an index vector along.
#include "core/Vectors.h"

namespace vek {

// Sorts v[1..n] into descending order and applies the same moves to idx.
// Callers fill idx with 1..n beforehand, so that idx[k] ends up as the old
// position of the k-th largest value. Ties come out in the heap sort's order.
void SortDescending(TVect& v, TiVect& idx, int n);

// As SortDescending on a private copy of v: only idx is rearranged.
void SortIndexDescending(const TVect& v, TiVect& idx, int n);

}  // namespace vek
