#pragma once
// Writers of matrix files. The layout follows the extension, compared
// without case; each file appears whole or not at all (AtomicFileWriter).
// Raises EInOutError when the file cannot be written.
#include <string>
#include <string_view>

#include "core/Matrix.h"
#include "core/Vectors.h"

namespace vek {

// By the file's format (io/FileFormats.h). .dxm: the matrix with its kind,
// labels and missing-value code, symmetric kinds as their lower triangle.
// .m: a MATLAB assignment of the full grid. .csv: the full grid, one row a
// line. Any other extension raises EvekException "Invalid file type: .EXT"
// before the file is touched. A large matrix goes to disk row by row, never
// held as text whole.
void WriteMatrixFile(const Tmatrix& m, const std::string& fileName);
void WriteDxmMatrix(const Tmatrix& m, const std::string& fileName);
void WriteMatlabMatrix(const Tmatrix& m, const std::string& fileName);

// The name of a MATLAB-style file's variable made runnable: characters
// MATLAB names cannot hold become "_", and a part that does not begin with
// a letter gets an "x" before it ("my-dist.m" gives "my_dist.m", read by
// MATLAB as the field m of the structure my_dist).
std::string MatlabName(std::string_view name);
void WriteCsvMatrix(const Tmatrix& m, const std::string& fileName);

// The matrix with its columns in reverse order, in fixed-width fields
// (DXM layout without labels), whatever the extension.
void WriteReversedMatrixFile(const Tmatrix& m, const std::string& fileName, int width, int decimal);

// A matrix of whole numbers (links, sliders) in the DXM layout, the values
// rounded, readable as such whatever the decimal separator.
void WriteIntegerMatrixFile(const Tmatrix& m, const std::string& fileName, const std::string& comment);

// The eigenvalues of the bending energy matrix of nLM landmarks (the first
// nLM - 3 of values) as a one-column DXM file.
void WritePrincipalValuesFile(const TVect& values, int nLM, const std::string& fileName);

}  // namespace vek
