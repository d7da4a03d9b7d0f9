/*
 * Sorts downwards with a heap whose root is the smallest value: each round moves the root behind
 * the shrinking heap, so the small values collect at the end. The index entries travel with their
 * values, and both entry points check the lengths before raw pointers are used.
 */
#include "Sort.h"

#include <vector>

#include "Storage.h"

namespace vek {

namespace {

// 0-based storage, 1-based heap positions.
void heapSort(double* v0, std::int32_t* idx0, int n) {
    if (n < 2) return;
    auto v = [v0](int k) -> double& { return v0[k - 1]; };
    auto idx = [idx0](int k) -> std::int32_t& { return idx0[k - 1]; };
    int l = n / 2 + 1;
    int r = n;
    double x = 0.0;
    std::int32_t xi = 0;
    for (;;) {
        // While l > 1 the heap is still being built; afterwards each round retires the root to
        // position r.
        if (l > 1) {
            --l;
            x = v(l);
            xi = idx(l);
        } else {
            x = v(r);
            xi = idx(r);
            v(r) = v(1);
            idx(r) = idx(1);
            if (r == 2) break;
            --r;
        }
        int i = l;
        int j = l + l;
        while (j <= r) {
            // Follow the smaller child, so that the value moved up is no larger than its sibling.
            if (j < r && v(j) > v(j + 1)) ++j;
            if (x > v(j)) {
                v(i) = v(j);
                idx(i) = idx(j);
                i = j;
                j += j;
            } else {
                break;
            }
        }
        v(i) = x;
        idx(i) = xi;
    }
    v(1) = x;
    idx(1) = xi;
}

}  // namespace

void SortDescending(TVect& v, TiVect& idx, int n) {
    if (n < 2) return;
    detail::RequirePut(v, n);
    detail::RequirePut(idx, n);
    heapSort(v.data(), idx.data(), n);
}

void SortIndexDescending(const TVect& v, TiVect& idx, int n) {
    if (n < 2) return;
    detail::RequireGet(v, n);
    detail::RequirePut(idx, n);
    std::vector<double> copy(v.data(), v.data() + n);
    heapSort(copy.data(), idx.data(), n);
}

}  // namespace vek
