#pragma once
// Which kernels run: the AVX2/FMA forms (and AVX-512 ones for the product)
// on processors that have them, the portable two-lane forms elsewhere. The fused forms round each product-sum
// once, so the two may differ in the last bits.
namespace vek::detail {

bool HasVectorKernels();   // the processor supports the AVX2/FMA forms
bool UseVectorKernels();   // they are supported and allowed
bool HasWideKernels();     // the processor supports the AVX-512 forms
bool UseWideKernels();     // they are supported and allowed
// Allows or forbids the AVX2/FMA and AVX-512 forms (they are allowed by default); for
// comparing the two forms.
void AllowVectorKernels(bool allow);

}  // namespace vek::detail
