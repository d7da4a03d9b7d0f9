#pragma once
// Writers of point arrays, vectors and landmark files. The layout follows
// the extension, compared without case; each file appears whole or not at
// all (AtomicFileWriter). Raises EInOutError when the file cannot be written.
// Coordinates are written with the decimal separator, so that what is
// written reads back with the same setting.
#include <string>

#include "core/Specimen.h"
#include "core/Vectors.h"

namespace vek {

// By the file's format (io/FileFormats.h). .vek: one landmark record (LM=,
// the points, ID=comment). .dxm: the points as an n x 2 matrix headed by
// the comment. .m: a MATLAB assignment named after the file. An extension
// no format writes forms in raises EvekException "Invalid file type: .EXT"
// before the file is touched.
void WritePointsFile(const Txy& points, const std::string& fileName, const std::string& comment);
void WriteVekForm(const Txy& points, const std::string& fileName, const std::string& comment);
void WriteDxmForm(const Txy& points, const std::string& fileName, const std::string& comment);
void WriteMatlabForm(const Txy& points, const std::string& fileName, const std::string& comment);
// .vek as above with integer coordinates; any other extension writes DXM.
void WritePointsFile(const Tixy& points, const std::string& fileName, const std::string& comment);
// .vek as an LM3= record; any other extension writes DXM.
void WritePointsFile(const Txyz& points, const std::string& fileName, const std::string& comment);

// .dxm, .csv or .m (by the file's format), one value a line, as %e when
// width <= 0 and in fixed fields otherwise. Any other extension raises
// EvekException "Invalid file type: .EXT" before the file is touched.
void WriteVectorFile(const TVect& v, const std::string& fileName, int width, int decimal);
void WriteDxmVector(const TVect& v, const std::string& fileName, int width, int decimal);
void WriteCsvVector(const TVect& v, const std::string& fileName, int width, int decimal);
void WriteMatlabVector(const TVect& v, const std::string& fileName, int width, int decimal);

// Every specimen as one record of a landmark file (LM= or LM3=, the
// coordinate lines, CURVES= with their POINTS= blocks, ID=), whatever the
// extension.
void WriteLandmarkFile(const TdataList& list, const std::string& fileName);

}  // namespace vek
