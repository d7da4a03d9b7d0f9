#pragma once
// Reader of matrix (.dxm) files: the generic text layer, landmark
// configurations one per row, and small integer matrices (links, sliders).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Matrix.h"
#include "core/Progress.h"
#include "core/Specimen.h"

namespace vek {

class TextReader;

// Header, labels and values of a matrix file as texts. Values point into the
// reader's text, so the reader must outlive this object.
struct MatrixStrings {
    int rows = 0;
    int cols = 0;
    int missingFlag = 0;
    std::string missingCode = "9999";
    std::unique_ptr<TLabels> rowLabels;
    std::unique_ptr<TLabels> colLabels;
    int dim = 2;

    // Value text at row r, column c (1-based); a missing value reads as the code.
    std::string_view Value(int r, int c) const;
    // values_[k].data() == nullptr marks a missing value.
    std::vector<std::string_view> values;
};

// Raises on every error; otherwise returns true.
bool ReadMatrixStrings(TextReader& f, MatrixStrings& out, ProgressSpan progress);

// Reference mode: the first row becomes the specimen. False for zero rows.
bool ReadMatrixCoordinates(TextReader& f, std::unique_ptr<TSpecimen>& specimen, ProgressSpan progress);
// Data mode: every row is appended to list (created when absent). last, when
// given, receives the last specimen read. On error list is left as it was.
bool ReadMatrixCoordinates(TextReader& f, std::unique_ptr<TdataList>& list, ProgressSpan progress,
                           TSpecimen** last = nullptr);

// A matrix of whole numbers with exactly ncols columns, comment name + " matrix";
// a value with a fraction is an error naming its row and column.
// An empty file leaves mx empty without error; any error leaves it empty.
void ReadIntegerMatrix(TextReader& f, std::unique_ptr<Tmatrix>& mx, const std::string& name, int ncols);

}  // namespace vek
